#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace qw {

// The window that shows the page view: an installed Chromium in app mode with
// a profile of its own for this run, or else the desktop's default browser.
class BrowserWindow {
 public:
  BrowserWindow() = default;
  virtual ~BrowserWindow();
  BrowserWindow(const BrowserWindow&) = delete;
  BrowserWindow& operator=(const BrowserWindow&) = delete;

  // False when no browser could be started. The browser's own output goes
  // to logFile, never to the terminal of the program.
  bool open(const std::string& address, const std::string& logFile);
  // Calls onClosed, on a thread of its own, when the user closes the app
  // window: the run ends with its window. A browser that ends at once with
  // an error (no display) only leaves a message; the address stays usable.
  void watch(std::function<void()> onClosed);
  // Closes the app window this run started and removes its profile.
  void close();

 private:
  pid_t browser_ = -1;
  std::string profileDirectory_;
  std::thread watcher_;
  std::atomic<bool> closing_ = false;
  std::atomic<bool> exited_ = false;
};

}  // namespace qw
