// FACTOR's codes and slots by name: the method codes of its specification
// records, the procedure-wide, analysis and extraction array slots of its
// block tables (FAC.FAWSIDX, FAC.FAANIDX, FAC.FAEXIDX), and typed accessors
// of the analysis records (layout in factor/factor.h).
//
//   if (ex.method() == fac::Extraction::kPC) ...
//   auto loadings = fac::analysis_array(ws, fac::kAnLoadings);   // a view
//   FACLOAD(loadings, ...);                                       // kernels take views
#pragma once

#include <cstdint>

#include "factor/data.h"
#include "host/workspace.h"

namespace fac {

// Extraction methods (cell 1 of an extraction record).
enum Extraction : std::int32_t { kPC = 1, kPAF = 2, kALPHA = 3, kIMAGE = 4, kULS = 5, kGLS = 6, kML = 7 };

// Rotation methods (cell 1 of a rotation record).
enum Rotation : std::int32_t {
    kVarimax = 1,
    kEquamax = 2,
    kQuartimax = 3,
    kOblimin = 4,
    kMaxplane = 5,
    kNorotate = 6,
};

// Factor score methods (cell 1 of a SAVE record).
enum Score : std::int32_t { kREG = 1, kBART = 2, kAR = 3 };

// Missing-value treatment (FAC.FAMISSNG).
enum Missing : std::int32_t { kListwise = 1, kPairwise = 2, kMeanSub = 3 };

// True for the methods whose final statistics are sums of squared loadings.
constexpr bool reports_ss_loadings(std::int32_t method) {
    return method == kALPHA || method == kIMAGE || method == kGLS || method == kML;
}

// Procedure-wide arrays (FAC.FAWSIDX[k], cell-indexed; n = FANVARS,
// m = FAMAXAN, s = FANSAVES).
enum ProcArray : int {
    kWsMeans = 1,          // n
    kWsStdDevs = 2,        // n
    kWsCases = 3,          // n
    kWsCorrelations = 4,   // n x n of the VARIABLES list
    kWsPassSums5 = 5,      // n x n, sums of the case pass (pairwise, mean substitution)
    kWsPassSums6 = 6,      // n x n, likewise
    kWsNames = 7,          // 8-character names of the analysis variables (2m cells)
    kWsR = 8,              // packed correlations of the analysis
    kWsInverse = 9,        // packed inverse (when FANEEDIV)
    kWsScoresNow = 10,     // s: scores each SAVE writes in this split group
    kWsScoresMost = 11,    // s: the largest count of each SAVE over the groups
    kWsCaseValues = 12,    // n, a case's values
    kWsPairCounts = 13,    // packed pair counts (pairwise)
};

// Analysis arrays with a fixed role (FAC.FAANIDX[k], 8-byte-indexed; the
// others are work arrays whose role depends on the extraction).
enum AnArray : int {
    kAnEigenvalues = 2,     // m
    kAnLoadings = 3,        // m x m, by column
    kAnCommunalities = 13,  // m
    kAnWork = 19,           // m x m work matrix (reproduced correlations)
};

// Extraction arrays (FAC.FAEXIDX[k], 8-byte-indexed; f factors).
enum ExArray : int {
    kExTransform = 1,     // m x f: transformation matrix, OBLIMIN: structure matrix
    kExRotated = 2,       // m x f: rotated loadings, OBLIMIN: pattern matrix
    kExFactorCorr = 3,    // packed f x f: factor correlations (OBLIMIN)
};

// Views of the table entries.  Analysis and extraction arrays are reals in
// 8-byte units; analysis array 12 holds 32-bit integers.
inline quav::View<double> analysis_array(Workspace& ws, int k) { return ws.view_r8(FAC.FAANIDX[k], FAC.FAANCNT[k]); }
inline quav::View<std::int32_t> analysis_cells(Workspace& ws, int k) {
    return ws.view_i4_r8(FAC.FAANIDX[k], FAC.FAANCNT[k]);
}
// The first n 32-bit integers of analysis array k.
inline quav::View<std::int32_t> analysis_cells(Workspace& ws, int k, std::int32_t n) {
    return ws.view_i4_r8(FAC.FAANIDX[k], n);
}
inline quav::View<double> extraction_array(Workspace& ws, int k) {
    return ws.view_r8(FAC.FAEXIDX[k], FAC.FAEXCNT[k]);
}
// A procedure-wide array of reals (empty when not reserved).
inline quav::View<double> proc_view(Workspace& ws, int k) {
    if (FAC.FAWSIDX[k] == 0) return {};
    return ws.view_r8c(FAC.FAWSIDX[k], FAC.FAWSCNT[k]);
}

// Analysis records: cell c of the record at index r is ws.cell(r + c - 1).
// A record is a view of its own cells: a cell past its end is a host
// diagnostic in a checked run, even where the next block follows.
class Record {
public:
    Record(Workspace& ws, std::int32_t index, std::int32_t ncells)
        : ws_(&ws), index_(index), cells_(ws.view_i4(index, ncells)) {}
    std::int32_t index() const { return index_; }
    bool valid() const { return index_ != 0; }

protected:
    std::int32_t& cell(int c) const { return cells_(c); }
    Workspace* ws_;
    std::int32_t index_;
    quav::View<std::int32_t> cells_;
};

// The variable-list header (3 cells, FAC.FAVARHDR).
struct VarListHeader : Record {
    static constexpr std::int32_t kCells = 3;
    VarListHeader(Workspace& ws, std::int32_t index) : Record(ws, index, kCells) {}
    std::int32_t& nvars() const { return cell(1); }
    std::int32_t& list_index() const { return cell(2); }  // one dictionary index per variable
    std::int32_t& first_analysis() const { return cell(3); }
};

// An analysis record (4 cells).
struct AnalysisRecord : Record {
    static constexpr std::int32_t kCells = 4;
    AnalysisRecord(Workspace& ws, std::int32_t index) : Record(ws, index, kCells) {}
    std::int32_t& nvars() const { return cell(1); }
    std::int32_t& list_index() const { return cell(2); }  // positions in the VARIABLES list
    std::int32_t& next() const { return cell(3); }
    std::int32_t& first_extraction() const { return cell(4); }
};

// An extraction record (7 cells).
struct ExtractionRecord : Record {
    static constexpr std::int32_t kCells = 7;
    ExtractionRecord(Workspace& ws, std::int32_t index) : Record(ws, index, kCells) {}
    std::int32_t& method() const { return cell(1); }
    std::int32_t& factors() const { return cell(2); }  // 0: by MINEIGEN
    std::int32_t& iterate() const { return cell(3); }
    std::int32_t& nvalues() const { return cell(4); }
    std::int32_t& values_index() const { return cell(5); }  // MINEIGEN, ECONVERGE (cell-indexed reals)
    std::int32_t& next() const { return cell(6); }
    std::int32_t& first_rotation() const { return cell(7); }
};

// A rotation record (7 cells).
struct RotationRecord : Record {
    static constexpr std::int32_t kCells = 7;
    RotationRecord(Workspace& ws, std::int32_t index) : Record(ws, index, kCells) {}
    std::int32_t& method() const { return cell(1); }
    std::int32_t& kaiser() const { return cell(2); }
    std::int32_t& iterate() const { return cell(3); }
    std::int32_t& nvalues() const { return cell(4); }
    std::int32_t& values_index() const { return cell(5); }  // RCONVERGE, DELTA [, 4 more]
    std::int32_t& next() const { return cell(6); }
    std::int32_t& first_save() const { return cell(7); }
};

// A SAVE record (8 cells).
struct SaveRecord : Record {
    static constexpr std::int32_t kCells = 8;
    SaveRecord(Workspace& ws, std::int32_t index) : Record(ws, index, kCells) {}
    std::int32_t& method() const { return cell(1); }
    std::int32_t& nscores() const { return cell(2); }  // 0: one per factor
    char* rootname() const { return ws_->view_text(index_ + 2, 8).data(); }
    std::int32_t& rootname_length() const { return cell(5); }
    std::int32_t& next() const { return cell(6); }
    std::int32_t& ordinal() const { return cell(7); }
    std::int32_t& largest_saved() const { return cell(8); }
};

// The records by kind, and cell c of any record (the chains' links).
inline VarListHeader var_header(Workspace& ws, std::int32_t r) { return {ws, r}; }
inline AnalysisRecord analysis_rec(Workspace& ws, std::int32_t r) { return {ws, r}; }
inline ExtractionRecord extraction_rec(Workspace& ws, std::int32_t r) { return {ws, r}; }
inline RotationRecord rotation_rec(Workspace& ws, std::int32_t r) { return {ws, r}; }
inline SaveRecord save_rec(Workspace& ws, std::int32_t r) { return {ws, r}; }
inline std::int32_t& record_cell(Workspace& ws, std::int32_t r, int c) { return ws.cell(r + c - 1); }

}  // namespace fac
