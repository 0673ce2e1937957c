#!/bin/sh
# Two builds of varnotel-render set side by side, byte for byte: the reference (the native x87
# arithmetic) and the build under test (the portable arithmetic, here or on another processor under an
# emulator). COUNT scripts from a generator with a fixed START, after a few fixed ones: the pointer
# anywhere in 16 bits, both points on walls and in corners, Shift and Ctrl, keys. Each script's last
# picture as PNG (every tenth: all its frames as GIF) and its table of paths must be the same (the
# picture holds every pixel --dots would list, so the same picture is the same dots); so must the
# picture of the mirrored rooms, the impulse response and the clap of the fixed scripts and of every
# tenth generated one. Those three cost a script ten times its picture (a 1600 x 900 Cairo picture, a
# convolution of some 30,000 samples), and under an emulator five times that again; the path lengths
# they are made from are in every script's table. Scripts FIRST to LAST - 1 of that sequence (the
# fixed ones are 0 to 4), so that the sequence may be shared out among processes:
#   compare-output-bytes.sh REFERENCE WORK_DIR START FIRST LAST RENDER_COMMAND...
set -eu
reference="$1"
work="$2"
start="$3"
first="$4"
last="$5"
shift 5
if [ "$first" -ge "$last" ]; then
    echo "compare-output-bytes.sh: no script from $first to $last - 1" >&2
    exit 2
fi
mkdir -p "$work"
rm -f "$work"/*

# Script number $1 on standard output; its frame count on the first line as "# frames N".
script() {
    awk -v start="$start" -v n="$1" '
    function pick(list,   parts, k) { k = split(list, parts, " "); return parts[1 + int(rand() * k)] }
    # A pointer position: anywhere in 16 bits, on a wall, in a corner, inside, or one pixel off the surface.
    function place(   kind) {
        kind = int(rand() * 6)
        if (kind == 0) return int(rand() * 65536) " " int(rand() * 65536)
        if (kind == 1) return pick("0 799") " " int(rand() * 600)
        if (kind == 2) return int(rand() * 800) " " pick("0 599")
        if (kind == 3) return pick("0 799") " " pick("0 599")
        if (kind == 4) return int(rand() * 800) " " int(rand() * 600)
        return pick("0 1 798 799 800 65535") " " pick("0 1 598 599 600 65535")
    }
    BEGIN {
        srand(start * 1000 + n)
        # The fixed cases first: the defaults, both points on one wall, both in one corner, the far
        # pointer, a left click in column 0 that puts the defaults back.
        if (n == 0) { print "# frames 11"; exit }
        if (n == 1) { print "# frames 3"; print "1 mouse 799 300 1"; print "2 mouse 799 300 2"; exit }
        if (n == 2) { print "# frames 3"; print "1 mouse 0 0 1"; print "2 mouse 0 0 18"; exit }
        if (n == 3) { print "# frames 2"; print "1 mouse 65535 65535 2"; exit }
        if (n == 4) { print "# frames 4"; print "1 mouse 400 300 1"; print "2 mouse 0 200 1"; print "3 mouse 5 5 0"; exit }
        frames = 1 + int(rand() * 8)
        print "# frames " frames
        events = 1 + int(rand() * 6)
        for (e = 0; e < events; ++e) {
            frame = 1 + int(rand() * frames)
            if (rand() < 0.2) {
                key = pick("32 65 97 107 13 8 255 1")
                print frame " key " key
            } else {
                # button codes: left, right, middle, both, and with Shift (8) and Ctrl (16)
                print frame " mouse " place() " " pick("0 1 2 3 4 5 9 17 24 25 10 18 26 8 16 1 2")
            }
        }
    }'
}

# Runs one build ("$@" after the output prefix $1) on script $2 for $3 frames; $4 is png or gif, $5
# "explained" when the mirrored rooms and the two sounds are made too.
render() {
    out="$1"
    file="$2"
    frames="$3"
    picture="$4"
    explained="$5"
    shift 5
    if [ "$explained" = explained ]; then
        "$@" --script "$file" --frames "$frames" --"$picture" "$out.$picture" --table --lattice "$out.lattice" \
            --impulse "$out.impulse" --wav "$out.wav" >"$out.table"
    else
        "$@" --script "$file" --frames "$frames" --"$picture" "$out.$picture" --table >"$out.table"
    fi
}

failures=0
outputs=0
n=$first
while [ "$n" -lt "$last" ]; do
    file="$work/script-$n.txt"
    script "$n" >"$file"
    frames=$(sed -n '1s/# frames //p' "$file")
    picture=png
    if [ $((n % 10)) -eq 0 ]; then picture=gif; fi
    explained=plain
    kinds="$picture table"
    if [ "$n" -lt 5 ] || [ $((n % 10)) -eq 5 ]; then
        explained=explained
        kinds="$kinds lattice impulse wav"
    fi
    render "$work/reference-$n" "$file" "$frames" "$picture" "$explained" "$reference"
    render "$work/tested-$n" "$file" "$frames" "$picture" "$explained" "$@"
    for kind in $kinds; do
        outputs=$((outputs + 1))
        if ! cmp -s "$work/reference-$n.$kind" "$work/tested-$n.$kind"; then
            failures=$((failures + 1))
            echo "script $n ($frames frames), $kind differs:" >&2
            sed 's/^/    /' "$file" >&2
        fi
    done
    rm -f "$work/reference-$n".* "$work/tested-$n".*
    n=$((n + 1))
done
echo "scripts $first to $((last - 1)), $outputs outputs compared, $failures different"
[ "$failures" -eq 0 ]
