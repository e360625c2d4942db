// The FACTOR memory report: an estimate of the most workspace the command
// will hold at once, printed as one line after a parse without error.
#include <cstdint>

#include "factor/codes.h"
#include "factor/factor.h"
#include "host/blocks.h"
#include "host/listing.h"
#include "host/workfile.h"

using namespace fac;

namespace {

}  // namespace

// Walks the parsed plan from each analysis down through its extractions, rotations and saves,
// tallying storage by kind, and turns the tallies into bytes at the end. Arrays shared between
// analyses are counted once at the largest size, while the plan's own lists and records are added
// up for every node. The walk also moves the FAC current-node fields and reloads the option block,
// so both are changed on return. Without a variable header the result is 0.
std::int64_t fac_memory_bytes(Workspace& ws, quav::View<const std::int32_t> pointer_vector) {
    if (FAC.FAVARHDR == 0) return 0;
    // Counts of four-byte lists (L), four-byte records (R), eight-byte
    // arrays (E), eight-byte values (V) and pointer-vector cells (P).
    std::int64_t L = 0, R = 0, E = 0, V = 0, P = 0;
    // Held in 64 bits so that the squared terms below are not computed in 32-bit arithmetic.
    const std::int64_t n = var_header(ws, FAC.FAVARHDR).nvars();
    const std::int64_t m = FAC.FAMAXAN;
    const std::int64_t s = FAC.FANSAVES;
    const std::int64_t T = m * (m + 1) / 2;

    if (var_header(ws, FAC.FAVARHDR).list_index() != 0) L += n;
    R += 3;
    if (!FAC.FAFACIN) {
        // The procedure-wide arrays.
        E += 3 * n * n + 3 * n;
        E += 2 * T;
        R += 2 * s;
        V += n;
        E += 3 * m * m + T + 9 * m;
    }
    // The arrays of one analysis and one extraction, and the score arrays.
    R += 3 * m;
    // With m = 10, T is 55 and this adds 700 + 220 + 130 = 1050 values, or 8400 bytes.
    E += 7 * m * m + 4 * T + 13 * m;
    P += FAC.FANANAL;

    std::int32_t k = 0;
    for (std::int32_t an = var_header(ws, FAC.FAVARHDR).first_analysis(); an != 0; an = analysis_rec(ws, an).next()) {
        ++k;
        FAC.FACURAN = an;
        const std::int32_t nvars = analysis_rec(ws, an).nvars();
        if (analysis_rec(ws, an).list_index() != 0) L += nvars;
        R += 4;
        // The option block has to be read before the option tests below; past FANANAL there is no
        // pointer to follow, so the block keeps its previous contents.
        if (k <= FAC.FANANAL) {
            FVPNT(CMNGLB.GLBWKFIL, pointer_vector(k));
            FVRDXN(CMNGLB.GLBWKFIL, fac_option_block(), FAC_OPTION_CELLS, 4);
        }
        if (FAC.FADIAGON) V += nvars;
        if (FAC.FANPAIRS != 0) R += 2 * static_cast<std::int64_t>(FAC.FANPAIRS);
        for (std::int32_t ex = analysis_rec(ws, an).first_extraction(); ex != 0; ex = extraction_rec(ws, ex).next()) {
            FAC.FACUREX = ex;
            if (extraction_rec(ws, ex).values_index() != 0) E += extraction_rec(ws, ex).nvalues();
            R += 7;
            for (std::int32_t ro = extraction_rec(ws, ex).first_rotation(); ro != 0; ro = rotation_rec(ws, ro).next()) {
                FAC.FACURROT = ro;
                if (rotation_rec(ws, ro).values_index() != 0) E += rotation_rec(ws, ro).nvalues();
                R += 7;
                for (std::int32_t sv = rotation_rec(ws, ro).first_save(); sv != 0; sv = save_rec(ws, sv).next()) {
                    FAC.FACURSAV = sv;
                    R += 8;
                    // Sized by the largest analysis, not this one: with m = 10 each save costs 8 *
                    // 4 + 100 * 8 = 832 bytes.
                    E += m * m;
                }
            }
        }
    }
    return 4 * (L + R) + 8 * E + 8 * V + 4 * P;
}

void FACMEMRQ(Workspace& ws, quav::View<const std::int32_t> pointer_vector) {
    const std::int64_t bytes = fac_memory_bytes(ws, pointer_vector);
    // A zero estimate means there was no variable header, so no line is printed.
    if (bytes <= 0) return;
    const double kbytes = static_cast<double>(bytes) / 1024.0;
    char* line = CMNPRL.PRLLINE[2];
    std::int32_t pos = 0;
    PSBSET(line, pos);
    PSBH(line, pos, "This FACTOR analysis requires maximum ");
    PSBI(line, pos, bytes);
    PSBH(line, pos, " (");
    PSBRR(line, pos, kbytes, 10, 1, 0.0);
    PSBH(line, pos, "K)");
    PSBH(line, pos, " bytes");
    PSBH(line, pos, " of memory.");
    PSBEND(line, pos);
    DSPLCK(3, 2);
    DSPLST(3, 2, line, pos);
}
