// The chart of the variables in the space of the first two or three factors:
// one point per variable carrying all its loadings, labelled with its label
// or name.  Nothing of it goes to the listing.  Also the pieces that the
// scree chart and the factor-plot charts share.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "factor/codes.h"
#include "factor/data.h"
#include "factor/plots.h"
#include "host/blocks.h"
#include "host/charts.h"
#include "host/chars.h"
#include "host/dictionary.h"
#include "host/encode.h"
#include "host/hosttexts.h"
#include "host/messages.h"

namespace {

// Host texts of this chart.
enum : std::int32_t {
    kTitleRotated = 60604,
    kTitleUnrotated = 60605,
    kSubtitle2 = 60606,
    kAxisFactor = 60607,
    kSubtitle3 = 60609,
    kAnalysis = 60615,
    kPoints = 60616,
};

// Print lines are numbered from 1 and shifted to the array here, while the lengths below use their
// number as the index unshifted. The two must not be made alike.
char* print_line(int k) { return CMNPRL.PRLLINE[k - 1]; }
std::int32_t& print_length(int k) { return CMNPRC.PRCLEN[k]; }

// A host text into print line 1 and its length.
void fetch_text(std::int32_t number) {
    std::int32_t status = 0;
    GETTXT(number, print_line(1), 85, print_length(1), status);
}

}  // namespace

namespace fac_plots {

// The record is read only when there is a current rotation. Without one the answer is false, and
// FACPLCH2 then uses the rotated title.
bool current_rotation_is_norotate(Workspace& ws) {
    return FAC.FACURROT > 0 && fac::rotation_rec(ws, FAC.FACURROT).method() == fac::kNorotate;
}

void analysis_title(Workspace& ws, std::int32_t chart, std::int32_t number, std::int32_t analysis) {
    std::memset(print_line(5), ' ', sizeof CMNPRL.PRLLINE[0]);
    if (FAC.FANANAL >= 2) {
        char text[72];
        std::memset(text, ' ', sizeof text);
        std::int32_t length = 0;
        ENCDLC(analysis, text, 1, length);
        GETTXS(number, text, length, 1, print_line(5), 85, print_length(5));
        // Leaves one blank between the analysis text and what follows: a text of 10 characters
        // gives 12. An empty line starts at 1 instead.
        print_length(12) = print_length(5) + 2;
    } else {
        print_length(12) = 1;
        print_length(5) = 0;
    }
    XYWGTV(ws, 255, print_line(5), print_length(12), print_length(5), false);
    // Tested only after XYWGTV, since the weight note can fill a line that was empty with a single
    // analysis.
    if (print_length(5) >= 1) XYTITL(chart, print_line(5), print_length(5), 350);
}

// The text is blank-padded and has no terminating null, so callers must use the returned length.
std::int32_t variable_label(Workspace& ws, const char* names, std::int32_t i, char* text) {
    const char* name = names + 8 * static_cast<std::ptrdiff_t>(i - 1);
    std::memset(text, ' ', 20);
    std::int32_t length = 0;
    std::int32_t found = 0;
    DICSCH(found, std::string_view(name, 8), ws);
    // A name the dictionary does not hold (a factor matrix read from a file)
    // has no label: the record last loaded belongs to another variable.
    if (found > 0) {
        VRLABG(20, text, length);
        if (length > 20) length = 20;
    }
    // Covers both a name that was not found and a variable without a label, as length is still 0
    // in either case. The name's trailing blanks (character 32) are not counted.
    if (length <= 0) {
        std::memset(text, ' ', 20);
        CHMVNC(name, 1, text, 1, 8);
        length = ICHWDN(text, 1, 8, 32);
    }
    CHLWRC(text, 1, length);
    return length;
}

}  // namespace fac_plots

void FACPLOT2(Workspace& ws, std::int32_t p, blk::flag& failed, std::int32_t analysis,
              std::int32_t loadings_index, std::int32_t names_index) {
    const std::int32_t f = FAC.FANFACT;
    // Leaves failed untouched, so the caller cannot tell this case from success by the flag; only
    // the message reports it.
    if (f < 2) {
        ERROR(11385, 1, 2);
        return;
    }
    std::int32_t work_index = 0;
    failed = QNOMEM(work_index, 8, f, 8, ws) ? 1 : 0;
    if (failed) {
        ERROR(11384, 1, 2);
        return;
    }
    // The product is formed in 64 bits, so a large p times f cannot overflow before it reaches the
    // view.
    const quav::View<const double> loadings = ws.view_r8(loadings_index, static_cast<std::int64_t>(p) * f);
    const char* names = ws.view_text(names_index, 8 * static_cast<std::int64_t>(p)).data();
    FACPLCH2(p, f, names, loadings, analysis, ws.view_r8(work_index, f), ws);
    // Releases the same f elements of 8 bytes that QNOMEM reserved; every path that got the work
    // vector comes through here.
    FREMEM(work_index, 8, 8, f, ws);
}

void FACPLCH2(std::int32_t p, std::int32_t f, const char* names, quav::View<const double> loadings,
              std::int32_t analysis, quav::View<double> work, Workspace& ws) {
    CMNXY.XYHANDLE = 0;
    // A reference, not a copy: the handle XYIDN2 stores through chart is at once the shared
    // CMNXY.XYHANDLE. It is zeroed first so that no earlier chart's handle is carried in.
    std::int32_t& chart = CMNXY.XYHANDLE;
    const bool three = f >= 3;
    // d is the number of axes, 2 or 3, and f the number of factors. With five factors the chart
    // shows three axes, but each point still carries five loadings.
    const std::int32_t d = three ? 3 : 2;

    XYICIB(ws);
    XYIDN2(chart, 11, 1, three ? 19 : 4, ws);
    XYSPHD(chart);

    fetch_text(fac_plots::current_rotation_is_norotate(ws) ? kTitleUnrotated : kTitleRotated);
    XYTITL(chart, print_line(1), print_length(1), 110);
    fetch_text(three ? kSubtitle3 : kSubtitle2);
    XYFLOM(chart, print_line(1), print_length(1), ws);

    fac_plots::analysis_title(ws, chart, kAnalysis, analysis);

    XYSINS(chart, f, 550);
    XYSINS(chart, 2, 280);
    fetch_text(kPoints);
    XYTITL(chart, print_line(1), print_length(1), 531);

    // Every factor gets its axis text, including those beyond the displayed axes.
    for (std::int32_t k = 1; k <= f; ++k) {
        char text[72];
        std::memset(text, ' ', sizeof text);
        std::int32_t length = 0;
        ENCODL(k, text, 1, length);
        GETTXS(kAxisFactor, text, length, 1, print_line(1), 85, print_length(1));
        XY222S(chart, 1, k, print_line(1), print_length(1), 560);
    }

    // The axes start as factors 1, 2 and 3. With two factors the array keeps its length of three
    // and the last role is 0.
    const std::int32_t roles[3] = {1, 2, three ? 3 : 0};
    XYSINA(chart, 3, roles, 490);
    XYNCAS(chart, p, ws);
    XYNSER(chart, 1, ws);
    XYSRTY(chart, 1, 0, 0, 0);

    XYCONS(chart, 0, -3, 3, 0.0, 230);
    XYCONS(chart, 0, -4, 3, 0.0, 240);
    if (three) XYCONS(chart, 0, -5, 3, 0.0, 241);

    // Only the d displayed factors count; a large loading on a later factor does not affect the
    // axes.
    double largest = 0.0;
    for (std::int32_t j = 1; j <= d; ++j)
        for (std::int32_t i = 1; i <= p; ++i)
            largest = std::max(largest, std::fabs(loadings(i, j, p)));
    // With a largest loading of 0.85 the axes are fixed to -1 .. 1. With 1.2, which an oblique
    // pattern matrix can hold, fixed ends would cut the point off, so none are set.
    if (largest <= 1.0) {
        XYCONS(chart, 0, -6, 1, -1.0, 230);
        XYCONS(chart, 0, -7, 2, 1.0, 230);
        XYCONS(chart, 0, -8, 1, -1.0, 240);
        XYCONS(chart, 0, -9, 2, 1.0, 240);
        if (three) {
            XYCONS(chart, 0, -10, 1, -1.0, 241);
            XYCONS(chart, 0, -11, 2, 1.0, 241);
        }
    }

    for (std::int32_t i = 1; i <= p; ++i) {
        // The loadings lie by column, so one variable's values are p elements apart. They are
        // gathered in work because XYVECT is given one contiguous run of f values.
        for (std::int32_t j = 1; j <= f; ++j) work(j) = loadings(i, j, p);
        char text[20];
        const std::int32_t length = fac_plots::variable_label(ws, names, i, text);
        XYVECT(chart, i, 1, f, work.sub(1, f).data(), 570);
        XY2STR(chart, i, text, length, 370);
    }

    XYENDC(chart, ws);
    // The chart is closed first, and it is passed on to XYPROM only when XYOKHI does not return a
    // negative value.
    if (XYOKHI(chart, ws) >= 0) XYPROM(chart, 1, 0, ws);
}
