/*
 * Hands the arguments to `program::run` and returns its result.
 */
#include "Program/Program.h"

int main(int argc, char **argv) {
    return program::run(argc, argv);
}
