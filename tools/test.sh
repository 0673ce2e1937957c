#!/bin/sh
# Installs what the tests need and is missing, then runs every CI stage as a CMake workflow preset,
# each in a build folder of its own (build/ci-*, build/asan, build/tsan, build/fuzz): the everyday
# build, the release build and its Debian package, the portable arithmetic, Linux on ARM64 under qemu,
# the web site under node, the whole suite under AddressSanitizer with UndefinedBehaviorSanitizer and
# under ThreadSanitizer, the fuzzers, the Windows build under Wine; and what CMake cannot hold: the web
# page in Chromium, lintian, and the downloads in dist/. Each stage prints its time.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh" test
cd "$root"
# Every build and test step of the workflows runs on all cores.
CMAKE_BUILD_PARALLEL_LEVEL="$(nproc)"
CTEST_PARALLEL_LEVEL="$CMAKE_BUILD_PARALLEL_LEVEL"
export CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL

# Seconds since the epoch, for the stage times.
now() { date +%s; }
started=$(now)
stage_began=$started
# Announces a stage and reports how long the one before it took.
stage() {
    t=$(now)
    if [ -n "${stage_name:-}" ]; then echo "== $stage_name took $((t - stage_began)) s"; fi
    stage_name="$1"
    stage_began=$t
    echo "== $stage_name"
}
# Runs workflow preset $1, its configure step's chatter left out; stops the run when the workflow fails.
workflow() {
    failed="$(mktemp)"
    { cmake --workflow --preset "$1" 2>&1 || echo "$?" >"$failed"; } | grep -v '^-- ' || true
    if [ -s "$failed" ]; then
        echo "test.sh: workflow $1 failed" >&2
        rm -f "$failed"
        exit 1
    fi
    rm -f "$failed"
}

# Warnings are errors in every ci-* preset, and only there: a user's compiler must never fail the
# build over one. ci-portable and ci-arm64 compare their pictures with ci-default's renderer.
stage "default build and tests"
workflow ci-default
stage "release build, core tests and Debian package"
workflow ci-release
"$root/tools/check-package.sh" build/ci-release
stage "portable arithmetic build and tests"
workflow ci-portable
stage "ARM64 build, tests under qemu and package"
workflow ci-arm64

# The core and the backend's tests under node, then the page end to end in headless Chromium, its
# canvas checked against the pictures of the renderer built above.
stage "web"
workflow ci-web
(cd tests/web && VARNOTEL_SITE="$root/build/ci-web/site" VARNOTEL_RENDER="$root/build/ci-default/bin/varnotel-render" \
    node --test)

# Any sanitizer report ends its test with a failure. A floating-point trap is left to kill the
# process with SIGFPE, as it does in the program, rather than being turned into a report: the tests
# that expect that death then see it, and an unexpected trap still fails its test. The warnings are
# enforced by the builds above; a sanitizer build only adds its own false alarms.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:handle_sigfpe=0:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:handle_sigfpe=0"
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:handle_sigfpe=0:second_deadlock_stack=1"
# System libraries that hold memory until exit are not our leaks; the suppressions name them alone,
# and print_suppressions=0 keeps the console of the program under test quiet.
export LSAN_OPTIONS="suppressions=$root/tools/lsan-suppressions.txt:print_suppressions=0"
stage "AddressSanitizer and UndefinedBehaviorSanitizer"
workflow asan
stage "ThreadSanitizer"
workflow tsan
# libFuzzer comes with clang; each fuzzer keeps one core busy for its set time, side by side.
stage "fuzzers"
workflow fuzz

# varnotel.exe and the core tests cross-built for Windows, run under Wine in a prefix made for this
# run alone, and its zip; then the program end to end on Xvfb, from a test of its own native build.
stage "Windows build, its tests under Wine and varnotel.exe end to end"
WINEPREFIX="$(mktemp -d)"
export WINEPREFIX
workflow ci-windows
workflow ci-wine
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
unset WINEPREFIX

# Every download a teacher needs, from the builds above, in dist/.
stage "downloads"
"$root/tools/release.sh"

stage "done"
echo "== all stages took $(($(now) - started)) s"
