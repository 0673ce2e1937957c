#!/bin/sh
# Runs a Windows program under a quiet Wine: the emulator of the Windows build's tests.
#
# usage: tools/wine-run.sh DEFAULT_PREFIX KEEPER_EXE PROGRAM.exe [ARGS...]
#        tools/wine-run.sh --stop DEFAULT_PREFIX
#
# The prefix is $WINEPREFIX when set, else DEFAULT_PREFIX; it is made on first use. Wine's first
# process of a session starts its helper processes, which keep the standard output of whoever started
# them, so a test runner waits for them (about 2.6 s a test). Here wineboot starts the session with
# its output on /dev/null and a long-lived keeper program holds it open, so every test finds the
# helpers already running.
# --stop ends the keeper (by the PID it left in the prefix) and the session's wineserver.
set -eu

if [ "${1:-}" = "--stop" ]; then
    export WINEPREFIX="${WINEPREFIX:-$2}"
    pidfile="$WINEPREFIX/varnotel-keeper.pid"
    if [ -f "$pidfile" ]; then
        kill "$(cat "$pidfile")" 2>/dev/null || true
        rm -f "$pidfile"
    fi
    wineserver -k 2>/dev/null || true
    exit 0
fi

export WINEPREFIX="${WINEPREFIX:-$1}"
keeper="$2"
shift 2
export WINEDEBUG="${WINEDEBUG:--all}"
# No .NET or Internet Explorer runtime: neither is needed, and Wine would offer to download them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

mkdir -p "$WINEPREFIX"
pidfile="$WINEPREFIX/varnotel-keeper.pid"
(
    # One test at a time makes the prefix and starts the session.
    flock 9
    if ! { [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; }; then
        # wineboot makes the prefix if need be and starts the helpers with nothing to hold open;
        # the keeper, started while they still run, keeps the session up. Neither holds the lock.
        status=0
        wineboot -i </dev/null >/dev/null 2>&1 9>&- || status=$?
        if [ "$status" -ne 0 ]; then
            echo "wine-run.sh: wineboot -i failed (status $status) in $WINEPREFIX; run it there to see why" >&2
            exit "$status"
        fi
        setsid wine "$keeper" </dev/null >/dev/null 2>&1 9>&- &
        echo $! >"$pidfile"
    fi
) 9>"$WINEPREFIX/varnotel-run.lock"
exec wine "$@"
