/*
 * Checks how files are classified, read whole, decoded to text and split into lines, and how a
 * path is split into name and extension. The FileKinds fixture lays out regular files, a
 * directory, a FIFO and links, and its tests pass them to the readers, which must accept regular
 * files, directly or through a link, and refuse the rest without hanging. The later tests write
 * chosen bytes to one file and compare the decoded lines, mixing line ends, UTF-8, CP1252 and
 * UTF-16. Throughout, an empty result and a failed read are kept apart by std::optional.
 */
#include "core/shell/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <thread>

#include "core/opening/path_names.h"
#include "core/test_files.h"

namespace tomelet {
namespace {

// A directory with one file of each kind the reader may meet where it expects a preference file.
class FileKinds : public ::testing::Test {
protected:
    // Runs before each TEST_F on a fresh fixture, so permissions or files changed by one test do
    // not reach another. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        writeBytes(path("one"), "x");
        writeBytes(path("newline"), "\r\n");
        writeBytes(path("empty"), "");
        QDir(m_dir.path()).mkdir("sub");
        ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
        ASSERT_TRUE(QFile::link(path("one"), path("link-to-one")));
        // The target is never created, so the link exists while what it points to does not.
        ASSERT_TRUE(QFile::link(path("nowhere"), path("dangling")));
    }
    QString path(const QString& name) const { return m_dir.path() + "/" + name; }
    QTemporaryDir m_dir;
};

TEST_F(FileKinds, OnlyARegularFileWithALineIsReadable) {
    // Links are judged by their target. A file holding nothing but a line break counts as
    // readable, since its one line is merely blank, and a path that goes through a regular file
    // counts as missing.
    const struct {
        QString name;
        FileState state;
    } cases[] = {
        {"one", FileState::Readable},
        {"newline", FileState::Readable},
        {"link-to-one", FileState::Readable},
        {"empty", FileState::Empty},
        {"missing", FileState::Missing},
        {"one/below-a-file", FileState::Missing},
        {"no-such-dir/file", FileState::Missing},
        {"dangling", FileState::Missing},
        {"sub", FileState::Unreadable},
        {"fifo", FileState::Unreadable},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileState(path(c.name)), c.state) << c.name.toStdString();
        // The two functions must agree: an empty file exists but is not readable in this sense.
        EXPECT_EQ(FileIsReadable(path(c.name)), c.state == FileState::Readable) << c.name.toStdString();
    }
    // Tested apart from the table because path("") would give the temporary directory itself.
    EXPECT_EQ(fileState(""), FileState::Missing);
    EXPECT_FALSE(FileIsReadable(""));
    // /dev/null would read as empty and /dev/zero would never end, so the answer has to come from
    // the kind of file and not from trying to read it.
    for (const char* device : {"/dev/zero", "/dev/null", "/dev/urandom"}) {
        EXPECT_EQ(fileState(device), FileState::Unreadable) << device;
        EXPECT_FALSE(FileIsReadable(device)) << device;
    }
}

TEST_F(FileKinds, AFileWithoutReadPermissionExistsButIsUnreadable) {
    QFile::setPermissions(path("one"), QFileDevice::Permissions());
    // Root passes this check even with every permission bit cleared, and the expectations below
    // would then fail for no fault of the code.
    if (::access(QFile::encodeName(path("one")).constData(), R_OK) == 0)
        GTEST_SKIP() << "root reads a file whatever its permission bits";
    EXPECT_EQ(fileState(path("one")), FileState::Unreadable);
    EXPECT_FALSE(FileIsReadable(path("one")));
}

TEST_F(FileKinds, OnlyRegularFilesAreRead) {
    EXPECT_EQ(readRegularFile(path("one")), QByteArray("x"));
    EXPECT_EQ(readRegularFile(path("link-to-one")), QByteArray("x"));
    // An empty file gives a value holding no bytes; the failures below give no value at all.
    EXPECT_EQ(readRegularFile(path("empty")), QByteArray(""));
    for (const QString& p : {path("sub"), path("missing"), path("dangling"), QString("/dev/zero"),
                             QString("/dev/null"), QString()}) {
        EXPECT_FALSE(readRegularFile(p).has_value()) << p.toStdString();
        EXPECT_FALSE(readTextLines(p).has_value()) << p.toStdString();
    }
}

// A book file to convert is read as the reader's own files are, and a failure says why in words a
// message can show after the file's name.
TEST_F(FileKinds, AWholeFileReadSaysWhyItFailed) {
    const struct {
        QString path;
        const char* bytes;  // nullptr: not read
        // Expected texts come from the same strerror call, so the test does not depend on the
        // locale's wording. FIFOs and devices have no fitting errno and use the constant instead,
        // while a directory reports EISDIR.
        QString error;
    } cases[] = {
        {path("one"), "x", QString()},
        {path("link-to-one"), "x", QString()},
        {path("empty"), "", QString()},
        {path("missing"), nullptr, QString::fromLocal8Bit(std::strerror(ENOENT))},
        {path("dangling"), nullptr, QString::fromLocal8Bit(std::strerror(ENOENT))},
        {path("one/below-a-file"), nullptr, QString::fromLocal8Bit(std::strerror(ENOTDIR))},
        {path("sub"), nullptr, QString::fromLocal8Bit(std::strerror(EISDIR))},
        {path("fifo"), nullptr, QString::fromLatin1(kNotAnOrdinaryFile)},
        {QStringLiteral("/dev/zero"), nullptr, QString::fromLatin1(kNotAnOrdinaryFile)},
        {QString(), nullptr, QString::fromLocal8Bit(std::strerror(ENOENT))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const WholeFileRead read = readWholeFile(c.path);
        if (c.bytes) {
            ASSERT_TRUE(read.bytes.has_value()) << read.error.toStdString();
            EXPECT_EQ(*read.bytes, QByteArray(c.bytes));
            EXPECT_TRUE(read.error.isEmpty());
        } else {
            EXPECT_FALSE(read.bytes.has_value());
            EXPECT_EQ(read.error, c.error);
        }
        // A limit of 0 returns no content but must still succeed and fail for the same paths as
        // the full read, so it can tell whether a file is readable.
        const WholeFileRead start = readWholeFileStart(c.path, 0);
        EXPECT_EQ(start.bytes.has_value(), c.bytes != nullptr);
        if (start.bytes) {
            EXPECT_TRUE(start.bytes->isEmpty());
        }
    }
}

TEST_F(FileKinds, AFifoIsNeverOpenedForReading) {
    // A writer that gives the FIFO one line and ends: whoever opens the FIFO for reading gets that line.
    std::thread writer([&] {
        // Opening a FIFO for writing blocks until someone opens it for reading, so the thread
        // waits here for as long as the functions under test leave the FIFO alone.
        const int fd = ::open(QFile::encodeName(path("fifo")).constData(), O_WRONLY);
        if (fd < 0) return;
        [[maybe_unused]] const auto written = ::write(fd, "Font = X\r\n", 10);
        ::close(fd);
    });
    // A function that did open the FIFO would get the writer's line and return it, failing its
    // expectation instead of hanging the test.
    EXPECT_FALSE(FileIsReadable(path("fifo")));
    EXPECT_FALSE(readRegularFile(path("fifo")).has_value());
    EXPECT_FALSE(readTextLines(path("fifo")).has_value());
    EXPECT_FALSE(readWholeFile(path("fifo")).bytes.has_value());
    // Release the writer, which waits for a reader.
    const int fd = ::open(QFile::encodeName(path("fifo")).constData(), O_RDONLY | O_NONBLOCK);
    // The read end must stay open until the thread is done. With O_NONBLOCK the open returns even
    // if the writer has not arrived yet; closing first could leave a late writer blocked forever,
    // or kill the process with SIGPIPE as it writes.
    writer.join();
    if (fd >= 0) ::close(fd);
}

// A book's text read from its file block by block is the text its bytes decode to: a line break
// and a UTF-8 character split between two blocks, a file that is no file or not there, a stop.
TEST_F(FileKinds, ATextFileIsReadAndDecodedAsItsBytes) {
    // 1,048,576 bytes. With kBlock - 1 letters in front, a CR is the last byte of the first block
    // and its LF the first of the second; likewise the three bytes of the euro sign split one and
    // two.
    constexpr qsizetype kBlock = qsizetype(1) << 20;
    const struct {
        const char* what;
        // The CP1252 byte comes after two full blocks of plain ASCII, so the encoding cannot be
        // settled from the first block. The UTF-16 sample passes its length of 4 because a zero
        // byte would otherwise end the literal.
        QByteArray bytes;
    } cases[] = {
        {"CR LF across a block", QByteArray(kBlock - 1, 'a') + "\r\nb\n"},
        {"UTF-8 across a block", QByteArray(kBlock - 1, 'a') + "\xe2\x82\xac\r" + QByteArray(kBlock, 'b')},
        {"CP1252 late in the file", QByteArray(2 * kBlock, 'a') + "caf\xe9\n"},
        {"UTF-8 with its mark", "\xef\xbb\xbf\xc3\xa9\n" + QByteArray(kBlock, 'c')},
        {"unmarked UTF-16", QByteArray("a\0\n\0", 4).repeated(kBlock / 2)},
    };
    for (const auto& c : cases) {
        writeBytes(path("book"), c.bytes);
        const std::optional<QString> text = readTextFile(path("book"));
        ASSERT_TRUE(text.has_value()) << c.what;
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of text. The
        // expected value is itself decoded, so this proves that both routes agree, not that the
        // decoding is right.
        EXPECT_TRUE(*text == decodeTextInSteps(c.bytes)) << c.what;
    }
    for (const char* name : {"fifo", "sub", "nowhere"})
        EXPECT_FALSE(readTextFile(path(name)).has_value()) << name;
    EXPECT_EQ(readTextFile(path("empty")), QString());
    // Set before the call, on a file that was read successfully just above, so the stop alone
    // explains the missing result.
    std::atomic<bool> stop{true};
    EXPECT_FALSE(readTextFile(path("book"), &stop).has_value());
}

TEST(ReadTextLines, AcceptsEveryLineEnd) {
    QTemporaryDir dir;
    const QString p = dir.path() + "/f";
    struct Case {
        // Some literals are split after a hex escape because the next letter is a hex digit too:
        // unsplit, \xbf followed by the F of Font would be read as one oversized escape.
        QByteArray bytes;
        // A break ends a line and does not open another, so "a\r\nb\r\n" has two lines, not three.
        // CR LF counts once: in "a\n\r\nb\r\rc" the LF ends a, the CR LF gives one blank line, and
        // the second CR after b gives the other.
        QStringList lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\r\nb\r\rc", {"a", "", "b", "", "c"}},
        {"", {}},
        {"\xc3\xa9t\xc3\xa9", {QString::fromUtf8("\xc3\xa9t\xc3\xa9")}},
        {"caf\xe9"
         "\r\n\x80",
         {QString::fromUtf8("caf\xc3\xa9"), QString::fromUtf8("\xe2\x82\xac")}},  // CP1252
        {"\xef\xbb\xbf"
         "Font = X",
         {"Font = X"}},
    };
    for (const Case& c : cases) {
        writeBytes(p, c.bytes);
        const auto lines = readTextLines(p);
        ASSERT_TRUE(lines.has_value());
        EXPECT_EQ(*lines, c.lines) << c.bytes.toStdString();
    }
    // No value here, unlike the empty list that an empty file gives.
    EXPECT_FALSE(readTextLines(dir.path() + "/missing").has_value());
}

TEST(ReadTextLines, DecodesEachLineOnItsOwn) {
    QTemporaryDir dir;
    const QString p = dir.path() + "/BK0.PRF";
    const QString title =
        QString::fromUtf8("Title = Kr\xc3\xb6nika \xe2\x80\x94 \xd0\x92\xd0\xbe\xd0\xb9\xd0\xbd\xd0\xb0");
    const QString path = QString::fromUtf8(
        "Path = /b\xc3\xbc"
        "cher/\xe6\x9b\xb8.txt");
    struct Case {
        const char* what;
        // One invalid byte turns its whole line to CP1252: in "\xc3\xa9 \xe9" the last byte starts
        // a UTF-8 sequence that never continues, so the valid pair before it becomes two
        // characters as well. UTF-16 has to be decoded before splitting, since each of its line
        // break characters takes two bytes.
        QByteArray bytes;
        // Byte-order marks at the very start of the file vanish, even when doubled, whereas U+FEFF
        // at the start of a later line is content and stays.
        QStringList lines;
    } cases[] = {
        // One line in CP1252 costs the UTF-8 lines around it nothing.
        {"UTF-8 lines around a CP1252 line",
         title.toUtf8() + "\r\nNote caf\xe9 \x80 5\r\n" + path.toUtf8() + "\r\n",
         {title, QString::fromUtf8("Note caf\xc3\xa9 \xe2\x82\xac 5"), path}},
        {"the CP1252 line first, LF line ends",
         "\xe9t\xe9\n" + title.toUtf8() + "\n",
         {QString::fromUtf8("\xc3\xa9t\xc3\xa9"), title}},
        {"a UTF-8 line with one bad byte is CP1252 alone",
         "\xc3\xa9 \xe9\r" + path.toUtf8(),
         {QString::fromUtf8("\xc3\x83\xc2\xa9 \xc3\xa9"), path}},
        {"a byte-order mark before a CP1252 line",
         "\xef\xbb\xbf"
         "caf\xe9\r\n" +
             title.toUtf8(),
         {QString::fromUtf8("caf\xc3\xa9"), title}},
        {"a byte-order mark twice",
         "\xef\xbb\xbf\xef\xbb\xbf"
         "caf\xe9",
         {QString::fromUtf8("caf\xc3\xa9")}},
        {"a UTF-16 mark twice",
         QByteArray("\xff\xfe\xff\xfe"
                    "a\0",
                    6),
         {"a"}},
        {"a line that begins with U+FEFF keeps it",
         "a\r\n\xef\xbb\xbf"
         "b\r\n",
         {"a", QString(QChar(0xFEFF)) + "b"}},
        // A file in one encoding reads as it always did.
        {"all CP1252",
         "caf\xe9\r\n\x93q\x94\r\n",
         {QString::fromUtf8("caf\xc3\xa9"), QString::fromUtf8("\xe2\x80\x9cq\xe2\x80\x9d")}},
        {"all UTF-8", title.toUtf8() + "\r\n\r\n" + path.toUtf8(), {title, "", path}},
        {"UTF-16 with its mark is decoded whole",
         QByteArray("\xff\xfe"
                    "a\0\r\0\n\0\xe9\0",
                    10),
         {"a", QString::fromUtf8("\xc3\xa9")}},
    };
    for (const Case& c : cases) {
        writeBytes(p, c.bytes);
        const auto lines = readTextLines(p);
        ASSERT_TRUE(lines.has_value()) << c.what;
        EXPECT_EQ(*lines, c.lines) << c.what;
    }
}

TEST(OneLine, LineBreaksBecomeBlanks) {
    // CR LF turns into one blank, not two.
    EXPECT_EQ(oneLine("a\r\nb\rc\nd"), "a b c d");
    EXPECT_EQ(oneLine("plain"), "plain");
}

TEST(PathNames, ShortNameAndExtension) {
    // The last dot of the final path component separates the two, and the extension is
    // upper-cased. TXT stands in when there is no dot at all; a trailing dot gives an empty
    // extension instead, and a dot in a directory name does not count.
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
