#!/bin/bash
# Overwrite speed and memory: the engine (through vantor-cli) overwriting a 2 GiB file on a
# loop-mounted ext4 image with one and with three pseudorandom passes, next to dd writing zeros
# over it with O_DIRECT (4 MiB blocks, with and without a final fdatasync) and GNU shred making one
# and three passes over it, in the same run. The floor of one pass is dd's with fdatasync, since
# every Vantor pass ends on the device: the target is within 1.05 times its time.
# Prints MB/s per pass for each and the peak resident memory of vantor-cli's runs, then the ways
# of putting a pass on the device timed against each other (vantor-bench-write-through, found
# in the build's bench folder).
#
#   bench/overwrite_bench.sh [CLI]
#
# CLI is vantor-cli (default: build/release/src/cli/vantor-cli under the source tree).
# Needs root for the loop device. Environment: SIZE_MB (2048), ROUNDS (3: every tool runs once a
# round and its best round is printed, since the disk is shared), LOOP_DIO (on: the loop device
# writes straight to its backing file, so that every figure is the disk's and not the host's page
# cache; off: a buffered loop device, where dd's figure stops at the host's memory while the
# tools that sync per pass wait for the disk).
# Prerequisites: GNU time as /usr/bin/time (Debian package "time"), mkfs.ext4, losetup, dd, shred.
set -euo pipefail

root_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root_dir/bench/loop_image.sh"
cli=$(bench_cli overwrite_bench "$@")
size_mb=${SIZE_MB:-2048}
rounds=${ROUNDS:-3}
loop_dio=${LOOP_DIO:-on}

require_loop_bench overwrite_bench "$cli" mkfs.ext4 losetup dd shred
[ -x /usr/bin/time ] || { echo "overwrite_bench: /usr/bin/time is missing (apt-get install time)" >&2; exit 2; }

# The file plus a fifth for the file system's own needs.
mount_loop_image vantor-overwrite-bench $(( size_mb * 6 / 5 )) "$loop_dio"
file=$mnt/item.bin
dd if=/dev/zero of="$file" bs=1M count="$size_mb" conv=fsync status=none
bytes=$(stat -c %s "$file")

now() { date +%s.%N; }
rate() { awk -v b="$bytes" -v p="$1" -v s="$2" 'BEGIN { printf "%.1f", b * p / 1e6 / s }'; }

declare -A best_seconds=() passes_of=()
order=()
peak_kb=0

# record NAME PASSES SECONDS: keeps the fastest round of each run.
record() {
    local name=$1 passes=$2 seconds=$3
    if [ -z "${passes_of[$name]+set}" ]; then
        order+=("$name")
        passes_of[$name]=$passes
        best_seconds[$name]=$seconds
    elif awk -v a="$seconds" -v b="${best_seconds[$name]}" 'BEGIN { exit !(a < b) }'; then
        best_seconds[$name]=$seconds
    fi
}

run_cli() {
    local passes=$1 start end kb
    start=$(now)
    # No terminal on stderr, so no progress line: the figure is the engine's own.
    /usr/bin/time -f %M -o "$work/rss" "$cli" --method random --passes "$passes" --keep "$file" \
        > "$work/cli.out" 2> "$work/cli.err" \
        || { echo "overwrite_bench: vantor-cli failed:" >&2; cat "$work/cli.err" >&2; exit 1; }
    end=$(now)
    kb=$(tail -n 1 "$work/rss")
    [ "$kb" -gt "$peak_kb" ] && peak_kb=$kb
    record "vantor --passes $passes" "$passes" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')"
}

run_other() {
    local name=$1 passes=$2 start end
    shift 2
    start=$(now)
    "$@" > /dev/null 2>&1
    end=$(now)
    record "$name" "$passes" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')"
}

echo "overwrite_bench: $(( bytes / 1048576 )) MiB file on ext4 over $device (direct I/O $loop_dio), best of $rounds rounds"
for ((r = 1; r <= rounds; r++)); do
    run_cli 1
    run_cli 3
    run_other "dd zeros oflag=direct" 1 dd if=/dev/zero of="$file" bs=4M count="$(( size_mb / 4 ))" oflag=direct conv=notrunc
    # dd's pass ends in the device's write cache; the same pass flushed out as every Vantor pass is:
    run_other "dd + fdatasync" 1 dd if=/dev/zero of="$file" bs=4M count="$(( size_mb / 4 ))" oflag=direct conv=notrunc,fdatasync
    run_other "shred -n 1" 1 shred -n 1 "$file"
    run_other "shred -n 3" 3 shred -n 3 "$file"
done

per_pass() { rate "${passes_of[$1]}" "${best_seconds[$1]}"; }
printf '\n%-24s %6s %9s %14s\n' "run" "passes" "seconds" "MB/s per pass"
for name in "${order[@]}"; do
    printf '%-24s %6s %9.2f %14s\n' "$name" "${passes_of[$name]}" "${best_seconds[$name]}" "$(per_pass "$name")"
done
printf '\npeak resident memory of vantor-cli: %d KiB (%.1f MiB; target under 32 MiB)\n' "$peak_kb" \
    "$(awk -v k="$peak_kb" 'BEGIN { print k / 1024 }')"

dd_rate=$(per_pass "dd zeros oflag=direct")
dd_sync_rate=$(per_pass "dd + fdatasync")
for passes in 1 3; do
    vantor=$(per_pass "vantor --passes $passes")
    shred=$(per_pass "shred -n $passes")
    awk -v v="$vantor" -v d="$dd_rate" -v ds="$dd_sync_rate" -v s="$shred" -v p="$passes" 'BEGIN {
        printf "vantor, %d pass(es): %.2f of dd per pass; its time %.3f times dd + fdatasync (target 1.05 or less); %.2f of shred -n %d (target 1 or more)\n",
            p, v / d, ds / v, v / s, p }'
done

write_through=$(dirname "$cli")/../../bench/vantor-bench-write-through
if [ -x "$write_through" ]; then
    echo
    echo "ways of putting one pass on the device, best of $rounds rounds:"
    "$write_through" "$file" 1 "$rounds"
fi
