#pragma once
// Timing shared by the benchmarks: runs of a piece of work after warm-up
// runs, percentiles of the times, and a line comparing a measurement with
// the baseline run in the same process.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace qw::bench {

using Clock = std::chrono::steady_clock;

inline double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5)];
}

// The milliseconds of `runs` runs of work(i), after `warmup` runs that are
// not counted; i counts every run, warm-up included.
inline std::vector<double> timed(int warmup, int runs, const std::function<void(int)>& work) {
  std::vector<double> millis;
  for (int i = 0; i < warmup + runs; ++i) {
    auto start = Clock::now();
    work(i);
    double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (i >= warmup) millis.push_back(elapsed);
  }
  return millis;
}

// The same for a piece of work and its baseline taken in turns, so that a
// shared machine's changing load weighs on both alike: the first vector
// times work(i), the second baseline(i).
inline std::pair<std::vector<double>, std::vector<double>> timedInTurns(int warmup, int runs,
                                                                        const std::function<void(int)>& work,
                                                                        const std::function<void(int)>& baseline) {
  std::vector<double> worked, based;
  for (int i = 0; i < warmup + runs; ++i) {
    std::vector<double> one = timed(0, 1, [&](int) { work(i); });
    std::vector<double> other = timed(0, 1, [&](int) { baseline(i); });
    if (i < warmup) continue;
    worked.push_back(one.front());
    based.push_back(other.front());
  }
  return {worked, based};
}

// Prints p50 and p99 of a measurement and of its baseline, and the ratio of
// the p50s against the goal.
inline void report(const char* what, const std::vector<double>& measured, const char* baseline,
                   const std::vector<double>& base, double goal) {
  double p50 = percentile(measured, 0.5), b50 = percentile(base, 0.5);
  std::printf("%-40s p50 %9.3f ms  p99 %9.3f ms\n", what, p50, percentile(measured, 0.99));
  std::printf("%-40s p50 %9.3f ms  p99 %9.3f ms\n", baseline, b50, percentile(base, 0.99));
  std::printf("  ratio p50 %.2fx (goal <= %.1fx: %s)\n", p50 / b50, goal, p50 / b50 <= goal ? "met" : "missed");
  std::fflush(stdout);
}

}  // namespace qw::bench
