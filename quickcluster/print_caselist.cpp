// What the final pass does for each case besides the computation: the case
// listing of PRINT CLUSTER, the values of the SAVE variables, and the note
// on the saved variables after the pass.
#include <algorithm>
#include <cstring>
#include <string>

#include "host/blocks.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/encode.h"
#include "host/listing.h"
#include "quickcluster/print.h"
#include "quickcluster/quickcluster.h"
#include "support/linebuilder.h"

using namespace kme;

void KMECLHDR(Workspace& ws) {
    quav::BuiltLine<kLineLength> line;
    if (CMNGLB.GLBNSPLT > 0) {
        DPHEAD();
        KMETITLE();
    } else if (CMNGLB.GLBLNLFT <= 11) {
        KMELINES(0);
    } else {
        PRTBLK(1);
        KMELINES(1);
    }
    if (!KME.KMEPRCLU) return;
    PRTBLK(1);
    line.begin();
    line.text("Case listing of ");
    line.text("Cluster membership.");
    print_line(line, 2);
    KMEBUFRS(nullptr, 0);
    head2_begin();
    KME.KMEIDWID = 8;
    if (KME.KMEIDVAR != 0) {
        CMNDIC.DICCURID = 1;
        DICGET(KME.KMEIDVAR, ws);
        KME.KMEIDWID = std::min(27, std::max(8, DIFDEC(CMNDIC.DICPRFMT)));
        head2_text(std::string_view(CMADIC.ADICNAME, 8));
        head2_blanks(KME.KMEIDWID - 5);
    } else {
        head2_text(" Case ID");
        head2_blanks(3);
    }
    head2_text("Cluster");
    head2_text("       Distance");
    PSBEND(KME.KMEHEAD2, KME.KMEHDLN[2]);
    KMEFLUSH(false);
}

namespace {

// The ID field of the current case, w columns.
void id_field(quav::BuiltLine<kLineLength>& line, quav::View<const double> values) {
    const std::int32_t w = KME.KMEIDWID;
    // A string takes the 8-character units of its length.
    const std::int32_t units = KME.KMEIDTYP > 0 ? (std::min(KME.KMEIDTYP, 27) + 7) / 8 : 1;
    const auto value = values.sub(KME.KMEIDVAR, units);
    if (KME.KMEIDTYP > 0) {
        const std::int32_t wl = std::min(KME.KMEIDTYP, 27);
        const char* text = reinterpret_cast<const char*>(value.data());
        if (wl <= 7) {
            line.blanks(1);
            line.text(std::string_view(text, static_cast<std::size_t>(wl)));
            line.blanks(7 - wl);
        } else {
            // A long string fills the column of its heading.
            const std::int32_t shown = std::min(wl, w);
            line.text(std::string_view(text, static_cast<std::size_t>(shown)));
            line.blanks(w - shown);
        }
        return;
    }
    char text[81];
    std::int32_t width = 0;
    std::memset(text, ' ', sizeof text);
    OBOCV(value(1), KME.KMEIDVAR, text, width);
    std::string_view t(text, 80);
    const auto b = t.find_first_not_of(' ');
    t = b == std::string_view::npos ? std::string_view() : t.substr(b);
    t = t.substr(0, t.find_last_not_of(' ') + 1);
    // The host could not show the value in its format (asterisks), or the
    // text is wider than the column: cutting digits off would show another
    // number, so the value is written in 8 characters instead.
    const bool asterisks = !t.empty() && t.find_first_not_of('*') == std::string_view::npos;
    if (asterisks || static_cast<std::int32_t>(t.size()) > w) {
        line.blanks(w - 8);
        line.real(value(1), 8, 0);
    } else {
        line.blanks(w - static_cast<std::int32_t>(t.size()));
        line.text(t);
    }
}

}  // namespace

void KMECLCAS(Workspace& ws, double cluster, double distance) {
    quav::BuiltLine<kLineLength> line;
    const auto values = kme_case_values(ws);
    if (KME.KMEPRCLU) {
        line.begin();
        if (KME.KMEIDVAR != 0)
            id_field(line, values);
        else
            line.integer(CMNGLB.GLBCASNO, 8);
        line.blanks(3);
        line.real(cluster, 7, 0);
        line.blanks(1);
        line.real(distance, 14, 3);
        print_line(line, 1);
    }
    if (KME.KMECLPOS != 0) values[KME.KMECLPOS - 1] = cluster;
    if (KME.KMEDSPOS != 0) values[KME.KMEDSPOS - 1] = distance;
}

void KMESAVNT() {
    constexpr std::int32_t L = 81;
    char line[L];
    DSPLCK(1, 5);
    const bool both = KMESVCLU() && KMESVDIS();
    LNBEGIN(line, L);
    LNTEXT(line, L, " Variable");
    if (both) LNTEXT(line, L, "s");
    LNTEXT(line, L, " Saved into Working File.");
    LNSHOW(1, 2, line, L);
    LNBEGIN(line, L);
    LNTEXT(line, L, "  ");
    if (KMESVCLU()) {
        const std::int32_t n = ICHWDC(KME.KMECLNAM, 1, 8, 32);
        LNTEXT(line, L, KME.KMECLNAM, n);
        LNTEXT(line, L, " (Cluster Number)");
        if (KMESVDIS()) LNREPEAT(line, L, 20 - n, " ");
    }
    if (KMESVDIS()) {
        LNTEXT(line, L, KME.KMEDSNAM, ICHWDC(KME.KMEDSNAM, 1, 8, 32));
        LNTEXT(line, L, " (Distance)");
    }
    LNSHOW(1, 2, line, L);
    KMERULE();
}
