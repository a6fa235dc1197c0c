/*
 * Keeps what is known of a book's contents, its chapters and language, in one small JSON file per
 * text file, so that it can be read back later. The file is found by the text's path and accepted
 * only for the text's exact bytes: the digest given when storing must be given again when reading,
 * and an edited text finds nothing. Both readers go through the same check of the kept file before
 * they take their part of it. No state is held between calls; everything lives in the directory
 * the caller passes.
 */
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

namespace tomelet {

namespace {

// Raising this makes storeOf refuse each file written under another number. It must not be 0,
// which is what a missing version reads as.
constexpr int kStoreVersion = 1;
// A kept file larger than this is none of ours.
constexpr qint64 kLargestStore = qint64(16) << 20;

// The name is the first 32 hex digits of the hash, half of the 64. The full path also stands
// inside the file, where storeOf compares it.
QString storeFileOf(const QString& dir, const QString& textPath) {
    const QByteArray path = QFileInfo(textPath).absoluteFilePath().toUtf8();
    return dir + u'/' +
           QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(32)) +
           QStringLiteral(".json");
}

}  // namespace

// Lower-case hex, compared character by character in storeOf; storedLanguageOf must build its
// digest in the same form.
QByteArray chapterTextDigest(const QByteArray& textBytes) {
    return QCryptographicHash::hash(textBytes, QCryptographicHash::Sha256).toHex();
}

// Gives the path only; storeChapters creates the directory when it first has something to keep.
QString chapterStoreDir() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/contents");
}

bool storeChapters(const QString& dir, const QString& textPath, const QByteArray& digest,
                   const QList<BookChapter>& chapters, const QString& language) {
    const QString file = storeFileOf(dir, textPath);
    // Nothing to keep removes an older file, and counts as success when there was none.
    if (chapters.isEmpty() && language.isEmpty()) return !QFileInfo::exists(file) || QFile::remove(file);
    if (!QDir().mkpath(dir)) return false;
    QJsonArray entries;
    for (const BookChapter& chapter : chapters)
        entries.append(QJsonObject{{QStringLiteral("title"), chapter.title},
                                   {QStringLiteral("depth"), chapter.depth},
                                   {QStringLiteral("position"), qint64(chapter.position)},
                                   {QStringLiteral("words"), chapter.words}});
    QJsonObject root{{QStringLiteral("version"), kStoreVersion},
                     {QStringLiteral("text"), QFileInfo(textPath).absoluteFilePath()},
                     {QStringLiteral("digest"), QString::fromLatin1(digest)},
                     {QStringLiteral("chapters"), entries}};
    // Left out when there is none, as in the files kept before books' languages were.
    if (!language.isEmpty()) root.insert(QStringLiteral("language"), language);
    // The old file stays until commit() replaces it whole. A failed write makes commit() return
    // false, so write() needs no check of its own.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    return out.commit();
}

namespace {

// The file kept for the text file `textPath` whose bytes have `digest`; nothing when there is none
// for those bytes, or it is damaged.
std::optional<QJsonObject> storeOf(const QString& dir, const QString& textPath, const QByteArray& digest) {
    QFile file(storeFileOf(dir, textPath));
    // A missing file has size 0 and passes the first test; open() then refuses it.
    if (file.size() > kLargestStore || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    QJsonObject root = document.object();
    if (root.value(QStringLiteral("version")).toInt() != kStoreVersion ||
        root.value(QStringLiteral("text")).toString() != QFileInfo(textPath).absoluteFilePath() ||
        root.value(QStringLiteral("digest")).toString().toLatin1() != digest)
        return std::nullopt;
    return root;
}

}  // namespace

QString storedLanguage(const QString& dir, const QString& textPath, const QByteArray& digest) {
    const std::optional<QJsonObject> root = storeOf(dir, textPath, digest);
    // A tag, not a text: a long or odd value says nothing.
    const QString language = root ? root->value(QStringLiteral("language")).toString().trimmed() : QString();
    return language.size() <= 35 ? language : QString();
}

// Looks for a kept file first, so that a book without one is not read through just to be hashed.
QString storedLanguageOf(const QString& dir, const QString& textPath) {
    if (textPath.isEmpty() || !QFileInfo::exists(storeFileOf(dir, textPath))) return {};
    QFile text(textPath);
    if (!text.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&text)) return {};
    return storedLanguage(dir, textPath, hash.result().toHex());
}

// An empty list differs from nullopt: a file kept for its language alone gives an empty list.
std::optional<QList<BookChapter>> storedChapters(const QString& dir, const QString& textPath,
                                                 const QByteArray& digest) {
    const std::optional<QJsonObject> root = storeOf(dir, textPath, digest);
    if (!root) return std::nullopt;
    QList<BookChapter> chapters;
    for (const QJsonValue& value : root->value(QStringLiteral("chapters")).toArray()) {
        const QJsonObject entry = value.toObject();
        BookChapter chapter;
        chapter.title = entry.value(QStringLiteral("title")).toString();
        // A depth of -3 becomes 0, 200 becomes 64, and one that is no number reads as 0.
        chapter.depth = std::clamp(entry.value(QStringLiteral("depth")).toInt(), 0, 64);
        chapter.position =
            qsizetype(std::max<qint64>(0, entry.value(QStringLiteral("position")).toInteger()));
        chapter.words = entry.value(QStringLiteral("words")).toString();
        // Entries without a title are dropped, so the list can come back shorter than it was
        // stored.
        if (!chapter.title.isEmpty()) chapters.append(chapter);
    }
    return chapters;
}

}  // namespace tomelet
