#!/usr/bin/env bash
# pacelink-map-stub run as a user runs it: it prints the port it took, answers the map
# services' paths over HTTP, logs each request with the key masked, and ends with status 0
# on SIGTERM.
#
# Usage: map_stub.sh BUILD_DIR
set -uo pipefail
stub=$1/tools/map-stub/pacelink-map-stub
[ -x "$stub" ] || { echo "skipped, not built: $stub"; exit 0; }
work=$(mktemp -d)
failures=0
# shellcheck source=helpers.sh
source "$(dirname "$0")/helpers.sh"

"$stub" --port 0 >"$work/out" 2>"$work/err" &
pid=$!
trap 'kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
waitFor "$work/out" "serving on" || { echo "FAIL: the stub never said where it serves: $(cat "$work/err")" >&2; exit 1; }
port=$(sed -n 's/.*serving on http:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/out")

# get TARGET: the whole answer, head and body, over a plain socket.
get() {
  exec 3<>"/dev/tcp/127.0.0.1/$port" || return 1
  printf 'GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' "$1" >&3
  cat <&3
  exec 3<&-
}

answer=$(get "/maps/api/elevation/json?path=40.7,-114.18%7C40.71,-114.18&samples=3&key=SecretKey" | tr -d '\r')
grep -q '"status":"OK"' <<<"$answer" || fail "the elevation answer: $answer"
head=$(get "/maps/api/staticmap?center=40.7,-114.18&zoom=16&size=568x280&key=SecretKey" | head -c 2000 | tr -d '\r' | sed '/^$/q')
grep -q '^HTTP/1.1 200' <<<"$head" || fail "the static map answer: $head"
grep -q '^Content-Type: image/jpeg' <<<"$head" || fail "the static map is not a picture: $head"

waitFor "$work/out" "GET /maps/api/staticmap" || fail "the requests were not logged: $(cat "$work/out")"
grep -q 'key=\*\*\*' "$work/out" || fail "the key is not masked: $(cat "$work/out")"
! grep -q SecretKey "$work/out" "$work/err" || fail "the key is in the log"

kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "SIGTERM ended the stub with $status"
[ "$failures" -eq 0 ] && echo "the map stub served and stopped"
exit "$failures"
