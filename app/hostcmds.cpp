/*
 * Recognises the host's own commands by name, hands a command to its handler, and carries out GET,
 * SAVE, WEIGHT and SPLIT FILE. These four handlers walk the tokens with a TokenCursor, read the
 * command through to its end and only then act, so a syntax error leaves the weight, the split and
 * the files alone. Problems go out as numbered messages, after which the handler returns. WEIGHT
 * and SPLIT FILE change their setting first and call restore_session_blocks last, once the change
 * has been accepted.
 */
#include "app/hostcmds.h"

#include <string>

#include "app/hostparse.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/dictionary.h"
#include "host/messages.h"
#include "host/runfiles.h"
#include "host/session.h"

namespace quav {
namespace {

// Commands that need the active file report 3 without one.
bool need_active_file() {
    if (have_active_file()) return true;
    report(3, 2, 3, no_active_file_detail());
    return false;
}

// Reads KEYWORD = 'path'; false (reported) when it does not read.
bool read_file_spec(TokenCursor& cur, std::string_view command, std::string_view keyword, std::string& path) {
    // The cursor's default minimum of three letters applies here, so CSV must be written whole
    // while DICTIONARY may be cut down to DIC.
    if (!cur.at_keyword(keyword)) {
        syntax_error(command, std::string(keyword) + "='file' expected, found " + token_text(cur.peek()));
        return false;
    }
    cur.next();
    if (!cur.skip_delim(kCodeEquals)) {
        syntax_error(command, "= expected after " + std::string(keyword) + ", found " + token_text(cur.peek()));
        return false;
    }
    // An empty string '' is refused here as well, so the callers can take an empty path to mean
    // that the keyword was not given.
    if (cur.peek().type != kTokString || cur.peek().text.empty()) {
        syntax_error(command, "a quoted file name expected after " + std::string(keyword) + "=, found " +
                                  token_text(cur.peek()));
        return false;
    }
    path = cur.next().text;
    return true;
}

bool expect_end(TokenCursor& cur, std::string_view command) {
    if (cur.at_end()) return true;
    syntax_error(command, "unexpected " + token_text(cur.peek()));
    return false;
}

}  // namespace

bool is_host_command(std::string_view name) {
    // These names must stay in step with the chain in run_host_command: a name found here but not
    // there would be accepted and then do nothing, without a message.
    static constexpr std::string_view kNames[] = {"GET", "SAVE", "MISSING VALUES", "VARIABLE LABELS",
                                                  "VALUE LABELS", "FORMATS", "WEIGHT", "SPLIT FILE", "SET"};
    for (auto n : kNames)
        if (n == name) return true;
    return false;
}

void run_host_command(std::string_view name, const std::vector<Token>& tokens, Workspace& /*ws*/) {
    if (name == "GET") cmd_get(tokens);
    else if (name == "SAVE") cmd_save(tokens);
    else if (name == "WEIGHT") cmd_weight(tokens);
    else if (name == "SPLIT FILE") cmd_split_file(tokens);
    else if (name == "SET") cmd_set(tokens);
    else if (name == "MISSING VALUES") cmd_missing_values(tokens);
    else if (name == "VARIABLE LABELS") cmd_variable_labels(tokens);
    else if (name == "VALUE LABELS") cmd_value_labels(tokens);
    else if (name == "FORMATS") cmd_formats(tokens);
}

// GET CSV='file.csv' [/DICTIONARY='file.dict'].
void cmd_get(const std::vector<Token>& tokens) {
    TokenCursor cur(tokens);
    std::string csv, dict;
    if (!read_file_spec(cur, "GET", "CSV", csv)) return;
    // The slash is optional, but once it has been skipped DICTIONARY must follow, because
    // read_file_spec reports anything else.
    if (cur.skip_delim(kCodeSlash) || cur.at_keyword("DICTIONARY")) {
        if (!read_file_spec(cur, "GET", "DICTIONARY", dict)) return;
    }
    if (!expect_end(cur, "GET")) return;
    end_of_parse();  // messages about the file are not about a token
    // The listing file is written at the end of the run: reading it now
    // would have the run replace the data it read.
    for (const std::string& p : {csv, dict.empty() ? csv + ".dict" : dict}) {
        // Both files are checked before either is loaded. Without DICTIONARY the second path is
        // the CSV path plus .dict, so 'a.csv' also checks 'a.csv.dict'; load_active_file still
        // receives the empty name.
        if (std::string why = input_refusal(p); !why.empty()) {
            report(104, 1, 3, why);
            return;
        }
    }
    load_active_file(csv, dict);
}

// SAVE CSV='out.csv'.  Nothing is written in a check-only run.
void cmd_save(const std::vector<Token>& tokens) {
    TokenCursor cur(tokens);
    std::string csv;
    if (!read_file_spec(cur, "SAVE", "CSV", csv)) return;
    if (!expect_end(cur, "SAVE")) return;
    end_of_parse();
    if (!need_active_file()) return;
    // Refused before anything is written: a file the run reads or writes
    // (SAVE over the active file's own CSV file stays allowed: the file is
    // in memory and the write replaces it whole).
    if (std::string why = output_refusal(csv, true); !why.empty()) {
        report(104, 1, 3, why);
        return;
    }
    // Tested after the refusals, so a check-only run still reports a missing active file or a
    // refused output path.
    if (session_options().check_only) return;
    save_working_file(csv);
}

// WEIGHT BY var.  /  WEIGHT OFF.
void cmd_weight(const std::vector<Token>& tokens) {
    TokenCursor cur(tokens);
    if (cur.at_keyword("OFF", 3)) {
        cur.next();
        if (!expect_end(cur, "WEIGHT")) return;
        if (!need_active_file()) return;
        set_weight_variable(0);
        restore_session_blocks();
        return;
    }
    if (!(cur.peek().type == kTokName && cur.peek().code == kCodeBy)) {
        syntax_error("WEIGHT", "BY or OFF expected, found " + token_text(cur.peek()));
        return;
    }
    cur.next();
    // A name token with a code other than 0 is a reserved word such as TO or ALL, which cannot
    // name the weight variable.
    if (cur.peek().type != kTokName || cur.peek().code != 0) {
        syntax_error("WEIGHT", "a variable name expected after BY, found " + token_text(cur.peek()));
        return;
    }
    const Token& name = cur.next();
    if (!expect_end(cur, "WEIGHT")) return;
    if (!need_active_file()) return;
    // Message 708 does not stop the handler: the whole name, not its first 8 characters, is then
    // looked up.
    if (name.text.size() > 8) report(708, 3, 2, name.text);
    std::int32_t pos = working_dictionary().find(name.text);
    // Dictionary positions count from 1, which leaves 0 free to mean not found here and no weight
    // in the OFF branch.
    if (pos == 0) {
        report(701, 2, 3, name.text);
        return;
    }
    if (std::int32_t st = set_weight_variable(pos); st != 0) {
        report(st, 2, 3, name.text);
        return;
    }
    restore_session_blocks();
}

// SPLIT FILE BY varlist.  /  SPLIT FILE OFF.
void cmd_split_file(const std::vector<Token>& tokens) {
    TokenCursor cur(tokens);
    if (cur.at_keyword("OFF", 3)) {
        cur.next();
        if (!expect_end(cur, "SPLIT FILE")) return;
        if (!need_active_file()) return;
        set_split_variables({});
        restore_session_blocks();
        return;
    }
    if (!(cur.peek().type == kTokName && cur.peek().code == kCodeBy)) {
        syntax_error("SPLIT FILE", "BY or OFF expected, found " + token_text(cur.peek()));
        return;
    }
    cur.next();
    // The active file is needed before the list is read, not after the syntax check as in WEIGHT,
    // because read_variable_list looks names up in the working dictionary as it goes.
    if (!need_active_file()) return;
    std::vector<std::int32_t> positions;
    if (!read_variable_list(cur, positions)) return;
    if (!expect_end(cur, "SPLIT FILE")) return;
    // The list reader accepts a list of no names, so a bare SPLIT FILE BY gets this far and is
    // refused here.
    if (positions.empty()) {
        syntax_error("SPLIT FILE", "a variable list expected after BY");
        return;
    }
    if (std::int32_t st = set_split_variables(positions); st != 0) {
        std::string detail;
        const Dictionary& d = working_dictionary();
        // The status does not say which variable was refused, so the list is searched again for
        // the first one with a vtype above 8. A status other than 704 and 705 is reported with an
        // empty detail.
        if (st == 704) {
            for (std::int32_t p : positions)
                if (d.positions[p - 1].vtype > 8) {
                    detail = d.positions[p - 1].name;
                    break;
                }
        } else if (st == 705) {
            detail = "at most 8 split variables";
        }
        report(st, 2, 3, detail);
        return;
    }
    restore_session_blocks();
}

}  // namespace quav
