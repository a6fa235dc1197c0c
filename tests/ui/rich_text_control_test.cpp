// The hidden control that loads book files: what opens, what fails quietly and keeps the text held.
#include "ui/base/rich_text_control.h"

#include <QTest>

#include "core/shell/reader_state.h"
#include "support/program_dir.h"

using namespace tomelet;
using namespace tomelet::testing;

// Each test puts "held" into the control before a load, so a refused load shows as that text still
// standing and a successful one as its replacement.
class RichTextControlTest : public QObject {
    Q_OBJECT

private slots:
    void loadsByKindAndFailsQuietly_data() {
        QTest::addColumn<QByteArray>("bytes");
        // The kind goes through the table as an int, which QTest can store without the enum being
        // known as a metatype; the test turns it back.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("text");
        // The lone LF here and the \par in the rtf row both come back from text() as CR LF.
        QTest::newRow("plain, LF ends") << QByteArray("a\nb") << int(PlainTextKind) << true << "a\r\nb";
        QTest::newRow("plain, BOM") << QByteArray("\xEF\xBB\xBFhi") << int(PlainTextKind) << true << "hi";
        QTest::newRow("rtf") << QByteArray("{\\rtf1 one\\par two}") << int(RichTextKind) << true
                             << "one\r\ntwo";
        QTest::newRow("rtf after a BOM")
            << QByteArray("\xEF\xBB\xBF{\\rtf1 x}") << int(RichTextKind) << true << "x";
        QTest::newRow("not rtf as rich text")
            << QByteArray("plain words") << int(RichTextKind) << false << "held";
        QTest::newRow("empty as rich text") << QByteArray() << int(RichTextKind) << false << "held";
        // No bytes at all make a valid plain text, so "held" gives way to "". The same bytes as
        // rich text are refused and "held" stays.
        QTest::newRow("empty as plain text") << QByteArray() << int(PlainTextKind) << true << "";
    }
    void loadsByKindAndFailsQuietly() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        QFETCH(bool, loads);
        QFETCH(QString, text);
        ProgramDir dir;
        dir.write("book", bytes);
        RichTextControl control;
        control.setText("held");
        QCOMPARE(control.loadFile(dir.path() + "book", FileKindValue(kind)), loads);
        QCOMPARE(control.text(), text);
    }

    void missingFilesAndDirectoriesFail() {
        ProgramDir dir;
        RichTextControl control;
        control.setText("held");
        QVERIFY(!control.loadFile(dir.path() + "missing.txt", PlainTextKind));
        // The directory exists, so checking that the path exists would not be enough to refuse it.
        QVERIFY(!control.loadFile(dir.path(), PlainTextKind));
        QVERIFY(!control.loadFile(QString(), RichTextKind));
        QCOMPARE(control.text(), QString("held"));
    }
};

QTEST_MAIN(RichTextControlTest)
#include "rich_text_control_test.moc"
