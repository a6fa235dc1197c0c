#pragma once

// The shared corpus of real books lies beside the checkout (../shared/corpus). A clone of the project
// alone has none: the tests that read it skip, and every other test runs.
//
// A test that needs the corpus calls SKIP_WITHOUT_CORPUS() first and has "Corpus" in its suite or test
// name; CTest labels exactly those tests "corpus" (tests/CMakeLists.txt), and the macro fails a test
// whose name does not say so.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QString>
#include <string>

namespace tomelet {

inline QString corpusDir() { return QStringLiteral(TOMELET_CORPUS_DIR); }

inline bool corpusIsPresent() { return QFileInfo(corpusDir()).isDir(); }

// Whether the running test's full name marks it as one that needs the corpus.
inline bool runningTestIsNamedCorpus() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return test &&
           (std::string(test->test_suite_name()) + "." + test->name()).find("Corpus") != std::string::npos;
}

}  // namespace tomelet

#define SKIP_WITHOUT_CORPUS()                                                                           \
    do {                                                                                                \
        if (!::tomelet::runningTestIsNamedCorpus())                                                     \
            FAIL() << "a test that reads the corpus needs \"Corpus\" in its name, for its CTest label"; \
        if (!::tomelet::corpusIsPresent())                                                              \
            GTEST_SKIP() << "the shared corpus is missing (looked for " TOMELET_CORPUS_DIR ")";         \
    } while (false)
