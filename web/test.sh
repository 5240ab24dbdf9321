#!/usr/bin/env bash
# The web build's tests: builds the site, lints the web JavaScript (ESLint, with
# web/eslint.config.mjs), builds the test programs for WebAssembly, runs the unit tests and
# the save protocol under Node (ctest) and the service worker's clean-up under Node, then in
# headless Chromium the browser smoke test, the browser's store, the save's export and
# import, and the budgets. Screenshots land in build/web/smoke.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${QUIETWICK_WEB_JOBS:-4}"

bash web/build.sh
# puppeteer-core, fake-indexeddb and ESLint, at the versions of web/package-lock.json.
(cd web && npm ci --prefer-offline --no-audit --no-fund --loglevel=error)
# From the repository: the backend's files lie outside web/.
web/node_modules/.bin/eslint --config web/eslint.config.mjs \
  web/*.js web/eslint.config.mjs web/tests/*.mjs src/Engine/Backends/Web/*.js
cmake --build --preset web -j "$jobs"
ctest --preset web
node --test web/tests/worker.test.mjs
node web/tests/smoke.mjs
node web/tests/store.mjs
node web/tests/exchange.mjs
node web/tests/budgets.mjs
