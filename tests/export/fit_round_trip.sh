#!/usr/bin/env bash
# The FIT files of every machine's record, decoded by the FIT SDK (npm's @garmin/fitsdk,
# installed by scripts/setup into this folder's node_modules).
#
# Usage: fit_round_trip.sh WRITER NODE, the fixture writer and node.
set -euo pipefail
writer=$1
node=$2
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -d "$here/node_modules/@garmin/fitsdk" ]; then
  echo "FAIL: the FIT SDK is not installed in $here/node_modules; run scripts/setup" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$writer" "$work"
"$node" "$here/check_fit.mjs" "$work"
