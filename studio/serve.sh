#!/usr/bin/env bash
# Serves the studio (bash studio/build.sh) on http://127.0.0.1:8081/ the way the game is
# served: the same server, compression and types. Options as web/serve.sh's.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exec bash "$root/web/serve.sh" --root "$root/build/studio/site" --port 8081 "$@"
