# The R peer of bench_proximities: fread + dist + as.matrix + fwrite of the
# full square with one thread, and dist() alone.
suppressMessages(library(data.table))
setDTthreads(1)
args <- commandArgs(trailingOnly = TRUE)
t0 <- proc.time()[["elapsed"]]
x <- fread(args[1])
d <- dist(as.matrix(x))
m <- as.matrix(d)
fwrite(as.data.table(m), args[2])
t1 <- proc.time()[["elapsed"]]
xm <- as.matrix(x)
t2 <- proc.time()[["elapsed"]]
d <- dist(xm)
t3 <- proc.time()[["elapsed"]]
cat(sprintf("R fread + dist + as.matrix + fwrite:  %7.3f s\n", t1 - t0))
cat(sprintf("R dist() alone:                       %7.3f s\n", t3 - t2))
