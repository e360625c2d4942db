// Messages that ALSCAL's computing routines find and hand back to their
// caller, who reports them where they belong in the listing.  A routine that
// computes prints nothing and reports nothing: it lists each message (number,
// class and severity as ERROR takes them) with the place it belongs to, a
// number of the caller's own (the step of a table, the partition in hand);
// the caller reports each place's messages when its listing reaches it.
#pragma once

#include <cstdint>
#include <vector>

namespace als {

// Message numbers the computing routines hand back.
enum Message : std::int32_t {
    kMsgSingular = 14656,          // a normal matrix is singular
    kMsgModelIndscalOne = 14690,   // INDSCAL or GEMSCAL with one matrix: EUCLID
    kMsgModelAindsOne = 14691,     // AINDS with one matrix: ASCAL
    kMsgUnconditionalOne = 14692,  // unconditional data in one matrix: matrix conditional
    kMsgModelSymmetric = 14693,    // ASCAL or AINDS of symmetric data
    kMsgRowSymmetric = 14694,      // row-conditional symmetric data
    kMsgRowAsymmetricModel = 14695,  // row-conditional data in ASCAL or AINDS
    kMsgDimensions = 14666,        // more dimensions than the stimuli allow (or none)
    kMsgOneDimension = 14697,      // one dimension in a weighted model
    kMsgDimensionLost = 14686,     // a dimension lost all its weight
    kMsgUndefinedStress = 17227,   // the stress of a partition is undefined
};

struct Warning {
    std::int32_t number = 0, cls = 1, severity = 3, place = 0;
};

// The messages of one call, in the order they were found.
struct Warnings {
    std::vector<Warning> list;

    void add(std::int32_t number, std::int32_t cls, std::int32_t severity, std::int32_t place = 0) {
        list.push_back({number, cls, severity, place});
    }
    // The message numbers in order (all, or one place's).
    std::vector<std::int32_t> numbers() const;
    std::vector<std::int32_t> numbers(std::int32_t place) const;
    // Reports the messages of one place, in order; report() all of them.
    // The undefined stress (17227) is not reported while the host's switch
    // GLB01F4 is on.
    void report(std::int32_t place) const;
    void report() const;
};

}  // namespace als
