// The forms as windows: their title bar offers no minimise or maximise button, and while a form is
// shown modal by hand it keeps the user's input: a click that makes the window beneath active gives
// the activation back to the form, the main window's close box waits for the form, and the form does
// not stay minimised. (Offscreen: the window manager's part is tried in a real X server.)
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <functional>

#include "support/form_driver.h"
#include "support/prompts_check.h"
#include "support/scripted_prompts.h"
#include "support/shelf_driver.h"
#include "support/shelf_fixture.h"
#include "support/toolbar_actions.h"
#include "ui/index/index_form.h"
#include "ui/notes/summary_form.h"
#include "ui/opening/book_opening.h"
#include "ui/opening/move_copy_form.h"
#include "ui/shelf/book_list_form.h"
#include "ui/shell/book_main_parts.h"

using namespace tomelet;
using namespace tomelet::testing;

namespace {

// The window manager's close box: the close request reaches the main window from its window, as the
// platform delivers it (a spontaneous close event), not as the program's own close().
void pressCloseBox(QWidget& window) {
    QCloseEvent close;
    QCoreApplication::sendEvent(window.windowHandle(), &close);
}

// One listed book, and a book outside the book directory for the offer.
struct Windows : ShelfFixture {
    QString outside;
    Windows() : ShelfFixture({{"War and Peace", "war.txt"}}) {
        QDir(dir.path()).mkdir("elsewhere");
        outside = dir.file("elsewhere/story.txt");
        dir.write("elsewhere/story.txt", "A story from elsewhere.\r\n");
    }
};

// Which form is up, over which windows.
enum class Up { Shelf, Notes, Offer };

// Shows the form `up` over the main window (the notes over the bookshelf) and runs `act` on it with the
// window just beneath it; `act` must leave the form closed.
void withFormUp(BookMain& main, ScriptedPrompts& prompts, const Windows& shelf, Up up,
                const std::function<void(QWidget& form, QWidget& beneath)>& act) {
    switch (up) {
        case Up::Shelf:
            onShelf(main, [&](BookListForm& form) { act(form, main); });
            break;
        case Up::Notes:
            onShelf(main, [&](BookListForm& bookshelf) {
                onSummary(bookshelf, parts(main).summaryForm(), 0,
                          [&](SummaryForm& form) { act(form, bookshelf); });
                if (bookshelf.isVisible()) QTest::mouseClick(bookshelf.titleButton(4), Qt::LeftButton);
            });
            break;
        case Up::Offer: {
            prompts.answerOpenFile(shelf.outside);
            FormDriver<MoveCopyForm> offer(parts(main).opening().moveCopyForm(),
                                           [&](MoveCopyForm& form) { act(form, main); });
            ShelfDriver browse(
                main, [](BookListForm& form) { QTest::mouseClick(form.titleButton(2), Qt::LeftButton); });
            clickToolbar(main, "open");
            break;
        }
    }
}

void addFormRows() {
    QTest::addColumn<Up>("up");
    QTest::newRow("the bookshelf over the main window") << Up::Shelf;
    QTest::newRow("the notes over the bookshelf") << Up::Notes;
    QTest::newRow("the offer over the main window") << Up::Offer;
}

}  // namespace

Q_DECLARE_METATYPE(Up)

class FormWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { TOMELET_CHECK_PROMPTS(m_prompts); }

    // The hints the window manager reads: a title and a close box, neither minimise nor maximise.
    void theFormsOfferOnlyTheCloseBox() {
        Windows shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        const QList<QWidget*> forms = {&parts(*main).bookListForm(), &parts(*main).summaryForm(),
                                       &parts(*main).opening().moveCopyForm(), &parts(*main).indexForm()};
        for (QWidget* form : forms) {
            const Qt::WindowFlags flags = form->windowFlags();
            const QByteArray name = form->objectName().toUtf8();
            QVERIFY2(form->isWindow(), name);
            QVERIFY2((flags & Qt::WindowType_Mask) == Qt::Dialog, name);
            QVERIFY2(flags & Qt::WindowTitleHint, name);
            QVERIFY2(flags & Qt::WindowCloseButtonHint, name);
            QVERIFY2(!(flags & Qt::WindowMinimizeButtonHint), name);
            QVERIFY2(!(flags & Qt::WindowMaximizeButtonHint), name);
        }
    }

    void activatingTheWindowBeneathGivesTheActivationBack_data() {
        addFormRows();
        QTest::newRow("the notes over the bookshelf, the main window clicked") << Up::Notes;
    }
    void activatingTheWindowBeneathGivesTheActivationBack() {
        QFETCH(Up, up);
        const bool mainUnderNotes = QByteArray(QTest::currentDataTag()).contains("main window clicked");
        Windows shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        withFormUp(*main, m_prompts, shelf, up, [&](QWidget& form, QWidget& beneath) {
            QTRY_COMPARE(QApplication::activeWindow(), &form);
            QWidget& clicked = mainUnderNotes ? static_cast<QWidget&>(*main) : beneath;
            // The click makes the window beneath active first, as the window manager does.
            QSignalSpy focus(qApp, &QGuiApplication::focusWindowChanged);
            clicked.activateWindow();
            QTRY_VERIFY(!focus.isEmpty() && focus.first().at(0).value<QWindow*>() == clicked.windowHandle());
            QTRY_COMPARE(QApplication::activeWindow(), &form);
            // The keys reach the form again: Escape closes it.
            QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
            QVERIFY(!form.isVisible());
        });
        QVERIFY(!main->hasEnded());
        // With the form gone the main window is active, and stays so.
        QTRY_COMPARE(QApplication::activeWindow(), main.get());
        main->activateWindow();
        QTest::qWait(20);
        QCOMPARE(QApplication::activeWindow(), main.get());
    }

    void theCloseBoxOfTheMainWindowWaitsForTheForm_data() { addFormRows(); }
    void theCloseBoxOfTheMainWindowWaitsForTheForm() {
        QFETCH(Up, up);
        Windows shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        const QByteArray bookList = shelf.dir.read("Book.prf");
        withFormUp(*main, m_prompts, shelf, up, [&](QWidget& form, QWidget&) {
            main->activateWindow();
            pressCloseBox(*main);
            QVERIFY(!main->hasEnded());
            QVERIFY(form.isVisible());
            QVERIFY(main->isVisible());
            // The form is brought forward to be answered.
            QTRY_COMPARE(QApplication::activeWindow(), &form);
            QTest::keyClick(&form, Qt::Key_Escape);
            QVERIFY(!form.isVisible());
        });
        QVERIFY(!main->hasEnded());
        QVERIFY(main->isEnabled());
        // No layout was written by a shutdown; the reader ends at its close box once the form is gone.
        QVERIFY(!QFileInfo::exists(shelf.dir.file("LayOut.prf")));
        pressCloseBox(*main);
        QVERIFY(main->hasEnded());
        QCOMPARE(shelf.dir.read("LayOut.prf").count("\r\n"), 37);
        QCOMPARE(shelf.dir.read("Book.prf"), bookList);
    }

    void aMinimisedFormComesBack_data() { addFormRows(); }
    void aMinimisedFormComesBack() {
        QFETCH(Up, up);
        Windows shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        withFormUp(*main, m_prompts, shelf, up, [&](QWidget& form, QWidget&) {
            form.showMinimized();
            QTRY_VERIFY(!form.isMinimized());
            QVERIFY(form.isVisible());
            QTRY_COMPARE(QApplication::activeWindow(), &form);
            QTest::keyClick(&form, Qt::Key_Escape);
            QVERIFY(!form.isVisible());
        });
        QVERIFY(!main->hasEnded());
        QVERIFY(!main->isMinimized());
    }

private:
    ScriptedPrompts m_prompts;
};

QTEST_MAIN(FormWindowsTest)
#include "form_windows_test.moc"
