// ALSCAL setup: counts of rows, columns and matrices, working values, model
// amendments, the options header, and the array positions and block sizes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "alscal/alscal.h"
#include "host/cases.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/files.h"
#include "host/listing.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/workfile.h"
#include "support/linebuilder.h"

// ---------------------------------------------------------------------------
// Line helper

AlsLine::AlsLine() { LNBEGIN(b_, 131); }
AlsLine& AlsLine::text(std::string_view s) {
    LNTEXT(b_, 131, s);
    return *this;
}
AlsLine& AlsLine::blanks(std::int32_t n) {
    if (n > 0) LNREPEAT(b_, 131, n, " ");
    return *this;
}
AlsLine& AlsLine::integer(std::int64_t v, std::int32_t width) {
    LNINT(b_, 131, v, width);
    return *this;
}
AlsLine& AlsLine::real(double x, std::int32_t width, std::int32_t decimals) {
    LNREAL(b_, 131, std::isfinite(x) ? x : 0.0, width, decimals, 0.0);
    return *this;
}
void AlsLine::show(std::int32_t spacing) { LNSHOW(1, spacing, b_, 131); }
AlsLine& AlsLine::message_case() {
    if (!CMNGLB.GLB01EC) {
        const std::int32_t n = quav::line_length(b_);
        if (n > 0) CHUPRC(b_ + 1, 1, n);
    }
    return *this;
}
std::string_view AlsLine::view() const { return quav::line_text(b_); }

void als_blank_line(std::int32_t spacing) { DSPLST(1, spacing, " ", 1); }

std::string als_stimulus_name(Workspace& ws, std::int32_t i) {
    if (i < 1 || i > ALS.NCOLS || i > ALS.NVARS) return std::string(8, ' ');
    DICGET(ALS.VARLIST[i], ws);
    return std::string(CMADIC.ADICNAME, 8);
}

void ALSPGHDR(std::int32_t, std::int32_t& lines) {
    LINECT(CMNGLB.GLBPGLEN);
    DPHEAD();
    lines = CMNGLB.GLBLNLFT;
}

namespace {

// Reads up to n more cases of the group; count := cases read.
void ALSRDROW(Workspace& ws, std::int32_t n, std::int32_t& count) {
    count = 0;
    if (n <= 0 || CMNGLB.GLBEOCAS || CMNGLB.GLBEOGRP) return;
    while (count < n) {
        OBSERV(ws);
        if (CMNGLB.GLBEOCAS || CMNGLB.GLBEOGRP) return;
        ++count;
        ++ALS.NCASERD;
    }
}

// Takes the cases of the first split group in blocks of rows; false after
// 14651 (the pass already ended).
bool count_case_matrices(Workspace& ws, std::int32_t rows) {
    ALS.NMAT = 0;
    for (;;) {
        OBSERV(ws);
        if (CMNGLB.GLBEOCAS || CMNGLB.GLBEOGRP) return true;
        ++ALS.NCASERD;
        if (rows > 1) {
            std::int32_t count = 0;
            ALSRDROW(ws, rows - 1, count);
            if (count < rows - 1) {
                OBPEND(ws);
                ERROR(14651, 1, 3);
                return false;
            }
        }
        ++ALS.NMAT;
    }
}

void ALSMXOPN(Workspace& ws) {
    std::int32_t granted = 0;
    GETMEM(ALS.MXBLK2, 4, CMNMTI.MTINVARS, 8, granted, ws);
    ALS.MXBLK2N = ALS.MXBLK2 != 0 ? granted : 0;
    if (granted < CMNMTI.MTINVARS) ERROR(17212, 2, 3);
    if (!CMNGLB.GLBERRFL) {
        GETMEM(ALS.MXBLK3, 4, static_cast<std::int64_t>(ALS.NVARS) * ALS.NVARS, 4, granted, ws);
        ALS.MXBLK3N = ALS.MXBLK3 != 0 ? granted : 0;
        if (granted < ALS.NVARS * ALS.NVARS) ERROR(17212, 2, 3);
    }
    if (!CMNGLB.GLBERRFL) {
        std::int32_t flag = 0;
        MTXOPN(ws, flag);
        if (flag) ERROR(17214, 2, 3);
    }
    if (!CMNGLB.GLBERRFL) MTXMAP(&ALS.VARLIST[1], 1, ALS.NVARS, ALS.MXBLK1, ALS.MXBLK1N, ws, 17212, 17213);
}

// Scans the matrix input: matrices, the most PROX rows of one matrix (each
// variable counted once), and all such rows; then rewinds it.
void ALSMXDIM(Workspace& ws, std::int32_t& matrices, std::int32_t& most, std::int32_t& total) {
    matrices = most = total = 0;
    std::vector<char> seen(static_cast<std::size_t>(ALS.NVARS) + 1, 0);
    std::int32_t rows = 0;
    QMXSSF(ws);
    for (;;) {
        if (CMNGLB.GLBEOMAT || !QMXSSF(ws)) {
            ++matrices;
            most = std::max(most, rows);
            rows = 0;
            std::fill(seen.begin(), seen.end(), 0);
            if (CMNGLB.GLBEOMAT) break;
            continue;
        }
        if (CMNGLB.GLBERRFL) return;
        double type = 0.0;
        std::int32_t err = 0;
        MTXOBV(ws, CMNMTI.MTIROWTY, 1, &type, 0, err);
        if (err) ERROR(17218, 2, 3);
        if (CMNGLB.GLBERRFL) return;
        char t8[8];
        std::memcpy(t8, &type, 8);
        if (std::memcmp(t8, "PROX    ", 8) == 0) {
            double name = 0.0;
            MTXOBV(ws, ALS.VNAMEVAR, 1, &name, 0, err);
            if (err) ERROR(17219, 2, 3);
            if (CMNGLB.GLBERRFL) return;
            const std::int32_t v = MTXMCH(&name, ALS.NVARS, &ALS.VARLIST[1], ws);
            if (v >= 1 && v <= ALS.NVARS && !seen[static_cast<std::size_t>(v)]) {
                seen[static_cast<std::size_t>(v)] = 1;
                ++rows;
                ++total;
            }
        }
        double cell = 0.0;
        MTXOBV(ws, 1, 1, &cell, 1, err);
        if (err) ERROR(17222, 2, 3);
        if (CMNGLB.GLBERRFL) return;
    }
    if (CMNMTI.MTIACTIV) {
        OBPEND(ws);
        if (!CMNGLB.GLBERRFL) OBPINI(ws);
    } else {
        FRWIND(CMNMTI.MTIUNIT);
        std::int32_t ok = 0, values[5] = {}, status = 0;
        char header[81];
        const std::int32_t keep = CMNDIC.DICCURID;
        CMNDIC.DICCURID = CMNMTI.MTIDICID;
        SFDICR(CMNMTI.MTIUNIT, 0, 1, 0, ok, values, header, status, ws);
        CMNDIC.DICCURID = keep;
        if (status != 0) ERROR(status, 2, 3);
    }
    if (!CMNGLB.GLBERRFL) {
        CMNGLB.GLBEOMAT = 0;
        double cell = 0.0;
        std::int32_t err = 0;
        MTXOBV(ws, 1, 1, &cell, 1, err);
        if (err) ERROR(17222, 2, 3);
        if (!CMNGLB.GLBERRFL) {
            QMXSSF(ws);
            QMXSSF(ws);
        }
    }
}

const char* const kSource[4] = {"Computed                ", "Computed and printed    ",
                                "Read and printed        ", "Read, printed and fixed "};
const char* const kModelWord[5] = {"  .    Euclid", "  .    Indscal", "  .    Ascal", "  .    Ainds",
                                   "  .    Gemscal"};

void header_data(std::int32_t rows) {
    AlsLine().text("Alscal Procedure Options ").show(2);
    AlsLine().text("Data Options-").show(4);
    AlsLine().text("Number of Rows (Observations/Matrix).").integer(rows, 5).show(2);
    AlsLine().text("Number of Columns (Variables) .  .  .").integer(ALS.NCOLS, 5).show(1);
    AlsLine().text("Number of Matrices   .  .  .  .  .  .").integer(ALS.NMAT, 5).show(1);
    static const char* const level[4] = {".  .  .  .  .  .  .    Ratio", " .  .  .  .  .  .  .    Interval",
                                         " .  .  .  .  .  .  .    Ordinal", " .  .  .  .  .  .  .    Nominal"};
    AlsLine().text(ALS.LEVELCD == 1 ? "Measurement Level " : "Measurement Level").text(level[ALS.LEVELCD - 1]).show(1);
    static const char* const shape[3] = {" .  .  .  .  .  .  .    Symmetric", " .  .  .  .  .  .  .    Asymmetric",
                                         " .  .  .  .  .  .  .    Rectangular"};
    AlsLine().text("Data Matrix Shape").text(shape[ALS.SHAPECD / 2]).show(1);
    if (ALS.SHAPECD % 2 == 0)
        AlsLine().text("Type  .  .  .  .  .  .  .  .  ").text(".  .  .    Dissimilarity").show(1);
    else
        AlsLine().text("Type  .  .  .  .  .  .  ").text(".  .  .  .  .    Similarity").show(1);
    AlsLine()
        .text("Approach to Ties  .  .  ")
        .text(ALS.TIESCD == 1 ? ".  .  .  .  .    Leave Tied" : ".  .  .  .  .    Untie")
        .show(1);
}

void header_condition() {
    static const char* const cond[3] = {"  .    Unconditional", "  .    Matrix   ", "  .    Row  "};
    AlsLine().text("Conditionality .  .  .  .  .  .  .").text(cond[ALS.CONDCD]).show(1);
    if (ALS.LEVELCD <= 2) {
        if (ALS.DEGREE == 2)
            AlsLine().text("Degree   .  .  .  .  .  .  .  .  . ").text(" .    Quadratic").show(1);
        else if (ALS.DEGREE == 3)
            AlsLine().text("Degree   .  .  .  .  .  .  .  .  .").text("  .    Cubic").show(1);
        else if (ALS.DEGREE == 4)
            AlsLine().text("Degree  .  .  .  .  .  .  .  .").text("  .    Quartic").show(1);
    }
    AlsLine().text("Data Cutoff at .  .  .  .  .  .  .  . ").real(ALS.OPTCUTOF, 11, 6).show(1);
}

void header_output() {
    AlsLine().text("Output Options-").show(3);
    DSPLST(1, 1, " ", 1);
    AlsLine().text("Job Option Header .  .  .  .  .  .  ").text(".    Printed").show(1);
    AlsLine().text("Data Matrices  .  .  .  .  .  .  .").text(ALS.PRDATA ? "  .    Printed" : "  .    Not Printed").show(1);
    AlsLine()
        .text("Configurations and Transformations")
        .text(ALS.PLOTS ? "  .    Plotted" : "  .    Not Plotted")
        .show(1);
    AlsLine()
        .text("Output Dataset .  .  .  .  .  .  .")
        .text(ALS.SAVEOUT ? "  .    Created" : "  .    Not Created")
        .show(1);
    AlsLine().text("Initial Stimulus Coordinates  .  .  .    ").text(kSource[ALS.CONFSRC]).show(1);
    if (ALS.SHAPECD >= 4) AlsLine().text("Initial Column Stimulus Coordinates .    ").text(kSource[ALS.COLCSRC]).show(1);
    if (ALS.MODELCD == 1 || ALS.MODELCD == 3)
        AlsLine().text("Initial Subject Weights .  .  .  .  .").blanks(4).text(kSource[ALS.SUBWSRC]).show(1);
    if (ALS.MODELCD == 2 || ALS.MODELCD == 3)
        AlsLine().text("Initial Stimulus Weights   .  .  .  .").blanks(4).text(kSource[ALS.STIWSRC]).show(1);
    AlsLine().text("Algorithmic Options-").show(3);
    DSPLST(1, 1, " ", 1);
    AlsLine().text("Maximum Iterations   .  .  .  .  .  .").integer(ALS.MAXITER, 9).show(1);
    AlsLine().text("Convergence Criterion   .  .  .  .  . ").real(ALS.CONVCRIT, 10, 5).show(1);
    AlsLine().text("Minimum S-stress  .  .  .  .  .  .  . ").real(ALS.OPTSTRMN, 10, 5).show(1);
    AlsLine()
        .text("Missing Data Estimated by  .  .  .")
        .text(ALS.OPTNOULB == 1 ? "  .    Means" : "  .    Ulbounds")
        .show(1);
    if (ALS.LEVELCD == 3) AlsLine().text("Tiestore .  .  .  .  .  .  .  .  .  .").integer(ALS.MAXTIEBL, 5).show(1);
    if (ALS.OPTCONST == 1) AlsLine().text("Unfolding Analysis is   .  .  .  .").text("  .    Constrained").show(1);
}

// Array positions (1-based within each block) and the block sizes.
void array_positions(AlsSizes& s) {
    using i64 = std::int64_t;
    const i64 n = ALS.NSTIM, m = ALS.NMAT, N = ALS.NDATA, D = ALS.MAXDIM, T = ALS.MAXTIEBL;
    const i64 P = static_cast<i64>(ALS.NDIM) * (ALS.NDIM + 1) / 2;
    const bool untied_uncond_ordinal = ALS.LEVELCD == 3 && ALS.TIESCD == 2 && ALS.CONDCD == 0;
    i64 lincoef = 2;
    if (ALS.LEVELCD <= 2 && ALS.DEGREE == 1) {
        if (ALS.CONDCD == 1) lincoef = 2 * m;
        if (ALS.CONDCD == 2) lincoef = 2 * m * n;
    }
    const i64 gem = ALS.GEMFLAG ? 1 : 0;
    // WORKA also serves the weighted starts (D x D x m) and WORKB the design
    // matrix of the asymmetric starts (n x P).
    const i64 sizes[A_GEMWRKC + 1] = {0,
                                      std::max(N, 2 * n * m),
                                      n * n * m,
                                      std::max({N, D * D * n, n * n * D, D * D * m, i64{1430}}),
                                      untied_uncond_ordinal ? std::max({n * n, N, m * m, n * (D + 1), n * P})
                                                            : std::max({n * n, m * m, n * (D + 1), n * P}),
                                      n * n,
                                      n * (D + 1),
                                      std::max(4 * m, n * (D + 1)),
                                      m * (D + 1),
                                      n * (D + 1),
                                      std::max(2 * n, P * P),
                                      D * D,
                                      D * D,
                                      D * D,
                                      D,
                                      D,
                                      D,
                                      std::max(n, m),
                                      (D + 1) * (D + 1),
                                      P,
                                      P,
                                      m,
                                      n,
                                      lincoef,
                                      gem * n * n,
                                      gem * n * n,
                                      gem * 6 * n};
    i64 pos = 1;
    for (int a = A_DATAVAL; a <= A_GEMWRKC; ++a) {
        ALS.ARR[a] = static_cast<std::int32_t>(pos);
        ALS.ARRN[a] = static_cast<std::int32_t>(std::min<i64>(sizes[a], INT32_MAX));
        pos += sizes[a];
    }
    s.real = static_cast<std::int32_t>(std::min<i64>(pos, INT32_MAX));
    const i64 per_part = ALS.CONDCD == 1 ? m : ALS.CONDCD == 2 ? m * n : 0;
    ALS.ARR[A_NOMCAT] = 1;
    ALS.ARRN[A_NOMCAT] = static_cast<std::int32_t>(ALS.LEVELCD == 4 ? per_part : 0);
    ALS.ARR[A_PARTIX] = 1 + ALS.ARRN[A_NOMCAT];
    ALS.ARRN[A_PARTIX] = static_cast<std::int32_t>(per_part);
    s.integer = ALS.ARR[A_PARTIX] + ALS.ARRN[A_PARTIX];
    ALS.ARR[A_DATAORD] = 1;
    ALS.ARRN[A_DATAORD] = static_cast<std::int32_t>(N);
    ALS.ARR[A_TIEBLKS] = static_cast<std::int32_t>(1 + N);
    ALS.ARRN[A_TIEBLKS] = static_cast<std::int32_t>(T);
    ALS.ARR[A_TIEPART] = static_cast<std::int32_t>(1 + N + T);
    ALS.ARRN[A_TIEPART] = static_cast<std::int32_t>(ALS.LEVELCD == 3 && per_part > 0 ? per_part : 1);
    s.order = ALS.ARR[A_TIEPART] + ALS.ARRN[A_TIEPART];
}

}  // namespace

void ALSSETUP(Workspace& ws, AlsSizes& sizes) {
    // A check-only run counts the rows and matrices from the data as the
    // real run does, so that its header, notes and memory line are the real
    // run's; only the real run reads the cases again for the analysis.
    const bool cases = !ALS.MATRIXIN;
    ALS.BIGREAL = 9.0e20f;
    ALS.SHAPECD = 2 * (ALS.OPTSHAPE - 1) + ((ALS.OPTLEVEL == 3 && ALS.OPTSIMIL == 1) ? 1 : 0);
    if (cases || CMNMTI.MTIACTIV) {
        OBINIT(ws);
        if (CMNGLB.GLBERRFL) { ERROR(14650, 1, 3); return; }
    }
    if (!CMNGLB.GLBSTOP) CMNGLB.GLBREPAS = 1;
    if (!cases) {
        ALSMXOPN(ws);
        if (CMNGLB.GLBERRFL) { ERROR(14650, 1, 3); return; }
    }
    const bool indiff = ALS.OPTMODEL == 2 || ALS.OPTMODEL == 4 || ALS.OPTMODEL == 5;
    const bool pass = cases;
    if (pass) {
        OBPINI(ws);
        if (CMNGLB.GLBERRFL) { ERROR(14650, 1, 3); return; }
    }
    ALS.NCOLS = ALS.NVARS;
    if (ALS.NCOLS < 4) {
        if (pass) OBPEND(ws);
        ERROR(14659, 1, 3);
        return;
    }
    ALS.NMAT = 1;
    ALS.NCASERD = 0;

    // Rows and matrices by shape.
    std::int32_t rows = 0;
    if (ALS.SHAPECD >= 4) {
        if (ALS.OPTROWS == 1) {
            ALS.NMAT = 1;
            for (;;) {
                OBSERV(ws);
                if (CMNGLB.GLBEOCAS || CMNGLB.GLBEOGRP) break;
                ++rows;
                ++ALS.NCASERD;
            }
            if (rows == 0) {
                OBPEND(ws);
                ERROR(14651, 1, 3);
                return;
            }
        } else if (ALS.OPTROWS == 3) {
            rows = ALS.OPTNROWS;
            if (!count_case_matrices(ws, rows)) return;
        } else {
            if (pass) OBPEND(ws);
            ERROR(14601, 1, 3);
            return;
        }
    } else if (cases) {
        rows = ALS.NCOLS;
        if (!count_case_matrices(ws, rows)) return;
    } else {
        ALS.NMAT = 0;
        std::int32_t k = 0, most = 0, total = 0;
        ALSMXDIM(ws, k, most, total);
        if (CMNGLB.GLBERRFL) return;
        if (most <= 0) {
            ERROR(17228, 1, 3);
            return;
        }
        rows = most;
        ALS.NCASERD = total;
        ALS.NMAT = indiff ? k : 1;
        ALS.MATSPLIT = (!indiff && k > 1) ? 1 : 0;
        if (k > 1 && CMNGLB.GLBNSPLT == 0) {
            ALS.NMAT = k;
            ALS.MATSPLIT = 0;
            // With split files on, each group's matrix would be analysed
            // by itself: say that they are replications of one analysis.
            if (!indiff) quav::report(14696, 1, 1, std::to_string(k));
        }
        if (ALS.MATSPLIT) OBSPHD(ws, CMNGLB.GLBPGWID, 1);
    }
    if (pass) OBPEND(ws);
    if (ALS.NMAT == 0) {
        ERROR(14660, 1, 3);
        return;
    }
    ALS.NROWS = rows;

    ALS.LEVELCD = ALS.OPTLEVEL == 1 ? 2 : ALS.OPTLEVEL == 2 ? 1 : ALS.OPTLEVEL;
    ALS.TIESCD = ALS.OPTUNTIE == 1 ? 2 : 1;
    ALS.CONDCD = ALS.OPTCONDI;
    ALS.DEGREE = ALS.OPTDEGRE;
    ALS.MAXTIEBL = ALS.OPTTIEST;
    ALSPGHDR(0, ALS.LINESLFT);

    ALS.NSTIM = rows + (ALS.SHAPECD > 3 ? ALS.NCOLS : 0);
    ALS.NSTIMSQ = ALS.NSTIM * ALS.NSTIM;
    ALS.NSQTOT = ALS.NSTIMSQ * ALS.NMAT;
    ALS.NOFFDIAG = ALS.NSTIM * (ALS.NSTIM - 1);
    ALS.NVALMAT = ALS.NOFFDIAG / 2;
    ALS.MAXDIM = std::min(6, ALS.NSTIM - 2);

    if (ALS.LEVELCD < 1 || ALS.LEVELCD > 4) ALS.LEVELCD = 3;
    ALS.INTERCPT = ALS.LEVELCD == 1 ? 0 : 1;
    if (ALS.SHAPECD < 0 || ALS.SHAPECD > 5) ALS.SHAPECD = 0;
    if (ALS.SHAPECD > 1) ALS.NVALMAT = ALS.NSTIMSQ;
    ALS.NDATA = ALS.NVALMAT * ALS.NMAT;
    if (ALS.TIESCD < 1 || ALS.TIESCD > 2) ALS.TIESCD = 1;
    if (ALS.CONDCD < 1 || ALS.CONDCD > 3) ALS.CONDCD = 1;
    ALS.DEGREE = std::clamp(ALS.DEGREE, 1, 4);
    if (ALS.MAXTIEBL <= 0) ALS.MAXTIEBL = std::min(ALS.NDATA, 1000);
    if (ALS.LEVELCD != 3) ALS.MAXTIEBL = 0;

    const bool header = ALS.OPTPRHDR != 0;
    if (header) header_data(rows);

    if (ALS.SHAPECD >= 4) {
        if (rows < 4 || ALS.NCOLS < 4) {
            ERROR(14661, 1, 3);
            return;
        }
        const double t = (std::sqrt(8.0 * std::max(rows, ALS.NCOLS) + 1.0) - 3.0) / 2.0;
        ALS.MAXDIM = std::min(ALS.MAXDIM, static_cast<std::int32_t>(t));
    }
    if (ALS.CONDCD == 3) ALS.CONDCD = 0;
    if (header) header_condition();
    if (ALS.SHAPECD < 4 && rows != ALS.NCOLS) {
        ERROR(14658, 1, 3);
        return;
    }

    ALS.MODELCD = ALS.OPTMODEL - 1;
    const std::int32_t asked = ALS.MODELCD;
    ALS.NDIM = ALS.OPTMAXDM;
    std::int32_t smallest = ALS.OPTMINDM;
    ALS.NEGWGTS = ALS.OPTNEGAT;
    ALS.MAXITER = ALS.OPTITER;
    ALS.CONVCRIT = ALS.OPTCONVG;
    if (ALS.MODELCD < 0 || ALS.MODELCD > 4) ALS.MODELCD = 0;
    if (header) {
        AlsLine().text("Model Options-").show(3);
        DSPLST(1, 1, " ", 1);
        AlsLine().text("Model .  .  .  .  .  .  .  .  .  .").text(kModelWord[ALS.MODELCD]).show(1);
    }

    ALS.GEMFLAG = ALS.MODELCD == 4 ? 1 : 0;
    if (ALS.MODELCD == 4) ALS.MODELCD = 1;
    if (ALS.MODELCD == 1 && ALS.NMAT == 1) {
        ERROR(14690, 1, 1);
        ALS.GEMFLAG = 0;
        ALS.MODELCD = 0;
    }
    if (ALS.MODELCD == 3 && ALS.NMAT == 1) {
        ERROR(14691, 1, 1);
        ALS.MODELCD = 2;
    }
    if (ALS.CONDCD == 0 && (ALS.MODELCD == 0 || ALS.MODELCD == 2) && ALS.NMAT == 1) {
        ERROR(14692, 1, 1);
        ALS.CONDCD = 1;
    }
    if (ALS.MODELCD > 1 && ALS.SHAPECD <= 1) {
        ERROR(14693, 1, 1);
        ALS.MODELCD -= 2;
    }
    if (ALS.MODELCD != asked)
        AlsLine().text("Model (amended).  .  .  .  .  .  .").text(kModelWord[ALS.MODELCD]).show(1);
    if (ALS.CONDCD == 2 && ALS.SHAPECD < 2) {
        ERROR(14694, 1, 1);
        ALS.CONDCD = 1;
    }
    if (ALS.MODELCD > 1 && ALS.CONDCD == 2) {
        ERROR(14695, 1, 1);
        ALS.CONDCD = 1;
    }
    if (ALS.MODELCD > 1 && ALS.NDIM > 5) ALS.NDIM = 5;
    if (ALS.NDIM == 0) ALS.NDIM = 2;
    if (ALS.NDIM > ALS.MAXDIM) {
        ERROR(14666, 1, 1);
        ALS.NDIM = ALS.MAXDIM;
    }
    if (smallest <= 0 || smallest > ALS.NDIM) smallest = ALS.NDIM;
    if (smallest == 1 && ALS.MODELCD > 0) {
        ERROR(14697, 1, 1);
        if (ALS.NDIM == 1) ALS.NDIM = 2;
        smallest = 2;
    }
    // Too few stimuli for any solution (NSTIM below 3 leaves no dimension).
    if (ALS.NDIM < 1) {
        ERROR(14666, 1, 3);
        return;
    }
    ALS.MAXDIM = ALS.NDIM;
    ALS.MAXDIMSQ = ALS.MAXDIM * ALS.MAXDIM;
    ALS.MAXDIMP1 = ALS.MAXDIM + 1;
    ALS.MINDIM = smallest;
    ALS.NDIMRUNS = ALS.NDIM - smallest + 1;
    ALS.CONDTNL = ALS.CONDCD == 0 ? 0 : 1;
    if (ALS.NEGWGTS < 0 || ALS.NEGWGTS > 1) ALS.NEGWGTS = 0;
    if (header) {
        AlsLine().text("Maximum Dimensionality  .  .  .  .  .").integer(ALS.NDIM, 5).show(1);
        AlsLine().text("Minimum Dimensionality  .  .  .  .  .").integer(smallest, 5).show(1);
        if (ALS.GEMFLAG == 1) AlsLine().text("Number of Gemscal Directions  .  .  .").integer(ALS.OPTDIREC, 5).show(1);
        AlsLine()
            .text("Negative Weights  .  .  .  .  .  .")
            .text(ALS.NEGWGTS ? "  .    Permitted" : "  .    Not Permitted")
            .show(1);
    }
    ALS.PRDATA = ALS.OPTPRDAT;
    ALS.PLOTS = ALS.OPTPLOT > 0 ? 1 : 0;
    ALS.SAVEOUT = ALS.OPTOUTFL == 1 ? 1 : 0;
    auto src = [](std::int32_t opt) { return opt == 1 ? 2 : opt == 2 ? 3 : 0; };
    ALS.COLCSRC = src(ALS.OPTCOLCF);
    ALS.CONFSRC = src(ALS.OPTCONF);
    ALS.SUBWSRC = src(ALS.OPTSUBJW);
    ALS.STIWSRC = src(ALS.OPTSTIMW);
    if (ALS.COLCSRC == 0 && ALS.CONFSRC == 0 && ALS.SUBWSRC == 0 && ALS.STIWSRC == 0 && ALS.FILEGIVN) {
        ALS.CONFSRC = 2;
        if (ALS.SHAPECD >= 4) ALS.COLCSRC = 2;
        if (ALS.MODELCD == 1 || ALS.MODELCD == 3) ALS.SUBWSRC = 2;
        if (ALS.MODELCD == 2 || ALS.MODELCD == 3) ALS.STIWSRC = 2;
    }
    if (header) header_output();
    if (ALS.LEVELCD == 3 && ((ALS.CONDCD == 0 && ALS.NDATA > 32767) || (ALS.CONDCD == 1 && ALS.NVALMAT > 32767))) {
        ERROR(14657, 1, 3);
        return;
    }
    if (header) ALSPGHDR(24, ALS.LINESLFT);
    ALS.READSHAP = ALS.SHAPECD;
    array_positions(sizes);
}
