// The ALSCAL data block: options as parsed, working values derived by setup,
// file and matrix-input state, the three workspace blocks and the indices of
// the 31 work arrays carved from them.  One instance (ALS, data.cpp): the
// options are reset by ALSDEFLT at the top of the parse, the run state by
// the entry before it.
#pragma once

#include <cstdint>

#include "alscal/codes.h"
#include "host/blocks.h"

struct AlscalData {
    using i32 = std::int32_t;
    using flag = blk::flag;

    // Run state.
    i32 DATAPOS = 0, INITPOS = 0, WKFILPOS = 0, NCASERD = 0, LISTUNIT = 0, LINESLFT = 0;
    i32 NEGSLOPE = 0;
    i32 FILEUNIT = 0, FILENVAR = 0, FILENCAS = 0, FILEINF3 = 0, FILEINF4 = 0, FILERECL = 0;
    i32 FILEDIC = 0, FILEKIND = 0, FILEBUF = 0;
    i32 OUTUNIT = 0, OUTDICID = 0;
    i32 FILEVARS[8] = {};
    // Dictionary index of DIMENS_ in the FILE= file, 0 when it has none: with
    // it, only the records of the dimensionality in hand are read.
    i32 FILEDIMS = 0;
    flag PAGEUSED = 0, NOVARLST = 0, MATSPLIT = 0, MATRIXIN = 0, MATRXOUT = 0;
    i32 VNAMEVAR = 0, SAVDICID = 0, VARSPOS = 0;
    i32 MXBLK1 = 0, MXBLK1N = 0, MXBLK2 = 0, MXBLK2N = 0, MXBLK3 = 0, MXBLK3N = 0;
    i32 SAVNSPLT = 0;
    i32 SAVSPLVR[9] = {};  // [k], k = 1..8
    flag MISSINCL = 0;
    i32 NVARS = 0;
    i32 VARLIST[101] = {};  // [k], k = 1..100

    // Options as parsed.
    i32 FILEGIVN = 0, OPTCOLCF = 0, OPTCONF = 0, OPTSUBJW = 0, OPTSTIMW = 0;
    i32 OPTROWS = 1, OPTNROWS = 0, OPTSHAPE = 1, OPTLEVEL = 3, OPTDEGRE = 1, OPTUNTIE = 0, OPTSIMIL = 0;
    i32 OPTCONDI = 1, OPTMODEL = 1, OPTNEGAT = 0, OPTMINDM = 2, OPTMAXDM = 2, OPTDIREC = 0, OPTITER = 30;
    i32 OPTNOULB = 0, OPTCONST = 0, OPTTIEST = 0;
    float OPTCONVG = 0.001f, OPTSTRMN = 0.005f, OPTCUTOF = 0.0f;
    i32 OPTPRDAT = 0, OPTPRHDR = 0, OPTPRINT = 0, OPTPLOT = 0, OPTOUTFL = 0;

    // Work blocks and array cells (1-based position in the block after setup,
    // workspace cell index after ALSALLOC).
    i32 REALBLK = 0, INTBLK = 0, ORDBLK = 0;
    i32 ARR[A_COUNT + 1] = {};
    i32 ARRN[A_COUNT + 1] = {};  // elements of each array

    // Working values.
    i32 NOFFDIAG = 0, NDIMRUNS = 0, NVALMAT = 0, PRDATA = 0, NEGWGTS = 0, SAVEOUT = 0, PLOTS = 0;
    i32 CONDTNL = 0, NDIM = 0, MAXDIM = 0, MAXDIMSQ = 0, MAXDIMP1 = 0, MAXITER = 0, SQSCALED = 0;
    i32 NCATEG = 0, NSTIM = 0, NMAT = 0, LEVELCD = 0, TIESCD = 0, CONDCD = 0, DEGREE = 0, NDATA = 0;
    i32 NSTIMSQ = 0, NSQTOT = 0, INTERCPT = 0, SHAPECD = 0, MODELCD = 0, MAXTIEBL = 0, NPRESENT = 0;
    i32 NCOLS = 0, CONFSRC = 0, SUBWSRC = 0, STIWSRC = 0, COLCSRC = 0, ITERNO = 0, GEMFLAG = 0;
    float BIGREAL = 9.0e20f, CONVCRIT = 0.0f, SSTRPREV = 0.0f, SSTRESS = 0.0f, SSTRRSQ = 0.0f;

    // The shape code as read (rectangular data keep 4 or 5 here while CONSTRAIN
    // lowers SHAPECD for the phases after each group's data input).
    i32 READSHAP = 0;
    // Rows of one data matrix (setup's count).
    i32 NROWS = 0;
    // Smallest dimensionality after setup.
    i32 MINDIM = 0;
    // Final-mode switch of the optimal scaling (the fit's last call).
};

extern AlscalData ALS;

// Resets the options to their defaults (the first step of the parse).
void ALSDEFLT();

// Block sizes that setup returns.
struct AlsSizes {
    std::int32_t real = 0, integer = 0, order = 0;
};

// Every model of MODEL is built: GEMSCAL runs as INDSCAL (GEMFLAG set) and
// then fits each subject's own directions (gemscal.h).
