// The listing conventions of QUICK CLUSTER: the procedure title, the two
// pending heading lines repeated under it on every new page, the page check,
// the rule line, left-justified reals, the iteration messages and history.
#include <cstring>

#include "host/blocks.h"
#include "host/chars.h"
#include "host/encode.h"
#include "host/listing.h"
#include "quickcluster/print.h"
#include "quickcluster/quickcluster.h"

namespace kme {

// Prints lines while keeping the page state in step: each piece of output is followed by a line
// count, and when that count shows a fresh page the procedure title and the pending headings are
// printed again. KMEBUFRS stores a table's first heading, the head2 functions build the second,
// and KMEFLUSH prints both from KMEHEAD1 and KMEHEAD2, whose lengths are in KMEHDLN. KMETITLD is 1
// only while nothing has been counted since the title, which lets the rule be left out there.
// KMEITMSG and KMEHIST write the iteration report.
void print_line(const quav::BuiltLine<kLineLength>& line, std::int32_t lines) {
    PRTSTR(line.view().data(), line.length());
    KMELINES(lines);
}

// The heading is stored first, so it is printed either way: here when need lines are left,
// otherwise under the title when KMELINES(0) starts a page.
void start_table(std::string_view title, std::int32_t need) {
    KMEBUFRS(title.data(), static_cast<std::int32_t>(title.size()));
    if (CMNGLB.GLBLNLFT >= need)
        KMEFLUSH(true);
    else
        KMELINES(0);
    KME.KMETITLD = 0;
}

void start_block_table(std::string_view title) {
    KMEBUFRS(title.data(), static_cast<std::int32_t>(title.size()));
    if (CMNGLB.GLBLNLFT >= 7) {
        // Heading 1 alone: the column-block printer puts the blank line
        // before its header.
        PRTBLK(1);
        PRTSTR(KME.KMEHEAD1, KME.KMEHDLN[1]);
        LINECT(2);
        std::memcpy(KME.KMEHEAD1 + KME.KMEHDLN[1], " (Cont.)", 8);
        KME.KMEHDLN[1] += 8;
        KME.KMECONT1 = 1;
    } else {
        KMELINES(0);
    }
    KME.KMETITLD = 0;
}

// Clears the headings first, so a page started by the rule does not repeat those of the finished
// table.
void end_block_table() {
    KMEBUFRS(nullptr, 0);
    // The printer closed the last block with an empty line.
    if (KME.KMETITLD || CMNGLB.GLBLNLFT <= 3) return;
    rule_line();
}

void rule_line() {
    CHBLKC(KME.KMELINE, 1, 255);
    // 65 pairs fill positions 0 to 129 and the last dash takes 130, which makes 131 characters.
    for (int i = 0; i < 65; ++i) std::memcpy(KME.KMELINE + 2 * i, "- ", 2);
    KME.KMELINE[130] = '-';
    // The rule is 131 characters: never more than that, even on a wider page.
    PRTSTR(KME.KMELINE, KME.KMEPGWID < 131 ? KME.KMEPGWID : 131);
    // Counts two lines: the rule and the blank line the caller has already put above it.
    KMELINES(2);
}

// Starts the second heading in place, with KMEHDLN[2] as its running length. Use it after
// start_table, since KMEBUFRS empties this heading, and finish with head2_print; the text then
// stays pending for later pages.
void head2_begin() { PSBSET(KME.KMEHEAD2, KME.KMEHDLN[2]); }
void head2_text(std::string_view text) { PSBH(KME.KMEHEAD2, KME.KMEHDLN[2], text); }
void head2_blanks(std::int32_t n) { PSBX(KME.KMEHEAD2, KME.KMEHDLN[2], n); }
void head2_int(std::int64_t i, std::int32_t width) {
    // A number that would pass column 255 is left out whole. Columns count from 1: at length 10,
    // width 4 fills columns 11 to 14.
    if (KME.KMEHDLN[2] + width > 255) return;
    ENCDIC(i, KME.KMEHEAD2, KME.KMEHDLN[2] + 1, width);
    KME.KMEHDLN[2] += width;
}
void head2_print() {
    PSBEND(KME.KMEHEAD2, KME.KMEHDLN[2]);
    PRTSTR(KME.KMEHEAD2, KME.KMEHDLN[2]);
    PRTBLK(1);
    KMELINES(2);
}

// Gives the shared table printers the same page handling as KMELINES and KMEPAGE. The first
// function also returns true when it has begun a page and printed the title.
const quav::Pager& kme_pager() {
    static const quav::Pager pager{
        [](std::int32_t n) {
            KME.KMETITLD = 0;
            LINECT(n);
            if (CMNGLB.GLBLNLFT != CMNGLB.GLBPGLEN) return false;
            KMETITLE();
            return true;
        },
        [](std::int32_t n) { KMEPAGE(n); }};
    return pager;
}

}  // namespace kme

// Call it after printing n lines. The flag is cleared first because KMETITLE sets it again when a
// page begins.
void KMELINES(std::int32_t n) {
    KME.KMETITLD = 0;
    LINECT(n);
    if (CMNGLB.GLBLNLFT == CMNGLB.GLBPGLEN) KMETITLE();
}

void KMETITLE() {
    KME.KMETITLD = 1;
    // The title text takes 30 characters and each of the m steps adds two on both sides. For width
    // 80, m is 12 and the line has 24 + 30 + 24 = 78.
    const std::int32_t m = (KME.KMEPGWID - 30) / 4;
    char line[256];
    std::int32_t pos = 0;
    PSBSET(line, pos);
    for (std::int32_t i = 0; i < m; ++i) PSBH(line, pos, "* ");
    PSBH(line, pos, " Q U I C K      C L U S T E R ");
    for (std::int32_t i = 0; i < m; ++i) PSBH(line, pos, " *");
    PSBEND(line, pos);
    PRTBLK(1);
    PRTSTR(line, pos);
    LINECT(3);
    KMEFLUSH(true);
}

void KMEBUFRS(const char* text, std::int32_t length) {
    CHBLKC(KME.KMEHEAD1, 1, 255);
    CHBLKC(KME.KMEHEAD2, 1, 255);
    if (length > 0) {
        // The text starts in the second position, so 240 characters and the eight of the
        // continuation mark end at 249, within the 255 cleared.
        if (length > 240) length = 240;
        std::memcpy(KME.KMEHEAD1 + 1, text, static_cast<std::size_t>(length));
        KME.KMEHDLN[1] = length + 1;
    } else {
        KME.KMEHDLN[1] = length;
    }
    KME.KMEHDLN[2] = 0;
    KME.KMECONT1 = 0;
}

// With first false only the second heading is printed. A heading of length 0 is passed over, but
// the closing blank line is still printed.
void KMEFLUSH(bool first) {
    for (int h = first ? 1 : 2; h <= 2; ++h) {
        if (KME.KMEHDLN[h] <= 0) continue;
        PRTBLK(1);
        PRTSTR(h == 1 ? KME.KMEHEAD1 : KME.KMEHEAD2, KME.KMEHDLN[h]);
        LINECT(2);
        // The mark is added after the first printing, so only repeats show it; KMECONT1 keeps it
        // from being added twice.
        if (h == 1 && !KME.KMECONT1) {
            KME.KMECONT1 = 1;
            std::memcpy(KME.KMEHEAD1 + KME.KMEHDLN[1], " (Cont.)", 8);
            KME.KMEHDLN[1] += 8;
        }
    }
    PRTBLK(1);
    LINECT(1);
}

// Keeps n lines together: exactly n lines left is enough, fewer starts a page.
void KMEPAGE(std::int32_t n) {
    if (n > CMNGLB.GLBLNLFT) {
        LINECT(0);
        KMETITLE();
    }
}

void KMERULE() {
    if (KME.KMETITLD || CMNGLB.GLBLNLFT <= 3) return;
    PRTBLK(1);
    kme::rule_line();
}

// Encodes x, then moves it left over its leading blanks. With width 8, four blanks and 3.14 become
// 3.14 and four blanks, with length 4. A field without leading blanks stays as it is.
void KMEFMTR(double x, char* text, std::int32_t width, std::int32_t decimals, std::int32_t& length) {
    ENCDCC(x, text, 1, width, decimals, 0.0);
    std::int32_t blanks = 0;
    while (blanks < width && ICNUMC(text, blanks + 1) == 32) ++blanks;
    if (blanks > 0 && blanks < width) {
        CHMVCC(text, blanks + 1, text, 1, width - blanks);
        CHBLKC(text, width - blanks + 1, blanks);
    }
    length = width - blanks;
}

void KMEITMSG(bool converged, double change) {
    char line[256];
    CHBLKC(line, 1, 80);
    if (converged) {
        std::memcpy(line, "Convergence achieved due to no or small", 39);
        std::memcpy(line + 39, " distance change.", 17);
        // Starts at position 55, on the full stop of the sentence, so the text runs on into the
        // split file wording.
        if (CMNGLB.GLBNSPLT > 0) std::memcpy(line + 55, " for this split file.", 21);
    } else {
        std::memcpy(line, "Iterations stopped because maximum numb", 39);
        std::memcpy(line + 39, "er of iterations was performed.", 31);
    }
    PRTLCC(CMNGLB.GLBLSTUN, 2, line, 80);
    LINECT(2);
    if (!converged) {
        PRTLCC(CMNGLB.GLBLSTUN, 1, "Iterations failed to converge.", 30);
        LINECT(1);
    }
    CHBLKC(line, 1, 80);
    std::memcpy(line, "The maximum distance by which any center has changed is", 55);
    std::int32_t length = 0;
    KMEFMTR(change, line + 56, 16, 4, length);
    PRTLCC(CMNGLB.GLBLSTUN, 1, line, 80);
    LINECT(1);
    CHBLKC(line, 1, 80);
    std::memcpy(line, "Current iteration is", 20);
    ENCDIC(KME.KMEITNUM, line, 21, 3);
    PRTLCC(CMNGLB.GLBLSTUN, 1, line, 80);
    LINECT(1);
}

void KMEHIST(std::int32_t k, quav::View<const double> history, double minimum) {
    const std::int32_t width = CMNGLB.GLBPGWID;
    char* line = KME.KMELINE;
    CHBLKC(line, 1, 255);
    std::memcpy(line, "Minimum distance between initial centers is ", 44);
    std::int32_t length = 0;
    KMEFMTR(minimum, line + 44, 12, 4, length);
    PRTLCC(CMNGLB.GLBLSTUN, 2, line, width);
    LINECT(2);
    // Each centre takes ten columns after the first 16. At width 80, q is 6, so 8 centres need (8
    // + 5) / 6 = 2 lines. The width must be at least 26, as q is a divisor.
    const std::int32_t q = (width - 16) / 10;
    const std::int32_t blocks = (k + q - 1) / q;
    for (std::int32_t t = 1; t <= KME.KMEITNUM; ++t) {
        // A row of several lines is kept on one page: when it does not fit,
        // the page is begun here and gets the title and the heading.
        if (t > 1 && blocks > 1) LINECT(blocks);
        if (t == 1 || CMNGLB.GLBLNLFT >= CMNGLB.GLBPGLEN) {
            if (CMNGLB.GLBLNLFT == CMNGLB.GLBPGLEN) KMELINES(0);
            PRTLCC(CMNGLB.GLBLSTUN, 2, "Iteration        Change in Cluster Centers", 42);
            LINECT(2);
            for (std::int32_t b = 0; b < blocks; ++b) {
                CHBLKC(line, 1, 255);
                const std::int32_t first = b * q + 1, last = std::min(first + q - 1, k);
                for (std::int32_t u = first; u <= last; ++u) ENCDIC(u, line, 16 + 10 * (u - first), 6);
                PRTLCC(CMNGLB.GLBLSTUN, 1, line, width);
                LINECT(1);
            }
        }
        CHBLKC(line, 1, 255);
        ENCDIC(t, line, 1, 6);
        for (std::int32_t b = 0; b < blocks; ++b) {
            // Only the first line of a row carries the iteration number.
            if (b > 0) CHBLKC(line, 1, 255);
            const std::int32_t first = b * q + 1, last = std::min(first + q - 1, k);
            // history holds k values per iteration, one iteration after the other: with k = 8,
            // centre 3 of iteration 2 is at 8 + 2 = 10.
            for (std::int32_t u = first; u <= last; ++u)
                ENCDCC(history[static_cast<std::int64_t>(t - 1) * k + (u - 1)], line, 17 + 10 * (u - first), 8, 4, 0.0);
            PRTLCC(CMNGLB.GLBLSTUN, 1, line, width);
            LINECT(1);
        }
    }
}
