#!/usr/bin/env bash
# The command lines of the programs, run as a user runs them, without a display:
# help and version answer; a wrong option or value is one line on stderr that names the
# option and the value, with status 2; a failed driver command makes status 1 while the
# driver goes on; the driver leaves no folder of its own behind.
#
# Usage: command_lines.sh BIN_DIR, the build folder holding src/desktop and src/headless.
set -uo pipefail
bin=$1
headless=$bin/src/headless/pacelink-headless
app=$bin/src/desktop/pacelink
sim=$bin/src/desktop/pacelink-sim
stub=$bin/tools/map-stub/pacelink-map-stub
exporter=$bin/src/exportcli/pacelink-export
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No display and a home of its own: nothing here may depend on the machine's desktop.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data XDG_CACHE_HOME=$work/home/cache
failures=0

# shellcheck source=helpers.sh
source "$(dirname "$0")/helpers.sh"

# expect STATUS TEXT PROGRAM ARGS...: the status, and TEXT in the one line of stderr (or in
# stdout when the status is 0).
expect() {
  local status=$1 text=$2
  shift 2
  [ -x "$1" ] || { echo "skipped, not built: $1"; return; }
  "$@" >"$work/out" 2>"$work/err" </dev/null
  local got=$?
  local where=$work/err
  [ "$status" -eq 0 ] && where=$work/out
  if [ "$got" -ne "$status" ]; then
    fail "$* ended with $got, not $status: $(head -c 300 "$work/err")"
  elif ! grep -qF -- "$text" "$where"; then
    fail "$* did not say \"$text\": $(head -c 300 "$where")"
  elif [ "$status" -eq 2 ] && [ "$(wc -l <"$work/err")" -ne 1 ]; then
    fail "$* wrote more than one line: $(cat "$work/err")"
  else
    echo "ok: $status $*"
  fi
}

version=$(sed -n 's/^project(pacelink VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
for program in "$app" "$headless" "$sim" "$stub" "$exporter"; do
  expect 0 "--version" "$program" --help
  expect 0 "$(basename "$program") $version" "$program" --version
  expect 2 "unknown option --frobnicate" "$program" --frobnicate
done

cases=(
  "$app|--console \"usb\"|--console usb"
  "$app|--console \"sim:car\"|--console sim:car"
  "$app|--console needs a value|--console"
  "$app|--site \"ftp://example.com/\"|--site ftp://example.com/"
  "$app|--bt-service \"serial\"|--bt-service serial"
  "$app|--bt-notify \"12345\"|--bt-notify 12345"
  "$app|--bt-write \"FFF\"|--bt-write FFF"
  "$app|--config \"$work/missing.ini\"|--config $work/missing.ini"
  "$app|--sim-units \"furlongs\"|--sim-units furlongs"
  "$app|--script \"$work/missing.txt\"|--script $work/missing.txt"
  "$headless|--console \"sim:car\"|--console sim:car"
  "$headless|--console \"usb\"|--console usb"
  "$headless|--site \"example.com\"|--site example.com"
  "$headless|--tz \"Mars/Olympus\"|--tz Mars/Olympus"
  "$headless|--wall \"2026-13-45 10:00:00\"|--wall 2026-13-45_10:00:00"
  "$headless|--console-units \"furlongs\"|--console-units furlongs"
  "$headless|--script needs a value|--script"
  "$headless|--map-scheme \"ftp\"|--map-scheme ftp"
  "$headless|--google-host \"maps.example/path\"|--google-host maps.example/path"
  "$sim|--port \"70000\"|--port 70000"
  "$sim|--kind \"car\"|--kind car"
  "$sim|--units \"furlongs\"|--units furlongs"
  "$sim|--port needs a value|--port"
  "$stub|--port \"http\"|--port http"
  "$stub|--address \"0.0.0.0\"|--address 0.0.0.0"
  "$exporter|--id \"first\"|--documents d --id first --out x.fit"
  "$exporter|--format \"gpx\"|--documents d --id 1 --format gpx --out x.gpx"
  "$exporter|--out \"x.gpx\": does not end in .fit or .tcx|--documents d --id 1 --out x.gpx"
  "$exporter|--user \"me\"|--documents d --list --user me"
  "$exporter|--documents DIR is needed|--list"
  "$exporter|give either --list or --id N|--documents d"
  "$exporter|--id needs --out FILE|--documents d --id 3"
)
for row in "${cases[@]}"; do
  IFS='|' read -r program text args <<<"$row"
  # The arguments are split at blanks; an underscore stands for a blank inside one.
  read -ra words <<<"$args"
  words=("${words[@]//_/ }")
  expect 2 "$text" "$program" "${words[@]}"
done

# A password in a refused address stays out of the error.
expect 2 "--site" "$app" --site "ftp://user:Secret99@example.com/"
grep -q Secret99 "$work/err" && fail "the password of a refused --site was shown: $(cat "$work/err")"

if [ -x "$headless" ]; then
  # A failed command: its error event, the rest of the script still run, status 1.
  mkdir -p "$work/tmp"
  printf 'frobnicate\nadvance 31536000001\nadvance -1\nadvance 9223372036854775807\ndump state device\n' >"$work/script"
  TMPDIR=$work/tmp "$headless" --script "$work/script" >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" -eq 1 ] || fail "a failed command ended the driver with $status, not 1"
  [ "$(grep -c '"error"' "$work/out")" -eq 4 ] || fail "not one error event per bad command: $(cat "$work/out")"
  grep -q 'a year' "$work/out" || fail "advance beyond a year was not refused as such"
  grep -q '"device":"DEV_Treadmill"' "$work/out" || fail "the driver stopped at the failed command"
  # A script of sound commands ends with 0, and no run leaves a folder behind.
  printf 'advance 1000\n' | TMPDIR=$work/tmp "$headless" >/dev/null 2>&1 || fail "a sound script did not end with 0"
  [ -z "$(ls -A "$work/tmp")" ] || fail "the driver left its folders behind: $(ls "$work/tmp")"
  # Given documents stay, with the workout store in them; the driver's own temporary folder goes.
  printf 'advance 1000\n' | TMPDIR=$work/tmp "$headless" --documents "$work/docs" >/dev/null 2>&1
  [ -f "$work/docs/data.db" ] || fail "the given documents folder lost its data.db"
  [ -z "$(ls -A "$work/tmp")" ] || fail "the driver left its temporary folder behind: $(ls "$work/tmp")"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures command-line checks failed" >&2
  exit 1
fi
