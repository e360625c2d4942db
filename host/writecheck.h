// What the files the program writes may hold: numbers.  An infinity or a
// NaN (an overflow that no procedure caught) is never written: it is written
// as missing, with host warning 111 once per command.
#pragma once

namespace quav {

// True when x may be written as it is; false (after the warning) when it is
// to be written as missing.
bool writable_number(double x);

}  // namespace quav
