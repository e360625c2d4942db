// Command files: the text of a file cut into commands.
//
// A command begins at the start of a line and ends with a period that is the
// last non-blank character of a line (outside quotes), at a blank line, or at
// the end of the file; the lines that follow before that belong to it.  A
// command whose first word is "*" or COMMENT is a comment (quotes in it do not
// count, so that "* don't." ends it).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav {

struct SourceCommand {
    std::vector<std::pair<int, std::string>> lines;  // source lines with their 1-based numbers
    bool comment = false;
    // The command's text: its lines joined by line ends.
    std::string text() const;
};

std::vector<SourceCommand> split_commands(std::string_view file_text);

}  // namespace quav
