#pragma once

// The main window as the window benchmarks set it up: maximised, and War and Peace laid out in it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include "core/pages/open_book.h"
#include "core/shell/text_decoding.h"
#include "ui/pages/book_pages.h"
#include "ui/shell/book_main_parts.h"

namespace tomelet::bench {

// Shows `main` maximised: a window manager does it on a real display; offscreen the window takes the
// screen.
inline void showMaximised(BookMain& main) {
    main.show();
    const QRect area = main.screen() ? main.screen()->availableGeometry() : QRect(0, 0, 1600, 1000);
    main.showMaximized();
    if (QGuiApplication::platformName() == u"offscreen") main.setGeometry(area);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

// Lays War and Peace out in `main` as an open book, the book `copies` times over (32 copies are
// about 100 MB of text). False, with the benchmark told why, when the corpus is missing.
inline bool layOutWarAndPeace(BookMain& main, benchmark::State& state, int copies = 1) {
    QFile file(QStringLiteral(TOMELET_CORPUS_DIR "/books/pg2600-war-and-peace.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("War and Peace is missing: the shared corpus is not at " TOMELET_CORPUS_DIR);
        return false;
    }
    const QString book = decodeText(file.readAll());
    parts(main).RTFPage().setText(copies <= 1 ? book : book.repeated(copies));
    parts(main).state().BookIsOpen = true;
    parts(main).pages().LoadPageArray();
    return true;
}

}  // namespace tomelet::bench
