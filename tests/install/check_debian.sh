#!/usr/bin/env bash
# The Debian package, as a packager and a user meet it: dpkg-buildpackage builds it from a
# copy of the source tree (its outputs go to the copy's parent, a temporary directory, never
# beside the checkout) and leaves nothing there that git would show, lintian finds nothing to say beyond the overrides in debian/, dpkg
# installs it into a scratch root, the autopkgtest's commands pass against that root, and
# the desktop entry and the AppStream metadata validate.
#   check_debian.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check_debian: $*" >&2; exit 1; }

# The files of the checkout as they are now, committed or not, without build trees (a tree
# that is not a git checkout is copied without its build*/ directories).
mkdir "$work/zolt"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$source_dir/$f" ] && printf '%s\0' "$f"; done |
    tar -C "$source_dir" --null -T - -cf - | tar -C "$work/zolt" -xf -
else
  tar -C "$source_dir" --exclude='./build*' --exclude=./tests/web/node_modules -cf - . |
    tar -C "$work/zolt" -xf -
fi

# The copy's files are put in a git index of its own, so that what the build leaves behind
# and .gitignore does not cover shows after it as untracked.
git -C "$work/zolt" init -q && git -C "$work/zolt" add -A || fail "git cannot index the copy"

# The suite has run already in the test command: nocheck, so it does not run twice. Eight
# jobs, as the package is built while the browser tests, which mostly wait, run.
(cd "$work/zolt" && DEB_BUILD_OPTIONS="nocheck parallel=8" dpkg-buildpackage -us -uc -b \
  >"$work/build.log" 2>&1) || { tail -n 60 "$work/build.log" >&2; fail "dpkg-buildpackage failed"; }
changes=$(ls "$work"/zolt_*.changes)
deb=$(ls "$work"/zolt_*.deb)
ls "$work"/zolt-dbgsym_*.deb >/dev/null 2>&1 || fail "no -dbgsym package: the binaries were not split"
left=$(git -C "$work/zolt" status --porcelain --untracked-files=all | grep -v '^A  ' || true)
[ -z "$left" ] || fail "the build leaves files that git would show: $(head -n 5 <<<"$left")"

# No tag at all: every error, warning and info fixed, or overridden with its reason.
status=0
lintian --pedantic -E -I --fail-on error,warning,info,pedantic "$deb" "$changes" \
  >"$work/lintian.log" 2>&1 || status=$?
tags=$(grep -E '^[EWIPX]: ' "$work/lintian.log" || true)
[ "$status" -eq 0 ] && [ -z "$tags" ] || fail "lintian ended with $status: $(cat "$work/lintian.log")"

root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The scratch root holds no libc: its dependencies are the machine's, so dpkg is told not
# to look for them there.
dpkg --root="$root" --log=/dev/null --force-depends --force-not-root -i "$deb" \
  >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i into $root failed"; }

for file in usr/games/zolt usr/games/zolt-convert usr/share/man/man6/zolt.6.gz \
  usr/share/man/man6/zolt-convert.6.gz usr/share/games/zolt/patterns/43/GLIDER.ZOL \
  usr/share/games/zolt/patterns/25/GLIDER.ZOL usr/share/doc/zolt/copyright; do
  [ -e "$root/$file" ] || fail "the package lacks /$file"
done
# A game's manuals are all in section 6.
[ ! -e "$root/usr/share/man/man1" ] || fail "the package has manuals in section 1: $(ls "$root/usr/share/man/man1")"
ls "$root"/usr/share/doc/zolt/README.md* >/dev/null 2>&1 || fail "the package lacks /usr/share/doc/zolt/README.md"
zgrep -qF /usr/share/games/zolt/patterns/43 "$root/usr/share/man/man6/zolt.6.gz" ||
  fail "the man page does not name /usr/share/games/zolt/patterns"

ZOLT_TEST_ROOT=$root AUTOPKGTEST_TMP=$work/autopkgtest \
  bash -c 'mkdir -p "$AUTOPKGTEST_TMP" && "$0"' "$work/zolt/debian/tests/installed-programs" ||
  fail "the autopkgtest failed against $root"

desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "desktop-file-validate"
appstreamcli validate --pedantic --no-net "$root"/usr/share/metainfo/*.metainfo.xml >"$work/as.log" 2>&1 ||
  { cat "$work/as.log" >&2; fail "appstreamcli validate"; }
echo "package $(basename "$deb") builds lintian-clean, installs into a root and runs"
