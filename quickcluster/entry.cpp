// The QUICK CLUSTER entry: the run sequence, the start of the command, the
// memory report with the blocks of the computation, and the release step.
#include <cstring>

#include "host/blocks.h"
#include "host/cases.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/files.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/tokenizer.h"
#include "host/varlist.h"
#include "host/workspace.h"
#include "quickcluster/quickcluster.h"

namespace {

bool go() { return !CMNGLB.GLBERRFL; }
bool go_run() { return !CMNGLB.GLBERRFL && !CMNGLB.GLBSTOP; }

// Reserves count elements of width bytes as a cell-indexed block; true when
// it failed (index then 0).
bool reserve(Workspace& ws, std::int32_t& index, std::int64_t count, std::int32_t width) {
    return QNOMEM(index, 4, count, width, ws);
}

void release(Workspace& ws, std::int32_t& index) {
    FREMEM(index, 4, 4, 0, ws);
    index = 0;
}

}  // namespace

void KMEINIT(Workspace& ws) {
    kme::reset_data();

    std::int32_t status = 0;
    SSTACK(ws, KME.KMETOKEN, 1, status);
    if (status != 0) {
        KME.KMETOKEN = 0;
        ERROR(14001, 1, 3);
        return;
    }
    STATOP(nullptr, 0, nullptr, 0, ws);
    SHOMEM(ws);
    SSNXT1(ws, KME.KMETOKEN);  // the command name (one token)
    SSNXT1(ws, KME.KMETOKEN);  // the first variable

    DICGNV(ws);
    std::int32_t scratch = 0;
    const std::int32_t capacity = CMNDIC.DICNVARS > 0 ? CMNDIC.DICNVARS : 1;
    if (QNOMEM(scratch, 4, capacity, 4, ws)) {
        ERROR(14001, 1, 3);
        KME.KMETOKPS = CMNSYM.SYMPOS;
        return;
    }
    bool list_error = false;
    PRVRLT(ws, KME.KMETOKEN, false, 1, 11, 1, kme_i4(ws, scratch, capacity).data(), capacity, KME.KMENVARS, list_error);
    if (!list_error && KME.KMENVARS <= 0) {
        // An empty list would cluster on no variable at all.
        KME.KMENVARS = 0;
        ERROR(702, 3, 3);
    } else if (!list_error) {
        // (The list reader refuses string variables itself, 704.)
        const auto list = kme_i4(ws, scratch, KME.KMENVARS);
        if (QNOMEM(KME.KMEVARIX, 4, KME.KMENVARS, 4, ws) || QNOMEM(KME.KMEVARNM, 4, 2 * KME.KMENVARS, 4, ws)) {
            ERROR(14001, 1, 3);
        } else {
            SIMOVE(list.data(), kme_i4(ws, KME.KMEVARIX, KME.KMENVARS).data(), KME.KMENVARS);
            DIVNML(KME.KMENVARS, kme_i4(ws, KME.KMEVARIX, KME.KMENVARS).data(),
                   ws.bytes(KME.KMEVARNM, 8 * KME.KMENVARS), ws);
        }
    } else {
        KME.KMENVARS = 0;
    }
    FREMEM(scratch, 4, 4, capacity, ws);
    KME.KMETOKPS = CMNSYM.SYMPOS;
}

void KMEALLOC(Workspace& ws) {
    if (kme::pairwise()) KME.KMEPWDTH = KME.KMENVARS;
    const std::int64_t k = KME.KMENCLUS, n = KME.KMENVARS, pw = KME.KMEPWDTH;
    const bool split_initial = kme::initial_source() == kme::CentreSource::kInitial && CMNGLB.GLBNSPLT > 0;
    // A cluster count near the largest whole number asks for more bytes
    // than 64 bits count (the centre distances grow with k squared): no
    // workspace holds that, and the sum below must not wrap.
    if (static_cast<double>(k) * static_cast<double>(k + 1) * 4.0 + 8.0 * static_cast<double>(k) * (6.0 * n + pw + 4.0) +
            64.0 * static_cast<double>(n + pw) >
        1e18) {
        ERROR(14018, 1, 3);
        return;
    }
    std::int64_t s = 2 * MEMALU(k * n, 8) + MEMALU(pw, 8) + MEMALU(n, 8) + 2 * MEMALU(k, 8) + MEMALU(k * pw, 8);
    if (kme_needs_cdist()) s += MEMALU(k * (k + 1) / 2, 8);
    if (kme::prints(kme::PrintOption::kAnova)) s += MEMALU(3 * n, 8);
    s += MEMALU(k * n, 8);
    if (KME.KMEMXITR > 0) s += MEMALU(k * n + 2, 8);
    if (split_initial) s += MEMALU(k * n, 8);
    MEMPSB(KME.KMELINE, "QUICK CLUSTER", 13, s + MEMALU(2 * n, 4) + MEMALU(n, 4));
    if (CMNGLB.GLBSTOP) return;

    std::int32_t trial = 0;
    if (reserve(ws, trial, (s + 3) / 4, 4)) {
        ERROR(14018, 1, 3);
        return;
    }
    release(ws, trial);

    bool failed = reserve(ws, KME.KMECENTR, 2 * k * n, 8);
    KME.KMECENT2 = failed ? 0 : static_cast<std::int32_t>(KME.KMECENTR + 2 * k * n);
    failed = reserve(ws, KME.KMECASEV, n, 8) || failed;
    failed = reserve(ws, KME.KMEVWGT, k * pw, 8) || failed;
    failed = reserve(ws, KME.KMEMISSM, pw, 4) || failed;
    failed = reserve(ws, KME.KMECLCNT, k, 8) || failed;
    failed = reserve(ws, KME.KMECLWGT, k, 8) || failed;
    if (kme_needs_cdist()) failed = reserve(ws, KME.KMECDIST, k * (k + 1) / 2, 8) || failed;
    if (kme::prints(kme::PrintOption::kAnova)) failed = reserve(ws, KME.KMEANOVB, 3 * n, 8) || failed;
    if (split_initial) failed = reserve(ws, KME.KMEINITV, k * n, 8) || failed;
    // The trial block held them all; a refusal now would be a host fault,
    // but it is reported rather than run into.
    if (failed) ERROR(14018, 1, 3);
}

void KMEFREE(Workspace& ws) {
    KMEPASSFR();
    if (KME.KMETOKEN != 0) {
        SSDELS(ws, KME.KMETOKEN);
        KME.KMETOKEN = 0;
    }
    std::int32_t* blocks[] = {&KME.KMESPSKP, &KME.KMEHISTB, &KME.KMESPCEN, &KME.KMESPMIN, &KME.KMESPDON,
                              &KME.KMEINITV, &KME.KMEVARIX, &KME.KMEMISSM, &KME.KMEVARNM, &KME.KMECENTR,
                              &KME.KMECASEV, &KME.KMEVWGT,  &KME.KMECLCNT, &KME.KMECLWGT, &KME.KMEFREC,
                              &KME.KMEFPOS,  &KME.KMECDIST, &KME.KMEANOVB};
    for (std::int32_t* b : blocks) release(ws, *b);
    KME.KMECENT2 = 0;
    if (KME.KMEFILUN != 0) FICLOS(KME.KMEFILUN);
    if (KME.KMEOUTUN != 0) FICLOS(KME.KMEOUTUN);
    KME.KMEFILUN = KME.KMEOUTUN = 0;
}

void KMEANQ(Workspace& ws) {
    KMEINIT(ws);
    if (go()) KMEPARSE(ws);
    if (go()) KMEALLOC(ws);
    if (go_run()) {
        KME.KMEPASS2 = 1;
        SSETPT(ws, KME.KMETOKEN, KME.KMETOKPS - 1);
        SSNXT1(ws, KME.KMETOKEN);
        KMEPARSE(ws);
    }
    if (go_run()) {
        if (KMESVCLU()) ++KME.KMENNEW;
        if (KMESVDIS()) ++KME.KMENNEW;
        CMNGLB.GLBCVSIZ = KME.KMENNEW;
        OBINIT(ws);
    }
    const bool given = kme::initial_source() != kme::CentreSource::kData;
    if (go_run() && !given) KMESTART(ws);
    if (go_run() && (KME.KMEMXITR > 0 || CMNGLB.GLBNSPLT > 0)) KMESPLIT(ws);
    if (go_run() && !kme::prints(kme::PrintOption::kInitial) && (!given || CMNGLB.GLBNSPLT == 0)) KMELINES(0);
    bool done = false;
    while (go_run() && !done) KMEITER(ws, done);
    if (go_run() && KME.KMEMXITR > 0) {
        done = true;
        KMEITER(ws, done);
    }
    KMEFREE(ws);
}
