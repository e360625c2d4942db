#!/usr/bin/env python3
"""Generates random command files and data for the nine procedures, runs quav
on each and reports every run that breaks one of the program's promises.

    tools/fuzz_commands.py --quav build-sanitize/quav --seed 7 --cases 500
    tools/fuzz_commands.py --seed 7 --cases 500 --jobs 4 --out /tmp/fuzz-out
    tools/fuzz_commands.py --replay /tmp/fuzz-out/case-7-00042   # run one again
    tools/fuzz_commands.py --minimize /tmp/fuzz-out/case-7-00042 # shrink it

Every case is made from its seed and number alone, so a case can be made
again.  A case is a small data file (normal values, extremes such as 1e300,
-1e308 and 1e-300, ties, constants, missing values, huge, zero and negative
weights, many groups, wide group codes) and one or two command files: valid
commands of each procedure built from the README's syntax, then mutated
(subcommands dropped, repeated or swapped, keywords dropped, numbers replaced
by huge, negative, fractional or extreme ones, lists emptied or repeated),
with chains through files (MATRIX=OUT then MATRIX=IN, OUTFILE then FILE,
2SLS and WLS with --models).  The second run of a case reads the files of
the first after they were damaged (truncated, non-numbers, wrong row types,
huge counts).

Each run is checked for: a crash or signal, a hang (the timeout), a
sanitizer report or an internal diagnostic on standard error, message 12
(an unexpected failure) or a message without text, a non-number field (nan,
inf) in a CSV file the run wrote or a non-number in the listing, a temporary
file left behind (a run stopped by the timeout leaves one), and an exit
status that disagrees with the listing (1 exactly when the listing holds an
error or a severe error).  The cases that fail a check are kept under --out,
one folder each, with the reasons in `findings.txt`; the others are removed.
Give --quav a copy of the program (cp build-sanitize/quav /tmp/quav-fuzz)
when the tree is rebuilt during a run.  A hang is a run past --timeout: run
the kept case again with a longer one, as the sanitizer build is slow.
Not run by CI; Python 3 standard library only.
"""

import argparse
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

EXTREMES = ["1e300", "-1e308", "1e-300", "1.7976931348623157e308", "-1e300", "5e-324", "1e154", "1e155", "9e18"]
NUMBERS = ["0", "-1", "-0.5", "0.5", "1e308", "-1e308", "2147483648", "2147483647", "4294967296",
           "1000000000", "99999", "1e-300", "3.5", "-2147483649", "1e30", "1e31", "9999999999999", "00", ".",
           "1e", "+5", "-0", "1.5e3", "65536",
           "1073741823", "-1073741823", "1073741824", "1518500250", "46341", "2147483646"]

NVARS = 6


# ---------------------------------------------------------------- data file
def make_data(rng):
    """Returns (csv text, dictionary text or None, facts about the data)."""
    n = rng.choice([0, 1, 2, 3, 4, 5, 8, 12, 20, 30, 40, 60, 150, 400])
    ngroups = rng.choice([1, 2, 3, 4, 6, 10, 30, 120])
    wide = rng.random() < 0.15
    split = rng.random() < 0.25
    style = rng.choice(["normal", "normal", "normal", "ties", "constant", "extreme", "binary", "tiny", "square", "square"])
    if style == "square":  # proximity matrices, one case per row, for ALSCAL
        n = NVARS * rng.choice([1, 1, 2, 3])
        pts = [[rng.gauss(0, 1) for _ in range(2)] for _ in range(n)]
    junk = rng.random() < 0.05
    dup = style == "normal" and rng.random() < 0.1
    names = ["S", "G", "W", "ID"] + ["X%d" % (i + 1) for i in range(NVARS)]
    rows = []
    for i in range(n):
        s = 1 + (i * rng.choice([1, 2, 3]) // max(n, 1))
        g = 1 + rng.randrange(ngroups)
        if wide and rng.random() < 0.3:
            g = rng.choice([99999, -5, 0, 2147483647, 1e10, 2.9, -3.7, 32768, 40000])
        w = rng.choice([1, 1, 1, 2, 0.5, 3])
        r = rng.random()
        if r < 0.04:
            w = rng.choice(["1e308", "1e300", "0", "-1", "", "5e18", "1e-300", "1e154"])
        vals = []
        for j in range(NVARS):
            if style == "normal":
                v = "%.6g" % rng.gauss(50 + 3 * j, 10)
            elif style == "ties":
                v = str(rng.randrange(3))
            elif style == "constant":
                v = "7" if j % 2 == 0 else "%.4g" % rng.gauss(0, 1)
            elif style == "binary":
                v = str(rng.randrange(2))
            elif style == "square":
                a, b = pts[i], pts[(i // NVARS) * NVARS + j]
                v = "%.4g" % (((a[0] - b[0]) ** 2 + (a[1] - b[1]) ** 2) ** 0.5 * rng.choice([1, 1, 1, 1e-300, 1e30, 1e31]))
            elif style == "tiny":
                v = "%.6g" % (rng.gauss(0, 1) * 1e-300)
            else:
                v = "%.6g" % (rng.gauss(0, 1) * 10 ** rng.choice([0, 10, 100, 150, 200, 300]))
            if rng.random() < 0.03:
                v = rng.choice(EXTREMES)
            if rng.random() < 0.04:
                v = rng.choice(["", ".", "NA"])
            if junk and rng.random() < 0.05:
                v = rng.choice(["n/a", "abc", "1e999"])
            vals.append(v)
        if dup:
            vals[1] = vals[0]  # a duplicated variable: a singular matrix
        rows.append([str(s), str(g), str(w), "c%d" % (i + 1)] + vals)
    if split:
        rows.sort(key=lambda r: int(r[0]))
    csv = ",".join(names) + "\n" + "".join(",".join(r) + "\n" for r in rows)
    dct = None
    if rng.random() < 0.3:
        lines = ["QUAV DICTIONARY 1"]
        if rng.random() < 0.3:
            lines.append("WEIGHT W")
        for nm in names:
            lines.append("VARIABLE %s %s" % (nm, "A8" if nm == "ID" else rng.choice(["F8.2", "F8.0", "F40.16", "F1.0"])))
        if rng.random() < 0.5:
            lines.append("MISSING X1 %s" % rng.choice(["99", "0", "RANGE LO 0", "RANGE 40 HI", "1e308"]))
        if rng.random() < 0.3:
            lines.append("MISSING G 1")
        dct = "\n".join(lines) + "\n"
    facts = {"n": n, "ngroups": ngroups, "split": split, "square": style == "square"}
    return csv, dct, facts


# ---------------------------------------------------------------- commands
def vl(rng, lo=2, hi=None, among=None):
    """A variable list of the X variables (of those in among when given)."""
    among = among or ["X%d" % (i + 1) for i in range(hi or NVARS)]
    k = rng.randint(min(lo, len(among)), len(among))
    r = rng.random()
    if r < 0.3 and among == ["X%d" % (i + 1) for i in range(len(among))]:
        return "X1 TO X%d" % k
    if r < 0.35 and len(among) == NVARS:
        return "ALL"
    return " ".join(rng.sample(among, k))


def names_of(lst):
    """The X variables a list made by vl names."""
    if lst == "ALL":
        return ["X%d" % (i + 1) for i in range(NVARS)]
    m = re.match(r"X1 TO X(\d)$", lst)
    if m:
        return ["X%d" % (i + 1) for i in range(int(m.group(1)))]
    return lst.split()


def num(rng, choices):
    return str(rng.choice(choices))


def cmd_factor(rng, files):
    subs = []
    mat_in = None
    if files.get("cor") and rng.random() < 0.5:
        kind, f = files["cor"]
        mat_in = "MATRIX=IN(%s='%s')" % (kind, f)
        subs.append(mat_in)
    else:
        top = vl(rng, 3)
        subs.append("VARIABLES=" + top)
        if rng.random() < 0.3:
            subs.append("MISSING=" + rng.choice(["LISTWISE", "PAIRWISE", "MEANSUB", "DEFAULT", "PAIRWISE INCLUDE"]))
    if rng.random() < 0.3 and not mat_in:
        kind = rng.choice(["COR", "COR", "FAC"])
        f = rng.choice(["cor.csv", "fac.csv"])
        subs.append("MATRIX=OUT(%s='%s')" % (kind, f))
        files["next_cor"] = (kind, f)
    if rng.random() < 0.2:
        subs.append("WIDTH=" + num(rng, [80, 132, 72, "DEFAULT"]))
    for _ in range(rng.choice([1, 1, 2])):
        if rng.random() < 0.3 and not mat_in:
            subs.append("ANALYSIS=" + vl(rng, 2, among=names_of(top)))
        if rng.random() < 0.5:
            subs.append("PRINT=" + " ".join(rng.sample(["INITIAL", "EXTRACTION", "ROTATION", "UNIVARIATE", "CORRELATION", "SIG", "DET", "INV", "AIC", "KMO", "REPR", "FSC", "ALL", "DEFAULT"], rng.randint(1, 4))))
        if rng.random() < 0.2:
            subs.append("FORMAT=" + rng.choice(["SORT", "BLANK(.3)", "SORT BLANK(.5)", "DEFAULT"]))
        if rng.random() < 0.2:
            subs.append("PLOT=" + rng.choice(["EIGEN", "ROTATION", "ROTATION(1 2)", "EIGEN ROTATION(1 3) (2 3)"]))
        if rng.random() < 0.1:
            subs.append("DIAGONAL=" + " ".join(rng.choice(["1", ".5", "0", "2"]) for _ in range(rng.randint(1, 6))))
        if rng.random() < 0.5:
            subs.append("CRITERIA=" + " ".join(rng.sample(["FACTORS(%s)" % num(rng, [1, 2, 3, 6]), "MINEIGEN(%s)" % num(rng, [0, 1, .5]), "ITERATE(%s)" % num(rng, [25, 1, 100]), "ECONVERGE(.001)", "RCONVERGE(.0001)", "DELTA(%s)" % num(rng, [0, -1, .8]), "KAISER", "NOKAISER", "DEFAULT"], rng.randint(1, 3))))
        if rng.random() < 0.7:
            subs.append("EXTRACTION=" + rng.choice(["PC", "PA1", "PAF", "PA2", "ALPHA", "IMAGE", "ULS", "GLS", "ML", "DEFAULT"]))
        if rng.random() < 0.6:
            subs.append("ROTATION=" + rng.choice(["VARIMAX", "EQUAMAX", "QUARTIMAX", "OBLIMIN", "NOROTATE", "DEFAULT"]))
        if rng.random() < 0.25 and not mat_in:
            subs.append("SAVE=%s(%s %s)" % (rng.choice(["REG", "BART", "AR", "DEFAULT"]), rng.choice(["ALL", "2", "1", "3"]), rng.choice(["FS", "SC", "F"])))
    return "FACTOR " + " /".join(subs) + "."


def cmd_discriminant(rng, files, facts):
    subs = []
    k = facts["ngroups"]
    lo, hi = rng.choice([(1, max(2, k)), (1, max(2, k)), (1, 2), (0, 99999), (1, 30), (-5, 5), (3, 1), (1, 40000)])
    mat_in = files.get("dsc") and rng.random() < 0.5
    subs.append("GROUPS=G(%d,%d)" % (lo, hi))
    top = vl(rng, 2)
    among = names_of(top)
    subs.append("VARIABLES=" + top)
    if rng.random() < 0.15:
        subs.append("SELECT=S(%s)" % rng.choice(["1", "2", "0"]))
    if rng.random() < 0.1:
        subs.append("WIDTH=" + num(rng, [80, 132, 100]))
    for a in range(rng.choice([1, 1, 2])):
        if a > 0 or rng.random() < 0.5:
            a_vs = rng.sample(among, rng.randint(1, len(among)))
            if len(a_vs) > 2 and rng.random() < 0.4:
                a_txt = "%s (2) %s (1) %s (0)" % (a_vs[0], " ".join(a_vs[1:-1]), a_vs[-1])
            else:
                a_txt = " ".join(a_vs) + rng.choice(["", "", " (1)", " (2)", " (3)"])
            subs.append("ANALYSIS=" + a_txt)
        if rng.random() < 0.6:
            subs.append("METHOD=" + rng.choice(["DIRECT", "WILKS", "MAHAL", "MAXMINF", "MINRESID", "RAO"]))
        for kw, vals in [("TOLERANCE", [".001", "0", "1", ".5"]), ("MAXSTEPS", ["1", "10", "0"]), ("FIN", ["1", "3.84", "0"]),
                         ("FOUT", ["1", "2.71"]), ("PIN", [".05", "1"]), ("POUT", [".1", "1"]), ("VIN", ["0", "1"])]:
            if rng.random() < 0.12:
                subs.append("%s=%s" % (kw, rng.choice(vals)))
        if rng.random() < 0.2:
            subs.append("FUNCTIONS=(%s)" % rng.choice(["1", "2", "1, 100, 1", "2, 90, .05", "9, 100, 1"]))
        if rng.random() < 0.25:
            subs.append("PRIORS=" + rng.choice(["EQUAL", "SIZE", ".5 .5", "%d*%s" % (hi - lo + 1 if 0 < hi - lo < 40 else 2, ".1"), ".2 .3 .5"]))
        if rng.random() < 0.3:
            subs.append("SAVE=" + " ".join(rng.sample(["CLASS", "SCORES", "PROBS", "CLASS=CL", "SCORES=SC", "PROBS=PR"], rng.randint(1, 3))))
    if rng.random() < 0.2:
        subs.append("MISSING=" + rng.choice(["EXCLUDE", "INCLUDE"]))
    if rng.random() < 0.15:
        subs.append("HISTORY=" + rng.choice(["STEP", "NOSTEP", "END", "NOEND", "STEP END"]))
    if rng.random() < 0.15:
        subs.append("ROTATE=" + rng.choice(["NONE", "COEFF", "STRUCTURE"]))
    if rng.random() < 0.25:
        subs.append("CLASSIFY=" + " ".join(rng.sample(["NONMISSING", "UNSELECTED", "UNCLASSIFIED", "POOLED", "SEPARATE", "MEANSUB"], rng.randint(1, 3))))
    if rng.random() < 0.4:
        subs.append("STATISTICS=" + " ".join(rng.sample(["MEAN", "STDDEV", "CORR", "COV", "GCOV", "TCOV", "FPAIR", "UNIVF", "BOXM", "RAW", "COEFF", "TABLE", "ALL"], rng.randint(1, 5))))
    if rng.random() < 0.25:
        subs.append("PLOT=" + " ".join(rng.sample(["MAP", "SEPARATE", "COMBINED", "CASES", "ALL"], rng.randint(1, 3))))
    m = []
    if mat_in:
        m.append("IN('%s')" % files["dsc"])
    if rng.random() < 0.3:
        m.append("OUT('dsc.csv')")
        files["next_dsc"] = "dsc.csv"
    if m:
        subs.append("MATRIX=" + " ".join(m))
    return "DISCRIMINANT " + " /".join(subs) + "."


MEASURES = ["EUCLID", "SEUCLID", "DEFAULT", "POWER(2,2)", "POWER(3,1)", "MINKOWSKI(3)", "BLOCK", "CHEBYCHEV", "COSINE",
            "CORRELATION", "CHISQ", "PH2", "RR", "SM(1,0)", "JAC", "DICE", "K1", "K2", "Q", "Y", "PHI", "LAM", "BEU", "SIZ",
            "PAT", "BSE", "BSH", "DIS", "VAR", "BLW", "HAM", "OCH", "SS1", "SS2", "SS3", "SS4", "SS5", "RT", "D", "NONE"]


def cmd_proximities(rng, files):
    subs = []
    mat_in = files.get("prox") and rng.random() < 0.3
    subs.append("" if mat_in and rng.random() < 0.5 else vl(rng))
    if rng.random() < 0.4:
        subs.append("VIEW=" + rng.choice(["CASE", "VARIABLE"]))
    if rng.random() < 0.6:
        m = rng.choice(MEASURES)
        if rng.random() < 0.3:
            m += " " + " ".join(rng.sample(["RESCALE", "REVERSE", "ABSOLUTE", "SMOOTH", "SMOOTH(3)"], rng.randint(1, 2)))
        subs.append("MEASURE=" + m)
    if rng.random() < 0.3:
        subs.append("STANDARDIZE=" + rng.choice(["", "VARIABLE ", "CASE "]) + rng.choice(["Z", "SD", "RANGE", "MAX", "MEAN", "RESCALE", "NONE"]))
    if rng.random() < 0.2:
        subs.append("ID=ID")
    if rng.random() < 0.15:
        subs.append("MISSING=" + rng.choice(["LISTWISE", "INCLUDE", "DEFAULT"]))
    if rng.random() < 0.3:
        subs.append("PRINT=" + rng.choice(["PROXIMITIES", "NONE", "DEFAULT"]))
    m = []
    if mat_in:
        m.append("IN('%s')" % files["prox"])
    if rng.random() < 0.5:
        m.append("OUT('prox.csv')")
        files["next_prox"] = "prox.csv"
    if m:
        subs.append("MATRIX=" + " ".join(m))
    s = " /".join(subs)
    return "PROXIMITIES " + (s[2:] if s.startswith(" /") else s) + "."


def cmd_cluster(rng, files):
    subs = []
    mat_in = files.get("prox") and rng.random() < 0.6
    subs.append("" if mat_in else vl(rng))
    if rng.random() < 0.3 and not mat_in:
        subs.append("MEASURE=" + rng.choice([m for m in MEASURES if m not in ("NONE", "DEFAULT", "MINKOWSKI(3)")]))
    if rng.random() < 0.7:
        ms = rng.sample(["BAVERAGE", "WAVERAGE", "SINGLE", "COMPLETE", "CENTROID", "MEDIAN", "WARD"], rng.randint(1, 4))
        subs.append("METHOD=" + " ".join(m + ("(CL%d)" % i if rng.random() < 0.2 else "") for i, m in enumerate(ms)))
    if rng.random() < 0.4:
        subs.append("PRINT=" + rng.choice(["SCHEDULE", "CLUSTER(2,4)", "DISTANCE", "NONE", "SCHEDULE CLUSTER(3)", "CLUSTER(1,40)"]))
    subs.append("PLOT=" + rng.choice(["NONE", "NONE", "VICICLE", "HICICLE(1,5,2)", "DENDROGRAM", "VICICLE(2,4) DENDROGRAM"]))
    if rng.random() < 0.3 and not mat_in:
        subs.append("SAVE=CLUSTER(%s)" % rng.choice(["2", "2,4", "1,3", "3,2"]))
    if rng.random() < 0.15:
        subs.append("ID=ID")
    if rng.random() < 0.1:
        subs.append("MISSING=" + rng.choice(["LISTWISE", "INCLUDE"]))
    m = []
    if mat_in:
        m.append("IN('%s')" % files["prox"])
    if rng.random() < 0.2:
        m.append("OUT('clu.csv')")
        files["next_prox"] = "clu.csv"
    if m:
        subs.append("MATRIX=" + " ".join(m))
    s = " /".join(subs)
    return "CLUSTER " + (s[2:] if s.startswith(" /") else s) + "."


def cmd_quick_cluster(rng, files):
    subs = [vl(rng)]
    k = rng.choice([1, 2, 2, 3, 4, 10])
    if rng.random() < 0.2:
        subs.append("MISSING=" + rng.choice(["LISTWISE", "PAIRWISE", "DEFAULT", "INCLUDE", "PAIRWISE INCLUDE"]))
    r = rng.random()
    if files.get("qc") and r < 0.5:
        subs.append("FILE='%s'" % files["qc"])
    elif r < 0.6:
        nv = len(names_of(subs[0]))
        cnt = k * nv if rng.random() < 0.8 else rng.randint(1, 12)
        subs.append("INITIAL=(%s)" % " ".join(rng.choice(["1", "50", "45", "60", "1e308", "0", "-3", "1e-300", "55.5"]) for _ in range(cnt)))
        if "CLUSTER(" not in " ".join(subs):
            subs.append("CRITERIA=CLUSTER(%d)" % k)
    if rng.random() < 0.6:
        subs.append("CRITERIA=" + " ".join(rng.sample(["CLUSTER(%d)" % k, "NOINITIAL", "CONVERGE(%s)" % rng.choice(["0", ".02", "1"]), "MXITER(%s)" % rng.choice(["0", "1", "10", "100"]), "DEFAULT"], rng.randint(1, 3))))
    if rng.random() < 0.3:
        subs.append("METHOD=" + rng.choice(["KMEANS", "KMEANS(NOUPDATE)", "KMEANS(UPDATE)", "CLASSIFY"]))
    if rng.random() < 0.4:
        subs.append("PRINT=" + " ".join(rng.sample(["INITIAL", "CLUSTER", "ID(ID)", "DISTANCE", "ANOVA", "NONE"], rng.randint(1, 3))))
    if rng.random() < 0.3:
        subs.append("SAVE=" + rng.choice(["CLUSTER", "DISTANCE", "CLUSTER(QC) DISTANCE(QD)", "CLUSTER DISTANCE"]))
    if rng.random() < 0.4:
        subs.append("OUTFILE='qc.csv'")
        files["next_qc"] = "qc.csv"
    return "QUICK CLUSTER " + " /".join(subs) + "."


def cmd_reliability(rng, files):
    subs = []
    mat_in = files.get("rel") and rng.random() < 0.5
    for _ in range(rng.choice([1, 1, 2])):
        top = vl(rng, 2)
        subs.append("VARIABLES=" + top)
        for _ in range(rng.choice([0, 0, 1, 2])):
            subs.append("SCALE(%s)=%s" % (rng.choice(["A", "B", "TOTAL"]), rng.choice([vl(rng, 2, among=names_of(top)), "ALL"])))
        if rng.random() < 0.5:
            subs.append("MODEL=" + rng.choice(["ALPHA", "SPLIT", "SPLIT(1)", "SPLIT(2)", "GUTTMAN", "PARALLEL", "STRICTPARALLEL", "TAUEQUIV", "LATENTTR"]))
    if rng.random() < 0.5:
        subs.append("STATISTICS=" + " ".join(rng.sample(["DESCRIPTIVES", "COV", "CORR", "SCALE", "ANOVA", "TUKEY", "HOTELLING", "FRIEDMAN", "COCHRAN", "ALL"], rng.randint(1, 4))))
    if rng.random() < 0.3:
        subs.append("SUMMARY=" + " ".join(rng.sample(["MEANS", "VARIANCE", "COV", "CORR", "TOTAL", "ALL"], rng.randint(1, 3))))
    if rng.random() < 0.2:
        subs.append("METHOD=COV")
    if rng.random() < 0.15:
        subs.append("MISSING=" + rng.choice(["EXCLUDE", "INCLUDE"]))
    if rng.random() < 0.1:
        subs.append("FORMAT=" + rng.choice(["NOLABELS", "LABELS"]))
    m = []
    if mat_in:
        m.append("IN('%s')" % files["rel"])
    if rng.random() < 0.3:
        m.append("OUT('rel.csv')")
        files["next_rel"] = "rel.csv"
    if m and rng.random() < 0.2:
        m.append("NOPRINT")
    if m:
        subs.append("MATRIX=" + " ".join(m))
    return "RELIABILITY " + " /".join(subs) + "."


def cmd_alscal(rng, files, facts):
    subs = []
    mat_in = files.get("prox") and rng.random() < 0.5
    subs.append("VARIABLES=" + (rng.choice(["VAR1 TO VAR4", "ALL", "X1 TO X4"]) if mat_in else ("X1 TO X6" if facts["square"] else vl(rng, 4))))
    if not facts["square"] and not mat_in and rng.random() < 0.7:
        subs.append("SHAPE=RECTANGULAR")
    elif rng.random() < 0.3:
        subs.append("SHAPE=" + rng.choice(["SYMMETRIC", "ASYMMETRIC", "RECTANGULAR"]))
    if rng.random() < 0.3:
        subs.append("LEVEL=" + rng.choice(["ORDINAL", "ORDINAL(UNTIE)", "ORDINAL(SIMILAR)", "INTERVAL", "INTERVAL(2)", "RATIO", "RATIO(3)", "NOMINAL"]))
    if rng.random() < 0.2:
        subs.append("CONDITION=" + rng.choice(["MATRIX", "ROW", "UNCONDITIONAL"]))
    if rng.random() < 0.3:
        subs.append("MODEL=" + rng.choice(["EUCLID", "INDSCAL", "ASCAL", "AINDS", "GEMSCAL"]))
    if rng.random() < 0.5:
        subs.append("CRITERIA=" + " ".join(rng.sample(["DIMENS(%s)" % rng.choice(["2", "1,3", "2,2", "1,1", "3,1", "1,6"]), "ITER(%s)" % rng.choice(["30", "1", "0", "100"]), "CONVERGE(%s)" % rng.choice([".001", "0", "1"]), "STRESSMIN(.005)", "CUTOFF(%s)" % rng.choice(["0", "-1", "1e30"]), "NOULB", "TIESTORE(%s)" % rng.choice(["1", "1000"]), "CONSTRAIN", "NEGATIVE", "DIRECTIONS(%s)" % rng.choice(["1", "2", "9"])], rng.randint(1, 3))))
    if rng.random() < 0.15:
        subs.append("INPUT=ROWS(%s)" % rng.choice(["ALL", "2", "3", "1"]))
    if rng.random() < 0.2:
        subs.append("PRINT=" + rng.choice(["HEADER", "DATA", "HEADER DATA"]))
    if rng.random() < 0.2:
        subs.append("PLOT=" + rng.choice(["DEFAULT", "ALL"]))
    if mat_in:
        subs.append("MATRIX=IN('%s')" % files["prox"])
    if files.get("als") and rng.random() < 0.4:
        subs.append("FILE='%s' %s" % (files["als"], rng.choice(["", "CONFIG", "CONFIG(INITIAL)", "CONFIG(FIXED)", "SUBJWGHT", "STIMWGHT(FIXED)", "ROWCONF COLCONF", "CONFIG(FIXED) SUBJWGHT(INITIAL)"])))
    if rng.random() < 0.3:
        subs.append("OUTFILE='als.csv'")
        files["next_als"] = "als.csv"
    return "ALSCAL " + " /".join(subs) + "."


def cmd_2sls(rng, files):
    subs = ["%sX1 WITH %s" % (rng.choice(["", "EQUATION="]), rng.choice(["X2", "X2 X3", "X2 X4 X5"]))]
    if rng.random() < 0.2:
        subs.append("EQUATION=X6 WITH X2 X3")
    subs.append("INSTRUMENTS=" + rng.choice(["X3 X4 X5", "X3 X4 X5 X6", "X2 TO X6", "X3 X4", "X3"]))
    if rng.random() < 0.2:
        subs.append("ENDOGENOUS=" + rng.choice(["X2", "X1", "X2 X3"]))
    if rng.random() < 0.3:
        subs.append("SAVE=" + rng.choice(["PRED", "RESID", "PRED RESID"]))
    if rng.random() < 0.2:
        subs.append("PRINT=COVARIANCE")
    if rng.random() < 0.2:
        subs.append(rng.choice(["CONSTANT", "NOCONSTANT"]))
    if rng.random() < 0.15:
        subs.append("CINPCT=" + rng.choice(["95", "0", "100", "50"]))
    if rng.random() < 0.3:
        if files.get("models") or rng.random() < 0.2:
            subs.append(rng.choice(["APPLY", "APPLY=MODEL1", "APPLY=MODEL2", "APPLY=MODEL9"]))
    files["models"] = True
    return "2SLS " + " /".join(subs) + "."


def cmd_wls(rng, files):
    subs = ["%sX1 WITH %s" % (rng.choice(["", "VARIABLES="]), rng.choice(["X2", "X2 X3", "W X2"]))]
    r = rng.random()
    if r < 0.5:
        subs.append("SOURCE=" + rng.choice(["X2", "W", "X3"]))
        if rng.random() < 0.6:
            subs.append("POWER=" + rng.choice(["-2 TO 4 BY 0.5", "1", "0 2 4", "-10 TO 10 BY 1", "2 TO 1 BY 0.5", "1 TO 2 BY 0.001", "0"]))
    elif r < 0.8:
        subs.append("WEIGHT=" + rng.choice(["W", "X3"]))
    if rng.random() < 0.2:
        subs.append("PRINT=" + rng.choice(["BEST", "ALL"]))
    if rng.random() < 0.2:
        subs.append("SAVE=WEIGHT")
    if rng.random() < 0.2:
        subs.append(rng.choice(["CONSTANT", "NOCONSTANT"]))
    if rng.random() < 0.3:
        if files.get("models") or rng.random() < 0.2:
            subs.append(rng.choice(["APPLY", "APPLY=MODEL1", "APPLY=MODEL2"]))
    files["models"] = True
    return "WLS " + " /".join(subs) + "."


def host_prelude(rng, facts):
    out = ["GET CSV='d.csv'."]
    if rng.random() < 0.2:
        out.append("WEIGHT BY W.")
    if facts["split"] or rng.random() < 0.05:
        out.append("SPLIT FILE BY S.")
    if rng.random() < 0.15:
        out.append("MISSING VALUES X1 TO X3 (%s)." % rng.choice(["0", "99", "LO THRU 0", "1e308", "50 THRU HI"]))
    if rng.random() < 0.1:
        out.append("SET %s." % rng.choice(["WIDTH=80", "WIDTH=100", "LENGTH=24", "WORKSPACE=256", "REGMISSING=INCLUDE", "REGNEWVAR=ADD", "REGNEWVAR=CURRENT"]))
    return out


PROCS = ["FACTOR", "DISCRIMINANT", "PROXIMITIES", "CLUSTER", "QUICK CLUSTER", "RELIABILITY", "ALSCAL", "2SLS", "WLS"]


def make_command(rng, proc, files, facts):
    if proc == "FACTOR":
        return cmd_factor(rng, files)
    if proc == "DISCRIMINANT":
        return cmd_discriminant(rng, files, facts)
    if proc == "PROXIMITIES":
        return cmd_proximities(rng, files)
    if proc == "CLUSTER":
        return cmd_cluster(rng, files)
    if proc == "QUICK CLUSTER":
        return cmd_quick_cluster(rng, files)
    if proc == "RELIABILITY":
        return cmd_reliability(rng, files)
    if proc == "ALSCAL":
        return cmd_alscal(rng, files, facts)
    if proc == "2SLS":
        return cmd_2sls(rng, files)
    return cmd_wls(rng, files)


# ---------------------------------------------------------------- mutations
NUM_RE = re.compile(r"(?<![A-Za-z0-9_.])-?\d+(\.\d*)?([eE][-+]?\d+)?|(?<![A-Za-z0-9_])\.\d+")


def mutate(rng, cmd):
    """Applies one to three mutations to one command (text ending with '.')."""
    body = cmd[:-1]
    for _ in range(rng.randint(1, 3)):
        parts = body.split(" /")
        op = rng.random()
        if op < 0.12 and len(parts) > 1:          # drop a subcommand
            del parts[rng.randrange(1, len(parts))]
        elif op < 0.22:                           # repeat a subcommand
            i = rng.randrange(len(parts))
            parts.insert(i + 1, parts[i] if i > 0 else parts[i].split(" ", 1)[-1])
        elif op < 0.30 and len(parts) > 2:        # swap two subcommands
            i, j = rng.sample(range(1, len(parts)), 2)
            parts[i], parts[j] = parts[j], parts[i]
        elif op < 0.33:                           # every number of the command the same extreme one
            v = rng.choice(["2147483647", "1073741823", "-1073741823", "1e308", "0", "46341", "1518500250", "-1"])
            parts = NUM_RE.sub(v, " /".join(parts)).split(" /")
        elif op < 0.55:                           # replace a number
            s = " /".join(parts)
            ms = list(NUM_RE.finditer(s))
            if ms:
                m = rng.choice(ms)
                s = s[:m.start()] + rng.choice(NUMBERS) + s[m.end():]
            parts = s.split(" /")
        elif op < 0.65:                           # drop a word
            s = " /".join(parts)
            ws = s.split(" ")
            if len(ws) > 1:
                del ws[rng.randrange(1, len(ws))]
            parts = " ".join(ws).split(" /")
        elif op < 0.73:                           # empty or repeat a list
            s = " /".join(parts)
            s = re.sub(r"X1 TO X\d|X\d( X\d)+", rng.choice(["", "X1 X1 X1", "X2 TO X1", "X1 TO X6 X1 TO X6", "NOSUCH", "ID", "G", "W X1"]), s, count=1)
            parts = s.split(" /")
        elif op < 0.80:                           # a keyword in the wrong place
            s = " /".join(parts)
            ws = s.split(" ")
            ws.insert(rng.randrange(1, len(ws) + 1), rng.choice(["ALL", "DEFAULT", "(", ")", "=", "/", "TO", "WITH", "BY", "'x'", "NONE", "*"]))
            parts = " ".join(ws).split(" /")
        elif op < 0.86:                           # empty parentheses or value
            s = " /".join(parts)
            s = re.sub(r"\([^()]*\)", rng.choice(["()", "(,)", "(1,)", "(,1)", "(-1)", "(1e308)", "(2147483648)"]), s, count=1)
            parts = s.split(" /")
        elif op < 0.91:                           # a truncated command
            s = " /".join(parts)
            parts = s[:rng.randrange(len(s) // 2, len(s) + 1)].split(" /")
        elif op < 0.93:                           # a long list of numbers
            s = " /".join(parts)
            ms = list(NUM_RE.finditer(s))
            if ms:
                m = rng.choice(ms)
                s = s[:m.start()] + " ".join(rng.choice(NUMBERS[:10]) for _ in range(rng.randint(5, 60))) + s[m.end():]
            parts = s.split(" /")
        else:                                     # a misspelt keyword
            s = " /".join(parts)
            ws = re.findall(r"[A-Z]{4,}", s)
            if ws:
                w = rng.choice(ws)
                s = s.replace(w, w[:3] + rng.choice(["X", "", "ZZZZ"]), 1)
            parts = s.split(" /")
        body = " /".join(parts)
    return body.rstrip(" /") + "."


# ---------------------------------------------------------------- damaged files
def damage_csv(rng, text):
    lines = text.split("\n")
    op = rng.random()
    if not text:
        return rng.choice(["", "ROWTYPE_\n", "x\n1\n"])
    if op < 0.15:                                  # truncated
        return text[:rng.randrange(len(text))]
    if len(lines) < 2:
        return text + "N,,1e308\n"
    i = rng.randrange(1, max(2, len(lines) - 1))
    fields = lines[i].split(",")
    if op < 0.40:                                  # a field that is not a proper number
        j = rng.randrange(len(fields))
        fields[j] = rng.choice(["abc", "", "1e999", "-1e308", "1e308", "0", "-", "NA", "2147483648", "5e18", "-3", "1e-320"])
        lines[i] = ",".join(fields)
    elif op < 0.55:                                # a wrong row type
        fields[0 if not fields[0].replace(".", "").isdigit() else min(1, len(fields) - 1)] = rng.choice(["FOO", "CORR", "N", "MEAN", "STDDEV", "PROX", "FACTOR", "COUNT", "CONFIG", "SUBJWGHT", "MEANS", "COV", "", "n"])
        lines[i] = ",".join(fields)
    elif op < 0.65:                                # huge N
        for k, l in enumerate(lines):
            f = l.split(",")
            if "N" in f[:3] or "COUNT" in f[:3]:
                lines[k] = ",".join(x if x in ("N", "COUNT") or not re.match(r"^-?\d", x) else rng.choice(["1e308", "5e18", "2147483648", "0", "-1", "1e10", "0.5"]) for x in f)
    elif op < 0.75:                                # a row dropped or repeated
        if rng.random() < 0.5:
            del lines[i]
        else:
            lines.insert(i, lines[i])
    elif op < 0.82:                                # a column dropped
        j = rng.randrange(len(lines[0].split(",")))
        lines = [",".join(f for k, f in enumerate(l.split(",")) if k != j) for l in lines]
    elif op < 0.88:                                # every row's numbers scaled
        lines = [lines[0]] + [",".join(scaled(x) for x in l.split(",")) for l in lines[1:]]
    elif op < 0.94:                                # rows shuffled
        body = lines[1:]
        rng.shuffle(body)
        lines = [lines[0]] + body
    else:                                          # many rows
        lines = lines + lines[1:] * rng.randint(2, 20)
    return "\n".join(lines)


def scaled(field):
    try:
        return "%.17g" % (float(field) * 1e300)
    except ValueError:
        return field


def damage_bytes(rng, data):
    if not data:
        return rng.choice([b"", b"\x00", b"garbage\n"])
    op = rng.random()
    if op < 0.4:
        return data[:rng.randrange(len(data))]
    if op < 0.7:
        b = bytearray(data)
        for _ in range(rng.randint(1, 5)):
            b[rng.randrange(len(b))] = rng.randrange(256)
        return bytes(b)
    if op < 0.85:
        s = data.decode("latin-1")
        s = re.sub(r"\d+", lambda m: rng.choice([m.group(0), "999999999999", "-1", "1e308", "2147483648"]), s, count=rng.randint(1, 5))
        return s.encode("latin-1")
    return data + data


# ---------------------------------------------------------------- one case
def make_case(seed, index):
    """Returns a dict: files (name -> bytes), runs (list of (args, command text)), damage plan."""
    rng = random.Random("%d/%d" % (seed, index))
    csv, dct, facts = make_data(rng)
    r = rng.random()
    if r < 0.06:
        csv = damage_csv(rng, csv)
    elif r < 0.12:
        csv = csv.replace("\n", "\r\n")
    elif r < 0.15:
        csv = "\ufeff" + csv
    elif r < 0.20:
        csv = re.sub(r"(?<=,)(c\d+)(?=,)", lambda m: '"%s"' % m.group(1), csv)
    files = {"d.csv": csv.encode()}
    if dct:
        files["d.csv.dict"] = dct.encode()
    state = {}
    nproc = rng.choice([1, 1, 2, 2, 3, 4])
    chain = rng.random() < 0.5
    procs = [rng.choice(PROCS) for _ in range(nproc)]
    if chain:
        first = rng.choice(["PROXIMITIES", "FACTOR", "DISCRIMINANT", "RELIABILITY", "QUICK CLUSTER", "ALSCAL", "2SLS", "WLS"])
        then = {"PROXIMITIES": ["CLUSTER", "ALSCAL", "PROXIMITIES"], "FACTOR": ["FACTOR"], "DISCRIMINANT": ["DISCRIMINANT"],
                "RELIABILITY": ["RELIABILITY"], "QUICK CLUSTER": ["QUICK CLUSTER"], "ALSCAL": ["ALSCAL"],
                "2SLS": ["2SLS", "WLS"], "WLS": ["WLS", "2SLS"]}[first]
        procs = [first, rng.choice(then)] + procs[:1]
    cmds = host_prelude(rng, facts)
    models = rng.random() < 0.25 or any(p in ("2SLS", "WLS") for p in procs) and rng.random() < 0.6
    forced_out = {"PROXIMITIES": "prox", "FACTOR": "cor", "DISCRIMINANT": "dsc", "RELIABILITY": "rel", "QUICK CLUSTER": "qc", "ALSCAL": "als"}
    for k, p in enumerate(procs):
        c = make_command(rng, p, state, facts)
        if chain and k == 0 and p in forced_out and "next_" + forced_out[p] not in state:
            c = force_output(p, c, state)
        if rng.random() < 0.55:
            c = mutate(rng, c)
        cmds.append(c)
        for key in list(state):
            if key.startswith("next_"):
                state[key[5:]] = state.pop(key)
        if rng.random() < 0.1:
            cmds.append(rng.choice(["SAVE CSV='s.csv'.", "GET CSV='d.csv'.", "SPLIT FILE OFF.", "WEIGHT OFF.", "SET WORKSPACE=300."]))
    args = []
    if rng.random() < 0.35:
        args += ["--workspace", rng.choice(["64M", "256K", "256K", "300K", "1M", "64M"])]
    if rng.random() < 0.4:
        args += ["--output", "listing.txt"]
    if models:
        args += ["--models", "m.db"]
        if rng.random() < 0.1:
            files["m.db"] = rng.choice([b"", b"garbage\n", b"\x00\x01\x02", b"QUAV MODELS 1\nMODEL1 2SLS\n"])
    if rng.random() < 0.03:
        args += ["--check"]
    runs = [(args, "\n".join(cmds) + "\n")]
    # A second run on damaged copies of what the first wrote.
    second = None
    if rng.random() < 0.45:
        cmds2 = host_prelude(rng, facts)
        st2 = {}
        for key, fname in [("prox", "prox.csv"), ("cor", None), ("dsc", "dsc.csv"), ("rel", "rel.csv"), ("qc", "qc.csv"), ("als", "als.csv")]:
            if key in state:
                st2[key] = state[key]
        if not st2:
            st2 = {rng.choice(["prox", "dsc", "rel", "qc", "als"]): None}
            k = list(st2)[0]
            st2[k] = {"prox": "prox.csv", "dsc": "dsc.csv", "rel": "rel.csv", "qc": "qc.csv", "als": "als.csv"}[k]
        readers = {"prox": ["CLUSTER", "ALSCAL", "PROXIMITIES"], "cor": ["FACTOR"], "dsc": ["DISCRIMINANT"], "rel": ["RELIABILITY"], "qc": ["QUICK CLUSTER"], "als": ["ALSCAL"]}
        for key in st2:
            p = rng.choice(readers[key])
            # Make sure the command reads the file.
            for _ in range(20):
                c = make_command(rng, p, dict(st2), facts)
                fn = st2[key][1] if key == "cor" else st2[key]
                if fn in c:
                    break
            if rng.random() < 0.3:
                c = mutate(rng, c)
            cmds2.append(c)
        if models and rng.random() < 0.5:
            cmds2.append(make_command(rng, rng.choice(["2SLS", "WLS"]), {}, facts).replace(".", " /APPLY.", 1) if rng.random() < 0.3 else make_command(rng, rng.choice(["2SLS", "WLS"]), {}, facts))
        second = (args[:] if models else [a for a in args if a != "--check"], "\n".join(cmds2) + "\n")
        runs.append(second)
    damage_seed = rng.randrange(1 << 30)
    return {"files": files, "runs": runs, "damage_seed": damage_seed}


def force_output(proc, c, state):
    body = c[:-1]
    if proc == "PROXIMITIES":
        body += " /MATRIX=OUT('prox.csv')"
        state["next_prox"] = "prox.csv"
    elif proc == "FACTOR":
        body += " /MATRIX=OUT(COR='cor.csv')"
        state["next_cor"] = ("COR", "cor.csv")
    elif proc == "DISCRIMINANT":
        body += " /MATRIX=OUT('dsc.csv')"
        state["next_dsc"] = "dsc.csv"
    elif proc == "RELIABILITY":
        body += " /MATRIX=OUT('rel.csv')"
        state["next_rel"] = "rel.csv"
    elif proc == "QUICK CLUSTER":
        body += " /OUTFILE='qc.csv'"
        state["next_qc"] = "qc.csv"
    elif proc == "ALSCAL":
        body += " /OUTFILE='als.csv'"
        state["next_als"] = "als.csv"
    return body + "."


# ---------------------------------------------------------------- running and checking
NONNUM = re.compile(r'^"?\s*[-+]?(nan|inf|infinity)(\(\w*\))?\s*"?$', re.I)


def snapshot(folder):
    out = {}
    for name in os.listdir(folder):
        p = os.path.join(folder, name)
        if os.path.isfile(p):
            with open(p, "rb") as f:
                out[name] = f.read()
    return out


def check_run(folder, args, rc, out, err, before, elapsed, timed_out):
    reasons = []
    if timed_out:
        reasons.append("hang: no end after %.0f s" % elapsed)
    elif rc < 0:
        reasons.append("signal %d" % -rc)
    elif rc not in (0, 1):
        reasons.append("exit status %d" % rc)
    for pat, what in [("runtime error", "undefined behaviour"), ("AddressSanitizer", "address sanitizer"),
                      ("LeakSanitizer", "leak"), ("quav: internal:", "internal diagnostic"),
                      ("terminate called", "terminate")]:
        if pat in err:
            line = next((l for l in err.splitlines() if pat in l), pat)
            reasons.append("%s: %s" % (what, line.strip()[:200]))
    listing = out
    if "--output" in args:
        p = os.path.join(folder, args[args.index("--output") + 1])
        if os.path.exists(p):
            with open(p, encoding="utf-8", errors="replace") as f:
                listing = f.read()
        elif not timed_out and rc >= 0:
            reasons.append("the --output listing was not written")
    if ">Error 12:" in listing or ">Severe error 12:" in listing:
        reasons.append("message 12 (unexpected failure): " + listing[listing.find(" 12:"):][:160].replace("\n", " "))
    if "no text for this message" in listing:
        reasons.append("a message without text")
    if ">Error 9:" in listing and "--workspace" not in args:
        reasons.append("message 9 (memory ran out)")
    bad = re.search(r"(?<![\w.\"])[-+]?(nan|inf)(?![\w.\"])", listing, re.I)
    if bad:
        line = listing[listing.rfind("\n", 0, bad.start()) + 1:listing.find("\n", bad.end())]
        reasons.append("non-number in the listing: " + line.strip()[:160])
    has_error = bool(re.search(r"^>(Error|Severe error) \d+", listing, re.M))
    if not timed_out and rc in (0, 1):
        if rc == 1 and not has_error and "906" not in err:
            reasons.append("exit status 1 without an error in the listing")
        if rc == 0 and has_error:
            reasons.append("exit status 0 with an error in the listing")
    after = snapshot(folder)
    # a non-number that an input file held as text may be written back (SAVE)
    given = any(NONNUM.match(f) for d in before.values() for l in d.decode("utf-8", "replace").splitlines() for f in l.split(","))
    for name, data in after.items():
        if name.startswith("."):
            reasons.append("temporary file left: " + name)
        if name.endswith(".csv") and before.get(name) != data and not given:
            text = data.decode("utf-8", errors="replace")
            for ln, line in enumerate(text.splitlines(), 1):
                if any(NONNUM.match(fld) for fld in line.split(",")):
                    reasons.append("non-number in %s line %d: %s" % (name, ln, line[:120]))
                    break
    return reasons


def run_quav(quav, folder, args, cmd_name, timeout):
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0")
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1")
    env["QUAV_CHECK"] = "1"
    t0 = time.time()
    try:
        p = subprocess.run([quav] + args + [cmd_name], cwd=folder, capture_output=True, timeout=timeout, env=env)
        return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace"), time.time() - t0, False
    except subprocess.TimeoutExpired as e:
        out = (e.stdout or b"").decode("utf-8", "replace")
        err = (e.stderr or b"").decode("utf-8", "replace")
        return -999, out, err, time.time() - t0, True


def run_case_in(quav, folder, case, timeout):
    """Runs the runs of a case in folder (which holds its files). Returns the reasons."""
    reasons = []
    for k, (args, text) in enumerate(case["runs"]):
        name = "cmd%d.sps" % (k + 1)
        if k > 0:
            damage_outputs(folder, random.Random(case["damage_seed"] + k))
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
        with open(os.path.join(folder, "args%d.txt" % (k + 1)), "w") as f:
            f.write(" ".join(args) + "\n")
        before = snapshot(folder)
        rc, out, err, el, to = run_quav(quav, folder, args, name, timeout)
        with open(os.path.join(folder, "stdout%d.txt" % (k + 1)), "w") as f:
            f.write(out)
        with open(os.path.join(folder, "stderr%d.txt" % (k + 1)), "w") as f:
            f.write(err)
        for r in check_run(folder, args, rc, out, err, before, el, to):
            reasons.append("run %d: %s" % (k + 1, r))
        # a removed listing: the next run's check must not see the old one
        for junk in ("listing.txt",):
            p = os.path.join(folder, junk)
            if os.path.exists(p) and k + 1 < len(case["runs"]):
                os.rename(p, os.path.join(folder, "listing%d.txt" % (k + 1)))
    return reasons


def damage_outputs(folder, rng):
    """Damages the files that a first run wrote, before the second reads them."""
    names = sorted(n for n in os.listdir(folder) if n in ("prox.csv", "clu.csv", "cor.csv", "fac.csv", "dsc.csv", "rel.csv", "qc.csv", "als.csv", "m.db"))
    if not names:
        # nothing was written: hand-made matrix files to read
        plant_matrix_files(folder, rng)
        names = sorted(n for n in os.listdir(folder) if n.endswith(".csv") and n not in ("d.csv", "s.csv"))
    for n in names:
        if rng.random() < 0.25:
            continue                      # left sound
        p = os.path.join(folder, n)
        with open(p, "rb") as f:
            data = f.read()
        if n == "m.db":
            if rng.random() < 0.6:
                continue
            data = damage_bytes(rng, data)
        else:
            data = damage_csv(rng, data.decode("utf-8", "replace")).encode()
        with open(p, "wb") as f:
            f.write(data)
        if rng.random() < 0.15 and os.path.exists(p + ".dict"):
            os.remove(p + ".dict")


def plant_matrix_files(folder, rng):
    vs = ["X1", "X2", "X3", "X4"]
    corr = "ROWTYPE_,VARNAME_," + ",".join(vs) + "\n" + "N,,30,30,30,30\nMEAN,,1,2,3,4\nSTDDEV,,1,1,2,2\n"
    for i, v in enumerate(vs):
        corr += "CORR,%s,%s\n" % (v, ",".join("1" if i == j else "0.3" for j in range(4)))
    files = {"rel.csv": corr, "cor.csv": corr,
             "dsc.csv": "ROWTYPE_,G,VARNAME_," + ",".join(vs) + "\n" + "".join("N,%d,,10,10,10,10\nMEAN,%d,,%d,2,3,4\n" % (g, g, g) for g in (1, 2)) + "STDDEV,,,1,1,1,1\n" + "".join("CORR,,%s,%s\n" % (v, ",".join("1" if i == j else "0.2" for j in range(4))) for i, v in enumerate(vs)),
             "prox.csv": "ROWTYPE_,VARNAME_,VAR1,VAR2,VAR3,VAR4\n" + "".join("PROX,VAR%d,%s\n" % (i + 1, ",".join(str(abs(i - j) * 1.5) for j in range(4))) for i in range(4)),
             "qc.csv": "CLUSTER_," + ",".join(vs) + "\n1,40,45,50,55\n2,60,65,70,75\n",
             "als.csv": "TYPE_,DIMENS_,MATNUM_,DIM1,DIM2\n" + "".join("CONFIG,2,,%g,%g\n" % (rng.gauss(0, 1), rng.gauss(0, 1)) for _ in range(4))}
    for n, t in files.items():
        with open(os.path.join(folder, n), "w") as f:
            f.write(t)
    with open(os.path.join(folder, "prox.csv.dict"), "w") as f:
        f.write('QUAV DICTIONARY 1\nVARIABLE ROWTYPE_ A8\nVARIABLE VARNAME_ A8\n' + "".join("VARIABLE VAR%d F8.2\n" % (i + 1) for i in range(4)) + 'VALUE ROWTYPE_ "PROX" "DISSIMILARITY      EUCLID"\n')


def write_case(folder, case):
    os.makedirs(folder, exist_ok=True)
    for name, data in case["files"].items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def one(quav, seed, index, out_dir, timeout):
    case = make_case(seed, index)
    folder = tempfile.mkdtemp(prefix="fz-%d-%05d-" % (seed, index))
    try:
        write_case(folder, case)
        reasons = run_case_in(quav, folder, case, timeout)
        if reasons:
            dest = os.path.join(out_dir, "case-%d-%05d" % (seed, index))
            if os.path.exists(dest):
                shutil.rmtree(dest)
            # keep the inputs as they were, beside what the run left
            shutil.copytree(folder, os.path.join(dest, "after"))
            write_case(os.path.join(dest, "input"), case)
            with open(os.path.join(dest, "findings.txt"), "w") as f:
                f.write("seed %d case %d\n" % (seed, index) + "".join(r + "\n" for r in reasons))
        return index, reasons
    finally:
        shutil.rmtree(folder, ignore_errors=True)


# ---------------------------------------------------------------- minimising
def signature(reasons):
    """The kind of a finding, for the minimiser: the words before any detail."""
    out = set()
    for r in reasons:
        r = re.sub(r"^run \d+: ", "", r)
        r = re.sub(r"0x[0-9a-f]+", "", r)
        out.add(r.split(":")[0] + ":" + ":".join(r.split(":")[1:3])[:80] if r.startswith(("undefined", "address")) else r.split(":")[0])
    return out


def replay_folder(quav, src, timeout, runs=None):
    """Runs the command files cmd1.sps, cmd2.sps ... kept in src/after (with the inputs from src/input)."""
    folder = tempfile.mkdtemp(prefix="fz-replay-")
    try:
        for n in os.listdir(os.path.join(src, "input")):
            shutil.copy(os.path.join(src, "input", n), folder)
        reasons = []
        k = 1
        while os.path.exists(os.path.join(src, "after", "cmd%d.sps" % k)):
            if runs and k not in runs:
                k += 1
                continue
            if k > 1:
                for n in os.listdir(os.path.join(src, "after")):
                    if n in ("prox.csv", "clu.csv", "cor.csv", "fac.csv", "dsc.csv", "rel.csv", "qc.csv", "als.csv", "m.db") or n.endswith(".csv.dict") and n != "d.csv.dict":
                        shutil.copy(os.path.join(src, "after", n), folder)
            shutil.copy(os.path.join(src, "after", "cmd%d.sps" % k), folder)
            args = open(os.path.join(src, "after", "args%d.txt" % k)).read().split()
            before = snapshot(folder)
            rc, out, err, el, to = run_quav(quav, folder, args, "cmd%d.sps" % k, timeout)
            reasons += ["run %d: %s" % (k, r) for r in check_run(folder, args, rc, out, err, before, el, to)]
            k += 1
        return reasons
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def minimize(quav, src, timeout):
    """Shrinks a kept case: single run folder with cmd.sps and its files, under src/min."""
    base = replay_folder(quav, src, timeout)
    if not base:
        print("the case no longer fails")
        return
    sig = signature(base)
    print("signature:", sorted(sig))
    # Which run fails: reduce that run; a second run keeps the files the first left.
    k = int(re.match(r"run (\d+)", base[0]).group(1))
    work = tempfile.mkdtemp(prefix="fz-min-")
    for n in os.listdir(os.path.join(src, "input")):
        shutil.copy(os.path.join(src, "input", n), work)
    if k > 1:
        for n in os.listdir(os.path.join(src, "after")):
            if n.endswith(".csv") or n.endswith(".dict") or n == "m.db":
                shutil.copy(os.path.join(src, "after", n), work)
    args = open(os.path.join(src, "after", "args%d.txt" % k)).read().split()
    cmds = split_commands(open(os.path.join(src, "after", "cmd%d.sps" % k)).read())

    def fails(cmds, args, files):
        folder = tempfile.mkdtemp(prefix="fz-try-")
        try:
            for n, d in files.items():
                with open(os.path.join(folder, n), "wb") as f:
                    f.write(d)
            with open(os.path.join(folder, "cmd.sps"), "w") as f:
                f.write("\n".join(cmds) + "\n")
            before = snapshot(folder)
            rc, out, err, el, to = run_quav(quav, folder, args, "cmd.sps", timeout)
            return bool(signature(check_run(folder, args, rc, out, err, before, el, to)) & sig)
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    files = snapshot(work)
    shutil.rmtree(work)
    if not fails(cmds, args, files):
        print("the failing run does not fail alone; kept as it is")
        return
    # drop whole commands
    i = 0
    while i < len(cmds):
        t = cmds[:i] + cmds[i + 1:]
        if t and fails(t, args, files):
            cmds = t
        else:
            i += 1
    # drop subcommands
    for ci in range(len(cmds)):
        parts = cmds[ci][:-1].split(" /")
        j = 1
        while j < len(parts):
            t = parts[:j] + parts[j + 1:]
            c2 = cmds[:ci] + [" /".join(t) + "."] + cmds[ci + 1:]
            if fails(c2, args, files):
                parts = t
                cmds = c2
            else:
                j += 1
    # drop options
    for a in ("--output", "--workspace", "--models"):
        if a in args:
            i = args.index(a)
            t = args[:i] + args[i + 2:]
            if fails(cmds, t, files):
                args = t
    # drop files and data rows
    for n in sorted(files):
        if n in ("d.csv",):
            continue
        t = dict(files)
        del t[n]
        if fails(cmds, args, t):
            files = t
    for n in sorted(files):
        if not n.endswith(".csv"):
            continue
        lines = files[n].decode("utf-8", "replace").split("\n")
        chunk = max(1, len(lines) // 2)
        while chunk >= 1:
            i = 1
            while i < len(lines):
                t = lines[:i] + lines[i + chunk:]
                tf = dict(files)
                tf[n] = "\n".join(t).encode()
                if fails(cmds, args, tf):
                    lines = t
                    files = tf
                else:
                    i += chunk
            chunk //= 2
    dest = os.path.join(src, "min")
    if os.path.exists(dest):
        shutil.rmtree(dest)
    os.makedirs(dest)
    for n, d in files.items():
        with open(os.path.join(dest, n), "wb") as f:
            f.write(d)
    with open(os.path.join(dest, "cmd.sps"), "w") as f:
        f.write("\n".join(cmds) + "\n")
    with open(os.path.join(dest, "run-args.txt"), "w") as f:
        f.write(" ".join(args + ["cmd.sps"]) + "\n")
    print("minimised into", dest)
    print("\n".join(cmds))


def split_commands(text):
    out = []
    cur = ""
    for line in text.splitlines():
        cur += (" " if cur else "") + line.strip()
        if cur.endswith("."):
            out.append(cur)
            cur = ""
    if cur:
        out.append(cur)
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--quav", default="build-sanitize/quav")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--first", type=int, default=0, help="number of the first case")
    ap.add_argument("--cases", type=int, default=100)
    ap.add_argument("--jobs", type=int, default=4, help="quav processes at once (at most 4)")
    ap.add_argument("--timeout", type=float, default=20)
    ap.add_argument("--out", default="/tmp/fuzz-out")
    ap.add_argument("--show", type=int, metavar="N", help="print case N of the seed and stop")
    ap.add_argument("--replay", metavar="DIR")
    ap.add_argument("--minimize", metavar="DIR")
    a = ap.parse_args()
    quav = os.path.abspath(a.quav)
    if a.show is not None:
        c = make_case(a.seed, a.show)
        for n, d in c["files"].items():
            print("==", n)
            print(d.decode("utf-8", "replace"))
        for k, (args, text) in enumerate(c["runs"], 1):
            print("== run %d: quav %s cmd%d.sps" % (k, " ".join(args), k))
            print(text)
        return 0
    if a.replay:
        r = replay_folder(quav, a.replay, a.timeout)
        print("\n".join(r) or "no finding")
        return 1 if r else 0
    if a.minimize:
        minimize(quav, a.minimize, a.timeout)
        return 0
    os.makedirs(a.out, exist_ok=True)
    jobs = max(1, min(4, a.jobs))
    found = 0
    t0 = time.time()
    with concurrent.futures.ThreadPoolExecutor(jobs) as ex:
        futs = {ex.submit(one, quav, a.seed, i, a.out, a.timeout): i for i in range(a.first, a.first + a.cases)}
        for n, fu in enumerate(concurrent.futures.as_completed(futs), 1):
            try:
                idx, reasons = fu.result()
            except Exception as e:  # a fault of the fuzzer itself: say so and go on
                idx, reasons = futs[fu], ["fuzzer error: %r" % e]
            if reasons:
                found += 1
                print("case %d-%05d: %s" % (a.seed, idx, "; ".join(reasons)[:400]), flush=True)
            if n % 100 == 0:
                print("... %d cases, %d with findings, %.0f s" % (n, found, time.time() - t0), file=sys.stderr, flush=True)
    print("%d cases of seed %d, %d with findings (kept under %s)" % (a.cases, a.seed, found, a.out))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
