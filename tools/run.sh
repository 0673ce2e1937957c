#!/bin/sh
# Installs what building and running varnotel needs and is missing, builds varnotel alone and runs it.
# A step that fails says in one line which it was and what to try.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
give_up() {
    echo "run.sh: $1" >&2
    exit 1
}
"$root/tools/install-deps.sh" run || exit 1
cd "$root"
echo "run.sh: configuring the build in build/app (cmake --preset app)" >&2
cmake --preset app >/dev/null ||
    give_up "configuring the build (cmake --preset app) failed, for the reason above: is a package missing? Run tools/install-deps.sh run as root"
echo "run.sh: building varnotel in build/app" >&2
cmake --build --preset app --target varnotel -j "$(nproc)" ||
    give_up "building varnotel (cmake --build --preset app) failed, for the reason above: a full disk (df -h .)?"
exec "$root/build/app/bin/varnotel" "$@"
