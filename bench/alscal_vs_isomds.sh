#!/bin/sh
# ALSCAL benchmark: 100 objects, 3 dimensions, ordinal.  Generates the
# matrix (noisy distances of random 3-D points) with R, times quav's ALSCAL
# and MASS::isoMDS(k = 3) on it, both held to at most 30 iterations (ALSCAL
# stops earlier when its S-stress no longer falls), and prints the
# time per iteration and end to end, with the ratios.  Reports only.
#
#   sh bench/alscal_vs_isomds.sh [QUAV]   (default: build/quav)
set -e
. "$(dirname "$0")/common.sh"
QUAV=$(bench_abspath "${1:-build/quav}")
bench_workdir
cd "$BENCH_WORK"

Rscript - <<'R'
set.seed(7)
x <- matrix(rnorm(300), 100, 3)
d <- as.matrix(dist(x)) * matrix(exp(rnorm(10000, 0, 0.1)), 100, 100)
d <- (d + t(d)) / 2
diag(d) <- 0
colnames(d) <- paste0("V", 1:100)
write.csv(d, "bench.csv", row.names = FALSE, quote = FALSE)
R

run_quav() {  # iterations [extra subcommands] -> seconds of the whole run
  printf "GET CSV='bench.csv'.\nALSCAL VARIABLES=V1 TO V100 /CRITERIA=DIMENS(3) ITER(%s) CONVERGE(0) STRESSMIN(0) %s.\n" "$1" "$2" > run.sps
  bench_mean_seconds 5 out.txt "$QUAV" run.sps
}
q0=$(run_quav 0)
qp=$(run_quav 30 "/PLOT=ALL /OUTFILE='res.csv'")
q30=$(run_quav 30)
# ALSCAL may stop before 30 (S-stress no longer falls): count the history lines.
iters=$(bench_alscal_iterations out.txt)

echo "quav ALSCAL with PLOT=ALL and OUTFILE / without: $(bench_ratio "$qp" "$q30" %.3f)"

Rscript - "$q0" "$q30" "$iters" <<'R'
suppressMessages(library(MASS))
a <- commandArgs(trailingOnly = TRUE)
q0 <- as.numeric(a[1]); q30 <- as.numeric(a[2]); iters <- as.numeric(a[3])
t0 <- proc.time()[["elapsed"]]
d <- as.dist(as.matrix(read.csv("bench.csv")))
t1 <- proc.time()[["elapsed"]]
reps <- 5
s <- proc.time()[["elapsed"]]
for (k in 1:reps) f1 <- isoMDS(d, k = 3, maxit = 1, tol = 0, trace = FALSE)
m1 <- (proc.time()[["elapsed"]] - s) / reps
s <- proc.time()[["elapsed"]]
for (k in 1:reps) f30 <- isoMDS(d, k = 3, maxit = 30, tol = 0, trace = FALSE)
m30 <- (proc.time()[["elapsed"]] - s) / reps
iso_iter <- (m30 - m1) / 29
iso_total <- (t1 - t0) + m30
q_iter <- (q30 - q0) / iters
cat(sprintf("quav ALSCAL, ITER(30) (%2d run), end to end:%7.4f s\n", iters, q30))
cat(sprintf("quav ALSCAL, per iteration:               %8.5f s\n", q_iter))
cat(sprintf("isoMDS (k = 3), 30 iterations, with read: %8.4f s\n", iso_total))
cat(sprintf("isoMDS, per iteration:                    %8.5f s\n", iso_iter))
cat(sprintf("ratio quav / isoMDS end to end:           %8.3f\n", q30 / iso_total))
cat(sprintf("ratio quav / isoMDS per iteration:        %8.3f\n", q_iter / iso_iter))
R
