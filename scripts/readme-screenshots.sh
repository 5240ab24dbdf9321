#!/usr/bin/env bash
# Takes the README's pictures of the game in a 540 x 1200 window with a notch, under SDL's
# offscreen driver: the menu, lines of the nights in several places, an ending and its
# credits. Each night picture opens a save standing at its line.
# Usage: scripts/readme-screenshots.sh [BUILD_DIR]   (default build/dev) -> docs/screenshots
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/dev}"
game="$build/app/quietwick"
out="$root/docs/screenshots"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

# shot NAME NIGHT NODE SANITY STEPS...: the game opened on the saved line, the steps played.
shot() {
    local name="$1" night="$2" node="$3" sanity="$4"
    shift 4
    local data="$work/$name"
    mkdir -p "$data/SaveData"
    printf '{"schemaVersion":1,"currentNight":%s,"currentNodeId":"%s","money":120,"sanity":%s,"anomaly":12,"flags":[],"equipment":[],"unlockedClues":[],"unlockedEndings":[],"relations":[],"executedActions":[]}\n' \
        "$night" "$node" "$sanity" >"$data/SaveData/save.json"
    printf '{"ints":{"quietwick_tutorial_seen":1}}\n' >"$data/preferences.json"
    {
        printf 'wait 2\n'
        [ "$night" = 0 ] || printf 'press MainMenuCanvas/SafeArea/Menu/ContinueButton\nwait 1.5s\n'
        printf '%s\n' "$@"
    } >"$work/$name.txt"
    "$game" --data-dir "$data" --window-size 540x1200 --safe-area notch --input "$work/$name.txt" \
        --screenshot "$out/$name.png"
    echo "$out/$name.png"
}

shot menu 0 "" 100 "wait 1s"
shot game 1 N01_girl 100 "press GameCanvas/Safe" "wait 2s"
shot night-stop 5 N05_bus 100 "press GameCanvas/Safe" "wait 1s"
shot night-lockers 3 N03_display 100 "press GameCanvas/Safe" "wait 1s"
shot night-back-room 4 N04_tape 100 "press GameCanvas/Safe" "wait 1s"
shot night-title 2 "" 100 "wait 0.4s"
ending=("press GameCanvas/Safe/ContinueButton" "wait 0.5s" "press GameCanvas/Safe/ContinueButton" "wait 3s")
shot ending 5 N05_end_route 100 "${ending[@]}"
shot ending-credits 5 N05_end_route 100 "${ending[@]}" "press GameCanvas/EndingSequence" "wait 40s"
