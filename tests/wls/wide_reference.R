# Reference B and SE B for the 160-predictor equation of
# test_coefficients_e2e.cpp (AnEquationOfManyPredictorsHasEveryStandardError).
n <- 256; p <- 160
i <- 0:(n - 1)
X <- sapply(0:(p - 1), function(j) sin((i + 1) * (j + 1) * 0.7 + j * 0.3))
colnames(X) <- paste0("X", 0:(p - 1))
Y <- X[, 1] + X[, 2] + X[, 3] + 0.1 * cos(3 * i)
W <- 1 + i %% 4
s <- summary(lm(Y ~ X, weights = W))$coefficients
print(s[c("XX0", "XX159", "(Intercept)"), 1:2], digits = 13)
