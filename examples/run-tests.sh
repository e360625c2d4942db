#!/usr/bin/env bash
# Builds quav with its tests and runs every test.
source "$(dirname "${BASH_SOURCE[0]}")/tools.sh"
quav_ensure_tools
build="${QUAV_BUILD_DIR:-$quav_root/build}"
quav_build "$build" all -DQUAV_TESTS=ON "$@"
cd "$build"
ctest --output-on-failure -j"$(nproc)"
