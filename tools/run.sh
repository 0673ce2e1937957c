#!/bin/sh
# Installs what is missing, builds varnotel and runs it.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target varnotel -j "$(nproc)"
exec "$root/build/src/platform/sdl/varnotel"
