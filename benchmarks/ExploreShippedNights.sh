#!/usr/bin/env bash
# Measures "quietwick-story explore" over the shipped nights: the whole run on one core
# (wall time, peak memory), then the time, states and memory of every target and of each
# class of targets, and the nights searched in full on 1 and 4 threads. Run from a
# release build (jq reads the report):
#   cmake --preset release && cmake --build --preset release && benchmarks/ExploreShippedNights.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tool="${TOOL:-$root/build/release/tools/quietwick-story}"
nights=("$root"/assets/narrative/night{1,2,3,4,5}.json)
for night in "${nights[@]}"; do
  [[ -f "$night" ]] || { echo "missing $night" >&2; exit 1; }
done
command -v jq > /dev/null || { echo "jq is needed (scripts/setup.sh installs it)" >&2; exit 1; }
one_core=()
command -v taskset > /dev/null && one_core=(taskset -c 0)

# The explorer's exit status is part of what is measured: a run that did not answer as
# expected is said at once and makes the script fail at the end, after the figures.
failures=0
status_of() {
  local status=$1 what=$2
  if ((status != 0)); then
    echo "  explore exited $status ($what)" >&2
    failures=$((failures + 1))
  fi
}

report="$(mktemp)"
timing="$(mktemp)"
trap 'rm -f "$report" "$timing"' EXIT

echo "explore, one core (--threads 1):"
/usr/bin/time -f '%e %M' -o "$timing" "${one_core[@]}" "$tool" explore --threads 1 --format json \
  --nights "${nights[@]}" > "$report" && status=0 || status=$?
status_of "$status" "the whole run"
read -r wall kilobytes < "$timing"
jq -r --arg wall "$wall" --arg kb "$kilobytes" '
  "  wall \($wall) s, peak resident \(($kb | tonumber) / 1024 | floor) MB; \(.targets | length) targets: " +
  "\(.counts.reached) reached, \(.counts.refuted) refuted, \(.counts.exhausted) exhausted, " +
  "\(.counts.unknown) unknown; \(.states) states in all",
  "  nights 1-\(.exhaustive.nights) searched in full: \(.exhaustive.states) states, complete: \(.exhaustive.complete)"
' "$report"

echo "how the targets were answered:"
jq -r '.targets | group_by(.by) | .[] | "  \(length)\t\(.[0].by)"' "$report"

# Each target alone, by its own goal-directed search from a new game (no night searched
# in full first), to show what one target costs.
echo "each target alone (seconds, states, MB held by its search, peak resident MB, answer):"
alone="$(mktemp)"
trap 'rm -f "$report" "$timing" "$alone"' EXIT
for target in $(jq -r '.targets[].target' "$report"); do
  /usr/bin/time -f '%M' -o "$timing" "${one_core[@]}" "$tool" explore --exhaustive-nights 0 --goal "$target" \
    --format json --nights "${nights[@]}" > "$report.one" && status=0 || status=$?
  status_of "$status" "$target alone"
  jq -c --arg kb "$(cat "$timing")" '.targets[0] + {resident: ($kb | tonumber)}' "$report.one" >> "$alone"
done
rm -f "$report.one"
jq -r '"  \(.seconds * 1000 | floor / 1000)\t\(.states)\t\(.bytes / 1048576 * 100 | floor / 100)\t\(.resident / 1024 | floor)\t\(.answer)\t\(.target)"' "$alone"
echo "by class, each alone:"
jq -rs '
  group_by(.target | split(":")[0]) | .[] |
  "  \(.[0].target | split(":")[0]): \(length) targets, \([.[].seconds] | add * 1000 | floor) ms in all, " +
  "at most \([.[].seconds] | max * 1000 | floor) ms and \([.[].states] | max) states, " +
  "search at most \(([.[].bytes] | max) / 1048576 * 100 | floor / 100) MB, " +
  "process at most \(([.[].resident] | max) / 1024 | floor) MB"
' "$alone"

echo "nights 1-2 searched in full alone:"
for threads in 1 4; do
  /usr/bin/time -f '%e %M' -o "$timing" "$tool" explore --threads "$threads" --exhaustive-nights 2 \
    --goal node:1:"$(jq -r '.targets[] | select(.target | startswith("node:1:")) | .target | split(":")[2]' "$report" | head -1)" \
    --nights "${nights[@]}" > /dev/null && status=0 || status=$?
  status_of "$status" "nights 1-2 on $threads thread(s)"
  read -r wall kilobytes < "$timing"
  echo "  $threads thread(s): wall $wall s, peak resident $((kilobytes / 1024)) MB"
done
if ((failures > 0)); then
  echo "$failures explore run(s) did not answer as expected" >&2
  exit 1
fi
