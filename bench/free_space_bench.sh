#!/bin/bash
# Free-space wipe speed and memory:
#  1. filling 1 GiB of free space on a loop-mounted ext4 image (one pseudorandom pass, through the
#     driver) next to dd writing the same amount of zeros into one file there with a final
#     fdatasync (then deleting it), as the fill files are synced before they are deleted; the two
#     take turns ROUNDS times and the best of each is kept, since the disk is shared;
#  2. the name phase on a 2 GiB ext4 image, with its journal checkpoint, and with the journal
#     pushed round instead (as for a user who may not checkpoint, or XFS);
#  3. the peak resident memory of the driver (/usr/bin/time -v) and how long the file system
#     stayed full.
#
#   bench/free_space_bench.sh [DRIVER]
#
# DRIVER is vantor-bench-free-space (default: build/bench/vantor-bench-free-space under the source
# tree; build/release/bench/... works as well). Needs root for the loop device. Environment:
# ROUNDS (3), LOOP_DIO (on: the loop device writes straight to its backing file, so that the figures are the
# disk's and not the host's page cache). Every round is printed with the machine's load when it
# started: figures taken on a busy machine are not comparable with others.
# Prerequisites: GNU time as /usr/bin/time (Debian package "time"), mkfs.ext4, losetup, dd.
set -euo pipefail

root_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
driver=$(realpath "${1:-$root_dir/build/bench/vantor-bench-free-space}")
loop_dio=${LOOP_DIO:-on}
rounds=${ROUNDS:-3}

. "$root_dir/bench/loop_image.sh"
require_loop_bench free_space_bench "$driver" mkfs.ext4 losetup dd
[ -x /usr/bin/time ] || { echo "free_space_bench: /usr/bin/time is missing (apt-get install time)" >&2; exit 2; }

now() { date +%s.%N; }
field() { awk -v k="$1" '$1 == k { print $2 }' "$2"; }

# 1 GiB free: the image is a little larger for the file system's own blocks; the rest is taken
# by a file that stays, so that the fill meets a file system that is in use.
mount_loop_image vantor-free-space-bench 1200 "$loop_dio"
free_kb=$(df -k --output=avail "$mnt" | tail -n 1)
fallocate -l $(( (free_kb - 1048576) * 1024 )) "$mnt/in-use.bin"
sync
free_bytes=$(stat -f -c '%f %S' "$mnt" | awk '{ print $1 * $2 }')

best_fill=""
best_dd=""
fill_rounds=""
dd_rounds=""
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
for ((r = 1; r <= rounds; r++)); do
    load=$(load_now)
    /usr/bin/time -v -o "$work/time" "$driver" "$mnt" 1 > "$work/out.$r"
    grep -q '^outcome done' "$work/out.$r" || { echo "free_space_bench: the wipe failed:" >&2; cat "$work/out.$r" >&2; exit 1; }
    written=$(field bytes_written "$work/out.$r")
    fill_seconds=$(field fill_seconds "$work/out.$r")
    fill_rounds="$fill_rounds $fill_seconds s (load $load),"
    kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time")
    [ "${peak_kb:-0}" -lt "$kb" ] && peak_kb=$kb
    if [ -z "$best_fill" ] || awk -v a="$fill_seconds" -v b="$(field fill_seconds "$work/out.$best_fill")" 'BEGIN { exit !(a < b) }'; then
        best_fill=$r
    fi

    # The fill also takes the clusters ext4 keeps in reserve, which dd cannot: dd writes what it
    # may (up to the same amount), and the two are compared by rate.
    avail_mb=$(( $(df -k --output=avail "$mnt" | tail -n 1) / 1024 ))
    dd_mb=$(( written / 1048576 < avail_mb - 8 ? written / 1048576 : avail_mb - 8 ))
    load=$(load_now)
    start=$(now)
    dd if=/dev/zero of="$mnt/dd.bin" bs=1M count="$dd_mb" conv=fdatasync status=none
    rm "$mnt/dd.bin"
    end=$(now)
    seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
    dd_rounds="$dd_rounds $(printf '%.3f' "$seconds") s (load $load),"
    if [ -z "$best_dd" ] || awk -v a="$seconds" -v b="$best_dd" 'BEGIN { exit !(a < b) }'; then best_dd=$seconds; fi
    sync
done
cp "$work/out.$best_fill" "$work/out"
written=$(field bytes_written "$work/out")
fill_seconds=$(field fill_seconds "$work/out")
dd_seconds=$best_dd

echo "free_space_bench: ext4 over $device (direct I/O $loop_dio), $(( free_bytes / 1048576 )) MiB free, best of $rounds rounds"
awk -v w="$written" -v f="$fill_seconds" -v dw="$(( dd_mb * 1048576 ))" -v d="$dd_seconds" 'BEGIN {
    printf "fill (one pseudorandom pass, synced, deleted): %6.0f MiB %8.2f s  %7.1f MB/s\n", w / 1048576, f, w / 1e6 / f
    printf "dd zeros + fdatasync, then deleted:            %6.0f MiB %8.2f s  %7.1f MB/s\n", dw / 1048576, d, dw / 1e6 / d
    printf "fill / dd, time for the same bytes: %.2f (target 1.2 or less)\n", (dw / d) / (w / f) }'
echo "  fill rounds:${fill_rounds%,}"
echo "  dd rounds:  ${dd_rounds%,}"
echo "file system full for $(field seconds_full "$work/out") s of the fill"
echo "whole wipe: $(field total_seconds "$work/out") s (names $(field names_seconds "$work/out") s)"
# dd cannot take ext4's reserve: its time is scaled to the bytes the fill wrote.
awk -v t="$(field total_seconds "$work/out")" -v w="$written" -v dw="$(( dd_mb * 1048576 ))" -v d="$dd_seconds" 'BEGIN {
    printf "whole wipe / dd fill of the same space: %.2f (target 1.3 or less)\n", t / (d * w / dw) }'
printf 'peak resident memory of the driver: %d KiB (%.1f MiB; target under 32 MiB)\n' "$peak_kb" \
    "$(awk -v k="$peak_kb" 'BEGIN { print k / 1024 }')"
echo "load average after the fill rounds: $(cut -d' ' -f1-3 /proc/loadavg)"
unmount_loop_image
trap - EXIT

# The name phase on 2 GiB.
mount_loop_image vantor-free-space-bench 2048 "$loop_dio"
for mode in checkpoint push; do
    push=0
    [ "$mode" = push ] && push=1
    load=$(load_now)
    VANTOR_BENCH_PUSH_JOURNAL=$push /usr/bin/time -v -o "$work/time" "$driver" "$mnt" 1 > "$work/out"
    grep -q '^outcome done' "$work/out" || { echo "free_space_bench: the wipe failed:" >&2; cat "$work/out" >&2; exit 1; }
    echo "2 GiB ext4, journal $mode: names $(awk '$1 == "names_created" { print $2 }' "$work/out"), journal rounds $(field journal_rounds "$work/out"), name phase $(field names_seconds "$work/out") s, fill $(field fill_seconds "$work/out") s, full for $(field seconds_full "$work/out") s, peak $(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time") KiB (load $load)"
done
