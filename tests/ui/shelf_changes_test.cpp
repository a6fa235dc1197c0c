// Putting books on the shelf from the toolbar and taking them off in the bookshelf dialog, driven
// through the real windows.
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "core/shelf/book_list_file.h"
#include "core/shell/files.h"
#include "support/scripted_prompts.h"
#include "support/shelf_fixture.h"
#include "support/toolbar_actions.h"
#include "ui/shelf/book_list_form.h"
#include "ui/shell/book_main.h"

using namespace tomelet;
using namespace tomelet::testing;

namespace {

const QString kTitlePrompt = QStringLiteral("What title would you like to give this book?");
const QString kUnlistPrompt =
    QStringLiteral("All notes amd memos for this file will be lost\rbut not the file itself... continue?");

// The BK*.PRF files of the directory, sorted.
QStringList prfFiles(const ProgramDir& dir) {
    return QDir(dir.path()).entryList({"BK*.PRF"}, QDir::Files, QDir::Name);
}

QStringList titlesOnShelf(const BookListForm& form) {
    QStringList titles;
    for (int i = 0; i < form.bookList()->count(); ++i) titles << form.bookList()->item(i)->text();
    return titles;
}

}  // namespace

class ShelfChangesTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        QVERIFY2(m_prompts.verify().isEmpty(), qPrintable(m_prompts.verify().join("; ")));
        m_prompts.clear();
    }

    void addingPutsTheOpenBookOnTheShelf_data() {
        QTest::addColumn<QStringList>("onDisk");  // preference files already there; "!" marks an empty one
        QTest::addColumn<int>("bookLines");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("prfName");  // "" when nothing is added
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("toolbar");
        const QString listed = "open close bookmark index changefont quit";
        QTest::newRow("the first free number") << QStringList{} << 400 << "Moby"
                                               << "BK0.PRF"
                                               << "Moby" << listed;
        QTest::newRow("after BK0 and BK1") << QStringList{"BK0.PRF", "BK1.PRF"} << 400 << "Moby"
                                           << "BK2.PRF"
                                           << "Moby" << listed;
        QTest::newRow("the lowest gap") << QStringList{"BK0.PRF", "BK2.PRF"} << 400 << "Moby"
                                        << "BK1.PRF"
                                        << "Moby" << listed;
        QTest::newRow("an empty file is free") << QStringList{"!BK0.PRF", "BK1.PRF"} << 400 << "Moby"
                                               << "BK0.PRF"
                                               << "Moby" << listed;
        QTest::newRow("blanks around the title") << QStringList{} << 400 << "  Moby Dick "
                                                 << "BK0.PRF"
                                                 << "  Moby Dick " << listed;
        QTest::newRow("blanks only") << QStringList{} << 400 << "   "
                                     << "BK0.PRF"
                                     << "   " << listed;
        QTest::newRow("a pasted line break") << QStringList{} << 400 << "Moby\nDick"
                                             << "BK0.PRF"
                                             << "Moby Dick" << listed;
        QTest::newRow("a book of one page") << QStringList{} << 5 << "Tiny"
                                            << "BK0.PRF"
                                            << "Tiny"
                                            << "open close changefont quit";
        QTest::newRow("cancelled") << QStringList{} << 400 << ""
                                   << ""
                                   << ""
                                   << "open close addtolist changefont quit";
    }
    void addingPutsTheOpenBookOnTheShelf() {
        QFETCH(QStringList, onDisk);
        QFETCH(int, bookLines);
        QFETCH(QString, answer);
        QFETCH(QString, prfName);
        QFETCH(QString, stored);
        QFETCH(QString, toolbar);
        // One book on the shelf already, under BK9.PRF.
        ShelfFixture shelf({{"Other", "other.txt", 5}});
        QFile::rename(shelf.dir.file("BK0.PRF"), shelf.dir.file("BK9.PRF"));
        QStringList list = shelf.bookListLines();
        list[3].replace("BK0.PRF", "BK9.PRF");
        shelf.dir.write("Book.prf", crlf(list));
        for (const QString& name : onDisk)
            shelf.dir.write(QString(name).remove('!'),
                            name.startsWith('!') ? QByteArray() : QByteArray("Title = x\r\n"));
        shelf.writeBook("The.Long.Book.txt", bookLines);
        const QString book = shelf.dir.path() + "books/The.Long.Book.txt";
        const QStringList before = prfFiles(shelf.dir);

        auto main = startReader(m_prompts);
        QVERIFY(main);
        m_prompts.answerOpenFile(book);
        onShelf(*main, [](BookListForm& form) { QTest::mouseClick(form.titleButton(2), Qt::LeftButton); });
        QCOMPARE(enabledToolbarKeys(*main), QString("open close addtolist changefont quit"));

        m_prompts.answerInput(answer);
        clickToolbar(*main, "addtolist");
        const auto& asked = m_prompts.records().back();
        QVERIFY(asked.kind == ScriptedPrompts::Kind::Input);
        QCOMPARE(asked.text, kTitlePrompt);
        QCOMPARE(asked.title, QString());
        QCOMPARE(asked.defaultText, QString("The.Long.Book"));
        QCOMPARE(enabledToolbarKeys(*main), toolbar);
        const ReaderState& s = main->state();

        if (prfName.isEmpty()) {
            QVERIFY(!s.BookIsListed);
            QCOMPARE(shelf.dir.read("Book.prf"), crlf(list));
            QCOMPARE(prfFiles(shelf.dir), before);
            QCOMPARE(main->windowTitle(), QString("Tomelet 1.81 - The.Long.Book"));
            return;
        }
        QStringList expected = list.mid(0, 4);
        expected << book + "-792ff-" + prfName + "-792ff-" + stored << "End of book list.";
        QCOMPARE(shelf.dir.read("Book.prf"), crlf(expected));
        const QFont font = main->findChild<QPlainTextEdit*>("Page0")->font();
        QCOMPARE(shelf.dir.read(prfName),
                 crlf({"Title = " + stored, "Author = ", "Path = " + book, "Preference File = " + prfName,
                       "Font = " + font.family(), "FontSize = " + formatFontSize(font.pointSizeF()),
                       "Bookmark = 0", "Notes:", "Notes End:", "Index words:", "Index End:"}));
        QCOMPARE(shelf.dir.read("BK9.PRF"), crlf(bookPrfLines("Other", shelf.bookPath(0), "BK0.PRF")));
        QVERIFY(s.BookIsListed);
        QCOMPARE(s.CurrentBookNumber, 1);
        QCOMPARE(s.LastBookIndex, 1);
        QCOMPARE(s.BookTable.size(), size_t(2));
        QCOMPARE(s.BookTable[1].prfName, prfName);
        QCOMPARE(s.BookTable[1].title, stored);
        QCOMPARE(main->windowTitle(), "Tomelet 1.81 - " + stored);
        QVERIFY(!QFileInfo::exists(shelf.dir.file("temp.tmp")));

        // The shelf lists it, without the blanks.
        onShelf(*main, [&](BookListForm& form) {
            QCOMPARE(titlesOnShelf(form), QStringList({"Other", stored.trimmed()}));
            QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
        });
    }

    void aBrowsedBookOnTheShelfGetsASecondEntry() {
        ShelfFixture shelf({{"Long", "long.txt"}});
        auto main = startReader(m_prompts);
        QVERIFY(main);
        m_prompts.answerOpenFile(shelf.bookPath(0));
        onShelf(*main, [](BookListForm& form) { QTest::mouseClick(form.titleButton(2), Qt::LeftButton); });
        QVERIFY(!main->state().BookIsListed);
        m_prompts.answerInput("Again");
        clickToolbar(*main, "addtolist");
        QCOMPARE(shelf.dir.read("Book.prf"),
                 crlf({ShelfFixture::kHeader[0], ShelfFixture::kHeader[1], ShelfFixture::kHeader[2],
                       shelf.entryLine(0), shelf.bookPath(0) + "-792ff-BK1.PRF-792ff-Again",
                       "End of book list."}));
        QCOMPARE(shelf.dir.read("BK0.PRF"), crlf(bookPrfLines("Long", shelf.bookPath(0), "BK0.PRF")));
        QCOMPARE(prfFiles(shelf.dir), QStringList({"BK0.PRF", "BK1.PRF"}));
        QCOMPARE(main->state().CurrentBookNumber, 1);
        onShelf(*main, [&](BookListForm& form) {
            QCOMPARE(titlesOnShelf(form), QStringList({"Long", "Again"}));
            QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
        });
    }

    void unlisting_data() {
        QTest::addColumn<int>("open");  // the row of the open book, -1 for none
        QTest::addColumn<int>("removed");
        QTest::addColumn<bool>("agreed");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<int>("number");
        QTest::newRow("the first of three") << -1 << 0 << true << QStringList{"B", "C"} << false << 0;
        QTest::newRow("a book before the open one") << 2 << 0 << true << QStringList{"B", "C"} << true << 1;
        QTest::newRow("the open book itself") << 2 << 2 << true << QStringList{"A", "B"} << false << 2;
        QTest::newRow("a book after the open one") << 0 << 2 << true << QStringList{"A", "B"} << true << 0;
        QTest::newRow("No keeps the shelf") << 2 << 0 << false << QStringList{"A", "B", "C"} << true << 2;
    }
    void unlisting() {
        QFETCH(int, open);
        QFETCH(int, removed);
        QFETCH(bool, agreed);
        QFETCH(QStringList, left);
        QFETCH(bool, listed);
        QFETCH(int, number);
        ShelfFixture shelf({{"A", "a.txt"}, {" B ", "b.txt"}, {"C", "c.txt"}});
        auto main = startReader(m_prompts);
        QVERIFY(main);
        if (open >= 0) onShelf(*main, [&](BookListForm& form) { clickListRow(form, open, true); });
        const QString caption = main->windowTitle();

        m_prompts.answerMessage(agreed ? MessageAnswer::Yes : MessageAnswer::No);
        onShelf(*main, [&](BookListForm& form) {
            clickListRow(form, removed);
            QTest::mouseClick(form.titleButton(3), Qt::LeftButton);
            const auto& asked = m_prompts.records().back();
            QCOMPARE(asked.text, kUnlistPrompt);
            QVERIFY(asked.buttons == MessageButtons::YesNo);
            QCOMPARE(asked.title, QString("Tomelet"));
            QCOMPARE(asked.owner, QString("BookListForm"));
            QVERIFY(form.isVisible());
            QCOMPARE(titlesOnShelf(form), left);
            if (agreed)
                for (int i : {0, 1, 3})
                    QVERIFY2(!form.titleButton(i)->isEnabled(), qPrintable(QString::number(i)));
            QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
        });

        const ReaderState& s = main->state();
        QStringList expected = ShelfFixture::kHeader;
        QStringList files;
        for (int i = 0; i < 3; ++i) {
            if (agreed && i == removed) continue;
            // The list is rebuilt from the shelf as read, whose titles have no blanks around them.
            expected << (agreed ? QString(shelf.entryLine(i)).replace("- B ", "-B") : shelf.entryLine(i));
            files << QStringLiteral("BK%1.PRF").arg(i);
        }
        expected << "End of book list.";
        if (!agreed) expected << ShelfFixture::kStray;
        QCOMPARE(shelf.dir.read("Book.prf"), crlf(expected));
        QCOMPARE(prfFiles(shelf.dir), files);
        for (int i = 0; i < 3; ++i) QVERIFY(FileIsReadable(shelf.bookPath(i)));
        QCOMPARE(s.LastBookIndex, left.size() - 1);
        QCOMPARE(s.BookIsListed, listed);
        QCOMPARE(s.BookIsOpen, open >= 0);
        if (open >= 0) {
            QCOMPARE(s.CurrentBookNumber, number);
            QCOMPARE(main->windowTitle(), caption);
            QCOMPARE(enabledToolbarKeys(*main), listed ? QString("open close bookmark changefont quit")
                                                       : QString("open close addtolist changefont quit"));
        }
        if (listed) QCOMPARE(s.BookTable[size_t(s.CurrentBookNumber)].path, shelf.bookPath(open));
    }

    void removingTheOnlyBookAndAddingAgainReusesItsNumber() {
        ShelfFixture shelf({{"Only", "only.txt"}});
        auto main = startReader(m_prompts);
        QVERIFY(main);
        m_prompts.answerMessage(MessageAnswer::Yes);
        onShelf(*main, [&](BookListForm& form) {
            clickListRow(form, 0);
            QTest::mouseClick(form.titleButton(3), Qt::LeftButton);
            QCOMPARE(form.bookList()->count(), 0);
            QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
        });
        QCOMPARE(shelf.dir.read("Book.prf"), crlf({ShelfFixture::kHeader[0], ShelfFixture::kHeader[1],
                                                   "Books in list:", "End of book list."}));
        QVERIFY(prfFiles(shelf.dir).isEmpty());
        QVERIFY(FileIsReadable(shelf.bookPath(0)));

        m_prompts.answerOpenFile(shelf.bookPath(0));
        onShelf(*main, [](BookListForm& form) { QTest::mouseClick(form.titleButton(2), Qt::LeftButton); });
        m_prompts.answerInput("Only again");
        clickToolbar(*main, "addtolist");
        QCOMPARE(prfFiles(shelf.dir), QStringList({"BK0.PRF"}));
        QCOMPARE(main->state().CurrentBookNumber, 0);
    }

    void aMissingBookFileLeadsToTheUnlisting_data() {
        QTest::addColumn<bool>("deleteIt");
        QTest::addColumn<bool>("agreed");
        QTest::newRow("Yes, then Yes") << true << true;
        QTest::newRow("Yes, then No") << true << false;
        QTest::newRow("No") << false << false;
    }
    void aMissingBookFileLeadsToTheUnlisting() {
        QFETCH(bool, deleteIt);
        QFETCH(bool, agreed);
        ShelfFixture shelf({{"A", "a.txt"}, {"Gone", "gone.txt"}});
        QFile::remove(shelf.bookPath(1));
        auto main = startReader(m_prompts);
        QVERIFY(main);
        m_prompts.answerMessage(deleteIt ? MessageAnswer::Yes : MessageAnswer::No);
        if (deleteIt) m_prompts.answerMessage(agreed ? MessageAnswer::Yes : MessageAnswer::No);
        onShelf(*main, [&](BookListForm& form) {
            clickListRow(form, 1);
            QTest::mouseClick(form.titleButton(0), Qt::LeftButton);
            QCOMPARE(m_prompts.records().back().text,
                     deleteIt
                         ? kUnlistPrompt
                         : "The file " + shelf.bookPath(1) + " seems to be missing.\rShall I delete it?");
            QCOMPARE(m_prompts.records().back().owner, QString("BookListForm"));
            QVERIFY(form.isVisible());
            QCOMPARE(titlesOnShelf(form), (agreed ? QStringList{"A"} : QStringList{"A", "Gone"}));
            QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
        });
        QCOMPARE(prfFiles(shelf.dir), (agreed ? QStringList{"BK0.PRF"} : QStringList{"BK0.PRF", "BK1.PRF"}));
        QCOMPARE(shelf.dir.read("Book.prf").contains("Gone"), !agreed);
    }

    void unlistingDeletesOnlyTheBooksOwnFile_data() {
        QTest::addColumn<QString>("named");  // the preference file the removed entry names
        QTest::addColumn<QString>("where");  // the file that must stay
        QTest::newRow("the layout file") << "LayOut.prf"
                                         << "LayOut.prf";
        QTest::newRow("a path into the books") << "books/a.txt"
                                               << "books/a.txt";
        QTest::newRow("a path out of the directory") << "../outside.PRF"
                                                     << "../outside.PRF";
        QTest::newRow("the book itself") << "BK7.PRF"
                                         << "BK7.PRF";
        QTest::newRow("a file another entry uses") << "BK1.PRF"
                                                   << "BK1.PRF";
    }
    void unlistingDeletesOnlyTheBooksOwnFile() {
        QFETCH(QString, named);
        QFETCH(QString, where);
        ShelfFixture shelf({{"A", "a.txt"}, {"B", "b.txt"}});
        QDir(shelf.dir.path()).mkdir("sub");
        // The program directory is sub/, so that "../" leads to a file beside it.
        const QString prfDir = shelf.dir.path() + "sub/";
        auto keep = [&](const QString& name) { return QFileInfo(prfDir + name).absoluteFilePath(); };
        QDir().mkpath(prfDir + "books");
        QFile::copy(shelf.bookPath(0), prfDir + "books/a.txt");
        for (const QString& icon : ProgramDir::bitmapNames())
            QFile::copy(shelf.dir.file(icon), prfDir + icon);
        const QString bookPath = where == "BK7.PRF" ? prfDir + "BK7.PRF" : prfDir + "books/a.txt";
        {
            QFile f(keep(where));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Title = must stay\r\n");
        }
        QFile::copy(shelf.dir.file("BK1.PRF"), prfDir + "BK1.PRF");
        const QString first = bookPath + "-792ff-" + named + "-792ff-A";
        const QString second = shelf.bookPath(1) + "-792ff-BK1.PRF-792ff-B";
        {
            QFile f(prfDir + "Book.prf");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(crlf(ShelfFixture::kHeader + QStringList{first, second, "End of book list."}));
        }
        QDir::setCurrent(prfDir);
        auto main = startReader(m_prompts);
        QVERIFY(main);
        m_prompts.answerMessage(MessageAnswer::Yes);
        onShelf(*main, [&](BookListForm& form) {
            clickListRow(form, 0);
            QTest::mouseClick(form.titleButton(3), Qt::LeftButton);
            QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
        });
        QFile f(prfDir + "Book.prf");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), crlf(ShelfFixture::kHeader + QStringList{second, "End of book list."}));
        QFile kept(keep(where));
        QVERIFY2(kept.open(QIODevice::ReadOnly), qPrintable(where));
        QCOMPARE(kept.readAll(), QByteArray("Title = must stay\r\n"));
        main.reset();
        QDir::setCurrent(shelf.dir.path());
    }

    // A write that fails half-way leaves both files as they were and tells the user; nothing changes.
    void writesThatFailChangeNothing_data() {
        QTest::addColumn<bool>("adding");
        QTest::newRow("adding") << true;
        QTest::newRow("unlisting") << false;
    }
    void writesThatFailChangeNothing() {
        QFETCH(bool, adding);
        ShelfFixture shelf({{"A", "a.txt"}});
        auto main = startReader(m_prompts);
        QVERIFY(main);
        const QString bookList = shelf.dir.file("Book.prf");
        // Book.prf replaced by a directory with something in it: the last step, the rename, fails.
        auto block = [&] {
            QFile::remove(bookList);
            QDir().mkpath(bookList + "/inside");
        };
        if (adding) {
            shelf.writeBook("new.txt", 400);
            m_prompts.answerOpenFile(shelf.dir.path() + "books/new.txt");
            onShelf(*main,
                    [](BookListForm& form) { QTest::mouseClick(form.titleButton(2), Qt::LeftButton); });
            block();
            m_prompts.answerInput("New");
            m_prompts.answerMessage(MessageAnswer::Ok);
            clickToolbar(*main, "addtolist");
            QVERIFY(!main->state().BookIsListed);
            QCOMPARE(main->state().LastBookIndex, 0);
            QCOMPARE(main->windowTitle(), QString("Tomelet 1.81 - new"));
            QCOMPARE(enabledToolbarKeys(*main), QString("open close addtolist changefont quit"));
        } else {
            m_prompts.answerMessage(MessageAnswer::Yes);
            m_prompts.answerMessage(MessageAnswer::Ok);
            onShelf(*main, [&](BookListForm& form) {
                block();
                clickListRow(form, 0);
                QTest::mouseClick(form.titleButton(3), Qt::LeftButton);
                QCOMPARE(m_prompts.records().back().owner, QString("BookListForm"));
                QCOMPARE(form.bookList()->count(), 1);
                QTest::mouseClick(form.titleButton(4), Qt::LeftButton);
            });
            QCOMPARE(main->state().LastBookIndex, 0);
        }
        const auto& told = m_prompts.records().back();
        QVERIFY2(told.text.startsWith("Could not write " + bookList + ": "), qPrintable(told.text));
        QCOMPARE(prfFiles(shelf.dir), QStringList({"BK0.PRF"}));
        QCOMPARE(shelf.dir.read("BK0.PRF"), crlf(bookPrfLines("A", shelf.bookPath(0), "BK0.PRF")));
        QVERIFY(QFileInfo(bookList + "/inside").isDir());
        QVERIFY(!QFileInfo::exists(shelf.dir.file("temp.tmp")));
        QDir(bookList).removeRecursively();
    }

private:
    ScriptedPrompts m_prompts;
};

QTEST_MAIN(ShelfChangesTest)
#include "shelf_changes_test.moc"
