// RELIABILITY's matrix materials in the run.  Reading and writing the rows
// are not available yet: a command that asks for them is refused before
// any pass.
#include "reliability/relmatrix.h"

#include "host/blocks.h"
#include "host/matrix.h"
#include "host/messages.h"
#include "reliability/reldata.h"

void rel_matrix_begin(Workspace&, RelMatrixRun&, double*) {
    if (REL.RELMATIN || REL.RELMATOU) ERROR(11987, 2, 3);
}
void rel_matrix_group_sds(RelMatrixRun&, const double*) {}
void rel_matrix_read_group(Workspace&, RelMatrixRun&, double*, std::int32_t, bool& skip) {
    skip = true;
    CMNGLB.GLBEOMAT = 1;
}
void rel_matrix_write_group(Workspace&, RelMatrixRun&, const double*) {}
void rel_matrix_end(Workspace&, RelMatrixRun&) {}
void rel_matrix_close(Workspace& ws) {
    if (REL.RELMATIN) MTXCLI(ws);
    if (REL.RELMATOU) {
        MTXCLS(ws);
        if (CMNMTX.MTXACTIV && !CMNGLB.GLBERRFL) MTXNDI(ws);
    }
}
