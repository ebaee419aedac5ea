#!/bin/sh
# DataCopy of a 2,000-item class as a whole process (copy_bench copy: open both
# databases, copy, commit) against isql-fb running the hand-written INSERT ...
# SELECT of the same rows in one transaction on the same database, best of
# ROUNDS; then copy_bench's in-process figures (copy and repricing).
#
#   bench/copy_bench.sh [RUNS]      (BUILD_DIR defaults to ./build)
set -eu

HERE=$(cd "$(dirname "$0")" && pwd)
BUILD_DIR=${BUILD_DIR:-$HERE/../build}
BENCH=$BUILD_DIR/copy_bench
ROUNDS=${ROUNDS:-3}
export ISC_USER=SYSDBA ISC_PASSWORD=quillwork

WORK=$(mktemp -d "${TMPDIR:-/tmp}/copy-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

echo "making a budget with a 2,000-item class ..."
"$BENCH" prepare "$WORK"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }
timed() {  # prints the wall clock seconds of the command
  /usr/bin/time -f "%e" -o "$WORK/time.out" "$@" > "$WORK/run.out" 2>&1 || { cat "$WORK/run.out" >&2; exit 1; }
  cat "$WORK/time.out"
}

ours=""; isql=""; round=1
while [ "$round" -le "$ROUNDS" ]; do
  "$BENCH" sql "$WORK" "isql$round" > "$WORK/copy.sql"
  if [ $((round % 2)) -eq 1 ]; then
    ours=$(best "$ours" "$(timed "$BENCH" copy "$WORK" "quillwork$round")")
    isql=$(best "$isql" "$(timed isql-fb -q -bail -ch UTF8 -i "$WORK/copy.sql" "$WORK/YS.FDB")")
  else
    isql=$(best "$isql" "$(timed isql-fb -q -bail -ch UTF8 -i "$WORK/copy.sql" "$WORK/YS.FDB")")
    ours=$(best "$ours" "$(timed "$BENCH" copy "$WORK" "quillwork$round")")
  fi
  round=$((round + 1))
done
echo "== DataCopy of a 2,000-item class (best of $ROUNDS, wall clock, whole processes)"
echo "copy_bench copy: $ours s"
echo "isql-fb:         $isql s   ratio $(ratio "$ours" "$isql")   (goal <= 2)"
echo "fee items copied by each (first round):"
printf "select ysmc, count(*) from b_ys_fyb where ysmc in ('quillwork1','isql1') group by ysmc;\n" |
  isql-fb -q -ch UTF8 "$WORK/YS.FDB"

echo "== in one process"
"$BENCH" "${1:-5}"
