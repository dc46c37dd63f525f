#!/bin/bash
# Folder shredding speed: the engine (through its driver) against GNU shred followed by rm, and
# against srm, each destroying a fresh copy of the same tree on a loop-mounted ext4 image, in
# the same run, so that the ratios are fair. Prints files per second for each.
#
#   bench/folder_bench.sh [DRIVER]
#
# DRIVER is vantor-bench-shred (default: build/bench/vantor-bench-shred under the source tree).
# Needs root for the loop device. Environment: FILES (5000), FOLDERS (50), SIZE (4096 bytes),
# ROUNDS (1), PROFILE=1 to add a system-call summary (strace -c -f) of one more driver run.
set -euo pipefail

root_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
driver=$(realpath "${1:-$root_dir/build/bench/vantor-bench-shred}")
files=${FILES:-5000}
folders=${FOLDERS:-50}
size=${SIZE:-4096}
rounds=${ROUNDS:-1}

if [ "$(id -u)" -ne 0 ]; then
    echo "folder_bench: needs root to attach and mount a loop device" >&2
    exit 77
fi
[ -x "$driver" ] || { echo "folder_bench: no driver at $driver (build vantor-bench-shred)" >&2; exit 2; }
for tool in shred srm mkfs.ext4 losetup; do
    command -v "$tool" >/dev/null || { echo "folder_bench: $tool is not installed" >&2; exit 2; }
done

work=$(mktemp -d /var/tmp/vantor-folder-bench-XXXXXX)
device=""
cleanup() {
    mountpoint -q "$work/mnt" && umount "$work/mnt"
    [ -n "$device" ] && losetup -d "$device"
    rm -rf "$work"
}
trap cleanup EXIT

# Room for the template, one copy being shredded and the file system's own needs, with 4 KiB
# blocks so that each file is one block as on a usual disk. Inode tables and journal are
# initialised now: left to the kernel's lazy initialisation they would be written in the
# background during the first contender's run and slow down its syncs alone.
image_mb=$(( files * (size / 1024 + 8) * 3 / 1024 + 128 ))
truncate -s "${image_mb}M" "$work/disk.img"
mkfs.ext4 -q -F -b 4096 -E lazy_itable_init=0,lazy_journal_init=0 "$work/disk.img"
device=$(losetup --find --show "$work/disk.img")
mkdir "$work/mnt"
mount "$device" "$work/mnt"
mnt=$work/mnt

per_folder=$(( files / folders ))
mkdir "$mnt/template"
for ((d = 0; d < folders; d++)); do
    dir="$mnt/template/folder$d"
    mkdir "$dir"
    head -c $(( per_folder * size )) /dev/urandom | split -b "$size" -a 4 -d - "$dir/file"
done
total=$(find "$mnt/template" -type f | wc -l)

# A fresh copy of the tree, on the device before the clock starts; the image file under the loop
# device is written out too, so that no contender pays for another's leftovers.
fresh_copy() {
    rm -rf "$mnt/run"
    cp -a "$mnt/template" "$mnt/run"
    sync
}

# Runs one contender on a fresh copy; prints its files per second, or why it does not count.
measure() {
    local name=$1
    shift
    fresh_copy
    local start end
    start=$(date +%s.%N)
    if ! "$@" >"$work/out" 2>&1; then
        printf '%-26s failed: %s\n' "$name" "$(head -c 200 "$work/out")"
        return
    fi
    end=$(date +%s.%N)
    if [ -e "$mnt/run" ]; then
        printf '%-26s left %s entries behind\n' "$name" "$(find "$mnt/run" | wc -l)"
        return
    fi
    awk -v n="$total" -v s="$start" -v e="$end" -v name="$name" \
        'BEGIN { printf "%-26s %8.1f files/s  (%.2f s)\n", name, n / (e - s), e - s }'
}

run_vantor() { "$driver" --silent --passes 1 "$mnt/run"; }
run_shred() { find "$mnt/run" -type f -exec shred -u -n 1 {} + && rm -r "$mnt/run"; }
run_srm() { srm -r -l -l "$mnt/run"; }

echo "tree: $total files of $size bytes in $folders folders, ext4 on $device"
for ((r = 1; r <= rounds; r++)); do
    [ "$rounds" -gt 1 ] && echo "round $r"
    measure "vantor-bench-shred" run_vantor
    measure "find + shred -u -n 1 + rm" run_shred
    measure "srm -r -l -l" run_srm
done

if [ "${PROFILE:-0}" = 1 ] && command -v strace >/dev/null; then
    fresh_copy
    echo "system calls of one driver run (strace -c -f):"
    strace -c -f -o "$work/strace" "$driver" --silent --passes 1 "$mnt/run" >/dev/null
    head -n 25 "$work/strace"
fi
