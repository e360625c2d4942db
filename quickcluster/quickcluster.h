// The QUICK CLUSTER command: k-means clustering of the active cases.
//
// The entry reads the command, reserves its storage, finds the initial
// centres (from the cases, from INITIAL or from a centre file), iterates the
// centres split group by split group, classifies the cases in a final pass
// with the printed tables, the new variables and the centre file, and
// releases everything.  The routines below share the data block of data.h.
#pragma once

#include <cstdint>

#include "host/workspace.h"
#include "quickcluster/codes.h"
#include "quickcluster/data.h"

// Carries out one QUICK CLUSTER command.
void KMEANQ(Workspace& ws);

// ---------------------------------------------------------------------------
// Run (entry.cpp)

// Defaults, the tokenizer and the variable list.
void KMEINIT(Workspace& ws);
// Memory report and the blocks of the computation (14018 when they cannot
// be had).
void KMEALLOC(Workspace& ws);
// Releases every block, the tokenizer cursor and the FILE and OUTFILE units.
void KMEFREE(Workspace& ws);

// ---------------------------------------------------------------------------
// Parse (parse.cpp, matrix_in.cpp)

// One parse pass from the current token to the end of the command.
void KMEPARSE(Workspace& ws);
// Reads tokens until the current one is a slash or the end.
void KMESKIP(Workspace& ws, std::int32_t cursor);
// The value list of INITIAL: at most maximum values into values; count the
// number read; status 0 or a message number.
void KMEVLIST(Workspace& ws, quav::View<double> values, std::int64_t maximum, std::int64_t& count,
              std::int32_t& status);
// FILE: attaches, opens and checks the centre file.
void KMEFILE(Workspace& ws);

// ---------------------------------------------------------------------------
// Distances and initial centres (centres.cpp)

// Squared Euclidean distance of x and y (n values each) over their valid
// pairs, or the system-missing value when there is none.  Sets the
// missing-value marks of x (KMEMISSM, KMEPWDTH cells).  check kSystem: only
// system-missing values of x are missing; otherwise user-missing values of x
// too (varix gives their variables).
double KMEDIST(Workspace& ws, quav::View<const std::int32_t> varix, quav::View<std::int32_t> marks,
               quav::View<const double> x, quav::View<const double> y, std::int32_t n, kme::MissingCheck check);
// Smallest Euclidean distance between two of the k centres (0 for k = 1;
// system-missing when no pair has a common valid variable).
double KMEMINDC(Workspace& ws, quav::View<const double> centres, std::int32_t k, std::int32_t n);
// Reads the rest of the split group; count := its valid cases.  With saving
// every case read gets system-missing new variables.  Returns false when the
// read met the end of the cases before any case.
bool KMECOUNT(Workspace& ws, bool saving, std::int64_t& count);
// Reads the rest of the split group.
void KMEGSKIP(Workspace& ws);
// Initial centres from the cases of each split group.
void KMESTART(Workspace& ws);
// Split-group counting and the storage of the iterations.
void KMESPLIT(Workspace& ws);

// ---------------------------------------------------------------------------
// Iteration and classification (iterate.cpp)

// One pass over the cases; done is read (set: the final pass) and written.
void KMEITER(Workspace& ws, bool& done);
// Releases what the passes keep from pass to pass (the rooms of the runs of
// cases and the threads).
void KMEPASSFR();
// Largest coordinate change of any centre (maximum norm over valid pairs).
double KMEMAXCH(Workspace& ws, quav::View<const double> old_centres, quav::View<const double> new_centres,
                std::int32_t k, std::int32_t n);

// ---------------------------------------------------------------------------
// Listing layout and tables (print.cpp, print_tables.cpp)

void KMETITLE();
void KMEBUFRS(const char* text, std::int32_t length);
void KMEFLUSH(bool first);
void KMEPAGE(std::int32_t n);
void KMERULE();
// The page check: a new page begun by LINECT(n) gets the title.
void KMELINES(std::int32_t n);
// x written left-justified into text (width characters); length := the
// characters written.
void KMEFMTR(double x, char* text, std::int32_t width, std::int32_t decimals, std::int32_t& length);
// Centre table: initial or final centres; the title of an initial table
// says when they came from FILE or INITIAL.
void KMECTAB(Workspace& ws, std::int32_t n, std::int32_t k, quav::View<const double> centres, kme::CentreSource source,
             kme::CentreTable kind);
void KMEDTAB(Workspace& ws, std::int32_t n, std::int32_t k, quav::View<const double> centres, quav::View<double> cdist);
void KMEANOVA(Workspace& ws, std::int32_t n, std::int32_t k, std::int32_t pwidth, quav::View<const double> centres,
              quav::View<const double> vwgt, quav::View<double> q, quav::View<double> t, quav::View<double> between);
void KMENTAB(std::int64_t missing, std::int32_t k, quav::View<const double> counts, quav::View<const double> weights);
void KMEHIST(std::int32_t k, quav::View<const double> history, double minimum);
// The iteration messages of a group that converged or stopped.
void KMEITMSG(bool converged, double change);

// ---------------------------------------------------------------------------
// Case listing and saved variables (print_caselist.cpp)

// The headings at the first case of a group in the final pass.
void KMECLHDR(Workspace& ws);
// One listing line and the saved values of the current case.
void KMECLCAS(Workspace& ws, double cluster, double distance);
// The note on the saved variables.
void KMESAVNT();

// ---------------------------------------------------------------------------
// Centre file (matrix_out.cpp, matrix_in.cpp)

// Writes the current split group's k centres (and, in the first group, the
// file's dictionary).
void KMEWRCTR(Workspace& ws, std::int32_t n, std::int32_t k, quav::View<const double> centres);
// Reads the next k centres of the current split group; allow_missing for a
// group that is skipped.  Reports 14030, 14031, 14032, 14020.
void KMEFRDC(Workspace& ws, quav::View<double> centres, std::int32_t n, bool allow_missing);
