#!/usr/bin/env bash
# Runs the whole test suite several times while every core is kept busy by
# a load generator, to bring out the tests (and the program paths) that only
# fail on a busy machine. Builds first when needed, lists the failures of
# each run and the time it took, and exits non-zero when any run failed.
#
#   scripts/stress-tests.sh [-b build-folder] [-l busy-loops] [-R ctest-regex] [runs]
#
# The load is one busy loop per core unless -l says how many; -R restricts
# the runs to the CTest tests matching the expression.
set -euo pipefail

usage() {
  echo "usage: $0 [-b build-folder] [-l busy-loops] [-R ctest-regex] [runs]" >&2
  exit 2
}

root=$(cd "$(dirname "$0")/.." && pwd)
build=build
loops=$(nproc)
regex=
while getopts "b:l:R:h" opt; do
  case $opt in
    b) build=$OPTARG ;;
    l) loops=$OPTARG ;;
    R) regex=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
runs=${1:-3}
[[ $runs =~ ^[1-9][0-9]*$ ]] || usage
[[ $loops =~ ^[0-9]+$ ]] || usage
case $build in
  /*) ;;
  *) build=$root/$build ;;
esac

# The README's build: installs what is missing, configures and builds.
make -C "$root" --no-print-directory build BUILD_DIR="$build"

# The load generator: plain busy loops, one process each, ended by their
# own ids whatever way this script ends.
load_pids=()
stop_load() {
  if [ ${#load_pids[@]} -gt 0 ]; then
    kill "${load_pids[@]}" 2>/dev/null || true
    wait "${load_pids[@]}" 2>/dev/null || true
    load_pids=()
  fi
}
trap stop_load EXIT
trap 'stop_load; exit 130' INT TERM HUP

for ((i = 0; i < loops; ++i)); do
  bash -c 'while :; do :; done' &
  load_pids+=($!)
done

logs=$(mktemp -d "${TMPDIR:-/tmp}/stress-tests.XXXXXX")
echo "== $runs runs with $loops busy loops on $(nproc) cores; logs in $logs"

failed_runs=0
summary=()
for ((run = 1; run <= runs; ++run)); do
  log=$logs/run-$run.log
  list=$build/Testing/Temporary/LastTestsFailed.log
  rm -f "$list"
  start=$(date +%s.%N)
  rc=0
  if [ -n "$regex" ]; then
    # run-tests.sh takes no filter: the same environment, with one.
    (
      export QT_QPA_PLATFORM=offscreen
      if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "${XDG_RUNTIME_DIR}" ]; then
        XDG_RUNTIME_DIR=$(mktemp -d)
        chmod 700 "$XDG_RUNTIME_DIR"
        export XDG_RUNTIME_DIR
      fi
      cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 300 -R "$regex"
    ) >"$log" 2>&1 || rc=$?
  else
    bash "$root/scripts/run-tests.sh" "$build" >"$log" 2>&1 || rc=$?
  fi
  end=$(date +%s.%N)
  seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.0f", b - a }')
  total=$(sed -n 's/.*tests passed, [0-9]* tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
  failures=()
  if [ "$rc" -ne 0 ]; then
    # CTest's own list of what failed in its last run; a run that ended
    # without one (a crash of CTest, a build error) counts as failed too.
    if [ -s "$list" ]; then
      while IFS= read -r line; do failures+=("${line#*:}"); done <"$list"
    else
      failures+=("(the run ended with status $rc, see $log)")
    fi
    failed_runs=$((failed_runs + 1))
  fi
  echo "-- run $run: ${seconds}s, ${#failures[@]} failed of ${total:-?}"
  for f in "${failures[@]}"; do echo "   FAILED $f"; done
  summary+=("run $run: ${seconds}s, ${#failures[@]} failed${failures:+ (${failures[*]})}")
done

stop_load
echo "== summary"
for line in "${summary[@]}"; do echo "   $line"; done
if [ "$failed_runs" -ne 0 ]; then
  echo "== $failed_runs of $runs runs failed; logs in $logs"
  exit 1
fi
echo "== all $runs runs passed"
