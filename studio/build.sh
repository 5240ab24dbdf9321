#!/usr/bin/env bash
# Builds Quietwick Studio into build/studio/site: the story tools' engine for WebAssembly
# (the web build's toolchain and cached libraries, see web/libraries.sh), the page's bundle
# (npm ci, esbuild), the shipped nights as the project opened with one click, the service
# worker and the manifest, and the game's web build under game/ for the preview. Serve it
# with bash studio/serve.sh.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${QUIETWICK_WEB_JOBS:-4}"
out="build/studio"
mkdir -p "$out"

bash scripts/setup.sh web/packages.txt

libraries="$out/Libraries.cmake"
previous=""
[ -f "$libraries" ] && previous="$(cat "$libraries")"
bash web/libraries.sh "$libraries"
fresh=()
if [ -f "$out/wasm/CMakeCache.txt" ] && [ "$previous" != "$(cat "$libraries")" ]; then
  fresh=(--fresh)
fi
cmake "${fresh[@]}" -S . -B "$out/wasm" -G Ninja -C "$libraries" \
  -DCMAKE_TOOLCHAIN_FILE="$root/web/cmake/WebToolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DQUIETWICK_STUDIO=ON -DQUIETWICK_BUILD_TESTS=OFF -DQUIETWICK_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$out/wasm" -j "$jobs" --target quietwick_studio_engine

# The game the preview plays: the web build's site, staged under the studio's.
bash web/build.sh
(cd studio && npm ci --no-audit --no-fund --loglevel=error)
node studio/tools/stage.mjs "$out/wasm/studio/engine" "$out/site"
echo "studio: the site is in $out/site; serve it with bash studio/serve.sh"
