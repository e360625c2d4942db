// PROXIMITIES' codes by name: the measures (the stored codes of the data
// block's measure and of CLUSTER's, 1-36), the standardizations and the
// constants of the packed cells.  The values are the codes the block holds.
#pragma once

#include <cstdint>

namespace prx {

enum class Measure : std::int32_t {
    kInput = 0,  // proximities read from a matrix file
    kEuclid = 1,
    kCosine = 2,
    kPower = 3,
    kSEuclid = 4,
    kBlock = 5,
    kChebychev = 6,
    kCorrelation = 7,
    kChiSquare = 8,
    kPhiSquare = 9,
    // The binary measures.
    kRussellRao = 10,
    kSimpleMatching = 11,
    kJaccard = 12,
    kSokalSneath1 = 13,
    kDice = 14,
    kRogersTanimoto = 15,
    kSokalSneath2 = 16,
    kKulczynski1 = 17,
    kSokalSneath3 = 18,
    kKulczynski2 = 19,
    kSokalSneath4 = 20,
    kHamann = 21,
    kOchiai = 22,
    kSokalSneath5 = 23,
    kPhi = 24,
    kLambda = 25,
    kAndersonD = 26,
    kYuleY = 27,
    kYuleQ = 28,
    kBinaryEuclid = 29,
    kSize = 30,
    kPattern = 31,
    kBinarySEuclid = 32,
    kShape = 33,
    kDispersion = 34,
    kVariance = 35,
    kLanceWilliams = 36,
};

constexpr std::int32_t code(Measure m) { return static_cast<std::int32_t>(m); }
constexpr bool is_binary(Measure m) { return m >= Measure::kRussellRao && m <= Measure::kLanceWilliams; }
// True for the binary measures (codes 10-36).
constexpr bool is_binary(std::int32_t c) { return is_binary(static_cast<Measure>(c)); }

// STANDARDIZE's methods (the block's standardization code, the keyword's
// place among Z ... NONE; 0 no STANDARDIZE).
enum class Standardize : std::int32_t {
    kNone = 0,
    kZ = 1,
    kSD = 2,
    kRange = 3,
    kMax = 4,
    kMean = 5,
    kRescale = 6,
    kNoneGiven = 7,  // NONE: nothing is standardized, but STANDARDIZE was given
};

constexpr std::int32_t code(Standardize s) { return static_cast<std::int32_t>(s); }
// True for the codes that standardize the values (Z to RESCALE).
constexpr bool standardizes(std::int32_t c) { return c >= code(Standardize::kZ) && c <= code(Standardize::kRescale); }

// The subcommands by their place in PROXIMITIES' keyword table (1-10).
enum class Subcommand : std::int32_t {
    kMissing = 1, kRead, kMeasure, kPrint, kWrite, kId, kView, kStandardize, kOutfile, kMatrix,
};
constexpr std::int32_t kSubcommands = 10;
// The place of a keyword in its table.
template <class Word>
constexpr std::int32_t place(Word w) { return static_cast<std::int32_t>(w); }

// MEASURE's keywords by their place in its table: the measures (places 1-38,
// the same in CLUSTER's table), NONE and the transformations (39-43).
enum MeasureWord : std::int32_t {
    kWordEuclid = 1,
    kWordCosine = 2,
    kWordPower = 3,
    kWordMinkowski = 4,  // the power with its parameters
    kWordDefault = 5,    // squared Euclidean
    kWordSEuclid = 6,
    kWordBlock = 7,      // BLOCK .. PH2 and the binary measures: code = place - kWordOffset
    kWordPhiSquare = 11,
    kWordRussellRao = 12,
    kWordLanceWilliams = 38,
    kWordNone = 39,      // no measure: the proximities as read
    kWordRescale = 40,   // the transformations
    kWordSmooth = 41,
    kWordReverse = 42,
    kWordAbsolute = 43,
};
constexpr std::int32_t kMeasureWords = 43;
constexpr std::int32_t kWordOffset = 2;

// The measure code of a measure keyword (places 1-38).
constexpr std::int32_t measure_of_word(std::int32_t k) {
    if (k <= kWordPower) return k;
    if (k == kWordMinkowski) return code(Measure::kPower);
    if (k <= kWordSEuclid) return code(Measure::kSEuclid);
    return k - kWordOffset;
}

// STANDARDIZE's keywords by place: BY CASE, BY VARIABLE, then the methods
// Z .. NONE (code = place - kStandardOffset).
enum StandardWord : std::int32_t {
    kWordByCase = 1,
    kWordByVariable = 2,
};
constexpr std::int32_t kStandardWords = 9;
constexpr std::int32_t kStandardOffset = 2;

// The running headings of a table (the heading block's slots): the title,
// a second title line, and two lines of column heads, the last the one a
// matrix print carries onto every page.
enum Heading : int {
    kHeadingTitle = 0,
    kHeadingSubtitle = 1,
    kHeadingColumnsAbove = 2,
    kHeadingColumns = 3,
};

// The kind of the proximities (the block's sign): +1 dissimilarities
// (smaller is closer), -1 similarities.
constexpr std::int32_t kDissimilarities = +1;
constexpr std::int32_t kSimilarities = -1;

}  // namespace prx
