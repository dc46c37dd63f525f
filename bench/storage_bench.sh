#!/bin/bash
# The storage check's cost next to a one-pass erase of the same tree: vantor-bench-storage checks
# every file of a fresh copy of a FILES-file tree on a loop-mounted ext4 image (by path and on
# open descriptors), then erases the copy with the engine, and prints both times; once per round.
#
#   bench/storage_bench.sh [DRIVER]
#
# DRIVER is vantor-bench-storage (default: build/bench/vantor-bench-storage under the source
# tree). Needs root for the loop device. Environment: FILES (5000), FOLDERS (50), SIZE (4096
# bytes), ROUNDS (3), LOOP_DIO (on: a sync waits for the disk, not for the host's page cache).
set -euo pipefail

root_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
driver=$(realpath "${1:-$root_dir/build/bench/vantor-bench-storage}")
files=${FILES:-5000}
folders=${FOLDERS:-50}
size=${SIZE:-4096}
rounds=${ROUNDS:-3}
loop_dio=${LOOP_DIO:-on}

. "$root_dir/bench/loop_image.sh"
require_loop_bench storage_bench "$driver" mkfs.ext4 losetup

mount_loop_image vantor-storage-bench $(( files * (size / 1024 + 8) * 3 / 1024 + 128 )) "$loop_dio" \
    -b 4096 -E lazy_itable_init=0,lazy_journal_init=0

make_tree "$mnt/template" "$files" "$folders" "$size"

echo "tree: $(find "$mnt/template" -type f | wc -l) files of $size bytes in $folders folders, ext4 on $device (direct I/O $loop_dio)"
for ((r = 1; r <= rounds; r++)); do
    rm -rf "$mnt/run"
    cp -a "$mnt/template" "$mnt/run"
    sync
    echo "round $r:"
    "$driver" "$mnt/run" | sed 's/^/  /'
done
