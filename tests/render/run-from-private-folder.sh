#!/bin/sh
# Runs the output-file tests that start varnotel-render as another user with the program in a folder
# only its owner may enter, as in a clone in root's home (mode 700): those runs must still reach it.
# Arguments: the program, then the test program (behind its emulator, if any).
set -eu
program="$1"
shift
private="$(mktemp -d)"
trap 'rm -rf "$private"' EXIT
mkdir "$private/clone"
chmod 700 "$private" "$private/clone"
cp "$program" "$private/clone/varnotel-render"
log="$private/log"
status=0
VARNOTEL_RENDER_PROGRAM="$private/clone/varnotel-render" "$@" --gtest_filter='RenderOutputFiles.*UserMayNot*' \
    >"$log" 2>&1 || status=$?
cat "$log"
if [ "$status" -ne 0 ]; then exit "$status"; fi
# A filter that matched nothing would pass as well.
if ! grep -q '^\[  PASSED  \] 3 tests' "$log"; then
    echo "run-from-private-folder.sh: expected the 3 tests of a user who may not write to run and pass" >&2
    exit 1
fi
