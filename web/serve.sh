#!/usr/bin/env bash
# Serves the web build (bash web/build.sh) on http://127.0.0.1:8080/ with compression and
# the right types. Options: --port PORT, --host HOST (0.0.0.0 to reach it from a phone on
# the same network; a browser keeps the offline copy and the home-screen install only for
# localhost or https), --root DIR.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exec node "$here/tools/serve.mjs" "$@"
