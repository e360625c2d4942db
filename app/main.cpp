#include <cstdio>
#include <exception>

#include "app/program.h"

// A failure that escapes the run is still caught here, so that the unwinding
// removes every temporary file.
int main(int argc, char** argv) {
    try {
        return quav::run_program(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quav: the run was stopped: %s\n", e.what());
        return 1;
    } catch (...) {
        std::fprintf(stderr, "quav: the run was stopped by an unknown failure\n");
        return 1;
    }
}
