#!/usr/bin/env bash
# Times the game under SDL's offscreen driver, as the median of several runs:
#   - from process start to the first interactive main-menu frame (written as a PNG), and
#   - from pressing continue on the menu to the first frame of the game screen (the
#     difference between a run that stops at the menu and one that goes on into a night).
# Both include writing the PNG and the process exit, so they are upper bounds.
#
#   bash scripts/measure-startup.sh [path/to/quietwick] [runs]
set -euo pipefail

binary=${1:-build/release/app/quietwick}
runs=${2:-11}
[[ -x $binary ]] || { echo "no game binary at $binary (cmake --preset release && cmake --build --preset release)" >&2; exit 1; }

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
# Both scripts reach the interactive menu the same way; only the second presses continue.
cat >"$work/menu.txt" <<SCRIPT
wait 2
screenshot $work/menu.png
SCRIPT
cat >"$work/game.txt" <<SCRIPT
wait 2
press MainMenuCanvas/SafeArea/Menu/ContinueButton
wait 1
screenshot $work/game.png
SCRIPT

milliseconds() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f", m / 1000 }'
}

first=() menu=() game=()
for ((i = 0; i < runs; ++i)); do
    first+=("$(milliseconds "$binary" --data-dir "$work/data" --screenshot "$work/first.png")")
    menu+=("$(milliseconds "$binary" --data-dir "$work/data" --input "$work/menu.txt")")
    game+=("$(milliseconds "$binary" --data-dir "$work/data" --input "$work/game.txt")")
done
toMenu=$(printf '%s\n' "${first[@]}" | median)
scriptedMenu=$(printf '%s\n' "${menu[@]}" | median)
scriptedGame=$(printf '%s\n' "${game[@]}" | median)
echo "runs: $runs"
echo "process start to first interactive menu frame: ${toMenu} ms (median)"
echo "menu to first game frame: $(awk -v a="$scriptedGame" -v b="$scriptedMenu" 'BEGIN { printf "%.1f", a - b }') ms" \
     "(median run into the game ${scriptedGame} ms, stopping at the menu ${scriptedMenu} ms)"
