#pragma once

#include <QString>
#include <QTest>

// The shared corpus of real books lies beside the checkout (../shared/corpus). A clone of the project
// alone has none: the test functions, or the data rows, that read it skip, and every other one runs.
//
// A test function that reads the corpus calls SKIP_WITHOUT_CORPUS() at its start (a data-driven one
// skips row by row). CTest runs every test function on its own and labels "corpus" the functions
// that call it (tests/qt_test_discovery.cmake reads them from the source).

namespace tomelet::testing {

// The corpus folder, without "/" at its end.
QString corpusDir();
bool corpusIsPresent();
// The one line a skipped test gives: which folder was looked for.
QString corpusMissingMessage();
// A book of the corpus's books/ folder as the reader gets it from its file (decoded, CR LF line
// breaks), read once and kept; empty when it is missing.
const QString& corpusBook(const QString& name);

}  // namespace tomelet::testing

#define SKIP_WITHOUT_CORPUS()                                              \
    do {                                                                   \
        if (!::tomelet::testing::corpusIsPresent())                        \
            QSKIP(qPrintable(::tomelet::testing::corpusMissingMessage())); \
    } while (false)
