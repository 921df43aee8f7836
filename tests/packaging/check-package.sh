#!/usr/bin/env bash
# Builds the Debian package with CPack, installs it on this machine with
# apt-get, checks the installed program and its desktop entry, starts it once
# as a user would (its notebook must go to the user's data folder), and
# removes the package again. Needs root (CI runs as root) or password-less
# sudo; otherwise it reports itself skipped (exit 77).
#   tests/packaging/check-package.sh <build folder> <version>
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif sudo -n true 2>/dev/null; then
  sudo=(sudo -n)
else
  echo "SKIP: installing a package needs root"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -y -q)

# One package test at a time on this machine: they install the same package.
exec 9>/tmp/zettors-package-test.lock
flock 9

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/zettors_"$version"_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -q 'xdg-utils' <<<"$depends" || fail "Depends lacks xdg-utils: $depends"
grep -q 'libqt6widgets6' <<<"$depends" || fail "Depends not worked out from the libraries: $depends"
grep -q 'libsqlite3-0' <<<"$depends" || fail "Depends not worked out from the libraries: $depends"
grep -q 'libreoffice-writer' <<<"$recommends" || fail "Recommends lacks LibreOffice: $recommends"

was_installed=0
dpkg -s zettors >/dev/null 2>&1 && was_installed=1
# The package manager reads the file as user _apt: a copy it may read.
cp "$deb" "$work/zettors.deb"
chmod 755 "$work"
chmod 644 "$work/zettors.deb"
"${apt[@]}" install --no-install-recommends "$work/zettors.deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get install"; }
[ "$(dpkg-query -W -f '${Status} ${Version}' zettors)" = "install ok installed $version" ] ||
  fail "the package is not installed"
[ "$(command -v zettors)" = /usr/bin/zettors ] || fail "zettors is not on PATH"
got=$(env -u DISPLAY -u WAYLAND_DISPLAY zettors --version)
[ "$got" = "zettors $version" ] || fail "zettors --version printed: $got"
out=$(desktop-file-validate /usr/share/applications/zettors.desktop 2>&1) || fail "$out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
# Listed into a variable first: grep -q closing the pipe early would kill dpkg-deb's tar.
contents=$(dpkg-deb -c "$deb")
grep -q '\./usr/share/man/man1/zettors\.1\.gz$' <<<"$contents" || fail "the package holds no man page"
# Slim container images tell dpkg to leave man pages out; elsewhere man finds it.
if [ -e /usr/share/man/man1/zettors.1.gz ]; then
  [ "$(man -w zettors)" = /usr/share/man/man1/zettors.1.gz ] || fail "man zettors finds no page"
fi

# A start from the menu: an installed copy keeps its notebook in the user's
# data folder and writes nothing beside the program.
home="$work/home"
mkdir -p "$home" "$work/run"
chmod 700 "$work/run"
env -i PATH="$PATH" HOME="$home" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen \
  LANG=C.UTF-8 zettors >"$work/start.log" 2>&1 &
pid=$!
for _ in $(seq 100); do
  [ -f "$home/.local/share/zettors/Zettors.mdb" ] && break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null || { cat "$work/start.log"; fail "the program ended by itself"; }
kill "$pid"
wait "$pid" 2>/dev/null || true
[ -f "$home/.local/share/zettors/Zettors.mdb" ] || fail "no notebook in the user's data folder"
[ ! -e /usr/bin/Zettors.mdb ] && [ ! -e /usr/bin/zettors.ini ] || fail "files written beside the program"

if [ "$was_installed" = 0 ]; then
  "${apt[@]}" purge zettors >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get purge"; }
  ! dpkg -s zettors >/dev/null 2>&1 || fail "the package is still installed"
  for path in /usr/bin/zettors /usr/share/applications/zettors.desktop \
    /usr/share/man/man1/zettors.1.gz /usr/share/icons/hicolor/48x48/apps/zettors.png; do
    [ ! -e "$path" ] || fail "$path is left after removal"
  done
fi
echo "package ok: $(basename "$deb")"
