#!/usr/bin/env bash
# The man pages format without a single warning from man and groff.
#   check_man_pages.sh DIR_OF_CONFIGURED_PAGES
set -euo pipefail
status=0
for page in "$1"/zolt.6 "$1"/zolt-convert.6; do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "$page:" >&2
    echo "$warnings" >&2
    status=1
  fi
  grep -q '@PROJECT_VERSION@' "$page" && { echo "$page: version not filled in" >&2; status=1; }
done
exit $status
