#!/usr/bin/env bash
# The Drives page as a normal user: a loop device is erased once an administrator consents (the
# test's polkit rule), and refused untouched, with the reason, for a user without consent.
#
#   test_drives_page_consent.sh SANDBOX POLICY HELPER INSTALLED_PATH DRIVES_PAGE_AS_USER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" != --inside ]; then
    sandbox=$1 policy=$2 helper=$3 installed=$4 program=$5
    command -v losetup >/dev/null || { echo "SKIP: losetup is missing" >&2; exit 77; }
    exec "$sandbox" "$policy" "$here/test.rules" "$helper" "$installed" -- bash "$0" --inside "$program"
fi
program=$2
work=$SANDBOX_WORK
install -m 755 "$program" "$work/drives_page_as_user"
fail() { echo "FAIL: $*" >&2; exit 1; }

# A loop device over an image full of a marker; prints its path.
marked_drive() {
    local image=$work/$1.img
    yes DRIVEMARKER | head -c 8M >"$image"
    losetup --find --show "$image"
}
markers_in() { { grep -a -c DRIVEMARKER "$work/$1.img" || true; }; }

run_as() {
    local user=$1 uid=$2 drive=$3 expect=$4
    (cd "$work" && setpriv --reuid="$uid" --regid="$uid" --clear-groups env HOME="$SANDBOX_HOME/$user" \
        QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$SANDBOX_HOME/$user" \
        VANTOR_TEST_DRIVE="$drive" VANTOR_TEST_EXPECT="$expect" "$work/drives_page_as_user")
}

status=0
refused=$(marked_drive refused)
before=$(markers_in refused)
run_as refused 4712 "$refused" refused || status=1
after=$(markers_in refused)
losetup -d "$refused"
[ "$before" -gt 0 ] && [ "$after" -eq "$before" ] || fail "the drive was touched without consent ($before markers before, $after after)"

consent=$(marked_drive consent)
run_as consent 4711 "$consent" erased || status=1
left=$(markers_in consent)
losetup -d "$consent"
[ "$left" -eq 0 ] || fail "$left markers left on the drive erased with consent"
exit $status
