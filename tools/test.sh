#!/bin/sh
# Installs what the tests need and is missing, then runs every CI stage as a CMake workflow preset,
# each in a build folder of its own (build/ci-*, build/asan, build/tsan, build/fuzz; ci-wine adds its
# one test program to ci-release's, whose compiler and options it shares): the release build with the
# whole suite and its Debian package, the portable arithmetic, Linux on ARM64 under qemu, the web site
# under node and in headless Chromium, the whole suite under AddressSanitizer with
# UndefinedBehaviorSanitizer, the tests that run threads under ThreadSanitizer, the fuzzers, the
# Windows build under Wine. Each workflow carries its whole environment (sanitizer options, parallel
# levels), so that it passes on its own as well. What CMake cannot hold stays here: lintian, and the
# downloads in dist/. Each stage prints its time.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
# A step that fails says in one line which it was and what to try; the run stops there.
give_up() {
    echo "test.sh: $1" >&2
    exit 1
}
"$root/tools/install-deps.sh" test || exit 1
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
# Runs workflow preset $1, its configure step's chatter left out, each line passed on as it comes (grep
# would hold them back in blocks when the output is a pipe, a CI log or tee); stops the run when the
# workflow fails.
workflow() {
    failed="$(mktemp)"
    { cmake --workflow --preset "$1" 2>&1 || echo "$?" >"$failed"; } | grep --line-buffered -v '^-- ' || true
    if [ -s "$failed" ]; then
        rm -f "$failed"
        give_up "stage '$stage_name' failed in cmake --workflow --preset $1, at the step above: run that command alone to try it again (a full disk, df -h ., fails any build)"
    fi
    rm -f "$failed"
}

# Warnings are errors in every ci-* preset, and only there: a user's compiler must never fail the
# build over one. The build users get is the one tested in full; ci-portable, ci-arm64 and ci-web
# compare their pictures with its renderer.
stage "release build, all its tests and Debian package"
workflow ci-release
"$root/tools/check-package.sh" build/ci-release ||
    give_up "the Debian package's check (tools/check-package.sh build/ci-release) failed: lintian's or desktop-file-validate's lines above name the fault"
stage "portable arithmetic build and tests"
workflow ci-portable
stage "ARM64 build, tests under qemu and package"
workflow ci-arm64
stage "web site, its tests under node and the page in headless Chromium"
workflow ci-web
stage "AddressSanitizer and UndefinedBehaviorSanitizer"
workflow asan
stage "ThreadSanitizer"
workflow tsan
# libFuzzer comes with clang; each fuzzer keeps one core busy for its set time, side by side.
stage "fuzzers"
workflow fuzz
# varnotel.exe and the core tests cross-built for Windows, run under Wine, and its zip; then the
# program end to end on Xvfb, from a test of its own native build.
stage "Windows build, its tests under Wine and varnotel.exe end to end"
workflow ci-windows
workflow ci-wine

# Every download a teacher needs, from the builds above, in dist/.
stage "downloads"
"$root/tools/release.sh" ||
    give_up "making the downloads (tools/release.sh) failed, for the reason above: a full disk (df -h .)?"

stage "done"
echo "== all stages took $(($(now) - started)) s"
