#!/bin/bash
# Folder shredding speed: the engine (through vantor-cli) against GNU shred followed by rm, and
# against srm, each destroying a fresh copy of the same tree on a loop-mounted ext4 image, in
# the same run, so that the ratios are fair. Prints files per second for each.
#
#   bench/folder_bench.sh [CLI]
#
# CLI is vantor-cli (default: build/release/src/cli/vantor-cli under the source tree).
# Needs root for the loop device. Environment: FILES (5000), FOLDERS (50), SIZE (4096 bytes),
# ROUNDS (3: every contender runs once a round, in turns, and its best round is printed, since
# the disk is shared), LOOP_DIO (on: the loop device writes straight to its backing file, so that
# a sync waits for the disk and not for the host's page cache), CLI_ARGS (more vantor-cli options,
# e.g. --jobs 64), PEERS (0: vantor-cli alone, for the 50,000-file run), PROFILE=1 to add a wall-clock
# system-call summary (strace -c -w -f) of one more vantor-cli run. Every round is printed with the
# machine's load when it started: figures taken on a busy machine are not comparable with others.
# srm comes with Debian's package secure-delete; without it that contender is skipped, and said so.
set -euo pipefail

root_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root_dir/bench/loop_image.sh"
cli=$(bench_cli folder_bench "$@")
files=${FILES:-5000}
folders=${FOLDERS:-50}
size=${SIZE:-4096}
rounds=${ROUNDS:-3}
loop_dio=${LOOP_DIO:-on}

require_loop_bench folder_bench "$cli" shred mkfs.ext4 losetup
[ -x /usr/bin/time ] || { echo "folder_bench: /usr/bin/time is missing (apt-get install time)" >&2; exit 2; }

# Room for the template, one copy being shredded and the file system's own needs, with 4 KiB
# blocks so that each file is one block as on a usual disk. Inode tables and journal are
# initialised now: left to the kernel's lazy initialisation they would be written in the
# background during the first contender's run and slow down its syncs alone.
mount_loop_image vantor-folder-bench $(( files * (size / 1024 + 8) * 3 / 1024 + 128 )) "$loop_dio" \
    -b 4096 -E lazy_itable_init=0,lazy_journal_init=0

make_tree "$mnt/template" "$files" "$folders" "$size"
total=$(find "$mnt/template" -type f | wc -l)

# A fresh copy of the tree, on the device before the clock starts; the image file under the loop
# device is written out too, so that no contender pays for another's leftovers.
fresh_copy() {
    rm -rf "$mnt/run"
    cp -a "$mnt/template" "$mnt/run"
    sync
}

declare -A best=()
declare -A rounds_of=()

# Runs one contender on a fresh copy and keeps its fastest round; a contender that fails or
# leaves anything behind is reported and does not count.
measure() {
    local name=$1
    shift
    fresh_copy
    local start end load
    load=$(load_now)
    start=$(date +%s.%N)
    if ! "$@" >"$work/out" 2>&1; then
        echo "$name failed: $(head -c 200 "$work/out")" >&2
        return
    fi
    end=$(date +%s.%N)
    if [ -e "$mnt/run" ]; then
        echo "$name left $(find "$mnt/run" | wc -l) entries behind" >&2
        return
    fi
    local seconds
    seconds=$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')
    rounds_of[$name]="${rounds_of[$name]:-} $(printf '%.2f' "$seconds") s (load $load),"
    if [ -z "${best[$name]+set}" ] || awk -v a="$seconds" -v b="${best[$name]}" 'BEGIN { exit !(a < b) }'; then
        best[$name]=$seconds
    fi
}

# No trim: the other programs do not trim, and a trim measures the device, not the erase.
# CLI_ARGS: more options for vantor-cli (e.g. --jobs 1 to compare with one file at a time).
peak_kb=0
run_vantor() {
    /usr/bin/time -f %M -o "$work/rss" "$cli" --no-trim --passes 1 ${CLI_ARGS:-} "$mnt/run" || return
    local kb
    kb=$(tail -n 1 "$work/rss")
    if [ "$kb" -gt "$peak_kb" ]; then peak_kb=$kb; fi
}
run_shred() { find "$mnt/run" -type f -exec shred -u -n 1 {} + && rm -r "$mnt/run"; }
run_srm() { srm -r -l -l "$mnt/run"; }

# What vantor-cli is to be against each peer: times as fast, in the same run.
declare -A goal=(["find + shred -u -n 1 + rm"]=25 ["srm -r -l -l"]=10)
names=("vantor-cli" "find + shred -u -n 1 + rm")
runners=(run_vantor run_shred)
if command -v srm >/dev/null; then
    names+=("srm -r -l -l")
    runners+=(run_srm)
else
    echo "srm -r -l -l: skipped: srm is not installed (apt-get install secure-delete)" >&2
fi
if [ "${PEERS:-1}" = 0 ]; then
    names=("vantor-cli")
    runners=(run_vantor)
fi
echo "tree: $total files of $size bytes in $folders folders, ext4 on $device (direct I/O $loop_dio)"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
for ((r = 0; r < rounds; r++)); do
    # Each round starts with another contender, so that none always runs at the same moment.
    for ((k = 0; k < ${#names[@]}; k++)); do
        i=$(( (r + k) % ${#names[@]} ))
        measure "${names[$i]}" "${runners[$i]}"
    done
done
echo "best of $rounds rounds:"
for name in "${names[@]}"; do
    if [ -n "${best[$name]+set}" ]; then
        awk -v n="$total" -v s="${best[$name]}" -v name="$name" \
            'BEGIN { printf "  %-26s %8.1f files/s  (%.2f s)\n", name, n / s, s }'
        echo "    rounds:${rounds_of[$name]%,}"
    else
        printf '  %-26s no valid round\n' "$name"
    fi
done

echo "peak resident memory of vantor-cli: $(( peak_kb / 1024 )) MiB"
if [ -n "${best[vantor-cli]+set}" ]; then
    for name in "${names[@]:1}"; do
        [ -n "${best[$name]+set}" ] && awk -v v="${best[vantor-cli]}" -v o="${best[$name]}" -v name="$name" \
            -v goal="${goal[$name]}" 'BEGIN { printf "  vantor-cli is %.1f times as fast as %s (goal %d or more)\n", o / v, name, goal }'
    done
fi
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

if [ "${PROFILE:-0}" = 1 ] && command -v strace >/dev/null; then
    fresh_copy
    echo "system calls of one vantor-cli run, wall-clock time (strace -c -w -f):"
    strace -c -w -f -o "$work/strace" "$cli" --no-trim --passes 1 "$mnt/run" >/dev/null
    head -n 25 "$work/strace"
fi
