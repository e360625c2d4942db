# Reference values for the significance routines (test_stats.cpp).
# Run with: Rscript tests/host/stats_reference.R
# The output is frozen into test_stats.cpp; the tests never need R.
options(digits = 17)
chi <- list(c(3.841458820694124, 1), c(10, 5), c(0.5, 3), c(100, 50), c(0.001, 1),
            c(200, 10), c(25.5, 30), c(1, 100))
for (a in chi) cat(sprintf("{%.17g, %d, %.17g},\n", a[1], as.integer(a[2]),
                           pchisq(a[1], a[2], lower.tail = FALSE)))
cat("--\n")
tt <- list(c(2.228138851986274, 10), c(2.5, 7.3), c(0.1, 3), c(-1.7, 25), c(40, 2.5),
           c(1e-4, 1000), c(6, 0.5))
for (a in tt) cat(sprintf("{%.17g, %.17g, %.17g},\n", a[1], a[2],
                          2 * pt(abs(a[1]), a[2], lower.tail = FALSE)))
cat("--\n")
ff <- list(c(4.9646027437307128, 1, 10), c(3, 3, 17.5), c(0.5, 5, 2), c(100, 2, 3),
           c(1.2, 10, 1000), c(0.01, 4, 9.25), c(25, 6, 40))
for (a in ff) cat(sprintf("{%.17g, %d, %.17g, %.17g},\n", a[1], as.integer(a[2]), a[3],
                          pf(a[1], a[2], a[3], lower.tail = FALSE)))
