#!/bin/bash
# QUICK CLUSTER benchmark: k-means with k = 10 on a generated file of
# 1,000,000 cases by 10 variables (ten blobs), the first ten cases as the
# initial centres, ten iterations of means after each pass, end to end from
# the CSV file; beside it R's data.table::fread + kmeans(algorithm = "Lloyd")
# with the same centres and iterations on the same file.  Both are timed in
# this one run and the ratio printed.  Nothing is asserted.
#
#   bench/quickcluster_vs_r.sh [BUILD_DIR]     (default: build)
#
# Needs Rscript with data.table (the data are generated with it too).
set -euo pipefail
. "$(dirname "$0")/common.sh"
BUILD=${1:-build}
QUAV=$(cd "$BUILD" && pwd)/quav
bench_workdir
cd "$BENCH_WORK"

Rscript -e '
library(data.table)
set.seed(20261226)
n <- as.numeric(Sys.getenv("QUAV_BENCH_CASES", "1e6")); p <- 10; k <- 10
centres <- matrix(runif(k * p, 0, 100), k, p)
blob <- sample.int(k, n, replace = TRUE)
x <- centres[blob, ] + matrix(rnorm(n * p, 0, 6), n, p)
x <- round(x, 4)
colnames(x) <- paste0("x", 1:p)
fwrite(as.data.table(x), "blobs.csv")
' >/dev/null

INITIAL=$(sed -n '2,11p' blobs.csv | tr ',\n' '  ')
cat > run.sps <<EOF
GET CSV='blobs.csv'.
QUICK CLUSTER x1 TO x10 /CRITERIA=CLUSTER(10) MXITER(10) CONVERGE(1E-10) /INITIAL=($INITIAL) /OUTFILE='centres.csv'.
EOF

t0=$(bench_now)
"$QUAV" --output listing.txt run.sps
t1=$(bench_now)
grep -E "Convergence achieved|Iterations stopped" listing.txt || true

cat > peer.R <<'EOF'
suppressMessages(library(data.table))
d <- fread("blobs.csv")
x <- as.matrix(d)
km <- suppressWarnings(kmeans(x, x[1:10, ], iter.max = 10, algorithm = "Lloyd"))
fwrite(as.data.table(km$centers), "r_centres.csv")
EOF
t2=$(bench_now)
Rscript peer.R
t3=$(bench_now)

# The two sets of centres agree (same start, same iterations).
Rscript -e '
q <- as.matrix(read.csv("centres.csv"))[, -1]
r <- as.matrix(read.csv("r_centres.csv"))
cat(sprintf("largest difference of the final centres, quav vs R: %.3g\n", max(abs(q - r))))
'

awk -v q0="$t0" -v q1="$t1" -v r0="$t2" -v r1="$t3" 'BEGIN {
    q = q1 - q0; r = r1 - r0;
    printf "quav GET + QUICK CLUSTER : %.2f s\n", q;
    printf "R fread + kmeans (Lloyd) : %.2f s\n", r;
    printf "ratio quav / R           : %.2f\n", q / r;
}'
