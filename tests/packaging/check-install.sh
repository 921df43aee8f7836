#!/usr/bin/env bash
# Installs the build into a temporary root (cmake --install with DESTDIR) and
# checks that every file lands where the freedesktop and Debian conventions
# say, that the desktop entry, the AppStream metainfo and the man page pass
# their validators, and that the installed program answers --version without
# a display.
#   tests/packaging/check-install.sh <build folder> <version>
set -euo pipefail
build=$1
version=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
usr="$root/usr"

[ -x "$usr/bin/zettors" ] || fail "no program in /usr/bin"
desktop="$usr/share/applications/zettors.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
for size in 16 24 32 48 64 128 256; do
  icon="$usr/share/icons/hicolor/${size}x${size}/apps/zettors.png"
  [ -f "$icon" ] || fail "no ${size}x${size} icon"
  file -b "$icon" | grep -q "^PNG image data, $size x $size," || fail "$icon is not $size x $size: $(file -b "$icon")"
done
svg="$usr/share/icons/hicolor/scalable/apps/zettors.svg"
[ -f "$svg" ] || fail "no scalable icon"
grep -q '<svg' "$svg" || fail "the scalable icon is no SVG"
metainfo=$(ls "$usr"/share/metainfo/*.metainfo.xml)
man="$usr/share/man/man1/zettors.1.gz"
[ -f "$man" ] || fail "no man page"

# The validators print nothing but their verdict for a good file.
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli: $out"
# The entry, the metainfo and the icons name each other.
grep -qx 'Icon=zettors' "$desktop" || fail "the desktop entry names another icon"
grep -q '^Exec=zettors ' "$desktop" || fail "the desktop entry starts another program"
grep -q '<launchable type="desktop-id">zettors.desktop</launchable>' "$metainfo" ||
  fail "the metainfo names another desktop entry"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo lacks release $version"
id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
[ "$(basename "$metainfo")" = "$id.metainfo.xml" ] || fail "metainfo file not named after its id $id"

# The man page renders without a warning and covers what it must.
warnings=$(zcat "$man" | LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z - 2>&1 >/dev/null) ||
  fail "man: $warnings"
[ -z "$warnings" ] || fail "man page warnings: $warnings"
text=$(zcat "$man" | LC_ALL=C.UTF-8 MANWIDTH=80 man -l - 2>/dev/null | col -b)
for word in SYNOPSIS OPTIONS FILES ENVIRONMENT /add /import --help --version \
  XDG_CONFIG_HOME XDG_DATA_HOME XDG_RUNTIME_DIR zettors.ini portable "$version"; do
  grep -qF -- "$word" <<<"$text" || fail "the man page does not mention $word"
done

# --version and --help need no display and start no window.
got=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$usr/bin/zettors" --version)
[ "$got" = "zettors $version" ] || fail "--version printed: $got"
# Read whole before matching: grep -q closing the pipe early would break it under pipefail.
help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$usr/bin/zettors" --help)
grep -q '^Usage: zettors' <<<"$help" || fail "--help printed no usage"
echo "install layout ok"
