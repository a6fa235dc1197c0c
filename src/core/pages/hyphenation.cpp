#include "core/pages/hyphenation.h"

#include <hyphen.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QThread>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace tomelet {

// ---- the map ----

qsizetype SoftHyphenMap::hyphenatedOffset(qsizetype original) const {
    // Every soft hyphen put in before the character or before one ahead of it moves it on.
    const auto after = std::upper_bound(m_at.begin(), m_at.end(), original);
    return original + static_cast<qsizetype>(after - m_at.begin());
}

qsizetype SoftHyphenMap::originalOffset(qsizetype hyphenated) const {
    // Soft hyphen k stands at m_at[k] + k of the hyphenated text: count those before `hyphenated`.
    qsizetype low = 0;
    qsizetype high = static_cast<qsizetype>(m_at.size());
    while (low < high) {
        const qsizetype mid = low + (high - low) / 2;
        if (m_at[static_cast<size_t>(mid)] + mid < hyphenated)
            low = mid + 1;
        else
            high = mid;
    }
    if (low < static_cast<qsizetype>(m_at.size()) && m_at[static_cast<size_t>(low)] + low == hyphenated)
        return m_at[static_cast<size_t>(low)];  // a soft hyphen: the character after it
    return hyphenated - low;
}

// ---- the dictionaries ----

namespace {

bool writtenWithoutHyphens(const QString& language) {
    return language == u"zh" || language == u"ja" || language == u"ko";
}

// "en-GB", "fr_FR.UTF-8" or "de" as its language and region: ("en", "GB").
std::pair<QString, QString> languageAndRegion(const QString& tag) {
    QString name = tag.trimmed();
    name = name.left(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    name = name.left(name.indexOf(u'@') < 0 ? name.size() : name.indexOf(u'@'));
    name.replace(u'-', u'_');
    const QStringList parts = name.split(u'_', Qt::SkipEmptyParts);
    if (parts.isEmpty()) return {};
    QString region;
    // A script subtag ("zh_Hant_TW") comes before the region: the region is the two-letter part.
    for (qsizetype i = 1; i < parts.size(); ++i)
        if (parts[i].size() == 2) {
            region = parts[i].toUpper();
            break;
        }
    return {parts.front().toLower(), region};
}

}  // namespace

struct Hyphenator::Dict {
    HyphenDict* dict = nullptr;
    bool utf8 = true;
};

QString Hyphenator::defaultDirectory() { return QStringLiteral("/usr/share/hyphen"); }

QString Hyphenator::dictionaryPath(const QString& language, const QString& directory) {
    const auto [lang, region] = languageAndRegion(language);
    if (lang.isEmpty() || writtenWithoutHyphens(lang)) return {};
    // Only letters: a tag is no path.
    for (QChar c : lang + region)
        if (c.unicode() > 0x7F || !c.isLetter()) return {};
    const QDir dir(directory);
    QStringList names;
    if (!region.isEmpty()) names << QStringLiteral("hyph_%1_%2.dic").arg(lang, region);
    names << QStringLiteral("hyph_%1.dic").arg(lang)
          << QStringLiteral("hyph_%1_%2.dic").arg(lang, lang.toUpper());
    for (const QString& name : names)
        if (QFile::exists(dir.filePath(name))) return dir.filePath(name);
    const QStringList regions =
        dir.entryList({QStringLiteral("hyph_%1_*.dic").arg(lang)}, QDir::Files, QDir::Name);
    return regions.isEmpty() ? QString() : dir.filePath(regions.front());
}

std::shared_ptr<const Hyphenator> Hyphenator::forLanguage(const QString& language) {
    static std::mutex lock;
    static QHash<QString, std::shared_ptr<const Hyphenator>> loaded;
    const QString path = dictionaryPath(language);
    const std::lock_guard<std::mutex> guard(lock);
    auto found = loaded.constFind(path);
    if (found == loaded.constEnd()) found = loaded.insert(path, std::make_shared<const Hyphenator>(language));
    return *found;
}

Hyphenator::Hyphenator(const QString& language, const QString& directory) {
    m_path = dictionaryPath(language, directory);
    if (m_path.isEmpty()) return;
    HyphenDict* dict = hnj_hyphen_load(QFile::encodeName(m_path).constData());
    if (!dict) {
        m_path.clear();
        return;
    }
    m_dict = new Dict{dict, QByteArray(dict->cset).trimmed().toUpper() == "UTF-8"};
    // A dictionary that is neither UTF-8 nor ISO 8859-1 is not read.
    if (!m_dict->utf8 && !QByteArray(dict->cset).trimmed().toUpper().startsWith("ISO8859-1")) {
        hnj_hyphen_free(dict);
        delete m_dict;
        m_dict = nullptr;
        m_path.clear();
    }
}

Hyphenator::~Hyphenator() {
    if (!m_dict) return;
    hnj_hyphen_free(m_dict->dict);
    delete m_dict;
}

std::vector<qsizetype> Hyphenator::breaksOf(QStringView word) const {
    std::vector<qsizetype> breaks;
    // libhyphen reads words of up to 100 bytes; longer ones are not words of running text.
    constexpr qsizetype kLongest = 48;
    if (!m_dict || word.size() < 2 || word.size() > kLongest) return breaks;
    const QString lower = word.toString().toLower();
    if (lower.size() != word.size()) return breaks;
    // The bytes of the word in the dictionary's encoding, and for each byte the character it ends.
    QByteArray bytes;
    std::array<qsizetype, 3 * kLongest + 1> charOf{};
    for (qsizetype i = 0; i < lower.size(); ++i) {
        const char16_t c = lower[i].unicode();
        if (QChar::isSurrogate(c)) return breaks;
        if (!m_dict->utf8) {
            if (c > 0xFF) return breaks;
            bytes.append(char(c));
        } else {
            bytes.append(QString(QChar(c)).toUtf8());
        }
        charOf[static_cast<size_t>(bytes.size() - 1)] = i;
    }
    std::array<char, 3 * kLongest + 5> hyphens{};
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    const int failed = hnj_hyphen_hyphenate3(m_dict->dict, bytes.constData(), int(bytes.size()),
                                             hyphens.data(), nullptr, &rep, &pos, &cut, 2, 3, 2, 2);
    if (!failed) {
        for (qsizetype b = 0; b + 1 < bytes.size(); ++b) {
            // A non-standard break (one that changes the letters, "Schiffahrt") is left out.
            if ((hyphens[static_cast<size_t>(b)] & 1) == 0 || (rep && rep[b])) continue;
            // Only after a character's last byte.
            if ((static_cast<unsigned char>(bytes[b + 1]) & 0xC0) == 0x80) continue;
            const qsizetype at = charOf[static_cast<size_t>(b)] + 1;
            if (at >= 2 && at <= word.size() - 2) breaks.push_back(at);
        }
    }
    if (rep) {
        for (qsizetype b = 0; b < bytes.size(); ++b) std::free(rep[b]);
        std::free(rep);
    }
    std::free(pos);
    std::free(cut);
    return breaks;
}

// ---- the text ----

namespace {

bool isWordChar(QChar c) { return c.isLetter() || c.isMark(); }

bool blocksBreaks(QChar c) { return c.isDigit() || c == u'-' || c == QChar(kSoftHyphen) || c == u'_'; }

// The offsets of `text` from `begin` to `end` (a word never runs over either) before which a soft
// hyphen goes, appended to `out`.
void hyphenateSlice(const QString& text, qsizetype begin, qsizetype end, const Hyphenator& hyphenator,
                    std::vector<qsizetype>& out) {
    constexpr qsizetype kShortest = 5;
    QHash<QStringView, std::vector<qsizetype>> known;
    const QChar* data = text.constData();
    qsizetype i = begin;
    while (i < end) {
        if (!isWordChar(data[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < end && isWordChar(data[i])) ++i;
        if (i - start < kShortest) continue;
        if ((start > 0 && blocksBreaks(data[start - 1])) || (i < text.size() && blocksBreaks(data[i])))
            continue;
        const QStringView word(data + start, i - start);
        auto found = known.constFind(word);
        if (found == known.constEnd()) {
            std::vector<qsizetype> breaks;
            bool capitals = true;
            for (QChar c : word)
                if (c.isLower()) {
                    capitals = false;
                    break;
                }
            if (!capitals) breaks = hyphenator.breaksOf(word);
            found = known.insert(word, std::move(breaks));
        }
        for (qsizetype at : *found) out.push_back(start + at);
    }
}

}  // namespace

HyphenatedText hyphenateText(const QString& text, const Hyphenator& hyphenator) {
    if (!hyphenator.isValid() || text.isEmpty()) return {text, {}};
    // Slices end at a blank or line break, so that no word is cut; each is hyphenated on a thread.
    constexpr qsizetype kSliceAtLeast = 1 << 16;
    const int threads = static_cast<int>(
        std::clamp<qsizetype>(text.size() / kSliceAtLeast, 1, std::max(1, QThread::idealThreadCount())));
    std::vector<qsizetype> bounds{0};
    for (int t = 1; t < threads; ++t) {
        qsizetype at = std::max(bounds.back(), text.size() * t / threads);
        while (at < text.size() && !text[at].isSpace()) ++at;
        bounds.push_back(at);
    }
    bounds.push_back(text.size());
    std::vector<std::vector<qsizetype>> found(static_cast<size_t>(threads));
    {
        std::vector<std::thread> workers;
        for (int t = 1; t < threads; ++t)
            workers.emplace_back([&, t] {
                hyphenateSlice(text, bounds[size_t(t)], bounds[size_t(t) + 1], hyphenator, found[size_t(t)]);
            });
        hyphenateSlice(text, bounds[0], bounds[1], hyphenator, found[0]);
        for (std::thread& worker : workers) worker.join();
    }
    std::vector<qsizetype> insertions;
    size_t total = 0;
    for (const auto& part : found) total += part.size();
    insertions.reserve(total);
    for (const auto& part : found) insertions.insert(insertions.end(), part.begin(), part.end());

    HyphenatedText result;
    result.text.reserve(text.size() + static_cast<qsizetype>(insertions.size()));
    qsizetype from = 0;
    for (qsizetype at : insertions) {
        result.text.append(QStringView(text).mid(from, at - from));
        result.text.append(QChar(kSoftHyphen));
        from = at;
    }
    result.text.append(QStringView(text).mid(from));
    result.map = SoftHyphenMap(std::move(insertions));
    return result;
}

std::shared_ptr<const HyphenatedText> HyphenationCache::of(const QString& text, const QString& declared) {
    const bool same = m_made && m_declared == declared && m_source.size() == text.size() &&
                      (m_source.constData() == text.constData() || m_source == text);
    if (same) return m_text;
    m_made = true;
    m_source = text;
    m_declared = declared;
    const QString language = hyphenationLanguage(text, declared);
    if (language != m_language || !m_hyphenator) {
        m_language = language;
        m_hyphenator = language.isEmpty() ? nullptr : Hyphenator::forLanguage(language);
    }
    m_text = m_hyphenator && m_hyphenator->isValid()
                 ? std::make_shared<const HyphenatedText>(hyphenateText(text, *m_hyphenator))
                 : nullptr;
    return m_text;
}

void HyphenationCache::clear() {
    m_made = false;
    m_source.clear();
    m_text.reset();
}

QString withoutSoftHyphens(const QString& text) {
    if (!text.contains(QChar(kSoftHyphen))) return text;
    QString stripped = text;
    stripped.remove(QChar(kSoftHyphen));
    return stripped;
}

// ---- the language ----

namespace {

struct CommonWords {
    const char* language;
    std::initializer_list<const char*> words;
};

// Words that are frequent in running text of each language and rare in the others'.
const CommonWords kCommonWords[] = {
    {"en", {"the", "and", "of", "to", "that", "was", "he", "his", "with", "is", "it", "for", "had", "you"}},
    {"fr", {"le", "les", "et", "des", "est", "une", "il", "dans", "pas", "qui", "du", "au", "elle", "vous"}},
    {"es", {"el", "los", "las", "y", "del", "que", "se", "por", "con", "su", "lo", "una", "como", "al"}},
    {"de",
     {"der", "die", "und", "das", "ist", "nicht", "ich", "sie", "zu", "den", "mit", "von", "ein", "sich"}},
    {"it",
     {"il", "di", "che", "è", "gli", "non", "per", "della", "una", "sono", "nel", "alla", "ha", "anche"}},
    {"pt", {"o", "os", "do", "da", "em", "não", "um", "uma", "ao", "dos", "mais", "foi", "na", "ele"}},
    {"nl", {"het", "een", "en", "van", "ik", "niet", "dat", "zijn", "op", "te", "er", "maar", "hij", "aan"}},
};

bool isCjk(char16_t c) {
    return (c >= 0x3040 && c <= 0x30FF) ||  // kana
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xAC00 && c <= 0xD7A3);  // Hangul syllables
}

}  // namespace

QString guessedLanguage(QStringView text) {
    static const QHash<QString, std::vector<size_t>> table = [] {
        QHash<QString, std::vector<size_t>> words;
        for (size_t l = 0; l < std::size(kCommonWords); ++l)
            for (const char* word : kCommonWords[l].words) words[QString::fromUtf8(word)].push_back(l);
        return words;
    }();
    // Slices from all over the text: a front matter or licence in another language weighs little.
    constexpr qsizetype kSlices = 64;
    constexpr qsizetype kSlice = 4096;
    std::array<qint64, std::size(kCommonWords)> score{};
    qint64 letters = 0;
    qint64 han = 0;
    qint64 kana = 0;
    qint64 hangul = 0;
    const qsizetype step = std::max<qsizetype>(kSlice, text.size() / kSlices);
    for (qsizetype begin = 0; begin < text.size(); begin += step) {
        qsizetype i = begin;
        // Starts at a word's start.
        while (begin > 0 && i < text.size() && isWordChar(text[i])) ++i;
        const qsizetype end = std::min(text.size(), begin + kSlice);
        while (i < end) {
            if (!isWordChar(text[i])) {
                ++i;
                continue;
            }
            const qsizetype start = i;
            while (i < text.size() && isWordChar(text[i])) {
                const char16_t c = text[i].unicode();
                ++letters;
                if (isCjk(c)) {
                    if (c >= 0xAC00)
                        ++hangul;
                    else if (c <= 0x30FF)
                        ++kana;
                    else
                        ++han;
                }
                ++i;
            }
            if (i - start > 6) continue;
            const auto found = table.constFind(text.mid(start, i - start).toString().toLower());
            if (found == table.constEnd()) continue;
            for (size_t l : *found) ++score[l];
        }
    }
    if (letters > 0 && (han + kana + hangul) * 3 > letters)
        return hangul > han + kana ? QStringLiteral("ko")
               : kana * 5 > han    ? QStringLiteral("ja")
                                   : QStringLiteral("zh");
    size_t best = 0;
    for (size_t l = 1; l < score.size(); ++l)
        if (score[l] > score[best]) best = l;
    qint64 second = 0;
    for (size_t l = 0; l < score.size(); ++l)
        if (l != best) second = std::max(second, score[l]);
    // Stands out: a good count of hits, clearly more than any other language's.
    if (score[best] < 20 || score[best] * 2 < second * 3) return {};
    return QString::fromLatin1(kCommonWords[best].language);
}

QString hyphenationLanguage(QStringView text, const QString& declared, const QLocale& locale) {
    const QString stated = languageAndRegion(declared).first;
    if (!stated.isEmpty() && stated != u"und")
        return writtenWithoutHyphens(stated) ? QString() : declared.trimmed();
    const QString guessed = guessedLanguage(text);
    if (!guessed.isEmpty()) return writtenWithoutHyphens(guessed) ? QString() : guessed;
    const QString own = languageAndRegion(locale.name()).first;
    if (own.isEmpty() || own == u"c" || writtenWithoutHyphens(own)) return {};
    return locale.name();
}

}  // namespace tomelet
