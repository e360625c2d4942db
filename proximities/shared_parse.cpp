// The subcommand parsers that hierarchical cluster analysis shares: the
// steps over the tokens, the skip to the next subcommand, MISSING and ID.
#include <string>

#include "host/blocks.h"
#include "host/dictionary.h"
#include "host/keywords.h"
#include "host/messages.h"
#include "host/tokenizer.h"
#include "proximities/prxshared.h"

namespace prx {

// Steps through the tokens of one subcommand and parses the MISSING and ID specifications into the
// caller's reference arguments. The shared state is the current token in CMASYM and CMNSYM, which
// SSNXT1 moves on. Parsing stops at a slash or the end of the command; after a fatal error the
// remaining tokens are skipped up to that point, so the caller resumes at the next subcommand.
void next_token(Workspace& ws, std::int32_t cursor) { SSNXT1(ws, cursor); }

// The equals sign is optional: with or without it, the token after it ends up current.
void next_skip_equals(Workspace& ws, std::int32_t cursor) {
    SSNXT1(ws, cursor);
    if (quav::at_equals()) SSNXT1(ws, cursor);
}

// Sets fatal but never clears it, so an earlier error survives later subcommands.
void fail(Workspace& ws, std::int32_t cursor, std::int32_t number, bool& fatal) {
    ERROR(number, 3, 3);
    fatal = true;
    PRXSKIP(ws, cursor);
}

bool start_tokens(Workspace& ws, std::int32_t& cursor) {
    std::int32_t status = 0;
    SSTACK(ws, cursor, 1, status);
    STATOP(nullptr, 0, nullptr, 0, ws);
    return status == 0;
}

// cmdpos must be taken before the second step replaces SYMPOS. no_list is only ever set to true,
// so the caller initializes it.
void command_head(Workspace& ws, std::int32_t cursor, std::int32_t& cmdpos, bool& no_list) {
    SSNXT1(ws, cursor);
    cmdpos = CMNSYM.SYMPOS;
    SSNXT1(ws, cursor);
    if (quav::at_end_or_slash()) {
        no_list = true;
    } else {
        while (!quav::at_end_or_slash()) SSNXT1(ws, cursor);
    }
}

}  // namespace prx

using prx::fail;
using prx::next_skip_equals;

void PRXSKIP(Workspace& ws, std::int32_t cursor) {
    while (!quav::at_end_or_slash()) SSNXT1(ws, cursor);
}

void PRXMISS(Workspace& ws, std::int32_t cursor, bool& include, bool& fatal, std::int32_t m1, std::int32_t m2) {
    next_skip_equals(ws, cursor);
    if (quav::at_end_or_slash()) return fail(ws, cursor, m1, fatal);
    if (QEQUAL(CMASYM.ASYMTEXT, "LIS") || QEQUAL(CMASYM.ASYMTEXT, "DEF")) {
        include = false;
    } else if (QEQUAL(CMASYM.ASYMTEXT, "INC")) {
        include = true;
    } else {
        return fail(ws, cursor, m1, fatal);
    }
    // One keyword is accepted; a further token is an error, though include has already been set.
    SSNXT1(ws, cursor);
    if (!quav::at_end_or_slash()) fail(ws, cursor, m2, fatal);
}

void PRXID(Workspace& ws, std::int32_t cursor, std::int32_t& idvar, std::int32_t& idwidth, bool& fatal,
           std::int32_t e1, std::int32_t e2, std::int32_t e3) {
    next_skip_equals(ws, cursor);
    if (quav::at_end_or_slash()) return fail(ws, cursor, e1, fatal);
    if (!quav::at_name()) {
        quav::report(702, 3, 3, std::string(CMASYM.ASYMTEXT, static_cast<std::size_t>(std::max(0, std::min(CMNSYM.SYMLEN, 256)))));
        fatal = true;
        PRXSKIP(ws, cursor);
        return;
    }
    const std::string name(CMASYM.ASYMTEXT, static_cast<std::size_t>(std::min(CMNSYM.SYMLEN, 256)));
    // A long name is only reported: parsing goes on and the lookup uses its first 8 characters.
    if (CMNSYM.SYMLEN > 8) quav::report(708, 3, 2, name);
    std::int32_t i = 0;
    DICSCH(i, std::string_view(CMASYM.ASYMTEXT, 8), ws);
    if (i == 0) {
        quav::report(701, 3, 3, name);
        fatal = true;
        PRXSKIP(ws, cursor);
        return;
    }
    DICGET(i, ws);
    idvar = i;
    idwidth = CMNDIC.DICVTYPE;
    // A type of 0 or below drops the ID variable without setting fatal. The width is then clamped
    // to 0 through 20, so 24 becomes 20.
    if (CMNDIC.DICVTYPE <= 0) {
        ERROR(e2, 3, 2);
        idvar = 0;
    }
    if (idwidth > 20) idwidth = 20;
    if (idwidth < 0) idwidth = 0;
    SSNXT1(ws, cursor);
    if (!quav::at_end_or_slash()) fail(ws, cursor, e3, fatal);
}
