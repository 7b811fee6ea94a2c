#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillwork on FILE (or on the bundled sample).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display is available to show the editor window."
  echo "Use the command-line tool instead: build/cli/qw --help"
  echo "(or paint a listing into a picture: build/app/quillwork --render-to listing.png ${1:-data/sample.tap})"
  exit 1
fi
exec build/app/quillwork "${1:-data/sample.tap}"
