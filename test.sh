#!/usr/bin/env bash
# Builds Quillet and runs every test, headless.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$here/scripts/install-deps" --test
cmake --preset default -S "$here"
cmake --build "$here/build/default"
cd "$here"
ctest --preset default "$@"
