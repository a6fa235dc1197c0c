#pragma once

// A test function that checks a large cover (every book in many fonts and sizes) calls
// EXHAUSTIVE_TEST() at its start. It does nothing in the test itself; CTest labels such functions
// "exhaustive" (tests/qt_test_discovery.cmake reads them from the source), so that a run where
// every test is many times slower (the AddressSanitizer build of scripts/test) can leave them out.
#define EXHAUSTIVE_TEST() \
    do {                  \
    } while (false)
