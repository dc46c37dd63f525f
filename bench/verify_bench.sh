#!/bin/bash
# What reading the last pass back costs: vantor-cli overwriting a 1 GiB file in place with one
# pseudorandom pass, without and with --verify, next to dd reading the same file with
# iflag=direct, in turns, on a loop-mounted ext4 image; then the peak memory of a verified run.
# The read back should cost no more than dd's read plus a tenth.
#
#   bench/verify_bench.sh [CLI]
#
# CLI is vantor-cli (default: build/release/src/cli/vantor-cli under the source tree). Needs
# root for the loop device. Environment: ROUNDS (3).
# Prerequisites: GNU time as /usr/bin/time (Debian package "time"), mkfs.ext4, losetup, dd, bc.
set -euo pipefail

root_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root_dir/bench/loop_image.sh"
cli=$(bench_cli verify_bench "$@")
[ "$(id -u)" -eq 0 ] || { echo "verify_bench: needs root for the loop device" >&2; exit 1; }
rounds=${ROUNDS:-3}

work=$(mktemp -d "${TMPDIR:-/var/tmp}/vantor-verify-bench-XXXXXX")
dev=
cleanup() {
    mountpoint -q "$work/mnt" && umount "$work/mnt"
    [ -n "$dev" ] && losetup -d "$dev"
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/mnt"
truncate -s 1400M "$work/img"
mkfs.ext4 -q -F "$work/img"
dev=$(losetup --find --show --direct-io=on "$work/img")
mount "$dev" "$work/mnt"
head -c 1G /dev/zero > "$work/mnt/f"
sync

seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}

echo "verify_bench: 1 GiB file on ext4 over $dev (direct I/O on), $rounds rounds"
best_plain=999999 best_verified=999999 best_read=999999
less() { [ "$(echo "$1 < $2" | bc -l)" = 1 ]; }
for round in $(seq 1 "$rounds"); do
    plain=$(seconds "$cli" --no-trim --keep --passes 1 -q "$work/mnt/f")
    verified=$(seconds "$cli" --no-trim --keep --passes 1 --verify -q "$work/mnt/f")
    read=$(seconds dd if="$work/mnt/f" of=/dev/null bs=1M iflag=direct)
    printf 'round %d: erase %.2f s, erase + verify %.2f s, read back %.2f s, dd read %.2f s (%.2f of dd)\n' \
        "$round" "$plain" "$verified" "$(echo "$verified - $plain" | bc -l)" "$read" \
        "$(echo "($verified - $plain) / $read" | bc -l)"
    less "$plain" "$best_plain" && best_plain=$plain
    less "$verified" "$best_verified" && best_verified=$verified
    less "$read" "$best_read" && best_read=$read
done
# Each figure is its best round, as in the other benchmarks: the disk is shared, and the read back
# is the difference of two runs, so one round's figure carries the noise of both.
printf 'best of %d rounds: erase %.2f s, erase + verify %.2f s, read back %.2f s, dd read %.2f s: %.2f of dd (target 1.1 or less)\n' \
    "$rounds" "$best_plain" "$best_verified" "$(echo "$best_verified - $best_plain" | bc -l)" "$best_read" \
    "$(echo "($best_verified - $best_plain) / $best_read" | bc -l)"
/usr/bin/time -v "$cli" --no-trim --keep --passes 1 --verify -q "$work/mnt/f" 2>&1 |
    awk '/Maximum resident/ {printf "peak resident memory of a verified run: %d KiB (target under 32 MiB)\n", $6}'
