# Reference values for the iterative extraction and oblimin tests.  Run with
#   Rscript tests/factor_iterative/reference.R > /tmp/ref.txt
# and copy the printed constants into reference_values.h; the tests never
# run R.  Every method is written here from its definition, independently of
# the C++ code: matrix algebra on full matrices and R's eigen().
options(digits = 17)
emit <- function(name, x) {
  cat(sprintf("// %s\n", name))
  cat(paste(sprintf("%.17g", as.vector(x)), collapse = ", "), "\n\n")
}
packed <- function(M) {  # lower triangle row by row
  out <- c()
  for (i in seq_len(nrow(M))) out <- c(out, M[i, 1:i])
  out
}
# Column signs fixed so that every column sums to a non-negative number.
fixsign <- function(L) {
  for (j in seq_len(ncol(L))) if (sum(L[, j]) < 0) L[, j] <- -L[, j]
  L
}

# Correlations of eight physical measurements (datasets::Harman23.cor).
R8 <- Harman23.cor$cov
dimnames(R8) <- NULL
Ri <- solve(R8)
smc <- 1 - 1 / diag(Ri)

# Principal-axis iteration: start h, replace the diagonal, take the F
# leading eigenpairs, h = rowSums(L^2); stop when no |change| > econv, at a
# communality above 1, or after iterate steps.
paf <- function(R, h, F, econv, iterate) {
  iter <- 0; hprev <- h; status <- NA; conv <- NA
  repeat {
    if (iter >= iterate) { conv <- max(abs(hprev - h)); status <- 1; break }
    hprev <- h
    Rr <- R; diag(Rr) <- h
    e <- eigen(Rr, symmetric = TRUE)
    L <- e$vectors[, 1:F, drop = FALSE] %*% diag(sqrt(abs(e$values[1:F])), F)
    h <- rowSums(L^2)
    iter <- iter + 1
    if (any(h > 1)) { status <- 3; break }
    conv <- max(abs(hprev - h))
    if (conv <= econv) { status <- 0; break }
  }
  list(h = h, L = fixsign(L), ev = e$values, iter = iter, status = status, conv = conv)
}

# Alpha factoring: M = H^-1/2 (R - I + H) H^-1/2, loadings in that metric,
# communalities h * rowSums(Lr^2); final loadings diag(sqrt(hprev)) Lr.
alpha <- function(R, h, F, econv, iterate) {
  iter <- 0; hprev <- h; status <- NA; conv <- NA
  repeat {
    if (iter >= iterate) { conv <- max(abs(hprev - h)); status <- 1; break }
    if (any(h <= 0 | h > 1)) { status <- 3; break }
    hprev <- h
    Hs <- diag(1 / sqrt(h))
    M <- Hs %*% (R - diag(nrow(R)) + diag(h)) %*% Hs
    e <- eigen(M, symmetric = TRUE)
    Lr <- e$vectors[, 1:F, drop = FALSE] %*% diag(sqrt(abs(e$values[1:F])), F)
    h <- hprev * rowSums(Lr^2)
    iter <- iter + 1
    conv <- max(abs(hprev - h))
    if (conv <= econv) { status <- 0; break }
  }
  L <- diag(sqrt(hprev)) %*% Lr
  list(h = h, L = fixsign(L), ss = colSums(L^2), iter = iter, status = status, conv = conv)
}

# Image factoring: S2 = diag(1/r^ii); eigen of S^-1 R S^-1; loadings
# S U (l - 1)/sqrt(l); image covariance R + S2 R^-1 S2 - 2 S2.
image <- function(R, F) {
  Ri <- solve(R)
  S2 <- diag(1 / diag(Ri)); S <- sqrt(S2)
  e <- eigen(solve(S) %*% R %*% solve(S), symmetric = TRUE)
  L <- S %*% e$vectors[, 1:F, drop = FALSE] %*% diag((e$values[1:F] - 1) / sqrt(e$values[1:F]), F)
  G <- R + S2 %*% Ri %*% S2 - 2 * S2
  list(L = fixsign(L), G = G, h = rowSums(L^2), ss = colSums(L^2))
}

emit("R8 packed", packed(R8))
emit("Rinv8 packed", packed(Ri))
emit("SMC8", smc)

p1 <- paf(R8, smc, 2, 0.001, 25)
emit(sprintf("PAF F=2 econv=0.001: status %d iter %d conv", p1$status, p1$iter), p1$conv)
emit("PAF h", p1$h); emit("PAF L (sign fixed)", p1$L); emit("PAF ev", p1$ev)

p2 <- paf(R8, smc, 2, 1e-13, 5000)
emit(sprintf("PAF F=2 econv=1e-13: status %d iter %d", p2$status, p2$iter), p2$conv)
emit("PAF tight h", p2$h); emit("PAF tight L", p2$L)

p3 <- paf(R8, smc, 2, 0.001, 1)
emit(sprintf("PAF iterate=1: status %d iter %d conv", p3$status, p3$iter), p3$conv)

a1 <- alpha(R8, smc, 2, 0.001, 25)
emit(sprintf("ALPHA F=2 econv=0.001: status %d iter %d conv", a1$status, a1$iter), a1$conv)
emit("ALPHA h", a1$h); emit("ALPHA L", a1$L); emit("ALPHA ss", a1$ss)

i1 <- image(R8, 2)
emit("IMAGE L", i1$L); emit("IMAGE h", i1$h); emit("IMAGE ss", i1$ss)
emit("IMAGE G packed", packed(i1$G))

# Heywood fixture: one factor of three variables with r12 = r13 = 0.8,
# r23 = 0.5 fits exactly with l1^2 = 0.8 * 0.8 / 0.5 = 1.28.
RH <- matrix(c(1, .8, .8, .8, 1, .5, .8, .5, 1), 3)
hh <- 1 - 1 / diag(solve(RH))
ph <- paf(RH, hh, 1, 0.001, 25)
emit(sprintf("Heywood PAF: status %d iter %d; h", ph$status, ph$iter), ph$h)
ah <- alpha(RH, hh, 1, 0.001, 25)
emit(sprintf("Heywood ALPHA: status %d iter %d; h", ah$status, ah$iter), ah$h)

# Singular fixture: x3 = (x1 + x2)/sqrt(2) with r12 = 0, so R has rank 2; the
# start is the largest absolute correlation of each row (the squared
# multiple correlations do not exist).
c3 <- 1 / sqrt(2)
RS <- matrix(c(1, 0, c3, 0, 1, c3, c3, c3, 1), 3)
hs <- c(c3, c3, c3)
ps <- paf(RS, hs, 2, 0.001, 25)
emit(sprintf("Singular PAF F=2: status %d iter %d; h", ps$status, ps$iter), ps$h)
ps1 <- paf(RS, hs, 1, 0.001, 25)
emit(sprintf("Singular PAF F=1: status %d iter %d; h", ps1$status, ps1$iter), ps1$h)
as1 <- alpha(RS, hs, 1, 0.001, 25)
emit(sprintf("Singular ALPHA F=1: status %d iter %d; h", as1$status, as1$iter), as1$h)

# Direct oblimin by gradient projection (Jennrich 2002): minimise
#   f(L) = 1/4 sum_{j != k} (sum_i l_ij^2 l_ik^2 - gam/p v_j v_k),
# L = A (T')^-1 over T with unit-length columns; Phi = T'T.  Kaiser
# normalization divides the rows of A by their lengths first.
oblimin_gpa <- function(A, gam, normalize = TRUE, eps = 1e-13, maxit = 200000) {
  p <- nrow(A); k <- ncol(A)
  w <- rep(1, p)
  if (normalize) { w <- sqrt(rowSums(A^2)); A <- A / w }
  N <- matrix(1, k, k) - diag(k)
  Cm <- diag(p) - matrix(gam / p, p, p)
  vgq <- function(L) {
    X <- Cm %*% L^2 %*% N
    list(Gq = L * X, f = sum(L^2 * X) / 4)
  }
  Tm <- diag(k)
  L <- A %*% t(solve(Tm)); Q <- vgq(L); f <- Q$f
  G <- -t(t(L) %*% Q$Gq %*% solve(Tm))
  al <- 1
  for (it in 1:maxit) {
    Gp <- G - Tm %*% diag(colSums(Tm * G), k)
    s <- sqrt(sum(Gp^2))
    if (s < eps) break
    al <- 2 * al
    for (i in 0:20) {
      X <- Tm - al * Gp
      Tt <- X %*% diag(1 / sqrt(colSums(X^2)), k)
      L <- A %*% t(solve(Tt)); Q <- vgq(L)
      if (f - Q$f > 0.5 * s^2 * al) break
      al <- al / 2
    }
    Tm <- Tt; f <- Q$f
    G <- -t(t(L) %*% Q$Gq %*% solve(Tt))
  }
  Phi <- t(Tm) %*% Tm
  L <- L * w
  list(P = L, Phi = Phi, S = L %*% Phi, f = 4 * f, grad = s, iter = it)
}

e8 <- eigen(R8, symmetric = TRUE)
L0 <- e8$vectors[, 1:3] %*% diag(sqrt(e8$values[1:3]))
emit("L0: PC loadings, 3 factors", L0)
for (cfg in list(list(0, TRUE), list(-0.5, TRUE), list(0, FALSE), list(0.3, TRUE))) {
  o <- oblimin_gpa(L0, cfg[[1]], cfg[[2]])
  emit(sprintf("OBLIMIN delta=%g kaiser=%d (grad %.3g, it %d): P", cfg[[1]], cfg[[2]], o$grad, o$iter), o$P)
  emit("Phi packed", packed(o$Phi))
  emit("criterion", o$f)
}
o2 <- oblimin_gpa(p2$L, 0, TRUE)
emit(sprintf("OBLIMIN of PAF tight L, delta 0 (grad %.3g): P", o2$grad), o2$P)
emit("Phi packed", packed(o2$Phi))
