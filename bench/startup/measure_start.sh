#!/usr/bin/env bash
# Start-up cost of the board and the player beside a minimal Qt window, on a
# private X server, in the same run: the time from exec to the first mapped
# top-level window (median of N runs) and the resident memory a few seconds
# after the window is up, with no video open.
#
#   bench/startup/measure_start.sh BUILD_BIN_DIR [RUNS]
#
# BUILD_BIN_DIR holds Veltra and VeltraPlayer (a Release build). Needs Xvfb,
# xdotool, g++ and Qt 6 Widgets development files (for the reference window).
set -euo pipefail

BIN=$(cd "${1:?the folder with Veltra and VeltraPlayer}" && pwd)
RUNS=${2:-5}
WORK=$(mktemp -d)
trap 'kill "$XVFB" 2>/dev/null || true; rm -rf "$WORK"' EXIT

# The reference: a plain top-level Qt window, nothing else.
cat >"$WORK/minimal.cpp" <<'CPP'
#include <QApplication>
#include <QWidget>
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget w;
  w.setWindowTitle("minimal");
  w.resize(800, 600);
  w.show();
  return app.exec();
}
CPP
g++ -O2 -fPIC -std=c++17 "$WORK/minimal.cpp" -o "$WORK/minimal" $(pkg-config --cflags --libs Qt6Widgets)

DISPLAY_NO=$((90 + RANDOM % 400))
Xvfb ":$DISPLAY_NO" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
export DISPLAY=":$DISPLAY_NO" QT_QPA_PLATFORM=xcb
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

now_ms() { date +%s%3N; }

# One start: prints "milliseconds-to-map resident-KiB".
measure() {
  local home="$WORK/home.$RANDOM"
  mkdir -p "$home/Documents" "$home/tmp"
  chmod 700 "$home/tmp"
  local start pid mapped rss
  start=$(now_ms)
  HOME="$home" TMPDIR="$home/tmp" XDG_RUNTIME_DIR="$home/tmp" "$@" >/dev/null 2>&1 &
  pid=$!
  mapped=""
  for _ in $(seq 3000); do
    if xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; then mapped=$(now_ms); break; fi
    sleep 0.005
  done
  sleep 3  # idle: what stays resident once the window is up
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ -z "$mapped" ]; then echo "never 0"; else echo "$((mapped - start)) $rss"; fi
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

printf "%-14s %12s %14s\n" program "map ms (med)" "idle RSS MiB"
declare -A MAP RSS
for name in minimal board player; do
  case $name in
    minimal) cmd=("$WORK/minimal") ;;
    board) cmd=("$BIN/Veltra") ;;
    player) cmd=("$BIN/VeltraPlayer") ;;
  esac
  times=() mems=()
  for _ in $(seq "$RUNS"); do
    read -r t m < <(measure "${cmd[@]}")
    times+=("$t") mems+=("$m")
  done
  MAP[$name]=$(printf "%s\n" "${times[@]}" | median)
  RSS[$name]=$(printf "%s\n" "${mems[@]}" | median)
  printf "%-14s %12s %14.1f\n" "$name" "${MAP[$name]}" "$(echo "${RSS[$name]} / 1024" | bc -l)"
done
for name in board player; do
  printf "%s / minimal window: %.2f x\n" "$name" "$(echo "${MAP[$name]} / ${MAP[minimal]}" | bc -l)"
done
