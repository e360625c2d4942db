# The R peer of bench_discriminant: data.table::fread + MASS::lda on the same
# file in the same run, with one thread.
suppressMessages({library(data.table); library(MASS)})
setDTthreads(1)
args <- commandArgs(trailingOnly = TRUE)
t0 <- proc.time()[["elapsed"]]
x <- fread(args[1])
t1 <- proc.time()[["elapsed"]]
fit <- lda(as.matrix(x[, -1]), x$g)
t2 <- proc.time()[["elapsed"]]
X <- as.matrix(x[, -1]); g <- factor(x$g); N <- nrow(X); k <- nlevels(g); p <- ncol(X)
t3 <- proc.time()[["elapsed"]]
S <- lapply(split(as.data.frame(X), g), function(z) cov(as.matrix(z)))
n <- as.vector(table(g))
Sp <- Reduce(`+`, Map(function(s, m) (m - 1) * s, S, n)) / (N - k)
M <- (N - k) * log(det(Sp)) - sum((n - 1) * sapply(S, function(s) log(det(s))))
t4 <- proc.time()[["elapsed"]]
t5 <- proc.time()[["elapsed"]]
pr <- predict(fit, X)
t6 <- proc.time()[["elapsed"]]
cat(sprintf("R fread:                              %7.3f s\n", t1 - t0))
cat(sprintf("R MASS::lda:                          %7.3f s\n", t2 - t1))
cat(sprintf("R fread + lda:                        %7.3f s\n", t2 - t0))
cat(sprintf("R Box's M by the formula:             %7.3f s\n", t4 - t3))
cat(sprintf("R fread + lda + Box's M:              %7.3f s\n", t2 - t0 + t4 - t3))
cat(sprintf("R predict:                            %7.3f s\n", t6 - t5))
cat(sprintf("R fread + lda + predict:              %7.3f s\n", t2 - t0 + t6 - t5))
