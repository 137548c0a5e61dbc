#!/usr/bin/env bash
# Runs the size sweep of the scaling benchmarks in a Release build: pages of
# 1k/10k/50k strokes, projects of 10/100/500 pages, lessons of 1 and 4 hours,
# pen widths 1 to 30 px, each beside its reference measured in the same run.
# Usage: scripts/bench-sweep.sh [build folder]   (default: build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-bench}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTRA_BUILD_BENCH=ON -DVELTRA_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target bench_render bench_files bench_jump bench_smoothing
export QT_QPA_PLATFORM=offscreen
run() {
  echo "== $*"
  "$dir/bin/$1" --benchmark_filter="$2"
}
run bench_render '/strokes:'
run bench_files 'BM_(SaveProject|ResaveOnePage|OpenProject)/'
run bench_jump 'BM_(JumpHD|JumpHDWhole|UnpackAndLoad|Memory)/'
run bench_smoothing 'BM_(SmoothPenLiveStroke|SmoothPenTabletBrushStroke|QPainterDrawLineStroke)'
