#!/bin/sh
# Drives tools/install-deps.sh through the machines users have, with dpkg, id, node and npm faked on
# a PATH of their own, and checks what it decides in its dry run: a fresh Debian 12, a machine that
# has everything, one with a newer node of its own, and a user who is not root. Then real runs with
# apt-get and npm faked too: the count and sizes said before the install, apt-get's own progress
# shown, and each failed step (no network, a full disk, npm behind a proxy) named in one line; and
# tools/run.sh naming its own failed step.
set -u
script="$1"
run_script="$(dirname "$script")/run.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# A tree of its own, so that the browser driver's "installed" mark is the test's alone.
mkdir -p "$work/tree/tools" "$work/tree/tests/web/node_modules"
cp "$script" "$work/tree/tools/install-deps.sh"
cp "$run_script" "$work/tree/tools/run.sh"
echo '{"lock": 1}' >"$work/tree/tests/web/package-lock.json"

# Makes a fake machine in $work/bin: $1 = installed packages ("all" or a list), $2 = foreign
# architectures, $3 = user id, $4 = commands present among node and npm.
machine() {
    rm -rf "$work/bin" && mkdir "$work/bin"
    for tool in grep cmp cp dirname cat sed; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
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
# The line with $1 comes before the line with $2.
before() {
    first="$(echo "$out" | grep -n -F -- "$1" | head -n 1 | cut -d: -f1)"
    second="$(echo "$out" | grep -n -F -- "$2" | head -n 1 | cut -d: -f1)"
    [ -n "$first" ] && [ -n "$second" ] && [ "$first" -lt "$second" ] || fail "'$1' does not come before '$2'"
}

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
# One apt-get run for the native and the arm64 packages: one fetch of the lists, one round of triggers.
[ "$(echo "$out" | grep -c '^would install:.* chromium .*libsdl2-dev:arm64')" -eq 1 ] &&
    [ "$(echo "$out" | grep -c '^would install:')" -eq 1 ] || fail "not one apt-get run for everything"
before "would run: dpkg --add-architecture arm64" "would install:"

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

# Real runs. apt-get answers as on a fresh Debian 12 for the test command, printing a line of its own
# progress; FAKE_FAIL names the step that fails: update, install, npm or cmake.
fake_tools() {
    cat >"$work/bin/apt-get" <<'FAKE'
#!/bin/sh
case "$1" in
    update)
        echo "Get:1 http://deb.debian.org/debian bookworm InRelease [151 kB]"
        [ "$FAKE_FAIL" != update ] ;;
    install)
        case " $* " in *" --assume-no "*)
            printf '%s\n' "0 upgraded, 957 newly installed, 0 to remove and 0 not upgraded." \
                "Need to get 812 MB of archives." "After this operation, 5124 MB of additional disk space will be used." \
                "Do you want to continue? [Y/n] N" "Abort."
            exit 1 ;;
        esac
        echo "Get:957 http://deb.debian.org/debian bookworm/main amd64 chromium amd64 [62.1 MB]"
        [ "$FAKE_FAIL" != install ] ;;
esac
FAKE
    for tool in npm cmake; do printf '#!/bin/sh\n[ "$FAKE_FAIL" != %s ]\n' "$tool" >"$work/bin/$tool"; done
    chmod +x "$work/bin"/*
}

# Runs tools/$1 for purpose $2 with step $3 failing; leaves both streams in $out and the status in $status.
really() {
    out="$(PATH="$work/bin" FAKE_FAIL="$3" /bin/sh "$work/tree/tools/$1" "$2" 2>&1)"
    status=$?
}
last_line_has() { case "$(echo "$out" | tail -n 1)" in *"$1"*) ;; *) fail "the last line lacks '$1'" ;; esac; }

case_name="fresh Debian 12, running: sizes first, then apt-get's progress"
machine "" "" 0 ""
ln -s "$(command -v cut)" "$work/bin/cut"
ln -s "$(command -v tail)" "$work/bin/tail"
ln -s "$(command -v head)" "$work/bin/head"
fake_tools
really install-deps.sh run none
expect_status 0
has "installing 957 packages (957 new, 0 upgraded): 812 MB to download, 5124 MB on disk"
before "installing 957 packages" "Get:957"
has "Get:1 http://deb.debian.org"
lacks "Abort."

case_name="no network"
really install-deps.sh run update
expect_status 1
last_line_has "install-deps: apt-get update failed: no network?"
lacks "Get:957"

case_name="a full disk"
really install-deps.sh run install
expect_status 1
last_line_has "install-deps: apt-get install failed: a full disk"

case_name="npm behind a proxy with its own certificate authority"
rm -f "$work/tree/tests/web/node_modules/.varnotel-installed-lock"
machine all arm64 0 node
ln -s "$(command -v tail)" "$work/bin/tail"
fake_tools
really install-deps.sh test npm
expect_status 1
last_line_has "install-deps: npm ci in tests/web failed: no network, or a proxy with its own certificate authority"
has "installing the browser test driver"

case_name="run.sh: the build cannot be configured"
really run.sh "" cmake
expect_status 1
has "run.sh: configuring the build in build/app"
last_line_has "run.sh: configuring the build (cmake --preset app) failed"

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "install-deps: every machine's decisions as expected"
