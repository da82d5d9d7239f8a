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

# tavora_test_suite(NAME <target> DIRECTORY <dir> DEPENDS ... [LABELS ...])
# One GoogleTest program per test folder, made of every *_test.cpp in it, with
# the cases registered in CTest one by one.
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
  target_compile_definitions(${ARG_NAME} PRIVATE
    TAVORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TAVORA_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    TAVORA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # TIMEOUT (seconds) replaces the test command's default for suites whose tests wait
  # on their own deadlines: it must stay above the longest sum of those deadlines, so
  # that a slow machine gets the test's own message instead of a bare kill.
  set(timeout "")
  if(ARG_TIMEOUT)
    set(timeout TIMEOUT ${ARG_TIMEOUT})
  endif()
  # NO_PRETTY_VALUES: CTest names carry the case's name, not a dump of its bytes
  # (which would include padding and differ from build to build).
  gtest_discover_tests(${ARG_NAME}
    NO_PRETTY_VALUES
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    PROPERTIES LABELS "${ARG_LABELS}" ${timeout}
    DISCOVERY_TIMEOUT 60)
endfunction()
