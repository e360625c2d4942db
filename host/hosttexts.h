// Host texts: the numbered chart texts that procedures fetch (titles, axis
// texts, notes), kept in the text catalogue (host/texts/*.txt).  In a text,
// %1 .. %9 stand for the inserts of GETTXS.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quav {

// The text with %1 .. %n replaced by inserts[0 .. n-1]; a %k beyond the
// inserts is left as it stands.  Empty when the number has no text.
std::string host_text_with(std::int32_t number, const std::vector<std::string_view>& inserts);

}  // namespace quav

// The host text of that number, cut to maxlen characters and blank-padded to
// maxlen in dest; length := its length; status := 0, or 1 (and an empty, all
// blank text) when the number has none.
void GETTXT(std::int32_t number, char* dest, std::int32_t maxlen, std::int32_t& length, std::int32_t& status);
// The same with %1 .. %count replaced by the inserts: count texts of
// insertlen characters each, one after the other in inserts, each taken
// without its trailing blanks.  A number without a text gives length 0.
void GETTXS(std::int32_t number, const char* inserts, std::int32_t insertlen, std::int32_t count, char* dest,
            std::int32_t maxlen, std::int32_t& length);
