# Reference steps of the stepwise selection, one run per criterion (the entry
# order, and after each step Wilks' lambda, the criterion and the closest pair
# of groups), by a plain forward selection written from the criteria's
# definitions (no sweeps): Wilks' lambda det(W)/det(T), Rao's V (N - g) tr(W^-1 B), the
# Mahalanobis distance D^2 = (N - g) d' W^-1 d of the closest pair of groups,
# the smallest F between a pair of groups, (N - g - p + 1) / (p (N - g))
# n_k n_l / (n_k + n_l) D^2, and the sum over pairs of 4 / (D^2 + 4).
# A candidate is eligible when its F to enter is at least 3.84 and its
# tolerance and the entered variables' tolerances with it stay above 0.001.
#
# The data are generated: four groups of unequal sizes on six variables,
# chosen (by the seed below) so that the orders differ within their
# first three steps, no entered variable
# ever falls to an F to remove of 2.71 or less, and every choice wins by a
# clear margin.  Run `Rscript stepwise_orders.R` in this folder; it writes
# stepwise.csv and stepwise_orders.inc, which the tests read.  CI does not
# need R.
seed <- 37  # the first that qualifies; 0 looks for it again
sizes <- c(12, 20, 33, 55)
p <- 6
fin <- 3.84; fout <- 2.71; toler <- 0.001; margin <- 1e-3

generate <- function(s) {
  set.seed(s)
  g <- length(sizes)
  mu <- matrix(rnorm(g * p, sd = 1.2), g, p) * matrix(runif(p, 0.3, 1.5), g, p, byrow = TRUE)
  grp <- rep(seq_len(g), sizes)
  L <- matrix(rnorm(p * p, sd = 0.4), p, p); diag(L) <- 1
  X <- mu[grp, ] + matrix(rnorm(length(grp) * p), ncol = p) %*% L
  X <- round(X, 3)
  list(grp = grp, X = X)
}

select <- function(grp, X, method) {
  g <- length(unique(grp)); N <- nrow(X)
  W <- Reduce(`+`, lapply(split(as.data.frame(X), grp), function(d) crossprod(scale(as.matrix(d), scale = FALSE))))
  Tm <- crossprod(scale(X, scale = FALSE))
  B <- Tm - W
  n <- as.vector(table(grp))
  means <- t(sapply(split(as.data.frame(X), grp), colMeans))
  lambda <- function(S) if (length(S) == 0) 1 else det(W[S, S, drop = FALSE]) / det(Tm[S, S, drop = FALSE])
  d2 <- function(S) {
    Wi <- solve(W[S, S, drop = FALSE])
    out <- c()
    for (k in 1:(g - 1)) for (l in (k + 1):g) {
      d <- means[l, S] - means[k, S]
      out <- rbind(out, c(k, l, (N - g) * sum(d * (Wi %*% d))))
    }
    out
  }
  crit <- function(S) {
    q <- length(S)
    switch(method,
      WILKS = lambda(S),
      RAO = (N - g) * sum(diag(solve(W[S, S, drop = FALSE], B[S, S, drop = FALSE]))),
      MAHAL = min(d2(S)[, 3]),
      MAXMINF = {
        D <- d2(S)
        min((N - g - q + 1) / (q * (N - g)) * n[D[, 1]] * n[D[, 2]] / (n[D[, 1]] + n[D[, 2]]) * D[, 3])
      },
      MINRESID = sum(4 / (d2(S)[, 3] + 4)))
  }
  minimize <- method %in% c("WILKS", "MINRESID")
  tolerances <- function(S) 1 / (diag(solve(W[S, S, drop = FALSE])) * diag(W)[S])
  # The closest pair of groups (the first of equals) by the pairwise
  # criterion of the set.
  pair <- function(S) {
    D <- d2(S)
    v <- if (method == "MAXMINF") n[D[, 1]] * n[D[, 2]] / (n[D[, 1]] + n[D[, 2]]) * D[, 3] else D[, 3]
    o <- order(v)
    list(pair = D[o[1], 1:2], tie = abs(v[o[2]] - v[o[1]]) < margin * abs(v[o[1]]))
  }
  S <- c()
  trouble <- c()
  steps <- list()
  repeat {
    q <- length(S)
    if (q > 0) {
      # No variable may become one to remove.
      frem <- sapply(S, function(v) (lambda(setdiff(S, v)) / lambda(S) - 1) * (N - g - q + 1) / (g - 1))
      if (any(frem <= fout * (1 + margin))) trouble <- c(trouble, "remove")
    }
    if (q + g >= N) break
    cand <- setdiff(seq_len(p), S)
    ok <- c(); val <- c()
    for (v in cand) {
      S1 <- c(S, v)
      f <- (lambda(S) / lambda(S1) - 1) * (N - g - q) / (g - 1)
      tol <- min(tolerances(S1))
      if (abs(f - fin) < margin * fin || abs(tol - toler) < margin) trouble <- c(trouble, "edge")
      if (f >= fin && tol > toler) { ok <- c(ok, v); val <- c(val, crit(S1)) }
    }
    if (length(ok) == 0) break
    o <- order(if (minimize) val else -val)
    if (length(ok) > 1 && abs(val[o[1]] - val[o[2]]) < margin * abs(val[o[1]])) trouble <- c(trouble, "tie")
    S <- c(S, ok[o[1]])
    pr <- c(0, 0)
    if (method %in% c("MAHAL", "MAXMINF")) {
      pp <- pair(S)
      pr <- pp$pair
      if (pp$tie) trouble <- c(trouble, "pair")
    }
    steps[[length(S)]] <- c(lambda(S), val[o[1]], pr)
  }
  list(order = S, trouble = trouble, steps = do.call(rbind, steps))
}

methods <- c("WILKS", "RAO", "MAHAL", "MAXMINF", "MINRESID")
run <- function(s) {
  d <- generate(s)
  lapply(setNames(methods, methods), function(m) select(d$grp, d$X, m))
}
qualifies <- function(r) {
  if (any(sapply(r, function(x) length(x$trouble)) > 0)) return(FALSE)
  key <- sapply(r, function(x) paste(head(x$order, 3), collapse = " "))
  # The orders differ from each other within their first three steps.
  length(unique(key)) == length(key)
}
if (seed == 0) {
  for (s in 1:5000) if (qualifies(run(s))) { seed <- s; break }
  cat("seed", seed, "\n")
}
stopifnot(seed > 0, qualifies(run(seed)))
d <- generate(seed)
write.csv(data.frame(g = d$grp, d$X), "stepwise.csv", row.names = FALSE, quote = FALSE)
# Read back, so that the orders are those of the values in the file.
back <- read.csv("stepwise.csv")
r <- lapply(setNames(methods, methods), function(m) select(back$g, as.matrix(back[, -1]), m))
stopifnot(qualifies(r))
inc <- file("stepwise_orders.inc", "w")
cat("// Generated by stepwise_orders.R (seed ", seed, "); do not edit.\n", sep = "", file = inc)
cat("// Per criterion: the variables (1-based) in the order it enters them, and\n", file = inc)
cat("// after each step Wilks' lambda, the criterion and the closest pair.\n", file = inc)
num <- function(v) paste(formatC(v, digits = 17, format = "g"), collapse = ", ")
for (m in methods) {
  st <- r[[m]]$steps
  cat(m, ":", r[[m]]$order, "\n")
  cat("{\"", m, "\", {", paste(r[[m]]$order, collapse = ", "), "},\n {", num(st[, 1]), "},\n {", num(st[, 2]),
      "},\n {", paste(st[, 3], collapse = ", "), "}, {", paste(st[, 4], collapse = ", "), "}},\n", sep = "", file = inc)
}
close(inc)
