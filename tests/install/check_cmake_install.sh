#!/usr/bin/env bash
# `cmake --install` from a build tree into a temporary root: every file where the install
# rules say, and the programs run from there and find their own pattern library.
#   check_cmake_install.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check_cmake_install: $*" >&2; exit 1; }

DESTDIR=$work/root cmake --install "$build" >"$work/install.log" 2>&1 || {
  cat "$work/install.log" >&2
  exit 1
}
# The prefix and the games' directories the build was configured with.
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
prefix=$(cache CMAKE_INSTALL_PREFIX)
root=$work/root$prefix
games=$root/$(cache ZOLT_INSTALL_GAMESDIR)
library=$root/$(cache ZOLT_INSTALL_GAMEDATADIR)/zolt/patterns

[ -x "$games/zolt" ] || fail "no zolt in $games"
[ -x "$games/zolt-convert" ] || fail "no zolt-convert in $games"
version=$("$games/zolt-convert" --version) || fail "zolt-convert --version failed"
[[ $version == "zolt-convert "* ]] || fail "zolt-convert --version said: $version"
# Without a terminal zolt says so and ends with status 1.
set +e
"$games/zolt" </dev/null >/dev/null 2>"$work/err"
status=$?
set -e
[ "$status" -eq 1 ] || fail "zolt without a terminal ended with $status"
grep -q 'needs an interactive terminal' "$work/err" || fail "zolt without a terminal said: $(cat "$work/err")"
ls "$library"/43/*.ZOL "$library"/25/*.ZOL >/dev/null 2>&1 || fail "no pattern library in $library"
# The installed zolt names the library it was installed with.
help=$("$games/zolt" --help)
[[ $help == *"$library/43 and $library/25"* ]] || fail "zolt --help does not name $library: $help"
for page in man6/zolt.6 man6/zolt-convert.6; do
  [ -f "$root/share/man/$page" ] || fail "no $page"
done
grep -q "$prefix/.*zolt/patterns/43" "$root/share/man/man6/zolt.6" ||
  fail "the man page does not name the installed library"
for file in applications/example.c_seed_2da7fcf2.zolt.desktop \
  metainfo/example.c_seed_2da7fcf2.zolt.metainfo.xml icons/hicolor/scalable/apps/zolt.svg \
  icons/hicolor/48x48/apps/zolt.png; do
  [ -f "$root/share/$file" ] || fail "no share/$file"
done
echo "cmake --install puts ZOLT under $prefix, and it runs from there"
