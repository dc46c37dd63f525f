# Shared by scripts/run and scripts/test: install what is missing, then configure and build.
# Sourced, not run.

VANTOR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian packages the build and the tests need. Xvfb is for the screenshot scripts.
VANTOR_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgtest-dev
                 e2fsprogs xfsprogs mount util-linux xvfb xauth)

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
