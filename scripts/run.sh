#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillwork on FILE (or on the bundled sample).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [ -x build/app/quillwork ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display is available to show the editor window."
    echo "Use the command-line tool instead: build/cli/qw --help"
    exit 1
  fi
  exec build/app/quillwork "${1:-data/sample.tap}"
fi
# Until the editor window exists, show the command-line tool.
exec build/cli/qw --help
