// Analysis records of a FACTOR command: extraction and rotation records,
// the read-back of the option-block positions into the pointer vector, and the
// release of every record.
#include <vector>

#include "factor/codes.h"
#include "factor/factor.h"
#include "host/blocks.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/workfile.h"
#include "support/linebuilder.h"

using namespace fac;

namespace {

// Cell c (1-based) of the record at index r.

// Appends rec to the chain whose head is cell head_cell of record owner, the
// records of the chain linking through their cell next_cell.
void append_to_chain(Workspace& ws, std::int32_t owner, int head_cell, int next_cell, std::int32_t rec) {
    // A zero cell marks an empty chain or its end. The walk goes to the tail, so records stay in
    // the order they were added.
    std::int32_t last = record_cell(ws, owner, head_cell);
    if (last == 0) {
        record_cell(ws, owner, head_cell) = rec;
        return;
    }
    while (record_cell(ws, last, next_cell) != 0) last = record_cell(ws, last, next_cell);
    // The cell next_cell of rec is left as it is, so the caller must have set it to 0 beforehand;
    // otherwise later walks would run past the tail.
    record_cell(ws, last, next_cell) = rec;
}

}  // namespace

void fac_link_record(Workspace& ws, std::int32_t owner, int head_cell, int next_cell, std::int32_t rec) {
    append_to_chain(ws, owner, head_cell, next_cell, rec);
}

// Remembers the current DIAGONAL and PLOT storage in the run's block list, from which FACFREAL
// releases it. A block that has neither leaves no entry.
void fac_blocks_note() {
    if (FAC.FADIAGIX == 0 && FAC.FAPAIRIX == 0) return;
    FAC.run.blocks.push_back({FAC.FADIAGIX, FAC.FAPAIRIX, FAC.FANPAIRS});
}

void FACSPEC2(quav::View<double> values, std::int32_t /*count*/) {
    values(1) = FAC.FAMINEIG;
    values(2) = FAC.FAECONV;
}

void FACSPLS2(quav::View<double> values, std::int32_t count) {
    values(1) = FAC.FARCONV;
    values(2) = FAC.FADELTA;
    // Any count other than 2 writes positions 3 to 6 as well, so the view must then hold six
    // values.
    if (count != 2)
        for (int i = 0; i < 4; ++i) values(3 + i) = FAC.FAROTPAR[i];
}

// Adds an extraction record to the current analysis and makes it the current extraction. Both
// allocations come before the linking, so a failure leaves the chain and the current indices
// untouched.
void FACSPEC(Workspace& ws, std::int32_t code, std::int32_t& error) {
    error = 0;
    if (FAC.FACURAN == 0) {  // no analysis to hang it on (only after an error)
        error = 11296;
        return;
    }
    std::int32_t rec = 0, vals = 0;
    if (QNOMEM(rec, 4, 7, 4, ws)) {
        error = 11296;
        return;
    }
    if (QNOMEM(vals, 4, 2, 8, ws)) {
        // QNOMEM takes the number of elements before their size, FREMEM the size before the
        // number: 7 cells of 4 bytes here.
        FREMEM(rec, 4, 4, 7, ws);
        error = 11296;
        return;
    }
    FACSPEC2(ws.view_r8c(vals, 2), 2);

    // Cleared before the append, because the chain walk stops only at a zero link.
    extraction_rec(ws, rec).next() = 0;
    append_to_chain(ws, FAC.FACURAN, 4, 6, rec);
    FAC.FACUREX = rec;

    extraction_rec(ws, rec).iterate() = FAC.FAITER;
    if (code > 1) FAC.FANEEDIV = 1;
    extraction_rec(ws, rec).factors() = FAC.FANFACT;
    if (code > 1) {
        const std::int32_t m = analysis_rec(ws, FAC.FACURAN).nvars();
        // At most one factor fewer than there are variables is stored: with 5 variables, a request
        // for 5 or more raises the message and stores 4. FANFACT itself keeps the requested
        // number, and code 1 skips this limit.
        if (FAC.FANFACT > m - 1) {
            ERROR(11311, 1, 2);
            extraction_rec(ws, rec).factors() = m - 1;
        }
    }
    extraction_rec(ws, rec).method() = code;
    extraction_rec(ws, rec).nvalues() = 2;
    extraction_rec(ws, rec).values_index() = vals;
    extraction_rec(ws, rec).next() = 0;
    extraction_rec(ws, rec).first_rotation() = 0;
    // The new extraction has no rotations or saves yet, so the current ones of an earlier
    // extraction must not stay in force.
    FAC.FACURROT = 0;
    FAC.FACURSAV = 0;
}

// Adds a rotation record to the current extraction. If there is none, FACSPEC first creates one
// with code 1 and its error is passed on; that extraction stays linked even if the rotation's own
// allocation then fails.
void FACSPLST(Workspace& ws, std::int32_t code, std::int32_t& error) {
    error = 0;
    if (FAC.FACUREX == 0) {
        FACSPEC(ws, 1, error);
        if (error != 0) return;
    }
    std::int32_t rec = 0, vals = 0;
    if (QNOMEM(rec, 4, 7, 4, ws)) {
        error = 11227;
        return;
    }
    // Code 5 also stores the four FAROTPAR values after the two common ones, hence 6 instead of 2.
    const std::int32_t count = code == 5 ? 6 : 2;
    if (QNOMEM(vals, 4, count, 8, ws)) {
        FREMEM(rec, 4, 4, 7, ws);
        error = 11227;
        return;
    }
    FACSPLS2(ws.view_r8c(vals, count), count);

    rotation_rec(ws, rec).next() = 0;
    append_to_chain(ws, FAC.FACUREX, 7, 6, rec);
    FAC.FACURROT = rec;

    rotation_rec(ws, rec).method() = code;
    rotation_rec(ws, rec).kaiser() = FAC.FAKAISER;
    rotation_rec(ws, rec).iterate() = FAC.FAITER;
    rotation_rec(ws, rec).nvalues() = count;
    rotation_rec(ws, rec).values_index() = vals;
    rotation_rec(ws, rec).next() = 0;
    rotation_rec(ws, rec).first_save() = 0;
    FAC.FACURSAV = 0;
}

// Reads one 4-byte cell per analysis from the start of the scratch file, in analysis order, so
// entry k belongs to analysis k.
void FACPVCHK(quav::View<std::int32_t> pointer_vector, std::int32_t& status, std::int32_t& error) {
    error = 0;
    FRWIND(CMNGLB.GLBSCRFL);
    // Zeroing first gives the unread entries a defined value: if the second of three reads fails,
    // entries 2 and 3 are 0.
    for (std::int32_t k = 1; k <= FAC.FANANAL; ++k) pointer_vector(k) = 0;
    for (std::int32_t k = 1; k <= FAC.FANANAL; ++k) {
        std::int32_t cell = 0;
        FBREAD(CMNGLB.GLBSCRFL, &cell, 1, 4, 0, status);
        if (status != 0) {
            char line[131];
            LNBEGIN(line, 131);
            LNTEXT(line, 131, "Pointer vector damaged, call QUAV Inc.");
            LNSHOW(1, 1, line, 131);
            LNBEGIN(line, 131);
            LNTEXT(line, 131, " Cur. anal. = ");
            LNINT(line, 131, k, 4);
            LNTEXT(line, 131, " Number of anal. = ");
            LNINT(line, 131, FAC.FANANAL, 4);
            LNTEXT(line, 131, " IOPWF = ");
            LNINT(line, 131, CMNGLB.GLBSCRFL, 6);
            LNSHOW(1, 1, line, 131);
            LINECT(2);
            error = 11222;
            ERROR(11222, 2, 3);
            return;
        }
        pointer_vector(k) = cell;
    }
}

// Releases the tree from the top down: analyses, their extractions, their rotations and their
// saves. Indices, lengths and links are copied out of a record before it is freed, since its cells
// can't be read afterwards.
void FACFREAL(Workspace& ws, quav::View<const std::int32_t> /*pointer_vector*/, std::int32_t& pointer_vector_index) {
    if (FAC.FAVARHDR != 0) {
        std::int32_t list = var_header(ws, FAC.FAVARHDR).list_index();
        std::int32_t analysis = var_header(ws, FAC.FAVARHDR).first_analysis();
        FREMEM(list, 4, 4, FAC.FANVARS, ws);
        FREMEM(FAC.FAVARHDR, 4, 4, 3, ws);
        FAC.FAVARHDR = 0;

        while (analysis != 0) {
            // The current indices follow the walk and are all cleared once it ends.
            FAC.FACURAN = analysis;
            std::int32_t alist = analysis_rec(ws, analysis).list_index();
            const std::int32_t m = analysis_rec(ws, analysis).nvars();
            const std::int32_t next_analysis = analysis_rec(ws, analysis).next();
            std::int32_t extraction = analysis_rec(ws, analysis).first_extraction();
            FREMEM(alist, 4, 4, m, ws);
            FREMEM(analysis, 4, 4, 4, ws);

            while (extraction != 0) {
                FAC.FACUREX = extraction;
                std::int32_t vals = extraction_rec(ws, extraction).values_index();
                const std::int32_t nvals = extraction_rec(ws, extraction).nvalues();
                const std::int32_t next_extraction = extraction_rec(ws, extraction).next();
                std::int32_t rotation = extraction_rec(ws, extraction).first_rotation();
                FREMEM(vals, 4, 8, nvals, ws);
                FREMEM(extraction, 4, 4, 7, ws);

                while (rotation != 0) {
                    FAC.FACURROT = rotation;
                    std::int32_t rvals = rotation_rec(ws, rotation).values_index();
                    const std::int32_t nrvals = rotation_rec(ws, rotation).nvalues();
                    const std::int32_t next_rotation = rotation_rec(ws, rotation).next();
                    std::int32_t save = rotation_rec(ws, rotation).first_save();
                    FREMEM(rvals, 4, 8, nrvals, ws);
                    FREMEM(rotation, 4, 4, 7, ws);

                    while (save != 0) {
                        FAC.FACURSAV = save;
                        const std::int32_t next_save = save_rec(ws, save).next();
                        // A save record has no separate value block, so only its own 8 cells go.
                        FREMEM(save, 4, 4, 8, ws);
                        save = next_save;
                    }
                    rotation = next_rotation;
                }
                extraction = next_extraction;
            }
            analysis = next_analysis;
        }
        FAC.FACURAN = FAC.FACUREX = FAC.FACURROT = FAC.FACURSAV = 0;
    }

    // The DIAGONAL values and PLOT pairs of every block parsed, whether or
    // not its option block reached the work file.
    for (FactorRunState::BlockStorage& b : FAC.run.blocks) {
        FREMEM(b.diagonal, 4, 8, 0, ws);
        // Each pair takes two cells, so 3 pairs release 6.
        FREMEM(b.pairs, 4, 4, 2 * b.npairs, ws);
    }
    FAC.run.blocks.clear();
    // With both indices at 0, fac_blocks_note adds nothing until new storage is set, and a
    // repeated release finds an empty list.
    FAC.FADIAGIX = 0;
    FAC.FAPAIRIX = 0;
    FAC.FANPAIRS = 0;
    FAC.FADIAGON = 0;

    if (pointer_vector_index != 0) {
        // The length comes from FANANAL as it stands now, so that count must still match the
        // vector. Zeroing the caller's index keeps a second call from releasing it again.
        FREMEM(pointer_vector_index, 4, 4, FAC.FANANAL, ws);
        pointer_vector_index = 0;
    }
}
