#!/usr/bin/env bash
# Runs every test of a build folder with CTest, headless.
set -euo pipefail
build=${1:-build}
export QT_QPA_PLATFORM=offscreen
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "${XDG_RUNTIME_DIR}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  chmod 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
fi
cd "$build"
# Most tests spend their time waiting for windows, sound, browsers and child
# programs rather than computing: a machine of few cores still runs four at
# a time.
jobs=$(nproc)
if [ "$jobs" -lt 4 ]; then jobs=4; fi
ctest --output-on-failure -j "$jobs" --timeout 300
