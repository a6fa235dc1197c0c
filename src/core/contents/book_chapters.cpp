#include "core/contents/book_chapters.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>

#include "core/contents/chapter_headings.h"
#include "core/pages/page_places.h"

namespace tomelet {

namespace {

constexpr int kStoreVersion = 1;
// A kept file larger than this is none of ours.
constexpr qint64 kLargestStore = qint64(16) << 20;

QString storeFileOf(const QString& dir, const QString& textPath) {
    const QByteArray path = QFileInfo(textPath).absoluteFilePath().toUtf8();
    return dir + u'/' +
           QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(32)) +
           QStringLiteral(".json");
}

}  // namespace

QByteArray chapterTextDigest(const QByteArray& textBytes) {
    return QCryptographicHash::hash(textBytes, QCryptographicHash::Sha256).toHex();
}

QString chapterStoreDir() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/contents");
}

bool storeChapters(const QString& dir, const QString& textPath, const QByteArray& digest,
                   const QList<BookChapter>& chapters) {
    const QString file = storeFileOf(dir, textPath);
    if (chapters.isEmpty()) return !QFileInfo::exists(file) || QFile::remove(file);
    if (!QDir().mkpath(dir)) return false;
    QJsonArray entries;
    for (const BookChapter& chapter : chapters)
        entries.append(QJsonObject{{QStringLiteral("title"), chapter.title},
                                   {QStringLiteral("depth"), chapter.depth},
                                   {QStringLiteral("position"), qint64(chapter.position)},
                                   {QStringLiteral("words"), chapter.words}});
    const QJsonObject root{{QStringLiteral("version"), kStoreVersion},
                           {QStringLiteral("text"), QFileInfo(textPath).absoluteFilePath()},
                           {QStringLiteral("digest"), QString::fromLatin1(digest)},
                           {QStringLiteral("chapters"), entries}};
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    return out.commit();
}

std::optional<QList<BookChapter>> storedChapters(const QString& dir, const QString& textPath,
                                                 const QByteArray& digest) {
    QFile file(storeFileOf(dir, textPath));
    if (file.size() > kLargestStore || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("version")).toInt() != kStoreVersion ||
        root.value(QStringLiteral("text")).toString() != QFileInfo(textPath).absoluteFilePath() ||
        root.value(QStringLiteral("digest")).toString().toLatin1() != digest)
        return std::nullopt;
    QList<BookChapter> chapters;
    for (const QJsonValue& value : root.value(QStringLiteral("chapters")).toArray()) {
        const QJsonObject entry = value.toObject();
        BookChapter chapter;
        chapter.title = entry.value(QStringLiteral("title")).toString();
        chapter.depth = std::clamp(entry.value(QStringLiteral("depth")).toInt(), 0, 64);
        chapter.position = qsizetype(std::max<qint64>(0, entry.value(QStringLiteral("position")).toInteger()));
        chapter.words = entry.value(QStringLiteral("words")).toString();
        if (!chapter.title.isEmpty()) chapters.append(chapter);
    }
    return chapters;
}

QList<BookChapter> chaptersOf(const QString& dir, const QString& textPath, const QString& own) {
    if (!textPath.isEmpty()) {
        QFile file(textPath);
        if (file.open(QIODevice::ReadOnly)) {
            QCryptographicHash hash(QCryptographicHash::Sha256);
            hash.addData(&file);
            if (std::optional<QList<BookChapter>> kept = storedChapters(dir, textPath, hash.result().toHex())) {
                for (BookChapter& chapter : *kept) {
                    const qsizetype near = std::min(chapter.position, own.size());
                    const qsizetype found = chapter.words.isEmpty() ? -1 : findWords(own, chapter.words, near);
                    chapter.position = found >= 0 ? found : near;
                }
                if (!kept->isEmpty()) return *kept;
            }
        }
    }
    QList<BookChapter> chapters;
    for (const ChapterHeading& heading : findChapterHeadings(own))
        chapters.append({heading.title, 0, heading.position, QString()});
    return chapters;
}

std::vector<int> pagesOfPositions(const std::vector<QString>& pages, int pageCount, const LaidOutText& laidOut,
                                  const std::vector<qsizetype>& positions, bool closed) {
    // Where the text of each page begins in the text laid out: a page made while the text lasted is
    // CR LF, its text, CR LF CR LF, blanks and its number; the closing page holds the rest.
    const int count = std::clamp(pageCount, 0, int(pages.size()));
    std::vector<qsizetype> starts;
    starts.reserve(std::size_t(count));
    qsizetype start = 0;
    for (int p = 0; p < count; ++p) {
        starts.push_back(start);
        const QString& page = pages[std::size_t(p)];
        qsizetype end = page.size() - QString::number(p + 1).size();
        while (end > 0 && page[end - 1] == u' ') --end;
        start += std::max<qsizetype>(0, end - 4 - 2);
    }
    std::vector<int> result;
    result.reserve(positions.size());
    for (const qsizetype position : positions) {
        const qsizetype at = laidOut.joined && laidOut.map ? laidOut.map->joinedOffset(position) : position;
        if (count == 0 || (!closed && at >= start)) {
            result.push_back(0);
            continue;
        }
        // The last page that begins at or before it.
        const auto after = std::upper_bound(starts.begin(), starts.end(), at);
        result.push_back(std::max(1, int(after - starts.begin())));
    }
    return result;
}

int chapterOnDisplay(const std::vector<int>& chapterPages, int leftPage, int pagesShown) {
    if (leftPage < 1) return -1;
    const int lastShown = leftPage + std::max(1, pagesShown) - 1;
    int shown = -1;
    for (std::size_t i = 0; i < chapterPages.size(); ++i)
        if (chapterPages[i] >= 1 && chapterPages[i] <= lastShown) shown = int(i);
    return shown;
}

}  // namespace tomelet
