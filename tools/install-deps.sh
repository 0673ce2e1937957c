#!/bin/sh
# Installs, from Debian's packages, what one purpose needs and is missing:
#   run     building and running varnotel (tools/run.sh)
#   render  the same and varnotel-render
#   test    everything the tests build and run (tools/test.sh): every target's toolchain, the arm64
#           libraries beside this machine's own, and the web page's test driver from npm
# Nothing missing means nothing is done: no package lists are fetched and nothing is contacted.
# With VARNOTEL_INSTALL_DRY_RUN=1 it only prints what it would do, one decision a line.
set -eu

purpose="${1:-test}"
dry="${VARNOTEL_INSTALL_DRY_RUN:-}"

run_packages="g++ cmake make pkg-config libsdl2-dev libx11-dev"
render_packages="libpng-dev libgif-dev libcairo2-dev libsndfile1-dev"
test_packages="git googletest libgtest-dev libbenchmark-dev libmpfr-dev
xvfb xauth xdotool x11-utils x11-apps imagemagick openbox
clang libclang-rt-14-dev
lintian desktop-file-utils
g++-mingw-w64-x86-64 wine wine64
emscripten chromium"

case "$purpose" in
    run) packages="$run_packages" ;;
    render) packages="$run_packages $render_packages" ;;
    test) packages="$run_packages $render_packages $test_packages" ;;
    *)
        echo "usage: install-deps.sh run|render|test" >&2
        exit 2
        ;;
esac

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
    if [ -z "$1" ]; then
        [ -z "$dry" ] || echo "nothing to install"
        return 0
    fi
    if [ "$(id -u)" -ne 0 ]; then
        echo "install-deps: missing packages for '$purpose':$1" >&2
        echo "install-deps: run as root to install them, or install them yourself: apt-get install$1" >&2
        exit 1
    fi
    if [ -n "$dry" ]; then
        if [ -n "${2:-}" ]; then echo "would run: $2"; fi
        echo "would install:$1"
        return 0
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
# The browser tests need node and npm. A node already on PATH is used as it is, whatever its source;
# Debian 12 ships npm as a package of its own, apart from nodejs.
if [ "$purpose" = test ]; then
    command -v node >/dev/null 2>&1 || missing="$missing nodejs"
    command -v npm >/dev/null 2>&1 || missing="$missing npm"
fi
install_missing "$missing"
[ "$purpose" = test ] || exit 0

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
if dpkg --print-foreign-architectures | grep -qx arm64; then
    install_missing "$missing"
else
    install_missing "$missing" "dpkg --add-architecture arm64"
fi

# playwright-core drives the installed Chromium and downloads no browser of its own; its version,
# pinned by package-lock.json, runs on Debian 12's node 18. npm is asked only when the lock file
# changed since the last install, so a second run stays off the network.
web="$(cd "$(dirname "$0")/.." && pwd)/tests/web"
if cmp -s "$web/package-lock.json" "$web/node_modules/.varnotel-installed-lock" 2>/dev/null; then
    [ -z "$dry" ] || echo "browser test driver up to date"
elif [ -n "$dry" ]; then
    echo "would run: npm ci in tests/web"
else
    (cd "$web" && npm ci --no-audit --no-fund --loglevel=error >/dev/null &&
        cp package-lock.json node_modules/.varnotel-installed-lock)
fi
