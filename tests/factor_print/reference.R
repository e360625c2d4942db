# Reference values for the FACTOR printer tests (KMO, Bartlett's test,
# anti-image covariances, one-tailed correlation significances), computed
# with R's base functions.  Run once with `Rscript reference.R`; the output is
# frozen into test_univar.cpp.  The tests themselves do not need R.
show <- function(name, v) cat(name, paste(formatC(v, digits = 15, format = "g"), collapse = " "), "\n")
packed <- function(M) { p <- nrow(M); v <- c(); for (i in 1:p) for (j in 1:i) v <- c(v, M[i, j]); v }

R <- matrix(c(1.0, 0.6, 0.5, 0.3,
              0.6, 1.0, 0.4, 0.2,
              0.5, 0.4, 1.0, 0.1,
              0.3, 0.2, 0.1, 1.0), 4, 4)
N <- 50
p <- nrow(R)
Ri <- solve(R)
d <- det(R)
show("inverse_packed", packed(Ri))
show("det", d)
v <- 1 / diag(Ri)
show("resid", v)
AIC <- Ri * outer(v, v)
show("aic_packed", packed(AIC))
P <- -Ri / sqrt(outer(diag(Ri), diag(Ri)))
diag(P) <- 0
R0 <- R; diag(R0) <- 0
kmo <- sum(R0^2) / (sum(R0^2) + sum(P^2))
show("kmo", kmo)
bart <- -((N - 1) - (2 * p + 5) / 6) * log(d)
show("bartlett", bart)
show("bartlett_sig", pchisq(bart, p * (p - 1) / 2, lower.tail = FALSE))

# One-tailed significance of r with n cases: P(T(n-2) >= |t|).
sig1 <- function(r, n) { t <- r * sqrt((n - 2) / (1 - r^2)); pt(abs(t), n - 2, lower.tail = FALSE) }
show("sig_r06_n50", sig1(0.6, 50))
show("sig_r01_n50", sig1(0.1, 50))
show("sig_r02_n10", sig1(0.2, 10))
show("sig_rm03_n12", sig1(-0.3, 12))
show("sig_r05_n2.5", sig1(0.5, 2.5))

# Bartlett and KMO with 2 variables (df 1) and with 10 equicorrelated
# variables (df 45).
kb <- function(R, N, tag) {
  p <- nrow(R); Ri <- solve(R)
  P <- -Ri / sqrt(outer(diag(Ri), diag(Ri))); diag(P) <- 0
  R0 <- R; diag(R0) <- 0
  bart <- -((N - 1) - (2 * p + 5) / 6) * log(det(R))
  show(paste0(tag, ".kmo"), sum(R0^2) / (sum(R0^2) + sum(P^2)))
  show(paste0(tag, ".bartlett"), bart)
  show(paste0(tag, ".sig"), pchisq(bart, p * (p - 1) / 2, lower.tail = FALSE))
}
kb(matrix(c(1, 0.5, 0.5, 1), 2, 2), 20, "p2")
E <- matrix(0.3, 10, 10); diag(E) <- 1
kb(E, 100, "p10")
show("p10.det", det(E))
