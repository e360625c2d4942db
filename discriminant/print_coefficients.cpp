// The printers of the canonical functions' coefficients: the rows x
// functions tables (DSCSTRUC) of the standardized coefficients and the
// structure matrix, unrotated and rotated, the transformation matrix of a
// rotation, the unstandardized coefficients with their constants, and the
// group centroids.  Each table is printed in blocks of functions by the
// column-block printer, with a check of the room before every line and its
// header again when the page is full.
#include <algorithm>

#include "discriminant/dsc.h"
#include "host/blocks.h"
#include "host/encode.h"
#include "host/listing.h"
#include "host/runtime.h"
#include "support/linebuilder.h"
#include "support/table.h"

using namespace dsc;

namespace {

// The layout of the coefficient tables: room for header_need lines before
// the header, one before every line, nothing counted after them, and the
// header again before a row when the page is full.
quav::ColumnBlocks coefficient_table(std::int32_t rows, std::int32_t columns, std::int32_t per_block,
                                     std::int32_t header_need) {
    quav::ColumnBlocks t;
    t.rows = rows;
    t.columns = columns;
    t.per_block = std::max(per_block, 1);
    t.width = L;
    quav::BlockLayout& l = t.layout;
    l.block_need = 0;
    l.header_need = header_need;
    l.header_reserve = 0;
    l.row_room = 1;
    l.row_room_first = false;
    l.row_need = 1;
    l.row_reserve = 0;
    l.end = quav::BlockEnd::kNone;
    l.poll_after_checks = true;
    return t;
}

// "    Func" and the function's number in width characters, for the functions
// first..last, the k-th beginning in column start + step * (k - 1).
void function_header(quav::PrintLine& h, std::int32_t first, std::int32_t last, std::int32_t start, std::int32_t step,
                     std::int32_t width) {
    for (std::int32_t f = first, k = 0; f <= last; ++f, ++k) {
        h.put(start + step * k, "    Func");
        h.integer(start + step * k + 8, f, width);
    }
}

// The name of the variable in output position i.
void put_name(quav::PrintLine& line, Workspace& ws, quav::View<const std::int32_t> anavars,
              quav::View<const std::int32_t> varlist, std::int32_t i) {
    char name[8];
    name_of(varlist[anavars[i - 1] - 1], ws, name);
    line.put(1, std::string_view(name, 8));
}

// The order 1..rows.
void natural_order(quav::View<std::int32_t> order, std::int32_t rows) {
    for (std::int32_t i = 1; i <= rows; ++i) order(i) = i;
}

}  // namespace

void DSCSTRUC(Workspace& ws, quav::View<const double> m, std::int32_t ld, std::int32_t rows,
              quav::View<const std::int32_t> order, quav::View<const std::int32_t> anavars,
              quav::View<const std::int32_t> varlist, bool marks, quav::View<const std::int32_t> largest,
              double threshold) {
    quav::ColumnBlocks t = coefficient_table(rows, DSC.DANFUNC, (DSC.DAWIDTH - 10) / 11, 3);
    t.header = [](quav::PrintLine& h, std::int32_t first, std::int32_t last) {
        function_header(h, first, last, 10, 11, 3);
    };
    t.row = [&](quav::PrintLine& line, std::int32_t r, std::int32_t first, std::int32_t last) {
        const std::int32_t i = order(r);
        const std::int32_t mark = marks ? largest(i) : 0;
        put_name(line, ws, anavars, varlist, i);
        // Each value is written after the mark column of the one before.
        for (std::int32_t f = first, k = 0; f <= last; ++f, ++k) {
            line.real(11 + 11 * k, m(i, f, ld), 10, 5, threshold);
            if (f == mark) line.put(21 + 11 * k, "*");
        }
    };
    // The rows of one largest function are a group, an empty line before each.
    if (marks) t.break_before = [&](std::int32_t r) { return largest(order(r)) != largest(order(r - 1)); };
    t.poll = [&](std::int32_t) { ATNJMP(ws); };
    quav::print_column_blocks(t, quav::plain_pager());
    if (marks) {
        show_line(2, {"* denotes largest absolute correlation ", "between each variable and any"});
        show_line(1, {"discriminant function."});
    }
}

namespace dsc {

void print_transformation(quav::View<const double> pct, quav::View<const double> T, std::int32_t k) {
    page_check(k + 9);
    DSPLCK(1, 4);
    show_line(4, {"Varimax rotation transformation matrix"});
    quav::ColumnBlocks t = coefficient_table(k, k, (DSC.DAWIDTH - 10) / 11, 5);
    t.header = [](quav::PrintLine& h, std::int32_t first, std::int32_t last) {
        function_header(h, first, last, 10, 11, 3);
    };
    // The fields end in column 20 + 11 * (k - 1), the first one wider.
    t.second_header = [&](quav::PrintLine& h, std::int32_t first, std::int32_t last) {
        h.put(1, "% Variance");
        for (std::int32_t f = first, c = 0; f <= last; ++f, ++c)
            h.real(f == first ? 11 : 10 + 11 * c, pct(f), f == first ? 10 : 11, 2);
    };
    t.row = [&](quav::PrintLine& line, std::int32_t l, std::int32_t first, std::int32_t last) {
        line.put(1, "Func ");
        line.integer(6, l, 3);
        for (std::int32_t f = first, c = 0; f <= last; ++f, ++c)
            line.real(f == first ? 9 : 10 + 11 * c, T(l, f, k), f == first ? 12 : 11, 5);
    };
    quav::print_column_blocks(t, quav::plain_pager());
}

void print_standardized(Workspace& ws, const CoefficientArrays& c, quav::View<const std::int32_t> anavars,
                        quav::View<const std::int32_t> varlist, quav::View<std::int32_t> order,
                        quav::View<std::int32_t> largest) {
    const std::int32_t p = c.p, q = c.q, k = c.k;
    page_check(p + 7);
    DSPLCK(1, 4);
    show_line(4, {"Standardized canonical discriminant ", "function coefficients"});
    natural_order(order, p);
    DSCSTRUC(ws, c.z, c.a, p, order, anavars, varlist, false, largest, rounds_to_zero_below(5));
    page_check(q + k + 11);
    DSPLCK(1, 8);
    show_line(4, {"Structure matrix:"});
    show_line(2, {"Pooled within-groups correlations between", " discriminating variables"});
    show_line(1, {"                                  and canonical discriminant functions"});
    show_line(1, {"(Variables ordered by size of correlation ", "within function)"});
    DSCORDER(q, k, q, c.s, largest, order);
    DSCSTRUC(ws, c.s, q, q, order, anavars, varlist, k > 1, largest);
}

void print_rotated(Workspace& ws, const CoefficientArrays& c, Rotation rotation, quav::View<const std::int32_t> anavars,
                   quav::View<const std::int32_t> varlist, quav::View<std::int32_t> order,
                   quav::View<std::int32_t> largest) {
    const std::int32_t a = c.a, p = c.p, q = c.q, k = c.k;
    print_transformation(c.eig, c.t, k);
    if (rotation == Rotation::kCoefficients) {
        page_check(p + k + 10);
        DSPLCK(1, 6);
        show_line(4, {"Rotated standardized discriminant", " function coefficients"});
        show_line(1, {" (Variables ordered by size of coefficient ", "within function)"});
        DSCORDER(p, k, a, c.z, largest, order);
        DSCSTRUC(ws, c.z, a, p, order, anavars, varlist, true, largest, rounds_to_zero_below(5));
        page_check(q + 7);
        DSPLCK(1, 5);
        show_line(4, {"Correlations between rotated ", "canonical discriminant functions"});
        show_line(1, {"                              and discriminating variables"});
        natural_order(order, q);
        DSCSTRUC(ws, c.s, q, q, order, anavars, varlist, false, largest);
        return;
    }
    page_check(q + k + 10);
    DSPLCK(1, 6);
    show_line(4, {"Rotated correlations between discriminating", " variables"});
    show_line(1, {"                     and canonical discriminant functions"});
    show_line(1, {"(Variables ordered by size of correlation ", "within function)"});
    DSCORDER(q, k, q, c.s, largest, order);
    DSCSTRUC(ws, c.s, q, q, order, anavars, varlist, true, largest);
    page_check(p + 7);
    DSPLCK(1, 5);
    show_line(4, {"Rotated standardized discriminant", " function coefficients"});
    show_line(1, {"                  Based on rotation of structure matrix"});
    natural_order(order, p);
    DSCSTRUC(ws, c.z, a, p, order, anavars, varlist, false, largest, rounds_to_zero_below(5));
}

void print_raw_coefficients(Workspace& ws, quav::View<const std::int32_t> anavars,
                            quav::View<const std::int32_t> varlist, quav::View<const double> Z,
                            quav::View<const double> constants, std::int32_t a, std::int32_t k) {
    page_check(a + 8);
    DSPLCK(1, 4);
    show_line(4, {"Unstandardized canonical discriminant ", "function coefficients"});
    quav::ColumnBlocks t = coefficient_table(DSC.DANENTER, k, (DSC.DAWIDTH - 10) / 16, 3);
    t.layout.blanks_after_header = 2;
    t.header = [](quav::PrintLine& h, std::int32_t first, std::int32_t last) {
        for (std::int32_t f = first, c = 0; f <= last; ++f, ++c) {
            h.put(19 + 16 * c, "Func");
            h.integer(23 + 16 * c, f, 3);
        }
    };
    // One blank after every value: each field follows a blank.
    t.row = [&](quav::PrintLine& line, std::int32_t i, std::int32_t first, std::int32_t last) {
        put_name(line, ws, anavars, varlist, i);
        for (std::int32_t f = first, c = 0; f <= last; ++f, ++c)
            line.real(11 + 16 * c, Z(i, f, a), 15, 7, rounds_to_zero_below(7));
    };
    t.trailer = [&](quav::PrintLine& line, std::int32_t first, std::int32_t last) {
        line.put(1, "(Constant)");
        for (std::int32_t f = first, c = 0; f <= last; ++f, ++c)
            line.real(11 + 16 * c, constants(f), 15, 7, rounds_to_zero_below(7));
    };
    quav::print_column_blocks(t, quav::plain_pager());
}

void print_centroids(Workspace& ws, const DscGroupData& g, quav::View<const double> C, std::int32_t k) {
    page_check(DSC.DANEGRP + 8);
    DSPLCK(1, 4);
    show_line(4, {"Canonical discriminant functions", " evaluated at group means (group centroids)"});
    quav::ColumnBlocks t = coefficient_table(DSC.DANGROUP, k, (DSC.DAWIDTH - 10) / 12, 2);
    t.header = [](quav::PrintLine& h, std::int32_t first, std::int32_t last) {
        h.put(1, "   Group  ");
        function_header(h, first, last, 11, 12, 4);
    };
    t.row = [&](quav::PrintLine& line, std::int32_t j, std::int32_t first, std::int32_t last) {
        line.integer(1, DSC.DAGRPLO + j - 1, 8);
        for (std::int32_t f = first, c = 0; f <= last; ++f, ++c) line.real(11 + 12 * c, C(f, j, k), 12, 5);
    };
    // A group of weight 0 or less has no centroid and no row.
    t.has_row = [&](std::int32_t j) { return g.weight(j) > 0.0; };
    t.poll = [&](std::int32_t) { ATNJMP(ws); };
    quav::print_column_blocks(t, quav::plain_pager());
}

}  // namespace dsc
