// What 2SLS and WLS share beside the engine (regression.h) and the model
// store (modelstore.h): the new-variable modes, the engine identity a
// command starts with, the case step of a split group, the steps of their
// parses (with each one's message numbers passed in), the start of a case
// pass, the new variables' heading, and the rows of the coefficient tables
// of a fitted equation.  The rows go to the listing unit (PRTLCC at the page
// width) from a line of the print-line block CMNPRL that the caller names;
// none of them asks for room on the page.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "host/view.h"
#include "host/workspace.h"

namespace quav {

// How new variables are made (the session's setting TIMNEWVR, or the
// command's SAVE): none, current (dropped when a later command makes its
// own), new.
enum NewVariables : std::int32_t { kNoNewVariables = 1, kCurrentVariables = 2, kNewVariables = 3 };

// The engine identity of the command: its procedure id (TGTPRCID), its
// title (ATGTTEXT, TGTTTLEN) and the TAP cells both procedures start with.
void start_regression_procedure(std::int32_t id, std::string_view title);

// The next case of the split group in hand (TGOBSD): false at the end of the
// data (GLBEOCAS) and at the end of the group, whose closing case, the first
// of the next group, is given back (TGUNDO) to be delivered again.
bool next_group_case(Workspace& ws);

// --- parse steps ------------------------------------------------------------

// The start of the parse: the working dictionary's count of variables
// (DICGNV), returned, and the first token after the command name.
std::int32_t begin_parse(Workspace& ws);
// Passes over the tokens up to the subcommand's slash or the command's end.
void skip_to_slash(Workspace& ws);
// After a subcommand, which is marked seen: a token before its slash is
// 15009 (class 3, severity 3), and the rest of the subcommand is passed over.
void end_of_subcommand(Workspace& ws, bool& seen);
// After the last subcommand: the tokens left up to the command's end
// passed over; the end of the statistics table (STATOP with no options and
// no statistics).
void skip_to_end(Workspace& ws);
void end_of_statistics(Workspace& ws);
// A subcommand of one keyword (8 characters, blank-padded): true past it;
// otherwise the warning (class 3, severity 2) and the rest of the
// subcommand passed over, so that the warning does not also end in 15009.
bool one_keyword(Workspace& ws, const char* keyword, std::int32_t warning);
// APPLY: once more is the procedure's message repeated (class 3, severity
// 2); then the model's name (TGPARS).  Returns APPLY's place among the
// subcommands, 1.
std::int32_t apply_subcommand(Workspace& ws, bool seen, std::int32_t repeated);
// CONSTANT (constant set) or NOCONSTANT, after the ones seen before: once
// more is the procedure's message for it (repeated[0] CONSTANT, [1]
// NOCONSTANT), after the other one 15845 (both class 3, severity 2);
// flag := 1 or 0, given := 1.
void constant_subcommand(bool constant, bool seen_constant, bool seen_noconstant, const std::int32_t (&repeated)[2],
                         std::int32_t& flag, std::int32_t& given);
// The keywords of a subcommand, up to its end, from table (count keywords
// of 8 characters): keyword(k) for each, k its 1-based place, and advance(ws, 0) past
// it.  A token that is not a name is not_name, a name not in the table
// unknown (ERROR, class 3, severity 3): the rest of the subcommand is then
// passed over.  False when the subcommand had no token at all.
bool subcommand_keywords(Workspace& ws, const char* table, std::int32_t count, std::int32_t not_name, std::int32_t unknown,
                         const std::function<void(std::int32_t)>& keyword, void (*advance)(Workspace&, std::int32_t));

// --- passes and new variables ----------------------------------------------

// Opens a case pass (TGOBPI; repass the GLBREPAS switch, no new values) with
// the split count and the scratch file at their start: false when it failed.
bool begin_case_pass(Workspace& ws, std::int32_t repass);
// The first name suffix of the new variables (TGTSFXCT): one past the
// session's highest, or 1 in current mode (kCurrentVariables), whose earlier
// variables are then marked to be dropped (TGOBDV).
void first_new_variable_suffix(Workspace& ws, std::int32_t newvmode);
// "The following new variables are being created:" and the heads Name,
// Label.
void print_new_variables_heading();
// "Split file:" with the split group's number, when the file is split.
void print_split_line(char* line);

// --- coefficient tables -----------------------------------------------------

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
// M holds at least m x m values and flags m (a checked view that holds fewer
// is a host diagnostic, and no row is printed).
void print_not_in_equation_row(char* line, std::string_view name, std::int32_t m, View<const double> M,
                               std::int32_t p, View<const std::int32_t> flags, double N, std::int32_t c,
                               std::int32_t j);

}  // namespace quav
