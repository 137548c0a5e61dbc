#!/usr/bin/env bash
# Regression run of every fuzz target over its saved corpus (seconds, not a
# fuzzing campaign): each target replays its corpus, then fuzzes a few
# seconds from it into a scratch folder, so that the saved corpus is never
# changed by the run. HOME and the temporary folder are fresh for the run;
# an input that fails is kept in <build>/fuzz-artifacts.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-5}
export QT_QPA_PLATFORM=offscreen
# Undefined behaviour stops the target like a crash, so that libFuzzer keeps
# the input (the targets are built with recoverable checks).
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" TMPDIR="$scratch/tmp"
mkdir -p "$HOME" "$TMPDIR"
# A failing input is kept beside the build, not in the source tree.
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
status=0
count=0
for target in "$build"/bin/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="fuzz/corpus/${name#fuzz_}"
  if [ ! -d "$corpus" ] || [ -z "$(ls -A "$corpus")" ]; then
    echo "== $name has no saved corpus in $corpus" >&2
    status=1
    continue
  fi
  echo "== $name over $corpus"
  count=$((count + 1))
  "$target" -artifact_prefix="$artifacts/$name-" -runs=0 "$corpus" || status=1
  new="$scratch/new-${name}"
  mkdir -p "$new"
  "$target" -artifact_prefix="$artifacts/$name-" -max_total_time="$seconds" -max_len=65536 "$new" "$corpus" >"$scratch/${name}.log" 2>&1 || {
    status=1
    tail -n 60 "$scratch/${name}.log" >&2
  }
done
if [ "$count" -eq 0 ]; then
  echo "no fuzz targets in $build/bin" >&2
  exit 1
fi
exit $status
