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
test_packages="git ninja-build googletest libgtest-dev libbenchmark-dev libmpfr-dev
xvfb xauth xdotool x11-utils x11-apps imagemagick openbox
clang libclang-rt-14-dev clang-format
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

# A failed step says, in one line, which step it was and what to try, then the script stops.
give_up() {
    echo "install-deps: $1" >&2
    exit 1
}

# Installs the packages listed in $1 (none: nothing to do); $2, when given, runs as root before the
# package lists are fetched. Without root it names what is missing and stops. Before anything is
# installed it says how many packages that is and their size, as apt-get works them out, and then
# shows apt-get's own progress: a long install is never a silent one.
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
    export DEBIAN_FRONTEND=noninteractive
    echo "install-deps: missing for '$purpose':$1" >&2
    if [ -n "${2:-}" ]; then $2 || give_up "'$2' failed: run it yourself as root to see why"; fi
    echo "install-deps: fetching the package lists (apt-get update)" >&2
    apt-get update -q -o DPkg::Lock::Timeout=600 ||
        give_up "apt-get update failed: no network? Check the connection, a proxy (http_proxy) and /etc/apt/sources.list"
    # apt-get's answer before it would ask to go on holds the count and both sizes.
    # shellcheck disable=SC2086
    # It answers "Abort." with exit status 1.
    plan="$(LC_ALL=C apt-get install --assume-no --no-install-recommends -o DPkg::Lock::Timeout=600 $1 2>&1)" || true
    count="$(echo "$plan" | sed -n 's/^\([0-9]*\) upgraded, \([0-9]*\) newly installed.*/\1 \2/p')"
    download="$(echo "$plan" | sed -n 's/^Need to get \(.*\) of archives\.$/\1/p')"
    disk="$(echo "$plan" | sed -n 's/^After this operation, \(.*\) of additional disk space will be used\.$/\1/p')"
    if [ -z "$count" ]; then
        echo "$plan" >&2
        give_up "apt-get cannot install them (its reason above): is /etc/apt/sources.list a Debian 12 (bookworm) one?"
    fi
    upgraded="${count% *}"
    new="${count#* }"
    echo "install-deps: installing $((upgraded + new)) packages ($new new, $upgraded upgraded):" \
        "${download:-nothing} to download, ${disk:-no more} on disk" >&2
    # shellcheck disable=SC2086
    apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=600 $1 ||
        give_up "apt-get install failed: a full disk (df -h /var /usr) or a lost connection? Fix it and run this again"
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
if [ "$purpose" != test ]; then
    install_missing "$missing"
    exit 0
fi

# Linux on ARM64: the cross compiler, qemu-user to run what it builds, and the arm64 -dev packages
# beside this machine's own (multiarch). They go in with the rest in one apt-get run, the architecture
# added first: one fetch of the package lists and one round of dpkg's triggers rather than two, and the
# native packages that must match their arm64 twins' versions are upgraded in the same run.
cross="g++-aarch64-linux-gnu qemu-user-static"
foreign="libsdl2-dev libpng-dev libgif-dev libcairo2-dev libsndfile1-dev libgtest-dev libmpfr-dev"
for p in $cross; do
    installed "$p" || missing="$missing $p"
done
foreign_missing=""
for p in $foreign; do
    dpkg-query -W -f='${Status}\n' "$p:arm64" 2>/dev/null | grep -q "^install ok installed$" || foreign_missing="$foreign_missing $p:arm64"
done
if [ -n "$foreign_missing" ] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    install_missing "$missing$foreign_missing" "dpkg --add-architecture arm64"
else
    install_missing "$missing$foreign_missing"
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
    echo "install-deps: installing the browser test driver (npm ci in tests/web)" >&2
    (cd "$web" && npm ci --no-audit --no-fund --loglevel=error) ||
        give_up "npm ci in tests/web failed: no network, or a proxy with its own certificate authority (give npm its certificate: NODE_EXTRA_CA_CERTS=FILE or npm config set cafile FILE)"
    cp "$web/package-lock.json" "$web/node_modules/.varnotel-installed-lock"
fi
