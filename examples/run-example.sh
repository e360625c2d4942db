#!/usr/bin/env bash
# Builds the quav program alone (not its tests) and runs it on the bundled
# example (examples/example.sps).
source "$(dirname "${BASH_SOURCE[0]}")/tools.sh"
build="${QUAV_BUILD_DIR:-$quav_root/build}"
# What the set-up and the build print goes to standard error: standard output
# holds the listing alone.
{
    quav_ensure_tools
    quav_build "$build" quav
} >&2
cd "$quav_root/examples"
"$build/quav" example.sps
