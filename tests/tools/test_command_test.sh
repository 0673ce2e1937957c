#!/bin/sh
# Drives tools/test.sh with cmake and the scripts around it faked, its output read through a pipe as a
# CI log or `tools/test.sh | tee` reads it: a workflow's lines come out while it runs, not in a burst
# at its end (a first build is silent for minutes otherwise), CMake's configure chatter is left out,
# and a workflow that fails stops the run with one line naming its stage and the command to try again,
# the fuzzers run beside ci-wine included.
set -u
script="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

mkdir -p "$work/tree/tools" "$work/bin"
cp "$script" "$work/tree/tools/test.sh"
for helper in install-deps.sh check-package.sh release.sh; do
    printf '#!/bin/sh\nexit 0\n' >"$work/tree/tools/$helper"
done
# The fake workflow prints a line of progress; the first one then waits (at most 20 s) until the reader
# has seen it.
cat >"$work/bin/cmake" <<FAKE
#!/bin/sh
preset="\$3"
echo "-- Configuring done"
echo "progress of \$preset"
waited=0
until [ "\$preset" != ci-release ] || [ -e "$work/seen-\$preset" ]; do
    waited=\$((waited + 1))
    if [ "\$waited" -gt 200 ]; then echo "nobody saw the progress of \$preset while it ran"; break; fi
    sleep 0.1
done
[ "\$preset" != "\$FAKE_FAIL" ]
FAKE
chmod +x "$work/tree/tools"/*.sh "$work/bin/cmake"

# Runs tools/test.sh with workflow $1 failing; leaves both streams in $out and the status in $status.
run_through_pipe() {
    rm -f "$work"/seen-* "$work/status"
    { PATH="$work/bin:$PATH" FAKE_FAIL="$1" sh "$work/tree/tools/test.sh" 2>&1; echo $? >"$work/status"; } |
        while IFS= read -r line; do
            echo "$line"
            case "$line" in "progress of "*) touch "$work/seen-${line#progress of }" ;; esac
        done >"$work/out"
    out="$(cat "$work/out")"
    status="$(cat "$work/status")"
}

fail() { echo "FAIL ($case_name): $1"; echo "$out" | sed 's/^/    /'; failures=$((failures + 1)); }
expect_status() { [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"; }
has() { case "$out" in *"$1"*) ;; *) fail "no '$1' in the output" ;; esac; }
lacks() { case "$out" in *"$1"*) fail "'$1' in the output" ;; esac; }

case_name="every stage passes"
run_through_pipe none
expect_status 0
lacks "nobody saw"
lacks "-- Configuring"
has "progress of ci-wine"
has "== all stages took"

case_name="the portable stage fails"
run_through_pipe ci-portable
expect_status 1
lacks "nobody saw"
case "$(echo "$out" | tail -n 1)" in
    *"test.sh: stage 'portable arithmetic build and tests' failed in cmake --workflow --preset ci-portable"*) ;;
    *) fail "the last line does not name the stage and its command" ;;
esac
lacks "progress of ci-arm64"

# The fuzzers run beside ci-wine: their lines come out when they end, and their failure stops the run
# after ci-wine, naming them.
case_name="the fuzzers beside ci-wine fail"
run_through_pipe fuzz
expect_status 1
has "progress of fuzz"
has "progress of ci-wine"
case "$(echo "$out" | tail -n 1)" in
    *"failed in cmake --workflow --preset fuzz (run beside the other)"*) ;;
    *) fail "the last line does not name the fuzzers' workflow" ;;
esac
lacks "== all stages took"

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "test.sh: progress passed on as it comes, a failed stage named"
