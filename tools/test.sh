#!/bin/sh
# Installs what is missing, builds everything and runs every test through the CMake presets: the
# everyday build, the optimised release build and its Debian package, the portable arithmetic, Linux
# on ARM64 under qemu, the web site in node and in Chromium, the whole suite again under
# AddressSanitizer with UndefinedBehaviorSanitizer and under ThreadSanitizer, then the fuzzers, then
# the Windows build under Wine. Each stage prints its time.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
"$root/tools/install-deps.sh"
cd "$root"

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

# Configures preset $1 with the further cmake arguments and builds it.
build_preset() {
    preset="$1"
    shift
    cmake --preset "$preset" "$@" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
}

# Warnings are errors here, and only here: a user's compiler must never fail the build over one.
stage "default build and tests"
build_preset default -DVARNOTEL_WERROR=ON
ctest --preset default -j "$jobs"

# The optimised build users get: it must compile without a warning too, and its core tests pass.
stage "release build and core tests"
build_preset release -DVARNOTEL_WERROR=ON
ctest --preset release -j "$jobs" -LE "window|fuzz"

# The Debian package of that build, judged by lintian and desktop-file-validate.
stage "Debian package"
"$root/tools/check-package.sh"

# The portable arithmetic on this processor: the whole suite, and its pictures against the native
# build's renderer, byte for byte.
stage "portable arithmetic build and tests"
build_preset portable -DVARNOTEL_WERROR=ON -DVARNOTEL_REFERENCE_RENDER="$root/build/default/bin/varnotel-render"
ctest --preset portable -j "$jobs"

# Linux on ARM64: cross-built, the suite run under qemu-aarch64-static (the window smoke test on its own
# Xvfb, the pictures against the native renderer), and its Debian package.
stage "ARM64 build, tests under qemu and package"
build_preset arm64 -DVARNOTEL_WERROR=ON -DVARNOTEL_REFERENCE_RENDER="$root/build/default/bin/varnotel-render"
ctest --preset arm64 -j "$jobs"
(cd build/arm64 && cpack -G DEB >/dev/null && ls ./*.deb)

# The site for the browser: the core and the backend's tests compiled to WebAssembly and run under
# node, then the page end to end in headless Chromium, its canvas checked against the pictures of
# the renderer built above.
stage "web"
build_preset web -DVARNOTEL_WERROR=ON
ctest --preset web -j "$jobs"
(cd tests/web && VARNOTEL_RENDER="$root/build/default/bin/varnotel-render" node --test)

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
build_preset asan
ctest --preset asan -j "$jobs"

stage "ThreadSanitizer"
build_preset tsan
ctest --preset tsan -j "$jobs"

# The fuzzers need clang's libFuzzer: their own build, only the fuzz targets.
stage "fuzzers"
if command -v clang++ >/dev/null 2>&1; then
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz -j "$jobs" --target varnotel_fuzz_frames varnotel_fuzz_render_script varnotel_fuzz_extended
    # Side by side: each fuzzer keeps one core busy for its set time.
    ctest --preset fuzz -j "$jobs"
else
    echo "test.sh: clang++ not found, the fuzzers are not run" >&2
fi

# varnotel.exe and the core tests cross-built for Windows, run under Wine in a prefix made for this
# run alone; then the program end to end on Xvfb, from a test of the everyday build.
stage "Windows build, its tests under Wine and varnotel.exe end to end"
WINEPREFIX="$(mktemp -d)"
export WINEPREFIX
build_preset windows -DVARNOTEL_WERROR=ON
ctest --preset windows -j "$jobs"
cmake --preset default -DVARNOTEL_WERROR=ON -DVARNOTEL_WINDOWS_PROGRAM="$root/build/windows/bin/varnotel.exe" >/dev/null
cmake --build --preset default -j "$jobs" --target varnotel_wine_window_tests
ctest --preset default -L wine
# The everyday build goes back to testing its own program only.
cmake --preset default -DVARNOTEL_WINDOWS_PROGRAM= >/dev/null
(cd build/windows && cpack >/dev/null && echo "release archive: $(ls "$root"/build/windows/varnotel-*-win64.zip)")
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
unset WINEPREFIX

stage "done"
echo "== all stages took $(($(now) - started)) s"
