#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the prefix elsewhere so that no path of
# the build or of the first prefix can serve, and runs the installed programs from there:
# pacelink on a script offscreen, which paints the menu from the installed resources, and
# pacelink-headless, and pacelink-export. The launcher must pass desktop-file-validate.
#
# Usage: install.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/first" >/dev/null
mv "$work/first" "$work/prefix"
prefix=$work/prefix

for file in bin/pacelink bin/pacelink-sim bin/pacelink-headless bin/pacelink-export share/pacelink/themes/theme_1/theme.json \
            share/applications/pacelink.desktop share/icons/hicolor/scalable/apps/pacelink.svg \
            share/icons/hicolor/256x256/apps/pacelink.png share/pacelink/pacelink.png; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
# The web engine module, which pacelink opens from the library folder beside its bin.
if [ -e "$build/src/desktop/libpacelink-web.so" ]; then
  compgen -G "$prefix/lib*/pacelink/libpacelink-web.so" >/dev/null || { echo "not installed: the web engine module" >&2; exit 1; }
fi
desktop-file-validate "$prefix/share/applications/pacelink.desktop"

export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data XDG_CACHE_HOME=$work/home/cache
export QT_QPA_PLATFORM=offscreen
cat >"$work/script.txt" <<SCRIPT
advance 3400
dump screen
screenshot $work/menu.png
SCRIPT
"$prefix/bin/pacelink" --script "$work/script.txt" >"$work/events" 2>"$work/log" || {
  echo "the installed pacelink failed:" >&2
  cat "$work/log" "$work/events" >&2
  exit 1
}
grep -q '"scene":"menu"' "$work/events" || { echo "the installed pacelink never showed the menu" >&2; exit 1; }
if grep -q "resource folder\|not found" "$work/log" "$work/events"; then
  echo "the installed pacelink missed its resources:" >&2
  cat "$work/log" >&2
  exit 1
fi
# The menu's pictures come from share/pacelink: a painted menu is far from one flat colour.
size=$(stat -c %s "$work/menu.png")
[ "$size" -gt 20000 ] || { echo "the installed pacelink painted an empty window ($size bytes)" >&2; exit 1; }

printf 'advance 3400\ndump state device\n' | "$prefix/bin/pacelink-headless" >"$work/events"
grep -q '"scene":"menu"' "$work/events" || { echo "the installed pacelink-headless never showed the menu" >&2; exit 1; }
"$prefix/bin/pacelink-export" --version | grep -q pacelink-export || { echo "the installed pacelink-export did not run" >&2; exit 1; }
echo "installed and ran from $prefix"
