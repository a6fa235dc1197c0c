// The forms as windows: their title bar offers no minimise or maximise button.
#include <QTest>

#include "support/scripted_prompts.h"
#include "support/shelf_fixture.h"
#include "ui/index/index_form.h"
#include "ui/notes/summary_form.h"
#include "ui/opening/book_opening.h"
#include "ui/opening/move_copy_form.h"
#include "ui/shelf/book_list_form.h"
#include "ui/shell/book_main.h"

using namespace tomelet;
using namespace tomelet::testing;

namespace {

// One listed book.
struct Windows : ShelfFixture {
    Windows() : ShelfFixture({{"War and Peace", "war.txt"}}) {}
};

}  // namespace

class FormWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        QVERIFY2(m_prompts.verify().isEmpty(), qPrintable(m_prompts.verify().join("; ")));
        m_prompts.clear();
    }

    // The hints the window manager reads: a title and a close box, neither minimise nor maximise.
    void theFormsOfferOnlyTheCloseBox() {
        Windows shelf;
        auto main = startReader(m_prompts);
        QVERIFY(main);
        const QList<QWidget*> forms = {&main->bookListForm(), &main->summaryForm(),
                                       &main->opening().moveCopyForm(), &main->indexForm()};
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

private:
    ScriptedPrompts m_prompts;
};

QTEST_MAIN(FormWindowsTest)
#include "form_windows_test.moc"
