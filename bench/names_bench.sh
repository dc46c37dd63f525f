#!/bin/bash
# The cost of an erase's name step and of its trim, next to the erase itself: vantor-bench-names
# erases a fresh copy of a FILES-file tree in FOLDERS folders on a loop-mounted ext4 image, with
# the name step off, with it on (the default), and with it on and the freed blocks trimmed; each
# in turn once a round, and the best round of each is printed with its share of the erase.
#
#   bench/names_bench.sh [DRIVER]
#
# DRIVER is vantor-bench-names (default: build/release/bench/vantor-bench-names under the source
# tree). Needs root for the loop device and the journal checkpoint. Environment: FILES (5000),
# FOLDERS (50), SIZE (4096 bytes), ROUNDS (3), LOOP_DIO (on: a sync waits for the disk, not for
# the host's page cache).
set -euo pipefail

root_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
driver=$(realpath "${1:-$root_dir/build/release/bench/vantor-bench-names}")
files=${FILES:-5000}
folders=${FOLDERS:-50}
size=${SIZE:-4096}
rounds=${ROUNDS:-3}
loop_dio=${LOOP_DIO:-on}

. "$root_dir/bench/loop_image.sh"
require_loop_bench names_bench "$driver" mkfs.ext4 losetup

mount_loop_image vantor-names-bench $(( files * (size / 1024 + 8) * 3 / 1024 + 128 )) "$loop_dio" \
    -b 4096 -E lazy_itable_init=0,lazy_journal_init=0
make_tree "$mnt/template" "$files" "$folders" "$size"
echo "tree: $(find "$mnt/template" -type f | wc -l) files of $size bytes in $folders folders, ext4 on $device (direct I/O $loop_dio)"

# The disk and the two cores are shared: each figure is given as the best and the median round.
declare -A times
configs=("off off" "on off" "on on")
for ((r = 1; r <= rounds; r++)); do
    for config in "${configs[@]}"; do
        rm -rf "$mnt/run"
        cp -a "$mnt/template" "$mnt/run"
        sync
        read -r names trim <<<"$config"
        result=$("$driver" "$mnt/run" "$names" "$trim")
        echo "round $r: names $names, trim $trim: $result"
        times[$config]+="${result%% *} "
    done
done
summary() {  # LABEL SECONDS...: the best and the median
    local label=$1
    shift
    printf '%s\n' "$@" | sort -g | awk -v label="$label" '{ t[NR] = $1 } END {
        median = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
        printf "%-34s best %7.3f s, median %7.3f s\n", label, t[1], median
    }'
}
# shellcheck disable=SC2086
{
    summary "erase without the name step:" ${times["off off"]}
    summary "erase with the name step:" ${times["on off"]}
    summary "erase with the name step and trim:" ${times["on on"]}
}
