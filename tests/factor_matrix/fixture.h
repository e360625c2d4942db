// A session in a temporary folder with a small working file, and helpers to
// run the pieces of one FACTOR command that read or write matrix materials:
// the parse (which opens a matrix input), the readers on the procedure-wide
// arrays, the writers, and the release.
#pragma once

#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "factor/driver.h"
#include "factor/factor.h"
#include "factor/fmatrix.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/datafile.h"
#include "host/diag.h"
#include "host/dictionary.h"
#include "host/files.h"
#include "host/listing.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "host/session.h"
#include "host/tokenizer.h"
#include "host/workfile.h"

namespace fmx_test {

namespace fs = std::filesystem;
constexpr double kSysmis = -1.7976931348623157e308;

class FactorMatrixTest : public quavtest::SessionFixture {
protected:
    FactorMatrixTest() : SessionFixture({.folder = "quav-fmtx"}) {}

    std::unique_ptr<Workspace> ws_;
    std::int32_t pv = 0;  // pointer-vector index of the parse

    Workspace& ws() { return *ws_; }

    void prepare_test() override {
        ws_ = std::make_unique<Workspace>(8u << 20);
        ws_->set_checked(true);
        install_working();
    }
    void finish_test() override {
        if (quav::in_command()) end();
    }

    // The working file: G (numeric, a group code), V1..V4 numeric, S a string.
    static void install_working() {
        quav::DataTable t;
        auto add = [&](const char* name, std::int32_t vtype) {
            quav::Variable v;
            v.name = name;
            v.vtype = vtype;
            if (vtype > 0) v.print_format = v.write_format = quav::pack_format(quav::kFormatString, vtype, 0);
            t.dict.append(v);
        };
        add("G", 0);
        for (const char* n : {"V1", "V2", "V3", "V4"}) add(n, 0);
        add("S", 8);
        t.ncases = 3;
        t.columns.assign(6, std::vector<double>(3, 1.0));
        for (auto& c : t.columns[5]) quav::set_cell8_text(c, "x");
        quav::install_active_file(std::move(t));
    }

    // Begins a command with the given text (the tokens made current).
    void begin(std::string_view text) {
        ASSERT_TRUE(quavtest::begin_command_text(ws(), text, "FACTOR"));
        pv = 0;
    }
    // Ends the command as the host does (commit or roll back the matrix
    // output and the files; a block left reserved is a host diagnostic).
    // True when the command failed.
    bool end() {
        WCLOS2();
        return quav::end_command(ws());
    }

    // The parse of a FACTOR command (the pointer vector kept in pv).
    void parse(std::string_view text) {
        begin(text);
        FACPARSE(ws(), pv);
    }
    quav::View<const std::int32_t> pointer_vector() {
        return pv != 0 ? ws().view_i4(pv, FAC.FANANAL > 0 ? FAC.FANANAL : 1) : quav::View<const std::int32_t>();
    }
    // The release step's part for what the tests reserve.
    void release() {
        FACFREWS(ws());
        FACFREAL(ws(), pointer_vector(), pv);
        fac_matrix_release(ws());
    }

    static std::vector<int> messages() { return quavtest::logged_messages(); }
    static bool has(const std::vector<int>& v, int n) {
        for (int x : v)
            if (x == n) return true;
        return false;
    }
    static std::string detail_of(int n) {
        for (const auto& m : quav::message_log())
            if (m.number == n) return m.detail;
        return {};
    }

    // Procedure-wide array k as 64-bit reals.
    quav::View<double> arr(int k) { return ws().view_r8c(FAC.FAWSIDX[k], FAC.FAWSCNT[k]); }

    // One split group of a correlation matrix into the procedure arrays.
    void read_cor_group() {
        const std::int32_t n = FAC.FANVARS;
        FACRDCOR(ws(), arr(4), arr(13), arr(1), arr(2), arr(3), n);
    }
    double r(std::int32_t i, std::int32_t j) {
        return arr(4)[static_cast<std::int64_t>(j - 1) * FAC.FANVARS + i - 1];
    }
    double pair(std::int32_t i, std::int32_t j) {
        if (j > i) std::swap(i, j);
        return arr(13)[static_cast<std::int64_t>(i) * (i - 1) / 2 + j - 1];
    }

    // The dictionary index of a working-file variable.
    static std::int32_t index_of(const char* name) { return quav::working_dictionary().find(name); }
};

// The CSV text of a correlation-matrix file of V1..V3 (no dictionary file:
// the host infers the columns).
inline std::string cor3(const std::string& rows) { return "ROWTYPE_,VARNAME_,V1,V2,V3\n" + rows; }

inline const char* kGoodCorr =
    "CORR,V1,1,0.5,0.25\n"
    "CORR,V2,0.5,1,0.125\n"
    "CORR,V3,0.25,0.125,1\n";

}  // namespace fmx_test
