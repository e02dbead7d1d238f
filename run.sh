#!/usr/bin/env bash
# Builds Quillet and starts it, from the current folder, on FILE if one is given.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$here/scripts/install-deps"
cmake --preset default -S "$here" >/dev/null
cmake --build "$here/build/default" --target quillet
exec "$here/build/default/quillet" "$@"
