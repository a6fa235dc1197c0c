// Hyphenated pages as a user meets them: a selection copied across a soft hyphen, a word found and
// the index's pages of a word that is split at the end of a line; the language an EPUB book declares;
// the window's events while a dictionary loads. Real windows and keys, offscreen.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <memory>

#include "core/pages/hyphenation.h"
#include "core/pages/open_book.h"
#include "core/shell/reader_options.h"
#include "support/form_driver.h"
#include "support/program_dir.h"
#include "support/prompts_check.h"
#include "support/scripted_prompts.h"
#include "support/shelf_driver.h"
#include "support/shelf_fixture.h"
#include "support/toolbar_actions.h"
#include "support/zip_writer.h"
#include "ui/find/find_bar.h"
#include "ui/index/index_form.h"
#include "ui/pages/book_pages.h"
#include "ui/shelf/book_list_form.h"
#include "ui/shell/book_main_parts.h"

using namespace tomelet;
using namespace tomelet::testing;

namespace {

const QChar kShy(kSoftHyphen);

// The long word number `n`: four syllables, each word of the book its own.
QString longWord(int n) {
    static const char* const kParts[] = {"re",     "mark",   "able",  "con",    "sider", "ation",
                                         "hyphen", "wander", "ing",   "travel", "ler",   "together",
                                         "ness",   "ful",    "under", "stand"};
    QString word;
    for (int digit = 0; digit < 4; ++digit, n /= 16) word += QString::fromLatin1(kParts[n % 16]);
    return word;
}

// Paragraphs of English: short common words between long words that hyphenate, each long word once.
QString englishBook(int paragraphs) {
    static const char* const kSmall[] = {"the", "and", "of", "to", "that", "was", "with", "his"};
    QString text;
    int n = 0;
    for (int p = 0; p < paragraphs; ++p) {
        for (int w = 0; w < 30; ++w) text += QString::fromLatin1(kSmall[w % 8]) + u' ' + longWord(n++) + u' ';
        text += QStringLiteral("end.\r\n\r\n");
    }
    return text;
}

void press(QWidget* target, const QString& keys) {
    QVERIFY(target);
    QTest::keySequence(target, QKeySequence(keys, QKeySequence::PortableText));
    QCoreApplication::processEvents();
}

// A word of a page box that its line breaks inside, at a soft hyphen: where it starts and ends in the
// box's text (soft hyphens in), and the word itself.
struct SplitWord {
    int start = -1;
    int end = -1;
    QString word;
};

bool isLetter(QChar c) { return c.isLetter(); }

// The first word split at the end of a line of `box`, whose letters stand nowhere else in `own`.
SplitWord splitWordOn(const QPlainTextEdit* box, const QString& own) {
    const QString text = box->toPlainText();
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int l = 0; l + 1 < layout->lineCount(); ++l) {
            const QTextLine line = layout->lineAt(l);
            const int last = block.position() + line.textStart() + line.textLength() - 1;
            if (last < 0 || text[last] != kShy) continue;
            int start = last;
            while (start > 0 && (isLetter(text[start - 1]) || text[start - 1] == kShy)) --start;
            int end = last + 1;
            while (end < text.size() && (isLetter(text[end]) || text[end] == kShy)) ++end;
            const QString word = withoutSoftHyphens(text.mid(start, end - start));
            if (own.count(word) == 1) return {start, end, word};
        }
    }
    return {};
}

// A reader with a long English book open from the shelf, its pages hyphenated ("Hyphenate Words" by
// its key).
struct Reader {
    ShelfFixture shelf{{"English", "english.txt"}};
    std::unique_ptr<BookMain> main;

    // `indexed`: the book's preference file has an index, of the word "end".
    explicit Reader(ScriptedPrompts& prompts, bool indexed = false) {
        shelf.dir.write("books/english.txt", englishBook(200).toUtf8());
        if (indexed)
            shelf.dir.write("BK0.PRF",
                            shelf.dir.read("BK0.PRF").replace("Index words:\r\n", "Index words:\r\nend\r\n"));
        main = startReader(prompts);
        if (!main) return;
        onShelf(*main, [](BookListForm& form) { clickListRow(form, 0, true); });
        main->activateWindow();
        QApplication::setActiveWindow(main.get());
        QTRY_VERIFY(book().PageCount() > 6 && !book().layoutRunning());
        press(page(0), "Ctrl+Shift+H");
        QTRY_VERIFY(book().laidOutText().hyphenated && !book().layoutRunning());
        QCOMPARE(book().laidOutText().language, QString("en"));
        QCOMPARE(book().CurrentPage(), 1);
    }
    OpenBook& book() const { return parts(*main).book(); }
    QPlainTextEdit* page(int i) const { return main->findChild<QPlainTextEdit*>(QString("Page%1").arg(i)); }
    // A word split at a line's end on the left page of the spread on display.
    SplitWord split() const { return splitWordOn(page(0), book().text()); }
};

}  // namespace

class HyphenatedPagesTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { TOMELET_CHECK_PROMPTS(m_prompts); }

    // Ctrl+C copies the book's own text: the word whole, no soft hyphen, whatever the line broke at.
    void aCopyAcrossASoftHyphenIsTheBooksText() {
        Reader r(m_prompts);
        QVERIFY(r.main);
        const SplitWord split = r.split();
        QVERIFY2(split.start >= 0, "no word broken at a line's end on page 1");
        QPlainTextEdit* box = r.page(0);
        const QString text = box->toPlainText();
        // From the word before to the word after the split one.
        const int from = int(text.lastIndexOf(u' ', split.start - 2)) + 1;
        const int to = int(text.indexOf(u' ', split.end + 1));
        QTextCursor cursor(box->document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        box->setTextCursor(cursor);
        QVERIFY(cursor.selectedText().contains(kShy));
        QApplication::clipboard()->clear();
        press(box, "Ctrl+C");
        const QString copied = QApplication::clipboard()->text();
        QVERIFY(!copied.contains(kShy));
        QVERIFY(copied.contains(u' ' + split.word + u' '));
        QVERIFY2(r.book().text().contains(copied), qPrintable(copied));
    }

    // Ctrl+F finds the split word, once, and choosing it selects it on its page, soft hyphen and all.
    void findFindsASplitWordAndSelectsItOnItsPage() {
        Reader r(m_prompts);
        QVERIFY(r.main);
        const SplitWord split = r.split();
        QVERIFY2(split.start >= 0, "no word broken at a line's end on page 1");
        // From another spread, so that choosing the match has to turn back to it.
        parts(*r.main).pages().DisplayPages(5);
        press(r.page(0), "Ctrl+F");
        FindBar& bar = parts(*r.main).findBar();
        QVERIFY(bar.isVisible());
        QTest::keyClicks(bar.queryBox(), split.word);
        QTRY_VERIFY(!bar.searching());
        QCOMPARE(bar.results().count(), qsizetype(1));
        QCOMPARE(bar.results().matches()[0].page, 1);
        QTest::keyClick(bar.queryBox(), Qt::Key_Return);
        QTRY_COMPARE(r.book().CurrentPage(), 1);
        const QTextCursor selected = r.page(0)->textCursor();
        QCOMPARE(selected.selectionStart(), split.start);
        QCOMPARE(selected.selectionEnd(), split.end);
        QVERIFY(selected.selectedText().contains(kShy));
        QCOMPARE(withoutSoftHyphens(selected.selectedText()), split.word);
    }

    // The index lists the page a word stands on that is hyphenated across a line there.
    void theIndexListsThePageOfAWordHyphenatedAcrossALine() {
        Reader r(m_prompts, true);
        QVERIFY(r.main);
        const SplitWord split = r.split();
        QVERIFY2(split.start >= 0, "no word broken at a line's end on page 1");
        // Offered once the index has been renumbered after the hyphenated layout.
        QTRY_VERIFY(enabledToolbarKeys(*r.main).contains("index"));
        clickToolbar(*r.main, "index");
        IndexForm& form = parts(*r.main).indexForm();
        QVERIFY(form.isVisible());
        m_prompts.answerInput(split.word);
        QTest::mouseClick(form.command(0), Qt::LeftButton);
        QCOMPARE(form.entries().size(), 2);
        QVERIFY(form.entries().contains(split.word + " - 1"));
    }

    // An EPUB book that declares French is hyphenated by the French patterns, though its words would
    // be taken for English; the language is kept beside its text, not in the shelf's files.
    void anEpubBookIsHyphenatedInTheLanguageItDeclares() {
        ProgramDir dir;
        QVERIFY(QDir().mkpath(dir.path() + "elsewhere"));
        QString body;
        for (int p = 0; p < 40; ++p)
            body += QStringLiteral(
                "<p>The connaissance and the reconnaissance of the house with his "
                "hat, that was to be the day of the inconnaissable.</p>");
        const auto chapter = [](const QString& inner) {
            return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                   "<head><title>c</title></head><body>" +
                   inner.toUtf8() + "</body></html>";
        };
        const QByteArray epub = zipArchiveBytes({
            {"mimetype", "application/epub+zip", false},
            {"META-INF/container.xml",
             "<container xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
             "full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles>"
             "</container>"},
            {"OEBPS/content.opf",
             "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\"><metadata "
             "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Livre</dc:title>"
             "<dc:language>fr</dc:language></metadata><manifest>"
             "<item id=\"a\" href=\"one.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
             "<spine><itemref idref=\"a\"/></spine></package>"},
            {"OEBPS/one.xhtml", chapter(body)},
        });
        QVERIFY(!epub.isEmpty());
        dir.write("elsewhere/Livre.epub", epub);
        // Its text alone is guessed as English.
        QCOMPARE(guessedLanguage(body), QString("en"));

        auto main = startReader(m_prompts);
        QVERIFY(main);
        m_prompts.answerOpenFile(dir.path() + "elsewhere/Livre.epub");
        ShelfDriver driver(*main, [](BookListForm& form) {
            QTest::mouseClick(form.titleButton(2), Qt::LeftButton);
            if (form.isVisible()) form.hide();
        });
        clickToolbar(*main, "open");
        OpenBook& book = parts(*main).book();
        QTRY_VERIFY(parts(*main).state().BookIsOpen && book.PageCount() > 0 && !book.layoutRunning());
        press(main->findChild<QPlainTextEdit*>("Page0"), "Ctrl+Shift+H");
        QTRY_VERIFY(book.laidOutText().hyphenated && !book.layoutRunning());
        QCOMPARE(book.language(), QString("fr"));
        QCOMPARE(book.laidOutText().language, QString("fr"));
        // The English patterns would break the word elsewhere.
        const std::vector<qsizetype> french{7};
        QCOMPARE(Hyphenator("fr").breaksOf(u"connaissance"), french);
        QVERIFY(Hyphenator("en").breaksOf(u"connaissance") != french);
        const QString page = book.Pages()[0];
        const QString broken = QString(" connais") + kShy + "sance ";
        QVERIFY2(page.contains(broken), qPrintable(page.left(200)));
        QCOMPARE(withoutSoftHyphens(page).count(" connaissance "), page.count(broken));
        QVERIFY(!dir.read("Book.prf").contains("fr"));
    }

    // The German dictionary is large: while it loads, and the text is hyphenated, the window's events
    // turn; the pages are made once it is done.
    void theWindowsEventsTurnWhileADictionaryLoads() {
        ShelfFixture shelf{{"Deutsch", "deutsch.txt"}};
        QString text;
        for (int p = 0; p < 300; ++p)
            text += QString::fromUtf8(
                "Der Mann und die Frau sind nicht zu Hause, sie ist mit den Kindern "
                "von der Stadt gekommen und sich über die Fahrkarte gefreut.\r\n\r\n");
        shelf.dir.write("books/deutsch.txt", text.toUtf8());
        ReaderOptions(ReaderOptions::defaultPath()).set(ReaderOptions::Option::HyphenateWords, true);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        QVERIFY(parts(*main).options().isOn(ReaderOptions::Option::HyphenateWords));
        OpenBook& book = parts(*main).book();
        // Counts the turns of the event loop while the layout runs and its text is not hyphenated yet.
        int turns = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (book.layoutRunning() && !book.laidOutText().hyphenated && book.PageCount() == 0) ++turns;
        });
        tick.start();
        onShelf(*main, [](BookListForm& form) { clickListRow(form, 0, true); });
        QTRY_VERIFY(book.laidOutText().hyphenated && !book.layoutRunning() && book.PageCount() > 0);
        tick.stop();
        QCOMPARE(book.laidOutText().language, QString("de"));
        QVERIFY2(turns > 0, "the window's events did not turn while the German dictionary loaded");
        QVERIFY(book.Pages()[0].contains(QString("Fahr") + kShy + "karte"));
    }

private:
    ScriptedPrompts m_prompts;
};

QTEST_MAIN(HyphenatedPagesTest)
#include "hyphenated_pages_test.moc"
