#!/usr/bin/env bash
# Runs a command inside a private mount namespace with its own system bus and polkit daemon, the
# test's polkit actions and rules in place of the system's, and two test users that exist only
# there. Nothing of the machine's own configuration is changed.
#
#   polkit_sandbox.sh POLICY RULES HELPER INSTALLED_PATH -- COMMAND [ARGS...]
#
# POLICY is an actions file to add to the system's; RULES a .rules file that replaces every rule;
# HELPER the built helper, shown at INSTALLED_PATH (the path its policy names) through an overlay.
# Inside, the users vantor-consent (uid 4711) and vantor-refused (uid 4712) exist, with homes under
# $SANDBOX_HOME. Exit status 77 (the test is skipped) with the reason on stderr when the sandbox
# cannot be made here.
set -euo pipefail

skip() { echo "SKIP: $*" >&2; exit 77; }

if [ "${1:-}" != --inside ]; then
    [ "$(id -u)" -eq 0 ] || skip "a private system bus and polkit daemon need root"
    for tool in unshare dbus-daemon pkexec setpriv; do
        command -v "$tool" >/dev/null || skip "$tool is missing (scripts/common.sh installs it)"
    done
    [ -x /usr/lib/polkit-1/polkitd ] || skip "polkitd is missing (scripts/common.sh installs the package polkitd)"
    [ -f /usr/share/dbus-1/system.conf ] || skip "the system bus configuration is missing"
    exec unshare --mount --propagation private "$0" --inside "$@"
fi
shift
policy=$1 rules=$2 helper=$3 installed=$4
shift 5  # POLICY RULES HELPER INSTALLED_PATH --

work=$(mktemp -d /tmp/vantor-polkit.XXXXXX)
chmod 755 "$work"
cleanup() {
    set +e
    [ -n "${bus_pid:-}" ] && kill "$bus_pid" 2>/dev/null || true
    [ -n "${polkit_pid:-}" ] && kill "$polkit_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    [ -n "${above:-}" ] && umount -l "$above" 2>/dev/null
    # Whatever the test mounted under the work folder goes with it.
    findmnt -R -n -o TARGET --target "$work" | grep "^$work/" | sort -r | xargs -r -n1 umount -l 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Users that exist in this namespace only.
cp /etc/passwd "$work/passwd"
cp /etc/group "$work/group"
export SANDBOX_HOME=$work/home
mkdir -p "$SANDBOX_HOME/consent" "$SANDBOX_HOME/refused"
echo "vantor-consent:x:4711:4711::$SANDBOX_HOME/consent:/bin/sh" >>"$work/passwd"
echo "vantor-refused:x:4712:4712::$SANDBOX_HOME/refused:/bin/sh" >>"$work/passwd"
echo "vantor-consent:x:4711:" >>"$work/group"
echo "vantor-refused:x:4712:" >>"$work/group"
chown 4711:4711 "$SANDBOX_HOME/consent"
chown 4712:4712 "$SANDBOX_HOME/refused"
mount --bind "$work/passwd" /etc/passwd
mount --bind "$work/group" /etc/group

# The test's actions beside the system's, and its rules alone.
mkdir -p "$work/actions" "$work/rules" "$work/no-rules"
cp /usr/share/polkit-1/actions/*.policy "$work/actions/" 2>/dev/null || true
cp "$policy" "$work/actions/"
cp "$rules" "$work/rules/50-test.rules"
chmod -R a+rX "$work/actions" "$work/rules" "$work/no-rules"
mount --bind "$work/actions" /usr/share/polkit-1/actions
mkdir -p /etc/polkit-1/rules.d
mount --bind "$work/rules" /etc/polkit-1/rules.d
[ -d /usr/share/polkit-1/rules.d ] && mount --bind "$work/no-rules" /usr/share/polkit-1/rules.d

# The helper where its policy names it, and where the programs look for it: an overlay on the
# system folder above it, in this namespace only.
above=$(dirname "$(dirname "$installed")")
mkdir -p "$work/overlay"
mount -t tmpfs -o mode=755 tmpfs "$work/overlay"
mkdir -p "$work/overlay/upper" "$work/overlay/work"
mount -t overlay overlay -o "lowerdir=$above,upperdir=$work/overlay/upper,workdir=$work/overlay/work" "$above" ||
    skip "an overlay on $above cannot be mounted here"
mkdir -p "$(dirname "$installed")"
install -m 755 "$helper" "$installed"

# The bus at the standard socket path: pkexec is setuid and ignores DBUS_SYSTEM_BUS_ADDRESS.
mkdir -p /run/dbus
mount -t tmpfs -o mode=755 tmpfs /run/dbus
dbus-daemon --system --nofork --nopidfile &
bus_pid=$!
for _ in $(seq 100); do [ -S /run/dbus/system_bus_socket ] && break; sleep 0.05; done
[ -S /run/dbus/system_bus_socket ] || skip "the private system bus did not start"
/usr/lib/polkit-1/polkitd --no-debug >"$work/polkitd.log" 2>&1 &
polkit_pid=$!
for _ in $(seq 100); do
    dbus-send --system --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        string:org.freedesktop.PolicyKit1 2>/dev/null | grep -q "boolean true" && break
    sleep 0.05
done
dbus-send --system --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.PolicyKit1 2>/dev/null | grep -q "boolean true" ||
    { cat "$work/polkitd.log" >&2; skip "the private polkit daemon did not start"; }

export SANDBOX_WORK=$work
set +e
"$@"
status=$?
set -e
exit $status
