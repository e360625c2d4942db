// A small well-formedness check for the SVG files: one root element, tags
// properly nested and closed, quoted attributes without '<' or a stray '&',
// only the predefined or numeric entity references, no control characters
// and valid UTF-8.  Returns "" when well formed, else what is wrong.
#pragma once

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace quav_test {

// Works in two passes: the first checks the bytes, the second walks the markup with a stack of
// open element names. The first problem found ends the check, so a message about markup implies
// that the encoding pass succeeded.
inline std::string xml_problem(std::string_view s) {
    // UTF-8 and characters XML does not allow.
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c < 0x20 && c != '\n' && c != '\r' && c != '\t') return "control character";
            ++i;
            continue;
        }
        // The lead byte gives the length of the sequence, so 0xE2 announces three bytes.
        // Continuation bytes, 0xC0, 0xC1 and values from 0xF5 up cannot start a character and give
        // 0.
        std::size_t n = c >= 0xf0 && c < 0xf5 ? 4 : c >= 0xe0 && c < 0xf0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
        // The room check has to come before the loop below, which reads s[i + 1] to s[i + n - 1].
        if (n == 0 || i + n > s.size()) return "invalid UTF-8";
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return "invalid UTF-8";
        i += n;
    }
    auto name_char = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '.';
    };
    // Moves i past the semicolon, so callers continue without a step of their own. For "&lt;" at
    // 10, e is 13, the reference is the two characters from 11, and i becomes 14. The search may
    // run beyond a closing quote, but the text it then takes in matches no reference and is
    // refused.
    auto entity_ok = [&](std::size_t& i) {  // s[i] == '&'
        const std::size_t e = s.find(';', i);
        if (e == std::string_view::npos) return false;
        const std::string_view ref = s.substr(i + 1, e - i - 1);
        bool ok = ref == "amp" || ref == "lt" || ref == "gt" || ref == "quot" || ref == "apos";
        if (!ok && ref.size() >= 2 && ref[0] == '#') {
            ok = true;
            for (std::size_t k = 1; k < ref.size(); ++k) ok = ok && std::isxdigit(static_cast<unsigned char>(ref[k]));
        }
        i = e + 1;
        return ok;
    };

    // Names of the elements still open, innermost last.
    std::vector<std::string> open;
    bool root_seen = false;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '<') {
            // Instructions and comments are skipped whole and must be tried before tags, because
            // '?' and '!' are not name characters and would be reported as a missing name.
            if (s.compare(i, 2, "<?") == 0) {
                const std::size_t e = s.find("?>", i);
                if (e == std::string_view::npos) return "unterminated processing instruction";
                i = e + 2;
                continue;
            }
            if (s.compare(i, 4, "<!--") == 0) {
                const std::size_t e = s.find("-->", i);
                if (e == std::string_view::npos) return "unterminated comment";
                i = e + 3;
                continue;
            }
            const bool closing = i + 1 < s.size() && s[i + 1] == '/';
            std::size_t j = i + (closing ? 2 : 1);
            const std::size_t n0 = j;
            while (j < s.size() && name_char(s[j])) ++j;
            if (j == n0) return "tag without a name";
            const std::string name(s.substr(n0, j - n0));
            if (closing) {
                while (j < s.size() && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
                if (j >= s.size() || s[j] != '>') return "bad closing tag " + name;
                // Only the innermost element may close: in <a><b></a> the top of the stack is b,
                // so the tag a is a mismatch.
                if (open.empty() || open.back() != name) return "mismatched closing tag " + name;
                open.pop_back();
                i = j + 1;
                continue;
            }
            // An empty stack means this tag starts a root. The flag is set before the end of the
            // tag is seen, so a self-closing root counts as well.
            if (open.empty()) {
                if (root_seen) return "second root element";
                root_seen = true;
            }
            // Attributes.
            std::vector<std::string> seen;
            // The loop ends at '>', which leaves the element open on the stack, or at '/>', which
            // pushes nothing because no closing tag will follow.
            for (;;) {
                while (j < s.size() && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
                if (j >= s.size()) return "unterminated tag " + name;
                if (s[j] == '>') {
                    open.push_back(name);
                    ++j;
                    break;
                }
                if (s.compare(j, 2, "/>") == 0) {
                    j += 2;
                    break;
                }
                const std::size_t a0 = j;
                while (j < s.size() && name_char(s[j])) ++j;
                if (j == a0) return "bad attribute in " + name;
                const std::string attr(s.substr(a0, j - a0));
                for (const auto& a : seen)
                    if (a == attr) return "duplicate attribute " + attr;
                seen.push_back(attr);
                if (j >= s.size() || s[j] != '=') return "attribute without value " + attr;
                ++j;
                if (j >= s.size() || (s[j] != '"' && s[j] != '\'')) return "unquoted attribute " + attr;
                const char q = s[j++];
                // The value ends at the same kind of quote that began it, so the other kind may
                // appear inside.
                while (j < s.size() && s[j] != q) {
                    if (s[j] == '<') return "'<' in attribute " + attr;
                    if (s[j] == '&') {
                        if (!entity_ok(j)) return "bad entity in attribute " + attr;
                        continue;
                    }
                    ++j;
                }
                if (j >= s.size()) return "unterminated attribute " + attr;
                ++j;
            }
            i = j;
            continue;
        }
        if (s[i] == '&') {
            if (!entity_ok(i)) return "bad entity in text";
            continue;
        }
        // Before and after the root only white space may stand.
        if (open.empty() && !std::isspace(static_cast<unsigned char>(s[i]))) return "text outside the root";
        ++i;
    }
    // Reached at the end of input; an empty string passes both loops and is reported as having no
    // root.
    if (!open.empty()) return "unclosed element " + open.back();
    if (!root_seen) return "no root element";
    return "";
}

}  // namespace quav_test
