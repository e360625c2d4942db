// The print line of the procedures' printers: quav::PrintLine (a line that
// holds its 255 characters), quav::PrintLineView (the same fields over a line
// held elsewhere), empty_line() and blank_line().  They live in the host
// (host/printline.h), whose own printers use them too; this header is the
// name the procedures include.
#pragma once

#include "host/printline.h"
