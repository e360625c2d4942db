# Reference values of the RELIABILITY end-to-end tests, computed once and
# frozen into reference_values.inc (the tests never need R).  Run from this
# folder:  Rscript reference.R
# Writes the data files too: attitude.csv (R's attitude, names cut to 8
# characters), weighted.csv, ability4.csv, split.csv, missing.csv.
suppressMessages({ library(psych); library(psychTools) })

out <- character()
emit <- function(name, v) {
  v <- as.numeric(v)
  out <<- c(out, sprintf("constexpr double %s[] = {%s};", name,
                         paste(sprintf("%.17g", v), collapse = ", ")))
}

x <- attitude
names(x) <- substr(names(x), 1, 8)
write.csv(x, "attitude.csv", row.names = FALSE, quote = FALSE)
k <- ncol(x); N <- nrow(x)

# --- alpha and item-total statistics -------------------------------------
a <- psych::alpha(x, warnings = FALSE)
emit("kAlpha", a$total$raw_alpha)
emit("kStdAlpha", a$total$std.alpha)
emit("kRDrop", a$item.stats$r.drop)
emit("kAlphaDrop", a$alpha.drop$raw_alpha)
emit("kSmc", psych::smc(cor(x)))
tot <- rowSums(x)
emit("kMeanDel", sapply(1:k, function(i) mean(tot - x[[i]])))
emit("kVarDel", sapply(1:k, function(i) var(tot - x[[i]])))
emit("kItemMean", colMeans(x))
emit("kItemSd", apply(x, 2, sd))
emit("kScale", c(mean(tot), var(tot), sd(tot)))
C <- cov(x); R <- cor(x)
summ <- function(v) c(mean(v), min(v), max(v), max(v) - min(v), max(v) / min(v), var(v))
off <- function(M) M[row(M) != col(M)]
emit("kSumMeans", summ(colMeans(x)))
emit("kSumVars", summ(diag(C)))
emit("kSumCovs", summ(off(C)))
emit("kSumCors", summ(off(R)))
emit("kCorr", R[lower.tri(R, diag = TRUE)])

# --- analysis of variance on the long data -------------------------------
long <- data.frame(value = unlist(x), person = factor(rep(1:N, k)), item = factor(rep(1:k, each = N)))
fit <- aov(value ~ person + item, data = long)
tab <- summary(fit)[[1]]
ss <- tab[["Sum Sq"]]; df <- tab[["Df"]]; ms <- tab[["Mean Sq"]]
sswp <- ss[2] + ss[3]
emit("kAnova", c(ss[1], df[1], ms[1],                      # between people
                 sswp, df[2] + df[3], sswp / (df[2] + df[3]), # within people
                 ss[2], df[2], ms[2], tab[["F value"]][2], tab[["Pr(>F)"]][2],
                 ss[3], df[3], ms[3],
                 sum(ss), sum(df), sum(ss) / sum(df), mean(as.matrix(x))))
# Tukey's nonadditivity: the additive fit plus its squared fitted values.
add <- lm(value ~ person + item, data = long)
long$f2 <- fitted(add)^2
nonadd <- lm(value ~ person + item + f2, data = long)
an <- anova(add, nonadd)
ssnon <- an[["Sum of Sq"]][2]
ssbal <- an[["RSS"]][2]
emit("kTukey", c(ssnon, an[["F"]][2], an[["Pr(>F)"]][2], ssbal, an[["Res.Df"]][2], ssbal / an[["Res.Df"]][2]))
rowe <- rowMeans(x) - mean(as.matrix(x)); cole <- colMeans(x) - mean(as.matrix(x))
B <- sum(outer(rowe, cole) * as.matrix(x)) / (sum(rowe^2) * sum(cole^2))
emit("kPower", 1 - mean(as.matrix(x)) * B)

# --- split-half on the fixed split: parts of 4 and 3 items ----------------
sp <- function(k1) {
  t1 <- rowSums(x[, 1:k1]); t2 <- rowSums(x[, (k1 + 1):k])
  r <- cor(t1, t2); p <- k1 / k; t <- p * (1 - p) * (1 - r^2)
  c(r, 2 * r / (1 + r), 4 * cov(t1, t2) / var(tot), (-r^2 + sqrt(r^4 + 4 * t * r^2)) / (2 * t),
    psych::alpha(x[, 1:k1], warnings = FALSE)$total$raw_alpha,
    psych::alpha(x[, (k1 + 1):k], warnings = FALSE)$total$raw_alpha)
}
emit("kSplit", sp(4))   # default split: part 2 = 7 %/% 2 = 3 items
emit("kSplit2", sp(5))  # SPLIT(2): parts of 5 and 2 items

# --- Guttman's lambdas from cov() --------------------------------------------
vt <- var(tot)
l1 <- 1 - sum(diag(C)) / vt
l2 <- l1 + sqrt(k / (k - 1) * sum(off(C)^2)) / vt
t1 <- rowSums(x[, 1:4]); t2 <- rowSums(x[, 5:7])
l4 <- 4 * cov(t1, t2) / vt
l5 <- l1 + 2 * sqrt(max(sapply(1:k, function(i) sum(C[i, -i]^2)))) / vt
l6 <- 1 - sum(1 / diag(solve(C))) / vt
emit("kLambda", c(l1, l2, a$total$raw_alpha, l4, l5, l6))

# --- parallel models ------------------------------------------------------------
vbar <- mean(diag(C)); cbar <- mean(off(C))
cs <- matrix(cbar, k, k); diag(cs) <- vbar
Lc <- log(det(cs)); Lu <- log(det(C)); dfp <- k * (k + 1) / 2 - 2
chi <- -(Lu - Lc) * (N - 1) * (1 - k * (k + 1)^2 * (2 * k - 3) / (12 * (k - 1) * dfp) / (N - 1))
emit("kParallel", c(chi, dfp, Lu, Lc, pchisq(chi, dfp, lower.tail = FALSE), vbar, vbar - cbar, cbar, cbar / vbar,
                    a$total$raw_alpha, ((N - 3) * a$total$raw_alpha + 2) / (N - 1)))
emit("kStrictDf", k * (k + 3) / 2 - 3)

# --- Hotelling's T-squared on the differences from the last item ----------
d <- as.matrix(x[, 1:(k - 1)]) - x[[k]]
T2 <- N * t(colMeans(d)) %*% solve(cov(d)) %*% colMeans(d)
F <- (N - k + 1) * T2 / ((k - 1) * (N - 1))
emit("kHotelling", c(T2, F, k - 1, N - k + 1, pf(F, k - 1, N - k + 1, lower.tail = FALSE)))

# --- Friedman on the within-case ranks --------------------------------------
rk <- t(apply(as.matrix(x), 1, rank))
colnames(rk) <- names(x)

ft <- friedman.test(rk)
# The people-by-items table's between-measures SS over the within-people MS
# is Friedman's statistic on within-case ranks (ties included) ...
lr <- data.frame(value = c(rk), person = factor(rep(1:N, k)), item = factor(rep(1:k, each = N)))
tr <- summary(aov(value ~ person + item, data = lr))[[1]][["Sum Sq"]]
stopifnot(isTRUE(all.equal(unname(tr[2] / ((tr[2] + tr[3]) / (N * (k - 1)))), unname(ft$statistic))))
# ... and RELIABILITY computes it on whatever values it is given: here the raw items.
chi <- ss[2] / (sswp / (df[2] + df[3]))
emit("kFriedman", c(chi, pchisq(chi, k - 1, lower.tail = FALSE), ss[2] / sum(ss)))

# --- Cochran's Q on 0/1 items (listwise) -------------------------------------
ab <- as.data.frame(na.omit(ability[, 1:4])); names(ab) <- c("r4", "r16", "r17", "r19")
write.csv(ab, "ability4.csv", row.names = FALSE, quote = FALSE)
Cj <- colSums(ab); Ri <- rowSums(ab); kk <- ncol(ab)
Q <- (kk - 1) * (kk * sum(Cj^2) - sum(Cj)^2) / (kk * sum(Ri) - sum(Ri^2))
emit("kCochran", c(Q, pchisq(Q, kk - 1, lower.tail = FALSE), psych::alpha(ab, warnings = FALSE)$total$raw_alpha))

# --- weights: frequency weights, N = 10.6 --------------------------------------
xw <- x[1:10, ]; w <- c(1, 1, 2.5, 1, 1, 1, 0.1, 1, 1, 1)
write.csv(cbind(xw, w = w), "weighted.csv", row.names = FALSE, quote = FALSE)
Nw <- sum(w); mw <- colSums(xw * w) / Nw
Cw <- crossprod(sqrt(w) * sweep(as.matrix(xw), 2, mw)) / (Nw - 1)
tw <- rowSums(xw); vtw <- sum(w * (tw - sum(w * tw) / Nw)^2) / (Nw - 1)
emit("kWeighted", c(Nw, k / (k - 1) * (1 - sum(diag(Cw)) / vtw), mw[1], sqrt(Cw[1, 1])))
# The method-1 analysis of variance with weights: dfbp = N - 1 = 9.6.
lw <- data.frame(value = unlist(xw), person = factor(rep(1:10, k)), item = factor(rep(1:k, each = 10)), w = rep(w, k))
gm <- sum(lw$w * lw$value) / sum(lw$w)
pm <- tapply(lw$w * lw$value, lw$person, sum) / tapply(lw$w, lw$person, sum)
im <- tapply(lw$w * lw$value, lw$item, sum) / tapply(lw$w, lw$item, sum)
emit("kWeightedAnova", c(sum(w * k * (pm - gm)^2), Nw - 1, sum(Nw * (im - gm)^2), k - 1))

# --- split files: two groups of 15 ------------------------------------------------
xs <- cbind(g = rep(1:2, each = 15), x)
write.csv(xs, "split.csv", row.names = FALSE, quote = FALSE)
emit("kSplitAlpha", c(psych::alpha(x[1:15, ], warnings = FALSE)$total$raw_alpha,
                      psych::alpha(x[16:30, ], warnings = FALSE)$total$raw_alpha))

# --- a case missing in list 2 only -------------------------------------------------
xm <- x; xm$advance[1] <- NA
write.csv(xm, "missing.csv", row.names = FALSE, quote = FALSE, na = "")
emit("kListAlpha", c(psych::alpha(x[, 1:3], warnings = FALSE)$total$raw_alpha,
                     psych::alpha(na.omit(xm[, 4:7]), warnings = FALSE)$total$raw_alpha))

# --- matrix materials written by R ------------------------------------------
mrows <- function(x, sds = apply(x, 2, sd), means = colMeans(x), R = cor(x), n = nrow(x)) {
  k <- ncol(R)
  v <- rbind(rep(n, k), means, sds, R)
  colnames(v) <- colnames(R)
  data.frame(ROWTYPE_ = c("N", "MEAN", "STDDEV", rep("CORR", k)), VARNAME_ = c("", "", "", colnames(R)),
             v, check.names = FALSE, row.names = NULL)
}
xu <- x; names(xu) <- toupper(names(x)); am <- mrows(xu)
write.csv(am, "attitude_matrix.csv", row.names = FALSE, quote = FALSE)
H <- Harman74.cor$cov; k24 <- ncol(H); colnames(H) <- paste0("V", 1:k24)
hm <- mrows(NULL, sds = rep(1, k24), means = rep(0, k24), R = H, n = Harman74.cor$n.obs)
write.csv(hm, "harman.csv", row.names = FALSE, quote = FALSE)
emit("kHarmanAlpha", psych::alpha(Harman74.cor$cov, warnings = FALSE)$total$raw_alpha)

writeLines(c("// Generated by reference.R: do not edit.", "#pragma once", "namespace relref {", out, "}"),
           "reference_values.inc")
