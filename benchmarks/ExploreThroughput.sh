#!/usr/bin/env bash
# The explorer's throughput on the shipped nights: states per second of the whole run on
# one core, and of the nights searched in full on 1 and 8 threads (and how much faster 8
# are), the median of several runs. Given two builds of quietwick-story, runs them in
# turn, old then new, so that both see the same load on the machine:
#   benchmarks/ExploreThroughput.sh [OLD_TOOL] [NEW_TOOL]     (RUNS=5 by default)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tools=("$@")
((${#tools[@]} > 0)) || tools=("$root/build/release/tools/quietwick-story")
runs="${RUNS:-5}"
nights=("$root"/assets/narrative/night{1,2,3,4,5}.json)
command -v jq > /dev/null || { echo "jq is needed (scripts/setup.sh installs it)" >&2; exit 1; }
one_core=()
command -v taskset > /dev/null && one_core=(taskset -c 0)
results="$(mktemp -d)"
trap 'rm -rf "$results"' EXIT

for ((run = 0; run < runs; ++run)); do
  for t in "${!tools[@]}"; do
    tool="${tools[$t]}"
    "${one_core[@]}" "$tool" explore --threads 1 --format json --nights "${nights[@]}" |
      jq -r '"\(.states / .seconds) \(.exhaustive.states / .exhaustive.seconds)"' >> "$results/$t.one"
    "$tool" explore --threads 8 --format json --nights "${nights[@]}" |
      jq -r '"\(.exhaustive.states / .exhaustive.seconds)"' >> "$results/$t.eight"
  done
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for t in "${!tools[@]}"; do
  whole=$(cut -d' ' -f1 < "$results/$t.one" | median)
  full1=$(cut -d' ' -f2 < "$results/$t.one" | median)
  full8=$(median < "$results/$t.eight")
  awk -v tool="${tools[$t]}" -v whole="$whole" -v one="$full1" -v eight="$full8" -v runs="$runs" 'BEGIN {
    printf "%s (median of %d)\n", tool, runs
    printf "  whole run, one core: %.0f states/s\n", whole
    printf "  nights searched in full: %.0f states/s on 1 thread, %.0f on 8 (%.2fx)\n", one, eight, eight / one
  }'
done
