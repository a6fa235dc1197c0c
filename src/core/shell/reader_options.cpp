/*
 * Maps the reader's options to keys of one INI settings file and turns kept values back into ones
 * the program can use. Readers check what they find: a missing or unknown value falls back to a
 * default, so a hand-edited file cannot put an unlisted colour or spacing into the pages. The
 * option, colour, spacing and find setters compare with the current value first, write only on a
 * difference and sync at once; the first three then emit their signal. Places in books take
 * another path: a hash of the book's path names a group, and placeIn() and keepPlaceIn() read and
 * write the same set of keys for both last places and bookmarks.
 */
#include "core/shell/reader_options.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>
#include <algorithm>
#include <iterator>

namespace tomelet {

namespace {

// These strings are the file's format: with one altered, a choice already kept under the old key
// is no longer found and the option reads as off.
QString keyOf(ReaderOptions::Option option) {
    switch (option) {
        case ReaderOptions::Option::JoinWrappedLines:
            return QStringLiteral("pages/joinWrappedLines");
        case ReaderOptions::Option::JustifyLines:
            return QStringLiteral("pages/justifyLines");
        case ReaderOptions::Option::HyphenateWords:
            return QStringLiteral("pages/hyphenateWords");
        case ReaderOptions::Option::OpenWhereLeftOff:
            return QStringLiteral("books/openWhereLeftOff");
        case ReaderOptions::Option::KeepPlaceOnNewLayout:
            return QStringLiteral("pages/keepPlaceOnNewLayout");
        case ReaderOptions::Option::NameChapterShown:
            return QStringLiteral("contents/nameChapterShown");
    }
    // Reached only by a value outside the enumerators above; a new Option needs its own case, or
    // it has no key to be kept under.
    return QString();
}

const QString kPageColoursKey = QStringLiteral("pages/colours");
const QString kLineSpacingKey = QStringLiteral("pages/lineSpacing");

const QString kFindMatchCaseKey = QStringLiteral("find/matchCase");
const QString kFindWholeWordsKey = QStringLiteral("find/wholeWords");
const QString kFindIgnoreDiacriticsKey = QStringLiteral("find/ignoreDiacritics");

// The kept names of the page colours, in the order of ReaderOptions::PageColours.
constexpr const char* kPageColourNames[] = {"day", "sepia", "night"};

// A book's key: a hash of its path, so that no path (slashes, any character) becomes part of a key;
// the path itself is kept beside the page.
QString bookKey(const QString& bookPath) {
    // SHA-256 gives 64 hex digits, of which the first 32 are kept. Two paths with the same
    // shortened hash would share a group, which is why placeIn() compares the full path.
    return QString::fromLatin1(
        QCryptographicHash::hash(bookPath.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

QString lastPlaceGroup(const QString& bookPath) { return QStringLiteral("lastPlaces/") + bookKey(bookPath); }

// A separate group from lastPlaces/, so that forgetting a book's bookmark leaves its last place
// alone, and the other way round.
QString bookmarkPlaceGroup(const QString& bookPath) {
    return QStringLiteral("bookmarkPlaces/") + bookKey(bookPath);
}

}  // namespace

ReaderOptions::ReaderOptions(const QString& path, QObject* parent)
    : QObject(parent), m_settings(path, QSettings::IniFormat) {}

QString ReaderOptions::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tomelet/tomelet.conf");
}

bool ReaderOptions::isOn(Option option) const { return m_settings.value(keyOf(option), false).toBool(); }

void ReaderOptions::set(Option option, bool on) {
    // An option never kept reads as off, so turning it off then writes nothing and emits nothing.
    if (isOn(option) == on) return;
    m_settings.setValue(keyOf(option), on);
    m_settings.sync();
    emit changed(option, on);
}

ReaderOptions::PageColours ReaderOptions::pageColours() const {
    const QString kept = m_settings.value(kPageColoursKey).toString();
    // The index of the matching name is the enumerator's value: "sepia" is found at 1 and becomes
    // PageColours::Sepia. The name table and the enum must therefore keep the same order.
    for (size_t i = 0; i < std::size(kPageColourNames); ++i)
        if (kept == QLatin1String(kPageColourNames[i])) return static_cast<PageColours>(i);
    return PageColours::Day;
}

void ReaderOptions::setPageColours(PageColours colours) {
    if (pageColours() == colours) return;
    m_settings.setValue(kPageColoursKey, QString::fromLatin1(kPageColourNames[static_cast<size_t>(colours)]));
    m_settings.sync();
    emit pageColoursChanged(colours);
}

FindOptions ReaderOptions::findOptions() const {
    const FindOptions defaults;
    FindOptions options;
    options.matchCase = m_settings.value(kFindMatchCaseKey, defaults.matchCase).toBool();
    options.wholeWords = m_settings.value(kFindWholeWordsKey, defaults.wholeWords).toBool();
    options.ignoreDiacritics = m_settings.value(kFindIgnoreDiacriticsKey, defaults.ignoreDiacritics).toBool();
    return options;
}

void ReaderOptions::setFindOptions(const FindOptions& options) {
    // Nothing is emitted for these choices; a caller that shows them reads them again with
    // findOptions().
    if (findOptions() == options) return;
    m_settings.setValue(kFindMatchCaseKey, options.matchCase);
    m_settings.setValue(kFindWholeWordsKey, options.wholeWords);
    m_settings.setValue(kFindIgnoreDiacriticsKey, options.ignoreDiacritics);
    m_settings.sync();
}

int ReaderOptions::lineSpacing() const {
    bool ok = false;
    const int kept = m_settings.value(kLineSpacingKey, 100).toInt(&ok);
    // A value that is a number but not offered is refused as well: a kept 120 matches none of 100,
    // 115, 130 and 150, and gives 100.
    if (ok)
        for (const int spacing : kLineSpacings)
            if (kept == spacing) return kept;
    return 100;
}

void ReaderOptions::setLineSpacing(int percent) {
    if (std::find(std::begin(kLineSpacings), std::end(kLineSpacings), percent) == std::end(kLineSpacings) ||
        lineSpacing() == percent)
        return;
    m_settings.setValue(kLineSpacingKey, percent);
    m_settings.sync();
    emit lineSpacingChanged(percent);
}

PagePlace ReaderOptions::lastPlace(const QString& bookPath) const {
    return placeIn(lastPlaceGroup(bookPath), bookPath);
}

void ReaderOptions::setLastPlace(const QString& bookPath, const PagePlace& place) {
    keepPlaceIn(lastPlaceGroup(bookPath), bookPath, place);
}

PagePlace ReaderOptions::bookmarkPlace(const QString& bookPath) const {
    return placeIn(bookmarkPlaceGroup(bookPath), bookPath);
}

void ReaderOptions::setBookmarkPlace(const QString& bookPath, const PagePlace& place) {
    keepPlaceIn(bookmarkPlaceGroup(bookPath), bookPath, place);
}

PagePlace ReaderOptions::placeIn(const QString& group, const QString& bookPath) const {
    PagePlace place;
    if (m_settings.value(group + QStringLiteral("/path")).toString() != bookPath) return place;
    bool ok = false;
    place.count = m_settings.value(group + QStringLiteral("/count"), 0).toLongLong(&ok);
    // Returns a fresh place instead of the one being filled, so that a kept count such as -5 does
    // not reach the caller.
    if (!ok || place.count <= 0) return PagePlace();
    place.joined = m_settings.value(group + QStringLiteral("/joined"), false).toBool();
    place.hyphenated = m_settings.value(group + QStringLiteral("/hyphenated"), false).toBool();
    // The first word of the place's page; an older reader kept the page's last character instead.
    const QString start = m_settings.contains(group + QStringLiteral("/textStart"))
                              ? QStringLiteral("/textStart")
                              : QStringLiteral("/textPosition");
    // The older key is read only when textStart is absent; a textStart of -1 still counts as
    // present and means the position is not known.
    const qint64 position = m_settings.value(group + start, -1).toLongLong(&ok);
    place.textPosition = ok && position >= 0 ? position : -1;
    const qint64 size = m_settings.value(group + QStringLiteral("/textSize"), -1).toLongLong(&ok);
    place.textSize = ok && size >= 0 ? size : -1;
    place.textDigest = m_settings.value(group + QStringLiteral("/textDigest")).toString().toLatin1();
    place.words = m_settings.value(group + QStringLiteral("/words")).toString();
    return place;
}

void ReaderOptions::keepPlaceIn(const QString& group, const QString& bookPath, const PagePlace& place) {
    // Removing the group drops every key under it, the path included, so placeIn() then finds no
    // place for this book.
    if (place.count <= 0) {
        m_settings.remove(group);
    } else {
        m_settings.setValue(group + QStringLiteral("/path"), bookPath);
        m_settings.setValue(group + QStringLiteral("/count"), place.count);
        m_settings.setValue(group + QStringLiteral("/joined"), place.joined);
        // Kept only for a place in hyphenated pages: one of unhyphenated pages reads as before.
        if (place.hyphenated)
            m_settings.setValue(group + QStringLiteral("/hyphenated"), true);
        else
            m_settings.remove(group + QStringLiteral("/hyphenated"));
        // The older key would only go stale here, since placeIn() prefers the textStart written
        // next.
        m_settings.remove(group + QStringLiteral("/textPosition"));
        m_settings.setValue(group + QStringLiteral("/textStart"), place.textPosition);
        // An unknown value removes its key instead of being skipped; otherwise the size, digest or
        // words of the previous place would stay beside the new count and describe the wrong text.
        const auto keep = [&](const char* key, const QVariant& value, bool known) {
            if (known)
                m_settings.setValue(group + QLatin1Char('/') + QLatin1String(key), value);
            else
                m_settings.remove(group + QLatin1Char('/') + QLatin1String(key));
        };
        keep("textSize", place.textSize, place.textSize >= 0);
        // Latin-1 maps each byte to one character, so the digest comes back byte for byte through
        // toLatin1() in placeIn().
        keep("textDigest", QString::fromLatin1(place.textDigest), !place.textDigest.isEmpty());
        keep("words", place.words, !place.words.isEmpty());
    }
    m_settings.sync();
}

}  // namespace tomelet
