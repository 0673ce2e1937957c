#!/bin/sh
# Drives tools/install-deps.sh through the machines users have, with dpkg, id, node and npm faked on
# a PATH of their own, and checks what it decides in its dry run: a fresh Debian 12, a machine that
# has everything, one with a newer node of its own, and a user who is not root.
set -u
script="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# A tree of its own, so that the browser driver's "installed" mark is the test's alone.
mkdir -p "$work/tree/tools" "$work/tree/tests/web/node_modules"
cp "$script" "$work/tree/tools/install-deps.sh"
echo '{"lock": 1}' >"$work/tree/tests/web/package-lock.json"

# Makes a fake machine in $work/bin: $1 = installed packages ("all" or a list), $2 = foreign
# architectures, $3 = user id, $4 = commands present among node and npm.
machine() {
    rm -rf "$work/bin" && mkdir "$work/bin"
    for tool in grep cmp cp dirname cat; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
    cat >"$work/bin/dpkg-query" <<FAKE
#!/bin/sh
for name; do :; done
case " $1 " in
    " all ") ;;
    *" \$name "*) ;;
    *) exit 1 ;;
esac
case "\$name" in *:*) echo "install ok installed" ;; *) echo "install ok installed amd64" ;; esac
FAKE
    cat >"$work/bin/dpkg" <<FAKE
#!/bin/sh
case "\$1" in
    --print-architecture) echo amd64 ;;
    --print-foreign-architectures) for a in $2; do echo "\$a"; done ;;
esac
FAKE
    printf '#!/bin/sh\necho %s\n' "$3" >"$work/bin/id"
    for tool in $4; do printf '#!/bin/sh\nexit 0\n' >"$work/bin/$tool"; done
    chmod +x "$work/bin"/*
}

# Runs the dry run for purpose $1; leaves its output (both streams) in $out and its status in $status.
decide() {
    out="$(PATH="$work/bin" VARNOTEL_INSTALL_DRY_RUN=1 /bin/sh "$work/tree/tools/install-deps.sh" "$1" 2>&1)"
    status=$?
}

fail() { echo "FAIL ($case_name): $1"; echo "$out" | sed 's/^/    /'; failures=$((failures + 1)); }
expect_status() { [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"; }
has() { case "$out" in *"$1"*) ;; *) fail "no '$1' in the output" ;; esac; }
lacks() { case "$out" in *"$1"*) fail "'$1' in the output" ;; esac; }

fresh_everything="g++ cmake libsdl2-dev libpng-dev libcairo2-dev googletest wine64 emscripten chromium"

case_name="fresh Debian 12, running"
machine "" "" 0 ""
decide run
expect_status 0
has "would install: g++ cmake make pkg-config libsdl2-dev libx11-dev"
for never in npm node arm64 architecture wine emscripten chromium libcairo2-dev apt-get; do lacks "$never"; done

case_name="fresh Debian 12, the renderer"
decide render
expect_status 0
has "libsdl2-dev libx11-dev libpng-dev libgif-dev libcairo2-dev libsndfile1-dev"
for never in npm arm64 wine emscripten; do lacks "$never"; done

case_name="fresh Debian 12, the tests"
decide test
expect_status 0
for p in $fresh_everything "nodejs npm" "would run: dpkg --add-architecture arm64" "libsdl2-dev:arm64" \
         "would run: npm ci"; do has "$p"; done

case_name="everything installed, running"
machine all arm64 0 "node npm"
decide run
expect_status 0
[ "$out" = "nothing to install" ] || fail "expected only 'nothing to install'"

case_name="everything installed, the tests, driver not yet installed"
decide test
expect_status 0
for never in "would install" "would run: dpkg" nodejs; do lacks "$never"; done
has "would run: npm ci"

case_name="everything installed, the tests, driver installed from this lock file"
cp "$work/tree/tests/web/package-lock.json" "$work/tree/tests/web/node_modules/.varnotel-installed-lock"
decide test
expect_status 0
lacks "would"
has "browser test driver up to date"

case_name="lock file changed since the driver was installed"
echo '{"lock": 2}' >"$work/tree/tests/web/package-lock.json"
decide test
has "would run: npm ci"

case_name="a newer node of the machine's own, without npm"
machine all arm64 0 node
decide test
expect_status 0
has "would install: npm"
lacks "nodejs"

case_name="not root, packages missing"
machine "" "" 1000 ""
decide run
expect_status 1
has "missing packages for 'run': g++ cmake make pkg-config libsdl2-dev libx11-dev"
has "run as root"
lacks "would install"

case_name="not root, nothing missing"
machine all arm64 1000 "node npm"
decide run
expect_status 0

case_name="an unknown purpose"
decide everything
expect_status 2
has "usage: install-deps.sh run|render|test"

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "install-deps: every machine's decisions as expected"
