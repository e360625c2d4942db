// The listing pieces PROXIMITIES and CLUSTER print alike: a text line, an
// integer field, the layout of the proximity matrix print, the rule line and
// the title banner.
#include <algorithm>
#include <string>

#include "host/blocks.h"
#include "host/encode.h"
#include "host/listing.h"
#include "proximities/prxshared.h"
#include "support/table.h"

namespace prx {

void print_text(const std::string& s) { PRTSTR(s.data(), static_cast<std::int32_t>(s.size())); }

std::string int_text(std::int64_t v, std::int32_t width) {
    std::string s(static_cast<std::size_t>(width), ' ');
    ENCDIC(v, s.data(), 1, width);
    return s;
}

quav::ColumnBlocks proximity_matrix_table(std::int32_t n, std::int32_t per_block, std::int32_t row_room) {
    quav::ColumnBlocks table;
    table.rows = n;
    table.columns = n - 1;
    table.per_block = per_block;
    table.width = 255;
    table.shape = quav::Shape::kLowerStrict;
    table.layout.block_need = 0;
    table.layout.header_spacing = 1;
    table.layout.header_reserve = 2;
    table.layout.header_by_pager = true;
    table.layout.row_room = row_room;
    table.layout.end = quav::BlockEnd::kBetween;
    return table;
}

std::string rule_line() {
    std::string s;
    for (int i = 0; i < 65; ++i) s += "- ";
    s += "-";
    return s;
}

std::string banner(const std::string& title) {
    const std::int32_t t = std::max(0, (CMNGLB.GLBPGWID - static_cast<std::int32_t>(title.size())) / 4);
    std::string s;
    for (int i = 0; i < t; ++i) s += "* ";
    s += title;
    for (int i = 0; i < t; ++i) s += " *";
    return s;
}

}  // namespace prx
