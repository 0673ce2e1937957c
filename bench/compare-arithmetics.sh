#!/bin/sh
# A frame with each extended arithmetic side by side: the benchmark built with the native x87
# arithmetic and the one built with the portable integer form, run in turns so that both see the same
# machine, then each frame benchmark's median CPU time and the portable/native ratio.
#   bench/compare-arithmetics.sh [NATIVE_BENCH [PORTABLE_BENCH [ROUNDS]]]
set -eu
native="${1:-build/default/bench/varnotel_bench}"
portable="${2:-build/portable/bench/varnotel_bench}"
rounds="${3:-5}"
filter="${VARNOTEL_BENCH_FILTER:-^(RebuildImageTable|DrawReflectedPaths|FrameComputation|RunOneFrame)/}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

round=1
while [ "$round" -le "$rounds" ]; do
    # The order alternates, so that neither form always runs first on a warm or a cold machine.
    if [ $((round % 2)) -eq 1 ]; then order="native portable"; else order="portable native"; fi
    for form in $order; do
        if [ "$form" = native ]; then program="$native"; else program="$portable"; fi
        "$program" --benchmark_filter="$filter" >"$work/$form-$round.txt" 2>/dev/null
    done
    round=$((round + 1))
done

# The console table's rows: name, time, unit, CPU time, unit, iterations, counters.
for form in native portable; do
    cat "$work/$form"-*.txt | awk -v form="$form" '$1 ~ /^(RebuildImageTable|DrawReflectedPaths|FrameComputation|RunOneFrame)\// && $5 == "us" { print form, $1, $4 }'
done | sort -k2,2 -k1,1 -k3,3g | awk '
    function flush(   m) {
        if (name == "") return
        m = count % 2 ? times[(count + 1) / 2] : (times[count / 2] + times[count / 2 + 1]) / 2
        median[form, name] = m
        names[name] = 1
    }
    { if ($1 != form || $2 != name) { flush(); form = $1; name = $2; count = 0 } times[++count] = $3 }
    END {
        flush()
        printf "%-36s %12s %12s %10s\n", "benchmark (median CPU time)", "native us", "portable us", "ratio"
        for (n in names) printf "%-36s %12.2f %12.2f %9.2f x\n", n, median["native", n], median["portable", n], median["portable", n] / median["native", n]
    }' | sort
echo "($rounds rounds of each, taken in turns)"
