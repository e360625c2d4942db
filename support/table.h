// The column-blocked table printer of the procedures' printers:
// quav::print_column_blocks with its layout hooks, the pagers
// (titled_pager, plain_pager), print_table_title, and the running headings
// of a page title (show_running_headings).  They live in the host
// (host/table.h), whose own printers use them too; this header is the name
// the procedures include.
#pragma once

#include "support/printline.h"
#include "host/table.h"
