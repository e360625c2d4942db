# Reference values for the factor numerics tests.  Run with
#   Rscript tests/factor_numerics/reference.R
# and copy the printed constants into the tests; the tests never run R.
options(digits = 17)
emit <- function(name, x) {
  cat(sprintf("// %s\n", name))
  cat(paste(sprintf("%.17g", as.vector(x)), collapse = ", "), "\n\n")
}

# Correlations of eight physical measurements (datasets::Harman23.cor).
R8 <- Harman23.cor$cov
emit("R8, packed lower triangle row by row", R8[lower.tri(R8, diag = TRUE)][order(
  row(R8)[lower.tri(R8, diag = TRUE)], col(R8)[lower.tri(R8, diag = TRUE)])])

# Unrotated principal-component loadings of three factors (column by column).
e <- eigen(R8, symmetric = TRUE)
L0 <- e$vectors[, 1:3] %*% diag(sqrt(e$values[1:3]))
emit("L0 (8 x 3, column by column)", L0)
emit("eigenvalues of R8, descending", e$values)
emit("determinant of R8", det(R8))

# Measures of sampling adequacy from the inverse.
Ri <- solve(R8)
P <- -Ri / sqrt(outer(diag(Ri), diag(Ri)))
diag(P) <- 0
Roff <- R8; diag(Roff) <- 0
msa <- rowSums(Roff^2) / (rowSums(Roff^2) + rowSums(P^2))
emit("MSA of R8", msa)
emit("squared multiple correlations 1 - 1/r^ii", 1 - 1 / diag(Ri))

# Orthomax with weight gamma (1 varimax, m/2 equamax, 0 quartimax),
# optionally Kaiser-normalised: minimise
#   f(L) = -1/4 sum_j (sum_i l_ij^4 - gamma/p (sum_i l_ij^2)^2),  L = A T,
# over orthogonal T, first by gradient projection with a step-halving line
# search (from T = I, until the projected gradient is below 1e-6), then by
# Newton steps in the Cayley chart T (I - S/2)^-1 (I + S/2), S skew, until
# the gradient is below 1e-14.
orthomax <- function(A, gamma, normalize = TRUE) {
  p <- nrow(A); k <- ncol(A)
  sc <- rep(1, p)
  if (normalize) { sc <- sqrt(rowSums(A^2)); A <- A / sc }
  crit <- function(Tm) {
    L <- A %*% Tm; L2 <- L^2
    list(f = -sum(L2^2) / 4 + gamma / (4 * p) * sum(colSums(L2)^2),
         G = t(A) %*% (-(L^3 - gamma / p * L %*% diag(colSums(L2), k))))
  }
  Tm <- diag(k)
  cv <- crit(Tm)
  al <- 1
  for (it in 1:100000) {
    M <- t(Tm) %*% cv$G
    Gp <- cv$G - Tm %*% ((M + t(M)) / 2)
    s <- sqrt(sum(Gp^2))
    if (s < 1e-6) break
    al <- 2 * al
    for (h in 0:30) {
      X <- svd(Tm - al * Gp)
      Tt <- X$u %*% t(X$v)
      ct <- crit(Tt)
      if (ct$f < cv$f - 0.5 * s^2 * al) break
      al <- al / 2
    }
    Tm <- Tt; cv <- ct
  }
  pairs <- combn(k, 2)
  skew <- function(theta) {
    S <- matrix(0, k, k)
    for (c in seq_along(theta)) {
      S[pairs[1, c], pairs[2, c]] <- theta[c]
      S[pairs[2, c], pairs[1, c]] <- -theta[c]
    }
    S
  }
  cayley <- function(theta) { S <- skew(theta); solve(diag(k) - S / 2, diag(k) + S / 2) }
  grad <- function(Tm) {
    G <- crit(Tm)$G
    sapply(seq_len(ncol(pairs)), function(c) sum(G * (Tm %*% skew(replace(numeric(ncol(pairs)), c, 1)))))
  }
  for (it in 1:50) {
    g <- grad(Tm)
    if (max(abs(g)) < 1e-14) break
    h <- 1e-5
    H <- sapply(seq_along(g), function(c) {
      e <- replace(numeric(length(g)), c, h)
      (grad(Tm %*% cayley(e)) - grad(Tm %*% cayley(-e))) / (2 * h)
    })
    Tm <- Tm %*% cayley(-solve((H + t(H)) / 2, g))
  }
  if (max(abs(grad(Tm))) > 1e-13) stop("orthomax did not converge")
  list(loadings = (A %*% Tm) * sc, rotmat = Tm)
}

v <- varimax(L0, normalize = TRUE, eps = 1e-15)
emit("varimax (stats::varimax, Kaiser) loadings", unclass(v$loadings))
emit("varimax (orthomax gamma 1, Kaiser) loadings", orthomax(L0, 1)$loadings)
vn <- varimax(L0, normalize = FALSE, eps = 1e-15)
emit("varimax (stats::varimax, no Kaiser) loadings", unclass(vn$loadings))
emit("varimax (orthomax gamma 1, no Kaiser) loadings", orthomax(L0, 1, normalize = FALSE)$loadings)
emit("quartimax (Kaiser) loadings", orthomax(L0, 0)$loadings)
emit("equamax (Kaiser) loadings", orthomax(L0, 3 / 2)$loadings)

# Wilkinson's matrix W21+: its two largest eigenvalues agree to about 7e-14.
W21 <- diag(abs(10 - (0:20)))
W21[cbind(2:21, 1:20)] <- 1
W21[cbind(1:20, 2:21)] <- 1
emit("largest eigenvalues of W21+", eigen(W21, symmetric = TRUE)$values[1:2])
