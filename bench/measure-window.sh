#!/bin/bash
# Runs the real varnotel under Xvfb and prints its frame rate, frame period, CPU use and peak memory.
#
# usage: bench/measure-window.sh [path/to/varnotel or path/to/varnotel.exe] [seconds]
#
# The program takes no arguments and prints nothing, so frames are counted from outside: every frame
# of the program's main thread ends in exactly one clock_nanosleep (the 4 ms pause), and nothing else
# on that thread sleeps while no key is pending. A .exe runs under Wine (in $WINEPREFIX, or in a
# prefix made for this run), whose Sleep is one pselect6 with a timeout and nothing else: that call
# is counted instead. The kernel's syscall tracepoints, read by perf, time
# each pause's entry and exit without stopping the program; where perf cannot read them, strace
# attached to the main thread alone does the same at the price of two stops per frame (said in the
# output). CPU time is the whole process's (every thread), from /proc/PID/stat over the same window;
# peak memory is VmHWM from /proc/PID/status.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-}"
seconds="${2:-10}"
if [ -z "$program" ]; then
    for candidate in "$root/build/release/bin/varnotel" "$root/build/default/bin/varnotel"; do
        if [ -x "$candidate" ]; then program="$candidate"; break; fi
    done
fi
if [ -z "$program" ] || [ ! -x "$program" ]; then
    echo "measure-window: no varnotel program found; build the varnotel target or pass its path" >&2
    exit 2
fi
for tool in Xvfb xdotool awk; do
    command -v "$tool" >/dev/null || { echo "measure-window: $tool is missing" >&2; exit 2; }
done

work="$(mktemp -d)"
pause_call=clock_nanosleep
launcher=()
case "$program" in
    *.exe)
        command -v wine >/dev/null || { echo "measure-window: wine is missing" >&2; exit 2; }
        pause_call=pselect6
        launcher=(wine)
        export WINEPREFIX="${WINEPREFIX:-$work/wine-prefix}"
        export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
        ;;
esac
xvfb_pid=""
program_pid=""
tracer_pid=""
# Every process this script started is ended, however it ends.
cleanup() {
    for pid in "$tracer_pid" "$program_pid" "$xvfb_pid"; do
        [ -n "$pid" ] || continue
        if kill -0 "$pid" 2>/dev/null; then
            kill -TERM "$pid" 2>/dev/null || true
            for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
            kill -KILL "$pid" 2>/dev/null || true
        fi
        wait "$pid" 2>/dev/null || true
    done
    if [ ${#launcher[@]} -gt 0 ]; then wineserver -k 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb picks a free display number itself and writes it to descriptor 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "measure-window: Xvfb failed:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
    sleep 0.1
done
[ -s "$work/display" ] || { echo "measure-window: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

# A Wine session starts on the display it first meets: this server's, before the program.
if [ ${#launcher[@]} -gt 0 ]; then
    wineserver -k 2>/dev/null || true
    wineboot -i </dev/null >/dev/null 2>&1
fi
"${launcher[@]}" "$program" >"$work/program.out" 2>"$work/program.err" &
program_pid=$!
if ! window="$(timeout 10 xdotool search --sync --name '^VARNOTEL$' | head -n1)" || [ -z "$window" ]; then
    echo "measure-window: the VARNOTEL window did not appear" >&2
    cat "$work/program.err" >&2
    exit 1
fi
# Past the start-up: the first frames, the first repaints, the shared-memory image.
sleep 1

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# "tid name ticks" for each thread alive now; the name sits in parentheses and may hold spaces.
thread_ticks() {
    for stat in /proc/"$1"/task/*/stat; do
        sed -E 's/^([0-9]+) \((.*)\) [A-Za-z] (([^ ]+ ){10})([0-9]+) ([0-9]+).*/\1 \2 \5 \6/' "$stat" 2>/dev/null |
            awk '{ print $1, $2, $(NF - 1) + $NF }'
    done
}
now_ns() { date +%s%N; }

method=""
program_pid_measured=$program_pid
start_ns=$(now_ns)
program_ticks0=$(cpu_ticks "$program_pid")
thread_ticks "$program_pid" >"$work/threads0"
xvfb_ticks0=$(cpu_ticks "$xvfb_pid")
if perf record -q -e "syscalls:sys_enter_$pause_call" -e "syscalls:sys_exit_$pause_call" \
        -p "$program_pid" -o "$work/perf.data" -- sleep "$seconds" >"$work/perf.log" 2>&1; then
    method="perf syscall tracepoints (the program is not stopped)"
    # One line per event of the main thread: time in seconds, then 1 for an entry or 0 for an exit.
    perf script -i "$work/perf.data" -F tid,time,event 2>/dev/null |
        awk -v main="$program_pid" '$1 == main { sub(":", "", $2); print $2, ($3 ~ /enter/) ? 1 : 0 }' >"$work/events"
else
    method="strace attached to the main thread (two stops per frame add to the period)"
    timeout -s INT "$seconds" strace -p "$program_pid" -ttt -T -e "trace=$pause_call" -o "$work/strace.log" \
        2>"$work/strace.err" &
    tracer_pid=$!
    wait "$tracer_pid" || true
    tracer_pid=""
    # "1702.123456 clock_nanosleep(...) = 0 <0.004062>" becomes an entry and an exit.
    awk -v call="$pause_call" '$0 ~ call "\\(" && /<[0-9.]+>$/ { d = $NF; gsub(/[<>]/, "", d); print $1, 1; printf "%.6f 0\n", $1 + d }' \
        "$work/strace.log" >"$work/events"
fi
end_ns=$(now_ns)
program_ticks1=$(cpu_ticks "$program_pid")
thread_ticks "$program_pid" >"$work/threads1"
xvfb_ticks1=$(cpu_ticks "$xvfb_pid")
hwm_kib=$(awk '/^VmHWM:/ { print $2 }' "/proc/$program_pid/status")
rss_kib=$(awk '/^VmRSS:/ { print $2 }' "/proc/$program_pid/status")
threads=$(awk '/^Threads:/ { print $2 }' "/proc/$program_pid/status")

# Esc ends the program the way a user would; its exit code says whether it ran to a clean end.
xdotool windowfocus --sync "$window" key Escape 2>/dev/null || true
exit_code="(still running after Esc; ended by SIGTERM)"
for _ in $(seq 50); do
    if ! kill -0 "$program_pid" 2>/dev/null; then
        wait "$program_pid" && exit_code=0 || exit_code=$?
        program_pid=""
        break
    fi
    sleep 0.1
done

tick_hz=$(getconf CLK_TCK)
awk -v method="$method" -v seconds="$seconds" -v start="$start_ns" -v end="$end_ns" \
    -v p0="$program_ticks0" -v p1="$program_ticks1" -v x0="$xvfb_ticks0" -v x1="$xvfb_ticks1" -v hz="$tick_hz" \
    -v hwm="$hwm_kib" -v rss="$rss_kib" -v threads="$threads" -v code="$exit_code" -v prog="$program" \
    -v threads0="$work/threads0" -v threads1="$work/threads1" -v main="$program_pid_measured" '
    function sort(a, n,    i, j, t) { for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t } }
    function pct(a, n, p,    k) { k = int(p * (n - 1) + 0.5) + 1; return a[k] }
    # Pair each entry with the exit after it; an exit before the first entry belongs to no frame.
    $2 == 1 { enter[++n] = $1; next }
    $2 == 0 && n > 0 && !(n in leave) { leave[n] = $1 }
    END {
        if (n < 3) { print "measure-window: too few pauses seen (" n ")" > "/dev/stderr"; exit 1 }
        for (i = 1; i < n; i++) {
            period[i] = (enter[i + 1] - enter[i]) * 1000
            sleep_ms[i] = (leave[i] - enter[i]) * 1000
            work[i] = (enter[i + 1] - leave[i]) * 1000
        }
        m = n - 1
        sort(period, m); sort(sleep_ms, m); sort(work, m)
        span = enter[n] - enter[1]
        wall = (end - start) / 1e9
        printf "program         %s\n", prog
        printf "frames counted  by %s\n", method
        printf "window          %.2f s of pauses, %d frames\n", span, n
        printf "frames/second   %.1f\n", m / span
        printf "frame period    median %.3f ms, 95th percentile %.3f ms, max %.3f ms\n", pct(period, m, 0.5), pct(period, m, 0.95), period[m]
        printf "  beyond 4 ms   median %.3f ms\n", pct(period, m, 0.5) - 4
        printf "  the pause     median %.3f ms (asked 4 ms; overshoot %.3f ms)\n", pct(sleep_ms, m, 0.5), pct(sleep_ms, m, 0.5) - 4
        printf "  the rest      median %.3f ms, 95th percentile %.3f ms (mouse to clear, on the main thread)\n", pct(work, m, 0.5), pct(work, m, 0.95)
        printf "CPU, program    %.1f %% of one core (all %d threads, %.2f s wall)\n", (p1 - p0) / hz / wall * 100, threads, wall
        while ((getline line < threads1) > 0) {
            split(line, f, " ")
            before = 0
            while ((getline old < threads0) > 0) { split(old, g, " "); if (g[1] == f[1]) before = g[3] }
            close(threads0)
            printf "  thread %-7s %.1f %% (%s%s)\n", f[1], (f[3] - before) / hz / wall * 100, f[2], f[1] == main ? ", the frame loop" : ""
        }
        printf "CPU, Xvfb       %.1f %% of one core\n", (x1 - x0) / hz / wall * 100
        printf "peak RSS        %.1f MiB (VmHWM); now %.1f MiB\n", hwm / 1024, rss / 1024
        printf "exit after Esc  %s\n", code
    }' "$work/events"
