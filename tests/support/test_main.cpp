// The main of test programs that need nothing around their cases.
#include "tests/support/TestProgram.h"

int main(int argc, char** argv) { return TestSupport::runTestProgram(argc, argv); }
