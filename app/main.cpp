#include "app/program.h"

int main(int argc, char** argv) { return quav::run_program(argc, argv); }
