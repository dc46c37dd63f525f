#!/bin/bash
# Whole-drive erases on two loop devices (each over a file of SIZE_MB on /var/tmp, direct I/O on,
# so that the writes reach the disk under them rather than the page cache): both drives at once
# in one vantor-cli run, against the same two one after the other, against dd with oflag=direct
# over the same devices (bs=4M; one after the other, and both at once). One pass each: zeros for the
# comparison with dd's /dev/zero, then the default pseudorandom pass. Prints the median and the best
# of ROUNDS runs of each, in seconds and MiB/s over both drives, with the machine's load average;
# first, the best zeros erase of both drives at once against the best of two dd at once, in turns.
#
#   bench/drives_bench.sh [CLI]
#
# CLI is vantor-cli (default: build/release/src/cli/vantor-cli). Needs root for the loop devices.
# Environment: SIZE_MB (512), ROUNDS (3). Prerequisites: losetup, dd.
set -euo pipefail

root_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root_dir/bench/loop_image.sh"
cli=$(bench_cli drives_bench "$@")
require_loop_bench drives_bench "$cli" losetup dd
size_mb=${SIZE_MB:-512}
rounds=${ROUNDS:-3}

work=$(mktemp -d "/var/tmp/vantor-drives-bench-XXXXXX")
a=
b=
cleanup() {
    [ -n "$a" ] && losetup -d "$a"
    [ -n "$b" ] && losetup -d "$b"
    rm -rf "$work"
}
trap cleanup EXIT
# Written out, not sparse: the first pass must not be the file system allocating the image.
dd if=/dev/zero of="$work/a.img" bs=1M count="$size_mb" status=none
dd if=/dev/zero of="$work/b.img" bs=1M count="$size_mb" status=none
a=$(losetup --find --show --direct-io=on "$work/a.img")
b=$(losetup --find --show --direct-io=on "$work/b.img")
echo "drives_bench: $a and $b, $size_mb MiB each, direct I/O; $rounds rounds, the median shown"

now() { date +%s.%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# measure LABEL COMMAND...: runs the command ROUNDS times; prints the median time, the rate over
# both drives, the best time and the load average before the runs; the best is left in $best.
best=
measure() {
    local label=$1 times=() start load
    shift
    load=$(cut -d' ' -f1 /proc/loadavg)
    for _ in $(seq "$rounds"); do
        start=$(now)
        "$@" >/dev/null
        times+=("$(echo "$(now) - $start" | bc -l)")
    done
    local m
    m=$(printf '%s\n' "${times[@]}" | median)
    best=$(printf '%s\n' "${times[@]}" | sort -n | head -n1)
    printf '%-44s %7.2f s  %7.1f MiB/s  (best %.2f s, load %s)\n' "$label" "$m" "$(echo "2 * $size_mb / $m" | bc -l)" \
        "$best" "$load"
}

both_at_once() { "$cli" -q --no-trim --device -m "$1" "$a" "$b"; }
one_after_other() { "$cli" -q --no-trim --device -m "$1" "$a" && "$cli" -q --no-trim --device -m "$1" "$b"; }
dd_one() { dd if=/dev/zero of="$1" bs=4M count="$((size_mb / 4))" oflag=direct conv=fsync status=none; }
dd_after_other() { dd_one "$a" && dd_one "$b"; }
dd_at_once() {
    dd_one "$a" &
    local first=$!
    dd_one "$b"
    wait "$first"
}

# The yardstick: both drives at once against two dd at once, taken in turns, so that a machine
# whose load drifts (others building beside the benchmark) weighs on both alike.
paired() {
    local ours=() theirs=() start
    for _ in $(seq "$rounds"); do
        start=$(now)
        both_at_once zeros >/dev/null
        ours+=("$(echo "$(now) - $start" | bc -l)")
        start=$(now)
        dd_at_once
        theirs+=("$(echo "$(now) - $start" | bc -l)")
    done
    local a b
    a=$(printf '%s\n' "${ours[@]}" | sort -n | head -n1)
    b=$(printf '%s\n' "${theirs[@]}" | sort -n | head -n1)
    printf 'zeros, both at once, in turns with two dd: best %.2f s against %.2f s: %.2f times (load %s)\n' \
        "$a" "$b" "$(echo "$a / $b" | bc -l)" "$(cut -d' ' -f1 /proc/loadavg)"
}
paired
measure "vantor-cli zeros, both drives at once" both_at_once zeros
measure "vantor-cli zeros, one after the other" one_after_other zeros
measure "dd oflag=direct zeros, one after the other" dd_after_other
measure "dd oflag=direct zeros, both at once" dd_at_once
measure "vantor-cli random, both drives at once" both_at_once random
measure "vantor-cli random, one after the other" one_after_other random
