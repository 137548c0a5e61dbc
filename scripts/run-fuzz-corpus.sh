#!/usr/bin/env bash
# Regression run of every fuzz target over its saved corpus (seconds, not a
# fuzzing campaign).
set -euo pipefail
build=${1:-build-fuzz}
status=0
for target in "$build"/bin/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="fuzz/corpus/${name#fuzz_}"
  mkdir -p "$corpus"
  echo "== $name over $corpus"
  "$target" -runs=0 "$corpus" || status=1
  "$target" -max_total_time=5 -max_len=65536 "$(mktemp -d)" "$corpus" >/dev/null 2>&1 || status=1
done
exit $status
