#!/bin/bash
# A sparse disk image erased on a nearly full file system: 2 GiB long, 8 KiB of data at each end,
# on a loop-mounted ext4 image with about 1 MiB free. vantor-cli erases it and, with -k, keeps it
# (its holes must stay holes); GNU shred -n 1 -z and -u on a copy of it, in the same run, for
# comparison (it writes the holes, and runs out of space). The erase should take well under a
# second whatever the file's length.
# Prints the seconds of each run (the best of ROUNDS), its exit status, and the space the kept
# file takes afterwards; first, what keeping a 4 KiB file there costs (a run's fixed cost).
#
#   bench/sparse_bench.sh [CLI]
#
# CLI is vantor-cli (default: build/release/src/cli/vantor-cli under the source tree).
# Needs root for the loop device. Environment: ROUNDS (5), SIZE_MB (2048).
# Prerequisites: mkfs.ext4, losetup, dd, shred, truncate, du.
set -euo pipefail

root_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root_dir/bench/loop_image.sh"
cli=$(bench_cli sparse_bench "$@")
rounds=${ROUNDS:-5}
size_mb=${SIZE_MB:-2048}

require_loop_bench sparse_bench "$cli" mkfs.ext4 losetup dd shred truncate du
mount_loop_image vantor-sparse-bench 160 on -b 4096 -m 0

# make_disk PATH: the sparse image, its secret at both ends.
make_disk() {
    truncate -s "${size_mb}M" "$1"
    head -c 8192 /dev/urandom | dd of="$1" conv=notrunc status=none
    head -c 8192 /dev/urandom | dd of="$1" bs=8192 seek=$(( size_mb * 128 - 1 )) conv=notrunc status=none
}

# Every disk of the run first, then the file system filled up to its last MiB.
for ((round = 0; round < rounds; round++)); do
    make_disk "$mnt/erase$round.img"
    make_disk "$mnt/keep$round.img"
    make_disk "$mnt/shred$round.img"
    head -c 4096 /dev/urandom > "$mnt/small$round"
done
sync -f "$mnt"
dd if=/dev/zero of="$mnt/filler" bs=1M status=none 2>/dev/null || true
truncate -s -1M "$mnt/filler"
sync -f "$mnt"
echo "free: $(df -B1 --output=avail "$mnt" | tail -1) bytes; disk: ${size_mb} MiB with 16 KiB of data"

# timed LABEL COMMAND...: the best time of the rounds (COMMAND gets the round's number last).
timed() {
    local label=$1 best="" status=0 start end seconds round
    shift
    for ((round = 0; round < rounds; round++)); do
        start=$(date +%s.%N)
        "$@" "$round" >/dev/null 2>&1 || status=$?
        end=$(date +%s.%N)
        seconds=$(echo "$end - $start" | bc)
        if [ -z "$best" ] || [ "$(echo "$seconds < $best" | bc)" -eq 1 ]; then best=$seconds; fi
    done
    printf '%-34s %8.3f s  (last exit status %d)\n' "$label" "$best" "$status"
}

erase() { "$cli" --no-trim "$mnt/erase$1.img"; }
keep() { "$cli" --no-trim -k "$mnt/keep$1.img"; }
shred_it() { shred -n 1 -u "$mnt/shred$1.img"; }

small() { "$cli" --no-trim -k "$mnt/small$1"; }

timed "vantor-cli -k, a 4 KiB file" small
timed "vantor-cli (erase)" erase
timed "vantor-cli -k (keep)" keep
echo "kept file afterwards: $(du -B1 "$mnt/keep0.img" | cut -f1) bytes on disk, $(stat -c %s "$mnt/keep0.img") long"
timed "shred -n 1 -u" shred_it
