#include "core/opening/listed_book.h"

#include <QFileInfo>

namespace tomelet {

int shelfRowOfFile(const std::vector<BookEntry>& rows, const QString& path) {
    const QString file = QFileInfo(path).canonicalFilePath();
    if (file.isEmpty()) return -1;
    for (size_t row = 0; row < rows.size(); ++row) {
        const QString& named = rows[row].path;
        // The spelling first: most rows name a book just as it is opened.
        if (named == path || QFileInfo(named).canonicalFilePath() == file) return static_cast<int>(row);
    }
    return -1;
}

}  // namespace tomelet
