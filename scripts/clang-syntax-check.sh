#!/usr/bin/env bash
# Compiles what `make fuzz` compiles (every unit of the programs' libraries
# and every fuzz target) with clang and the fuzz build's flags, as a syntax
# check only: no object is written and nothing is linked, so CI sees in
# minutes what would break the fuzz build, which only clang builds.
# A second run checks only the units whose sources or headers changed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-clang-check}
jobs=${JOBS:-$(nproc)}
mkdir -p "$build"
CXX=clang++ cmake -S . -B "$build" -G Ninja -DVELTRA_BUILD_FUZZ=ON -DVELTRA_BUILD_TESTS=OFF >"$build/configure.log" 2>&1 || {
  cat "$build/configure.log" >&2
  exit 1
}
# Only the objects the fuzz targets are linked from: the programs' own
# entries and on-demand definitions are built and tested by the other builds.
mkdir -p "$build/syntax"
ninja -C "$build" -t inputs fuzz_targets | grep '\.o$' >"$build/syntax/objects.txt"
cmake -DCOMMANDS="$build/compile_commands.json" -DOBJECTS="$build/syntax/objects.txt" \
  -DOUT="$build/syntax/build.ninja" -P scripts/clang-syntax.cmake
ninja -f "$build/syntax/build.ninja" -j "$jobs"
