#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP end the programs as the system's exit event does. The driver,
# signalled while it waits for its next command 14 s into a quick start, saves the
# workout (a second driver on the same folder finds the row) and ends with 128 plus the
# signal's number. The window app, signalled on its menu, says so and quits through the
# exit event with status 0.
#
# Usage: quit_signals.sh BIN_DIR, the build folder holding src/desktop and src/headless.
set -uo pipefail
bin=$1
headless=$bin/src/headless/pacelink-headless
app=$bin/src/desktop/pacelink
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data XDG_CACHE_HOME=$work/home/cache
failures=0

# shellcheck source=helpers.sh
source "$(dirname "$0")/helpers.sh"

signalNumber() {
  kill -l "$1"
}

if [ -x "$headless" ]; then
  for signal in TERM INT HUP; do
    documents=$work/driver-$signal
    mkdir -p "$documents"
    rm -f "$work/commands"
    mkfifo "$work/commands"
    "$headless" --documents "$documents" <"$work/commands" >"$work/out" 2>"$work/err" &
    driver=$!
    # The writer holds the pipe open, so the driver waits on its next command.
    exec 3>"$work/commands"
    printf '%s\n' "advance 3400" "connect" "advance 3000" "frame 400464A0080F00005F" "tap quick" \
      "advance 1300" "tap startBtn" "advance 17000" "dump state time" >&3
    if ! waitFor "$work/out" '"dump":{"time":14}'; then
      fail "driver ($signal): the workout did not reach 14 s: $(tail -c 300 "$work/out")"
    fi
    kill -s "$signal" "$driver"
    wait "$driver"
    status=$?
    exec 3>&-
    expected=$((128 + $(signalNumber "$signal")))
    [ "$status" -eq "$expected" ] || fail "driver ($signal) ended with $status, not $expected"
    grep -qF '"log":"exit"' "$work/out" || fail "driver ($signal) did not raise the exit event"
    rows=$(echo "dump db history" | "$headless" --documents "$documents" 2>/dev/null)
    echo "$rows" | grep -qF '"programeName":"quick","distance":"0","time":"14"' ||
      fail "driver ($signal) left no row of 14 s: $(echo "$rows" | head -c 300)"
  done
else
  echo "skipped, not built: $headless"
fi

if [ -x "$app" ]; then
  echo "advance 60000" >"$work/script"
  QT_QPA_PLATFORM=offscreen "$app" --script "$work/script" --documents "$work/window" >"$work/out" 2>"$work/err" &
  window=$!
  if ! waitFor "$work/out" '"scene":"menu"'; then
    fail "the window app did not reach its menu: $(tail -c 300 "$work/err")"
  fi
  kill -s TERM "$window"
  wait "$window"
  status=$?
  [ "$status" -eq 0 ] || fail "the window app ended with $status after SIGTERM, not 0"
  grep -qF '"log":"signal 15: quitting"' "$work/out" || fail "the window app did not hear SIGTERM"
  grep -qF '"log":"exit"' "$work/out" || fail "the window app did not raise the exit event"
else
  echo "skipped, not built: $app"
fi

[ "$failures" -eq 0 ] && echo "all quit signals end the programs through the exit event"
exit $((failures > 0))
