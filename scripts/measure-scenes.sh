#!/usr/bin/env bash
# Measures the game screen with its pictures under a virtual X display (Xvfb), in a real
# 540 x 1200 window: CPU while a line stands still over its scene, while rain falls (and a
# tube flickers) over it, the same under 减少动效, and the peak memory of a run that walks
# through six scenes.
# Usage: scripts/measure-scenes.sh [SECONDS]   (default 10 seconds per measurement)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-10}"
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target quietwick quietwick_scenes quietwick_portraits >/dev/null
game="$root/build/release/app/quietwick"
ticks_per_second="$(getconf CLK_TCK)"
work="$(mktemp -d)"
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x1400x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1
export DISPLAY="$display" SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# A data folder whose save stands at NIGHT NODE, the tutorial seen, reduced motion REDUCED.
prepare() {
    local data="$work/$3-$1-$2"
    mkdir -p "$data/SaveData"
    printf '{"schemaVersion":1,"currentNight":%s,"currentNodeId":"%s","money":0,"sanity":100,"anomaly":0,"flags":[],"equipment":[],"unlockedClues":[],"unlockedEndings":[],"relations":[],"executedActions":[]}\n' \
        "$1" "$2" >"$data/SaveData/save.json"
    printf '{"ints":{"quietwick_tutorial_seen":1,"settings_reduced_motion":%s}}\n' "$3" >"$data/preferences.json"
    echo "$data"
}

# Opens the saved line, lets its reveal finish, then prints the CPU ticks over `seconds`.
measure() {
    local data script="$work/continue.txt"
    data="$(prepare "$@")"
    printf 'wait 2\npress MainMenuCanvas/SafeArea/Menu/ContinueButton\nwait 2s\npress GameCanvas/Safe\nwait %ss\n' \
        $((seconds + 30)) >"$script"
    "$game" --data-dir "$data" --window-size 540x1200 --input "$script" >/dev/null 2>&1 &
    local pid=$!
    sleep 6
    local before after
    before="$(cpu_ticks "$pid")"
    sleep "$seconds"
    after="$(cpu_ticks "$pid")"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    awk -v t="$((after - before))" -v s="$seconds" -v h="$ticks_per_second" 'BEGIN {printf "%.1f%% of one core", 100 * t / h / s}'
}

echo "a still line over the counter (N01_girl):         $(measure 1 N01_girl 0)"
echo "heavy rain and headlights at the stop (N05_bus):  $(measure 5 N05_bus 0)"
echo "the same under 减少动效:                            $(measure 5 N05_bus 1)"
echo "a flickering tube at the door (N01_wait):         $(measure 1 N01_wait 0)"

data="$(prepare 1 N01_open 0)"
script="$work/walk.txt"
{
    printf 'wait 2\npress MainMenuCanvas/SafeArea/Menu/ContinueButton\nwait 1s\npress GameCanvas/TitleCard\n'
    # The bottom row: continue, or the last choice offered; the first tap finishes the line.
    for _ in $(seq 1 40); do printf 'tap 540 2290\nwait 0.4s\ntap 540 2290\nwait 0.8s\n'; done
} >"$script"
peak="$( (/usr/bin/time -f %M "$game" --data-dir "$data" --window-size 540x1200 --input "$script" --screenshot "$work/walk.png" 2>&1 >/dev/null || true) | tail -1)"
echo "peak memory, forty lines of night 1 (the store, the stop, the back room, the aisle): $((peak / 1024)) MB (maximum resident set), ended at $(sed -n 's/.*"currentNodeId": "\([^"]*\)".*/\1/p' "$data/SaveData/save.json")"
