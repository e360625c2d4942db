// Saved cluster memberships: one new variable per method and number of
// clusters, holding each case's cluster in that solution.  The memberships
// of every clustered group are kept by case sequence number while the
// groups are clustered; after the last group the variables are defined and
// one more pass over the active cases fills them.  A case that took part in
// no clustering (rejected, or in a group not clustered) keeps the
// system-missing value.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cluster/data.h"
#include "cluster/cluster.h"
#include "cluster/codes.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/runtime.h"
#include "host/varlist.h"
#include "proximities/data.h"

using clu::CLU;

namespace {

using Saved = clu::SavedMemberships;
Saved& saved() { return CLU.saved; }

}  // namespace

namespace clu {

void save_reset() { saved() = {}; }

// Keeps one method's memberships of the group for the save range, clipped
// to n - 1: MEMTAB's column of m clusters is max - m + 1.
void save_group(quav::View<const std::int32_t> memtab, std::int32_t n, std::int32_t max, std::int32_t method,
                Workspace& ws) {
    const std::int32_t hi = std::min(CLU.CLUSVMAX, n - 1), lo = CLU.CLUSVMIN;
    if (hi < lo) return;
    Saved& s = saved();
    s.width = std::max(s.width, CLU.CLUSVMAX - CLU.CLUSVMIN + 1);
    CLU.CLUNSAVE = std::max(CLU.CLUNSAVE, hi - lo + 1);
    const quav::View<const std::int32_t> acc =
        CLU.CLUACCB != 0 ? ws.view_i4(CLU.CLUACCB, n) : quav::View<const std::int32_t>();
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::int64_t cno = CLU.CLUACCB != 0 ? acc(i) : static_cast<std::int64_t>(CLU.CLUCASOF) + i;
        auto& v = s.values[cno];
        if (v.empty()) v.assign(static_cast<std::size_t>(8 * s.width), 0);
        if (static_cast<std::int32_t>(v.size()) < 8 * s.width) v.resize(static_cast<std::size_t>(8 * s.width), 0);
        for (std::int32_t k = lo; k <= hi; ++k)
            v[static_cast<std::size_t>(method * s.width + (k - lo))] = memtab(static_cast<std::int64_t>(max - k) * n + i);
    }
}

}  // namespace clu

void CLUSAVEV(Workspace& ws) {
    const std::int32_t t = CLU.CLUNSAVE;
    if (t <= 0) return;
    CMNDIC.DICCURID = 1;
    DICGNV(ws);
    const std::int32_t start = quav::working_positions_at_start();
    CMNGLB.GLBREPAS = 0;
    if (!CLU.CLUNEWPG) CLULINES(0);
    PRTBLK(1);
    const std::string notice = std::string(" Variables (Cluster Membership)") + " Saved into Working File";
    PRTSTR(notice.data(), static_cast<std::int32_t>(notice.size()));
    PRTBLK(1);
    std::vector<int> methods;
    for (int m = 1; m <= clu::kMethods; ++m)
        if (CLU.CLUROOTF[m]) methods.push_back(m);
    for (int m : methods) {
        char label[256];
        std::memset(label, ' ', sizeof label);
        std::int32_t pos = 0;
        CLUMETHL(label, pos, m);
        std::vector<std::string> names;
        if (CLU.CLUROOTS[m][0] == '*') {
            std::vector<char> block(static_cast<std::size_t>(8 * t), ' ');
            for (std::int32_t k = 0; k < t; ++k) std::memcpy(block.data() + 8 * k, "CLU", 3);
            const std::int32_t dicts[1] = {1};
            std::int32_t status = 0;
            SVAUNM(t, block.data(), 1, dicts, 0, nullptr, ws, true, status);
            if (status != 0) {
                ERROR(14259, 1, 3);
                DICTRU(0, ws);
                return;
            }
            for (std::int32_t k = 0; k < t; ++k) names.emplace_back(block.data() + 8 * k, 8);
        } else {
            std::int32_t root = 8;
            while (root > 0 && CLU.CLUROOTS[m][root - 1] == ' ') --root;
            for (std::int32_t k = CLU.CLUSVMIN + t - 1; k >= CLU.CLUSVMIN; --k) {
                std::int32_t d = 0;
                DTRNWD(static_cast<double>(k), 1, d);
                const std::int32_t position = root + d <= 8 ? root + 1 : 9 - d;
                char name[8];
                JOIN(name, CLU.CLUROOTS[m], k, position, 1);
                std::int32_t found = 0;
                if (DICSCH(found, std::string_view(name, 8), ws) != 0) {
                    quav::report(14229, 1, 3, std::string(name, 8));
                    DICTRU(0, ws);
                    return;
                }
                names.emplace_back(name, 8);
            }
        }
        for (std::size_t idx = 0; idx < names.size(); ++idx) {
            const std::string& nm = names[idx];
            // The first variable holds the most clusters; the label says how
            // many, so that the variables of one method can be told apart.
            const std::int32_t k = CLU.CLUSVMIN + t - 1 - static_cast<std::int32_t>(idx);
            const std::string var_label = std::string(label, static_cast<std::size_t>(pos)) + ", " +
                                          std::to_string(k) + (k == 1 ? " cluster" : " clusters");
            quav::set_text(CMADIC.ADICNAME, nm);
            CMNDIC.DICVTYPE = 0;
            CMNDIC.DICMSCOD = 0;
            for (auto& v : CMNDIC.DICMISSV) v = 0.0;
            CMNDIC.DICNVLAB = 0;
            CMNDIC.DICPRFMT = CMNDIC.DICWRFMT = DIFENC(5, 8, 0);
            VRLBLD(var_label.data(), static_cast<std::int32_t>(var_label.size()), CMNDIC.DICLABPT);
            DICPUT(CMNDIC.DICNVARS + 1, 0, ws);
            if (CMNGLB.GLBERRFL) {
                DICTRU(0, ws);
                return;
            }
        }
        auto trim = [](std::string s) {
            while (!s.empty() && s.back() == ' ') s.pop_back();
            return s;
        };
        std::string line = " " + trim(names.front());
        if (t > 1) line += " to " + trim(names.back());
        line += " for " + std::string(label, static_cast<std::size_t>(pos));
        CLULINES(1);
        PRTSTR(line.data(), static_cast<std::int32_t>(line.size()));
    }
    // The saving pass.
    const std::int32_t nnew = static_cast<std::int32_t>(methods.size()) * t;
    CMNGLB.GLBNEWVL = nnew;
    OBPINI(ws);
    const Saved& s = saved();
    while (!CMNGLB.GLBERRFL) {
        OBSERV(ws);
        if (CMNGLB.GLBEOCAS) break;
        if (CMNGLB.GLBEOGRP) continue;
        ATNJMP(ws);
        double* cv = &ws.r8(CMNGLB.GLBCASIX);
        auto it = s.values.find(CMNGLB.GLBCASNO);
        std::int32_t slot = 0;
        for (int m : methods) {
            for (std::int32_t k = CLU.CLUSVMIN + t - 1; k >= CLU.CLUSVMIN; --k, ++slot) {
                double v = CMNGLB.GLBSYSMS;
                if (it != s.values.end()) {
                    const std::int32_t c = it->second[static_cast<std::size_t>(m * s.width + (k - CLU.CLUSVMIN))];
                    if (c > 0) v = c;
                }
                cv[start + slot] = v;
            }
        }
    }
    OBPEND(ws);
}
