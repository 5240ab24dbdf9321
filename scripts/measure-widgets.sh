#!/usr/bin/env bash
# Measures the desktop window on the widget demo screen under a virtual X display (Xvfb):
#   idle CPU while a static screen is shown, CPU per frame while a label reveals text,
#   peak memory with the Chinese face and a full screen of text.
# Usage: scripts/measure-widgets.sh [SECONDS]   (default 10 seconds per measurement)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-10}"
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target QuietwickWidgetDemo >/dev/null
demo="$root/build/release/benchmarks/QuietwickWidgetDemo"
ticks_per_second="$(getconf CLK_TCK)"

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
sleep 1
export DISPLAY="$display"
unset SDL_VIDEODRIVER

# utime + stime of a process, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Runs the demo with the given options, skips one second of start-up, then prints the CPU
# ticks spent over `seconds`.
measure() {
    "$demo" "$@" --seconds $((seconds + 3)) &
    local pid=$!
    sleep 1
    local before after
    before="$(cpu_ticks "$pid")"
    sleep "$seconds"
    after="$(cpu_ticks "$pid")"
    wait "$pid" || true
    echo $((after - before))
}

idle="$(measure)"
echo "idle, static screen: $(awk -v t="$idle" -v s="$seconds" -v h="$ticks_per_second" \
    'BEGIN {printf "%.2f%% of one core", 100 * t / h / s}') ($idle ticks in $seconds s)"

reveal="$(measure --reveal)"
echo "revealing a label, 30 frames a second: $(awk -v t="$reveal" -v s="$seconds" -v h="$ticks_per_second" \
    'BEGIN {printf "%.2f ms CPU a frame (%.1f%% of one core)", 1000 * t / h / (30 * s), 100 * t / h / s}')"

peak="$(/usr/bin/time -f %M "$demo" --full-text --seconds 3 2>&1 >/dev/null | tail -1)"
echo "peak memory, Chinese face and a full screen of text: $((peak / 1024)) MB (maximum resident set)"
