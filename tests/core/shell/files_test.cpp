#include "core/shell/files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <unistd.h>

#include "core/opening/path_names.h"

namespace tomelet {
namespace {

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(FileIsReadable, AnswersForFilesThatYieldALine) {
    QTemporaryDir dir;
    const QString d = dir.path() + "/";
    writeBytes(d + "one", "x");
    writeBytes(d + "empty", "");
    writeBytes(d + "newline", "\r\n");
    QDir(d).mkdir("sub");
    EXPECT_TRUE(FileIsReadable(d + "one"));
    EXPECT_TRUE(FileIsReadable(d + "newline"));
    EXPECT_FALSE(FileIsReadable(d + "empty"));
    EXPECT_FALSE(FileIsReadable(d + "missing"));
    EXPECT_FALSE(FileIsReadable(d + "sub"));
    EXPECT_FALSE(FileIsReadable(""));
    QFile::setPermissions(d + "one", QFileDevice::Permissions());
    if (!QFile(d + "one").open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(FileIsReadable(d + "one"));  // (root can read it anyway)
    }
}

TEST(ReadTextLines, AcceptsEveryLineEnd) {
    QTemporaryDir dir;
    const QString p = dir.path() + "/f";
    struct Case {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\r\nb\r\rc", {"a", "", "b", "", "c"}},
        {"", {}},
        {"\xc3\xa9t\xc3\xa9", {QString::fromUtf8("\xc3\xa9t\xc3\xa9")}},
        {"caf\xe9" "\r\n\x80", {QString::fromUtf8("caf\xc3\xa9"), QString::fromUtf8("\xe2\x82\xac")}},  // CP1252
        {"\xef\xbb\xbf" "Font = X", {"Font = X"}},
    };
    for (const Case& c : cases) {
        writeBytes(p, c.bytes);
        const auto lines = readTextLines(p);
        ASSERT_TRUE(lines.has_value());
        EXPECT_EQ(*lines, c.lines) << c.bytes.toStdString();
    }
    EXPECT_FALSE(readTextLines(dir.path() + "/missing").has_value());
}

TEST(ReplaceFile, WritesCrLfLinesAndLeavesNoScratchFile) {
    QTemporaryDir dir;
    const QString p = dir.path() + "/Book.prf", t = dir.path() + "/temp.tmp";
    writeBytes(p, "old\n");
    ASSERT_TRUE(replaceFileWithLines(p, t, {"Font = X", QString::fromUtf8("\xc3\xa9"), ""}));
    EXPECT_EQ(readBytes(p), QByteArray("Font = X\r\n\xc3\xa9\r\n\r\n"));
    EXPECT_FALSE(QFile::exists(t));
}

TEST(ReplaceFile, OnFailureTheOldFileStaysAndTheReasonIsGiven) {
    QTemporaryDir dir;
    const QString p = dir.path() + "/Book.prf";
    writeBytes(p, "old\r\n");
    // The scratch file cannot be created where a directory stands.
    QDir(dir.path()).mkdir("temp.tmp");
    QString error;
    EXPECT_FALSE(replaceFileWithLines(p, dir.path() + "/temp.tmp", {"new"}, &error));
    EXPECT_TRUE(error.startsWith(dir.path() + "/temp.tmp: ")) << error.toStdString();
    EXPECT_EQ(readBytes(p), QByteArray("old\r\n"));
    // A target that cannot be replaced: a directory of that name.
    QDir(dir.path()).mkdir("target");
    QDir(dir.path() + "/target").mkdir("x");
    EXPECT_FALSE(replaceFileWithLines(dir.path() + "/target", dir.path() + "/t2", {"new"}, &error));
    EXPECT_FALSE(QFile::exists(dir.path() + "/t2"));
}

TEST(ReplaceFile, KeepsThePermissionBitsAndWritesThroughALink) {
    QTemporaryDir dir;
    const QString t = dir.path() + "/temp.tmp";
    const QString p = dir.path() + "/BK0.PRF";
    writeBytes(p, "old\r\n");
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(p, mode));
    ASSERT_TRUE(replaceFileWithLines(p, t, {"new"}));
    EXPECT_EQ(readBytes(p), QByteArray("new\r\n"));
    // Owner, group and others (the "user" bits repeat the owner's for whoever runs the test).
    EXPECT_EQ(QFile::permissions(p).toInt() & 0x7077, mode.toInt());

    // The link stays a link; the file it points to gets the lines.
    QDir(dir.path()).mkdir("elsewhere");
    const QString target = dir.path() + "/elsewhere/Book.prf";
    writeBytes(target, "old\r\n");
    const QString link = dir.path() + "/Book.prf";
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(replaceFileWithLines(link, t, {"through"}));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(target), QByteArray("through\r\n"));
    EXPECT_FALSE(QFile::exists(t));
}

TEST(ReplaceFile, RefusesAFileTheUserMayNotWrite) {
    if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop the superuser";
    QTemporaryDir dir;
    const QString p = dir.path() + "/Book.prf";
    writeBytes(p, "old\r\n");
    ASSERT_TRUE(QFile::setPermissions(p, QFileDevice::ReadOwner));
    QString error;
    // The directory is writable, so a rename alone would replace the file.
    EXPECT_FALSE(replaceFileWithLines(p, dir.path() + "/temp.tmp", {"new"}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readBytes(p), QByteArray("old\r\n"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/temp.tmp"));
}

TEST(OneLine, LineBreaksBecomeBlanks) {
    EXPECT_EQ(oneLine("a\r\nb\rc\nd"), "a b c d");
    EXPECT_EQ(oneLine("plain"), "plain");
}

TEST(PathNames, ShortNameAndExtension) {
    struct Case {
        const char* path;
        const char* shortName;
        const char* extension;
    } cases[] = {
        {"/texts/README", "README", "TXT"},
        {"/texts/novel.RtF", "novel", "RTF"},
        {"/texts/My.Story.txt", "My.Story", "TXT"},
        {"/home/u/.profile", "", "PROFILE"},
        {"/texts/ends.", "ends", ""},
        {"book.htm", "book", "HTM"},
        {"/dotted.dir/plain", "plain", "TXT"},
        {"", "", "TXT"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetShortName(c.path), c.shortName) << c.path;
        EXPECT_EQ(FileExtension(c.path), c.extension) << c.path;
    }
}

}  // namespace
}  // namespace tomelet
