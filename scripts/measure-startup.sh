#!/usr/bin/env bash
# Times the game under SDL's offscreen driver, as the median of several runs, each figure
# read per run from the frames the game logs as it shows them (QUIETWICK_FRAME_LOG):
#   - from launching the process to its first interactive main-menu frame, beside a bare
#     SDL window opened and drawn once the same way (QuietwickBareWindow), and the ratio of
#     the two; and
#   - from pressing continue on the menu to the first frame of the game screen.
# Writing screenshots and exiting come after the frames and are not counted. The runs of
# the game and of the bare window alternate, so that both see the same machine.
#
#   bash scripts/measure-startup.sh [path/to/quietwick] [runs] [path/to/QuietwickBareWindow]
set -euo pipefail

binary=${1:-build/release/app/quietwick}
runs=${2:-11}
bare=${3:-$(dirname "$binary")/../benchmarks/QuietwickBareWindow}
[[ -x $binary ]] || { echo "no game binary at $binary (cmake --preset release && cmake --build --preset release)" >&2; exit 1; }
[[ -x $bare ]] || { echo "no bare window at $bare (built with the benchmarks of the release preset)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

# A run in progress at the start of the first night, so that continue enters the game.
mkdir -p "$work/data/SaveData"
cat >"$work/data/SaveData/save.json" <<'JSON'
{"schemaVersion": 1, "currentNight": 1, "currentNodeId": "", "money": 0, "sanity": 100,
 "anomaly": 0, "flags": [], "equipment": [], "unlockedClues": [], "unlockedEndings": [],
 "executedActions": [], "relations": []}
JSON
cat >"$work/game.txt" <<SCRIPT
wait 2
press MainMenuCanvas/SafeArea/Menu/ContinueButton
wait 1
screenshot $work/game.png
SCRIPT

# Milliseconds from launch to the first logged line that matches a pattern: runs the
# command with a fresh frame log and prints the figure.
launch_to() {
    local pattern=$1 log=$work/frames.log start
    shift
    rm -f "$log"
    start=$(date +%s%N)
    QUIETWICK_FRAME_LOG=$log "$@" >/dev/null
    awk -v start="$start" -v pattern="$pattern" '$0 ~ pattern { printf "%.3f\n", ($1 - start) / 1e6; exit }' "$log"
}

# Milliseconds from the load the continue button asks for to the game screen's first frame.
menu_to_game() {
    local log=$work/frames.log
    rm -f "$log"
    QUIETWICK_FRAME_LOG=$log "$@" >/dev/null
    awk '/ interactive MainMenu$/ { menu = 1; next }
         menu && / load $/ && !load { load = $1; next }
         load && / frame Game$/ { printf "%.3f\n", ($1 - load) / 1e6; exit }' "$log"
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f", m }'
}

window=() menu=() game=()
for ((i = 0; i < runs; ++i)); do
    window+=("$(launch_to ' frame BareWindow$' "$bare")")
    menu+=("$(launch_to ' interactive MainMenu$' "$binary" --data-dir "$work/data" --screenshot "$work/first.png")")
    game+=("$(menu_to_game "$binary" --data-dir "$work/data" --input "$work/game.txt")")
done
[[ -n ${QUIETWICK_STARTUP_VERBOSE:-} ]] && { echo "bare: ${window[*]}"; echo "menu: ${menu[*]}"; echo "game: ${game[*]}"; }
toWindow=$(printf '%s\n' "${window[@]}" | median)
toMenu=$(printf '%s\n' "${menu[@]}" | median)
toGame=$(printf '%s\n' "${game[@]}" | median)
echo "runs: $runs"
echo "launch to a bare SDL window drawn once: ${toWindow} ms (median)"
echo "launch to the first interactive menu frame: ${toMenu} ms (median)," \
     "$(awk -v a="$toMenu" -v b="$toWindow" 'BEGIN { printf "%.2f", a / b }')x the bare window"
echo "menu to first game frame: ${toGame} ms (median of the runs, each from the press to the frame)"
