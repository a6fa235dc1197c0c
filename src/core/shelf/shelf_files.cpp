#include "core/shelf/shelf_files.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "core/shelf/book_list_file.h"
#include "core/shelf/book_prf_file.h"
#include "core/shell/files.h"

namespace tomelet {

namespace {

// The lines of Book.prf to change: the file's own, or the default file's when there is none. A file
// that is there but cannot be read gives none: it may hold a shelf that must not be replaced. Nor does
// one that reads as no shelf (readsAsShelf): it is no file of the reader's.
std::optional<QStringList> bookListLines(const QString& bookListFile) {
    const FileState state = fileState(bookListFile);
    if (state == FileState::Missing || state == FileState::Empty) return defaultBookListLines();
    if (state == FileState::Readable)
        if (const auto lines = readTextLines(bookListFile))
            if (readsAsShelf(*lines)) return *lines;
    return std::nullopt;
}

const QString kUnreadable = QStringLiteral("The file cannot be read as a reading list.");

}  // namespace

bool isBookPrfName(const QString& prfName) {
    static const QRegularExpression pattern(QStringLiteral("\\ABK[0-9]+\\.PRF\\z"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(prfName).hasMatch();
}

QString bookPrfPath(const QString& prfDir, const QString& prfName) {
    return isBookPrfName(prfName) ? prfDir + prfName : QString();
}

std::optional<QString> otherBookOfPrf(const QStringList& prfLines, const QString& bookPath) {
    const QString named = prfLineValue(prfLines, 3);
    if (named.isEmpty() || named == bookPath) return std::nullopt;
    // A path line that names no file there now (the book was moved, and its row set right by hand)
    // says nothing about whose file this is.
    const QString other = QFileInfo(named).canonicalFilePath();
    if (other.isEmpty() || other == QFileInfo(bookPath).canonicalFilePath()) return std::nullopt;
    return named;
}

QString rowPrfPath(const QString& prfDir, const BookEntry& entry) {
    const QString path = bookPrfPath(prfDir, entry.prfName);
    if (path.isEmpty() || fileState(path) != FileState::Readable) return path;
    const auto lines = readTextLines(path);
    if (lines && otherBookOfPrf(*lines, entry.path)) return QString();
    return path;
}

QString newShelfPrfName(const QString& prfDir, const QString& bookListFile,
                        const std::vector<BookEntry>& table) {
    QStringList taken;
    for (const BookEntry& entry : table) taken.append(entry.prfName);
    if (fileState(bookListFile) == FileState::Readable)
        if (const auto lines = readTextLines(bookListFile))
            for (const BookEntry& entry : shelfEntries(*lines)) taken.append(entry.prfName);
    return NextFreePrfName(prfDir, taken);
}

WriteResult addShelfEntry(const QString& bookListFile, const QString& tempFile, const QString& prfPath,
                          const BookEntry& entry, const QString& face, double size) {
    const auto listLines = bookListLines(bookListFile);
    if (!listLines) return WriteResult::failure(bookListFile, kUnreadable);
    const QStringList prfLines = newBookPrfLines(entry.title, entry.path, entry.prfName, face, size);
    if (WriteResult prf = replaceFileWithLines(prfPath, tempFile, prfLines); prf.failed) return prf;
    WriteResult list = replaceFileWithLines(bookListFile, tempFile, withNewEntry(*listLines, entry));
    // The shelf does not know the book: its new file would only take the number of the next one.
    if (list.failed) QFile::remove(prfPath);
    return list;
}

WriteResult removeShelfEntry(const QString& bookListFile, const QString& tempFile, int row,
                             const BookEntry& entry, const QString& prfPath) {
    const auto listLines = bookListLines(bookListFile);
    if (!listLines) return WriteResult::failure(bookListFile, kUnreadable);
    // Book.prf as it is now: only the row's own line goes; an entry without one is off the list already.
    const auto changed = withRowEntryRemoved(*listLines, row, entry);
    const QStringList& left = changed ? *changed : *listLines;
    if (changed)
        if (WriteResult list = replaceFileWithLines(bookListFile, tempFile, left); list.failed) return list;
    // A file that cannot be deleted stays behind; no entry names it, and its number is not offered again.
    // One that an entry left in Book.prf still names stays too.
    if (prfPath.isEmpty()) return {};
    for (const BookEntry& other : shelfEntries(left))
        if (other.prfName.compare(entry.prfName, Qt::CaseInsensitive) == 0) return {};
    QFile::remove(prfPath);
    return {};
}

}  // namespace tomelet
