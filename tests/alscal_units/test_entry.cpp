// The ALSCAL entry in this process: parsed option fields, the failures that
// only a short workspace or the tokenizer's failure hook reach, and an empty
// leak report after every command.
#include "fixture.h"

namespace {

// Checks the ALSCAL command at three depths: whole commands through run(), the option parse alone
// through parse(), and single steps called directly between begin() and end(). Messages come back
// as numbers in the order reported, while parsed options and problem sizes are read from the
// shared ALS record, which keeps its values after a command ends. The direct tests therefore fill
// ALS and the work arrays by hand before the call. Tests that need another working file install it
// over the ten-stimulus one before they begin a command.
class Entry : public AlscalFixture {};

TEST_F(Entry, ParsedOptionFields) {
    // A row gives the command, the messages expected in order, and the fields to read back. A
    // rejected value need not spoil its neighbour: DIMENS(0,3) reports 14636 and ends as 2 and 3,
    // while DIMENS(4,2) reports 14638 and raises the maximum to 4.
    struct Case {
        const char* text;
        std::vector<int> msgs;
        // Pointers to members let one table check different fields of ALS. The list runs parallel
        // to values: entry k of one belongs to entry k of the other, so both need the same length.
        std::vector<std::int32_t AlscalData::*> fields;
        std::vector<std::int32_t> values;
    } cases[] = {
        {"ALSCAL VARIABLES=V1 TO V10 /CRITERIA=DIMENS(3)", {}, {&AlscalData::OPTMINDM, &AlscalData::OPTMAXDM}, {3, 3}},
        {"ALSCAL VARIABLES=V1 TO V10 /CRITERIA=DIMENS(4,2)", {14638}, {&AlscalData::OPTMINDM, &AlscalData::OPTMAXDM}, {4, 4}},
        {"ALSCAL VARIABLES=V1 TO V10 /CRITERIA=DIMENS(0,3)", {14636}, {&AlscalData::OPTMINDM, &AlscalData::OPTMAXDM}, {2, 3}},
        {"ALSCAL VARIABLES=V1 TO V10 /CRITERIA=CONSTRAIN ITER(0)", {}, {&AlscalData::OPTCONST, &AlscalData::OPTITER}, {1, 0}},
        {"ALSCAL VARIABLES=V1 TO V10 /CRITERIA=ITER(-2) NOULB NEGATIVE", {14640}, {&AlscalData::OPTITER, &AlscalData::OPTNOULB}, {30, 0}},
        {"ALSCAL VARIABLES=V1 TO V10 /CRITERIA=TIESTORE(50) DIRECTIONS(3)", {}, {&AlscalData::OPTTIEST, &AlscalData::OPTDIREC}, {50, 3}},
        {"ALSCAL VARIABLES=V1 TO V10 /CONDITION=ROW", {}, {&AlscalData::OPTCONDI}, {2}},
        {"ALSCAL VARIABLES=V1 TO V10 /MODEL=INDSCAL ASCAL", {}, {&AlscalData::OPTMODEL}, {3}},
        {"ALSCAL VARIABLES=V1 TO V10 /METHOD=GEMSCAL", {}, {&AlscalData::OPTMODEL}, {5}},
        {"ALSCAL VARIABLES=V1 TO V10 /PRINT", {}, {&AlscalData::OPTPRDAT, &AlscalData::OPTPRHDR}, {1, 0}},
        {"ALSCAL VARIABLES=V1 TO V10 /PRINT=INTERMED", {14647}, {&AlscalData::OPTPRDAT}, {1}},
        {"ALSCAL VARIABLES=V1 TO V10 /PRINT=HEADER", {}, {&AlscalData::OPTPRDAT, &AlscalData::OPTPRHDR}, {0, 1}},
        {"ALSCAL VARIABLES=V1 TO V10 /PLOT", {}, {&AlscalData::OPTPLOT}, {1}},
        {"ALSCAL VARIABLES=V1 TO V10 /PLOT=ALL", {}, {&AlscalData::OPTPLOT}, {2}},
        {"ALSCAL VARIABLES=V1 TO V10 /PLOT=PIE", {14645}, {&AlscalData::OPTPLOT}, {1}},
        {"ALSCAL VARIABLES=V1 TO V10 /INPUT=ROWS(5)", {}, {&AlscalData::OPTROWS, &AlscalData::OPTNROWS}, {3, 5}},
        {"ALSCAL VARIABLES=V1 TO V10 /INPUT=ROWS(5) ACROSS", {14615}, {&AlscalData::OPTROWS, &AlscalData::OPTNROWS}, {3, 5}},
        {"ALSCAL VARIABLES=V1 TO V10 /INPUT=ROWS(0)", {14616}, {&AlscalData::OPTROWS}, {1}},
        {"ALSCAL VARIABLES=V1 TO V10 /INPUT=ROWS", {}, {&AlscalData::OPTROWS}, {1}},
        {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=INTERVAL(3)", {}, {&AlscalData::OPTLEVEL, &AlscalData::OPTDEGRE}, {1, 3}},
        {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=ORDINAL(UNTIE SIMILAR)", {}, {&AlscalData::OPTUNTIE, &AlscalData::OPTSIMIL}, {1, 1}},
        {"ALSCAL VARIABLES=V1 TO V10 /LEVEL=ORDINAL(SIMILAR", {}, {&AlscalData::OPTSIMIL}, {1}},
        {"ALSCAL VARIABLES=V1 TO V10 /SHAPE=RECTANGULAR", {}, {&AlscalData::OPTSHAPE}, {3}},
        {"ALSCAL VARIABLES=V1 TO V10 /FILE='f.csv' CONFIG", {}, {&AlscalData::OPTCONF, &AlscalData::FILEGIVN}, {2, 1}},
        {"ALSCAL VARIABLES=V1 TO V10 /FILE='f.csv' CONFIG(INITIAL)", {}, {&AlscalData::OPTCONF}, {1}},
        {"ALSCAL VARIABLES=V1 TO V10 /FILE='f.csv' CONFIG(INITIAL) CONFIG(FIXED)", {}, {&AlscalData::OPTCONF}, {1}},
        {"ALSCAL VARIABLES=V1 TO V10 /FILE='f.csv' ROWCONF COLCONF", {14610}, {&AlscalData::OPTCONF}, {2}},
        {"ALSCAL VARIABLES=V1 TO V10 /MATRIX", {}, {&AlscalData::MATRIXIN, &AlscalData::MATRXOUT}, {0, 0}},
        {"ALSCAL VARIABLES=V1 TO V10 /MATRIX=OUT(*)", {}, {&AlscalData::MATRXOUT}, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse(c.text), c.msgs);
        // parse() has already ended the command here, so this relies on ALS keeping the parsed
        // options until the next parse overwrites them.
        for (std::size_t k = 0; k < c.fields.size(); ++k) EXPECT_EQ(ALS.*(c.fields[k]), c.values[k]);
    }
    // The two criteria are judged separately: 0.01 is accepted, while 1.5 is refused with 14641
    // and the stress minimum reads 0.005.
    EXPECT_EQ(parse("ALSCAL VARIABLES=V1 TO V10 /CRITERIA=CONVERGE(0.01) STRESSMIN(1.5)"), std::vector<int>{14641});
    EXPECT_FLOAT_EQ(ALS.OPTCONVG, 0.01f);
    EXPECT_FLOAT_EQ(ALS.OPTSTRMN, 0.005f);
    EXPECT_EQ(parse("ALSCAL VARIABLES=V1 TO V10 /CRITERIA=CONVERGE(-1)"), std::vector<int>{14639});
    // The refused -1 leaves 0, not the 0.01 accepted by the parse before it.
    EXPECT_EQ(ALS.OPTCONVG, 0.0f);
    // Defaults come back with every parse.
    EXPECT_EQ(parse("ALSCAL VARIABLES=V1 TO V10"), std::vector<int>{});
    EXPECT_EQ(ALS.OPTMAXDM, 2);
    EXPECT_EQ(ALS.OPTLEVEL, 3);
    EXPECT_EQ(ALS.NVARS, 10);
    // The list is counted from 1, so the tenth and last variable is at index 10.
    EXPECT_EQ(ALS.VARLIST[10], 10);
}

TEST_F(Entry, TokenizerFailureAndShortWorkspace) {
    // The hook must be armed before the command begins. It spends itself on one failure: the next
    // run reports 14600 for its short workspace, not 14602 again.
    quav::tokenizer_fail_next_stack();
    EXPECT_EQ(run("ALSCAL VARIABLES=V1 TO V10"), std::vector<int>{14602});
    // The three blocks take 1,994 cells here; the case vector and little else fit.
    EXPECT_EQ(run("ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO", 600), std::vector<int>{14600});
    // 1,994 cells of 4 bytes make the 7976. The line is looked up before the run with the full
    // workspace, because that run could print the same line and hide its absence here.
    EXPECT_EQ(listing.str().find("ALSCAL requires     7976 bytes of memory.") != std::string::npos, true);
    EXPECT_EQ(run("ALSCAL VARIABLES=V1 TO V10 /LEVEL=RATIO"), std::vector<int>{});
}

TEST_F(Entry, ShortWorkspaceForTheMatrixInput) {
    // A matrix-format working file: ROWTYPE_, VARNAME_ and four variables.
    quav::DataTable t;
    for (const char* name : {"ROWTYPE_", "VARNAME_"}) {
        quav::Variable v;
        v.name = name;
        v.vtype = 8;
        t.dict.append(v);
    }
    for (int i = 1; i <= 4; ++i) {
        quav::Variable v;
        v.name = "V" + std::to_string(i);
        t.dict.append(v);
    }
    t.ncases = 4;
    // Six columns: the two text columns come first, so the distances to stimulus j stand in column
    // j + 2.
    t.columns.assign(6, std::vector<double>(4, 0.0));
    for (int i = 0; i < 4; ++i) {
        // The columns are vectors of doubles, so text has to be packed into a cell by
        // set_cell8_text instead of being assigned.
        quav::set_cell8_text(t.columns[0][static_cast<std::size_t>(i)], "PROX");
        quav::set_cell8_text(t.columns[1][static_cast<std::size_t>(i)], "V" + std::to_string(i + 1));
        // The factor (i != j) keeps the diagonal at 0. The rest is symmetric: i = 0 and j = 3 give
        // 3 + 0.5 * 3 = 4.5 in both triangles.
        for (int j = 0; j < 4; ++j) t.columns[static_cast<std::size_t>(j + 2)][static_cast<std::size_t>(i)] = std::abs(i - j) + 0.5 * (i != j) * (i + j);
    }
    quav::install_active_file(std::move(t));
    // With 20 free cells the shortage is reported as 17212 first, and 14650 follows it. Neither
    // command here names VARIABLES; the stimuli come from the matrix-format file.
    EXPECT_EQ(run("ALSCAL /LEVEL=RATIO", 20), (std::vector<int>{17212, 14650}));
    const std::vector<int> ok = run("ALSCAL /LEVEL=RATIO /CRITERIA=DIMENS(1)");
    // Just the shortage message is ruled out; other messages would not fail this run. The listing
    // line below shows that it got as far as a solution.
    EXPECT_EQ(std::count(ok.begin(), ok.end(), 17212), 0);
    EXPECT_NE(listing.str().find("Configuration derived in 1 dimensions"), std::string::npos) << listing.str();
}

TEST_F(Entry, SameCommandTwiceGivesTheSameListing) {
    run("ALSCAL VARIABLES=V1 TO V10 /CRITERIA=DIMENS(2,3)");
    const std::string first = listing.str();
    // Without clearing, the second listing would be appended to the first and the search below
    // would find the first run's text again.
    listing.str("");
    run("ALSCAL VARIABLES=V1 TO V10 /CRITERIA=DIMENS(2,3)");
    // Text before this phrase is left out of the comparison. If the phrase were absent, substr
    // would throw on npos, so two listings without it cannot pass as equal.
    EXPECT_EQ(listing.str().substr(listing.str().find("ALSCAL requires")), first.substr(first.find("ALSCAL requires")));
}

}  // namespace

namespace {

// The weights estimation alone: targets whose second dimension would need a
// negative weight for every subject lose that dimension (14686); with
// CRITERIA=NEGATIVE the negative weight stands.
TEST_F(Entry, WeightsEstimationLosesADimension) {
    const int n = 6, m = 3, r = 2;
    const double x[6][2] = {{0, 0}, {1, 2}, {2, 1}, {3, 3}, {4, 0.5}, {5, 2.5}};
    // The coordinate and weight arrays have r + 1 columns, matching MAXDIMP1 below. They are
    // stored by columns: stimulus i on dimension d is at i + n * d, subject k at k + m * d.
    std::vector<float> X(n * (r + 1)), W(m * (r + 1), 1.0f), V(n * (r + 1), 1.0f), D2(n * n * r), T(n * n * m),
        M((r + 1) * (r + 1)), Dv(8);
    for (int i = 0; i < n; ++i)
        for (int d = 0; d < r; ++d) X[static_cast<std::size_t>(i + n * d)] = static_cast<float>(x[i][d]);
    for (int k = 0; k < m; ++k)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // The targets are an exact weighted sum of squared differences, with weights k + 1
                // and -0.5 for subject k. For stimuli 0 and 1, a * a = 1 and b * b = 4, so subject
                // 0 gets 1 - 2 = -1 and subject 2 gets 3 - 2 = 1.
                const double a = x[i][0] - x[j][0], b = x[i][1] - x[j][1];
                T[static_cast<std::size_t>(i * n + j + n * n * k)] = static_cast<float>((k + 1) * a * a - 0.5 * b * b);
            }
    // The views refer to the vectors themselves: the weights are read back from W after the call.
    // The vectors must therefore outlive arr and must not be resized while it is in use.
    AlsArrays arr;
    arr.r[A_STIMCRD] = quav::View<float>(X.data(), static_cast<std::int64_t>(X.size()), true);
    arr.r[A_SUBWGTS] = quav::View<float>(W.data(), static_cast<std::int64_t>(W.size()), true);
    arr.r[A_STIWGTS] = quav::View<float>(V.data(), static_cast<std::int64_t>(V.size()), true);
    arr.r[A_WORKA] = quav::View<float>(D2.data(), static_cast<std::int64_t>(D2.size()), true);
    arr.r[A_MATFULL] = quav::View<float>(T.data(), static_cast<std::int64_t>(T.size()), true);
    arr.r[A_DIMSQ1] = quav::View<float>(M.data(), static_cast<std::int64_t>(M.size()), true);
    arr.r[A_WORKD] = quav::View<float>(Dv.data(), static_cast<std::int64_t>(Dv.size()), true);
    // No parse or setup runs in this test, so the sizes, the model and the sources of the weights
    // have to be set here before als_weights reads them.
    ALS.NSTIM = n;
    ALS.NMAT = m;
    ALS.NDIM = r;
    ALS.MAXDIMP1 = r + 1;
    ALS.MODELCD = 1;
    ALS.SUBWSRC = ALS.STIWSRC = 0;
    ALS.NEGWGTS = 0;
    begin("ALSCAL");
    const als::WeightsStatus lost = als_weights(ws, arr);
    EXPECT_FALSE(lost.ok);
    EXPECT_EQ(lost.warnings.numbers(), std::vector<std::int32_t>{14686});
    EXPECT_TRUE(messages().empty());  // the caller reports them
    for (int k = 0; k < m; ++k) {
        // With the second dimension gone, the first absorbs part of its effect. The least-squares
        // slope over these points is k + 1 - 0.5 * 315 / 1449, about 0.11 below k + 1, which is
        // why the tolerance is 0.2.
        EXPECT_NEAR(W[static_cast<std::size_t>(k)], k + 1, 0.2);  // dimension 1 keeps its weight
        // The lost weight is compared exactly: it has to be set to 0, not merely become small.
        EXPECT_EQ(W[static_cast<std::size_t>(k + m)], 0.0f);
    }
    end();
    // W is not reset and still holds 0 for the second dimension, so this call also shows that a
    // dimension lost earlier can come back.
    ALS.NEGWGTS = 1;
    begin("ALSCAL");
    const als::WeightsStatus kept = als_weights(ws, arr);
    EXPECT_TRUE(kept.ok);
    EXPECT_TRUE(kept.warnings.list.empty());
    EXPECT_TRUE(messages().empty());
    for (int k = 0; k < m; ++k) {
        EXPECT_NEAR(W[static_cast<std::size_t>(k)], k + 1, 1e-3);  // least squares recovers the weights exactly
        EXPECT_NEAR(W[static_cast<std::size_t>(k + m)], -0.5, 1e-3);
    }
    end();
}

// The same fit for the stimulus weights (AINDS, subject weights fixed at 1):
// a second dimension that every stimulus would weight negatively is lost
// (14686); with CRITERIA=NEGATIVE the weights are recovered.
TEST_F(Entry, StimulusWeightsEstimationLosesADimension) {
    const int n = 6, m = 3, r = 2;
    const double x[6][2] = {{0, 0}, {1, 2}, {2, 1}, {3, 3}, {4, 0.5}, {5, 2.5}};
    std::vector<float> X(n * (r + 1)), W(m * (r + 1), 1.0f), V(n * (r + 1), 1.0f), D2(n * n * r), T(n * n * m),
        M((r + 1) * (r + 1)), Dv(8);
    for (int i = 0; i < n; ++i)
        for (int d = 0; d < r; ++d) X[static_cast<std::size_t>(i + n * d)] = static_cast<float>(x[i][d]);
    for (int k = 0; k < m; ++k)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const double a = x[i][0] - x[j][0], b = x[i][1] - x[j][1];
                // The first weight depends on the row, so the target matrices are not symmetric:
                // (5, 0) holds 1.5 * 25 - 3.125 = 34.375, but (0, 5) holds 25 - 3.125 = 21.875.
                // The three matrices are equal.
                T[static_cast<std::size_t>(i * n + j + n * n * k)] = static_cast<float>((1 + 0.1 * i) * a * a - 0.5 * b * b);
            }
    auto view_of = [](std::vector<float>& v) {
        return quav::View<float>(v.data(), static_cast<std::int64_t>(v.size()), true);
    };
    AlsArrays arr;
    arr.r[A_STIMCRD] = view_of(X);
    arr.r[A_SUBWGTS] = view_of(W);
    arr.r[A_STIWGTS] = view_of(V);
    arr.r[A_WORKA] = view_of(D2);
    arr.r[A_MATFULL] = view_of(T);
    arr.r[A_DIMSQ1] = view_of(M);
    arr.r[A_WORKD] = view_of(Dv);
    ALS.NSTIM = n;
    ALS.NMAT = m;
    ALS.NDIM = r;
    ALS.MAXDIMP1 = r + 1;
    ALS.MODELCD = als::kAinds;
    ALS.SUBWSRC = als::kReadFixed;
    ALS.STIWSRC = als::kComputed;
    for (const std::int32_t negative : {0, 1}) {
        // Both rounds start from unit weights; otherwise the second would begin with the zeros
        // left by the first.
        std::fill(V.begin(), V.end(), 1.0f);
        ALS.NEGWGTS = negative;
        begin("ALSCAL");
        const als::WeightsStatus status = als_weights(ws, arr);
        EXPECT_EQ(status.ok, negative == 1);
        EXPECT_EQ(status.warnings.numbers(), negative == 1 ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{14686});
        EXPECT_TRUE(messages().empty());
        for (int i = 0; i < n; ++i) {
            // Without the second weight the first is the least-squares
            // slope of the targets on the squared first differences.
            double sab = 0.0, saa = 0.0;
            // The sums run over row i alone, since that row carries the weight of stimulus i, and
            // one matrix is enough because all are equal. The term j = i adds 0. For i = 0 the
            // slope is (979 - 124.625) / 979, about 0.873.
            for (int j = 0; j < n; ++j) {
                const double a = x[i][0] - x[j][0], b = x[i][1] - x[j][1];
                sab += a * a * ((1 + 0.1 * i) * a * a - 0.5 * b * b);
                saa += a * a * a * a;
            }
            const double first = negative == 1 ? 1 + 0.1 * i : sab / saa;
            EXPECT_NEAR(V[static_cast<std::size_t>(i)], first, 1e-3) << "stimulus " << i + 1;
            if (negative == 1)
                EXPECT_NEAR(V[static_cast<std::size_t>(i + n)], -0.5, 1e-3) << "stimulus " << i + 1;
            else
                EXPECT_EQ(V[static_cast<std::size_t>(i + n)], 0.0f) << "stimulus " << i + 1;
        }
        end();
    }
    // Checked after both rounds, so a change to the subject weights in either would show.
    for (int e = 0; e < m * r; ++e) EXPECT_EQ(W[static_cast<std::size_t>(e)], 1.0f);  // fixed
}

}  // namespace

namespace {

TEST_F(Entry, OrdinalPartitionOfMoreThan32767Values) {
    // Seven matrices of 100 stimuli: 34,650 values.
    quav::DataTable t;
    for (int i = 1; i <= 100; ++i) {
        quav::Variable v;
        v.name = "V" + std::to_string(i);
        t.dict.append(v);
    }
    // 700 cases of 100 variables make seven square matrices, each with 100 * 99 / 2 = 4950 values
    // below the diagonal.
    t.ncases = 700;
    t.columns.assign(100, std::vector<double>(700, 1.0));
    quav::install_active_file(std::move(t));
    // Unconditional data form one partition, so all 34,650 values count together and pass 32767.
    EXPECT_EQ(run("ALSCAL VARIABLES=V1 TO V100 /CONDITION=UNCONDITIONAL"), std::vector<int>{14657});
    // Matrix-conditional, each matrix below 32768 values: accepted by setup.
    begin("ALSCAL VARIABLES=V1 TO V100");
    // Setup works from the options in ALS, so the parse has to come first. Stopping after setup
    // checks the sizes without running the estimation.
    ALSPARSE(ws);
    AlsSizes sizes;
    ALSSETUP(ws, sizes);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(ALS.NMAT, 7);
    EXPECT_EQ(ALS.NDATA, 34650);
    EXPECT_EQ(ALS.MAXTIEBL, 1000);
    end();
}

}  // namespace

namespace {

// FILE and OUTFILE cannot name one unit through the command (every file
// reference has a unit of its own); the check is reached by presetting the
// unit that the next reference will get.
TEST_F(Entry, FileAndOutfileOnOneUnit) {
    EXPECT_EQ(parse("ALSCAL VARIABLES=V1 TO V10 /OUTFILE='a.csv'"), std::vector<int>{});
    // The unit given to this OUTFILE predicts the next one: if u were 11, the second parse would
    // get 12.
    const std::int32_t u = ALS.OUTUNIT;
    ALS.OUTUNIT = 0;
    // The preset has to survive the start of the next parse, which does not clear FILEUNIT, so
    // that the new OUTFILE unit meets an equal number and 14665 is reported.
    ALS.FILEUNIT = u + 1;
    EXPECT_EQ(parse("ALSCAL VARIABLES=V1 TO V10 /OUTFILE='b.csv'"), std::vector<int>{14665});
    // ALS is shared by the tests of this process, so the invented unit numbers are cleared before
    // another command can see them.
    ALS.FILEUNIT = 0;
    ALS.OUTUNIT = 0;
}

}  // namespace
