#!/usr/bin/env bash
# Runs the shell examples of the README that are marked as runnable (a line
# "<!-- runnable -->" just before a ```sh block) and fails when one of them does.
#
# Each block runs in bash with -e, as a user would paste it at the repository root after
# scripts/test: in a scratch folder that mirrors the repository's top level, with build/ci
# leading to this build, and a home of its own, so that the files an example writes land
# in the scratch folder and the user's settings play no part.
#
# Usage: readme_examples.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
mkdir -p "$root/build"
for entry in "$source_dir"/*; do
  [ "$(basename "$entry")" = build ] || ln -s "$entry" "$root/$(basename "$entry")"
done
ln -s "$build_dir" "$root/build/ci"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data XDG_CACHE_HOME=$work/home/cache
mkdir -p "$HOME"

blocks=()
block=
state=text
while IFS= read -r line || [ -n "$line" ]; do
  case $state in
    text) [ "$line" = "<!-- runnable -->" ] && state=marked ;;
    marked)
      if [ "$line" = '```sh' ]; then state=code; block=; else
        echo "README: a runnable mark is not followed by a \`\`\`sh block" >&2
        exit 1
      fi ;;
    code)
      if [ "$line" = '```' ]; then blocks+=("$block"); state=text; else block+="$line"$'\n'; fi ;;
  esac
done <"$source_dir/README.md"
[ ${#blocks[@]} -gt 0 ] || { echo "README: no runnable example found" >&2; exit 1; }

failures=0
for i in "${!blocks[@]}"; do
  if (cd "$root" && bash -eo pipefail -c "${blocks[$i]}") >"$work/out" 2>&1; then
    echo "ok: example $((i + 1))"
  else
    echo "FAIL: README example $((i + 1)):" >&2
    printf '%s' "${blocks[$i]}" | sed 's/^/    /' >&2
    tail -20 "$work/out" >&2
    failures=$((failures + 1))
  fi
done
exit $((failures > 0))
