#!/bin/bash
# The drive's own erase on emulated drives, in one QEMU guest boot: a stock Debian kernel with a
# small initramfs that holds vantor-cli and the libraries it needs. QEMU's NVMe controller really
# zeroes a namespace on Format NVM and offers no sanitize; its SATA disk has no security feature
# set; its SCSI disk answers FORMAT UNIT with success and erases nothing; a disk set to ignore
# discards takes them and keeps its data. Each disk is an image on the host, filled with a marker
# before the boot, so what the guest's vantor-cli says (and its record) is checked against what the
# image holds.
#
#   tests/guest/firmware_guest.sh VANTOR_CLI
#
# Exits 77 (skipped) with the reason when QEMU, the kernel package or root is missing. The kernel
# is fetched once with apt-get download into VANTOR_GUEST_CACHE (default /var/tmp/vantor-guest);
# VANTOR_GUEST_LOG=FILE keeps the guest's console.
set -euo pipefail

cli=${1:?usage: firmware_guest.sh VANTOR_CLI}
cache=${VANTOR_GUEST_CACHE:-/var/tmp/vantor-guest}
skip() { echo "SKIPPED: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "needs root (the kernel package is unpacked and its modules read as root)"
command -v qemu-system-x86_64 >/dev/null || skip "qemu-system-x86_64 is not installed (Debian package qemu-system-x86)"
busybox=$(command -v busybox || true)
[ -n "$busybox" ] && file -L "$busybox" | grep -q 'statically linked' || skip "no static busybox (Debian package busybox-static)"
command -v dpkg-deb >/dev/null && command -v apt-get >/dev/null || skip "dpkg-deb or apt-get is missing"

# ---- the kernel, once ----------------------------------------------------------------------------
mkdir -p "$cache"
kernel=$(ls "$cache"/kernel/boot/vmlinuz-* 2>/dev/null | head -n1 || true)
if [ -z "$kernel" ]; then
    package=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ { print $2; exit }')
    [ -n "$package" ] || skip "apt knows no linux-image-amd64 (run apt-get update)"
    (cd "$cache" && apt-get download "$package" >/dev/null 2>&1) || skip "apt-get download $package failed"
    dpkg-deb -x "$cache"/"$package"_*.deb "$cache/kernel"
    rm -f "$cache"/"$package"_*.deb
    kernel=$(ls "$cache"/kernel/boot/vmlinuz-* | head -n1)
fi
release=${kernel##*/vmlinuz-}
modules="$cache/kernel/lib/modules/$release"

work=$(mktemp -d /var/tmp/vantor-guest-run-XXXXXX)
trap 'rm -rf "$work"' EXIT

# ---- the initramfs -------------------------------------------------------------------------------
root="$work/root"
mkdir -p "$root"/{bin,dev,proc,sys,tmp,modules}
cp "$busybox" "$root/bin/busybox"
cp "$cli" "$root/bin/vantor-cli"
# The program's libraries where the dynamic loader looks for them.
ldd "$cli" | awk '/=> \// { print $3 } /^\t\/lib|^\t\/usr/ { print $1 }' | sort -u | while read -r lib; do
    mkdir -p "$root$(dirname "$lib")"
    cp -L "$lib" "$root$lib"
done
# Modules in the order they load: each one's dependencies before it.
declare -A loaded=()
order=()
add_module() {
    local name=$1 file dep
    [ -n "${loaded[$name]:-}" ] && return
    loaded[$name]=1
    file=$(find "$modules/kernel" -name "$name.ko" -o -name "${name//_/-}.ko" | head -n1)
    [ -n "$file" ] || return 0  # built into the kernel
    for dep in $(modinfo -F depends "$file" | tr ',' ' '); do add_module "$dep"; done
    cp "$file" "$root/modules/"
    order+=("$(basename "$file")")
}
command -v modinfo >/dev/null || skip "modinfo is missing (Debian package kmod)"
for module in virtio_pci nvme ahci virtio_scsi sd_mod; do add_module "$module"; done
printf '%s\n' "${order[@]}" >"$root/modules/order"

cat >"$root/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
for m in $(cat /modules/order); do insmod /modules/$m 2>/dev/null; done
# The disks appear as their drivers probe them.
for i in $(seq 50); do
    [ -b /dev/nvme0n1 ] && [ -b /dev/nvme1n1 ] && [ -b /dev/sda ] && [ -b /dev/sdb ] && [ -b /dev/sdc ] && break
    sleep 0.2
done
ls /dev/nvme*n1 /dev/sd? >/dev/console
# Which sd is which: by serial, as the host named them.
disk() { for d in /sys/block/sd?; do grep -q "$1" $d/device/vpd_pg80 2>/dev/null && echo /dev/${d##*/} && return; \
    [ "$(cat $d/device/model 2>/dev/null | tr -d ' ')" = "$1" ] && echo /dev/${d##*/} && return; done; }
run() {
    name=$1; shift
    echo "CASE-BEGIN $name"
    vantor-cli --json "$@"
    echo "CASE-END $name $?"
}
run nvme-format --device --firmware --report /tmp/record.json /dev/nvme0n1
echo "CASE-BEGIN record"; cat /tmp/record.json; echo; echo "CASE-END record 0"
run nvme-sanitize --device --firmware=sanitize-block /dev/nvme1n1
run nvme-dry-run --dry-run --device --firmware /dev/nvme1n1
run ata --device --firmware "$(disk VANTORATA)"
run ata-security --device --firmware=security-erase "$(disk VANTORATA)"
run scsi-format-unit --device --firmware=format-unit "$(disk VANTORSCSI)"
run discard-ignored --device --finish discard --verify "$(disk VANTORDISC)"
sync
echo GUEST-DONE
poweroff -f
INIT
chmod +x "$root/init"
(cd "$root" && find . | "$busybox" cpio -o -H newc 2>/dev/null) >"$work/initramfs.cpio"

# ---- the disks -----------------------------------------------------------------------------------
mib=64
marked() { yes "VANTOR-MARKER-$1-" | head -c $((mib << 20)) || true; }
marker() { marked "$1" >"$work/$1.img"; }
for disk in nvme0 nvme1 ata scsi disc; do marker "$disk"; done

start=$(date +%s)
timeout 300 qemu-system-x86_64 -machine q35 -accel tcg -smp 1 -m 512 -nographic -no-reboot \
    -kernel "$kernel" -initrd "$work/initramfs.cpio" -append "console=ttyS0 quiet panic=-1" \
    -drive file="$work/nvme0.img",if=none,id=n0,format=raw -device nvme,serial=VANTORN0,drive=n0 \
    -drive file="$work/nvme1.img",if=none,id=n1,format=raw -device nvme,serial=VANTORN1,drive=n1 \
    -drive file="$work/ata.img",if=none,id=a0,format=raw -device ide-hd,drive=a0,bus=ide.0,model=VANTORATA \
    -device virtio-scsi-pci,id=scsi \
    -drive file="$work/scsi.img",if=none,id=s0,format=raw -device scsi-hd,drive=s0,bus=scsi.0,serial=VANTORSCSI \
    -drive file="$work/disc.img",if=none,id=s1,format=raw,discard=ignore \
    -device scsi-hd,drive=s1,bus=scsi.0,serial=VANTORDISC \
    </dev/null >"$work/console.log" 2>&1 || true
echo "guest: $(($(date +%s) - start)) s"
tr -d '\r' <"$work/console.log" >"$work/console.txt"
# VANTOR_GUEST_LOG=FILE keeps what the guest printed.
[ -z "${VANTOR_GUEST_LOG:-}" ] || cp "$work/console.txt" "$VANTOR_GUEST_LOG"
grep -q GUEST-DONE "$work/console.txt" || { cat "$work/console.txt"; echo "FAIL: the guest did not finish"; exit 1; }

# ---- what the guest said, and what the images hold -----------------------------------------------
failures=0
case_output() { sed -n "/^CASE-BEGIN $1\$/,/^CASE-END $1 /p" "$work/console.txt"; }
expect() {  # NAME EXIT PATTERN...: the case ended with EXIT and its output holds every PATTERN
    local name=$1 exit=$2 out
    shift 2
    out=$(case_output "$name")
    if ! grep -q "^CASE-END $name $exit\$" <<<"$out"; then
        echo "FAIL: $name: exit status, wanted $exit"; echo "$out"; failures=$((failures + 1)); return
    fi
    for pattern in "$@"; do
        grep -q -- "$pattern" <<<"$out" || { echo "FAIL: $name: no '$pattern'"; echo "$out"; failures=$((failures + 1)); return; }
    done
    echo "ok: $name"
}
image_zero() { cmp -s -n $((mib << 20)) "$work/$1.img" /dev/zero; }
untouched() { marked "$1" | cmp -s - "$work/$1.img"; }

expect nvme-format 0 '"command":"NVMe Format NVM (user data erase)"' '"read_back_held":true' '"category":"Purge"' '"storage":"in place"'
expect record 0 '"firmware_erase"' '"drive_reported": *"success' '"read_back_held": *true' '"category": *"Purge"' \
    '"technique": *"NVMe Format NVM (user data erase)"' '"result": *"verified: '
image_zero nvme0 && echo "ok: the host's image of the formatted drive is all zeros" ||
    { echo "FAIL: the formatted drive's image holds more than zeros"; failures=$((failures + 1)); }
expect nvme-sanitize 1 '"step":"not supported"' 'not supported by the drive'
expect nvme-dry-run 0 'NVMe Format NVM (user data erase), then the whole drive read back'
expect ata 1 '"step":"not supported"' 'not supported by the drive'
expect ata-security 1 '"step":"not supported"'
expect scsi-format-unit 1 '"command":"SCSI FORMAT UNIT"' 'the drive reported success but its data is still readable' '"read_back_held":false'
expect discard-ignored 1 '"step":"verify"' 'do not read back as zeros after the discard'
for disk in nvme1 ata scsi; do
    untouched "$disk" && echo "ok: every marker of $disk is in place" ||
        { echo "FAIL: $disk does not hold its markers as before"; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all guest cases passed"
