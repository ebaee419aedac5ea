#!/bin/sh
# Database object figures against isql-fb on the same machine and the same
# statements: a batch of inserts in one transaction, reading every row back,
# and creating and opening the two database files.
#
#   bench/store_bench.sh [ROWS]          (BUILD_DIR defaults to ./build)
set -eu

ROWS=${1:-100000}
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD_DIR=${BUILD_DIR:-$HERE/../build}
BENCH=$BUILD_DIR/store_bench
QUILLWORK=$BUILD_DIR/quillwork
export ISC_USER=SYSDBA ISC_PASSWORD=quillwork

WORK=$(mktemp -d "${TMPDIR:-/tmp}/store-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

now() { date +%s.%N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

"$BENCH" create "$WORK/base.fdb"
"$BENCH" statements "$ROWS" > "$WORK/inserts.sql"
{ sed 's/$/;/' "$WORK/inserts.sql"; echo "COMMIT;"; } > "$WORK/inserts.isql"
echo "select * from quota_t;" > "$WORK/select.isql"

# Best of ROUNDS runs each, alternating which side goes first. The machine
# may be shared, so processor time (user + system) is printed beside the wall
# clock: it does not grow when other work takes the processors.
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }
timed() {  # prints "wall cpu" of the command
  /usr/bin/time -f "%e %U %S" -o "$WORK/time.out" "$@" > /dev/null
  awk '{ printf "%.3f %.3f", $1, $2 + $3 }' "$WORK/time.out"
}
ROUNDS=${ROUNDS:-3}

oursInsert() { cp "$WORK/base.fdb" "$WORK/ours.fdb"; timed "$BENCH" batch "$WORK/ours.fdb" "$WORK/inserts.sql"; }
isqlInsert() { cp "$WORK/base.fdb" "$WORK/isql.fdb"; timed isql-fb -q -ch UTF8 "$WORK/isql.fdb" -i "$WORK/inserts.isql"; }
oursSelect() { timed "$BENCH" query "$WORK/ours.fdb"; }
isqlSelect() { timed isql-fb -q -ch UTF8 "$WORK/isql.fdb" -i "$WORK/select.isql"; }

compare() {  # title goal ours-function isql-function
  oursWall=""; oursCpu=""; isqlWall=""; isqlCpu=""; round=1
  while [ "$round" -le "$ROUNDS" ]; do
    if [ $((round % 2)) -eq 1 ]; then
      ours=$($3); theirs=$($4)
    else
      theirs=$($4); ours=$($3)
    fi
    oursWall=$(best "$oursWall" "${ours% *}"); oursCpu=$(best "$oursCpu" "${ours#* }")
    isqlWall=$(best "$isqlWall" "${theirs% *}"); isqlCpu=$(best "$isqlCpu" "${theirs#* }")
    round=$((round + 1))
  done
  echo "== $1 (best of $ROUNDS, whole processes)"
  echo "store_bench: wall $oursWall s, processor $oursCpu s"
  echo "isql-fb:     wall $isqlWall s, processor $isqlCpu s"
  echo "ratio: wall $(ratio "$oursWall" "$isqlWall"), processor $(ratio "$oursCpu" "$isqlCpu") (goal <= $2)"
}

compare "(a) $ROWS inserts in one transaction" 1.2 oursInsert isqlInsert
compare "(b) reading the $ROWS rows back" 1.5 oursSelect isqlSelect
"$BENCH" query "$WORK/ours.fdb"

echo "== (c) creating and opening the database files"
mkdir "$WORK/init"
report() {
  awk -F': ' '/Elapsed \(wall clock\)/ { printf "  wall clock %s", $2 }
              /Maximum resident set size/ { printf ", peak memory %d KB\n", $2 }' "$1"
}
if [ -x "$QUILLWORK" ]; then
  (cd "$WORK/init" && /usr/bin/time -v "$QUILLWORK" init 2> "$WORK/init.time" > /dev/null)
  echo "quillwork init in an empty directory:"; report "$WORK/init.time"
else
  echo "quillwork not built in $BUILD_DIR: skipping init"
fi
if [ -f "$WORK/init/YS.FDB" ]; then
  /usr/bin/time -v "$BENCH" open "$WORK/init" 2> "$WORK/open.time"
  echo "opening DE.FDB and YS.FDB:"; report "$WORK/open.time"
fi
