// "Join wrapped lines": off by default, the pages of a plain-text book are made of its own text; on,
// of its joined text, and switching it lays the open book out again. The page count, the label, the
// slider and the index follow the joined pages, and a bookmark placed in one mode lands on the same
// text in the other. Real windows, offscreen.
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include "core/notes/bookmark.h"
#include "core/pages/line_joining.h"
#include "core/pages/open_book.h"
#include "core/pages/page_places.h"
#include "core/shell/reader_options.h"
#include "support/corpus.h"
#include "support/form_driver.h"
#include "support/program_dir.h"
#include "support/prompts_check.h"
#include "support/scripted_prompts.h"
#include "support/shelf_fixture.h"
#include "support/toolbar_actions.h"
#include "support/wrapped_book.h"
#include "ui/base/reader_shell.h"
#include "ui/index/index_form.h"
#include "ui/pages/book_pages.h"
#include "ui/pages/page_slider.h"
#include "ui/shelf/book_list_form.h"
#include "ui/shell/book_main_parts.h"

using namespace tomelet;
using namespace tomelet::testing;

namespace {

using Option = ReaderOptions::Option;

QString withoutEndingBreaks(QString text) {
    while (text.endsWith("\r\n")) text.chop(2);
    return text;
}

// The text of a page string: without its leading line break (but on the closing page), the gap and
// the footer.
QString pageText(const std::vector<QString>& pages, int page) {
    const QString& s = pages[static_cast<size_t>(page - 1)];
    const qsizetype lead = page == static_cast<int>(pages.size()) ? 0 : 2;
    return s.mid(lead, s.lastIndexOf("\r\n\r\n") - lead);
}

QString allPageText(const std::vector<QString>& pages) {
    QString text;
    for (int p = 1; p <= static_cast<int>(pages.size()); ++p) text += pageText(pages, p);
    return text;
}

QString withoutBlanks(QString text) {
    text.remove(u' ');
    text.remove(u'\r');
    text.remove(u'\n');
    return text;
}

// The first characters that are no blanks of page `page`: what a reader saw first on the left page.
QString firstWords(const std::vector<QString>& pages, int page) {
    return withoutBlanks(pageText(pages, page)).left(16);
}

// Whether the spread of `left` shows `words`, the first of them at least (when the words run over to
// the next spread, the spread ends with their start).
bool spreadShows(const std::vector<QString>& pages, int left, const QString& words) {
    QString spread = withoutBlanks(pageText(pages, left));
    if (left + 1 <= static_cast<int>(pages.size())) spread += withoutBlanks(pageText(pages, left + 1));
    if (spread.contains(words)) return true;
    for (qsizetype k = words.size() - 1; k >= 1; --k)
        if (spread.endsWith(words.left(k))) return true;
    return false;
}

// The pages of each spread of the index's entry for `word`, from the pages on display.
QString expectedEntry(const OpenBook& book, const QString& word) {
    QStringList runs;
    int first = 0, last = 0;
    for (int p = 1; p <= book.PageCount(); ++p) {
        if (!book.Pages()[static_cast<size_t>(p - 1)].contains(word, Qt::CaseInsensitive)) continue;
        if (first && p == last + 1) {
            last = p;
            continue;
        }
        if (first) runs << (first == last ? QString::number(first) : QString("%1-%2").arg(first).arg(last));
        first = last = p;
    }
    if (first) runs << (first == last ? QString::number(first) : QString("%1-%2").arg(first).arg(last));
    return word + " - " + runs.join(", ");
}

// A reader with one listed book, books/book.txt holding `text` (BK0.PRF, with `indexWords`).
struct ListedBook {
    ShelfFixture shelf{{"The Book", "book.txt", 5}};
    std::unique_ptr<BookMain> main;

    ListedBook(ScriptedPrompts& prompts, const QString& text, QSize size,
               const QStringList& indexWords = {}) {
        shelf.dir.write("books/book.txt", text.toUtf8());
        shelf.dir.write("BK0.PRF", crlf(bookPrfLines("The Book", shelf.bookPath(0), "BK0.PRF",
                                                     QStringLiteral("Bookmark = 0"), {}, indexWords)));
        main = startReader(prompts, size);
    }
    void start(ScriptedPrompts& prompts, QSize size) {
        main.reset();
        main = startReader(prompts, size);
    }
    void open() {
        onShelf(*main, [](BookListForm& form) { clickListRow(form, 0, true); });
        QVERIFY(parts(*main).state().BookIsOpen);
        QVERIFY(parts(*main).state().BookIsListed);
    }
    ReaderState& state() const { return parts(*main).state(); }
    OpenBook& book() const { return parts(*main).book(); }
    ReaderOptions& options() const { return parts(*main).options(); }
    // A click on the slider at `percent` of its width, as a reader would: the spread there shows.
    void clickSlider(int percent) {
        auto* slider = main->findChild<PageSlider*>("PageSlider");
        QVERIFY(slider && slider->isVisible());
        QTest::mouseClick(slider, Qt::LeftButton, {},
                          QPoint(slider->width() * percent / 100, slider->height() / 2));
    }
    // The pages' label, as "7 of 240".
    QString label() const { return main->findChild<QLabel*>("PageLabel")->text(); }
};

}  // namespace

class JoinedLinesTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { TOMELET_CHECK_PROMPTS(m_prompts); }

    // Off by default: the pages hold the book's own text, every line break of it. On, they hold its
    // joined text; off again, the same pages as before.
    void offByDefaultOnTheJoinedTextSwitchingLaysOutAgain() {
        const QString text = wrappedBook(300);
        ListedBook book(m_prompts, text, QSize(1000, 700));
        QVERIFY(book.main);
        QVERIFY(!book.options().isOn(Option::JoinWrappedLines));
        book.open();
        const std::vector<QString> own = book.book().Pages();
        const int ownCount = book.book().PageCount();
        QCOMPARE(withoutEndingBreaks(allPageText(own)), withoutEndingBreaks(text));
        QVERIFY(!parts(*book.main).book().laidOutText().joined);

        QSignalSpy started(&parts(*book.main).book(), &OpenBook::layoutStarted);
        QSignalSpy ended(&parts(*book.main).book(), &OpenBook::layoutEnded);
        book.options().set(Option::JoinWrappedLines, true);
        QCOMPARE(started.count(), 1);
        QCOMPARE(ended.count(), 1);
        const OpenBook& sBook = book.book();
        QCOMPARE(withoutEndingBreaks(allPageText(sBook.Pages())),
                 withoutEndingBreaks(joinWrappedLines(text).text));
        QVERIFY(sBook.PageCount() < ownCount);
        QCOMPARE(book.label(), QString("1 of %1").arg(sBook.PageCount()));
        QVERIFY(book.main->findChild<PageSlider*>("PageSlider")->isVisible());
        // The book keeps its own text; only its pages are joined.
        QCOMPARE(parts(*book.main).RTFPage().text(), text);
        // The slider's hint counts the joined pages: near its end, near their last.
        auto* slider = book.main->findChild<PageSlider*>("PageSlider");
        QTest::mouseMove(slider, QPoint(slider->width() - 2, slider->height() / 2));
        const int hint = book.main->findChild<QLabel*>("GotoLabel1")->text().toInt();
        QVERIFY2(hint > sBook.PageCount() * 95 / 100 && hint <= sBook.PageCount(),
                 qPrintable(QString::number(hint)));

        book.options().set(Option::JoinWrappedLines, false);
        QCOMPARE(started.count(), 2);
        QCOMPARE(book.book().Pages(), own);
        QCOMPARE(book.book().PageCount(), ownCount);
    }

    // The index's pages are those of the pages on display: words the wrap put on two lines are found
    // where the joined pages show them together.
    void theIndexFollowsTheJoinedPages() {
        ListedBook book(m_prompts, wrappedBook(300), QSize(1000, 700), {"Prince Andrew"});
        QVERIFY(book.main);
        book.open();
        IndexForm& index = parts(*book.main).indexForm();
        QTRY_COMPARE(index.indexList()->count(), 1);
        const QString own = expectedEntry(book.book(), "Prince Andrew");
        QCOMPARE(index.indexList()->item(0)->text(), own);
        book.options().set(Option::JoinWrappedLines, true);
        const QString joined = expectedEntry(book.book(), "Prince Andrew");
        QVERIFY(joined != own);
        QTRY_COMPARE(index.indexList()->item(0)->text(), joined);
    }

    // RTF books are left as they are, and so is a text that is not hard-wrapped (a paragraph to a
    // line): the option lays neither out again.
    void booksThatAreNotHardWrappedStayAsTheyAre_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QByteArray rtf = "{\\rtf1\\ansi ";
        QByteArray longLines;
        for (int i = 0; i < 400; ++i) {
            const QByteArray paragraph = "A paragraph of its own on a line of its own, " +
                                         QByteArray::number(i) +
                                         QByteArray(" and more of it").repeated(1 + i % 40);
            rtf += paragraph + "\\line\n";
            rtf += QByteArray(i % 5 ? "" : "\\par\n");
            longLines += paragraph + "\r\n\r\n";
        }
        QTest::newRow("rtf") << "book.rtf" << rtf + "}";
        QTest::newRow("a paragraph to a line") << "book.txt" << longLines;
    }
    void booksThatAreNotHardWrappedStayAsTheyAre() {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        ProgramDir dir;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        QDir(dir.path()).mkdir("books");
        dir.write("books/" + file, bytes);
        main->OpenFromOutside(dir.path() + "books/" + file);
        QVERIFY(parts(*main).state().BookIsOpen);
        QVERIFY(parts(*main).book().PageCount() > 2);
        const std::vector<QString> pages = parts(*main).book().Pages();
        QSignalSpy started(&parts(*main).book(), &OpenBook::layoutStarted);
        parts(*main).options().set(Option::JoinWrappedLines, true);
        QCOMPARE(started.count(), 0);
        QCOMPARE(parts(*main).book().Pages(), pages);
        // Laid out again for another reason, they are what they were.
        parts(*main).pages().LoadPageArray();
        QCOMPARE(parts(*main).book().Pages(), pages);
    }

    // A bookmark placed in one mode of War and Peace lands, in the other, on the spread that shows
    // the words its left-hand page ended with: after the switch (which lays the book out again at
    // the spread on display, the bookmark's) and after a restart in the other mode. Read in
    // the mode it was placed in it is the spread it was placed on.
    void warAndPeaceBookmarksLandOnTheSameTextInTheOtherMode_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("placedJoined");
        QTest::newRow("designed size, placed on wrapped lines") << QSize(618, 400) << false;
        QTest::newRow("designed size, placed joined") << QSize(618, 400) << true;
        QTest::newRow("large, placed on wrapped lines") << QSize(1600, 950) << false;
        QTest::newRow("large, placed joined") << QSize(1600, 950) << true;
    }
    void warAndPeaceBookmarksLandOnTheSameTextInTheOtherMode() {
        SKIP_WITHOUT_CORPUS();
        QFETCH(QSize, size);
        QFETCH(bool, placedJoined);
        ListedBook book(m_prompts, corpusBook("pg2600-war-and-peace.txt"), size);
        QVERIFY(book.main);
        book.options().set(Option::JoinWrappedLines, placedJoined);
        book.open();
        const int count = book.book().PageCount();
        QVERIFY(count > 100);
        for (const int share : {3, 50, 97}) {
            book.clickSlider(share);
            const int left = book.book().CurrentPage();
            QVERIFY(left > 1 && left < count);
            clickToolbar(*book.main, "bookmark");
            const std::vector<QString> placed = book.book().Pages();
            const QString words = firstWords(placed, left);
            const QString what = QString("%1 %, spread %2, \"%3\"").arg(share).arg(left).arg(words);

            // Switched: laid out again in the other mode, at the spread with the same words.
            book.options().set(Option::JoinWrappedLines, !placedJoined);
            const int landed = book.book().CurrentPage();
            QVERIFY2(landed % 2 == 1, qPrintable(what));
            QVERIFY2(spreadShows(book.book().Pages(), landed, words),
                     qPrintable(what + QString(" not on spread %1").arg(landed)));
            // Switched back: the bookmark's own mode, its own spread.
            book.options().set(Option::JoinWrappedLines, placedJoined);
            QCOMPARE(book.book().CurrentPage(), left);
            QCOMPARE(book.book().Pages(), placed);

            // Restarted in the other mode, the book opens at the same words.
            book.options().set(Option::JoinWrappedLines, !placedJoined);
            book.start(m_prompts, size);
            QVERIFY(book.main);
            QCOMPARE(book.options().isOn(Option::JoinWrappedLines), !placedJoined);
            book.open();
            QCOMPARE(book.book().CurrentPage(), landed);
            // Restarted in its own mode, at its own spread.
            book.options().set(Option::JoinWrappedLines, placedJoined);
            book.start(m_prompts, size);
            QVERIFY(book.main);
            book.open();
            QCOMPARE(book.book().CurrentPage(), left);
        }
    }

    // A bookmark kept by a reader without the option (only its count, in BK0.PRF) counts pages of
    // the book's own text: read with the option on, the pages of its own text are made up to it to
    // find its words, and the joined pages turn to them. Read with the option off it is the count.
    void aBookmarkOfAnEarlierReaderLandsOnItsTextInJoinedPages() {
        ListedBook book(m_prompts, wrappedBook(600), QSize(800, 600));
        QVERIFY(book.main);
        book.open();
        const int left = (book.book().PageCount() * 2 / 3) | 1;
        const qint64 total = bookmarkTotal(book.book().Pages(), left);
        const QString words = firstWords(book.book().Pages(), left);
        book.shelf.dir.write("BK0.PRF", crlf(bookPrfLines("The Book", book.shelf.bookPath(0), "BK0.PRF",
                                                          QString("BookMark = %1").arg(total))));
        book.open();
        QCOMPARE(book.book().CurrentPage(), left);
        QCOMPARE(book.options().bookmarkPlace(book.shelf.bookPath(0)), PagePlace());

        book.options().set(Option::JoinWrappedLines, true);
        const int landed = book.book().CurrentPage();
        QVERIFY(landed < left);
        QVERIFY2(spreadShows(book.book().Pages(), landed, words), qPrintable(words));
        // Its text is kept for the next layouts, with the count it belongs to.
        const PagePlace kept = book.options().bookmarkPlace(book.shelf.bookPath(0));
        QCOMPARE(kept.count, total);
        QVERIFY(!kept.joined);
        QVERIFY(kept.textPosition > 0);
        book.open();
        QCOMPARE(book.book().CurrentPage(), landed);
        // A new bookmark of the file (the notes form's reset, another program) is not the kept one's.
        book.shelf.dir.write("BK0.PRF", crlf(bookPrfLines("The Book", book.shelf.bookPath(0), "BK0.PRF",
                                                          QString("BookMark = %1").arg(total + 1))));
        book.options().set(Option::JoinWrappedLines, false);
        // The switch keeps the place on display; opened again, the book turns to the file's bookmark.
        QVERIFY2(spreadShows(book.book().Pages(), book.book().CurrentPage(), words), qPrintable(words));
        book.open();
        QCOMPARE(book.book().CurrentPage(), left);
    }

    // "Open where I left off" keeps its place as a bookmark does: left in one mode, the book opens
    // again in the other at the same words, and in its own mode at its own spread.
    void theLastPlaceLandsOnItsTextInTheOtherMode_data() {
        QTest::addColumn<bool>("leftJoined");
        QTest::newRow("left on wrapped lines") << false;
        QTest::newRow("left joined") << true;
    }
    void theLastPlaceLandsOnItsTextInTheOtherMode() {
        QFETCH(bool, leftJoined);
        ListedBook book(m_prompts, wrappedBook(600), QSize(800, 600));
        QVERIFY(book.main);
        book.options().set(Option::OpenWhereLeftOff, true);
        book.options().set(Option::JoinWrappedLines, leftJoined);
        book.open();
        book.clickSlider(60);
        const int left = book.book().CurrentPage();
        QVERIFY(left > 1);
        const QString words = firstWords(book.book().Pages(), left);
        m_prompts.answerMessage(MessageAnswer::Yes);
        parts(*book.main).shell().CloseCurrentBook(false);
        QVERIFY(!book.state().BookIsOpen);

        book.options().set(Option::JoinWrappedLines, !leftJoined);
        book.open();
        const int landed = book.book().CurrentPage();
        QVERIFY2(landed != left, qPrintable(QString::number(landed)));
        QVERIFY2(spreadShows(book.book().Pages(), landed, words),
                 qPrintable(words + QString(" not on spread %1").arg(landed)));
        book.options().set(Option::JoinWrappedLines, leftJoined);
        book.start(m_prompts, QSize(800, 600));
        QVERIFY(book.main);
        book.open();
        QCOMPARE(book.book().CurrentPage(), left);
    }

    // "Keep my place on a new layout": with it on, a resize and a font change lay the book out again at
    // the spread that holds the first words of the spread shown before, for a listed book and one
    // browsed; with it off they show page 1. Switching the joining keeps the place either way. The
    // index follows the new pages, and no preference file changes but for the font kept in Book.prf.
    void aNewLayoutKeepsThePlace_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<bool>("listed");
        for (const char* change : {"resize", "font", "joining"})
            for (const bool keep : {true, false})
                for (const bool listed : {true, false})
                    QTest::addRow("%s, %s, %s", change, keep ? "kept" : "not kept",
                                  listed ? "listed" : "browsed")
                        << QString(change) << keep << listed;
    }
    void aNewLayoutKeepsThePlace() {
        QFETCH(QString, change);
        QFETCH(bool, keep);
        QFETCH(bool, listed);
        const QString text = wrappedBook(600);
        ListedBook book(m_prompts, text, QSize(1000, 700), {"Prince Andrew"});
        QVERIFY(book.main);
        book.shelf.dir.write("books/loose.txt", text.toUtf8());
        book.options().set(Option::KeepPlaceOnNewLayout, keep);
        if (listed) {
            book.open();
        } else {
            m_prompts.answerOpenFile(book.shelf.dir.path() + "books/loose.txt");
            onShelf(*book.main,
                    [](BookListForm& form) { QTest::mouseClick(form.titleButton(2), Qt::LeftButton); });
            QVERIFY(book.state().BookIsOpen && !book.state().BookIsListed);
        }
        const QByteArray prf = book.shelf.dir.read("BK0.PRF");
        const QByteArray list = book.shelf.dir.read("Book.prf");
        book.clickSlider(60);
        const int left = book.book().CurrentPage();
        QVERIFY(left > 1);
        const QString words = firstWords(book.book().Pages(), left);
        const std::vector<QString> before(book.book().Pages().begin(),
                                          book.book().Pages().begin() + book.book().PageCount());

        if (change == "resize") {
            book.main->resize(760, 520);
        } else if (change == "font") {
            QTest::keySequence(book.main->findChild<QWidget*>("Page0"), QKeySequence("Ctrl++"));
        } else {
            book.options().set(Option::JoinWrappedLines, true);
        }
        QTRY_VERIFY(!book.book().layoutRunning());
        QCoreApplication::processEvents();
        const std::vector<QString> pages(book.book().Pages().begin(),
                                         book.book().Pages().begin() + book.book().PageCount());
        QVERIFY2(pages != before, "laid out as before: the test shows nothing");
        const int landed = book.book().CurrentPage();
        QCOMPARE(book.label(), QString("%1 of %2").arg(landed).arg(book.book().PageCount()));
        if (keep || change == "joining") {
            QVERIFY2(landed != 1 && landed % 2 == 1, qPrintable(QString::number(landed)));
            QVERIFY2(
                spreadShows(pages, landed, words),
                qPrintable(QString("\"%1\" of spread %2 not on spread %3").arg(words).arg(left).arg(landed)));
        } else {
            QCOMPARE(landed, 1);
        }
        if (listed) {
            IndexForm& index = parts(*book.main).indexForm();
            QTRY_COMPARE(index.indexList()->count(), 1);
            QTRY_COMPARE(index.indexList()->item(0)->text(), expectedEntry(book.book(), "Prince Andrew"));
        }
        QCOMPARE(book.shelf.dir.read("BK0.PRF"), prf);
        // The font is kept in Book.prf, as the font form keeps it.
        if (change != "font") QCOMPARE(book.shelf.dir.read("Book.prf"), list);
    }

    // The last place of War and Peace, left in one window size and mode of the joining, opens in
    // another at a spread that holds the words its left-hand page began with.
    void warAndPeaceOpensWhereItWasLeftInAnyLayout_data() {
        QTest::addColumn<QSize>("leftAt");
        QTest::addColumn<bool>("leftJoined");
        QTest::addColumn<QSize>("openedAt");
        QTest::addColumn<bool>("openedJoined");
        QTest::addColumn<int>("share");
        QTest::newRow("joined, large to small") << QSize(1200, 800) << true << QSize(618, 432) << true << 50;
        QTest::newRow("wrapped, large to small")
            << QSize(1200, 800) << false << QSize(618, 432) << false << 50;
        QTest::newRow("designed size, joined to wrapped")
            << QSize(618, 400) << true << QSize(618, 400) << false << 3;
        QTest::newRow("small to large, wrapped to joined")
            << QSize(618, 432) << false << QSize(1600, 950) << true << 80;
    }
    void warAndPeaceOpensWhereItWasLeftInAnyLayout() {
        SKIP_WITHOUT_CORPUS();
        QFETCH(QSize, leftAt);
        QFETCH(bool, leftJoined);
        QFETCH(QSize, openedAt);
        QFETCH(bool, openedJoined);
        QFETCH(int, share);
        ListedBook book(m_prompts, corpusBook("pg2600-war-and-peace.txt"), leftAt);
        QVERIFY(book.main);
        book.options().set(Option::OpenWhereLeftOff, true);
        book.options().set(Option::JoinWrappedLines, leftJoined);
        book.open();
        book.clickSlider(share);
        const int left = book.book().CurrentPage();
        QVERIFY(left > 1);
        const QString words = firstWords(book.book().Pages(), left);
        m_prompts.answerMessage(MessageAnswer::Yes);
        parts(*book.main).shell().CloseCurrentBook(false);

        book.options().set(Option::JoinWrappedLines, openedJoined);
        book.start(m_prompts, openedAt);
        QVERIFY(book.main);
        book.open();
        const int landed = book.book().CurrentPage();
        QVERIFY2(
            spreadShows(book.book().Pages(), landed, words),
            qPrintable(QString("\"%1\" of spread %2 not on spread %3").arg(words).arg(left).arg(landed)));
    }

private:
    ScriptedPrompts m_prompts;
};

QTEST_MAIN(JoinedLinesTest)
#include "joined_lines_test.moc"
