// What the main of every test program does. CTest runs one process per test file, so the
// per-process costs (the sanitizers' start and leak check, an Xvfb server, the software
// renderer's load) are paid once a file rather than once a case:
//   --tavora_test_file=tests/<folder>/<name>_test.cpp  runs only the cases defined in that file
//   --tavora_case_time_limit=<seconds>                 ends the process, naming the case, when
//                                                      one case (or the set-up before the first,
//                                                      or the ending after the last) takes longer
// Without them the program runs like any GoogleTest program (--gtest_filter and all).
#pragma once

namespace TestSupport {

int runTestProgram(int argc, char** argv);

}  // namespace TestSupport
