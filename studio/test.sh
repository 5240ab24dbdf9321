#!/usr/bin/env bash
# The studio's tests: builds the studio (studio/build.sh) and the desktop quietwick-story
# (the dev preset), then drives the real page in Debian's headless Chromium
# (studio/tests/studio.test.mjs, screenshots in build/studio/) and prints the budgets; before
# that the Node tests of the page's pure parts and of the engine against the desktop tool.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash studio/build.sh
[ -f build/dev/CMakeCache.txt ] || cmake --preset dev >/dev/null
# The desktop lint the engine is compared with finds the sound clips and pictures the build makes.
cmake --build --preset dev -j "${QUIETWICK_WEB_JOBS:-4}" --target quietwick-story quietwick_sound quietwick_portraits quietwick_scenes
node --test studio/tests/outline.test.mjs studio/tests/spans.test.mjs studio/tests/schema.test.mjs studio/tests/presets.test.mjs studio/tests/incremental.test.mjs
QUIETWICK_STORY=build/dev/tools/quietwick-story QUIETWICK_STUDIO_ENGINE=build/studio/wasm/studio/engine/engine.js \
  node --no-experimental-fetch --test studio/tests/engine.test.mjs
node studio/tests/studio.test.mjs build/dev/tools/quietwick-story
