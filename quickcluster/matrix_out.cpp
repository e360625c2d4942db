// The cluster-centre file written by OUTFILE in the final pass: a data file
// with one case per cluster and split group (the split variables, CLUSTER_
// and the clustering variables), which FILE reads back as the initial
// centres of a later run (matrix_in.cpp).
#include <cstring>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/files.h"
#include "host/keywords.h"
#include "host/messages.h"
#include "host/tokenizer.h"
#include "host/workfile.h"
#include "quickcluster/quickcluster.h"

namespace {

constexpr char kLabel[] = "CLUSTER CENTERS SAVED BY QUICK CLUSTER";

}  // namespace

// The dictionary goes out once, ahead of the first group's cases; later calls only append their k
// cases.
void KMEWRCTR(Workspace& ws, std::int32_t n, std::int32_t k, quav::View<const double> centres) {
    if (KME.KMEOUTUN == 0) return;
    if (CMNOBV.OBVGRPNO <= 1) {
        const std::int32_t saved = CMNDIC.DICCURID;
        // Variables in the new dictionary: two split variables and four clustering variables give
        // 7, the number of cells written per case below.
        const std::int32_t m = n + CMNGLB.GLBNSPLT + 1;
        std::int32_t d = 0;
        DICRDI(d, ws);
        const auto varix = kme_i4(ws, KME.KMEVARIX, n);
        // DICGET loads an entry into the shared block and DICPUT stores that block, so switching
        // DICCURID between them copies the entry from one dictionary to the other.
        for (std::int32_t j = 1; j <= CMNGLB.GLBNSPLT; ++j) {
            CMNDIC.DICCURID = saved;
            DICGET(CMNGLB.GLBSPLVR[j], ws);
            CMNDIC.DICCURID = d;
            DICPUT(0, m, ws);
        }
        // The block may still hold the last split variable's entry, so the missing-value and label
        // fields are reset as well.
        quav::set_text(CMADIC.ADICNAME, "CLUSTER_");
        CMNDIC.DICVTYPE = 0;
        CMNDIC.DICPRFMT = CMNDIC.DICWRFMT = DIFENC(5, 3, 0);
        OBZERO(CMNDIC.DICMISSV, 3);
        CMNDIC.DICMSCOD = CMNDIC.DICLABPT = CMNDIC.DICNVLAB = 0;
        CMNDIC.DICCURID = d;
        DICPUT(0, m, ws);
        for (std::int32_t j = 0; j < n; ++j) {
            CMNDIC.DICCURID = saved;
            DICGET(varix[j], ws);
            // Missing values and value labels are dropped, while the name, type and formats carry
            // over from the working dictionary.
            OBZERO(CMNDIC.DICMISSV, 3);
            CMNDIC.DICMSCOD = CMNDIC.DICNVLAB = 0;
            CMNDIC.DICCURID = d;
            DICPUT(0, m, ws);
        }
        // These globals are changed only around SVDIC and put back afterwards, since they belong
        // to the working file.
        const std::int32_t fil0000 = CMNFIL.FIL0000;
        char label[64];
        std::memcpy(label, CMAFIL.AFILLABL, 64);
        const std::int32_t weight = CMNGLB.GLBWTVAR;
        CMNFIL.FIL0000 = -1;
        quav::set_text(CMAFIL.AFILLABL, kLabel);
        CMNGLB.GLBWTVAR = 0;
        CMNDIC.DICCURID = d;
        SVDIC(KME.KMEOUTUN, 0, 1, 0, ws);
        CMNFIL.FIL0000 = fil0000;
        std::memcpy(CMAFIL.AFILLABL, label, 64);
        CMNGLB.GLBWTVAR = weight;
        DICTRU(0, ws);
        CMNDIC.DICCURID = saved;
        DICGNV(ws);
    }
    for (std::int32_t u = 1; u <= k; ++u) {
        // Three writes make up one case, in the dictionary's order: split values, cluster number,
        // centre. KMEFRDC relies on this layout and on the numbers running from 1 to k.
        if (CMNGLB.GLBNSPLT > 0) FBWRIT(KME.KMEOUTUN, CMNGLB.GLBSPKEY, CMNGLB.GLBNSPLT, 8, 0);
        const double number = u;
        FBWRIT(KME.KMEOUTUN, &number, 1, 8, 0);
        FBWRIT(KME.KMEOUTUN, centres.sub(static_cast<std::int64_t>(u - 1) * n + 1, n).data(), n, 8, 0);
    }
}
