#!/usr/bin/env bash
# The web build's tests: builds the site and the test programs for WebAssembly, runs the
# unit tests and the save protocol under Node (ctest), then the browser smoke test and the
# budgets in headless Chromium. Screenshots land in build/web/smoke.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${QUIETWICK_WEB_JOBS:-4}"

bash web/build.sh
# puppeteer-core and fake-indexeddb, at the versions of web/package-lock.json.
(cd web && npm ci --prefer-offline --no-audit --no-fund --loglevel=error)
cmake --build --preset web -j "$jobs"
ctest --preset web
node web/tests/smoke.mjs
node web/tests/store.mjs
node web/tests/exchange.mjs
node web/tests/budgets.mjs
