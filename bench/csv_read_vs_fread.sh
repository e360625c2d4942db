#!/usr/bin/env bash
# Reading a CSV file beside R's data.table::fread: the 1,000,000 x 30 file of
# the FACTOR benchmark, read into memory with one thread and with all, each
# the best of three reads.  quav's read is timed in-process (bench_csv_read:
# read_data_file alone, as GET does it) and as a process running a command
# file that holds only GET; fread's inside R.  Prints the times and the ratios
# quav / fread (below 1: quav is faster).
#
#   bench/csv_read_vs_fread.sh [BUILD_DIR] [CSV]
#
# BUILD_DIR (default build, or $QUAV_BUILD_DIR) must hold quav,
# bench_csv_read and bench_factor_pc (which writes CSV when it is missing).
# THREADS in the environment: quav's and fread's threads instead of all the
# processors.  Nothing is asserted.
set -euo pipefail
. "$(dirname "$0")/common.sh"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-${QUAV_BUILD_DIR:-$root/build}}" && pwd)"
csv="${2:-${TMPDIR:-/tmp}/quav_factor_bench.csv}"
bench_workdir
work="$BENCH_WORK"

if [ ! -f "$csv" ]; then
    echo "== generating $csv"
    "$build/bench_factor_pc" "$csv" > /dev/null
fi
csv="$(bench_abspath "$csv")"
threads="${THREADS:-$(nproc)}"

echo "== quav in-process (read_data_file)"
"$build/bench_csv_read" "$csv" "$threads" | tee "$work/inproc"
q1=$(awk '$1 == "READ" && $2 == 1 {print $3}' "$work/inproc")
qn=$(awk -v n="$threads" '$1 == "READ" && $2 == n {print $3}' "$work/inproc")

echo "== quav as a process: a command file with only GET"
printf "GET CSV='%s'.\n" "$csv" > "$work/get.sps"
: > "$work/empty.sps"
best_run() {
    best=
    for _ in 1 2 3; do
        s=$(bench_now)
        "$@" > /dev/null
        e=$(bench_now)
        best=$(awk -v s="$s" -v e="$e" -v b="$best" 'BEGIN { t = e - s; if (b == "" || t < b) b = t; printf "%.6f", b }')
    done
    echo "$best"
}
qp=$(best_run "$build/quav" --threads "$threads" "$work/get.sps")
q0=$(best_run "$build/quav" "$work/empty.sps")
echo "quav GET, $threads threads: $qp s (a run without commands: $q0 s)"

echo "== R data.table::fread"
cat > "$work/fread.R" <<'EOF'
suppressMessages(library(data.table))
a <- commandArgs(TRUE)
best <- function(n) {
  setDTthreads(n)
  min(sapply(1:3, function(i) system.time(fread(a[1]))[["elapsed"]]))
}
all <- as.integer(a[2])
cat(sprintf("FREAD 1 %.3f\nFREAD %d %.3f\n", best(1), all, best(all)))
EOF
Rscript "$work/fread.R" "$csv" "$threads" | tee "$work/fread"
r1=$(awk '$1 == "FREAD" && $2 == 1 {print $3}' "$work/fread")
rn=$(awk -v n="$threads" '$1 == "FREAD" && $2 == n {print $3}' "$work/fread")

echo
echo "== ratios quav / fread (target)"
printf "%2d threads each              %s  (at most 0.5; quav %s s, fread %s s)\n" "$threads" "$(bench_ratio "$qn" "$rn")" "$qn" "$rn"
printf " 1 thread each               %s  (quav %s s, fread %s s)\n" "$(bench_ratio "$q1" "$r1")" "$q1" "$r1"
printf "quav process, GET only       %s  (against fread with %s threads)\n" "$(bench_ratio "$qp" "$rn")" "$threads"
