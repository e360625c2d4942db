#!/usr/bin/env bash
# Compares what two builds' end-to-end runs printed and wrote, run by run.
#   tests/snapshot-compare.sh BUILD_BEFORE BUILD_AFTER [ctest -R pattern]
# Each build's tests run with QUAV_TEST_SNAPSHOT set, so every quav run's
# folder is kept; then the two sets are compared for the runs both have.
# A file's creation time shown by a listing, and the build time of --version,
# are left out of the comparison.
# Prints the runs that differ and exits 1 when any does.
set -uo pipefail
before="$(cd "$1" && pwd)"
after="$(cd "$2" && pwd)"
pattern="${3:-}"
# The dictionary files record when they were made: fix that moment.
export SOURCE_DATE_EPOCH=1700000000
work="$(mktemp -d "${TMPDIR:-/tmp}/quav-snap-XXXXXX")"
for side in before after; do
    dir="${!side}"
    mkdir -p "$work/$side"
    (cd "$dir" && QUAV_TEST_SNAPSHOT="$work/$side" ctest -j"$(nproc)" ${pattern:+-R "$pattern"} >"$work/$side.log" 2>&1) || true
    # The tests name data files by the checkout's path: the two checkouts'
    # paths become one name.
    src="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$dir/CMakeCache.txt")"
    [ -n "$src" ] && grep -rlF "$src" "$work/$side" 2>/dev/null | xargs -r sed -i "s|$src|@SRC@|g"
done
status=0
common=0
while IFS= read -r run; do
    [ -d "$work/after/$run" ] || continue
    common=$((common + 1))
    if ! diff -r -I "Created [0-9][0-9] " -I " built [A-Z][a-z][a-z] " "$work/before/$run" "$work/after/$run" >/dev/null 2>&1; then
        echo "differs: $run"
        diff -r -I "Created [0-9][0-9] " -I " built [A-Z][a-z][a-z] " "$work/before/$run" "$work/after/$run" | head -20
        status=1
    fi
done < <(cd "$work/before" && find . -mindepth 2 -maxdepth 2 -type d | sort)
echo "$common runs compared; snapshots in $work"
exit $status
