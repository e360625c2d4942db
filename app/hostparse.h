// Reading the host's own commands from their tokens.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/tokenizer.h"

namespace quav {

// Token codes and types used by the host commands.
constexpr std::int32_t kTokEnd = 1, kTokName = 2, kTokNumber = 3, kTokString = 4, kTokDelim = 5;
constexpr std::int32_t kCodeEquals = 3, kCodeSlash = 11, kCodeOpen = 13, kCodeClose = 14, kCodeTo = 30,
                       kCodeBy = 34, kCodeAll = 35;

// A cursor over one command's tokens, standing after the command name.
class TokenCursor {
public:
    explicit TokenCursor(const std::vector<Token>& tokens) : tokens_(tokens) {}
    const Token& peek(std::size_t ahead = 0) const;
    const Token& next();
    bool at_end() const { return peek().type == kTokEnd; }
    bool at_delim(std::int32_t code) const { return peek().type == kTokDelim && peek().code == code; }
    // Skips the delimiter when it is next; true when it was.
    bool skip_delim(std::int32_t code);
    // True when the next token is a name that is `word` or an abbreviation of
    // it of at least min_len letters.
    bool at_keyword(std::string_view word, std::size_t min_len = 3) const;

private:
    const std::vector<Token>& tokens_;
    std::size_t i_ = 1;  // index of the next token (token 1, the name, is index 0)
    Token end_;
};

// True when text is `word` or an abbreviation of it of at least min_len letters.
bool keyword_matches(std::string_view text, std::string_view word, std::size_t min_len = 3);

// Reads a list of variables of the working dictionary (names, a TO b, ALL)
// from the cursor while the next token is a name.  Reports 701, 703 and 708
// itself (with the name); false after an error of severity 3.  Stops before
// the first token that is not a name.
bool read_variable_list(TokenCursor& cur, std::vector<std::int32_t>& positions);

// Reports host message 2 (syntax error in a host command) with a detail.
void syntax_error(std::string_view command, std::string_view detail);

// The text of a token for a detail ("end of command" at the end).
std::string token_text(const Token& t);

}  // namespace quav
