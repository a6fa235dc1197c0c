/*
 * Checks a book's size against the limit and words the refusal, each asking the file system anew.
 */
#include "core/opening/book_file_size.h"

#include <QFileInfo>

namespace tomelet {

bool bookFileTooLarge(const QString& path) {
    const QFileInfo info(path);
    // Exactly 1073741824 bytes still passes; one more is refused.
    return info.isFile() && info.size() > kBookFileLimit;
}

QString bookFileTooLargeText(const QString& path) {
    // One arg call fills all three, so a "%2" within the path stays literal.
    return QStringLiteral(
               "%1 is too large to open as a book.\rIt holds %2 bytes; Tomelet opens book files of "
               "at most 1 GB (%3 bytes).")
        .arg(path, QString::number(QFileInfo(path).size()), QString::number(kBookFileLimit));
}

}  // namespace tomelet
