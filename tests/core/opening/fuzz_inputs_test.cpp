// Inputs the fuzz target found, kept as fixtures: each is read the way the fuzz target reads it, and
// the output must keep the readers' promises.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include "core/opening/rtf_reader.h"
#include "core/shell/text_decoding.h"

namespace tomelet {
namespace {

QString fixtureDir() { return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + "/fixtures/"; }

// Empty when the text keeps every promise, else what it breaks.
std::string brokenPromise(const QString& text, bool rtf) {
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r') {
            if (i + 1 >= size || text.at(i + 1).unicode() != u'\n') {
                return "lone CR at " + std::to_string(i);
            }
            ++i;
        } else if (c == u'\n') {
            return "lone LF at " + std::to_string(i);
        } else if (rtf && c < 0x20 && c != u'\t') {
            return "control character " + std::to_string(c) + " at " + std::to_string(i);
        } else if (rtf && QChar::isHighSurrogate(c)) {
            if (i + 1 >= size || !QChar::isLowSurrogate(text.at(i + 1).unicode())) {
                return "lone high surrogate at " + std::to_string(i);
            }
            ++i;
        } else if (rtf && QChar::isLowSurrogate(c)) {
            return "lone low surrogate at " + std::to_string(i);
        }
    }
    return {};
}

TEST(FuzzInputs, KeepTheReadersPromises) {
    const QStringList names = QDir(fixtureDir()).entryList({QStringLiteral("fuzz-*")}, QDir::Files);
    ASSERT_FALSE(names.isEmpty()) << "no fixtures in " << fixtureDir().toStdString();
    for (const QString& name : names) {
        QFile file(fixtureDir() + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        for (const QByteArray& input : {bytes, QByteArrayLiteral("{\\rtf1 ") + bytes}) {
            QString text;
            if (rtfToPlainText(input, text)) {
                EXPECT_EQ(brokenPromise(text, true), "") << name.toStdString();
            } else {
                EXPECT_TRUE(text.isEmpty()) << name.toStdString();
            }
        }
        EXPECT_EQ(brokenPromise(decodeText(bytes), false), "") << name.toStdString();
    }
}

TEST(FuzzInputs, StatefulAndNonAsciiCodePagesReadAsCp1252) {
    // Found by the fuzz target: an EBCDIC code page (933) turned text bytes into control characters.
    QFile file(fixtureDir() + "fuzz-ebcdic-code-page.fuzz");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString text;
    ASSERT_TRUE(rtfToPlainText("{\\rtf1 " + file.readAll(), text));
    EXPECT_EQ(text, QString::fromUtf16(u"'\u0192"));
    ASSERT_TRUE(rtfToPlainText("{\\rtf1\\ansicpg37 Hi\\'c1}", text));
    EXPECT_EQ(text, QString::fromUtf16(u"Hi\u00C1"));
}

}  // namespace
}  // namespace tomelet
