/*
 * Finds the shared corpus in a folder fixed at compile time and hands out its books decoded, from
 * a cache that lasts as long as the process.
 */
#include "support/corpus.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "core/shell/text_decoding.h"

namespace tomelet::testing {

QString corpusDir() { return QStringLiteral(TOMELET_CORPUS_DIR); }

bool corpusIsPresent() { return QFileInfo(corpusDir()).isDir(); }

QString corpusMissingMessage() {
    return QStringLiteral("the shared corpus is missing (looked for %1)").arg(corpusDir());
}

const QString& corpusBook(const QString& name) {
    static QHash<QString, QString> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        QFile file(corpusDir() + QStringLiteral("/books/") + name);
        QString text;
        // A file that cannot be opened is cached as empty text too, so it is not tried again.
        if (file.open(QIODevice::ReadOnly)) text = decodeText(file.readAll());
        it = cache.insert(name, text);
    }
    return *it;
}

}  // namespace tomelet::testing
