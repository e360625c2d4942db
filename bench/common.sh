# Shared pieces of the benchmark scripts (POSIX sh); source it with
#   . "$(dirname "$0")/common.sh"
# before changing folder.

# The absolute path of a file that exists.
bench_abspath() {
    echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
}

# Makes a scratch folder, BENCH_WORK, removed when the script exits.
bench_workdir() {
    BENCH_WORK=$(mktemp -d)
    trap 'rm -rf "$BENCH_WORK"' EXIT
}

# Seconds since the epoch, with the fraction.
bench_now() { date +%s.%N; }

# a / b printed with FORMAT (default %.2f).
bench_ratio() {
    awk -v a="$1" -v b="$2" -v f="${3:-%.2f}" 'BEGIN { printf f, a / b }'
}

# bench_mean_seconds N OUT COMMAND...: runs COMMAND N times, its output to
# OUT (the last run's is kept), and prints the mean seconds of a run.
bench_mean_seconds() {
    n=$1 out=$2
    shift 2
    start=$(bench_now)
    k=0
    while [ "$k" -lt "$n" ]; do "$@" > "$out"; k=$((k + 1)); done
    end=$(bench_now)
    awk -v s="$start" -v e="$end" -v n="$n" 'BEGIN { printf "%.6f\n", (e - s) / n }'
}

# The number of iterations an ALSCAL listing shows in its history.
bench_alscal_iterations() {
    awk '/Iteration     S-stress/{h=1;next} /Iterations stopped/{h=0} h && $1 ~ /^[0-9]+$/ {n=$1} END{print n}' "$1"
}
