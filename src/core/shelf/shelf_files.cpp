#include "core/shelf/shelf_files.h"

#include <QFile>
#include <QRegularExpression>

#include "core/shelf/book_list_file.h"
#include "core/shelf/book_prf_file.h"
#include "core/shell/files.h"

namespace tomelet {

namespace {

// The lines of Book.prf to change: the file's own, or the default file's when it cannot be read.
QStringList bookListLines(const QString& bookListFile) {
    if (FileIsReadable(bookListFile))
        if (const auto lines = readTextLines(bookListFile)) return *lines;
    return defaultBookListLines();
}

ShelfWrite failed(const QString& path, const QString& error) { return {false, path, error}; }

}  // namespace

bool isBookPrfName(const QString& prfName) {
    static const QRegularExpression pattern(QStringLiteral("\\ABK[0-9]+\\.PRF\\z"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(prfName).hasMatch();
}

ShelfWrite addShelfEntry(const QString& bookListFile, const QString& tempFile, const QString& prfPath,
                         const BookEntry& entry, const QString& face, double size) {
    QString error;
    const QStringList prfLines = newBookPrfLines(entry.title, entry.path, entry.prfName, face, size);
    if (!replaceFileWithLines(prfPath, tempFile, prfLines, &error)) return failed(prfPath, error);
    if (!replaceFileWithLines(bookListFile, tempFile, withNewEntry(bookListLines(bookListFile), entry), &error)) {
        // The shelf does not know the book: its new file would only take the number of the next one.
        QFile::remove(prfPath);
        return failed(bookListFile, error);
    }
    return {true, QString(), QString()};
}

ShelfWrite removeShelfEntry(const QString& bookListFile, const QString& tempFile,
                            const std::vector<BookEntry>& table, const QString& prfPath) {
    QString error;
    if (!replaceFileWithLines(bookListFile, tempFile, withRebuiltList(bookListLines(bookListFile), table), &error))
        return failed(bookListFile, error);
    // A file that cannot be deleted stays behind; no entry names it, and its number is not offered again.
    if (!prfPath.isEmpty()) QFile::remove(prfPath);
    return {true, QString(), QString()};
}

}  // namespace tomelet
