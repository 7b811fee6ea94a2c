#!/bin/sh
# Runs a command when its program is installed; exit 77 (skipped) otherwise.
#   require_tool.sh PROGRAM [ARGUMENTS...]
command -v "$1" >/dev/null 2>&1 || { echo "skipped: $1 is not installed"; exit 77; }
exec "$@"
