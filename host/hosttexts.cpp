/*
 * Fetches numbered texts from the catalogue, fills in their inserts and delivers them in a
 * caller's fixed-length field. GETTXS slices its packed inserts and passes them through
 * host_text_with, while GETTXT takes the text as it stands. Both end in put, which cuts the text
 * and pads it with blanks.
 */
#include "host/hosttexts.h"

#include <algorithm>
#include <cstring>

#include "host/catalogue.h"

namespace quav {
namespace {

void put(const std::string& text, char* dest, std::int32_t maxlen, std::int32_t& length) {
    // Set before the early return, so the caller gets a defined length even with a null dest or no
    // room.
    length = 0;
    if (dest == nullptr || maxlen <= 0) return;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(maxlen));
    std::memset(dest, ' ', static_cast<std::size_t>(maxlen));
    std::memcpy(dest, text.data(), n);
    length = static_cast<std::int32_t>(n);
}

}  // namespace

std::string host_text_with(std::int32_t number, const std::vector<std::string_view>& inserts) {
    const char* t = host_text(number);
    if (t == nullptr) return {};
    std::string_view text(t);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A mark is % and a single digit 1 to 9: "%12" is insert 1 followed by "2", and a % at the
        // very end is copied as it is.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const std::size_t k = static_cast<std::size_t>(text[i + 1] - '1');
            if (k < inserts.size()) {
                // Inserted text is not scanned again, so a "%2" inside an insert stays literal.
                out += inserts[k];
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace quav

void GETTXT(std::int32_t number, char* dest, std::int32_t maxlen, std::int32_t& length, std::int32_t& status) {
    const char* t = quav::host_text(number);
    status = t != nullptr ? 0 : 1;
    quav::put(t != nullptr ? std::string(t) : std::string(), dest, maxlen, length);
}

void GETTXS(std::int32_t number, const char* inserts, std::int32_t insertlen, std::int32_t count, char* dest,
            std::int32_t maxlen, std::int32_t& length) {
    std::vector<std::string_view> parts;
    for (std::int32_t k = 0; k < count && k < 9; ++k) {
        std::string_view s;
        // Without usable inserts the parts are empty but still counted, so their marks vanish from
        // the text instead of staying visible.
        if (inserts != nullptr && insertlen > 0)
            s = std::string_view(inserts + static_cast<std::size_t>(k) * static_cast<std::size_t>(insertlen),
                                 static_cast<std::size_t>(insertlen));
        while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
        parts.push_back(s);
    }
    quav::put(quav::host_text_with(number, parts), dest, maxlen, length);
}
