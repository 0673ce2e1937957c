#!/bin/sh
# Installs, from Debian's packages, whatever the build, the program and the tests need and is missing.
set -eu

packages="g++ cmake make pkg-config git
libsdl2-dev libpng-dev libgif-dev libcairo2-dev libx11-dev
googletest libgtest-dev libbenchmark-dev
xvfb xauth xdotool x11-utils x11-apps imagemagick openbox
clang libclang-rt-14-dev"

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "install-deps: missing packages:$missing; run as root to install them" >&2
        exit 1
    fi
    echo "install-deps: installing$missing" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >/dev/null
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
