#include "core/shelf/shelf_files.h"

#include <QFile>
#include <QRegularExpression>

#include "core/shelf/book_list_file.h"
#include "core/shelf/book_prf_file.h"
#include "core/shell/files.h"

namespace tomelet {

namespace {

// The lines of Book.prf to change: the file's own, or the default file's when there is none. A file
// that is there but cannot be read gives none: it may hold a shelf that must not be replaced.
std::optional<QStringList> bookListLines(const QString& bookListFile) {
    const FileState state = fileState(bookListFile);
    if (state == FileState::Missing || state == FileState::Empty) return defaultBookListLines();
    if (state == FileState::Readable)
        if (const auto lines = readTextLines(bookListFile)) return *lines;
    return std::nullopt;
}

ShelfWrite failed(const QString& path, const QString& error) { return {false, path, error}; }

const QString kUnreadable = QStringLiteral("The file cannot be read.");

}  // namespace

bool isBookPrfName(const QString& prfName) {
    static const QRegularExpression pattern(QStringLiteral("\\ABK[0-9]+\\.PRF\\z"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(prfName).hasMatch();
}

QString bookPrfPath(const QString& prfDir, const QString& prfName) {
    return isBookPrfName(prfName) ? prfDir + prfName : QString();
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

ShelfWrite addShelfEntry(const QString& bookListFile, const QString& tempFile, const QString& prfPath,
                         const BookEntry& entry, const QString& face, double size) {
    QString error, failedPath;
    const auto listLines = bookListLines(bookListFile);
    if (!listLines) return failed(bookListFile, kUnreadable);
    const QStringList prfLines = newBookPrfLines(entry.title, entry.path, entry.prfName, face, size);
    if (!replaceFileWithLines(prfPath, tempFile, prfLines, &error, &failedPath))
        return failed(failedPath.isEmpty() ? prfPath : failedPath, error);
    if (!replaceFileWithLines(bookListFile, tempFile, withNewEntry(*listLines, entry), &error, &failedPath)) {
        // The shelf does not know the book: its new file would only take the number of the next one.
        QFile::remove(prfPath);
        return failed(failedPath.isEmpty() ? bookListFile : failedPath, error);
    }
    return {true, QString(), QString()};
}

ShelfWrite removeShelfEntry(const QString& bookListFile, const QString& tempFile,
                            const std::vector<BookEntry>& table, const QString& prfPath) {
    QString error, failedPath;
    const auto listLines = bookListLines(bookListFile);
    if (!listLines) return failed(bookListFile, kUnreadable);
    if (!replaceFileWithLines(bookListFile, tempFile, withRebuiltList(*listLines, table), &error,
                              &failedPath))
        return failed(failedPath.isEmpty() ? bookListFile : failedPath, error);
    // A file that cannot be deleted stays behind; no entry names it, and its number is not offered again.
    if (!prfPath.isEmpty()) QFile::remove(prfPath);
    return {true, QString(), QString()};
}

}  // namespace tomelet
