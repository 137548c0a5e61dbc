#!/usr/bin/env bash
# Runs the size sweep of the scaling benchmarks in a Release build: pages of
# 1k/10k/50k/200k strokes (their edits also on 2 tile workers pinned to 2
# cores, a classroom's 2-core computer, beside the references run there),
# projects of 10 to 5,000 pages (the resave after one changed page also at
# 20,000), lessons of 1 and 4 hours at the dense pace and of 1, 4 and 8 hours
# at a teacher's (jump, load beside `unzip`, memory), pen
# widths 1 to 30 px, the resident memory of pages of 10k/50k/200k strokes, each
# beside its reference measured in the same run.
# Usage: scripts/bench-sweep.sh [build folder]   (default: build-bench)
# VELTRA_BENCH_CPUS names the 2 cores of the 2-worker run (default: 0,1).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-bench}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTRA_BUILD_BENCH=ON -DVELTRA_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target bench_render bench_files bench_jump bench_smoothing bench_memory
export QT_QPA_PLATFORM=offscreen
run() {
  echo "== $*"
  "$dir/bin/$1" --benchmark_filter="$2"
}
run bench_render '/strokes:[0-9]+($|/real_time|/place:[01]/workers:0/)'
echo "== bench_render, edits on 2 workers pinned to cores ${VELTRA_BENCH_CPUS:-0,1}"
taskset -c "${VELTRA_BENCH_CPUS:-0,1}" "$dir/bin/bench_render" \
  --benchmark_filter='(/workers:2/|PlainBlit|QPainterLines/strokes:1000$)'
run bench_files 'BM_(SaveProject|ResaveOnePage|OpenProject)/'
run bench_jump 'BM_(JumpHD|JumpHDWhole|UnpackAndLoad|Memory)/hours:'
run bench_smoothing 'BM_(SmoothPenLiveStroke|SmoothPenTabletBrushStroke|QPainterDrawLineStroke)'
run bench_memory 'PageMemory'
