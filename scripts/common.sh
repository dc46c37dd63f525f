# Shared by scripts/run and scripts/test: install what is missing, then configure and build.
# Sourced, not run.

VANTOR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian packages the build and the tests need. Xvfb is for the screenshot scripts; CLI11 and
# nlohmann-json (header-only) are the command line's option parser and JSON writer; btrfs-progs
# and xfsprogs make the test images of the storage checks; librsvg2-bin renders the icons; the
# rest builds the Debian package and checks it (scripts/package-check), python3-nautilus
# included, so that the package's Nautilus extension is loaded once. The erasure record needs
# cairo and pango (its PDF), nettle (SHA-256), libuuid (the run's id) and libblkid (a file
# system's UUID and label); debootstrap makes the throwaway root the package check installs into.
# pkexec, polkitd and the system bus run the privileged helper's tests, each in a namespace of its
# own with its own rules. QEMU, a static busybox and kmod's modinfo boot the guest whose emulated
# drives test the drives' own erase (tests/guest).
VANTOR_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgtest-dev
                 libcli11-dev nlohmann-json3-dev
                 e2fsprogs btrfs-progs xfsprogs mount util-linux xvfb xauth librsvg2-bin
                 dpkg-dev file man-db desktop-file-utils appstream lintian python3-nautilus
                 qt6-tools-dev qt6-l10n-tools qt6-translations-l10n poppler-utils
                 pkg-config libcairo2-dev libpango1.0-dev nettle-dev uuid-dev libblkid-dev debootstrap
                 pkexec polkitd dbus-daemon dbus-bin qemu-system-x86 busybox-static kmod
                 openssh-client)

vantor_install_missing() {
    local missing=()
    local pkg
    for pkg in "${VANTOR_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# vantor_build BUILD_DIR [extra cmake arguments...]
vantor_build() {
    local build_dir=$1
    shift
    cmake -S "$VANTOR_ROOT" -B "$build_dir" -G Ninja "$@"
    cmake --build "$build_dir"
}
