#!/usr/bin/env bash
# A normal user's erase of a 200-name tree on an ext4 image: with the privileged helper's consent
# not one name is left on the raw image; without it the names stay and the erase says why.
#
#   test_user_erase_names.sh SANDBOX POLICY HELPER INSTALLED_PATH VANTOR_CLI
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" != --inside ]; then
    sandbox=$1 policy=$2 helper=$3 installed=$4 cli=$5
    for tool in mkfs.ext4 losetup; do
        command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing" >&2; exit 77; }
    done
    exec "$sandbox" "$policy" "$here/test.rules" "$helper" "$installed" -- bash ${VANTOR_TRACE:+-x} "$0" --inside "$cli"
fi
cli=$2
work=$SANDBOX_WORK
install -m 755 "$cli" "$work/vantor-cli"
fail() { echo "FAIL: $*" >&2; exit 1; }

# One run as `user`: a fresh image, the tree made and put home (a remount checkpoints the
# journal), erased by the user; prints the names left on the raw image, and the erase's output
# goes to $work/out.
names_left_after_erase_by() {
    local user=$1 uid=$2
    local image=$work/fs.img mnt=$work/mnt
    rm -f "$image"
    truncate -s 64M "$image"
    mkfs.ext4 -q -F "$image"
    mkdir -p "$mnt"
    mount -o loop "$image" "$mnt"
    # The user's own folder: the tree's folder is the user's to remove.
    mkdir "$mnt/home"
    chown "$uid:$uid" "$mnt/home"
    setpriv --reuid="$uid" --regid="$uid" --clear-groups bash -c '
        mkdir "$1"
        for d in 1 2 3 4; do
            mkdir "$1/folder$d"
            for f in $(seq -w 1 50); do
                echo "data $d $f" >"$1/folder$d/vantorsecret${d}x$f"
            done
        done' _ "$mnt/home/tree"
    umount "$mnt"
    mount -o loop "$image" "$mnt"
    [ "$(grep -a -o 'vantorsecret[0-9]x[0-9][0-9]' "$image" | sort -u | wc -l)" -eq 200 ] ||
        fail "the tree's 200 names are not on the image before the erase"
    set +e
    (cd "$work" && setpriv --reuid="$uid" --regid="$uid" --clear-groups env HOME="$SANDBOX_HOME/$user" \
        "$work/vantor-cli" -v "$mnt/home/tree") >"$work/out" 2>&1
    status=$?
    set -e
    [ -e "$mnt/home/tree" ] && fail "the tree is still there"
    umount "$mnt"
    echo "exit status $status" >>"$work/out"
    { grep -a -o 'vantorsecret[0-9]x[0-9][0-9]' "$image" || true; } | sort -u | wc -l
}

left=$(names_left_after_erase_by consent 4711)
cat "$work/out"
grep -q "exit status 0" "$work/out" || fail "the erase with consent did not succeed"
grep -q "names may remain" "$work/out" && fail "the erase with consent says names may remain"
[ "$left" -eq 0 ] || fail "$left of 200 names left on the image after the erase with consent"
echo "with consent: 0 of 200 names left"

left=$(names_left_after_erase_by refused 4712)
cat "$work/out"
grep -q "names may remain.*the administrator's consent was not given" "$work/out" ||
    fail "the erase without consent does not say why names may remain"
[ "$left" -gt 0 ] || fail "without consent no name was left: the image does not keep names, so the test shows nothing"
echo "without consent: $left of 200 names left, and the erase says why"
