# Writes the CTest file for one Qt Test executable; run by tomelet_discover_qt_tests after a build.
# Inputs: TEST_EXECUTABLE, TEST_SOURCE, TEST_PREFIX, TEST_ENVIRONMENT (entries joined by "|"),
# TEST_TIMEOUT, CTEST_FILE.
cmake_minimum_required(VERSION 3.25)

# The test functions, in their order, as the executable lists them.
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          "${TEST_EXECUTABLE}" -functions
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} -functions failed (${result}):\n${listing}\n${errors}")
endif()
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" entries "${listing}")
set(functions "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "\\(\\)$" "" name "${entry}")
  list(APPEND functions "${name}")
endforeach()
if(NOT functions)
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no test functions:\n${listing}")
endif()

# The functions that need the corpus: those whose body calls SKIP_WITHOUT_CORPUS(), read as the
# last "void name()" before each call.
file(READ "${TEST_SOURCE}" source)
string(REGEX MATCHALL "void[ \t\r\n]+([A-Za-z_][A-Za-z0-9_]*::)?[A-Za-z_][A-Za-z0-9_]*[ \t]*\\([ \t]*\\)|SKIP_WITHOUT_CORPUS[ \t]*\\(|EXHAUSTIVE_TEST[ \t]*\\("
       marks "${source}")
set(current "")
set(corpus_functions "")
set(exhaustive_functions "")
foreach(mark IN LISTS marks)
  if(mark MATCHES "^SKIP_WITHOUT_CORPUS")
    if(current)
      list(APPEND corpus_functions "${current}")
    endif()
  elseif(mark MATCHES "^EXHAUSTIVE_TEST")
    if(current)
      list(APPEND exhaustive_functions "${current}")
    endif()
  else()
    string(REGEX REPLACE "^void[ \t\r\n]+([A-Za-z_][A-Za-z0-9_]*::)?([A-Za-z_][A-Za-z0-9_]*).*$" "\\2" current "${mark}")
  endif()
endforeach()
foreach(name IN LISTS corpus_functions)
  if(NOT name IN_LIST functions)
    message(FATAL_ERROR "${TEST_SOURCE}: SKIP_WITHOUT_CORPUS() outside a test function (in ${name})")
  endif()
endforeach()

# A function counts as skipped when nothing of it passed or failed: initTestCase and
# cleanupTestCase are the only passes, and something was skipped.
string(REPLACE "|" ";" environment "${TEST_ENVIRONMENT}")
set(skipped "Totals: [0-2] passed, 0 failed, [1-9][0-9]* skipped")
set(content "")
foreach(name IN LISTS functions)
  set(test "${TEST_PREFIX}.${name}")
  set(label_list "")
  if(name IN_LIST corpus_functions)
    list(APPEND label_list corpus)
  endif()
  # Functions that call EXHAUSTIVE_TEST() (support/exhaustive.h) check a large cover.
  if(name IN_LIST exhaustive_functions)
    list(APPEND label_list exhaustive)
  endif()
  set(labels "")
  if(label_list)
    set(labels "LABELS [==[${label_list}]==]")
  endif()
  string(APPEND content
    "add_test([==[${test}]==] [==[${TEST_EXECUTABLE}]==] [==[${name}]==])\n"
    "set_tests_properties([==[${test}]==] PROPERTIES\n"
    "  ENVIRONMENT [==[${environment}]==]\n"
    "  TIMEOUT ${TEST_TIMEOUT}\n"
    "  SKIP_REGULAR_EXPRESSION [==[${skipped}]==]\n"
    "  ${labels})\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${content}")
