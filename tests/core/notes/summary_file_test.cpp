#include "core/notes/summary_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>

#include "core/test_files.h"

namespace tomelet {
namespace {

// The old note is at 8 and its end marker at 9, so mid(0, 9) in the refusal cases cuts the file
// just before that marker.
const QStringList kPrf = {"Title = Field Notes",
                          "Author = ",
                          "Path = /b/field.txt",
                          "Preference File = BK1.PRF",
                          "Font = Serif",
                          "FontSize = 12",
                          "BookMark = 950",
                          "Notes:",
                          "old note",
                          "Notes End:",
                          "Index words:",
                          "harbour",
                          "Index End:"};
// An entry is path, preference file and title, joined by "-792ff-". Entries start at index 3, so
// shelf row 1 is index 4.
const QStringList kList = {"Font = Serif",
                           "Font size =12",
                           "Books in list:",
                           "/b/a.txt-792ff-BK0.PRF-792ff-A",
                           "/b/field.txt-792ff-BK1.PRF-792ff-Field Notes",
                           "End of book list."};

// dir must stay the first member, because the path members are initialized from it in order of
// declaration. Its destructor removes the directory and the files in it.
struct NotesDir {
    QTemporaryDir dir;
    QString prf = dir.path() + "/BK1.PRF";
    QString list = dir.path() + "/Book.prf";
    QString temp = dir.path() + "/temp.tmp";
    NotesDir(const QByteArray& prfBytes = crlf(kPrf), const QByteArray& listBytes = crlf(kList)) {
        write(prf, prfBytes);
        write(list, listBytes);
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    }
    // Saves the notes of shelf row 1, /b/field.txt with BK1.PRF.
    SummarySave save(const SummaryEdit& edit, int row = 1, const QString& path = "/b/field.txt") const {
        // The order here is path, title, preference file, unlike the line in Book.prf. Row and
        // path together name the entry the shelf believes it is changing, so a test can make
        // either one stale.
        return saveSummary(prf, list, temp, row, {path, edit.title, "BK1.PRF"}, edit);
    }
};

SummaryEdit editOf(const QString& title, const QString& author, const QString& notes) {
    SummaryEdit e;
    e.title = title;
    e.author = author;
    e.fontFace = "Serif";
    e.fontSize = "12";
    e.notes = notes;
    return e;
}

TEST(SaveSummary, WritesThePreferenceFileAndTheBooksEntry) {
    NotesDir d;
    ASSERT_EQ(d.save(editOf("New Title", "An Author", "one\ntwo")).outcome, SummarySaveOutcome::Saved);
    QStringList prf = kPrf;
    prf[0] = "Title = New Title";
    prf[1] = "Author = An Author";
    prf.replace(8, "one");
    prf.insert(9, "two");
    EXPECT_EQ(readBytes(d.prf), crlf(prf));
    QStringList list = kList;
    list[4] = "/b/field.txt-792ff-BK1.PRF-792ff-New Title";
    EXPECT_EQ(readBytes(d.list), crlf(list));
    EXPECT_FALSE(QFile::exists(d.temp));
}

TEST(SaveSummary, RefusalsWriteNothing) {
    // An empty preference file counts as Missing, like one that does not exist; one that has lines
    // but no complete notes block is Damaged.
    struct Case {
        const char* name;
        QByteArray prf;
        QString notes;
        SummarySaveOutcome outcome;
    } cases[] = {
        {"a note line is a marker", crlf(kPrf), "fine\r\nNotes End:", SummarySaveOutcome::NoteRefused},
        {"a note line is another marker", crlf(kPrf), "index words:", SummarySaveOutcome::NoteRefused},
        {"fewer than eight lines", crlf(kPrf.mid(0, 5)), "n", SummarySaveOutcome::Damaged},
        {"no end of the notes", crlf(kPrf.mid(0, 9)), "n", SummarySaveOutcome::Damaged},
        {"an empty file", QByteArray(), "n", SummarySaveOutcome::Missing},
    };
    for (const Case& c : cases) {
        NotesDir d(c.prf);
        EXPECT_EQ(d.save(editOf("T", "A", c.notes)).outcome, c.outcome) << c.name;
        EXPECT_EQ(readBytes(d.prf), c.prf) << c.name;
        EXPECT_EQ(readBytes(d.list), crlf(kList)) << c.name;
        EXPECT_FALSE(QFile::exists(d.temp)) << c.name;
    }
    NotesDir gone;
    QFile::remove(gone.prf);
    EXPECT_EQ(gone.save(editOf("T", "A", "n")).outcome, SummarySaveOutcome::Missing);
    EXPECT_FALSE(QFile::exists(gone.prf));
}

// Only the row's own entry changes, and only while it stands where the shelf read it: a Book.prf
// changed since then is not written from a stale row, and neither is the preference file.
TEST(SaveSummary, TheRowsOwnEntryIsReplacedOrNothingIsWritten) {
    // Two rows share BK1.PRF (a hand-made duplicate, or a book added while its file was gone).
    const QStringList shared = {"Font = Serif",
                                "Font size =12",
                                "Books in list:",
                                "/b/moby.txt-792ff-BK1.PRF-792ff-Moby",
                                "/b/field.txt-792ff-BK1.PRF-792ff-Field Notes",
                                "End of book list."};
    {
        NotesDir d(crlf(kPrf), crlf(shared));
        ASSERT_EQ(d.save(editOf("New Title", "A", "n")).outcome, SummarySaveOutcome::Saved);
        QStringList expected = shared;
        expected[4] = "/b/field.txt-792ff-BK1.PRF-792ff-New Title";
        EXPECT_EQ(readBytes(d.list), crlf(expected));
    }
    {
        // The row's place holds another book (an entry was taken out or put in by hand since the shelf
        // was read): the row's own entry is replaced where it stands now, the other one kept.
        NotesDir d(crlf(kPrf), crlf(kList));
        ASSERT_EQ(d.save(editOf("New Title", "A", "n"), 0).outcome, SummarySaveOutcome::Saved);
        QStringList expected = kList;
        expected[4] = "/b/field.txt-792ff-BK1.PRF-792ff-New Title";
        EXPECT_EQ(readBytes(d.list), crlf(expected));
    }
    struct Case {
        const char* name;
        QByteArray list;  // empty: no Book.prf
        int row;
        SummarySaveOutcome outcome;
    } cases[] = {
        {"the row's entry is gone", crlf(QStringList(kList).replaceInStrings("BK1.PRF", "BK2.PRF")), 1,
         SummarySaveOutcome::ListChanged},
        {"the list is shorter now", crlf(kList.mid(0, 4) + QStringList{"End of book list."}), 1,
         SummarySaveOutcome::ListChanged},
        {"the entry's path changed", crlf(QStringList(kList).replaceInStrings("/b/field", "/c/field")), 1,
         SummarySaveOutcome::ListChanged},
        {"no Book.prf", QByteArray(), 1, SummarySaveOutcome::ListChanged},
    };
    for (const Case& c : cases) {
        NotesDir d(crlf(kPrf), c.list);
        if (c.list.isEmpty()) QFile::remove(d.list);
        EXPECT_EQ(d.save(editOf("T", "A", "n"), c.row).outcome, c.outcome) << c.name;
        EXPECT_EQ(readBytes(d.prf), crlf(kPrf)) << c.name;
        EXPECT_EQ(readBytes(d.list), c.list) << c.name;
        EXPECT_EQ(QFile::exists(d.list), !c.list.isEmpty()) << c.name;
        EXPECT_FALSE(QFile::exists(d.temp)) << c.name;
    }
}

TEST(SaveSummary, ABookListThatCannotBeReadIsLeftAlone) {
    NotesDir d;
    ASSERT_TRUE(QFile::remove(d.list));
    // Turns Book.prf into a directory: something is there but cannot be read as a file, which is
    // told apart from a missing list (ListChanged).
    ASSERT_TRUE(QDir().mkpath(d.list + "/inside"));
    EXPECT_EQ(d.save(editOf("T", "A", "n")).outcome, SummarySaveOutcome::ListUnreadable);
    EXPECT_EQ(readBytes(d.prf), crlf(kPrf));
    EXPECT_TRUE(QFileInfo(d.list + "/inside").isDir());
    EXPECT_FALSE(QFile::exists(d.temp));
}

// Lets no file of this process grow beyond `bytes` for as long as it lives, as a full disk would.
class FileSizeLimit {
public:
    // A write beyond RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With the
    // signal ignored first, the write fails with an error that can be reported. Only the soft
    // limit is lowered, so it can be raised again without privileges.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back before the handler, so the signal's default action is not restored while
    // the small limit still holds.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_old{};
    void (*m_handler)(int) = nullptr;
};

TEST(SaveSummary, WhenTheBookListCannotBeWrittenThePreferenceFileGoesBack) {
    // A shelf larger than the limit, a preference file smaller than it.
    QStringList list = kList;
    // Forty entries go in at row 0, which moves the book from row 1 to row 41. Their numbers run
    // from BK2 to BK41 and so avoid BK0 and BK1.
    for (int i = 0; i < 40; ++i)
        list.insert(3, QString("/b/other%1.txt-792ff-BK%2.PRF-792ff-Other").arg(i).arg(i + 2));
    // A preference file with LF line ends: it comes back byte for byte, not rewritten.
    QByteArray prf = crlf(kPrf).replace("\r\n", "\n");
    NotesDir d(prf, crlf(list));
    // The preference file must fit under the limit even when rewritten with a longer title and CR
    // LF ends, and the list must not; otherwise the save would fail at another step, or not at
    // all.
    ASSERT_LT(prf.size() + 40, 1024);
    ASSERT_GT(crlf(list).size(), 1024);
    SummarySave save;
    {
        // The limit holds for the whole process, so it gets a block of its own around the save.
        FileSizeLimit limit(1024);
        save = d.save(editOf("Longer Title", "A", "n"), 41);
    }
    EXPECT_EQ(save.outcome, SummarySaveOutcome::Failed);
    // What failed is the scratch file that was to become the new Book.prf.
    EXPECT_TRUE(save.write.path.endsWith("/temp.tmp")) << save.write.path.toStdString();
    EXPECT_FALSE(save.write.error.isEmpty());
    EXPECT_EQ(readBytes(d.prf), prf);
    EXPECT_EQ(readBytes(d.list), crlf(list));
    EXPECT_FALSE(QFile::exists(d.temp));
}

}  // namespace
}  // namespace tomelet
