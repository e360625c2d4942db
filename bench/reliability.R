# The R peer of bench_reliability: data.table::fread of the file (one
# thread), then psych::alpha(x), and a plain cov()-based alpha with the
# item-total statistics.  Prints one line per figure, in seconds.
suppressMessages({ library(data.table); library(psych) })
setDTthreads(1)
args <- commandArgs(trailingOnly = TRUE)
t0 <- proc.time()[["elapsed"]]
x <- as.matrix(fread(args[1]))
t1 <- proc.time()[["elapsed"]]
invisible(capture.output(a <- psych::alpha(x, warnings = FALSE, check.keys = FALSE)))
t2 <- proc.time()[["elapsed"]]
# alpha, standardized alpha, and per item: scale mean and variance if deleted,
# corrected item-total correlation, squared multiple correlation, alpha if deleted.
C <- cov(x); k <- ncol(C); m <- colMeans(x)
vt <- sum(C); alpha <- k / (k - 1) * (1 - sum(diag(C)) / vt)
R <- cov2cor(C); rbar <- mean(R[upper.tri(R)]); std <- k * rbar / (1 + (k - 1) * rbar)
ct <- rowSums(C); vdel <- vt - 2 * ct + diag(C)
rdrop <- (ct - diag(C)) / sqrt(diag(C) * vdel)
smc <- 1 - 1 / diag(solve(R))
adel <- (k - 1) / (k - 2) * (1 - (sum(diag(C)) - diag(C)) / vdel)
mdel <- sum(m) - m
t3 <- proc.time()[["elapsed"]]
cat(sprintf("R fread:                 %8.3f s\n", t1 - t0))
cat(sprintf("R psych::alpha:          %8.3f s\n", t2 - t1))
cat(sprintf("R cov()-based alpha:     %8.3f s\n", t3 - t2))
cat(sprintf("R alpha check:           %8.4f %8.4f\n", a$total$raw_alpha, alpha))
