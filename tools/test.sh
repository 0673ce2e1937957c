#!/bin/sh
# Installs what the tests need and is missing, then runs every CI stage as a CMake workflow preset,
# each in a build folder of its own (build/ci-*, build/asan, build/tsan, build/fuzz; ci-wine adds its
# one test program to ci-release's, whose compiler and options it shares): the release build with the
# whole suite and its Debian package, the portable arithmetic, Linux on ARM64 under qemu, the web site
# under node and in headless Chromium, the whole suite under AddressSanitizer with
# UndefinedBehaviorSanitizer, the tests that run threads under ThreadSanitizer, the Windows build
# under Wine, then varnotel.exe end to end with the fuzzers beside it. Each workflow carries its whole
# environment (sanitizer options, parallel levels), so that it passes on its own as well. What CMake
# cannot hold stays here: lintian, running two workflows side by side, and the downloads in dist/.
# Each stage prints its time.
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

# Runs workflow preset $1 in the background at the lowest priority, in a session of its own (so that
# stop_background reaches everything it starts), its output held in build/$1.log until
# finish_background passes it on, its exit status then in build/$1.log.status.
start_background() {
    background_preset="$1"
    background_log="$root/build/$1.log"
    background_began=$(now)
    mkdir -p "$root/build"
    rm -f "$background_log.status" "$background_log.group"
    setsid --wait sh -c 'echo "$$" >"$2.group"; nice -n 19 cmake --workflow --preset "$1" >"$2" 2>&1; echo "$?" >"$2.status"' \
        sh "$1" "$background_log" &
    background_pid=$!
}
# Waits for the background workflow, passes its output on as workflow does, and stops the run when it
# failed.
finish_background() {
    wait "$background_pid" || true
    background_pid=
    grep -v '^-- ' "$background_log" || true
    status="$(cat "$background_log.status" 2>/dev/null || echo "no status")"
    rm -f "$background_log.status" "$background_log.group"
    echo "== $background_preset, beside it, took $(($(now) - background_began)) s"
    if [ "$status" != 0 ]; then
        give_up "stage '$stage_name' failed in cmake --workflow --preset $background_preset (run beside the other), at the step above: run that command alone to try it again"
    fi
}
# Ends the background workflow and everything it started, if one runs: however the run ends, a
# failed step, Ctrl-C or a CI timeout, since its session of its own is out of reach of the terminal.
stop_background() {
    if [ -n "${background_pid:-}" ] && [ -s "$background_log.group" ]; then
        kill -TERM "-$(cat "$background_log.group")" 2>/dev/null || true
    fi
}
trap stop_background EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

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
# varnotel.exe and the core tests cross-built for Windows, run under Wine, and its zip.
stage "Windows build, its tests under Wine"
workflow ci-windows
# Then the program end to end on Xvfb, from a test of its own native build: one Wine session at a time,
# which keeps less than one core busy, most of it waiting for Wine. Beside it the fuzzers (libFuzzer
# comes with clang), built and then each keeping a core busy for its set time, side by side, at the
# lowest priority: they take what the Wine tests leave (their test time the same, 48 s, with the
# fuzzers or without), and the two together take 111 s instead of 146.
stage "varnotel.exe end to end under Wine, and the fuzzers beside it"
start_background fuzz
workflow ci-wine
finish_background

# Every download a teacher needs, from the builds above, in dist/.
stage "downloads"
"$root/tools/release.sh" ||
    give_up "making the downloads (tools/release.sh) failed, for the reason above: a full disk (df -h .)?"

stage "done"
echo "== all stages took $(($(now) - started)) s"
