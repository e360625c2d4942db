// The engine identity, the case step of a split group and the coefficient
// table rows that 2SLS and WLS share (regression_shared.h).
#include "host/regression_shared.h"

#include <cstring>
#include <string>

#include "host/blocks.h"
#include "host/encode.h"
#include "host/printline.h"
#include "host/regression.h"
#include "host/regression_kernels.h"
#include "host/stats.h"

namespace quav {

void start_regression_procedure(std::int32_t id, std::string_view title) {
    CMNTGT.TGTPRCID = id;
    CMNTGT.TGTTTLEN = static_cast<std::int32_t>(title.size());
    set_text(CMATGT.ATGTTEXT, title);
    const std::int32_t tap[7] = {0, -1, 1, -1, -1, -1, -1};
    std::memcpy(CMNTAP.TAPCELLS, tap, sizeof tap);
}

bool next_group_case(Workspace& ws) {
    TGOBSD(ws);
    if (CMNGLB.GLBEOCAS) return false;
    if (CMNGLB.GLBEOGRP) {
        TGUNDO();
        return false;
    }
    return true;
}

void t_and_sig(double b, double se, double df, double& t, double& sig) {
    if (se > 1e-8) {
        t = b / se;
        sig = static_cast<double>(SIGT(t, df));
    } else {
        t = sig = CMNGLB.GLBSYSMS;
    }
}

void fill_rule(char* line, std::int32_t width, std::int32_t col, std::string_view title) {
    PrintLineView l(line);
    l.put(1, std::string(static_cast<std::size_t>(width), '-'));
    l.put(col, title);
}

void print_in_equation_heads(char* rule_line, char* head_line, bool cont) {
    fill_rule(rule_line, 63, 19, " Variables in the Equation ");
    PrintLineView rule(rule_line, true);
    if (cont) rule.put(56, " (Cont.)");
    rule.print(2);
    PrintLineView h(head_line);
    h.put(1, "Variable");
    h.put_end(23, "B");
    h.put_end(35, "SE B");
    h.put_end(46, "Beta");
    h.put(56, "T");
    h.put_end(63, "Sig T");
    h.print(1);
}

void print_not_in_equation_heads(char* rule_line, char* head_line, bool cont) {
    fill_rule(rule_line, 57, 14, " Variables not in the Equation ");
    PrintLineView rule(rule_line, true);
    if (cont) rule.put(50, " (Cont.)");
    rule.print(2);
    PrintLineView h(head_line);
    h.put(1, "Variable");
    h.put_end(20, "Beta In");
    h.put_end(29, "Partial");
    h.put_end(40, "Min Toler");
    h.put(50, "T");
    h.put_end(57, "Sig T");
    h.print(1);
}

void print_coefficient_row(char* line, std::string_view name, double b, double se, double beta, double df,
                           double threshold) {
    double t, sig;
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
    const std::int32_t from = big ? 8 : 11;
    l.real(from, b, 24 - from, 6, rounds_to_zero_below(6));
    l.real(25, se, 11, 6);
    l.real(48, t, 9, 3);
    l.real(58, sig, 6, 4);
    l.print(1);
}

void print_not_in_equation_row(char* line, std::string_view name, std::int32_t m, const double* M,
                               std::int32_t p, const std::int32_t* flags, double N, std::int32_t c,
                               std::int32_t j) {
    double bin, partial, mintol, t, sig;
    YNRVNE(m, M, p, flags, N, c, j, bin, partial, mintol, t, sig);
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
