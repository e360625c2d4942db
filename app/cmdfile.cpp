/*
 * Cuts the text of a command file into commands, keeping the number of every source line. The text
 * is first split into lines, freed of carriage returns and a leading byte-order mark, and then the
 * lines are gathered into commands. The first line of a command decides whether it is a comment,
 * and for other commands the state of an open quote is carried from line to line, so that a period
 * inside a quoted text does not end the command.
 */
#include "app/cmdfile.h"

#include <cctype>

namespace quav {
namespace {

bool blank_line(std::string_view line) {
    for (char c : line)
        if (c != ' ' && c != '\t' && c != '\f' && c != '\v') return false;
    return true;
}

// True when the command's first word is "*" or COMMENT.
bool comment_start(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i < line.size() && line[i] == '*') return true;
    static constexpr std::string_view kWord = "COMMENT";
    if (line.size() - i < kWord.size()) return false;
    for (std::size_t k = 0; k < kWord.size(); ++k)
        if (std::toupper(static_cast<unsigned char>(line[i + k])) != kWord[k]) return false;
    // The word must end here: COMMENTS or COMMENT_1 is a different name and starts an ordinary
    // command.
    std::size_t j = i + kWord.size();
    if (j == line.size()) return true;
    unsigned char c = static_cast<unsigned char>(line[j]);
    return !(std::isalnum(c) || c == '_' || c == '.' || c == '@' || c == '#' || c == '$');
}

// The quote that is open after the line (0 none), starting with open.
char scan_quotes(std::string_view line, char open) {
    for (char c : line) {
        // While a quote is open, the other quote character is plain text, as the apostrophe in
        // "don't".
        if (open == 0) {
            if (c == '\'' || c == '"') open = c;
        } else if (c == open) {
            open = 0;  // a doubled quote closes and opens again
        }
    }
    return open;
}

char last_non_blank(std::string_view line) {
    std::size_t n = line.size();
    while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t' || line[n - 1] == '\f' || line[n - 1] == '\v')) --n;
    return n == 0 ? '\0' : line[n - 1];
}

}  // namespace

std::string SourceCommand::text() const {
    std::string t;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) t += '\n';
        t += lines[i].second;
    }
    return t;
}

std::vector<SourceCommand> split_commands(std::string_view file_text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The <= lets an empty text, or one ending in a line end, yield a last empty line, which is
    // skipped as blank later.
    while (start <= file_text.size()) {
        std::size_t end = file_text.find('\n', start);
        if (end == std::string_view::npos) end = file_text.size();
        std::string line(file_text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (end == file_text.size()) break;
        start = end + 1;
    }
    // A UTF-8 byte-order mark at the start of the file is not text.
    if (!lines.empty() && lines[0].rfind("\xEF\xBB\xBF", 0) == 0) lines[0].erase(0, 3);

    std::vector<SourceCommand> out;
    std::size_t i = 0;
    while (i < lines.size()) {
        if (blank_line(lines[i])) {
            ++i;
            continue;
        }
        SourceCommand cmd;
        cmd.comment = comment_start(lines[i]);
        char open = 0;
        while (true) {
            const std::string& line = lines[i];
            cmd.lines.emplace_back(static_cast<int>(i + 1), line);
            if (!cmd.comment) open = scan_quotes(line, open);
            bool ends = last_non_blank(line) == '.' && (cmd.comment || open == 0);
            ++i;
            // A blank line ends the command even inside an open quote, so a forgotten closing
            // quote cannot swallow the rest of the file.
            if (ends || i >= lines.size() || blank_line(lines[i])) break;
        }
        out.push_back(std::move(cmd));
    }
    return out;
}

}  // namespace quav
