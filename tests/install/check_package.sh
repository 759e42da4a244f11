#!/usr/bin/env bash
# Builds the Debian package from a build tree, installs it into a temporary root, and runs
# the programs from there.
#   check_package.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log" >&2
  exit 1
}
deb=$(ls "$work"/out/*.deb)
# grep -q may stop reading early, so nothing is piped into it: under pipefail the writer's
# SIGPIPE would fail the script.
info=$(dpkg-deb --info "$deb")
[[ $info == *"Package: zolt"* ]] || { echo "check_package: not the zolt package" >&2; exit 1; }
dpkg-deb -x "$deb" "$work/root"

fail() { echo "check_package: $*" >&2; exit 1; }
# The description's continuation lines are text, not the ';' of a CMake list, and name every
# format zolt-convert reads.
description=$(dpkg-deb --field "$deb" Description)
[[ $description != *$'\n ;'* && $description != *$'\n;'* ]] ||
  fail "a description line starts with ';': $description"
[[ $description == *"Life 1.05"* && $description == *"Life 1.06"* ]] ||
  fail "the description leaves out a Life format: $description"
root=$work/root/usr
[ -x "$root/bin/zolt" ] || fail "no zolt in the package"
[ -x "$root/bin/zolt-convert" ] || fail "no zolt-convert in the package"
version=$("$root/bin/zolt-convert" --version) || fail "zolt-convert --version failed"
[[ $version == "zolt-convert "* ]] || fail "zolt-convert --version said: $version"
# Without a terminal zolt says so and ends with status 1.
set +e
"$root/bin/zolt" </dev/null >/dev/null 2>"$work/err"
status=$?
set -e
[ "$status" -eq 1 ] || fail "zolt without a terminal ended with $status"
grep -q 'needs an interactive terminal' "$work/err" || fail "zolt without a terminal said: $(cat "$work/err")"
for page in man6/zolt.6 man1/zolt-convert.1; do
  ls "$root"/share/man/$page* >/dev/null 2>&1 || fail "no $page"
done
ls "$root"/share/zolt/patterns/43/*.ZOL >/dev/null 2>&1 || fail "no pattern library"
echo "package $(basename "$deb") installs and runs"
