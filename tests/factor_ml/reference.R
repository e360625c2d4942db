# Reference values for the ULS, GLS and ML extraction tests.  Run with
#   Rscript tests/factor_ml/reference.R
# and copy the printed constants into ml_reference.h; the tests never run R.
#
# ML: stats::factanal (an independent maximum-likelihood implementation,
# L-BFGS-B on the uniquenesses) with tight tolerances and no rotation.
# ULS and GLS: optim (BFGS) on the fit functions of the uniquenesses,
#   ULS  F = 1/2 sum of the p - m smallest squared eigenvalues of R - Psi,
#        in x = sqrt(psi);
#   GLS  F = 1/2 sum (g - 1)^2 over the p - m largest eigenvalues g of
#        Psi^1/2 R^-1 Psi^1/2, in x = ln psi;
# started from psi = (1 - m/2p) / r^ii, and checked against the classical
# definitions (minimum residual: off-diagonal least squares in the loadings;
# GLS: 1/2 tr (I - R^-1 Sigma)^2 in loadings and uniquenesses).
options(digits = 17)
emit <- function(name, x) {
  cat(sprintf("// %s\n", name))
  cat(paste(sprintf("%.17g", as.vector(x)), collapse = ", "), "\n\n")
}
packed <- function(R) unlist(lapply(seq_len(nrow(R)), function(i) R[i, 1:i]))

# ---------------------------------------------------------------------------
# Fit functions and gradients in the parameters x.
ev <- function(x, R, Ri, meth) {
  if (meth == "ULS") {
    W <- R; diag(W) <- diag(W) - x^2
    e <- eigen(W, symmetric = TRUE); o <- order(e$values)
    list(g = e$values[o], O = e$vectors[, o, drop = FALSE])
  } else {
    d <- exp(x / 2); W <- Ri * outer(d, d)
    eigen(W, symmetric = TRUE)[c("values", "vectors")] -> e
    list(g = e$values, O = e$vectors)
  }
}
fit <- function(x, R, Ri, m, meth) {
  q <- nrow(R) - m; g <- ev(x, R, Ri, meth)$g[1:q]
  if (meth == "ULS") 0.5 * sum(g^2) else if (meth == "GLS") 0.5 * sum((g - 1)^2)
  else sum(1 / g + log(g)) - q
}
grad <- function(x, R, Ri, m, meth) {
  q <- nrow(R) - m; e <- ev(x, R, Ri, meth); g <- e$g[1:q]; O <- e$O[, 1:q, drop = FALSE]
  if (meth == "ULS") return(-2 * x * as.vector(O^2 %*% g))
  t <- if (meth == "GLS") (g - 1) * g else 1 - 1 / g
  as.vector(O^2 %*% t)
}
minimise <- function(R, m, meth) {
  Ri <- solve(R); p <- nrow(R)
  psi0 <- (1 - m / (2 * p)) / diag(Ri)
  if (meth == "ULS") psi0 <- rep(1 - m / (2 * p), p)
  x <- if (meth == "ULS") sqrt(psi0) else log(psi0)
  for (pass in 1:4) {
    o <- optim(x, fit, grad, R = R, Ri = Ri, m = m, meth = meth, method = "BFGS",
               control = list(reltol = 1e-16, maxit = 100000))
    x <- o$par
  }
  psi <- if (meth == "ULS") x^2 else exp(x)
  cat(sprintf("// %s m=%d: F = %.17g, largest |gradient| %.3g\n", meth, m, o$value,
              max(abs(grad(x, R, Ri, m, meth)))))
  list(psi = psi, F = o$value)
}
loadings_of <- function(R, psi, m, meth) {
  if (meth == "ULS") {
    W <- R; diag(W) <- diag(W) - psi; e <- eigen(W, symmetric = TRUE)
    e$vectors[, 1:m, drop = FALSE] %*% diag(sqrt(pmax(e$values[1:m], 0)), m)
  } else {
    d <- sqrt(psi); W <- solve(R) * outer(d, d); e <- eigen(W, symmetric = TRUE)
    p <- nrow(R); k <- p:(p - m + 1)
    (d * e$vectors[, k, drop = FALSE]) %*% diag(sqrt(1 / e$values[k] - 1), m)
  }
}

# Classical definitions, for the cross-check printed below.
minres <- function(R, m, L0) {
  off <- function(v) { L <- matrix(v, nrow(R)); E <- R - L %*% t(L); diag(E) <- 0; sum(E^2) }
  v <- as.vector(L0)
  for (pass in 1:4) v <- optim(v, off, method = "BFGS", control = list(reltol = 1e-16, maxit = 100000))$par
  L <- matrix(v, nrow(R)); 1 - rowSums(L^2)
}
glsdirect <- function(R, m, L0, psi0) {
  Ri <- solve(R); p <- nrow(R)
  f <- function(v) { L <- matrix(v[1:(p * m)], p); S <- L %*% t(L) + diag(exp(v[-(1:(p * m))]))
                     E <- diag(p) - Ri %*% S; 0.5 * sum(diag(E %*% E)) }
  v <- c(as.vector(L0), log(psi0))
  for (pass in 1:4) v <- optim(v, f, method = "BFGS", control = list(reltol = 1e-16, maxit = 100000))$par
  exp(v[-(1:(p * m))])
}

# ---------------------------------------------------------------------------
# Data set 1: eight physical measurements (Harman), 305 cases.  With three
# factors the second uniqueness goes to 0 (factanal stops at its lower bound
# 1e-4; optim in ln psi goes on toward 0).
R8 <- Harman23.cor$cov
N8 <- Harman23.cor$n.obs
emit("H8: correlations, packed", packed(R8))

ctl <- list(nstart = 1, lower = 1e-4, opt = list(factr = 1, pgtol = 0, maxit = 100000))
for (m in 2:3) {
  fa <- factanal(factors = m, covmat = R8, n.obs = N8, rotation = "none", control = ctl)
  emit(sprintf("H8 ML m=%d: factanal uniquenesses", m), fa$uniquenesses)
  emit(sprintf("H8 ML m=%d: factanal loadings (column by column)", m), unclass(fa$loadings))
  emit(sprintf("H8 ML m=%d: factanal objective, STATISTIC, dof", m),
       c(fa$criteria["objective"], fa$STATISTIC, fa$dof))
  own <- minimise(R8, m, "ML")
  emit(sprintf("H8 ML m=%d: optim on the ML function, uniquenesses then minimum", m),
       c(own$psi, own$F))
  cat(sprintf("// cross-check: optim on the ML function differs from factanal by %.3g\n\n",
              max(abs(own$psi - fa$uniquenesses))))
}

for (meth in c("ULS", "GLS")) {
  r <- minimise(R8, 2, meth)
  L <- loadings_of(R8, r$psi, 2, meth)
  emit(sprintf("H8 %s m=2: uniquenesses", meth), r$psi)
  emit(sprintf("H8 %s m=2: loadings (column by column)", meth), L)
  emit(sprintf("H8 %s m=2: minimum", meth), r$F)
  alt <- if (meth == "ULS") minres(R8, 2, L) else glsdirect(R8, 2, L, r$psi)
  cat(sprintf("// cross-check: the classical %s definition differs by %.3g\n\n", meth,
              max(abs(alt - r$psi))))
}

# ULS with three factors: the second uniqueness goes to the boundary.  With
# ECONVERGE 0.001 the boundary is psi = 0.001; L-BFGS-B with that lower bound
# on sqrt(psi) gives the bounded minimum.
local({
  p <- 8; m <- 3; Ri <- solve(R8)
  x <- rep(sqrt(1 - m / (2 * p)), p)
  for (pass in 1:4)
    x <- optim(x, fit, grad, R = R8, Ri = Ri, m = m, meth = "ULS", method = "L-BFGS-B",
               lower = sqrt(0.001), control = list(factr = 1, pgtol = 0, maxit = 100000))$par
  emit("H8 ULS m=3, psi >= 0.001: uniquenesses then minimum", c(x^2, fit(x, R8, Ri, m, "ULS")))
})

# ---------------------------------------------------------------------------
# Data set 2: 200 cases of six variables from two factors, generated.
set.seed(20240611)
n <- 200
Lt <- matrix(c(0.8, 0.7, 0.6, 0.1, 0.2, 0.0,
               0.1, 0.2, 0.3, 0.7, 0.6, 0.5), 6)
Z <- matrix(rnorm(n * 2), n) %*% t(Lt) + matrix(rnorm(n * 6), n) %*% diag(sqrt(1 - rowSums(Lt^2)))
R6 <- cor(Z)
emit("G6: correlations, packed", packed(R6))
fa <- factanal(factors = 2, covmat = R6, n.obs = n, rotation = "none", control = ctl)
emit("G6 ML m=2: factanal uniquenesses", fa$uniquenesses)
emit("G6 ML m=2: factanal loadings (column by column)", unclass(fa$loadings))
emit("G6 ML m=2: factanal objective, STATISTIC, dof", c(fa$criteria["objective"], fa$STATISTIC, fa$dof))
for (meth in c("ULS", "GLS")) {
  r <- minimise(R6, 2, meth)
  L <- loadings_of(R6, r$psi, 2, meth)
  emit(sprintf("G6 %s m=2: uniquenesses", meth), r$psi)
  emit(sprintf("G6 %s m=2: loadings (column by column)", meth), L)
  emit(sprintf("G6 %s m=2: minimum", meth), r$F)
  alt <- if (meth == "ULS") minres(R6, 2, L) else glsdirect(R6, 2, L, r$psi)
  cat(sprintf("// cross-check: the classical %s definition differs by %.3g\n\n", meth,
              max(abs(alt - r$psi))))
}
