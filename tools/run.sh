#!/bin/sh
# Installs what is missing, builds varnotel and runs it.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh"
cd "$root"
cmake --preset default >/dev/null
cmake --build --preset default --target varnotel -j "$(nproc)"
exec "$root/build/default/bin/varnotel"
