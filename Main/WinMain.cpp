/*
 * Passes the command line to Framework::RunProgram, whose result becomes the exit code.
 */
#include "Main/Entry.h"

int main(int argc, char** argv) {
    return Framework::RunProgram(argc, argv);
}
