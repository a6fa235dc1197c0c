/*
 * Checks that settings outlast the object that set them. The tests of keeping write through one
 * ReaderOptions object and read through a later one on the same path, so they see what reached the
 * file and not what an object remembers. They work on files in a temporary directory of their own,
 * while the test of the default path changes an environment variable of the process and puts it
 * back.
 */
#include "core/shell/reader_options.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/test_files.h"

namespace tomelet {
namespace {

using Option = ReaderOptions::Option;

TEST(ReaderOptions, EveryOptionIsOffUntilTurnedOnAndKeptInTheSettingsFile) {
    QTemporaryDir dir;
    // The folder tomelet is not made here: saving has to work where the directory of the settings
    // file does not exist yet.
    const QString path = dir.path() + "/tomelet/tomelet.conf";
    {
        ReaderOptions options(path);
        for (Option option : {Option::JoinWrappedLines, Option::JustifyLines, Option::OpenWhereLeftOff})
            EXPECT_FALSE(options.isOn(option));
        options.set(Option::JustifyLines, true);
    }
    ReaderOptions again(path);
    EXPECT_TRUE(again.isOn(Option::JustifyLines));
    EXPECT_FALSE(again.isOn(Option::JoinWrappedLines));
    EXPECT_FALSE(again.isOn(Option::OpenWhereLeftOff));
    // This fixes the entry's spelling in the file; under another name, settings already saved
    // would no longer be found.
    EXPECT_TRUE(readBytes(path).contains("justifyLines=true"));
}

// The find bar's options start as a reader without them finds (diacritics ignored, the rest off),
// and each is kept on its own for the next start.
TEST(ReaderOptions, KeepsTheFindOptions) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/tomelet/tomelet.conf";
    EXPECT_EQ(ReaderOptions(path).findOptions(), FindOptions{});
    EXPECT_TRUE(ReaderOptions(path).findOptions().ignoreDiacritics);
    // Any two members take all four on/off combinations over these rows, so one saved under
    // another's key shows up.
    const FindOptions cases[] = {
        {true, false, true}, {false, true, true}, {false, false, false}, {true, true, false}};
    for (const FindOptions& kept : cases) {
        ReaderOptions(path).setFindOptions(kept);
        EXPECT_EQ(ReaderOptions(path).findOptions(), kept);
    }
    EXPECT_TRUE(readBytes(path).contains("ignoreDiacritics=false"));
}

TEST(ReaderOptions, TellsAChangeOnlyWhenThereIsOne) {
    QTemporaryDir dir;
    ReaderOptions options(dir.path() + "/tomelet.conf");
    int told = 0;
    QObject::connect(&options, &ReaderOptions::changed, [&](Option option, bool on) {
        ++told;
        EXPECT_EQ(option, Option::JoinWrappedLines);
        // The first signal must say on and the second off.
        EXPECT_EQ(on, told == 1);
    });
    options.set(Option::JoinWrappedLines, true);
    // Sets the value it already has, so it sends no signal: three calls, two signals.
    options.set(Option::JoinWrappedLines, true);
    options.set(Option::JoinWrappedLines, false);
    EXPECT_EQ(told, 2);
}

TEST(ReaderOptions, KeepsALastPlaceForEachBookPath) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/tomelet.conf";
    const QString odd = "/books/a=b [c]/\u00E9t\u00E9 \"d\";e.txt";  // no character of a path is a key's
    {
        ReaderOptions options(path);
        EXPECT_EQ(options.lastPlace(odd), PagePlace());
        options.setLastPlace(odd, PagePlace{16592, true, 15873});
        options.setLastPlace("/books/other.txt", PagePlace{7, false, 3});
        options.setLastPlace("/books/other.txt", PagePlace{});  // forgotten
    }
    ReaderOptions again(path);
    EXPECT_EQ(again.lastPlace(odd), (PagePlace{16592, true, 15873}));
    EXPECT_EQ(again.lastPlace("/books/other.txt"), PagePlace());
    // Differs from the odd path only by its accents, and must not find that path's place.
    EXPECT_EQ(again.lastPlace("/books/a=b [c]/ete \"d\";e.txt"), PagePlace());
}

TEST(ReaderOptions, KeepsWhereEachBookmarkWasPlaced) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/tomelet.conf";
    const QString book = "/books/war and peace [1].txt";
    {
        ReaderOptions options(path);
        EXPECT_EQ(options.bookmarkPlace(book), PagePlace());
        options.setBookmarkPlace(book, PagePlace{16592, true, 15873});
        options.setBookmarkPlace("/books/other.txt", PagePlace{7, false, 3});
        options.setBookmarkPlace("/books/other.txt", PagePlace{});  // forgotten
        options.setLastPlace(book, PagePlace{99, false, 40});       // a place of its own
    }
    ReaderOptions again(path);
    EXPECT_EQ(again.bookmarkPlace(book), (PagePlace{16592, true, 15873}));
    EXPECT_EQ(again.bookmarkPlace("/books/other.txt"), PagePlace());
    // The last place and the bookmark of one book are kept apart: 99 here, 16592 above.
    EXPECT_EQ(again.lastPlace(book).count, 99);
    EXPECT_TRUE(again.bookmarkPlace("/books/war and peace [2].txt") == PagePlace());
    // Kept in the settings file.
    EXPECT_TRUE(readBytes(path).contains("count=16592"));
}

TEST(ReaderOptions, TheSettingsFileLiesInTheXdgConfigDirectory) {
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/somewhere/config");
    // An EXPECT, not an ASSERT: the test must go on after a mismatch to put the variable back.
    EXPECT_EQ(ReaderOptions::defaultPath(), "/somewhere/config/tomelet/tomelet.conf");
    if (wasSet)
        qputenv("XDG_CONFIG_HOME", previous);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace tomelet
