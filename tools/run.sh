#!/bin/sh
# Installs what building and running varnotel needs and is missing, builds varnotel alone and runs it.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh" run
cd "$root"
cmake --preset app >/dev/null
cmake --build --preset app --target varnotel -j "$(nproc)"
exec "$root/build/app/bin/varnotel" "$@"
