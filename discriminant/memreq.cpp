// The memory estimate printed before any data are read: the workspace the
// first pass, the largest analysis and the classification pass need, in
// 4-byte cells, summed in 128 bits so that a large command cannot wrap (a
// GROUPS range of 2^31 codes squared passes 64 bits); a need beyond 64 bits
// is handed on as the largest count, which no workspace holds.
#include <algorithm>
#include <cstdint>
#include <string>

#include "discriminant/dsc.h"
#include "host/blocks.h"
#include "host/listing.h"

namespace {

// Takes digits from the low end and puts each in front: 205 grows as 5, 05, 205. The test comes
// after the first digit, so 0 gives "0" and not an empty string.
std::string decimal(unsigned __int128 v) {
    std::string out;
    do {
        out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v != 0);
    return out;
}

}  // namespace

// Forms two totals in 4-byte cells, A for the first pass and the analyses and B for
// classification, and asks for the larger plus 2. W and Cmax keep the largest analysis, not the
// sum over analyses.
void DSCMEMRQ(std::int64_t& need, quav::View<const std::int32_t> ptrvec, Workspace& ws) {
    using i64 = __int128;
    const i64 g = DSC.DANGROUP, nvars = DSC.DANVARS, nvar1 = DSC.DAGCPORD, ntri = DSC.DAGCPLEN;
    const i64 nanal = DSC.DANANAL, nsplit = DSC.DANSPLIT;
    using dsc::opt, dsc::stat;
    const bool boxm = stat(dsc::kBoxM), map = stat(dsc::kPlotMap), table = stat(dsc::kTable);
    const bool cases = stat(dsc::kPlotCases), combined = stat(dsc::kPlotCombined), separate = stat(dsc::kPlotSeparate);
    const bool meansub = opt(dsc::kMeanSub), sepcls = opt(dsc::kSeparate);
    i64 A = 7 * g + 2 * i64{DSC.DAMAXENT} + nvar1 + nanal + DSC.DAMAXVAR;
    i64 B = 0;
    if (DSC.DACLASS) {
        A += (nanal + 1) * nsplit;
        B = (nanal + 1) * nsplit + 7 * g + nvar1 + nanal;
        B += B % 2;
    }
    // Rounds up to an even number of cells, 7 to 8 for example, so that the doubles counted next
    // start on an 8-byte boundary.
    A += A % 2;
    i64 W = 0, Cmax = 0;
    for (i64 i = 1; i <= nanal; ++i) {
        // With several analyses each one's option record is loaded into place first, so the sizes
        // below must be read after it. The last record stays loaded when the loop ends.
        if (nanal > 1) {
            DSCFVPT(ws, ptrvec[i - 1]);
            DSCFVRD(ws, dsc_option_record(), DSC_OPTION_CELLS, 4);
        }
        const i64 m = DSC.DANANVAR, f = DSC.DAMAXFN, s = DSC.DAMAXSTP;
        const i64 P = DSC.DAGRPMAT ? g * ntri : g * (nvars + 1) + ntri;
        const i64 Q = DSC.DAGRPMAT ? 0 : g * nvars;
        const i64 R = 2 * m * (m + 1);
        i64 S = 0;
        if (DSC.DAMETHOD != dsc::kDirect) {
            const i64 k = (dsc::is_pairwise(DSC.DAMETHOD)) ? 3 : 1;
            // Integer arrays are turned into doubles, rounded up: 5 entries of 4 bytes take (20 +
            // 7) / 8 = 3.
            S = (4 * s * k + 7) / 8 + (4 * m * k + 7) / 8 + 4 * m + 2 * s;
            if (DSC.DAMETHOD == dsc::kMinResid || k == 3) S += m * (m + 1) / 2;
        }
        const i64 T = 2 * m + f * f + m * f;
        const i64 U = f * g + m;
        const i64 V = boxm ? m * m + U : 0;
        const i64 Y = (sepcls && (DSC.DACLASS || map)) ? (4 * g + 7) / 8 + m * (m + 1) + f * (f + 1) / 2 + g + U : 0;
        const i64 Z = map ? g + U : 0;
        // S to Z are alternatives, so only the largest is added to R, and that total competes with
        // Q for the room beside P.
        W = std::max(W, P + std::max(Q, R + std::max({S, T, U, V, Y, Z})));
        if (DSC.DACLASS) {
            i64 C = 2 * f * (m + g + 2) + m;
            if (sepcls) C += g * (f * (f + 1) + 3) + 2 * f;
            if (table) C += 2 * g * (DSC.DASELVAR != 0 ? 2 : 1) * (g + 1);
            if (combined || separate) {
                i64 H = 2 * i64{DSC.DAMAPW} * (g + 1);
                i64 G = 0;
                if (combined) G += i64{DSC.DAMAPH} * DSC.DAMAPROW;
                if (separate) G += i64{DSC.DAMAPH} * DSC.DAMAPROW * (g + 1);
                if (f > 1) H = std::max(H, G);
                C += H;
            }
            if (DSC.DASVSCOR) C += 2 * f;
            if (cases || DSC.DASVPROB) C += 2 * g;
            if (DSC.DASVPROB) C += 2 * g;
            if (DSC.DASVCLAS) C += 4;
            if (meansub) C += m;
            Cmax = std::max(Cmax, C);
        }
    }
    // W was counted in doubles, two cells each, while C was counted in cells from the start.
    A += 2 * W;
    B += Cmax;
    const i64 cells = std::max(A, B) + 2;
    // Only the returned need is capped; the printed line uses the full 128-bit figure.
    need = cells > INT64_MAX ? INT64_MAX : static_cast<std::int64_t>(cells);
    const std::string line =
        "This DISCRIMINANT analysis requires " + decimal(static_cast<unsigned __int128>(4 * cells)) + " bytes of memory.";
    DSPLCK(3, 3);
    DSPLST(3, 3, line);
}
