// The engine identity, the case step of a split group and the coefficient
// table rows that 2SLS and WLS share (regression_shared.h).
#include "host/regression_shared.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "host/blocks.h"
#include "host/dictionary.h"
#include "host/encode.h"
#include "host/keywords.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/modelstore.h"
#include "host/printline.h"
#include "host/regression.h"
#include "host/regression_kernels.h"
#include "host/stats.h"
#include "host/tokenizer.h"
#include "host/workfile.h"

namespace quav {

// The title's length is stored beside its text, and the seven 32-bit cells are copied as one block
// of 28 bytes, so TAPCELLS must have room for them.
void start_regression_procedure(std::int32_t id, std::string_view title) {
    CMNTGT.TGTPRCID = id;
    CMNTGT.TGTTTLEN = static_cast<std::int32_t>(title.size());
    set_text(CMATGT.ATGTTEXT, title);
    const std::int32_t tap[7] = {0, -1, 1, -1, -1, -1, -1};
    std::memcpy(CMNTAP.TAPCELLS, tap, sizeof tap);
}

bool next_group_case(Workspace& ws) {
    TGOBSD(ws);
    // The end of the data is tested first, so a case is given back only when a next group exists
    // to receive it.
    if (CMNGLB.GLBEOCAS) return false;
    if (CMNGLB.GLBEOGRP) {
        TGUNDO();
        return false;
    }
    return true;
}

std::int32_t begin_parse(Workspace& ws) {
    DICGNV(ws);
    // Read only after DICGNV has set the count, and kept in a local before the scanner moves on.
    const std::int32_t nv = CMNDIC.DICNVARS;
    SSNXT3(ws, 0);
    return nv;
}

void skip_to_slash(Workspace& ws) {
    while (!at_end_or_slash()) SSNXT3(ws, 0);
}

void end_of_subcommand(Workspace& ws, bool& seen) {
    // Marked before the check, so a subcommand with surplus tokens still counts as given when it
    // is repeated.
    seen = true;
    if (at_end_or_slash()) return;
    TERROR(15009, 3, 3);
    skip_to_slash(ws);
}

void skip_to_end(Workspace& ws) {
    while (!at_end()) SSNXT3(ws, 0);
}

void end_of_statistics(Workspace& ws) {
    const char table[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    STATOP(table, 1, table, 1, ws);
}

bool one_keyword(Workspace& ws, const char* keyword, std::int32_t warning) {
    // The token's text is compared only when it is a name. A match consumes just that token,
    // leaving anything after it for end_of_subcommand to report.
    if (at_name() && QABEQL(CMASYM.ASYMTEXT, std::string_view(keyword))) {
        SSNXT3(ws, 0);
        return true;
    }
    TERROR(warning, 3, 2);
    skip_to_slash(ws);
    return false;
}

std::int32_t apply_subcommand(Workspace& ws, bool seen, std::int32_t repeated) {
    // A repeat only warns; the model's name is parsed all the same, which keeps the scanner in
    // step.
    if (seen) TERROR(repeated, 3, 2);
    TGPARS(ws);
    return 1;
}

// The two tests are independent, so one call can give both messages. The last subcommand wins:
// CONSTANT followed by NOCONSTANT gives 15845 and leaves flag at 0. The seen markers are passed by
// value, so the caller must update them.
void constant_subcommand(bool constant, bool seen_constant, bool seen_noconstant, const std::int32_t (&repeated)[2],
                         std::int32_t& flag, std::int32_t& given) {
    const std::int32_t again = constant ? repeated[0] : repeated[1];
    if (constant ? seen_constant : seen_noconstant) TERROR(again, 3, 2);
    if (constant ? seen_noconstant : seen_constant) TERROR(15845, 3, 2);
    flag = constant ? 1 : 0;
    given = 1;
}

bool subcommand_keywords(Workspace& ws, const char* table, std::int32_t count, std::int32_t not_name, std::int32_t unknown,
                         const std::function<void(std::int32_t)>& keyword, void (*advance)(Workspace&, std::int32_t)) {
    if (at_end_or_slash()) return false;
    while (!at_end_or_slash()) {
        // A token that is not a name becomes -1, which keeps it apart from a name the table lacks
        // when the message is chosen below.
        const std::int32_t k = at_name() ? IABNDX(CMASYM.ASYMTEXT, table, count) : -1;
        if (k <= 0) {
            ERROR(k < 0 ? not_name : unknown, 3, 3);
            skip_to_slash(ws);
            break;
        }
        // The callback runs before the advance, so the keyword is still the current token while it
        // is handled.
        keyword(k);
        advance(ws, 0);
    }
    // Also true after a bad token: the result says only that the subcommand was not empty, not
    // that it was valid.
    return true;
}

bool begin_case_pass(Workspace& ws, std::int32_t repass) {
    CMNGLB.GLBREPAS = repass;
    CMNGLB.GLBNEWVL = 0;
    TGOBPI(ws);
    // On failure the split count and the scratch file are not reset here.
    if (CMNGLB.GLBERRFL) return false;
    CMNTGT.TGTSPLCT = 0;
    FRWIND(CMNGLB.GLBSCRFL);
    return true;
}

void first_new_variable_suffix(Workspace& ws, std::int32_t newvmode) {
    // Every mode but the current one takes this branch, kNoNewVariables included. With a highest
    // suffix of 3 the next is 4.
    if (newvmode != kCurrentVariables) {
        std::int32_t s = 0;
        TGSUFX(s, ws);
        CMNTGT.TGTSFXCT = s + 1;
    } else {
        TGOBDV(ws, 1, 0);
        CMNTGT.TGTSFXCT = 1;
    }
}

void print_new_variables_heading() {
    PRTLCC(CMNGLB.GLBLSTUN, 2, "The following new variables are being created:", 47);
    PRTLCC(CMNGLB.GLBLSTUN, 2, "  Name        Label", 19);
}

void print_split_line(char* line) {
    if (CMNGLB.GLBNSPLT < 1) return;
    PrintLineView l(line);
    l.put(1, "Split file:");
    l.integer(12, CMNTGT.TGTSPLCT, 4);
    l.print(1);
    LINECT(1);
}

void t_and_sig(double b, double se, double df, double& t, double& sig) {
    // Guards the division; a NaN se fails the comparison too and gives system-missing. df is
    // passed to SIGT unchecked.
    if (se > 1e-8) {
        t = b / se;
        sig = static_cast<double>(SIGT(t, df));
    } else {
        t = sig = CMNGLB.GLBSYSMS;
    }
}

void fill_rule(char* line, std::int32_t width, std::int32_t col, std::string_view title) {
    PrintLineView l(line);
    // The dashes go in first because the title overwrites part of them. width must not be
    // negative, since the cast would turn it into a huge length.
    l.put(1, std::string(static_cast<std::size_t>(width), '-'));
    l.put(col, title);
}

namespace {

struct Head {
    std::int32_t end;  // the column the head ends in
    std::string_view text;
};

// A table's rule of width columns with its title from title_col (" (Cont.)"
// ending in the last column when cont), shown from rule_line with spacing 2,
// then the column heads from head_line with spacing 1.
void print_heading(char* rule_line, char* head_line, bool cont, std::int32_t width, std::int32_t title_col,
                   std::string_view title, std::initializer_list<Head> heads) {
    fill_rule(rule_line, width, title_col, title);
    PrintLineView rule(rule_line, true);
    if (cont) rule.put_end(width, " (Cont.)");
    // The rule must be printed before the heads are built, because both may use the same line
    // buffer.
    rule.print(2);
    PrintLineView h(head_line);
    for (const Head& c : heads) h.put_end(c.end, c.text);
    h.print(1);
}

}  // namespace

void print_in_equation_heads(char* rule_line, char* head_line, bool cont) {
    // The title's 27 characters fill columns 19 to 45, leaving 18 dashes on either side. Each head
    // ends where its field in print_coefficient_row ends: B starts at 9 with width 15, hence 23.
    // Change the two together.
    print_heading(rule_line, head_line, cont, 63, 19, " Variables in the Equation ",
                  {{8, "Variable"}, {23, "B"}, {35, "SE B"}, {46, "Beta"}, {56, "T"}, {63, "Sig T"}});
}

void print_not_in_equation_heads(char* rule_line, char* head_line, bool cont) {
    // These end columns follow the fields of print_not_in_equation_row, for example Partial from
    // 22 with width 8, ending in 29.
    print_heading(rule_line, head_line, cont, 57, 14, " Variables not in the Equation ",
                  {{8, "Variable"}, {20, "Beta In"}, {29, "Partial"}, {40, "Min Toler"}, {50, "T"}, {57, "Sig T"}});
}

void print_coefficient_row(char* line, std::string_view name, double b, double se, double beta, double df,
                           double threshold) {
    double t, sig;
    // Sets t and sig on both of its paths, so neither is printed uninitialized.
    t_and_sig(b, se, df, t, sig);
    PrintLineView l(line);
    l.put(1, name);
    l.real(9, b, 15, 6, threshold);
    l.real(25, se, 11, 6, threshold);
    l.real(37, beta, 10, 6, threshold);
    l.real(48, t, 9, 3);
    l.real(58, sig, 6, 4);
    l.print(1);
}

void print_constant_row(char* line, double b, double se, double df) {
    double t, sig;
    t_and_sig(b, se, df, t, sig);
    PrintLineView l(line);
    const bool big = b > 1000000.0;
    l.put(1, big ? "(Const)" : "(Constant)");
    // The field starts right after the label and its width shrinks to match, so B ends in column
    // 23 either way: 11 with width 13, or 8 with width 16.
    const std::int32_t from = big ? 8 : 11;
    l.real(from, b, 24 - from, 6, rounds_to_zero_below(6));
    l.real(25, se, 11, 6);
    // Columns 37 to 46, the Beta field of the other rows, stay blank for the constant.
    l.real(48, t, 9, 3);
    l.real(58, sig, 6, 4);
    l.print(1);
}

void print_not_in_equation_row(char* line, std::string_view name, std::int32_t m, View<const double> M,
                               std::int32_t p, View<const std::int32_t> flags, double N, std::int32_t c,
                               std::int32_t j) {
    // Widened before multiplying, since m = 50000 gives 2500000000 cells, more than 32 bits signed
    // can hold.
    const std::int64_t cells = static_cast<std::int64_t>(m) * m;
    // The sizes are tested here because YNRVNE receives bare pointers. An unchecked view passes
    // untested, so its caller must guarantee the size.
    if (M.checked() && M.size() < cells) return view_out_of_range(cells, M.size());
    if (flags.checked() && flags.size() < m) return view_out_of_range(m, flags.size());
    double bin, partial, mintol, t, sig;
    // The trailing sig selects the overload that also computes Sig T; j must be a predictor that
    // did not enter.
    YNRVNE(m, M.data(), p, flags.data(), N, c, j, bin, partial, mintol, t, sig);
    PrintLineView l(line);
    l.put(1, name);
    l.real(9, bin, 12, 6);
    l.real(22, partial, 8, 6);
    l.real(31, mintol, 10, 6);
    l.real(42, t, 9, 3);
    l.real(52, sig, 6, 4);
    l.print(1);
}

}  // namespace quav
