#!/usr/bin/env bash
# FACTOR beside its peers on the same generated file: principal components
# with VARIMAX on 1,000,000 cases x 30 variables read from CSV, and the eigen
# step alone for p = 100 .. 1600.  Prints the times and the ratios quav / peer
# (below 1: quav is faster).
#
#   bench/factor_vs_peers.sh [BUILD_DIR] [CSV]
#
# BUILD_DIR (default build, or $QUAV_BUILD_DIR) must hold quav, bench_factor_pc
# and bench_eigen_step (make quav bench_factor_pc bench_eigen_step).  The peers:
# R (data.table::fread + cor + eigen + varimax) and numpy on /usr/bin/python3
# (loadtxt + corrcoef + eigh).  Nothing is asserted.
set -euo pipefail
. "$(dirname "$0")/common.sh"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-${QUAV_BUILD_DIR:-$root/build}}" && pwd)"
csv="${2:-${TMPDIR:-/tmp}/quav_factor_bench.csv}"
bench_workdir
work="$BENCH_WORK"
py=/usr/bin/python3

# Elapsed seconds and peak resident MiB of a command: "SECONDS MIB".
measure() {
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" > "$work/out" 2>&1 || { cat "$work/out"; exit 1; }
    awk '{printf "%s %.0f", $1, $2 / 1024}' "$work/time"
}

echo "== data"
"$build/bench_factor_pc" "$csv" > "$work/inproc"   # generates the file when it is missing
cat "$work/inproc"
get_s=$(awk '/^GET/ {print $4}' "$work/inproc")
factor_s=$(awk '/^FACTOR PC/ {print $5}' "$work/inproc")

echo "== quav end to end"
cat > "$work/run.sps" <<EOF
GET CSV='$csv'.
FACTOR VARIABLES=x1 TO x30 /ROTATION=VARIMAX.
EOF
read -r quav_s quav_mib < <(measure "$build/quav" "$work/run.sps"; echo)
grep -q "Rotated Factor Matrix:" "$work/out" || { echo "quav: no rotated matrix"; exit 1; }
echo "quav GET + FACTOR: $quav_s s, peak $quav_mib MiB"

echo "== R"
cat > "$work/peer.R" <<'EOF'
suppressMessages(library(data.table))
a <- commandArgs(TRUE)
t0 <- proc.time()[["elapsed"]]
x <- as.matrix(fread(a[1]))
t1 <- proc.time()[["elapsed"]]
r <- cor(x)
e <- eigen(r, symmetric = TRUE)
k <- sum(e$values >= 1)
v <- varimax(e$vectors[, 1:k, drop = FALSE] %*% diag(sqrt(e$values[1:k]), k))
t2 <- proc.time()[["elapsed"]]
cat(sprintf("R_READ %.3f\nR_ANALYSIS %.3f\n", t1 - t0, t2 - t1))
EOF
read -r r_s r_mib < <(measure Rscript "$work/peer.R" "$csv"; echo)
r_analysis=$(awk '/^R_ANALYSIS/ {print $2}' "$work/out")
echo "R fread + cor + eigen + varimax: $r_s s (analysis $r_analysis s), peak $r_mib MiB"

echo "== numpy"
cat > "$work/peer.py" <<'EOF'
import sys, time
import numpy as np
t0 = time.perf_counter()
x = np.loadtxt(sys.argv[1], delimiter=",", skiprows=1)
t1 = time.perf_counter()
r = np.corrcoef(x, rowvar=False)
w, v = np.linalg.eigh(r)
t2 = time.perf_counter()
print("NP_READ %.3f\nNP_ANALYSIS %.3f" % (t1 - t0, t2 - t1))
EOF
read -r np_s np_mib < <(measure "$py" "$work/peer.py" "$csv"; echo)
np_analysis=$(awk '/^NP_ANALYSIS/ {print $2}' "$work/out")
echo "numpy loadtxt + corrcoef + eigh: $np_s s (analysis $np_analysis s), peak $np_mib MiB"

echo "== eigen step (quav: vectors of the factors kept, as FACTOR computes them)"
"$build/bench_eigen_step" 100 200 400 800 1600 | tee "$work/eig"
cat > "$work/eig.R" <<'EOF'
set.seed(1)
for (p in c(100, 200, 400, 800, 1600)) {
  n <- 2 * p + 50
  f <- matrix(rnorm(n * 3), n, 3)
  x <- 0.7 * f[, (0:(p - 1)) %% 3 + 1] + 0.6 * matrix(rnorm(n * p), n, p)
  r <- cor(x)
  reps <- if (p <= 400) 10 else 1  # the smallest of several runs for the small sizes
  t <- min(sapply(seq_len(reps), function(i) system.time(eigen(r, symmetric = TRUE))[["elapsed"]]))
  cat(sprintf("R_EIGEN %d %.4f\n", p, t))
}
EOF
Rscript "$work/eig.R" > "$work/eigR"

echo
echo "== ratios quav / peer (target)"
printf "end to end vs R            %s  (at most 0.5)\n" "$(bench_ratio "$quav_s" "$r_s")"
printf "analysis alone vs numpy    %s  (at most 1)\n" "$(bench_ratio "$factor_s" "$np_analysis")"
printf "analysis alone vs R        %s\n" "$(bench_ratio "$factor_s" "$r_analysis")"
printf "peak memory vs numpy       %s  (quav %s MiB, numpy %s MiB)\n" "$(bench_ratio "$quav_mib" "$np_mib")" "$quav_mib" "$np_mib"
while read -r tag p t; do
    q=$(awk -v p="$p" '$1 == p {print $3}' "$work/eig")
    printf "eigen step p=%-5s vs R     %s  (at most 1; quav %s s, R %s s)\n" "$p" "$(bench_ratio "$q" "$t")" "$q" "$t"
done < "$work/eigR"
