#!/bin/bash
# QUICK CLUSTER benchmark: k-means on generated files of 10 variables (k
# blobs), the first k cases as the initial centres, ten iterations of means
# after each pass; beside it R's kmeans(algorithm = "Lloyd") and
# scikit-learn's KMeans(algorithm = "lloyd", its threads on) from the same
# centres with the same iterations on the same data.  Sizes: 1,000,000 cases
# with k = 10, then 2,000,000 and 4,000,000 cases with k = 5.
#
# Figures of each size:
#   end to end  quav GET + QUICK CLUSTER against R fread + kmeans, from the CSV
#   clustering  quav's run less a run of the GET alone, against R's kmeans
#               alone and scikit-learn's fit alone (its data read from a
#               binary copy of the same values, not timed)
# and the ratios quav / R and quav / scikit-learn.  Nothing is asserted.
#
#   bench/quickcluster_vs_r.sh [BUILD_DIR]     (default: build)
#
# Needs Rscript with data.table (the data are generated with it too);
# scikit-learn on /usr/bin/python3 (Debian's python3-sklearn) is optional.
# QUAV_BENCH_CASES=n runs the one size n with k = 5.
set -euo pipefail
. "$(dirname "$0")/common.sh"
BUILD=${1:-build}
QUAV=$(cd "$BUILD" && pwd)/quav
PY=/usr/bin/python3
HAVE_SK=0
"$PY" -c 'import sklearn' 2>/dev/null && HAVE_SK=1
bench_workdir
cd "$BENCH_WORK"

# run_size CASES K
run_size() {
    local n=$1 k=$2
    N=$n K=$k Rscript -e '
library(data.table)
set.seed(20261226)
n <- as.numeric(Sys.getenv("N")); k <- as.integer(Sys.getenv("K")); p <- 10
centres <- matrix(runif(k * p, 0, 100), k, p)
blob <- sample.int(k, n, replace = TRUE)
x <- centres[blob, ] + matrix(rnorm(n * p, 0, 6), n, p)
x <- round(x, 4)
colnames(x) <- paste0("x", 1:p)
fwrite(as.data.table(x), "blobs.csv")
writeBin(as.vector(t(x)), "blobs.bin")
' >/dev/null

    local initial
    initial=$(sed -n "2,$((k + 1))p" blobs.csv | tr ',\n' '  ')
    cat > run.sps <<EOS
GET CSV='blobs.csv'.
QUICK CLUSTER x1 TO x10 /CRITERIA=CLUSTER($k) MXITER(10) CONVERGE(1E-10) /INITIAL=($initial) /OUTFILE='centres.csv'.
EOS
    echo "GET CSV='blobs.csv'." > get.sps

    local t0 t1 g0 g1
    t0=$(bench_now)
    "$QUAV" --output listing.txt run.sps
    t1=$(bench_now)
    g0=$(bench_now)
    "$QUAV" --output get.txt get.sps
    g1=$(bench_now)

    K=$k Rscript -e '
suppressMessages(library(data.table))
k <- as.integer(Sys.getenv("K"))
t0 <- proc.time()[["elapsed"]]
x <- as.matrix(fread("blobs.csv"))
t1 <- proc.time()[["elapsed"]]
km <- suppressWarnings(kmeans(x, x[1:k, ], iter.max = 10, algorithm = "Lloyd"))
t2 <- proc.time()[["elapsed"]]
fwrite(as.data.table(km$centers), "r_centres.csv")
cat(t1 - t0, t2 - t1, "\n", file = "r_times.txt")
'
    local r_read r_km
    read -r r_read r_km < r_times.txt

    local sk="NA"
    if [ "$HAVE_SK" = 1 ]; then
        K=$k "$PY" - <<'EOP'
import os, time
import numpy as np
from sklearn.cluster import KMeans
k = int(os.environ["K"])
x = np.fromfile("blobs.bin", dtype=np.float64).reshape(-1, 10)
t0 = time.perf_counter()
km = KMeans(n_clusters=k, init=x[:k], n_init=1, max_iter=10, tol=0.0, algorithm="lloyd").fit(x)
t1 = time.perf_counter()
np.savetxt("sk_centres.csv", km.cluster_centers_, delimiter=",")
open("sk_time.txt", "w").write("%.6f\n" % (t1 - t0))
EOP
        sk=$(cat sk_time.txt)
    fi

    echo "== $n cases x 10, k = $k"
    grep -E "Convergence achieved|Iterations stopped" listing.txt || true
    Rscript -e '
q <- as.matrix(read.csv("centres.csv"))[, -1]
r <- as.matrix(read.csv("r_centres.csv"))
cat(sprintf("largest difference of the final centres, quav vs R: %.3g\n", max(abs(q - r))))
if (file.exists("sk_centres.csv")) {
  s <- as.matrix(read.csv("sk_centres.csv", header = FALSE))
  cat(sprintf("largest difference of the final centres, quav vs scikit-learn: %.3g\n", max(abs(q - s))))
}
'
    awk -v q0="$t0" -v q1="$t1" -v g0="$g0" -v g1="$g1" -v rr="$r_read" -v rk="$r_km" -v sk="$sk" 'BEGIN {
        q = q1 - q0; g = g1 - g0; c = q - g; r = rr + rk;
        printf "end to end  quav GET + QUICK CLUSTER : %6.2f s\n", q;
        printf "            R fread + kmeans (Lloyd) : %6.2f s   quav / R  %.2f\n", r, q / r;
        printf "clustering  quav (less the GET, %.2f s): %6.2f s\n", g, c;
        printf "            R kmeans (Lloyd)         : %6.2f s   quav / R  %.2f\n", rk, c / rk;
        if (sk != "NA")
            printf "            scikit-learn KMeans fit  : %6.2f s   quav / scikit-learn  %.2f\n", sk, c / sk;
    }'
    rm -f blobs.csv blobs.bin sk_centres.csv
}

if [ -n "${QUAV_BENCH_CASES:-}" ]; then
    run_size "$QUAV_BENCH_CASES" 5
else
    run_size 1000000 10
    run_size 2000000 5
    run_size 4000000 5
fi
