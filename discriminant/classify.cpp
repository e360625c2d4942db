// The classification pass over the active cases.  Its tables, plots and
// saved variables come with a later stage of the procedure: for now the
// pass reports that it is not made.
#include "discriminant/dsc.h"
#include "host/messages.h"

void DSCCLASS(Workspace&, const std::int32_t*, std::int32_t) { ERROR(10816, 1, 1); }
