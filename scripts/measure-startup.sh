#!/usr/bin/env bash
# Times the game's start in a real window on a real X display (an Xvfb server the script
# starts), with the game's own frame pacing, as the median of several runs; each figure is
# read per run from the frames the game logs as it shows them (QUIETWICK_FRAME_LOG):
#   - from launching the process to its first interactive main-menu frame, beside a bare
#     SDL window opened and drawn once the same way (QuietwickBareWindow), and the ratio of
#     the two; and
#   - from the load the continue button asks for to the first frame of the game screen.
# A visible game runs until it is closed: each run is ended once the frame it waits for is
# logged. The runs of the game and of the bare window alternate, so that both see the same
# machine. With --offscreen the same figures are also taken under SDL's offscreen driver,
# where frames run back to back on a stepped clock (no pacing: a floor, not a start).
#
#   bash scripts/measure-startup.sh [--offscreen] [path/to/quietwick] [runs] [path/to/QuietwickBareWindow]
set -euo pipefail

offscreen=0
if [[ ${1:-} == --offscreen ]]; then
    offscreen=1
    shift
fi
binary=${1:-build/release/app/quietwick}
runs=${2:-11}
bare=${3:-$(dirname "$binary")/../benchmarks/QuietwickBareWindow}
[[ -x $binary ]] || { echo "no game binary at $binary (cmake --preset release && cmake --build --preset release)" >&2; exit 1; }
[[ -x $bare ]] || { echo "no bare window at $bare (built with the benchmarks of the release preset)" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb not found (package xvfb); run scripts/setup.sh" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export SDL_AUDIODRIVER=dummy

# An X server of our own, on the first free display it finds (it writes the number).
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1280x1600x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 10 -u "$displayfd" display || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
exec {displayfd}>&-
export DISPLAY=":$display"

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
wait 2
SCRIPT

# Runs a command with a fresh frame log until a logged line matches the pattern (or 20 s
# pass), then ends it. The launch time is written first, so the log holds the whole run.
run_until() {
    local pattern=$1 log=$work/frames.log pid waited=0
    shift
    rm -f "$log"
    echo "$(date +%s%N) launch" >"$log"
    QUIETWICK_FRAME_LOG=$log "$@" >/dev/null 2>&1 &
    pid=$!
    while ! grep -q -- "$pattern" "$log" 2>/dev/null && kill -0 "$pid" 2>/dev/null && ((waited < 2000)); do
        sleep 0.01
        waited=$((waited + 1))
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# Milliseconds from launch to the first logged line that matches a pattern.
launch_to() {
    local pattern=$1
    run_until "$@"
    awk -v pattern="$pattern" 'NR == 1 { start = $1; next }
        $0 ~ pattern { printf "%.3f\n", ($1 - start) / 1e6; exit }' "$work/frames.log"
}

# Milliseconds from the load the continue button asks for to the game screen's first frame.
menu_to_game() {
    run_until ' frame Game$' "$@"
    awk '/ interactive MainMenu$/ { menu = 1; next }
         menu && / load $/ && !load { load = $1; next }
         load && / frame Game$/ { printf "%.3f\n", ($1 - load) / 1e6; exit }' "$work/frames.log"
}

median() {
    sort -n | awk 'NF { v[++n] = $1 } END { if (!n) { printf "none"; exit }
        m = (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2; printf "%.1f", m }'
}

report() {
    local label=$1 toWindow toMenu toGame
    toWindow=$(printf '%s\n' "${window[@]}" | median)
    toMenu=$(printf '%s\n' "${menu[@]}" | median)
    toGame=$(printf '%s\n' "${game[@]}" | median)
    [[ -n ${QUIETWICK_STARTUP_VERBOSE:-} ]] && { echo "bare: ${window[*]}"; echo "menu: ${menu[*]}"; echo "game: ${game[*]}"; }
    echo "$label, runs: $runs"
    echo "  launch to a bare SDL window drawn once: ${toWindow} ms (median)"
    echo "  launch to the first interactive menu frame: ${toMenu} ms (median)," \
         "$(awk -v a="$toMenu" -v b="$toWindow" 'BEGIN { if (b + 0 > 0) printf "%.2f", a / b; else printf "?" }')x the bare window"
    echo "  menu to first game frame: ${toGame} ms (median of the runs, each from the continue load to the frame)"
}

# Without a visible window the game runs only to write a screenshot: the menu run writes
# one of its first interactive frame, the game run one after the script.
measure() {
    local shot=()
    [[ ${SDL_VIDEODRIVER:-} == offscreen ]] && shot=(--screenshot "$work/shot.png")
    window=() menu=() game=()
    for ((i = 0; i < runs; ++i)); do
        window+=("$(launch_to ' frame BareWindow$' "$bare")")
        menu+=("$(launch_to ' interactive MainMenu$' "$binary" --data-dir "$work/data" "${shot[@]}")")
        game+=("$(menu_to_game "$binary" --data-dir "$work/data" --input "$work/game.txt" "${shot[@]}")")
    done
}

measure
report "real display (Xvfb $DISPLAY), paced frames"
if ((offscreen)); then
    export SDL_VIDEODRIVER=offscreen
    measure
    report "SDL offscreen driver, stepped clock (frames back to back)"
fi
