#!/bin/sh
# Workbook import against isql-fb on the same machine and the same rows: a
# new quota table of ROWS rows x 10 columns made from .xlsx and from .csv by
# createQuotaTable (read and check the whole sheet, create, prepared
# inserts), and by isql-fb running the same table statements and the rows as
# INSERT statements in one transaction. Then the export of the table.
#
#   bench/import_bench.sh [ROWS]          (BUILD_DIR defaults to ./build)
set -eu

ROWS=${1:-100000}
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD_DIR=${BUILD_DIR:-$HERE/../build}
BENCH=$BUILD_DIR/import_bench
export ISC_USER=SYSDBA ISC_PASSWORD=quillwork
ROUNDS=${ROUNDS:-3}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/import-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

"$BENCH" make "$WORK" "$ROWS"
echo "workbooks of $ROWS rows: xlsx $(du -k "$WORK/quota.xlsx" | cut -f1) KB, csv $(du -k "$WORK/quota.csv" | cut -f1) KB"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }
timed() {  # prints "wall cpu peak-KB" of the command, in a fresh copy of the empty database
  rm -rf "$WORK/run" && mkdir "$WORK/run" && cp "$WORK/base/DE.FDB" "$WORK/run/DE.FDB"
  /usr/bin/time -f "%e %U %S %M" -o "$WORK/time.out" "$@" > /dev/null
  awk '{ printf "%.3f %.3f %d", $1, $2 + $3, $4 }' "$WORK/time.out"
}
ours() { timed "$BENCH" import "$WORK/run" "$WORK/quota.$1"; }
isql() { timed isql-fb -q -ch UTF8 "$WORK/run/DE.FDB" -i "$WORK/inserts.isql"; }

# Best of ROUNDS, alternating which side goes first; processor time is shown
# beside the wall clock because the machine may be shared.
for kind in xlsx csv; do
  oursWall=""; oursCpu=""; oursPeak=""; isqlWall=""; isqlCpu=""; round=1
  while [ "$round" -le "$ROUNDS" ]; do
    if [ $((round % 2)) -eq 1 ]; then a=$(ours $kind); b=$(isql); else b=$(isql); a=$(ours $kind); fi
    set -- $a; oursWall=$(best "$oursWall" "$1"); oursCpu=$(best "$oursCpu" "$2"); oursPeak=$(best "$oursPeak" "$3")
    set -- $b; isqlWall=$(best "$isqlWall" "$1"); isqlCpu=$(best "$isqlCpu" "$2")
    round=$((round + 1))
  done
  echo "== import of $ROWS rows from .$kind into a new quota table (best of $ROUNDS, whole processes)"
  echo "import_bench: wall $oursWall s, processor $oursCpu s, peak memory $((oursPeak / 1024)) MB (goal < 150)"
  echo "isql-fb:      wall $isqlWall s, processor $isqlCpu s"
  echo "ratio: wall $(ratio "$oursWall" "$isqlWall"), processor $(ratio "$oursCpu" "$isqlCpu") (goal <= 0.5)"
done

echo "== export of the $ROWS rows"
rm -rf "$WORK/run" && mkdir "$WORK/run" && cp "$WORK/base/DE.FDB" "$WORK/run/DE.FDB"
"$BENCH" import "$WORK/run" "$WORK/quota.xlsx" > /dev/null
"$BENCH" export "$WORK/run"
