# The R peer of bench_cluster: fread + hclust(dist(x), "average"), and
# fastcluster's hclust when the package is installed.
suppressMessages(library(data.table))
setDTthreads(1)
args <- commandArgs(trailingOnly = TRUE)
t0 <- proc.time()[["elapsed"]]
x <- as.matrix(fread(args[1]))
h <- stats::hclust(dist(x), "average")
t1 <- proc.time()[["elapsed"]]
cat(sprintf("R fread + stats::hclust(dist(x), \"average\"): %7.3f s\n", t1 - t0))
if (requireNamespace("fastcluster", quietly = TRUE)) {
  t2 <- proc.time()[["elapsed"]]
  h2 <- fastcluster::hclust(dist(x), "average")
  t3 <- proc.time()[["elapsed"]]
  cat(sprintf("R fastcluster::hclust(dist(x), \"average\") (no fread): %7.3f s\n", t3 - t2))
} else {
  cat("fastcluster is not installed\n")
}
