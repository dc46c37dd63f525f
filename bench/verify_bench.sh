#!/bin/bash
# What reading the last pass back costs: a one-pass pseudorandom erase of a 1 GiB file in place,
# with the last pass verified (vantor-bench-verify times the read back itself) and without
# (vantor-cli --keep), next to dd reading the same file with iflag=direct, in turns, on a
# loop-mounted ext4 image; then the peak memory of a verified run. The read back should cost no
# more than dd's read plus a tenth.
#
#   bench/verify_bench.sh [CLI]
#
# CLI is vantor-cli (default: build/release/src/cli/vantor-cli under the source tree; the
# vantor-bench-verify of the same build is used with it). Needs root for the loop device.
# Environment: ROUNDS (7).
# Prerequisites: GNU time as /usr/bin/time (Debian package "time"), mkfs.ext4, losetup, dd, bc.
set -euo pipefail

root_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root_dir/bench/loop_image.sh"
cli=$(bench_cli verify_bench "$@")
[ "$(id -u)" -eq 0 ] || { echo "verify_bench: needs root for the loop device" >&2; exit 1; }
rounds=${ROUNDS:-7}
driver=$(dirname "$cli")/../../bench/vantor-bench-verify  # built beside the vantor-cli measured
[ -x "$driver" ] || { echo "verify_bench: $driver is not built" >&2; exit 1; }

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
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Every round writes the pass before anything is read, so that the read back and dd both start on
# a device that has just taken 1 GiB: the read back is timed inside vantor-bench-verify, from the
# start of the verification to the end of the erase; dd reads right after an unverified erase.
echo "verify_bench: 1 GiB file on ext4 over $dev (direct I/O on), $rounds rounds"
: > "$work/ratios"; : > "$work/plain"; : > "$work/verified"; : > "$work/readback"; : > "$work/dd"
for round in $(seq 1 "$rounds"); do
    start=$(date +%s.%N)
    timings=$("$driver" "$work/mnt/f")
    verified=$(echo "$(date +%s.%N) - $start" | bc -l)
    readback=$(awk '/^read-back/ {print $2}' <<< "$timings")
    plain=$(seconds "$cli" --no-trim --keep --passes 1 -q "$work/mnt/f")
    read=$(seconds dd if="$work/mnt/f" of=/dev/null bs=1M iflag=direct)
    ratio=$(echo "$readback / $read" | bc -l)
    printf 'round %d: erase %.2f s, erase + verify %.2f s, of which the read back %.2f s; dd read %.2f s (%.2f of dd)\n' \
        "$round" "$plain" "$verified" "$readback" "$read" "$ratio"
    echo "$ratio" >> "$work/ratios"; echo "$plain" >> "$work/plain"; echo "$verified" >> "$work/verified"
    echo "$readback" >> "$work/readback"; echo "$read" >> "$work/dd"
done
# The disk is shared: a round's figures carry whatever else it was doing, so the medians are given.
printf 'median of %d rounds: erase %.2f s, erase + verify %.2f s, read back %.2f s, dd read %.2f s; read back / dd %.2f (target 1.1 or less)\n' \
    "$rounds" "$(median < "$work/plain")" "$(median < "$work/verified")" "$(median < "$work/readback")" \
    "$(median < "$work/dd")" "$(median < "$work/ratios")"
/usr/bin/time -v "$cli" --no-trim --keep --passes 1 --verify -q "$work/mnt/f" 2>&1 |
    awk '/Maximum resident/ {printf "peak resident memory of a verified run: %d KiB (target under 32 MiB)\n", $6}'
