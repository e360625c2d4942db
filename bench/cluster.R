# The R peer of bench_cluster, for each CSV file given: fread, then
# dist(x) alone, and dist(x) + fastcluster::hclust for "average" and
# "ward.D2" (Ward's method on the squared distances, as CLUSTER's WARD on
# SEUCLID), each timed without the fread; at 10,000 cases or fewer also
# stats::hclust(dist(x), "average").
suppressMessages(library(data.table))
setDTthreads(1)
have_fc <- requireNamespace("fastcluster", quietly = TRUE)
if (!have_fc) cat("fastcluster is not installed\n")
for (path in commandArgs(trailingOnly = TRUE)) {
  x <- as.matrix(fread(path))
  n <- nrow(x)
  t0 <- proc.time()[["elapsed"]]
  d <- dist(x)
  t1 <- proc.time()[["elapsed"]]
  rm(d)
  invisible(gc())
  cat(sprintf("R %d cases: dist %d: %7.3f s\n", n, n, t1 - t0))
  if (n <= 10000) {
    t0 <- proc.time()[["elapsed"]]
    h <- stats::hclust(dist(x), "average")
    t1 <- proc.time()[["elapsed"]]
    rm(h)
    invisible(gc())
    cat(sprintf("R %d cases: stats::hclust(dist(x), \"average\"): %7.3f s\n", n, t1 - t0))
  }
  if (have_fc) {
    for (m in c("average", "ward.D2")) {
      t0 <- proc.time()[["elapsed"]]
      h <- fastcluster::hclust(dist(x), m)
      t1 <- proc.time()[["elapsed"]]
      rm(h)
      invisible(gc())
      cat(sprintf("R %d cases: fastcluster %s %d: %7.3f s (dist + hclust)\n", n, m, n, t1 - t0))
    }
  }
}
