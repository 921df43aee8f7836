#!/usr/bin/env bash
# make clean removes a build folder whole, and from one made portable by hand
# everything but the notebooks and their settings.
#   tests/packaging/check-clean.sh <source folder>
set -euo pipefail
clean="$1/scripts/clean-build"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/plain/CMakeFiles/x" "$work/plain/tests"
touch "$work/plain/zettors" "$work/plain/CMakeCache.txt" "$work/plain/CMakeFiles/x/a.o"
"$clean" "$work/plain" >/dev/null
[ ! -e "$work/plain" ] || fail "a build folder without notebooks is left"

b="$work/portable"
mkdir -p "$b/CMakeFiles" "$b/sub"
touch "$b/zettors" "$b/portable" "$b/zettors.ini" "$b/zettors.log" "$b/CMakeFiles/a.o" "$b/.ninja_log"
echo notebook >"$b/Zettors.mdb"
echo second >"$b/work notes.accdb"
echo journal >"$b/Zettors.mdb-journal"
echo other >"$b/sub/other.mdb" # a notebook in a folder of its own
out=$("$clean" "$b")
for kept in Zettors.mdb "work notes.accdb" Zettors.mdb-journal zettors.ini portable zettors.log sub/other.mdb; do
  [ -f "$b/$kept" ] || fail "$kept was deleted"
done
[ "$(cat "$b/Zettors.mdb")" = notebook ] || fail "the notebook changed"
[ ! -e "$b/zettors" ] && [ ! -e "$b/CMakeFiles" ] && [ ! -e "$b/.ninja_log" ] ||
  fail "build outputs are left: $(ls -A "$b")"
grep -q "Zettors.mdb" <<<"$out" || fail "the user is not told what was kept: $out"
"$clean" "$work/missing" || fail "a missing build folder is an error"
echo "clean ok"
