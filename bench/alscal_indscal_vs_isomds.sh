#!/bin/sh
# ALSCAL INDSCAL benchmark: 10 matrices of 50 objects made with known subject
# weights from a 3-D group space (with noise), ordinal, 3 dimensions; quav's
# INDSCAL on all ten against MASS::isoMDS(k = 3) on each matrix in turn (there
# is no packaged weighted-model peer).  Prints end-to-end times, the time per
# iteration of ALSCAL and the ratio.  Reports only.
#
#   sh bench/alscal_indscal_vs_isomds.sh [QUAV]   (default: build/quav)
set -e
. "$(dirname "$0")/common.sh"
QUAV=$(bench_abspath "${1:-build/quav}")
bench_workdir
cd "$BENCH_WORK"

Rscript - <<'R'
set.seed(11)
x <- matrix(rnorm(150), 50, 3)
out <- NULL
for (s in 1:10) {
  w <- runif(3, 0.2, 1.5)
  d <- as.matrix(dist(sweep(x, 2, sqrt(w), "*"))) * matrix(exp(rnorm(2500, 0, 0.05)), 50, 50)
  d <- (d + t(d)) / 2
  diag(d) <- 0
  out <- rbind(out, d)
}
colnames(out) <- paste0("V", 1:50)
write.csv(out, "bench.csv", row.names = FALSE, quote = FALSE)
R

run_quav() {
  printf "GET CSV='bench.csv'.\nALSCAL VARIABLES=V1 TO V50 /MODEL=INDSCAL /CRITERIA=DIMENS(3) ITER(%s).\n" "$1" > run.sps
  bench_mean_seconds 3 out.txt "$QUAV" run.sps
}
q0=$(run_quav 0)
q=$(run_quav 30)
iters=$(bench_alscal_iterations out.txt)

Rscript - "$q0" "$q" "$iters" <<'R'
suppressMessages(library(MASS))
a <- commandArgs(trailingOnly = TRUE)
q0 <- as.numeric(a[1]); q <- as.numeric(a[2]); iters <- as.numeric(a[3])
t0 <- proc.time()[["elapsed"]]
m <- as.matrix(read.csv("bench.csv"))
for (s in 1:10) {
  d <- as.dist(m[(50 * (s - 1) + 1):(50 * s), ])
  f <- isoMDS(d, k = 3, maxit = 30, trace = FALSE)
}
iso <- proc.time()[["elapsed"]] - t0
cat(sprintf("quav ALSCAL INDSCAL, 10 x 50, end to end (%2d iterations): %7.4f s\n", iters, q))
cat(sprintf("quav ALSCAL INDSCAL, per iteration:                      %7.5f s\n", (q - q0) / iters))
cat(sprintf("isoMDS (k = 3) on the ten matrices in turn, with read:   %7.4f s\n", iso))
cat(sprintf("ratio quav / isoMDS end to end:                          %7.3f\n", q / iso))
R
