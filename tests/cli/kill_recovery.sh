#!/usr/bin/env bash
# A workout survives kill -9: the driver is killed 2 s after the trace line of 60 s into a
# quick start on the simulated treadmill. The next start on the same folder offers the
# workout, "Keep" writes it, and its trace lines are those that leaving the workout at the
# moment of the kill writes, the closing line apart.
#
# Usage: kill_recovery.sh BIN_DIR, the build folder holding src/headless.
set -uo pipefail
headless=$1/src/headless/pacelink-headless
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
failures=0

# shellcheck source=helpers.sh
source "$(dirname "$0")/helpers.sh"

workout=("advance 3400" "connect" "advance 3200" "tap quick" "advance 1300" "tap startBtn" "advance 62000")

mkdir -p "$work/killed" "$work/left"
mkfifo "$work/commands"
"$headless" --documents "$work/killed" --console sim:treadmill <"$work/commands" >"$work/out" 2>"$work/err" &
driver=$!
exec 3>"$work/commands"
printf '%s\n' "${workout[@]}" "dump state isStart" >&3
waitFor "$work/out" '"dump":{"isStart":true}' || fail "the workout did not run: $(tail -c 300 "$work/out")"
kill -KILL "$driver"
wait "$driver" 2>/dev/null
exec 3>&-
[ -f "$work/killed/unsaved-workout.db" ] || fail "no journal was left by the killed driver"

printf '%s\n' "${workout[@]}" "tap back" "advance 1000" "dump db history" |
  "$headless" --documents "$work/left" --console sim:treadmill >"$work/left.out" 2>/dev/null
printf '%s\n' "advance 4500" "alert 2" "advance 100" "dump db history" |
  "$headless" --documents "$work/killed" --console sim:treadmill >"$work/kept.out" 2>/dev/null
grep -qF '"title":"Unsaved workout"' "$work/kept.out" || fail "the restart did not offer the workout"
[ -f "$work/killed/unsaved-workout.db" ] && fail "the journal is still there after Keep"

python3 - "$work/left.out" "$work/kept.out" <<'PY' || failures=$((failures + 1))
import json, sys

def history(path):
    for line in open(path):
        event = json.loads(line)
        if "dump" in event and "history" in event["dump"]:
            return event["dump"]["history"]
    sys.exit(f"FAIL: no history dump in {path}")

left, kept = history(sys.argv[1]), history(sys.argv[2])
if len(left) != 1 or len(kept) != 1:
    sys.exit(f"FAIL: {len(left)} row(s) left, {len(kept)} kept; one each expected")
left_lines = left[0]["detail"].split("\r\n")[:-1]
kept_lines = kept[0]["detail"].split("\r\n")[:-1]
if len(kept_lines) != 13 or len(left_lines) != 13:
    sys.exit(f"FAIL: {len(kept_lines)} kept and {len(left_lines)} left trace lines, 13 expected")
if kept_lines[:-1] != left_lines[:-1]:
    sys.exit("FAIL: the kept trace differs from the saved one:\n" + "\n".join(kept_lines) + "\n--\n" + "\n".join(left_lines))
if kept_lines[-1].split(",")[9] != "S":
    sys.exit("FAIL: the kept record's closing line is not marked stopped: " + kept_lines[-1])
for column in ("unitType", "programeName", "device", "currentUserId"):
    if kept[0][column] != left[0][column]:
        sys.exit(f"FAIL: {column} is {kept[0][column]!r}, not {left[0][column]!r}")
PY

[ "$failures" -eq 0 ] || exit 1
echo "kill_recovery: the killed workout was kept with its trace"
