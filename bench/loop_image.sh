# Sourced by the benchmarks that run on a loop-mounted ext4 image: their prerequisite checks, the
# image's set-up and teardown, and the tree they work on. The caller runs under set -euo pipefail.

# bench_cli NAME [CLI]: the vantor-cli to measure (default: the release build's), made absolute;
# usage or a missing program ends the script with 2. Call it as cli=$(bench_cli NAME "$@").
bench_cli() {
    local name=$1 cli
    shift
    if [ $# -gt 1 ] || [ "${1:-}" = -h ] || [ "${1:-}" = --help ]; then
        echo "usage: bench/$name.sh [CLI]" >&2
        echo "  CLI: the vantor-cli program (default: build/release/src/cli/vantor-cli)" >&2
        exit 2
    fi
    cli=${1:-$root_dir/build/release/src/cli/vantor-cli}
    [ -x "$cli" ] || { echo "$name: $cli is not an executable program (build it, or name it)" >&2; exit 2; }
    realpath "$cli"
}

# require_loop_bench NAME CLI TOOL...: root, an executable vantor-cli and every tool, or the
# script ends (77 when it cannot run here without root, 2 when something is missing).
require_loop_bench() {
    local name=$1 cli=$2 tool
    shift 2
    if [ "$(id -u)" -ne 0 ]; then
        echo "$name: needs root to attach and mount a loop device" >&2
        exit 77
    fi
    [ -x "$cli" ] || { echo "$name: no vantor-cli at $cli (build the vantor-cli target)" >&2; exit 2; }
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "$name: $tool is not installed" >&2; exit 2; }
    done
}

# mount_loop_image PREFIX MEGABYTES DIRECT_IO [MKFS_OPTION...]: sets work (a fresh folder under
# /var/tmp named after PREFIX), device (the loop device over $work/disk.img, an ext4 image of
# MEGABYTES, with its direct I/O on or off) and mnt (where it is mounted, $work/mnt). All of it
# is unmounted, detached and removed when the script exits.
mount_loop_image() {
    local prefix=$1 megabytes=$2 direct_io=$3
    shift 3
    work=$(mktemp -d "/var/tmp/$prefix-XXXXXX")
    device=""
    trap unmount_loop_image EXIT
    truncate -s "${megabytes}M" "$work/disk.img"
    mkfs.ext4 -q -F "$@" "$work/disk.img"
    device=$(losetup --find --show --direct-io="$direct_io" "$work/disk.img")
    mkdir "$work/mnt"
    mount "$device" "$work/mnt"
    mnt=$work/mnt
}

unmount_loop_image() {
    mountpoint -q "$work/mnt" && umount "$work/mnt"
    [ -n "$device" ] && losetup -d "$device"
    rm -rf "$work"
}

# make_tree DIR FILES FOLDERS SIZE: DIR with FOLDERS folders holding FILES files of SIZE bytes of
# random data between them.
make_tree() {
    local dir=$1 files=$2 folders=$3 size=$4 d
    local per_folder=$(( files / folders ))
    mkdir "$dir"
    for ((d = 0; d < folders; d++)); do
        mkdir "$dir/folder$d"
        head -c $(( per_folder * size )) /dev/urandom | split -b "$size" -a 4 -d - "$dir/folder$d/file"
    done
}

# load_now: the machine's load average over the last minute and how idle its processors were over
# the half second before, to print beside a figure: other work on the machine slows the
# contenders unequally (one-file-at-a-time syncs suffer most). The load average also counts the
# previous contender's threads that waited for the disk, for a minute after they ended; the idle
# share shows whether anything still runs.
load_now() {
    local before after
    before=$(head -n 1 /proc/stat)
    sleep 0.5
    after=$(head -n 1 /proc/stat)
    awk -v b="$before" -v a="$after" -v load="$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN {
        n = split(b, x, " "); split(a, y, " ")
        for (i = 2; i <= n; i++) total += y[i] - x[i]
        idle = (y[5] - x[5]) + (y[6] - x[6])
        share = total > 0 ? 100 * idle / total : 100
        printf "%s, %d%% idle", load, share
    }'
}
