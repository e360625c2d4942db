// What 2SLS and WLS share beside the engine (regression.h) and the model
// store (modelstore.h): the engine identity a command starts with, the case
// step of a split group, and the rows of the coefficient tables of a fitted
// equation.  The rows go to the listing unit (PRTLCC at the page width)
// from a line of the print-line block CMNPRL that the caller names; none of
// them asks for room on the page.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/workspace.h"

namespace quav {

// The engine identity of the command: its procedure id (TGTPRCID), its
// title (ATGTTEXT, TGTTTLEN) and the TAP cells both procedures start with.
void start_regression_procedure(std::int32_t id, std::string_view title);

// The next case of the split group in hand (TGOBSD): false at the end of the
// data (GLBEOCAS) and at the end of the group, whose closing case, the first
// of the next group, is given back (TGUNDO) to be delivered again.
bool next_group_case(Workspace& ws);

// T and Sig T of coefficient b with standard error se on df degrees of
// freedom: both system-missing when se is not above 1e-8.
void t_and_sig(double b, double se, double df, double& t, double& sig);

// The rule of a table title: width dashes with the title from column col.
void fill_rule(char* line, std::int32_t width, std::int32_t col, std::string_view title);

// The heading of "Variables in the Equation" (63 columns): the rule in
// rule_line, shown with spacing 2 (" (Cont.)" after the title when cont),
// then the column heads Variable, B, SE B, Beta, T, Sig T in head_line,
// shown with spacing 1.  The two may be the same line.
void print_in_equation_heads(char* rule_line, char* head_line, bool cont);
// The same for "Variables not in the Equation" (57 columns): Variable,
// Beta In, Partial, Min Toler, T, Sig T.
void print_not_in_equation_heads(char* rule_line, char* head_line, bool cont);

// One row of Variables in the Equation: the name from column 1, B, SE B and
// Beta, T and Sig T (from b and se on df degrees of freedom).  B, SE B and
// Beta are encoded with the caller's threshold, which the two procedures
// keep apart: 2SLS passes 0.0001, WLS rounds_to_zero_below(6) (0 before;
// the exponent threshold shows a nonzero coefficient that rounds to zero in
// the exponent form instead of as zero).
void print_coefficient_row(char* line, std::string_view name, double b, double se, double beta, double df,
                           double threshold);
// The row of the constant: "(Constant)" (or "(Const)" with a wider field for
// a constant above 1000000), B with the exponent threshold, SE B, T, Sig T.
void print_constant_row(char* line, double b, double se, double df);
// One row of Variables not in the Equation for predictor j (1-based row of
// the m x m matrix M, p entered, N cases, c the constant flag; YNRVNE):
// Beta In, Partial, Min Toler, T, Sig T.
void print_not_in_equation_row(char* line, std::string_view name, std::int32_t m, const double* M,
                               std::int32_t p, const std::int32_t* flags, double N, std::int32_t c,
                               std::int32_t j);

}  // namespace quav
