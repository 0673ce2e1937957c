#!/bin/sh
# Installs what is missing, builds everything and runs every test; then runs the whole suite again
# under AddressSanitizer with UndefinedBehaviorSanitizer and under ThreadSanitizer, and the fuzzer.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
"$root/tools/install-deps.sh"

# Builds in $1 with the further cmake arguments, then runs ctest there.
build_and_test() {
    dir="$root/$1"
    shift
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600)
}

echo "== build and tests"
build_and_test build -DVARNOTEL_WERROR=ON

# Any sanitizer report ends its test with a failure. A floating-point trap is left to kill the
# process with SIGFPE, as it does in the program, rather than being turned into a report: the tests
# that expect that death then see it, and an unexpected trap still fails its test. The warnings are
# enforced by the build above; a sanitizer build only adds its own false alarms.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:handle_sigfpe=0:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:handle_sigfpe=0"
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:handle_sigfpe=0:second_deadlock_stack=1"
# System libraries that hold memory until exit are not our leaks; the suppressions name them alone,
# and print_suppressions=0 keeps the console of the program under test quiet.
export LSAN_OPTIONS="suppressions=$root/tools/lsan-suppressions.txt:print_suppressions=0"

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
build_and_test build-asan -DVARNOTEL_SANITIZE=address,undefined -DVARNOTEL_BENCH=OFF -DVARNOTEL_WERROR=OFF

echo "== ThreadSanitizer"
build_and_test build-tsan -DVARNOTEL_SANITIZE=thread -DVARNOTEL_BENCH=OFF -DVARNOTEL_WERROR=OFF

# The fuzzer needs clang's libFuzzer: its own build of the core and the fuzz target, nothing else.
echo "== fuzzer"
if command -v clang++ >/dev/null 2>&1; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVARNOTEL_SANITIZE=address,undefined -DVARNOTEL_FUZZ_COVERAGE=ON -DVARNOTEL_WERROR=OFF \
        -DVARNOTEL_WINDOW=OFF -DVARNOTEL_TOOLS=OFF -DVARNOTEL_BENCH=OFF >/dev/null
    cmake --build "$root/build-fuzz" -j "$jobs" --target varnotel_fuzz_frames
    (cd "$root/build-fuzz" && ctest --output-on-failure -L fuzz --no-tests=error)
else
    echo "test.sh: clang++ not found, the fuzzer is not run" >&2
fi
