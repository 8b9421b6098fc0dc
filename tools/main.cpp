/*
 * Hands the command line to shelfdb_main and returns its exit code.
 */
#include "tools/shelfdb.h"

int main(int argc, char** argv) { return shelfdb_main(argc, argv); }
