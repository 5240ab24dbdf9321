#!/usr/bin/env bash
# Plays the same five input scripts (scripts/compare-runs/*.txt) under two builds of the game
# and compares what they leave: every screenshot the scripts take (byte for byte) and the
# saved files (the save and its backup, the read lines, the preferences). A refactoring that
# changes neither the pictures nor the saves of these runs leaves them identical.
# Usage: scripts/compare-runs.sh OLD_BUILD NEW_BUILD   (build directories holding app/quietwick)
# Exit status 0 when every run matches; the differences are listed otherwise.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ $# -ne 2 ]; then
    echo "usage: $0 OLD_BUILD NEW_BUILD" >&2
    exit 2
fi
old="$(cd "$1" && pwd)"
new="$(cd "$2" && pwd)"
for build in "$old" "$new"; do
    [ -x "$build/app/quietwick" ] || { echo "no game at $build/app/quietwick" >&2; exit 2; }
    # The pictures need the whole build's assets (the rendered scenes), not the game alone.
    [ -d "$build/assets/scenes" ] || { echo "no rendered scenes in $build/assets (build all its targets)" >&2; exit 2; }
done
work="$(mktemp -d)"
[ -n "${COMPARE_RUNS_KEEP:-}" ] && echo "runs kept in $work" >&2 || trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
scripts="$root/scripts/compare-runs"

# seed RUN DATA: the saves a run starts from (none for a new game).
seed() {
    local save=""
    case "$1" in
    ending) save='{"schemaVersion":1,"currentNight":5,"currentNodeId":"N05_end_route","money":120,"sanity":100,"anomaly":12,"flags":[],"equipment":[],"unlockedClues":[],"unlockedEndings":[],"relations":[],"executedActions":[]}' ;;
    continue) save='{"schemaVersion":1,"currentNight":3,"currentNodeId":"","money":180,"sanity":80,"anomaly":20,"flags":["night1_complete","night2_complete","game_complete"],"equipment":["radio"],"unlockedClues":[],"unlockedEndings":[],"relations":[],"executedActions":[]}' ;;
    esac
    mkdir -p "$2"
    if [ -n "$save" ]; then
        mkdir -p "$2/SaveData"
        printf '%s\n' "$save" >"$2/SaveData/save.json"
        printf '{"ints":{"quietwick_tutorial_seen":1}}\n' >"$2/preferences.json"
    fi
}

# run BUILD SIDE RUN: one script under one build, in a folder of its own (the screenshots are
# written beside it); the game's final frame is the run's last picture.
run() {
    local dir="$work/$2/$3"
    seed "$3" "$dir/data"
    (cd "$dir" && "$1/app/quietwick" --data-dir "$dir/data" --window-size 540x1200 --safe-area notch \
        --input "$scripts/$3.txt" --screenshot "$dir/99-final.png" >"$dir/../$3.out" 2>&1) ||
        { echo "$2 $3: the game failed"; cat "$dir/../$3.out"; return 1; }
}

status=0
for script in "$scripts"/*.txt; do
    name="$(basename "$script" .txt)"
    run "$old" old "$name" || status=1
    run "$new" new "$name" || status=1
    pictures=0 same=0
    for picture in "$work/old/$name"/*.png; do
        pictures=$((pictures + 1))
        other="$work/new/$name/$(basename "$picture")"
        if [ -f "$other" ] && cmp -s "$picture" "$other"; then
            same=$((same + 1))
        else
            echo "$name: $(basename "$picture") differs"
            status=1
        fi
    done
    [ "$(ls "$work/new/$name"/*.png | wc -l)" -eq "$pictures" ] || { echo "$name: the new build took other pictures"; status=1; }
    files=0
    for file in SaveData/save.json SaveData/save.backup.json read_nodes.json preferences.json; do
        a="$work/old/$name/data/$file" b="$work/new/$name/data/$file"
        [ -e "$a" ] || [ -e "$b" ] || continue
        files=$((files + 1))
        if ! cmp -s "$a" "$b"; then
            echo "$name: $file differs"
            status=1
        fi
    done
    echo "$name: $same of $pictures screenshots identical, $files saved files compared"
done
[ "$status" -eq 0 ] && echo "every run identical"
exit "$status"
