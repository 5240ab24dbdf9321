#!/usr/bin/env bash
# Measures "quietwick-story explore" over the shipped nights: wall time, states and
# states per second, for each exploration order. Run from a release build:
#   cmake --preset release && cmake --build --preset release && benchmarks/ExploreShippedNights.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tool="${TOOL:-$root/build/release/tools/quietwick-story}"
nights=("$root"/assets/narrative/night{1,2,3,4,5}.json)
for night in "${nights[@]}"; do
  [[ -f "$night" ]] || { echo "missing $night" >&2; exit 1; }
done
TIMEFORMAT='  wall %R s'
for run in "auto 250000" "coverage 250000" "breadth 1000000"; do
  set -- $run
  echo "order $1, at most $2 states:"
  time { "$tool" explore --order "$1" --max-states "$2" --nights "${nights[@]}" | sed -n '1p;/^clues/p;/reached  /p' | cut -c1-100 || true; }
done
