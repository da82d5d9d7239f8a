# Headers that nearly every translation unit parses; precompiling them once per
# target saves much of the build's time (TAVORA_PRECOMPILE_HEADERS=OFF to compare).
option(TAVORA_PRECOMPILE_HEADERS "Precompile the widely used standard and library headers" ON)
set(TAVORA_COMMON_HEADERS <any> <functional> <map> <memory> <optional> <string> <unordered_map> <vector>
  <nlohmann/json.hpp> <glm/glm.hpp>)

# tavora_library(NAME <target> DIRECTORY <dir> [DEPENDS ...])
# One static library per subsystem folder, made of every .cpp in it (not recursing
# into nested subsystem folders). Headers are included by path from the repo root,
# for example "engine/core/EntityManager.h".
function(tavora_library)
  cmake_parse_arguments(ARG "" "NAME;DIRECTORY" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${ARG_DIRECTORY}/*.cpp")
  if(sources)
    add_library(${ARG_NAME} STATIC ${sources})
    target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPENDS} tavora_sanitizers PRIVATE tavora_warnings)
    if(TAVORA_PRECOMPILE_HEADERS)
      target_precompile_headers(${ARG_NAME} PRIVATE ${TAVORA_COMMON_HEADERS})
    endif()
  else()
    add_library(${ARG_NAME} INTERFACE)
    target_include_directories(${ARG_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${ARG_NAME} INTERFACE ${ARG_DEPENDS} tavora_sanitizers)
  endif()
endfunction()

# tavora_test_suite(NAME <target> DIRECTORY <dir> DEPENDS ... [LABELS ...] [TIMEOUT <seconds>])
# One GoogleTest program per test folder, made of every *_test.cpp in it. Its main must be
# tests/support's (test_main, or test_main_display for windows): CTest runs it once per
# test file, named after the file ("core/EntityManager" for tests/core/EntityManager_test.cpp),
# and the program runs that file's cases in the one process. A process per case would pay
# the sanitizers' start and leak check, the Xvfb server and the software renderer's load
# seven hundred times over.
function(tavora_test_suite)
  cmake_parse_arguments(ARG "" "NAME;DIRECTORY;TIMEOUT" "DEPENDS;LABELS;EXTRA_SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${ARG_DIRECTORY}/*_test.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${ARG_NAME} ${sources} ${ARG_EXTRA_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock tavora_warnings tavora_sanitizers)
  if(TAVORA_PRECOMPILE_HEADERS)
    target_precompile_headers(${ARG_NAME} PRIVATE ${TAVORA_COMMON_HEADERS} <gtest/gtest.h>)
  endif()
  # A debug build compiles the test programs' own code without optimization: each case
  # runs once, so the optimizer (with the sanitizers' checks to optimize, most of a test
  # build's compiler time) is not paid back; the engine's code that the cases exercise
  # keeps the build's level.
  target_compile_options(${ARG_NAME} PRIVATE $<$<CONFIG:Debug>:-O0>)
  target_compile_definitions(${ARG_NAME} PRIVATE
    TAVORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TAVORA_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    TAVORA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # Each case has a time limit of its own, 300 s unless TIMEOUT says otherwise: the suites
  # whose tests wait on their own deadlines set it above the longest sum of those deadlines,
  # so that a slow machine gets the test's own message. The program enforces it and names
  # the case that ran over; CTest's limit on the whole file only catches a process that
  # could not even do that.
  set(case_limit 300)
  if(ARG_TIMEOUT)
    set(case_limit ${ARG_TIMEOUT})
  endif()
  foreach(source ${sources})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    file(RELATIVE_PATH test_name ${PROJECT_SOURCE_DIR}/tests ${source})
    string(REGEX REPLACE "_test\\.cpp$" "" test_name ${test_name})
    add_test(NAME ${test_name}
      COMMAND ${ARG_NAME} --tavora_test_file=${relative} --tavora_case_time_limit=${case_limit}
      WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
    # COST orders a run: the suites with long limits are the slow ones, and starting them
    # first keeps them from being the last test left running on one core.
    set_tests_properties(${test_name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 3600 COST ${case_limit})
  endforeach()
endfunction()
