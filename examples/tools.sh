# Sourced by the scripts beside it: installs what the build needs and the
# machine lacks (with apt-get, as root or through sudo), then builds.
set -euo pipefail

quav_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

quav_ensure_tools() {
    local need=()
    command -v cmake >/dev/null 2>&1 || need+=(cmake)
    command -v make >/dev/null 2>&1 || need+=(make)
    command -v g++ >/dev/null 2>&1 || need+=(g++)
    [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
    [ -f /usr/include/boost/math/special_functions/gamma.hpp ] || need+=(libboost-dev)
    [ ${#need[@]} -eq 0 ] && return 0
    echo "Installing: ${need[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo="sudo"
        else
            echo "Please install these packages first: ${need[*]}" >&2
            return 1
        fi
    fi
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
}

# quav_build DIR TARGET [cmake options...]: configures DIR and builds TARGET
# there (quav for the program alone, all for the program with its tests).
quav_build() {
    local dir="$1" target="$2"
    shift 2
    cmake -S "$quav_root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" --target "$target" -j"$(nproc)"
}
