#!/bin/sh
# Installs, from Debian's packages, whatever the build, the program and the tests need and is missing,
# then the web page's test driver from npm, at the version its package-lock.json pins.
set -eu

packages="g++ cmake make pkg-config git
libsdl2-dev libpng-dev libgif-dev libcairo2-dev libx11-dev libsndfile1-dev
googletest libgtest-dev libbenchmark-dev libmpfr-dev
xvfb xauth xdotool x11-utils x11-apps imagemagick openbox
clang libclang-rt-14-dev
lintian desktop-file-utils
g++-mingw-w64-x86-64 wine wine64
emscripten chromium nodejs"

# Installed for this machine's own architecture (or for all): with arm64 packages installed beside
# them, a package name alone may match only the foreign one.
native="$(dpkg --print-architecture)"
installed() {
    dpkg-query -W -f='${Status} ${Architecture}\n' "$1" 2>/dev/null |
        grep -Eq "^install ok installed ($native|all)\$"
}

# Installs the packages listed in $1 (none: nothing to do); $2, when given, runs as root before the
# package lists are fetched. Without root it names what is missing and stops.
install_missing() {
    [ -n "$1" ] || return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "install-deps: missing packages:$1; run as root to install them" >&2
        exit 1
    fi
    echo "install-deps: installing$1" >&2
    export DEBIAN_FRONTEND=noninteractive
    if [ -n "${2:-}" ]; then $2; fi
    apt-get update -qq >/dev/null
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 $1 >/dev/null
}

missing=""
for p in $packages; do
    installed "$p" || missing="$missing $p"
done
install_missing "$missing"

# Linux on ARM64: the cross compiler, qemu-user to run what it builds, and the arm64 -dev packages
# beside this machine's own (multiarch). Adding the architecture upgrades some native packages so that
# both sides' versions match.
cross="g++-aarch64-linux-gnu qemu-user-static"
foreign="libsdl2-dev libpng-dev libgif-dev libcairo2-dev libsndfile1-dev libgtest-dev libmpfr-dev"
missing=""
for p in $cross; do
    installed "$p" || missing="$missing $p"
done
for p in $foreign; do
    dpkg-query -W -f='${Status}\n' "$p:arm64" 2>/dev/null | grep -q "^install ok installed$" || missing="$missing $p:arm64"
done
add_arm64() { dpkg --print-foreign-architectures | grep -qx arm64 || dpkg --add-architecture arm64; }
install_missing "$missing" add_arm64

# playwright-core drives the installed Chromium; it downloads no browser of its own. It needs node 20
# or later (Debian 12's own nodejs is 18: take nodejs from NodeSource there).
root="$(cd "$(dirname "$0")/.." && pwd)"
(cd "$root/tests/web" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
