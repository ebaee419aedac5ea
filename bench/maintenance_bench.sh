#!/bin/sh
# Backup and restore of a quota database holding a quota table of ROWS rows:
# the program's own (maintenance_bench, through the engine's service manager
# with the database object connected) against gbak and fbsvcmgr on the same
# file, each a whole process, best of ROUNDS.
#
#   bench/maintenance_bench.sh [ROWS]      (BUILD_DIR defaults to ./build)
set -eu

ROWS=${1:-100000}
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD_DIR=${BUILD_DIR:-$HERE/../build}
BENCH=$BUILD_DIR/maintenance_bench
FIXTURE=$BUILD_DIR/make_quota_fixture
export ISC_USER=SYSDBA ISC_PASSWORD=quillwork
ROUNDS=${ROUNDS:-3}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/maintenance-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

mkdir "$WORK/dir"
echo "making a quota database with a $ROWS-row quota table ..."
CODE=$("$FIXTURE" "$WORK/dir" "$ROWS")
DB=$WORK/dir/DE.FDB
ls -l "$DB" | awk '{ printf "DE.FDB: %.1f MB\n", $5 / 1048576 }'

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }
timed() {  # prints the wall clock seconds of the command
  /usr/bin/time -f "%e" -o "$WORK/time.out" "$@" > /dev/null 2>&1
  cat "$WORK/time.out"
}

oursBackup() { rm -f "$WORK/ours.fbk"; timed "$BENCH" backup "$WORK/dir" "$WORK/ours.fbk"; }
gbakBackup() { rm -f "$WORK/gbak.fbk"; timed gbak -b -g "$DB" "$WORK/gbak.fbk"; }
svcBackup() {
  rm -f "$WORK/svc.fbk"
  timed fbsvcmgr service_mgr action_backup dbname "$DB" bkp_file "$WORK/svc.fbk" bkp_no_garbage_collect verbose
}
oursRestore() { timed "$BENCH" restore "$WORK/dir" "$WORK/gbak.fbk"; }
gbakRestore() { rm -f "$WORK/gbak.fdb"; timed gbak -c "$WORK/gbak.fbk" "$WORK/gbak.fdb"; }
svcRestore() {
  rm -f "$WORK/svc.fdb"
  timed fbsvcmgr service_mgr action_restore bkp_file "$WORK/gbak.fbk" dbname "$WORK/svc.fdb" res_create
}

measure() {  # title ours gbak fbsvcmgr; rounds alternate which runs first
  ours=""; gbak=""; svc=""; round=1
  while [ "$round" -le "$ROUNDS" ]; do
    if [ $((round % 2)) -eq 1 ]; then
      ours=$(best "$ours" "$($2)"); gbak=$(best "$gbak" "$($3)"); svc=$(best "$svc" "$($4)")
    else
      svc=$(best "$svc" "$($4)"); gbak=$(best "$gbak" "$($3)"); ours=$(best "$ours" "$($2)")
    fi
    round=$((round + 1))
  done
  echo "== $1 (best of $ROUNDS, wall clock, whole processes)"
  echo "quillwork: $ours s"
  echo "gbak:      $gbak s   ratio $(ratio "$ours" "$gbak")"
  echo "fbsvcmgr:  $svc s   ratio $(ratio "$ours" "$svc")   (goal <= 1.3 against either)"
}

measure "backup of DE.FDB" oursBackup gbakBackup svcBackup
for file in ours gbak svc; do
  ls -l "$WORK/$file.fbk" | awk -v name="$file" '{ printf "backup file of %s: %d bytes\n", name, $5 }'
done
measure "restore into DE.FDB" oursRestore gbakRestore svcRestore
echo "rows of the quota table after the program's last restore:"
echo "select count(*) from $CODE;" | isql-fb -q -ch UTF8 "$DB"
