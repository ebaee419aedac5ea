#!/bin/sh
# `quillwork init --sample` on an empty directory against `quillwork init` on
# another empty directory (which only creates the two databases), best of
# ROUNDS each, alternating which goes first. The difference is the time the
# sample library and its budget take to load.
#
#   bench/sample_bench.sh            (BUILD_DIR defaults to ./build)
set -eu

HERE=$(cd "$(dirname "$0")" && pwd)
BUILD_DIR=${BUILD_DIR:-$HERE/../build}
QUILLWORK=$BUILD_DIR/quillwork
ROUNDS=${ROUNDS:-3}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/sample-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }
timed() {  # prints the wall-clock seconds of init in a fresh empty directory
  rm -rf "$WORK/run" && mkdir "$WORK/run"
  /usr/bin/time -f "%e" -o "$WORK/time.out" "$QUILLWORK" --dir "$WORK/run" "$@" > /dev/null
  cat "$WORK/time.out"
}

plain=""; sample=""; round=1
while [ "$round" -le "$ROUNDS" ]; do
  if [ $((round % 2)) -eq 1 ]; then
    plain=$(best "$plain" "$(timed init)"); sample=$(best "$sample" "$(timed init --sample)")
  else
    sample=$(best "$sample" "$(timed init --sample)"); plain=$(best "$plain" "$(timed init)")
  fi
  round=$((round + 1))
done
awk -v p="$plain" -v s="$sample" 'BEGIN {
  printf "init (create both databases):   %.2f s\n", p
  printf "init --sample:                  %.2f s\n", s
  printf "loading the sample alone:       %.2f s\n", s - p
  printf "ratio init --sample / init:     %.2f\n", s / p
}'
