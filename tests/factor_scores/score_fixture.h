// A small working file and the analysis records of one FACTOR command
// with SAVE requests, built by hand, so that the score variables and the
// scoring pass can be run the way the entry runs them after the analyses.
#pragma once

#include "tests/common/command_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "factor/data.h"
#include "factor/scores.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/datafile.h"
#include "host/diag.h"
#include "host/dictionary.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/session.h"
#include "host/workfile.h"

// Builds by hand the linked records, work arrays and files that score creation and scoring read,
// and takes the command through to its end. The order matters: install() supplies the cases,
// begin() clears FAC, records() and then save() chain the request, and procedure_arrays() sizes
// its arrays from the counts those two left in FAC. A test then sets largest() and may call
// group() before it runs the code under test. finish() frees the memory and either merges or drops
// the new variables. Records refer to one another by cell index in ws, with 0 meaning none.
class ScoreFixture : public ::testing::Test {
protected:
    Workspace ws{256 * 1024};
    std::ostringstream listing;
    std::vector<std::int32_t> blocks;  // cell indices of the records, for release

    void SetUp() override {
        quav::set_diag_mode(quav::DiagMode::Throw);
        quav::reset_blocks_for_session();
        quav::listing_set_output(&listing);
        quav::listing_reset();
        ws.set_checked(true);
    }
    // Detaches the stream while it still exists, since the member listing is destroyed after
    // TearDown.
    void TearDown() override { quav::listing_set_output(nullptr); }

    // Columns G, X1, X2, X3 (and the names given in extra, all 0.0).
    static void install(const std::vector<std::vector<double>>& rows,
                        const std::vector<std::string>& extra = {}) {
        quav::DataTable t;
        std::vector<std::string> names = {"G", "X1", "X2", "X3"};
        names.insert(names.end(), extra.begin(), extra.end());
        for (const auto& n : names) {
            quav::Variable v;
            v.name = n;
            t.dict.append(v);
        }
        t.ncases = static_cast<std::int64_t>(rows.size());
        // Columns are filled with 0.0 first, so a row may stop short of the extra names: {1, 1, 2,
        // 3} with extra FAC1 gives G=1, X1=1, X2=2, X3=3 and FAC1=0. A row must not be longer than
        // the list of names.
        t.columns.assign(names.size(), std::vector<double>(rows.size(), 0.0));
        for (std::size_t c = 0; c < rows.size(); ++c)
            for (std::size_t j = 0; j < rows[c].size(); ++j) t.columns[j][c] = rows[c][j];
        quav::install_active_file(std::move(t));
    }

    void begin() {
        quav::begin_command(ws);
        quav::set_message_command("FACTOR");
        quav::clear_message_log();
        FAC = FactorData{};
        // Kept so that finish() can make the working dictionary current again before the merge.
        FAC.FASVDCID = CMNDIC.DICCURID;
        FAC.FASCRDIC = 0;
    }

    std::int32_t reserve_cells(std::int32_t n) {
        std::int32_t at = 0;
        EXPECT_FALSE(QNOMEM(at, 4, n, 4, ws));
        // The zeros are relied on: save() finds the end of its chain by a zero link.
        for (std::int32_t c = 0; c < n; ++c) ws.cell(at + c) = 0;
        blocks.push_back(at);
        return at;
    }

    // The variable-list header over the VARIABLES list (dictionary positions)
    // and one analysis over list (VARIABLES-list positions) with one PC
    // extraction and one rotation; returns the rotation record.
    std::int32_t records(const std::vector<std::int32_t>& variables, const std::vector<std::int32_t>& list,
                         std::int32_t extraction = 1) {
        // Two levels of indexing: with variables {2, 3, 4} and list {1, 2, 3}, list entry 3 means
        // the third VARIABLES entry, dictionary position 4, which is X3.
        FAC.FANVARS = static_cast<std::int32_t>(variables.size());
        const std::int32_t header = reserve_cells(3);
        const std::int32_t vl = reserve_cells(FAC.FANVARS);
        for (std::size_t i = 0; i < variables.size(); ++i) ws.cell(vl + i) = variables[i];
        const std::int32_t an = reserve_cells(4);
        const std::int32_t al = reserve_cells(static_cast<std::int32_t>(list.size()));
        for (std::size_t i = 0; i < list.size(); ++i) ws.cell(al + i) = list[i];
        const std::int32_t ex = reserve_cells(7);
        const std::int32_t rot = reserve_cells(7);
        ws.cell(header) = FAC.FANVARS;
        ws.cell(header + 1) = vl;
        ws.cell(header + 2) = an;
        ws.cell(an) = static_cast<std::int32_t>(list.size());
        ws.cell(an + 1) = al;
        ws.cell(an + 3) = ex;
        ws.cell(ex) = extraction;
        ws.cell(ex + 6) = rot;
        ws.cell(rot) = 1;
        FAC.FAVARHDR = header;
        FAC.FAMAXAN = static_cast<std::int32_t>(list.size());
        return rot;
    }

    // Appends a SAVE record to the rotation; returns it.
    std::int32_t save(std::int32_t rot, std::int32_t method, std::int32_t count, std::string_view root) {
        // The rootname fills cells 2 and 3, padded with blanks, and its length goes in cell 4. It
        // may have at most 8 characters, the size of the buffer.
        const std::int32_t rec = reserve_cells(8);
        ws.cell(rec) = method;
        ws.cell(rec + 1) = count;
        char name[8];
        std::memset(name, ' ', 8);
        std::memcpy(name, root.data(), root.size());
        std::memcpy(ws.bytes(rec + 2, 8), name, 8);
        ws.cell(rec + 4) = static_cast<std::int32_t>(root.size());
        // Numbers the SAVEs from 1 across the command; largest() takes this number as its slot.
        ws.cell(rec + 6) = ++FAC.FANSAVES;
        // Cell 6 of the rotation holds the first SAVE and cell 5 of a SAVE the next one. Appending
        // at the tail keeps the SAVEs in the order of the calls.
        std::int32_t* link = &ws.cell(rot + 6);
        while (*link != 0) link = &ws.cell(*link + 5);
        *link = rec;
        FAC.FASAVE = 1;
        return rec;
    }

    // Procedure-wide arrays 1, 2 (n reals), 10 and 11 (one cell per SAVE).
    void procedure_arrays() {
        // Call this after the last save(), because a later SAVE would have no slot in arrays 10
        // and 11.
        const std::int32_t n = FAC.FANVARS, s = FAC.FANSAVES;
        // Entry 0 is a filler so that the subscript equals the array number. With 3 variables and
        // 4 SAVEs, arrays 1 and 2 get 3 reals of 8 bytes, arrays 10 and 11 get 4 cells.
        const std::int32_t counts[] = {0, n, n, 0, 0, 0, 0, 0, 0, 0, s, s};
        const std::int32_t sizes[] = {0, 8, 8, 0, 0, 0, 0, 0, 0, 0, 4, 4};
        for (int k : {1, 2, 10, 11}) {
            FAC.FAWSCNT[k] = counts[k];
            FAC.FAWSSIZ[k] = sizes[k];
            ASSERT_FALSE(QNOMEM(FAC.FAWSIDX[k], 4, counts[k], sizes[k], ws));
        }
        for (std::int32_t i = 0; i < s; ++i) {
            ws.cell(FAC.FAWSIDX[10] + i) = 0;
            // A slot left at 0 stands for a SAVE that kept no score, which adds no variable.
            ws.cell(FAC.FAWSIDX[11] + i) = 0;
        }
    }
    std::int32_t& largest(std::int32_t slot) { return ws.cell(FAC.FAWSIDX[11] + slot - 1); }

    // The records the analysis driver leaves for one split group.
    void group(const std::vector<double>& means, const std::vector<double>& sds,
               const std::vector<std::vector<double>>& coefs_per_save) {
        std::int32_t pos = 0;
        FVLODN(CMNGLB.GLBWKFIL, means.data(), static_cast<std::int32_t>(means.size()), 8, pos);
        // The score file gets the position of the means alone; the standard deviations and
        // coefficients follow them in the work file in a fixed order, their positions unrecorded.
        FBWRIT(CMNGLB.GLBSCRFL, &pos, 1, 4, 0);
        FVLODN(CMNGLB.GLBWKFIL, sds.data(), static_cast<std::int32_t>(sds.size()), 8, pos);
        std::int32_t total = 0;
        std::vector<std::int32_t> counts;
        const std::int32_t m = ws.cell(ws.cell(FAC.FAVARHDR + 2));
        for (const auto& c : coefs_per_save) {
            // The number of scores follows from the length: 6 coefficients over 3 variables make 2
            // scores. An empty vector writes no coefficients but still enters a count of 0, so the
            // counts stay in step with the SAVEs.
            const std::int32_t s = static_cast<std::int32_t>(c.size()) / m;
            counts.push_back(s);
            if (s > 0) FVLODN(CMNGLB.GLBWKFIL, c.data(), static_cast<std::int32_t>(c.size()), 8, pos);
            // Adds up coefficients, not scores: two SAVEs of 2 scores over 3 variables give 12.
            total += static_cast<std::int32_t>(c.size());
        }
        FBWRIT(CMNGLB.GLBSCRFL, &total, 1, 4, 0);
        FBWRIT(CMNGLB.GLBSCRFL, counts.data(), static_cast<std::int32_t>(counts.size()), 4, 0);
    }

    void release() {
        // An index of 0 means the array was not reserved, as when a test ends without
        // procedure_arrays().
        for (int k : {1, 2, 10, 11})
            if (FAC.FAWSIDX[k] != 0) FREMEM(FAC.FAWSIDX[k], 4, FAC.FAWSSIZ[k], FAC.FAWSCNT[k], ws);
        for (std::int32_t& b : blocks) FREMEM(b, 4, 4, 1, ws);
        blocks.clear();
    }
    // The release step of the entry: merge without error, drop otherwise.
    bool finish() {
        release();
        if (!CMNGLB.GLBERRFL && !CMNGLB.GLBSTOP) {
            // The working dictionary has to be current before the scratch one is merged into it.
            CMNDIC.DICCURID = FAC.FASVDCID;
            DICRDC(ws, FAC.FASCRDIC);
        } else {
            fac_drop_score_dictionary(ws);
        }
        WCLOS2();
        // True means the command failed, so tests expect false after a merge.
        return quav::end_command(ws);
    }

    static std::vector<int> messages() { return quavtest::logged_messages(); }
    static std::vector<std::string> working_names() {
        std::vector<std::string> out;
        for (const auto& v : quav::working_dictionary().positions) out.push_back(v.name);
        return out;
    }
};
