#!/bin/sh
# The manual pages format without a warning, as lintian checks them. Exit 77 (skipped) when
# man is missing.
#   manpage_test.sh PAGE...
set -eu
command -v man >/dev/null 2>&1 || { echo "skipped: man is not installed"; exit 77; }
for page in "$@"; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "$page: $warnings"; exit 1; }
done
