#!/usr/bin/env bash
# Builds quav and runs it on the bundled example (examples/example.sps).
source "$(dirname "${BASH_SOURCE[0]}")/tools.sh"
quav_ensure_tools
build="${QUAV_BUILD_DIR:-$quav_root/build}"
quav_build "$build"
cd "$quav_root/examples"
"$build/quav" example.sps
