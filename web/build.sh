#!/usr/bin/env bash
# Builds the game for the browser into build/web/site: installs the Debian packages it needs,
# builds the WebAssembly libraries from Debian's sources once (cached, see libraries.sh),
# then the game, its package, the voice packages, the page and the service worker.
# Serve the result with bash web/serve.sh. QUIETWICK_WEB_JOBS sets the build's parallelism
# (4 by default).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${QUIETWICK_WEB_JOBS:-4}"

bash scripts/setup.sh web/packages.txt

libraries="build/web/Libraries.cmake"
previous=""
[ -f "$libraries" ] && previous="$(cat "$libraries")"
bash web/libraries.sh "$libraries"
# Libraries at new places make every earlier find result stale: configure afresh.
fresh=()
if [ -f build/web/CMakeCache.txt ] && [ "$previous" != "$(cat "$libraries")" ]; then
  fresh=(--fresh)
fi
cmake "${fresh[@]}" --preset web -C "$libraries" >/dev/null
cmake --build --preset web -j "$jobs" --target quietwick_site
echo "web: the site is in build/web/site; serve it with bash web/serve.sh"
