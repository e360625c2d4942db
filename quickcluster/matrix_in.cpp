// The cluster-centre file read by FILE as the initial centres: its
// attachment and dictionary checks, and the reader of each split group's
// centres (the file OUTFILE writes, matrix_out.cpp).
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

// The checks of the file's dictionary (the current one); 0 or a message.
std::int32_t check_dictionary(Workspace& ws, std::int32_t saved, std::int32_t file_dict) {
    std::int32_t cpos = 0;
    DICSCH(cpos, "CLUSTER_", ws);
    // A position of 0 means the name was not found. CLUSTER_ must have type 0, the type KMEWRCTR
    // gives it.
    if (cpos == 0 || cpos > 9 || CMNDIC.DICVTYPE != 0) return 14024;
    // The split variables come first and CLUSTER_ directly after them, so with two split variables
    // it must stand at position 3.
    if (cpos != CMNGLB.GLBNSPLT + 1) return 14025;
    for (std::int32_t j = 1; j <= CMNGLB.GLBNSPLT; ++j) {
        CMNDIC.DICCURID = saved;
        DICGET(CMNGLB.GLBSPLVR[j], ws);
        // DICGET fills one shared block, so the name and type are copied before the file's entry
        // overwrites them.
        char name[8];
        std::memcpy(name, CMADIC.ADICNAME, 8);
        const std::int32_t type = CMNDIC.DICVTYPE;
        CMNDIC.DICCURID = file_dict;
        DICGET(j, ws);
        if (type != CMNDIC.DICVTYPE) return 14026;
        if (type == -1) continue;
        if (!QCMPCC(std::string_view(name, 8), std::string_view(CMADIC.ADICNAME, 8), 8)) return 14026;
    }
    // KMEFNVAR must already hold the file's variable count here, as it sizes the buffer for one
    // record.
    if (QNOMEM(KME.KMEFREC, 4, KME.KMEFNVAR, 8, ws) || QNOMEM(KME.KMEFPOS, 4, KME.KMENVARS, 4, ws)) return 14027;
    const auto fpos = kme_i4(ws, KME.KMEFPOS, KME.KMENVARS);
    const auto varix = kme_i4(ws, KME.KMEVARIX, KME.KMENVARS);
    for (std::int32_t j = 0; j < KME.KMENVARS; ++j) {
        CMNDIC.DICCURID = saved;
        DICGET(varix[j], ws);
        const std::string name(CMADIC.ADICNAME, 8);
        CMNDIC.DICCURID = file_dict;
        std::int32_t p = 0;
        DICSCH(p, name, ws);
        // This rejects a name that is not found (0) and also one that stands among the split
        // variables or is CLUSTER_ itself.
        if (p <= cpos) return 14028;
        if (CMNDIC.DICVTYPE != 0) return 14017;
        fpos[j] = p;
    }
    return 0;
}

}  // namespace

// Each step runs only while code is 0, but the dictionary is restored on every path. On success
// the file stays open for KMEFRDC; on failure KMEFILUN ends as 0.
void KMEFILE(Workspace& ws) {
    std::int32_t code = 0, status = 0;
    const std::int32_t saved = CMNDIC.DICCURID;
    FILREF(KME.KMEFILUN, 1, 0, 9, status);
    if (status != 0) code = status;
    if (code == 0) {
        char handle[8];
        FINFO2(KME.KMEFILUN, handle);
        CMNIO.IOCELLS[1] = 2;
        FOPEN2(KME.KMEFILUN, 1, status);
        if (status != 0) code = status;
    }
    if (code == 0) {
        FCLCHN(ws, KME.KMEFILUN, status);
        if (status != 0) code = status;
    }
    std::int32_t file_dict = 0;
    if (code == 0) {
        // With the current id cleared, a nonzero id other than saved after SFDICR shows that a
        // dictionary was made, even if the read failed, and it can then be dropped below.
        CMNDIC.DICCURID = 0;
        DICGNV(ws);
        std::int32_t ok = 0, header[5] = {0, 0, 0, 0, 0};
        char buffer[81];
        SFDICR(KME.KMEFILUN, 1, 1, 0, ok, header, buffer, status, ws);
        if (CMNDIC.DICCURID != saved && CMNDIC.DICCURID != 0) file_dict = CMNDIC.DICCURID;
        if (!ok)
            code = 14023;
        else if (status != 0)
            code = status;
        else {
            CMNDIC.DICFILHD = header[0];
            KME.KMEFRSW = header[3] != 0 ? 1 : 0;
            KME.KMEFNVAR = header[4];
            file_dict = CMNDIC.DICCURID;
        }
    }
    if (code == 0) code = check_dictionary(ws, saved, file_dict);
    // Only the checks need the file's dictionary. DICTRU acts on the current one, so it is
    // selected first; KMEFPOS keeps what the reader needs.
    if (file_dict != 0) {
        CMNDIC.DICCURID = file_dict;
        DICTRU(0, ws);
    }
    CMNDIC.DICCURID = saved;
    DICGNV(ws);
    if (code == 0) {
        SSNXT1(ws, KME.KMETOKEN);
        if (!quav::at_end_or_slash()) code = 14029;
    }
    if (code != 0) {
        ERROR(code, 3, 3);
        if (KME.KMEFILUN != 0) FICLOS(KME.KMEFILUN);
        KME.KMEFILUN = 0;
        KMESKIP(ws, KME.KMETOKEN);
    }
}

// Reads the next k records from where the file stands, without rewinding, so the groups must
// arrive in the order in which they were written.
void KMEFRDC(Workspace& ws, quav::View<double> centres, std::int32_t n, bool allow_missing) {
    std::int32_t code = 0;
    const std::int32_t k = KME.KMENCLUS;
    const auto rec = kme_r8(ws, KME.KMEFREC, KME.KMEFNVAR);
    const auto fpos = kme_i4(ws, KME.KMEFPOS, n);
    for (std::int32_t u = 1; u <= k && code == 0; ++u) {
        std::int32_t status = 0;
        FBREAD(KME.KMEFILUN, rec.data(), KME.KMEFNVAR, 8, KME.KMEFRSW, status);
        if (status != 0) {
            code = 14030;
            break;
        }
        // The cell after the split values must hold exactly 1, 2, up to k in turn; a gap or a
        // different order is an error.
        if (rec[CMNGLB.GLBNSPLT] != static_cast<double>(u)) code = 14032;
        // Split values are compared by their bits, not as numbers.
        for (std::int32_t j = 0; j < CMNGLB.GLBNSPLT && code == 0; ++j)
            if (std::memcmp(&rec[j], &CMNGLB.GLBSPKEY[j], 8) != 0) code = 14031;
        if (code != 0) break;
        // Rows start at a 1-based offset: for u = 2 and n = 3 the centre begins at element 4.
        const auto c = centres.sub(static_cast<std::int64_t>(u - 1) * n + 1, n);
        for (std::int32_t j = 0; j < n; ++j) {
            c[j] = rec[fpos[j] - 1];
            // The row is still filled to its end; the outer loop then stops on the code.
            if (c[j] == KME.KMESYSMS && !allow_missing) code = 14020;
        }
    }
    if (code != 0) ERROR(code, 2, 3);
}
