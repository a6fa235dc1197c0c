// Opening markup and EPUB books through the bookshelf and the offer to move or copy a book into the book
// directory, driven through the real windows with real clicks and keys.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <source_location>

#include "core/opening/book_file_size.h"
#include "core/opening/book_formats.h"
#include "core/opening/markup_conversion.h"
#include "core/pages/open_book.h"
#include "core/shell/files.h"
#include "core/shell/text_decoding.h"
#include "support/corpus.h"
#include "support/form_driver.h"
#include "support/program_dir.h"
#include "support/prompts_check.h"
#include "support/scripted_prompts.h"
#include "support/shelf_driver.h"
#include "support/shelf_fixture.h"
#include "support/toolbar_actions.h"
#include "support/zip_writer.h"
#include "ui/base/design_sizes.h"
#include "ui/base/twips.h"
#include "ui/base/wrapping_option.h"
#include "ui/opening/book_opening.h"
#include "ui/opening/move_copy_form.h"
#include "ui/shelf/book_list_form.h"
#include "ui/shell/book_main_parts.h"

using namespace tomelet;
using namespace tomelet::testing;

namespace {

// Acts on the copy-or-move offer once it shows.
struct OfferDriver : FormDriver<MoveCopyForm> {
    // The default argument for `made` is evaluated where the driver is built, so it holds the line
    // of the test and not of this constructor. With the default `Fail` an offer has to appear;
    // tests that expect none pass `Allow` and then check `acted()` themselves.
    OfferDriver(BookMain& main, std::function<void(MoveCopyForm&)> act,
                IfNeverShown ifNeverShown = IfNeverShown::Fail,
                std::source_location made = std::source_location::current())
        : FormDriver(parts(main).opening().moveCopyForm(), std::move(act), ifNeverShown, made) {}
};

// Chooses `path` through "Browse Drive" on the bookshelf; `answers` queues the answers to the
// prompts that follow the file dialog.
void browse(BookMain& main, ScriptedPrompts& prompts, const QString& path,
            const std::function<void()>& answers = {}) {
    // The queue has to be filled before the toolbar click at the end, because the shelf, the file
    // dialog and the prompts after it run their course within that click. The path goes in first,
    // then whatever `answers` adds, in the order in which the prompts come up.
    prompts.answerOpenFile(path);
    if (answers) answers();
    // Lives until the end of the function, so it covers the click that brings the shelf up. It has
    // to exist before that click.
    ShelfDriver driver(main, [](BookListForm& form) {
        QTest::mouseClick(form.titleButton(2), Qt::LeftButton);
        // A hidden shelf means the chosen file was taken and there is nothing left to do.
        // Otherwise button 4 is clicked before QFAIL, since QFAIL returns from the lambda and a
        // step after it would not run.
        if (!form.isVisible()) return;
        QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
        QFAIL("the shelf stayed up after Browse Drive");
    });
    clickToolbar(main, "open");
}

QStringList entriesOf(const QString& dir) {
    // Hidden and system entries are listed too, so a stray temporary file shows up in a
    // comparison. The list is sorted by name, which puts "dup-2.txt" before "dup.txt" as '-' sorts
    // before '.'. A directory that does not exist, or a plain file at its name, gives an empty
    // list.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

// The book's text as the reader holds it, in lines.
QStringList heldLines(BookMain& main) {
    // Empty parts are dropped, so the CR LF at the end of the text adds no last line, and blank
    // lines do not show here: "a\r\n\r\nb\r\n" gives two lines, "a" and "b". Tests that care about
    // blank lines compare the file's bytes.
    return parts(main).RTFPage().text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Holds one of each thing the conversion has to deal with: a title, a style sheet, a comment, an
// inline element, an entity and a blank line between paragraphs. Its line ends are LF alone; the
// data rows derive the other line ends from it by replacement.
const QByteArray kMarkup =
    "<html>\n<head><title>T</title>\n<style type=\"text/css\">\nbody { margin: 0 }\np { text-indent: 1em }\n"
    "</style>\n</head>\n<body>\n<!-- a comment -->\n<p>Hello <b>world</b> &amp; all</p>\n\n<p>Second</p>\n"
    "</body>\n</html>\n";
// What kMarkup has to become: the title is the first line, the style sheet and the comment are
// gone, `<b>` does not break its line, `&amp;` is a single '&', and the blank source line leaves
// no trace. The line ends are CR LF whatever the markup used.
const QByteArray kMarkupText = "T\r\nHello world & all\r\nSecond\r\n";

// A program directory with a folder of books outside the book directory.
struct Setting {
    // Tests build their Setting before the reader, so the reader is destroyed first, in reverse
    // order of declaration, while this object still stands.
    ProgramDir dir;
    // Ends in a slash, so a file name can be appended to it directly.
    QString elsewhere;

    // Makes the outside folder and leaves the book directory alone. Tests that need it there make
    // it themselves, and others put a plain file at its name to make writing into it fail.
    Setting() {
        elsewhere = dir.path() + "elsewhere/";
        QDir().mkpath(elsewhere);
    }
    // Writes the bytes under the outside folder and returns the full path, in the same spelling
    // that the tests later expect in `CurrentFile` when a book stays where it is.
    QString outside(const QString& name, const QByteArray& bytes) const {
        dir.write("elsewhere/" + name, bytes);
        return elsewhere + name;
    }
    // The trailing slash matters beyond joining names: the messages are compared with this string
    // as it is, as in "has been copied to " followed by it.
    QString bookDir() const { return dir.path() + "books/"; }
};

// Three lines with CR LF ends. A reader holding this text gives exactly these three strings from
// heldLines, which is how the tests recognise the book.
const QByteArray kStory = crlf({"Once upon a time", "there was a story.", "The end."});

// An EPUB book of two chapters; `second` is the body of the second, `encrypted` lists it as DRM.
QByteArray epubBook(const QByteArray& second = "<h1>Two</h1><p>It ends.</p>", bool encrypted = false) {
    // The body goes in unaltered and is closed straight after. A body with an open element, such
    // as "<p>It ends in the mid", therefore makes a chapter that is not well-formed XML, which
    // badEpubIsTold uses as its damaged chapter.
    const auto chapter = [](const QByteArray& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html "
               "xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
               "<title>chapter</title></head><body>" +
               body + "</body></html>";
    };
    // The EPUB container format wants `mimetype` as the first entry, stored without compression,
    // so keep it at the head of the list. The container entry points to the package file, whose
    // spine lists "a" and then "b"; that order makes one.xhtml the first chapter of the text.
    QList<ZipPart> parts = {
        {"mimetype", "application/epub+zip", false},
        {"META-INF/container.xml",
         "<container xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
         "full-path=\"OEBPS/content.opf\" "
         "media-type=\"application/oebps-package+xml\"/></rootfiles></container>"},
        {"OEBPS/content.opf",
         "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\"><manifest>"
         "<item id=\"a\" href=\"one.xhtml\" media-type=\"application/xhtml+xml\"/>"
         "<item id=\"b\" href=\"two.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
         "<spine><itemref idref=\"a\"/><itemref idref=\"b\"/></spine></package>"},
        {"OEBPS/one.xhtml", chapter("<h1>One</h1><p>Call me Ishmael.</p><p>Some years ago.</p>")},
        {"OEBPS/two.xhtml", chapter(second)},
    };
    // The second chapter's bytes stay plain; it is merely listed as encrypted. A refusal therefore
    // has to come from this listing and not from unreadable chapter content.
    if (encrypted)
        parts.append(
            ZipPart{"META-INF/encryption.xml",
                    "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
                    "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData><enc:CipherData>"
                    "<enc:CipherReference URI=\"OEBPS/two.xhtml\"/></enc:CipherData></enc:EncryptedData>"
                    "</encryption>"});
    return zipArchiveBytes(parts);
}

}  // namespace

// QTest runs the private slots one by one. A slot named like a test with `_data` added fills that
// test's table, and each QFETCH has to match a column there in name and type. A test starts a
// reader of its own with a fresh directory, and the tests share just the scripted prompts.
class OpeningTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this after each test function and each data row, also after one that failed, so
    // the shared prompts are checked row by row and a complaint lands on the row that caused it.
    void cleanup() { TOMELET_CHECK_PROMPTS(m_prompts); }

    // The rows vary the extension, its case, the line ends and the encoding. Only the last suffix
    // is dropped for the short name, so "my.novel.v2.Htm" becomes "my.novel.v2", and the case of
    // the rest is kept.
    void markupOpensAsItsTextWithoutTheOffer_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("markup");
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("html, LF line ends") << "page.html" << kMarkup << "page" << kMarkupText;
        QByteArray crlfMarkup = kMarkup;
        // kMarkup has no CR of its own, so this gives pure CR LF text with no doubled CR.
        crlfMarkup.replace("\n", "\r\n");
        QTest::newRow("htm, CR LF line ends") << "page.htm" << crlfMarkup << "page" << kMarkupText;
        QByteArray crMarkup = kMarkup;
        crMarkup.replace("\n", "\r");
        QTest::newRow("PCGI in capitals, CR line ends") << "Page.PCGI" << crMarkup << "Page" << kMarkupText;
        QTest::newRow("several dots") << "my.novel.v2.Htm" << kMarkup << "my.novel.v2" << kMarkupText;
        // The single byte E9 followed by '<' is not valid UTF-8, so it has to be read as CP1252,
        // where it is é. The text file is expected in UTF-8, which makes the same letter the two
        // bytes C3 A9.
        QTest::newRow("CP1252, no BOM")
            << "caf.htm" << QByteArray("<p>caf\xe9</p>\r\n") << "caf" << QByteArray("caf\xc3\xa9\r\n");
        // The three bytes of the byte order mark must not reach the text file: the expected bytes
        // start with the é itself.
        QTest::newRow("UTF-8 with BOM") << "bom.htm" << QByteArray("\xef\xbb\xbf<p>\xc3\xa9t\xc3\xa9</p>\r\n")
                                        << "bom" << QByteArray("\xc3\xa9t\xc3\xa9\r\n");
    }
    void markupOpensAsItsTextWithoutTheOffer() {
        QFETCH(QString, name);
        QFETCH(QByteArray, markup);
        QFETCH(QString, shortName);
        QFETCH(QByteArray, text);
        Setting s;
        const QString path = s.outside(name, markup);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // Built although no offer is expected. Should one appear, the driver closes it, so the
        // test does not hang on an open form, and `acted()` then reports it.
        OfferDriver offer(
            *main, [](MoveCopyForm& form) { form.close(); }, IfNeverShown::Allow);
        browse(*main, m_prompts, path);
        QVERIFY2(!offer.acted(), "a converted markup file lies in the book directory: no offer");
        const ReaderState& st = parts(*main).state();
        const QString textPath = s.bookDir() + shortName + ".txt";
        // The open book is the converted text, not the markup chosen in the dialog, which is also
        // why its kind is plain text below.
        QCOMPARE(st.CurrentFile, textPath);
        QCOMPARE(st.FileKind, int(PlainTextKind));
        QVERIFY(st.BookIsOpen);
        QVERIFY(!st.BookIsListed);
        QCOMPARE(main->windowTitle(), "Tomelet 1.81 - " + shortName);
        // Read from disk as bytes, which pins both the encoding and the line ends; the check of
        // the held lines further down would accept a file with extra blank lines.
        QCOMPARE(s.dir.read("books/" + shortName + ".txt"), text);
        QCOMPARE(entriesOf(s.bookDir()), QStringList{shortName + ".txt"});
        // The markup file itself is left as it was.
        QCOMPARE(s.dir.read("elsewhere/" + name), markup);
        QCOMPARE(heldLines(*main), QString::fromUtf8(text).split("\r\n", Qt::SkipEmptyParts));
        QVERIFY(main->findChild<QPlainTextEdit*>("Page0")->toPlainText().contains(heldLines(*main).first()));
        // `addtolist` is enabled because the book is open but not on the shelf, and `close`
        // because a book is open. The exact string also fixes the order of the keys.
        QCOMPARE(enabledToolbarKeys(*main), QString("open close addtolist changefont quit"));
        QVERIFY(main->findChild<QLabel*>("CurrentProcessLabel")->text().isEmpty());
    }

    // Two markup files of one short name, or one markup file changed, never replace the text of the
    // other: the second text takes a numbered name. The same text again opens the file it was.
    void convertingAgainNeverReplacesAnotherBook() {
        Setting s;
        // Both files have the short name "dup", so both ask for dup.txt. Their texts differ, so
        // the first line held tells which of the two files was opened.
        const QString htm = s.outside("dup.htm", "<p>The first text, longer than the second</p>\r\n");
        const QString html = s.outside("dup.html", "<p>Second</p>\r\n");
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // One step is one choice in the same running reader: the markup chosen, the text file it
        // has to open, the line it holds, and the whole listing of the book directory afterwards.
        // The third and fourth steps repeat the first two and must add no file.
        struct Step {
            QString markup;
            QString opened;
            QString firstLine;
            QStringList books;
        } steps[] = {
            {htm, "dup.txt", "The first text, longer than the second", {"dup.txt"}},
            {html, "dup-2.txt", "Second", {"dup-2.txt", "dup.txt"}},
            {htm, "dup.txt", "The first text, longer than the second", {"dup-2.txt", "dup.txt"}},
            {html, "dup-2.txt", "Second", {"dup-2.txt", "dup.txt"}},
        };
        // The fourth step is the telling one: dup.txt is there with another text, so the
        // conversion has to go on to dup-2.txt, find its own text in it and open that, instead of
        // making a third file.
        for (const Step& step : steps) {
            browse(*main, m_prompts, step.markup);
            QCOMPARE(parts(*main).state().CurrentFile, s.bookDir() + step.opened);
            QCOMPARE(heldLines(*main), QStringList{step.firstLine});
            QCOMPARE(entriesOf(s.bookDir()), step.books);
            QCOMPARE(main->windowTitle(), "Tomelet 1.81 - " + step.opened.section('.', 0, 0));
        }
        // The bytes are read once more after the last step, so a file that was rewritten by a
        // later conversion would show here.
        QCOMPARE(s.dir.read("books/dup.txt"), QByteArray("The first text, longer than the second\r\n"));
        QCOMPARE(s.dir.read("books/dup-2.txt"), QByteArray("Second\r\n"));
        // A folder at the text file's name is left alone too.
        const QString page = s.outside("page.htm", "<p>Page</p>\r\n");
        // Makes a folder called page.txt with something in it. The conversion has to step aside to
        // page-2.txt, and the entry inside shows that the folder was neither emptied nor replaced.
        QVERIFY(QDir().mkpath(s.bookDir() + "page.txt/inside"));
        browse(*main, m_prompts, page);
        QCOMPARE(parts(*main).state().CurrentFile, s.bookDir() + "page-2.txt");
        QCOMPARE(heldLines(*main), QStringList{"Page"});
        QCOMPARE(entriesOf(s.bookDir() + "page.txt"), QStringList{"inside"});
    }

    void longMarkupOpensWholeWithoutAWord() {
        // Beyond 32768 lines: every line is converted and nothing is said.
        const int lines = 40000;
        // A paragraph holds its own number, 1 to 40000. Equal counts show that no line was dropped
        // or joined with another, and the last line "40000" shows that the end was reached.
        Setting s;
        QByteArray markup;
        for (int i = 1; i <= lines; ++i) markup += "<p>" + QByteArray::number(i) + "</p>\n";
        const QString path = s.outside("long.html", markup);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        browse(*main, m_prompts, path);
        // The records also hold the file dialog, so they are filtered by kind: only a message
        // would count as something said.
        for (const auto& record : m_prompts.records())
            QVERIFY2(record.kind != ScriptedPrompts::Kind::Message, qPrintable(record.text));
        const QStringList held = heldLines(*main);
        QCOMPARE(held.size(), lines);
        QCOMPARE(held.last(), QString::number(lines));
        QVERIFY(parts(*main).state().BookIsOpen);
        QCOMPARE(main->windowTitle(), QString("Tomelet 1.81 - long"));
    }

    void markupThatCannotBeConvertedIsToldAndLeavesNoBook_data() {
        // The told texts carry placeholders because this table is filled before the test has made
        // its directory. The test puts the real paths in for %books% and %markup%.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("told");
        QTest::newRow("the book directory is a file") << "books is a file"
                                                      << "Could not write %books%page.txt: ";
        QTest::newRow("the markup file is gone once chosen") << "markup gone"
                                                             << "Could not read %markup%: ";
    }
    void markupThatCannotBeConvertedIsToldAndLeavesNoBook() {
        QFETCH(QString, fault);
        QFETCH(QString, told);
        Setting s;
        const QString markup = s.outside("page.htm", kMarkup);
        // A plain file at the book directory's name makes the write of page.txt fail whatever
        // rights the user running the tests has.
        if (fault == "books is a file") s.dir.write("books", "not a folder");
        // A book in the program directory is open before; the shelf closes it when the markup is chosen.
        const QString before = s.dir.path() + "before.txt";
        s.dir.write("before.txt", kStory);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        {
            // The first opening, of a book outside the book directory, so the offer appears and is
            // answered with "leave". The braces end both drivers here, before the second opening
            // sets up its own.
            m_prompts.answerOpenFile(before);
            ShelfDriver shelf(
                *main, [](BookListForm& form) { QTest::mouseClick(form.titleButton(2), Qt::LeftButton); });
            OfferDriver leave(*main, [](MoveCopyForm& form) {
                QTest::mouseClick(form.moveCopyOption(2), Qt::LeftButton);
                QTest::mouseClick(form.okButton(), Qt::LeftButton);
            });
            clickToolbar(*main, "open");
            QVERIFY(parts(*main).state().BookIsOpen);
        }
        // Taken away after the shelf found it readable, before it is converted.
        struct GoneOnHide : QObject {
            // Stays empty for the other fault; the filter then deletes nothing and merely watches.
            QString path;
            bool eventFilter(QObject*, QEvent* event) override {
                // The shelf hides once it has accepted the file, so the deletion falls between
                // that check and the conversion. Returning false lets the form handle the event as
                // usual.
                if (event->type() == QEvent::Hide && !path.isEmpty()) QFile::remove(path);
                return false;
            }
        } gone;
        if (fault == "markup gone") gone.path = markup;
        // Installed only after the first opening. The shelf hides then as well, and a filter with
        // the path set would have removed the markup too early.
        parts(*main).bookListForm().installEventFilter(&gone);
        // Taken after the first book is open, so the later comparison covers just what the failed
        // conversion leaves. With a file at "books" the list is empty both times.
        const QStringList booksBefore = entriesOf(s.bookDir());

        OfferDriver offer(
            *main, [](MoveCopyForm& form) { form.close(); }, IfNeverShown::Allow);
        browse(*main, m_prompts, markup, [&] { m_prompts.answerMessage(MessageAnswer::Ok); });
        parts(*main).bookListForm().removeEventFilter(&gone);
        QVERIFY(!offer.acted());
        const auto& record = m_prompts.records().back();
        // The message has to begin with this text and go on after it. The rest is the reason for
        // the failure, whose wording is not fixed here, so only its presence is checked.
        const QString expected = QString(told).replace("%books%", s.bookDir()).replace("%markup%", markup);
        QVERIFY2(record.text.startsWith(expected) && record.text.size() > expected.size(),
                 qPrintable(record.text));
        QCOMPARE(record.title, QString("Tomelet"));
        QCOMPARE(record.owner, QString());
        const ReaderState& st = parts(*main).state();
        const OpenBook& stBook = parts(*main).book();
        // The book opened before does not come back after the failure: none is open, there are no
        // pages, and `close` and `addtolist` are missing from the toolbar.
        QVERIFY(!st.BookIsOpen);
        QCOMPARE(stBook.PageCount(), 0);
        QCOMPARE(main->windowTitle(), QString("Tomelet 1.81"));
        QCOMPARE(enabledToolbarKeys(*main), QString("open changefont quit"));
        QVERIFY(main->findChild<QPlainTextEdit*>("Page0")->toPlainText().isEmpty());
        QVERIFY(main->findChild<QLabel*>("CurrentProcessLabel")->text().isEmpty());
        QVERIFY(main->isEnabled());
        // Nothing half written is left in the book directory.
        QCOMPARE(entriesOf(s.bookDir()), booksBefore);
        // The obstacle itself must survive: a conversion that removed the file to make room for a
        // folder would fail here.
        if (fault == "books is a file") QCOMPARE(s.dir.read("books"), QByteArray("not a folder"));
        // A resize lays nothing out.
        main->resize(900, 600);
        // The resize takes effect through events, so these have to run before the page count means
        // anything. Pages appearing here would come from a text laid out with no book open.
        QCoreApplication::processEvents();
        QCOMPARE(stBook.PageCount(), 0);
    }

    // The rectangles are design coordinates in twips, which the test turns into pixels. The
    // options' places count from the frame, their parent: the first, at 360, 360, stands at 840,
    // 1200 on the form, as the frame itself is at 480, 840.
    void offerShowsItsTextsAndPlaces_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("twips");
        QTest::newRow("Label2") << "Label2"
                                << "The file you've selected is not in Tomelet's own book directory."
                                << QRect(240, 240, 5535, 495);
        QTest::newRow("frame") << "Frame1"
                               << "Would you like to:" << QRect(480, 840, 5055, 2295);
        QTest::newRow("move") << "MoveCopyOption0"
                              << "Move it to the book directory, deleting the original file to conserve hard "
                                 "drive space."
                              << QRect(360, 360, 4215, 495);
        QTest::newRow("copy") << "MoveCopyOption1"
                              << "Copy it to the book directory, leaving the original where it is."
                              << QRect(360, 960, 4215, 495);
        QTest::newRow("leave")
            << "MoveCopyOption2"
            << "Leave it where it is now and open that copy from Tomelet. - You shouldn't choose "
               "this if the file is on a floppy drive and you intend to add it your reading list."
            << QRect(360, 1560, 4215, 615);
        QTest::newRow("OK") << "OKButton"
                            << "OK" << QRect(480, 3360, 5055, 495);
    }
    void offerShowsItsTextsAndPlaces() {
        QFETCH(QString, control);
        QFETCH(QString, text);
        QFETCH(QRect, twips);
        Setting s;
        const QString path = s.outside("Story.txt", kStory);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // A check that fails in here returns from the lambda and not from the test, so the rest of
        // the lambda is skipped while the test goes on with what follows browse.
        OfferDriver offer(*main, [&](MoveCopyForm& form) {
            QCOMPARE(form.windowTitle(), QString("Move, copy or leave file?"));
            QCOMPARE(form.width(), toPixels(6015));
            // The width is fixed by the design, but the height is a lower bound: an option that
            // needs more lines for its caption makes the form taller.
            QVERIFY(form.height() >= toPixels(4035));
            // Equal minimum and maximum sizes mean that the user cannot resize the form.
            QCOMPARE(form.minimumSize(), form.maximumSize());
            QVERIFY(!(form.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
            QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
            // While the offer is up the main window takes no input, so nothing else can be started
            // beside the choice.
            QVERIFY(!main->isEnabled());
            // Found by object name, so renaming a control in the form breaks its row. The class of
            // the widget found then decides which of the branches below checks it.
            auto* widget = form.findChild<QWidget*>(control);
            QVERIFY2(widget, qPrintable(control));
            // Across as designed; down the form a control may stand lower, below an option made
            // taller to show its caption.
            const QRect designed(toPixels(twips.x()), toPixels(twips.y()), toPixels(twips.width()),
                                 toPixels(twips.height()));
            QCOMPARE(widget->x(), designed.x());
            QCOMPARE(widget->width(), designed.width());
            QVERIFY(widget->y() >= designed.y());
            QVERIFY(widget->height() >= designed.height());
            QString shown;
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                shown = label->text();
                QVERIFY(label->font().bold());
                QCOMPARE(label->font().pointSizeF(), 9.75);
                // The heading fits its box.
                QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
                         qPrintable(QString::number(label->heightForWidth(label->width()))));
            } else if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
                shown = frame->title();
            } else if (auto* option = qobject_cast<WrappingOption*>(widget)) {
                shown = option->text();
                QCOMPARE(option->parentWidget(), form.frame());
                QVERIFY(!option->isChecked());
                // Every word of the caption shows within the option's box, which is no taller than
                // it needs to be.
                QCOMPARE(option->height(), std::max(designed.height(), option->wrappedCaptionHeight()));
            } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
                shown = button->text();
                // With no option chosen yet, OK can be neither clicked nor reached through Return.
                QVERIFY(!button->isEnabled());
                QVERIFY(!button->isDefault());
            }
            QCOMPARE(shown, text);
            form.close();
        });
        browse(*main, m_prompts, path);
    }

    void offerMakesRoomForEveryCaption() {
        Setting s;
        const QString path = s.outside("Story.txt", kStory);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        OfferDriver offer(*main, [&](MoveCopyForm& form) {
            // The frame's geometry counts from the form, while its contents rectangle counts from
            // the frame, as the options' geometry does. So the options are compared with `inside`,
            // and of `frame` only the height is used.
            const QRect frame = form.frame()->geometry();
            const QRect inside = form.frame()->contentsRect();
            int bottom = 0;
            for (int i = 0; i < 3; ++i) {
                const QRect option = form.moveCopyOption(i)->geometry();
                // QRect::bottom is the last row inside the rectangle, so an option may start right
                // after the one before: one with top 10 and height 5 has bottom 14, and the next
                // may start at 15. The starting value 0 keeps the first option off the frame's top
                // edge.
                QVERIFY2(option.top() > bottom, qPrintable(QString::number(i)));
                bottom = option.bottom();
                QVERIFY(inside.contains(option));
            }
            // What grew pushed the frame's end, OK and the form's end down as far, keeping their spaces.
            const int grown = form.height() - toPixels(4035);
            // Taken together, these checks put the whole growth in the last option. Were the form
            // 20 pixels taller than designed, the frame and the third option would have to be 20
            // taller as well, and OK 20 lower.
            QCOMPARE(frame.height(), toPixels(2295) + grown);
            QCOMPARE(form.okButton()->y(), toPixels(3360) + grown);
            QCOMPARE(form.moveCopyOption(2)->height(), toPixels(615) + grown);
            form.close();
        });
        browse(*main, m_prompts, path);
    }

    void okIsEnabledOnceAnOptionIsChosen_data() {
        QTest::addColumn<int>("option");
        // Keys pressed from the first option, focused by Tab: Down, Up, Left, Right, Space; none: a click.
        QTest::addColumn<QString>("keys");
        QTest::newRow("move, clicked") << 0 << "";
        QTest::newRow("copy, clicked") << 1 << "";
        QTest::newRow("leave, clicked") << 2 << "";
        // Down moves from "move" to "copy" and chooses it at once, so the Space that follows has
        // to leave that choice standing.
        QTest::newRow("copy, by arrow and space") << 1 << "DS";
        QTest::newRow("copy, by arrow") << 1 << "D";
        QTest::newRow("leave, by right arrows") << 2 << "RR";
        // The arrows stop at the ends and do not wrap: from option 0, three times Down gives 1, 2
        // and again 2.
        QTest::newRow("leave, past the last") << 2 << "DDD";
        // Up has nowhere to go from the first option, yet it still turns mere focus into a choice
        // of that option.
        QTest::newRow("move, up at the first") << 0 << "U";
        QTest::newRow("move, down and back") << 0 << "DL";
    }
    void okIsEnabledOnceAnOptionIsChosen() {
        QFETCH(int, option);
        QFETCH(QString, keys);
        Setting s;
        const QString path = s.outside("Story.txt", kStory);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        OfferDriver offer(*main, [&](MoveCopyForm& form) {
            QPushButton* ok = form.okButton();
            // Return and a click on the disabled OK do nothing yet.
            QTest::keyClick(&form, Qt::Key_Return);
            QTest::mouseClick(ok, Qt::LeftButton);
            QVERIFY(form.isVisible());
            QCOMPARE(form.chosenOption(), -1);
            if (!keys.isEmpty()) {
                // Keyboard focus needs an active window, and activation arrives from the window
                // system some time later, so the test waits for it. Without that, the checks of
                // hasFocus could fail whatever the form does.
                form.windowHandle()->requestActivate();
                QVERIFY(
                    QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == form.windowHandle(); }));
                // Gives the focus with the reason Tab would give, so this is the state of a user
                // who tabbed to the options without choosing one.
                form.moveCopyOption(0)->setFocus(Qt::TabFocusReason);
                // Focus alone chooses nothing.
                QCOMPARE(form.chosenOption(), -1);
                QVERIFY(!ok->isEnabled());
                for (QChar key : keys) {
                    // Letters other than D, U, L and R fall through to Space, which the data rows
                    // write as S.
                    const Qt::Key code = key == 'D'   ? Qt::Key_Down
                                         : key == 'U' ? Qt::Key_Up
                                         : key == 'L' ? Qt::Key_Left
                                         : key == 'R' ? Qt::Key_Right
                                                      : Qt::Key_Space;
                    // Sent to whichever widget has the focus now, not to the first option: the
                    // second key of "DL" has to start from the option the first one reached.
                    QTest::keyClick(QApplication::focusWidget(), code);
                    // Each arrow chooses the option it lands on, which takes the focus.
                    QVERIFY(form.chosenOption() >= 0);
                    QVERIFY(form.moveCopyOption(form.chosenOption())->hasFocus());
                }
                QVERIFY(form.moveCopyOption(option)->hasFocus());
            } else {
                // Far down the option's box, on its last line of text.
                WrappingOption* chosen = form.moveCopyOption(option);
                // Three pixels above the bottom edge, at half the width: the click has to count
                // anywhere on the caption, not just on the mark beside its first line.
                QTest::mouseClick(chosen, Qt::LeftButton, {},
                                  QPoint(chosen->width() / 2, chosen->height() - 3));
            }
            QCOMPARE(form.chosenOption(), option);
            QVERIFY(ok->isEnabled());
            QVERIFY(ok->isDefault());
            // Exactly the chosen option is marked; the loop also shows that the two others are
            // not.
            for (int i = 0; i < 3; ++i) QCOMPARE(form.moveCopyOption(i)->isChecked(), i == option);
            QVERIFY(form.isVisible());
            // Leave is chosen in the end, so that no file moves.
            QTest::mouseClick(form.moveCopyOption(2), Qt::LeftButton);
            QCOMPARE(form.chosenOption(), 2);
            // Return is pressed on the option, not on OK. It works because the choice has enabled
            // OK and made it the default button, while the same key at the start of this lambda
            // did nothing.
            QTest::keyClick(form.moveCopyOption(2), Qt::Key_Return);
            QVERIFY(!form.isVisible());
        });
        browse(*main, m_prompts, path);
        // The last choice was "leave", so the book opens from its own place and the book directory
        // stays empty.
        QCOMPARE(parts(*main).state().CurrentFile, path);
        QVERIFY(entriesOf(s.bookDir()).isEmpty());
    }

    void theChoiceIsCarriedOut_data() {
        QTest::addColumn<QString>("name");
        // The first word of `way` names the option to mark and the last how the form is ended. In
        // `inBooks` the extension is TXT in capitals whatever the original had, and a name without
        // extension gains one: README becomes README.TXT.
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("inBooks");
        // result: 0 left, 1 copied, 2 moved
        QTest::newRow("move, OK clicked") << "Story.txt"
                                          << "move click" << 2 << "Story.TXT";
        QTest::newRow("copy, Return") << "Story.txt"
                                      << "copy return" << 1 << "Story.TXT";
        QTest::newRow("copy, no extension") << "README"
                                            << "copy click" << 1 << "README.TXT";
        QTest::newRow("move, several dots") << "My.Story.v1.txt"
                                            << "move return" << 2 << "My.Story.v1.TXT";
        QTest::newRow("leave") << "Story.txt"
                               << "leave click" << 0 << "";
        QTest::newRow("close box after marking copy") << "Story.txt"
                                                      << "copy closebox" << 0 << "";
        QTest::newRow("Escape after marking move") << "Story.txt"
                                                   << "move escape" << 0 << "";
    }
    void theChoiceIsCarriedOut() {
        QFETCH(QString, name);
        QFETCH(QString, way);
        QFETCH(int, result);
        QFETCH(QString, inBooks);
        Setting s;
        const QString path = s.outside(name, kStory);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // Drops the part after the last dot, so "My.Story.v1.TXT" gives "My.Story.v1". For the
        // rows that leave the file it stays unused, as the test returns before it is needed.
        const QString shortName = inBooks.section('.', 0, -2);
        bool mainEnabledWhileTold = false;
        OfferDriver offer(*main, [&](MoveCopyForm& form) {
            const int option = way.startsWith("move") ? 0 : way.startsWith("copy") ? 1 : 2;
            QTest::mouseClick(form.moveCopyOption(option), Qt::LeftButton);
            // The four endings exclude one another, so one of these lines acts per row, and
            // whichever it is has to take the form off the screen.
            if (way.endsWith("click")) QTest::mouseClick(form.okButton(), Qt::LeftButton);
            if (way.endsWith("return")) QTest::keyClick(form.moveCopyOption(option), Qt::Key_Return);
            if (way.endsWith("closebox")) form.close();
            if (way.endsWith("escape")) QTest::keyClick(form.moveCopyOption(option), Qt::Key_Escape);
            QVERIFY(!form.isVisible());
        });
        browse(*main, m_prompts, path, [&] {
            // A message follows only a copy or a move, so an answer is queued just for those. Its
            // callback notes whether the main window, disabled during the offer, is enabled again
            // by the time the message is up.
            if (result)
                m_prompts.answerMessage(MessageAnswer::Ok, [&] { mainEnabledWhileTold = main->isEnabled(); });
        });
        const ReaderState& st = parts(*main).state();
        QVERIFY(main->isEnabled());
        QVERIFY(st.BookIsOpen);
        QCOMPARE(heldLines(*main), QStringList({"Once upon a time", "there was a story.", "The end."}));
        // The close box and Escape end up here with "leave", although another option was marked:
        // the mark is dropped, and the book still opens from where it lies.
        if (result == 0) {
            QCOMPARE(st.CurrentFile, path);
            QVERIFY(entriesOf(s.bookDir()).isEmpty());
            QCOMPARE(s.dir.read("elsewhere/" + name), kStory);
            QCOMPARE(main->windowTitle(), "Tomelet 1.81 - " + name.section('.', 0, -2));
            return;
        }
        QCOMPARE(st.CurrentFile, s.bookDir() + inBooks);
        QCOMPARE(entriesOf(s.bookDir()), QStringList{inBooks});
        QCOMPARE(s.dir.read("books/" + inBooks), kStory);
        // Follows from the result: a copy leaves the original and a move takes it away.
        QCOMPARE(QFileInfo::exists(path), result == 1);
        const auto& record = m_prompts.records().back();
        // The name in the message is the short name, and the directory comes with its trailing
        // slash. The verb has to fit what was done, so result 1 gives "copied" and result 2
        // "moved".
        QCOMPARE(record.text,
                 "'" + shortName + "' has been " + (result == 1 ? "copied" : "moved") + " to " + s.bookDir());
        QCOMPARE(record.title, QString());
        QVERIFY(record.buttons == MessageButtons::Ok);
        QVERIFY(mainEnabledWhileTold);
        QCOMPARE(main->windowTitle(), "Tomelet 1.81 - " + shortName);
    }

    // A listed book of the same name in the book directory is never replaced by an unrelated file
    // copied or moved in: that one takes a numbered name, and the listed book keeps its text. The same
    // bytes again are the same book: the file there is opened as it is.
    void copyOrMoveNeverReplacesAnotherBook_data() {
        QTest::addColumn<int>("option");
        QTest::addColumn<bool>("sameBytes");
        QTest::addColumn<QString>("opened");
        QTest::newRow("copy over a listed book") << 1 << false << "story-2.TXT";
        QTest::newRow("move over a listed book") << 0 << false << "story-2.TXT";
        QTest::newRow("copy of the listed book's bytes") << 1 << true << "story.TXT";
        QTest::newRow("move of the listed book's bytes") << 0 << true << "story.TXT";
    }
    void copyOrMoveNeverReplacesAnotherBook() {
        QFETCH(int, option);
        QFETCH(bool, sameBytes);
        QFETCH(QString, opened);
        // The shelf lists a book whose file is called story.TXT, exactly the name that story.txt
        // from outside would get in the book directory. That makes the clash in all four rows.
        ShelfFixture shelf({{"Story", "story.TXT"}});
        const QByteArray listed = shelf.dir.read("books/story.TXT");
        const QByteArray bookPrf = shelf.dir.read("BK0.PRF");
        QDir().mkpath(shelf.dir.path() + "elsewhere");
        const QString path = shelf.dir.path() + "elsewhere/story.txt";
        // With `sameBytes` the outside file is a true duplicate of the listed book, and otherwise
        // it is an unrelated text. Only the second case may lead to a new file.
        shelf.dir.write("elsewhere/story.txt", sameBytes ? listed : kStory);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        OfferDriver offer(*main, [&](MoveCopyForm& form) {
            QTest::mouseClick(form.moveCopyOption(option), Qt::LeftButton);
            QTest::mouseClick(form.okButton(), Qt::LeftButton);
        });
        browse(*main, m_prompts, path, [&] { m_prompts.answerMessage(MessageAnswer::Ok); });
        const QString bookDir = shelf.dir.path() + "books/";
        // The message gives the name really used, so after a clash it speaks of 'story-2', while
        // for a duplicate it says 'story' even though no new file came to be.
        QCOMPARE(m_prompts.records().back().text, "'" + opened.section('.', 0, 0) + "' has been " +
                                                      (option == 1 ? "copied" : "moved") + " to " + bookDir);
        QCOMPARE(parts(*main).state().CurrentFile, bookDir + opened);
        // Holds for the duplicate as well: the file opened is then the one the shelf lists, yet
        // the book counts as not listed, and the title shows the file's short name "story", not
        // the shelf's "Story".
        QVERIFY(!parts(*main).state().BookIsListed);
        QCOMPARE(main->windowTitle(), "Tomelet 1.81 - " + opened.section('.', 0, 0));
        QCOMPARE(heldLines(*main).first(),
                 sameBytes ? QString("line 0 of story.TXT") : QString("Once upon a time"));
        QCOMPARE(entriesOf(bookDir),
                 sameBytes ? QStringList{"story.TXT"} : QStringList({"story-2.TXT", "story.TXT"}));
        QCOMPARE(shelf.dir.read("books/story.TXT"), listed);
        if (!sameBytes) QCOMPARE(shelf.dir.read("books/story-2.TXT"), kStory);
        // A move takes the original away even where the same bytes were there already and no new
        // file was needed.
        QCOMPARE(QFileInfo::exists(path), option == 1);
        // The listed book still opens its own text, its preference file untouched.
        onShelf(*main, [](BookListForm& form) { clickListRow(form, 0, true); });
        QCOMPARE(parts(*main).state().CurrentFile, bookDir + "story.TXT");
        QVERIFY(parts(*main).state().BookIsListed);
        QCOMPARE(heldLines(*main).first(), QString("line 0 of story.TXT"));
        QCOMPARE(shelf.dir.read("BK0.PRF"), bookPrf);
    }

    // Events run on the way from the chosen file to its pages (the message after a copy, the loading):
    // no toolbar command may start then, a second opening above all.
    // A book is read in a thread of its own: while it is, the window's events run (a timer beats),
    // the hourglass stays up and no toolbar command is enabled; the text is then the file's, decoded.
    void theWindowRunsWhileABookIsRead() {
        ProgramDir dir;
        // Grows to at least 16 << 20 = 16777216 bytes. A small book could be read before the timer
        // has had the chance to beat several times.
        QByteArray bytes;
        while (bytes.size() < (16 << 20)) bytes += "A line of a long book, caf\xc3\xa9 cr\xc3\xa8me.\n";
        QDir().mkpath(dir.path() + "books");
        // Written straight into the book directory, so no offer comes between the choice and the
        // reading, and no driver for one is needed.
        dir.write("books/big.txt", bytes);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        auto* label = main->findChild<QLabel*>("CurrentProcessLabel");
        QVERIFY(label);
        int beats = 0;
        bool hourglass = true;
        QString enabled;
        QTimer beat;
        // An interval of zero lets the timer fire on each round of the event loop, so beats are a
        // direct sign that events are being handled.
        beat.setInterval(0);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            // Beats during the shelf or the file dialog say nothing about the reading and are left
            // out; the status text tells the phases apart.
            if (label->text() != "Opening Book") return;
            ++beats;
            // Accumulated with &=, so a single beat without the hourglass makes the result false
            // for good, even if the cursor comes back later.
            hourglass &=
                QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            // The keys of successive beats are strung together, so the empty string expected at
            // the end means that no beat found a command enabled.
            enabled += enabledToolbarKeys(*main);
        });
        beat.start();
        browse(*main, m_prompts, dir.path() + "books/big.txt");
        beat.stop();
        QVERIFY2(beats >= 3, qPrintable(QString::number(beats)));
        QVERIFY(hourglass);
        QCOMPARE(enabled, QString());
        QVERIFY(parts(*main).state().BookIsOpen);
        QVERIFY(parts(*main).book().text() == decodeText(bytes));
        QVERIFY(parts(*main).book().PageCount() > 2);
    }

    // A long book that opens at its first page shows it while the rest of its text is read, without a
    // page count, and it is the first spread of the whole text; one that opens where it was left
    // waits for its whole text.
    void theFirstSpreadShowsWhileALongBookIsRead_data() {
        QTest::addColumn<bool>("leftOff");
        QTest::newRow("opens at its first page") << false;
        QTest::newRow("opens where it was left") << true;
    }
    void theFirstSpreadShowsWhileALongBookIsRead() {
        QFETCH(bool, leftOff);
        ProgramDir dir;
        QByteArray bytes;
        // Grows to at least 24 << 20 = 25165824 bytes. The number makes a paragraph unlike the
        // others, and i % 17 varies the length from no extra words to sixteen repeats, so
        // paragraph 18 has one repeat. Pages taken from a wrong place in the text would differ.
        for (int i = 0; bytes.size() < (24 << 20); ++i)
            bytes += "Paragraph " + QByteArray::number(i) + " of a long book, caf\xc3\xa9 cr\xc3\xa8me" +
                     QByteArray(" and more words").repeated(i % 17) + "\n";
        QDir().mkpath(dir.path() + "books");
        const QString path = dir.path() + "books/big.txt";
        dir.write("books/big.txt", bytes);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        if (leftOff) {
            // Set before the book is chosen, since the opening decides by it whether the first
            // page may be shown early. The place is kept under the book's path, which has to be
            // spelled as the reader will spell it.
            parts(*main).options().set(ReaderOptions::Option::OpenWhereLeftOff, true);
            parts(*main).options().setLastPlace(path, PagePlace{5000, false});
        }
        auto* label = main->findChild<QLabel*>("PageLabel");
        auto* left = main->findChild<QPlainTextEdit*>("Page0");
        QVERIFY(label && left);
        int shownWhileRead = 0;
        QString firstShown;
        bool labelShown = false;
        // The lambda refers to local variables declared after `main`, which die before it does.
        // The connection is therefore kept and cut by hand once the opening is done.
        const QMetaObject::Connection shown =
            connect(&parts(*main).book(), &OpenBook::spreadShown, [&](int page) {
                // Spreads shown after the book counts as open are ordinary ones; what is counted
                // here is what appears while the text is still being read.
                if (parts(*main).state().BookIsOpen) return;
                ++shownWhileRead;
                QCOMPARE(page, 1);
                firstShown = parts(*main).book().Pages()[0];
                labelShown |= label->isVisible();
            });
        browse(*main, m_prompts, path);
        disconnect(shown);
        QVERIFY(parts(*main).state().BookIsOpen);
        QVERIFY(parts(*main).book().text() == decodeText(bytes));
        if (leftOff) {
            // A book that resumes further on must not flash its first page beforehand: nothing is
            // shown early, and the page in the end lies beyond the first.
            QCOMPARE(shownWhileRead, 0);
            QVERIFY(parts(*main).book().CurrentPage() > 1);
            return;
        }
        QCOMPARE(shownWhileRead, 1);
        QVERIFY(!labelShown);
        // The early page was laid out from part of the text. It has to be the same as the first
        // page of the whole, so the reader does not see it change when the reading ends.
        QVERIFY(firstShown == parts(*main).book().Pages()[0]);
        QCOMPARE(label->text(), QString("1 of %1").arg(parts(*main).book().PageCount()));
        // The page text goes through a QTextDocument to get the same treatment of line ends as in
        // the text widget; compared raw, CR LF would differ from the widget's LF.
        QCOMPARE(left->toPlainText(), QTextDocument(firstShown).toPlainText());
    }

    // The window closed while a book is read: the reading ends, nothing is opened and the reader
    // ends as after any close, whichever of the two was done first.
    void aCloseWhileABookIsReadEndsTheReading() {
        ProgramDir dir;
        QByteArray bytes;
        while (bytes.size() < (16 << 20)) bytes += "Another line of a long book.\r\n";
        QDir().mkpath(dir.path() + "books");
        dir.write("books/big.txt", bytes);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // A known text to look for afterwards: if the interrupted reading had handed over even a
        // part of the big book, this would be gone.
        parts(*main).book().setText("held");
        // Queued now and run when events are next handled, which happens inside the call below
        // while the book is read. So the close comes in the middle of the reading, without a
        // second thread in the test.
        QTimer::singleShot(0, main.get(), [&] { main->close(); });
        // Called directly, without shelf or dialog, to get at its result. The file is fine in
        // itself, so false can come only from the close.
        QVERIFY(!parts(*main).opening().SuccessfullyOpenedFile(dir.path() + "books/big.txt", PlainTextKind));
        QVERIFY(main->hasEnded());
        QCOMPARE(parts(*main).book().text(), QString("held"));
        QVERIFY(!parts(*main).state().BookIsOpen);
    }

    void noCommandStartsInTheMiddleOfAnOpening() {
        ProgramDir dir;
        QDir().mkpath(dir.path() + "elsewhere");
        dir.write("elsewhere/story.txt", kStory);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        OfferDriver offer(*main, [&](MoveCopyForm& form) {
            QTest::mouseClick(form.moveCopyOption(1), Qt::LeftButton);
            QTest::mouseClick(form.okButton(), Qt::LeftButton);
        });
        // Starts with a text that cannot be right. If the message never came up, the callback
        // would not run and the comparison with an empty string would fail instead of passing by
        // accident.
        QString enabledWhileTold = "not told";
        browse(*main, m_prompts, dir.path() + "elsewhere/story.txt", [&] {
            m_prompts.answerMessage(MessageAnswer::Ok, [&] { enabledWhileTold = enabledToolbarKeys(*main); });
        });
        QCOMPARE(enabledWhileTold, QString());
        QCOMPARE(parts(*main).state().CurrentFile, dir.path() + "books/story.TXT");
        QCOMPARE(enabledToolbarKeys(*main), "open close addtolist changefont quit");
    }

    // A book of the book directory reached through a link to the program directory (or to the book
    // directory) lies there already: no offer, and nothing renamed under its entry.
    void aBookReachedThroughALinkDrawsNoOffer_data() {
        // `link` is the name given to the link and `through` the way to the book by it. Both ways
        // lead to the same file, one level apart.
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("through");
        QTest::newRow("a link to the program directory") << "alias"
                                                         << "alias/books/novel.txt";
        QTest::newRow("a link to the book directory") << "shelf"
                                                      << "shelf/novel.txt";
    }
    void aBookReachedThroughALinkDrawsNoOffer() {
        QFETCH(QString, link);
        QFETCH(QString, through);
        ShelfFixture shelf({{"Novel", "novel.txt"}});
        QTemporaryDir outside;
        // Cuts the trailing slash, so that the plain directory path can serve as the link's target
        // and "/books" can be appended without doubling it.
        const QString programDir = shelf.dir.path().chopped(1);
        QVERIFY(
            QFile::link(link == "alias" ? programDir : programDir + "/books", outside.path() + "/" + link));
        const QString path = outside.path() + "/" + through;
        const QByteArray text = shelf.dir.read("books/novel.txt");
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // Should an offer come up, the driver takes "move", the choice that could rename or delete
        // the listed book's file. The checks of the directory and its bytes below would then show
        // the damage.
        OfferDriver offer(
            *main,
            [](MoveCopyForm& form) {
                QTest::mouseClick(form.moveCopyOption(0), Qt::LeftButton);
                QTest::mouseClick(form.okButton(), Qt::LeftButton);
            },
            IfNeverShown::Allow);
        browse(*main, m_prompts, path);
        QVERIFY2(!offer.acted(), "the book lies in the book directory already");
        // It is the listed book, named as the shelf names it.
        QCOMPARE(parts(*main).state().CurrentFile, shelf.bookPath(0));
        QVERIFY(parts(*main).state().BookIsListed);
        QVERIFY(parts(*main).state().BookIsOpen);
        QCOMPARE(entriesOf(shelf.dir.path() + "books/"), QStringList{"novel.txt"});
        QCOMPARE(shelf.dir.read("books/novel.txt"), text);
        // The listed "Novel" is still there to open.
        onShelf(*main, [](BookListForm& form) { clickListRow(form, 0, true); });
        QVERIFY(parts(*main).state().BookIsListed);
        QCOMPARE(main->windowTitle(), QString("Tomelet 1.81 - Novel"));
        QCOMPARE(heldLines(*main).first(), QString("line 0 of novel.txt"));
    }

    void eachOfferStartsWithNothingChosen() {
        Setting s;
        const QString first = s.outside("first.txt", kStory);
        const QString second = s.outside("second.txt", kStory);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        {
            // The braces end this driver before the next is built, so the second offer is handled
            // by `again` alone.
            OfferDriver offer(*main, [](MoveCopyForm& form) {
                QTest::mouseClick(form.moveCopyOption(1), Qt::LeftButton);
                QTest::mouseClick(form.okButton(), Qt::LeftButton);
            });
            browse(*main, m_prompts, first, [&] { m_prompts.answerMessage(MessageAnswer::Ok); });
        }
        OfferDriver again(*main, [](MoveCopyForm& form) {
            // The reader shows one and the same form for both offers, so the copy chosen the first
            // time has to be cleared, along with the state of OK.
            QCOMPARE(form.chosenOption(), -1);
            QVERIFY(!form.okButton()->isEnabled());
            QVERIFY(!form.okButton()->isDefault());
            // A marked option dropped by the close box leaves nothing marked either.
            QTest::mouseClick(form.moveCopyOption(0), Qt::LeftButton);
            form.close();
            QCOMPARE(form.chosenOption(), -1);
        });
        browse(*main, m_prompts, second);
        // The close box counts as leaving the file, so just the first book has reached the book
        // directory.
        QCOMPARE(parts(*main).state().CurrentFile, second);
        QCOMPARE(entriesOf(s.bookDir()), QStringList{"first.TXT"});
    }

    void noOfferForABookInTheBookDirectoryOrOnTheShelf_data() {
        QTest::addColumn<bool>("listed");
        QTest::newRow("a file in the book directory") << false;
        QTest::newRow("a listed book outside the book directory") << true;
    }
    void noOfferForABookInTheBookDirectoryOrOnTheShelf() {
        QFETCH(bool, listed);
        Setting s;
        QString path;
        if (listed) {
            path = s.outside("Story.txt", kStory);
            // The shelf's list, in place before the reader starts. Its one entry joins the path of
            // the book, the name of its preference file and its title with "-792ff-". That title,
            // "A story", is what the window shows further down.
            s.dir.write("Book.prf", crlf({"Font = Default", "Font size = Default", "Books in list:",
                                          path + "-792ff-BK0.PRF-792ff-A story", "End of book list."}));
        } else {
            QDir().mkpath(s.bookDir());
            s.dir.write("books/Story.txt", kStory);
            path = s.bookDir() + "Story.txt";
        }
        auto main = startReader(m_prompts);
        QVERIFY(main);
        OfferDriver offer(
            *main, [](MoveCopyForm& form) { form.close(); }, IfNeverShown::Allow);
        if (listed) {
            ShelfDriver shelf(*main, [](BookListForm& form) {
                QListWidget* list = form.bookList();
                // The row's rectangle is in the coordinates of the list's viewport, so the clicks
                // below go to the viewport and not to the list widget, whose frame would shift
                // them.
                const QPoint row = list->visualItemRect(list->item(0)).center();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
                if (!form.isVisible()) return;
                QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
                QFAIL("the listed book did not open");
            });
            clickToolbar(*main, "open");
        } else {
            browse(*main, m_prompts, path);
        }
        QVERIFY(!offer.acted());
        QVERIFY(parts(*main).state().BookIsOpen);
        QCOMPARE(parts(*main).state().BookIsListed, listed);
        QCOMPARE(parts(*main).state().CurrentFile, path);
        // A listed book goes by its title on the shelf, any other by its file's short name.
        QCOMPARE(main->windowTitle(), QString(listed ? "Tomelet 1.81 - A story" : "Tomelet 1.81 - Story"));
        QCOMPARE(s.dir.read(listed ? "elsewhere/Story.txt" : "books/Story.txt"), kStory);
    }

    void aCopyThatFailsIsToldDeletesNothingAndOpensInPlace_data() {
        QTest::addColumn<int>("option");
        QTest::newRow("copy") << 1;
        QTest::newRow("move") << 0;
    }
    void aCopyThatFailsIsToldDeletesNothingAndOpensInPlace() {
        QFETCH(int, option);
        Setting s;
        const QString path = s.outside("Story.txt", kStory);
        // The book directory cannot be written into, even by root: it is a file.
        s.dir.write("books", "not a folder");
        auto main = startReader(m_prompts);
        QVERIFY(main);
        // "Move" is the row with most at stake: the original may go only after a copy that
        // succeeded.
        OfferDriver offer(*main, [&](MoveCopyForm& form) {
            QTest::mouseClick(form.moveCopyOption(option), Qt::LeftButton);
            QTest::mouseClick(form.okButton(), Qt::LeftButton);
        });
        browse(*main, m_prompts, path, [&] { m_prompts.answerMessage(MessageAnswer::Ok); });
        const auto& record = m_prompts.records().back();
        // The reason stands between this beginning and the sentence at the end, and its wording is
        // left open. Together the two checks show that the user learns both why it failed and what
        // happens instead.
        const QString expected = "Could not copy " + path + " to " + s.bookDir() + ": ";
        QVERIFY2(record.text.startsWith(expected), qPrintable(record.text));
        QVERIFY2(record.text.endsWith("\rThe book is opened where it is."), qPrintable(record.text));
        QCOMPARE(record.title, QString("Tomelet"));
        QCOMPARE(s.dir.read("elsewhere/Story.txt"), kStory);
        QCOMPARE(s.dir.read("books"), QByteArray("not a folder"));
        // Nothing half copied may lie beside the original either.
        QCOMPARE(entriesOf(s.elsewhere), QStringList{"Story.txt"});
        QCOMPARE(parts(*main).state().CurrentFile, path);
        QVERIFY(parts(*main).state().BookIsOpen);
        QCOMPARE(main->windowTitle(), QString("Tomelet 1.81 - Story"));
    }

    // A move whose original cannot be deleted is a copy, and is told as one, with the reason.
    void aMoveWhoseDeleteFailsIsToldAsACopy_data() {
        QTest::addColumn<bool>("kernelFile");
        QTest::newRow("a file in a read-only folder") << false;
        // Nobody, root included, deletes a file of the kernel's.
        QTest::newRow("a file of the kernel's") << true;
    }
    void aMoveWhoseDeleteFailsIsToldAsACopy() {
        QFETCH(bool, kernelFile);
        // Folder permissions do not bind root, so as root the deletion would succeed and the row
        // would prove nothing. The row with the kernel's file works for any user.
        if (!kernelFile && ::geteuid() == 0) QSKIP("root deletes from a read-only folder");
        Setting s;
        // /proc/version can be read but not deleted. It has no extension, so its copy is called
        // version.TXT.
        const QString path = kernelFile ? QStringLiteral("/proc/version") : s.outside("Story.txt", kStory);
        const QString inBooks = kernelFile ? QStringLiteral("version.TXT") : QStringLiteral("Story.TXT");
        QFile source(path);
        QVERIFY(source.open(QIODevice::ReadOnly));
        // Read before the reader starts, to compare the copy with. Files under /proc report a size
        // of 0, so the bytes have to be read to the end and not counted beforehand.
        const QByteArray bytes = source.readAll();
        source.close();
        // Without write permission on the folder its files can still be listed and read but not
        // deleted, so the copy works and the deletion after it fails.
        if (!kernelFile) QFile::setPermissions(s.elsewhere, QFile::ReadOwner | QFile::ExeOwner);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        OfferDriver offer(*main, [](MoveCopyForm& form) {
            QTest::mouseClick(form.moveCopyOption(0), Qt::LeftButton);
            QTest::mouseClick(form.okButton(), Qt::LeftButton);
        });
        browse(*main, m_prompts, path, [&] { m_prompts.answerMessage(MessageAnswer::Ok); });
        // Restored before the checks, which may return early: the folder could not be cleared away
        // while it is read-only.
        if (!kernelFile)
            QFile::setPermissions(s.elsewhere, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const auto& record = m_prompts.records().back();
        const QString told = "'" + inBooks.section('.', 0, 0) + "' has been copied to " + s.bookDir() +
                             "\rThe original could not be deleted: ";
        // More than ten characters have to follow the beginning, so that a real reason is given
        // and not just a number or a full stop.
        QVERIFY2(record.text.startsWith(told) && record.text.size() > told.size() + 10,
                 qPrintable(record.text));
        QVERIFY(!record.text.contains("moved"));
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(s.dir.read("books/" + inBooks), bytes);
        QCOMPARE(parts(*main).state().CurrentFile, s.bookDir() + inBooks);
        QVERIFY(parts(*main).state().BookIsOpen);
    }

    // A file far beyond any book is refused before it is read, converted or copied, whatever its kind
    // and wherever it lies; the shelf has closed the book that was open, and none is open after.
    void aFileTooLargeForABookIsRefusedBeforeItIsRead_data() {
        // The refusal depends on size alone, so the rows go through the ways a file could be
        // handled: read as it is, converted, or offered for a copy.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("inBookDir");
        QTest::newRow("text, outside") << "big.txt" << false;
        QTest::newRow("text, in the book directory") << "big.txt" << true;
        QTest::newRow("rich text") << "big.rtf" << false;
        QTest::newRow("markup") << "big.htm" << false;
        QTest::newRow("EPUB") << "big.epub" << false;
        QTest::newRow("no extension") << "big" << false;
    }
    void aFileTooLargeForABookIsRefusedBeforeItIsRead() {
        QFETCH(QString, name);
        QFETCH(bool, inBookDir);
        Setting s;
        QDir().mkpath(s.bookDir());
        const QString path = (inBookDir ? s.bookDir() : s.elsewhere) + name;
        {
            // Sparse: it costs no disk, and nothing of it may be read.
            QFile big(path);
            QVERIFY(big.open(QIODevice::WriteOnly));
            // One byte past the limit, 1073741824 + 1 = 1073741825, the smallest size that has to
            // be refused.
            QVERIFY(big.resize(kBookFileLimit + 1));
        }
        const QString before = s.outside("before.txt", kStory);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        {
            // Opens an ordinary book first, to show that choosing the oversized one closes it. The
            // braces end this driver before the one that expects no offer is built.
            OfferDriver leave(*main, [](MoveCopyForm& form) {
                QTest::mouseClick(form.moveCopyOption(2), Qt::LeftButton);
                QTest::mouseClick(form.okButton(), Qt::LeftButton);
            });
            browse(*main, m_prompts, before);
            QVERIFY(parts(*main).state().BookIsOpen);
        }
        const QStringList booksBefore = entriesOf(s.bookDir());
        OfferDriver offer(
            *main, [](MoveCopyForm& form) { form.close(); }, IfNeverShown::Allow);
        browse(*main, m_prompts, path, [&] { m_prompts.answerMessage(MessageAnswer::Ok); });
        QVERIFY(!offer.acted());
        const auto& record = m_prompts.records().back();
        // The size in the message is the exact one in bytes, so the limit and the file's size can
        // be told apart although they differ by a single byte.
        QCOMPARE(record.text, path +
                                  " is too large to open as a book.\rIt holds 1073741825 bytes; "
                                  "Tomelet opens book files of at most 1 GB (1073741824 bytes).");
        QCOMPARE(record.title, QString("Tomelet"));
        const ReaderState& st = parts(*main).state();
        const OpenBook& stBook = parts(*main).book();
        QVERIFY(!st.BookIsOpen);
        QCOMPARE(stBook.PageCount(), 0);
        QCOMPARE(main->windowTitle(), QString("Tomelet 1.81"));
        QCOMPARE(enabledToolbarKeys(*main), QString("open changefont quit"));
        QVERIFY(main->findChild<QLabel*>("CurrentProcessLabel")->text().isEmpty());
        QCOMPARE(entriesOf(s.bookDir()), booksBefore);
        // The file refused is neither shortened nor removed.
        QCOMPARE(QFileInfo(path).size(), kBookFileLimit + 1);
        // The text of the book before is all the open book holds.
        QCOMPARE(heldLines(*main), QStringList({"Once upon a time", "there was a story.", "The end."}));
    }

    // The open book refuses such a file itself, as either kind, keeping the text it held; a file
    // of the limit itself is a book (see the core tests).
    void theOpenBookRefusesAFileTooLargeForABook() {
        Setting s;
        const QString path = s.elsewhere + "big.rtf";
        {
            QFile big(path);
            QVERIFY(big.open(QIODevice::WriteOnly));
            QVERIFY(big.resize(kBookFileLimit + 1));
        }
        // Stands alone, without window, shelf or messages, so the limit is shown to hold in the
        // book itself and not just on the way through the opening.
        OpenBook control;
        control.setText("held");
        for (const FileKindValue kind : {RichTextKind, PlainTextKind}) {
            // `load` tells a file that is too large from one that cannot be read, while `loadFile`
            // gives a plain bool. The same object is used for both kinds, so the held text has to
            // outlast four refusals.
            QVERIFY(control.load(path, kind) == OpenBook::LoadResult::TooLarge);
            QVERIFY(!control.loadFile(path, kind));
            QCOMPARE(control.text(), QString("held"));
        }
        // The other result, for contrast: a missing file is a failure, not a file too large.
        QVERIFY(control.load(s.elsewhere + "missing.txt", PlainTextKind) == OpenBook::LoadResult::Failed);
    }

    void closingTheMainWindowDuringTheOfferTouchesNothing() {
        Setting s;
        const QString path = s.outside("Story.txt", kStory);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        OfferDriver offer(*main, [&](MoveCopyForm& form) {
            // "Move" is marked but OK is not pressed. The close that follows must not be taken as
            // agreement to it.
            QTest::mouseClick(form.moveCopyOption(0), Qt::LeftButton);
            main->close();
        });
        browse(*main, m_prompts, path);
        // The window has ended, but the test still owns the object, so its state can be looked at
        // after the close.
        QVERIFY(main->hasEnded());
        QVERIFY(!parts(*main).opening().moveCopyForm().isVisible());
        QCOMPARE(s.dir.read("elsewhere/Story.txt"), kStory);
        QVERIFY(entriesOf(s.bookDir()).isEmpty());
        QVERIFY(!parts(*main).state().BookIsOpen);
    }

    // An EPUB book chosen through Browse Drive is converted into one text file in the book directory,
    // with the status line of a markup book, and opened as that text file: no offer, no message.
    void epubOpensAsItsTextWithoutTheOffer() {
        Setting s;
        const QByteArray epub = epubBook();
        QVERIFY(!epub.isEmpty());
        // The extension in capitals has to be recognised too, and the space in the name has to
        // come through into "Moby Dick.txt".
        const QString path = s.outside("Moby Dick.EPUB", epub);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        OfferDriver offer(
            *main, [](MoveCopyForm& form) { form.close(); }, IfNeverShown::Allow);
        browse(*main, m_prompts, path);
        QVERIFY2(!offer.acted(), "a converted EPUB book lies in the book directory: no offer");
        const ReaderState& st = parts(*main).state();
        QCOMPARE(st.CurrentFile, s.bookDir() + "Moby Dick.txt");
        QCOMPARE(st.FileKind, int(PlainTextKind));
        QVERIFY(st.BookIsOpen);
        QVERIFY(!st.BookIsListed);
        QCOMPARE(main->windowTitle(), QString("Tomelet 1.81 - Moby Dick"));
        // The two chapters follow each other in the order of the spine. Their page title,
        // "chapter", does not appear in the text, unlike the title of a plain markup file.
        const QStringList text = {"One", "Call me Ishmael.", "Some years ago.", "Two", "It ends."};
        QCOMPARE(s.dir.read("books/Moby Dick.txt"), crlf(text));
        QCOMPARE(entriesOf(s.bookDir()), QStringList{"Moby Dick.txt"});
        QCOMPARE(s.dir.read("elsewhere/Moby Dick.EPUB"), epub);
        QCOMPARE(heldLines(*main), text);
        QVERIFY(main->findChild<QPlainTextEdit*>("Page0")->toPlainText().contains("Call me Ishmael."));
        QCOMPARE(enabledToolbarKeys(*main), QString("open close addtolist changefont quit"));
        QVERIFY(main->findChild<QLabel*>("CurrentProcessLabel")->text().isEmpty());
        for (const auto& record : m_prompts.records())
            QVERIFY2(record.kind != ScriptedPrompts::Kind::Message, qPrintable(record.text));
    }

    // A book that cannot be opened is told, and leaves no book open and nothing in the book directory;
    // one with a damaged chapter is told once and opens with what could be read.
    void badEpubIsTold_data() {
        QTest::addColumn<QByteArray>("epub");
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("opens");
        QTest::newRow("not a ZIP") << QByteArray("plain text named .epub")
                                   << "Could not open %epub% as an EPUB book: it is not a ZIP archive."
                                   << false;
        // The text told has no placeholder, as this message does not name the file; the
        // replacement in the test then changes nothing.
        QTest::newRow("encrypted") << epubBook("<p>x</p>", true)
                                   << "This book is encrypted and cannot be opened." << false;
        // The body stops inside its last paragraph, so the chapter is malformed from there on.
        // What came before, the cut paragraph included, still has to reach the text, and the
        // message names the damaged entry.
        QTest::newRow("a chapter cut short") << epubBook("<h1>Two</h1><p>It ends in the mid")
                                             << "Not all of %epub% could be read; the rest has been "
                                                "converted.\rDamaged, read as far as they go: "
                                                "OEBPS/two.xhtml."
                                             << true;
    }
    void badEpubIsTold() {
        QFETCH(QByteArray, epub);
        QFETCH(QString, told);
        QFETCH(bool, opens);
        Setting s;
        const QString path = s.outside("book.epub", epub);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        QString statusWhileTold;
        auto* status = main->findChild<QLabel*>("CurrentProcessLabel");
        OfferDriver offer(
            *main, [](MoveCopyForm& form) { form.close(); }, IfNeverShown::Allow);
        // The status text is noted while the message is up, since it is cleared afterwards: the
        // conversion still counts as running while the user is told.
        browse(*main, m_prompts, path, [&] {
            m_prompts.answerMessage(MessageAnswer::Ok, [&] { statusWhileTold = status->text(); });
        });
        QVERIFY(!offer.acted());
        QCOMPARE(m_prompts.records().size(), size_t(2));  // the file dialog, then one message
        const auto& record = m_prompts.records().back();
        const QString expected = QString(told).replace("%epub%", path);
        QVERIFY2(record.text.startsWith(expected), qPrintable(record.text));
        QCOMPARE(record.title, QString("Tomelet"));
        QCOMPARE(statusWhileTold, QString("Converting markup file to text"));
        const ReaderState& st = parts(*main).state();
        const OpenBook& stBook = parts(*main).book();
        QCOMPARE(st.BookIsOpen, opens);
        QVERIFY(status->text().isEmpty());
        if (opens) {
            // The first chapter is whole, and the second goes up to the point where it breaks off.
            QCOMPARE(heldLines(*main), QStringList({"One", "Call me Ishmael.", "Some years ago.", "Two",
                                                    "It ends in the mid"}));
            QCOMPARE(entriesOf(s.bookDir()), QStringList{"book.txt"});
        } else {
            QCOMPARE(stBook.PageCount(), 0);
            QCOMPARE(main->windowTitle(), QString("Tomelet 1.81"));
            QCOMPARE(enabledToolbarKeys(*main), QString("open changefont quit"));
            QVERIFY(entriesOf(s.bookDir()).isEmpty());
        }
        QCOMPARE(s.dir.read("elsewhere/book.epub"), epub);
    }

    // A file whose extension names no kind of book opens as plain text when it holds text, whatever
    // kind the book before it was (a rich-text one here), and is refused in words that name it
    // otherwise: through Browse Drive and from the command line alike.
    void aFileOfNoKnownKindOpensAsTextOrIsTold_data() {
        QTest::addColumn<bool>("browsed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("opens");
        // FF FE marks UTF-16 with the low byte first, so a character follows as its own byte and
        // then a zero: 'O' becomes 4F 00. The story has no character above FF, so the low byte is
        // enough.
        QByteArray wide("\xFF\xFE", 2);
        for (const QChar c : QString::fromLatin1(kStory)) wide += QByteArray(1, char(c.unicode())) + '\0';
        // The length has to be given because the bytes contain zeros, at which a plain literal
        // would end. It counts the 8 bytes of the PNG signature, 4 of length, 4 of "IHDR" and 4
        // more: 20.
        const QByteArray picture("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10", 20);
        for (const bool browsed : {true, false}) {
            const QString how = browsed ? "Browse Drive: " : "command line: ";
            QTest::newRow(qPrintable(how + "a log")) << browsed << "story.log" << kStory << true;
            QTest::newRow(qPrintable(how + "UTF-16 text")) << browsed << "story.csv" << wide << true;
            QTest::newRow(qPrintable(how + "a picture")) << browsed << "story.png" << picture << false;
        }
    }
    void aFileOfNoKnownKindOpensAsTextOrIsTold() {
        QFETCH(bool, browsed);
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, opens);
        Setting s;
        QDir().mkpath(s.bookDir());
        // Opened first, so that the reader's kind is rich text when the unknown file comes. A kind
        // left over from this book would show in the checks below.
        s.dir.write("books/letter.rtf", "{\\rtf1\\ansi A letter.\\par}");
        s.dir.write("books/" + name, bytes);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        const ReaderState& st = parts(*main).state();
        const OpenBook& stBook = parts(*main).book();
        main->OpenFromOutside(s.bookDir() + "letter.rtf");
        QVERIFY(st.BookIsOpen);
        QCOMPARE(st.FileKind, int(RichTextKind));
        // Counted after the first opening, so what is gathered later belongs to the second file
        // alone.
        const auto before = m_prompts.records().size();

        const QString path = s.bookDir() + name;
        // Queues an answer only where a refusal is expected. Browsing calls it after the dialog's
        // answer is queued; the command line has no dialog, so there it is called on its own just
        // before the opening.
        const auto answers = [&] {
            if (!opens) m_prompts.answerMessage(MessageAnswer::Ok);
        };
        if (browsed) {
            browse(*main, m_prompts, path, answers);
        } else {
            answers();
            main->OpenFromOutside(path);
        }
        std::vector<ScriptedPrompts::Record> messages;
        // Picks out the messages, because the browsed rows also record the file dialog and the
        // command line rows do not. The count below is then the same for both ways.
        for (auto i = before; i < m_prompts.records().size(); ++i)
            if (m_prompts.records()[i].kind == ScriptedPrompts::Kind::Message)
                messages.push_back(m_prompts.records()[i]);
        if (opens) {
            for (const auto& told : messages) QFAIL(qPrintable(told.text));
            QVERIFY(st.BookIsOpen);
            QCOMPARE(st.FileKind, int(PlainTextKind));
            QCOMPARE(st.CurrentFile, path);
            QCOMPARE(heldLines(*main), QStringList({"Once upon a time", "there was a story.", "The end."}));
            QCOMPARE(main->windowTitle(), QString("Tomelet 1.81 - story"));
        } else {
            QCOMPARE(messages.size(), size_t(1));
            const QString told = messages.front().text;
            QVERIFY2(told.startsWith("Could not open " + path + ": "), qPrintable(told));
            // The refusal also has to list the extensions that can be opened, taken from the same
            // function as the reader's text, so a new format needs no change here.
            QVERIFY2(told.contains(bookExtensionsText()), qPrintable(told));
            QCOMPARE(messages.front().title, QString("Tomelet"));
            QVERIFY(!st.BookIsOpen);
            QCOMPARE(stBook.PageCount(), 0);
            QCOMPARE(main->windowTitle(), QString("Tomelet 1.81"));
            QCOMPARE(enabledToolbarKeys(*main), QString("open changefont quit"));
        }
        // Opened or refused, the file stays as it was and no converted text appears beside it.
        QCOMPARE(entriesOf(s.bookDir()), QStringList({"letter.rtf", name}));
        QCOMPARE(s.dir.read("books/" + name), bytes);
    }

    // Each of the other kinds of book is converted into a text file of the book directory, which
    // opens without the offer.
    void otherKindsOfBookOpenAsTheirText_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("textName");
        // The declared encoding matters: the bytes C4 E0 are "Да" in windows-1251 and have to
        // arrive as D0 94 D0 B0 in UTF-8. The book title in the description must stay out of the
        // text, and the line break inside a paragraph has to become one space.
        const QByteArray fb2 =
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
            "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><description><title-info>"
            "<book-title>Not text</book-title></title-info></description><body><title><p>One</p></title>"
            "<section><p>Call me\n  Ishmael.</p><empty-line/><p>\xC4\xE0.</p></section></body></FictionBook>";
        // For the archived book both suffixes go, ".fb2.zip" as a whole, so the two rows end at
        // the same text name.
        QTest::newRow("FB2") << "Moby Dick.fb2" << fb2 << "Moby Dick.txt";
        QTest::newRow("FB2 in a ZIP archive")
            << "Moby Dick.fb2.zip" << zipArchiveBytes({{"Moby Dick.fb2", fb2}}) << "Moby Dick.txt";
        // The heading mark, the emphasis stars and the list dash have to go, and the two source
        // lines of one paragraph have to be joined.
        QTest::newRow("Markdown") << "Moby Dick.md"
                                  << QByteArray("# One\n\nCall *me*\nIshmael.\n\n- \xD0\x94\xD0\xB0.\n")
                                  << "Moby Dick.txt";
    }
    void otherKindsOfBookOpenAsTheirText() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, textName);
        Setting s;
        const QString path = s.outside(name, bytes);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        OfferDriver offer(
            *main, [](MoveCopyForm& form) { form.close(); }, IfNeverShown::Allow);
        browse(*main, m_prompts, path);
        QVERIFY(!offer.acted());
        for (const auto& record : m_prompts.records())
            QVERIFY2(record.kind != ScriptedPrompts::Kind::Message, qPrintable(record.text));
        const ReaderState& st = parts(*main).state();
        QVERIFY(st.BookIsOpen);
        QCOMPARE(st.CurrentFile, s.bookDir() + textName);
        // One expected text serves the three rows, as their sources are written to say the same in
        // different formats.
        const QStringList text = {"One", "Call me Ishmael.", QString::fromUtf8("\xD0\x94\xD0\xB0.")};
        QCOMPARE(heldLines(*main), text);
        QCOMPARE(s.dir.read("books/" + textName), crlf(text));
        QCOMPARE(entriesOf(s.bookDir()), QStringList{textName});
        QCOMPARE(s.dir.read("elsewhere/" + name), bytes);
    }

    // The corpus's Kindle books open through Browse Drive as their text.
    void corpusKindleBooksOpen_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("firstWords");
        QTest::newRow("MOBI") << "moby-dick.calibre.mobi"
                              << "Moby";
        QTest::newRow("AZW3") << "pg2600-war-and-peace.calibre.azw3"
                              << "War and Peace";
    }
    void corpusKindleBooksOpen() {
        SKIP_WITHOUT_CORPUS();
        QFETCH(QString, name);
        QFETCH(QString, firstWords);
        // The directory is a string literal given as a macro, joined with "/mobi/" at compile
        // time.
        const QString path = QStringLiteral(TOMELET_CORPUS_DIR "/mobi/") + name;
        Setting s;
        auto main = startReader(m_prompts, QSize(1100, 760));
        QVERIFY(main);
        OfferDriver offer(
            *main, [](MoveCopyForm& form) { form.close(); }, IfNeverShown::Allow);
        browse(*main, m_prompts, path);
        QVERIFY(!offer.acted());
        // Cuts at the last dot only, so "moby-dick.calibre.mobi" becomes "moby-dick.calibre".
        const QString shortName = name.left(name.lastIndexOf(u'.'));
        QCOMPARE(parts(*main).state().CurrentFile, s.bookDir() + shortName + ".txt");
        QCOMPARE(main->windowTitle(), "Tomelet 1.81 - " + shortName);
        QVERIFY(parts(*main).book().PageCount() > 100);
        // Both pages of the first spread are searched together, since the words looked for may
        // stand on either.
        const QString first = parts(*main).book().Pages()[0] + parts(*main).book().Pages()[1];
        QVERIFY2(first.contains(firstWords, Qt::CaseInsensitive), qPrintable(first.left(400)));
        // A '<' left in any line would mean that a tag came through the conversion as text.
        for (const QString& line : heldLines(*main)) QVERIFY2(!line.contains(u'<'), qPrintable(line));
    }

    void corpusEpubBookOpens() {
        SKIP_WITHOUT_CORPUS();
        const QString path = QStringLiteral(TOMELET_CORPUS_DIR "/epub/moby-dick.epub");
        Setting s;
        auto main = startReader(m_prompts, QSize(1100, 760));
        QVERIFY(main);
        OfferDriver offer(
            *main, [](MoveCopyForm& form) { form.close(); }, IfNeverShown::Allow);
        browse(*main, m_prompts, path);
        QVERIFY(!offer.acted());
        QCOMPARE(main->windowTitle(), QString("Tomelet 1.81 - moby-dick"));
        QCOMPARE(parts(*main).state().CurrentFile, s.bookDir() + "moby-dick.txt");
        QVERIFY(parts(*main).book().PageCount() > 100);
        const QString first = parts(*main).book().Pages()[0] + parts(*main).book().Pages()[1];
        QVERIFY2(first.contains("Brief Contents"), qPrintable(first.left(400)));
        // The second condition catches a title that is put out twice on successive lines.
        QVERIFY2(!first.contains("<") && !first.contains("Moby-Dick\r\nMoby-Dick"),
                 qPrintable(first.left(400)));
        for (const QString& line : heldLines(*main)) QVERIFY2(!line.contains(u'<'), qPrintable(line));
        // A chapter's paragraph, written as many elements on one source line, is one line of text.
        const QStringList held = heldLines(*main);
        // Looks at the beginning and the end of one and the same line, so a paragraph broken into
        // several lines matches nowhere.
        QVERIFY(std::any_of(held.begin(), held.end(), [](const QString& line) {
            return line.startsWith("Call me Ishmael. Some years ago") &&
                   line.endsWith("towards the ocean with me.");
        }));
    }

    void corpusMarkupBooksOpen_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("firstWords");
        const QDir corpus(QStringLiteral(TOMELET_CORPUS_DIR "/html"));
        // Gives the table one row when the directory is missing, so that the test has something to
        // run and can skip itself.
        if (!corpus.exists()) QTest::newRow("no corpus") << QString() << QString();
        // One row per file found. The words expected go by the file's name, and a name with
        // neither "moby" nor "pride" is taken for War and Peace, so a further book in the corpus
        // needs a case of its own.
        for (const QString& name : corpus.entryList({"*.htm", "*.html"}, QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(name)) << corpus.filePath(name)
                                            << (name.contains("moby")    ? "Moby"
                                                : name.contains("pride") ? "Pride and Prejudice"
                                                                         : "War and Peace");
    }
    void corpusMarkupBooksOpen() {
        SKIP_WITHOUT_CORPUS();
        QFETCH(QString, path);
        QFETCH(QString, firstWords);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The source is decoded and split here separately from the reader's conversion, to find
        // out which lines belong to the style sheet.
        const QStringList markup = splitTextLines(decodeText(file.readAll()));
        Setting s;
        auto main = startReader(m_prompts, QSize(1100, 760));
        QVERIFY(main);
        OfferDriver offer(
            *main, [](MoveCopyForm& form) { form.close(); }, IfNeverShown::Allow);
        browse(*main, m_prompts, path);
        QVERIFY(!offer.acted());
        const QString shortName = QFileInfo(path).completeBaseName();
        QCOMPARE(main->windowTitle(), "Tomelet 1.81 - " + shortName);
        QCOMPARE(parts(*main).state().CurrentFile, s.bookDir() + shortName + ".txt");
        QVERIFY(parts(*main).book().PageCount() > 100);
        // The first spread is the book's text, not its style sheet.
        const QString first = parts(*main).book().Pages()[0] + parts(*main).book().Pages()[1];
        QVERIFY2(first.contains(firstWords, Qt::CaseInsensitive), qPrintable(first.left(400)));
        // No line of the style sheet is left in the text.
        QSet<QString> styleSheet;
        // The order in the loop matters: the flag goes up before a line is looked at and down
        // after it. Lines with a '<' are not collected, so of "<style>", "p { margin: 0 }" and
        // "</style>" only the middle one is kept.
        bool inStyle = false;
        for (const QString& line : markup) {
            if (line.contains("<style", Qt::CaseInsensitive)) inStyle = true;
            if (inStyle && !line.contains('<') && !line.trimmed().isEmpty())
                styleSheet.insert(line.trimmed());
            if (line.contains("</style>", Qt::CaseInsensitive)) inStyle = false;
        }
        // Without enough collected lines the check after it would pass without having looked for
        // anything.
        QVERIFY(styleSheet.size() > 10);
        const QStringList held = heldLines(*main);
        for (const QString& line : held) QVERIFY2(!styleSheet.contains(line.trimmed()), qPrintable(line));
        // Held lines leave out blank ones, while the count of CR LF takes them in:
        // "a\r\n\r\nb\r\n" would give 2 against 3. Equal numbers therefore show that the file has
        // no blank lines and that its last line is ended as well.
        QCOMPARE(held.size(), QString::fromUtf8(s.dir.read("books/" + shortName + ".txt")).count("\r\n"));
        QVERIFY(main->findChild<QPlainTextEdit*>("Page0")->toPlainText().contains(held.first()));
    }

private:
    // Handed to each reader a test starts. As a member it outlives those readers, which are local
    // to the tests.
    ScriptedPrompts m_prompts;
};

// Supplies `main` with the application object that the widgets need. The moc file is included
// below it because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(OpeningTest)
#include "opening_test.moc"
