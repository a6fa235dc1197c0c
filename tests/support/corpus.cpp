#include "support/corpus.h"

#include <QFileInfo>

namespace tomelet::testing {

QString corpusDir() { return QStringLiteral(TOMELET_CORPUS_DIR); }

bool corpusIsPresent() { return QFileInfo(corpusDir()).isDir(); }

QString corpusMissingMessage() {
    return QStringLiteral("the shared corpus is missing (looked for %1)").arg(corpusDir());
}

}  // namespace tomelet::testing
