#!/usr/bin/env bash
# pacelink-export as a user runs it: the list of a store's records, a workout of the
# simulated bike written as FIT and as TCX, a trace line that cannot be read skipped with a
# warning, and the failures (an unknown id, a record without a trace, no store, a file that
# is not a store, another program's database, a folder that cannot be written), each one
# line on stderr with status 1 that leaves the store and an earlier output file as they
# were; an output file that is the store itself is refused. A store that an app holds open is read through its write-ahead log.
#
# Usage: export.sh BIN_DIR, the build folder holding src/headless and src/exportcli.
set -uo pipefail
headless=$1/src/headless/pacelink-headless
export_=$1/src/exportcli/pacelink-export
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
failures=0

# shellcheck source=helpers.sh
source "$(dirname "$0")/helpers.sh"

# fingerprint DIR: the names, sizes, times and contents of every file in it.
fingerprint() {
  (cd "$1" && find . -type f -printf '%p %s %T@\n' | sort && find . -type f -exec md5sum {} + | sort)
}

# refused TEXT ARGS...: status 1, one line on stderr holding TEXT, nothing on stdout.
refused() {
  local text=$1
  shift
  "$export_" "$@" >"$work/out" 2>"$work/err"
  local status=$?
  if [ "$status" -ne 1 ]; then
    fail "pacelink-export $* ended with $status, not 1: $(cat "$work/err")"
  elif ! grep -qF -- "$text" "$work/err" || [ "$(wc -l <"$work/err")" -ne 1 ]; then
    fail "pacelink-export $* did not say only \"$text\": $(cat "$work/err")"
  else
    echo "ok: refused $*"
  fi
}

docs=$work/docs
mkdir -p "$docs"
printf '%s\n' "advance 3400" "connect" "advance 3200" "tap quick" "advance 1300" "tap startBtn" "advance 32000" \
  "tap back" "advance 2000" |
  "$headless" --documents "$docs" --console sim:bike --tz Europe/Berlin --wall "2026-12-25 18:00:00" >/dev/null 2>&1
# A record whose trace is lost, and one with a line that a crash cut short.
sqlite3 "$docs/data.db" "INSERT INTO history (unitType, programeName, distance, time, calories, speed, step, rpm,
  watt, heart, detail, device, savetime, currentUserId) VALUES
  ('1', 'quick', '0', '20', '0', '0', '0', '0', '0', '0', '', 'DEV_Treadmill', '2026-12-25 17:10:00', '1'),
  ('2', 'trea_3', '0.5', '15', '4', '1', '0', '0', '0', '90',
   '12/25/2026,18:20:05,T,90,1,0,05.5,00.1,000,,E' || char(13, 10) || '12/25/2026,18:2' || char(13, 10) ||
   '12/25/2026,18:20:15,T,92,2,0,05.5,00.2,000,S,E' || char(13, 10), 'DEV_Treadmill', '2026-12-25 17:20:16', '1');"
# A nickname from a cloud account that would steer the terminal.
sqlite3 "$docs/data.db" "UPDATE user SET nickname = 'Ann' || char(27) || '[2J' WHERE id = 1;"
before=$(fingerprint "$docs")

# The list: a heading, then the newest record first, with the app's own texts.
"$export_" --documents "$docs" --list >"$work/list" 2>"$work/err" || fail "--list failed: $(cat "$work/err")"
head -1 "$work/list" | grep -q '^id  *date  *program  *device  *time  *distance  *user' ||
  fail "the list has no heading: $(cat "$work/list")"
sed -n 2p "$work/list" | grep -q '^3  .*Treadmill  *00:00:15  *0.5 mile' ||
  fail "the newest record does not lead the list: $(cat "$work/list")"
grep -q '^1  *2026-12-25 18:00  *Quick start  *Bike  *00:00:29' "$work/list" ||
  fail "the bike's workout is not listed with its local start: $(cat "$work/list")"
grep -q $'\e' "$work/list" && fail "the list passed a control character on to the terminal"
grep -qF 'Ann?[2J (1)' "$work/list" || fail "the nickname is not shown: $(cat "$work/list")"
"$export_" --documents "$docs" --list --user 7 >"$work/list" 2>&1
grep -qx 'no saved workouts of user 7' "$work/list" || fail "another user's list is not empty: $(cat "$work/list")"
[ "$("$export_" --documents "$docs" --list --user current | wc -l)" -eq 4 ] || fail "--user current did not list the three records"

# The bike's workout in both formats.
"$export_" --documents "$docs" --id 1 --out "$work/bike.fit" 2>"$work/err" || fail "the FIT export failed: $(cat "$work/err")"
[ -s "$work/err" ] && fail "a sound record gave warnings: $(cat "$work/err")"
[ "$(head -c 12 "$work/bike.fit" | tail -c 4)" = ".FIT" ] || fail "bike.fit has no FIT header"
"$export_" --documents "$docs" --id 1 --format tcx --out "$work/bike.xml" || fail "the TCX export failed"
grep -q '<Activity Sport="Biking">' "$work/bike.xml" || fail "bike.xml is not the bike's activity: $(head -5 "$work/bike.xml")"
grep -q '<Id>2026-12-25T17:00:07Z</Id>' "$work/bike.xml" || fail "bike.xml does not start at 18:00:07 Berlin time"

# A line that cannot be read is skipped with a warning, and the rest is exported.
"$export_" --documents "$docs" --id 3 --out "$work/cut.tcx" 2>"$work/err" || fail "a cut line failed the export"
grep -q 'warning: record 3: trace line 2 skipped' "$work/err" || fail "the cut line was not named: $(cat "$work/err")"
[ "$(grep -c '<Trackpoint>' "$work/cut.tcx")" -eq 2 ] || fail "the readable lines were not exported"

# Failures leave an earlier output file as it was.
echo "an earlier export" >"$work/kept.fit"
refused "no record 99 (see --list)" --documents "$docs" --id 99 --out "$work/kept.fit"
refused "record 2 has no trace" --documents "$docs" --id 2 --out "$work/kept.fit"
[ "$(cat "$work/kept.fit")" = "an earlier export" ] || fail "a failed export changed the earlier file"
refused "was not written" --documents "$docs" --id 1 --out "$work/no/such/folder/bike.fit"
mkdir -p "$work/locked" && chmod 500 "$work/locked"
# The superuser writes anywhere, so this case runs for other users only.
if [ ! -w "$work/locked" ]; then
  refused "was not written" --documents "$docs" --id 1 --out "$work/locked/bike.fit"
  [ -z "$(ls -A "$work/locked")" ] || fail "a failed write left a file: $(ls -A "$work/locked")"
fi
refused "is the store itself" --documents "$docs" --id 1 --format fit --out "$docs/data.db"
refused "is the store itself" --documents "$docs" --id 1 --format fit --out "$docs/../docs/data.db-wal"
refused "no store at $work/empty/data.db" --documents "$work/empty" --list
[ "$(fingerprint "$docs")" = "$before" ] || fail "the store's folder changed: $(fingerprint "$docs")"

# Files that are not a store stay exactly as they were, and nothing is made beside them.
mkdir -p "$work/text" "$work/foreign" "$work/layout"
echo "not a database at all, but long enough to have a header of sorts" >"$work/text/data.db"
sqlite3 "$work/foreign/data.db" "CREATE TABLE notes (body); INSERT INTO notes VALUES ('mine');"
sqlite3 "$work/layout/data.db" "CREATE TABLE history (id, note); INSERT INTO history VALUES (1, 'mine');"
for folder in text foreign layout; do
  kept=$(fingerprint "$work/$folder")
  refused "$work/$folder/data.db" --documents "$work/$folder" --list
  [ "$(fingerprint "$work/$folder")" = "$kept" ] || fail "the $folder file was changed or joined: $(ls -A "$work/$folder")"
done
grep -q "not a Pacelink store" <("$export_" --documents "$work/foreign" --list 2>&1) ||
  fail "another program's database was not called so"
grep -q "history table of another layout" <("$export_" --documents "$work/layout" --list 2>&1) ||
  fail "a history table of another layout was not called so"

# An app holding the store open: the record in its write-ahead log is seen.
python3 - "$docs/data.db" "$export_" <<'PY' || failures=$((failures + 1))
import sqlite3, subprocess, sys
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute("PRAGMA journal_mode=WAL")
db.execute("PRAGMA wal_autocheckpoint=0")
db.execute("INSERT INTO history (unitType, programeName, distance, time, detail, device, savetime, currentUserId) "
           "VALUES ('1', 'quick', '0.1', '10', '12/25/2026,19:00:05,T,0,0,0,05,00.1,000,S,M' || char(13, 10), "
           "'DEV_Treadmill', '2026-12-25 18:00:06', '1')")
listed = subprocess.run([sys.argv[2], "--documents", sys.argv[1].rsplit("/", 1)[0], "--list"],
                        capture_output=True, text=True)
if "\n4 " not in listed.stdout:
    print("FAIL: the record in the write-ahead log was not listed:", listed.stdout, listed.stderr, file=sys.stderr)
    sys.exit(1)
PY

if [ "$failures" -ne 0 ]; then
  echo "$failures export checks failed" >&2
  exit 1
fi
echo "export: all checks passed"
