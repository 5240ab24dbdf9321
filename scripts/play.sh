#!/usr/bin/env bash
# Sets up, builds and starts the game. Arguments go to the game (see --help).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quietwick
exec build/release/app/quietwick "$@"
