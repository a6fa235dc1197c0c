# One CTest test per test function of a Qt Test executable, found after every build by asking the
# executable itself (-functions), as gtest_discover_tests does for GoogleTest. Each test runs its
# function alone (with initTestCase and cleanupTestCase around it), is named <prefix>.<function>,
# counts as skipped when all it did was QSKIP, and is labelled "corpus" when its function calls
# SKIP_WITHOUT_CORPUS() in `source`.
#
#   tomelet_discover_qt_tests(<target> SOURCE <file> [PREFIX <name>] [ENVIRONMENT <var=value>...] [TIMEOUT <s>])

set(_TOMELET_QT_ADD_TESTS_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/qt_test_add_tests.cmake")

function(tomelet_discover_qt_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SOURCE;PREFIX;TIMEOUT" "ENVIRONMENT")
  if(NOT arg_PREFIX)
    set(arg_PREFIX "${target}")
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 1500)
  endif()
  list(JOIN arg_ENVIRONMENT "|" environment)
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_qt")
  add_custom_command(
    TARGET ${target} POST_BUILD
    BYPRODUCTS "${base}_tests.cmake"
    COMMAND "${CMAKE_COMMAND}"
            -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "TEST_SOURCE=${arg_SOURCE}"
            -D "TEST_PREFIX=${arg_PREFIX}"
            -D "TEST_ENVIRONMENT=${environment}"
            -D "TEST_TIMEOUT=${arg_TIMEOUT}"
            -D "CTEST_FILE=${base}_tests.cmake"
            -P "${_TOMELET_QT_ADD_TESTS_SCRIPT}"
    VERBATIM)
  file(WRITE "${base}_include.cmake"
    "if(EXISTS \"${base}_tests.cmake\")\n"
    "  include(\"${base}_tests.cmake\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
