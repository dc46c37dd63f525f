#!/bin/bash
# Deep trees: seconds for the engine (through its driver) to erase a chain of LEVELS nested
# folders with one small file at the bottom, next to `rm -rf` of the same chain, in the same run.
# The walk's cost must grow with the number of entries, not with the depth times the number of
# entries, and the bottom lies far beyond the system's path limit.
#
#   bench/deep_tree_bench.sh [CLI]
#
# CLI is vantor-cli (default: build/release/src/cli/vantor-cli under the source
# tree). Environment: LEVELS (10000), WHERE (the folder to work in; default a fresh tmpfs when run
# as root, so that the disk's journal is not what is measured, else $TMPDIR or /tmp), LIMIT
# (seconds the driver may take before it is stopped and reported as too slow; 600).
set -euo pipefail

root_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
driver=$(realpath "${1:-$root_dir/build/release/src/cli/vantor-cli}")
levels=${LEVELS:-10000}
limit=${LIMIT:-600}
[ -x "$driver" ] || { echo "deep_tree_bench: no vantor-cli at $driver" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vantor-deep-bench.XXXXXX")
mounted=0
cleanup() {
    rm -rf "$work/run" 2>/dev/null || true
    if [ "$mounted" = 1 ]; then umount "$work" || umount -l "$work"; fi
    rmdir "$work"
}
trap cleanup EXIT
if [ -n "${WHERE:-}" ]; then
    work_in=$WHERE
elif [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=256m tmpfs "$work" 2>/dev/null; then
    mounted=1
    work_in=$work
else
    work_in=$work
fi

# mkdir -p climbs into each folder as it goes, so it builds paths longer than the limit.
make_chain() {
    rm -rf "$work_in/run"
    mkdir "$work_in/run"
    (cd "$work_in/run" && mkdir -p "$(printf 'd/%.0s' $(seq "$levels"))")
    # The file at the bottom, written from inside the chain (its full path cannot be opened).
    (cd "$work_in/run" && for ((i = 0; i < levels; i += 500)); do
        n=$(( levels - i < 500 ? levels - i : 500 ))
        cd "$(printf 'd/%.0s' $(seq "$n"))"
    done && printf 'deep secret\n' > secret)
    sync
}

seconds() {
    local start end
    start=$(date +%s.%N)
    local status=0
    "$@" >"$work_in/out" 2>&1 || status=$?
    if [ "$status" != 0 ]; then
        echo "exit status $status$([ "$status" = 124 ] && echo ', stopped' || true): $(head -c 300 "$work_in/out")"
        return 1
    fi
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }'
}

echo "chain of $levels folders in $work_in ($(stat -f -c %T "$work_in"))"
make_chain
if t=$(seconds timeout "$limit" "$driver" --quiet --no-trim --passes 1 "$work_in/run/d"); then
    left=$([ -e "$work_in/run/d" ] && echo "; left the chain behind" || true)
    echo "  vantor-cli          $t s$left"
else
    echo "  vantor-cli          not done within $limit s ($t)"
fi
make_chain
t=$(seconds rm -rf "$work_in/run/d")
echo "  rm -rf              $t s"
