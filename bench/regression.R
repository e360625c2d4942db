# The R peers of bench_regression, one thread: fread + AER::ivreg for 2SLS,
# fread + 21 lm(weights =) fits with logLik for WLS.
#   Rscript bench/regression.R /tmp/quav_2sls_bench.csv /tmp/quav_wls_bench.csv
suppressMessages({ library(data.table); library(AER) })
setDTthreads(1)
args <- commandArgs(trailingOnly = TRUE)
t0 <- proc.time()[["elapsed"]]
d <- fread(args[1])
fit <- ivreg(y ~ x1 + x2 + x3 + x4 + x5 + x6 + x7 + x8 + x9 + x10 |
               x6 + x7 + x8 + x9 + x10 + z1 + z2 + z3 + z4 + z5 + z6 + z7 + z8 + z9 + z10, data = d)
s <- summary(fit)
t1 <- proc.time()[["elapsed"]]
w <- fread(args[2])
ll <- sapply(seq(-2, 3, by = 0.25), function(p) {
  w$wt <- w$x1^(-p)
  as.numeric(logLik(lm(y ~ x1 + x2 + x3 + x4 + x5, data = w, weights = wt)))
})
t2 <- proc.time()[["elapsed"]]
cat(sprintf("R fread + ivreg:             %7.3f s\n", t1 - t0))
cat(sprintf("R fread + 21 lm + logLik:    %7.3f s (best POWER %.2f)\n", t2 - t1, seq(-2, 3, by = 0.25)[which.max(ll)]))
