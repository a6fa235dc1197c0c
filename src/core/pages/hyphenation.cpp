#include "core/pages/hyphenation.h"

#include <hyphen.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QThread>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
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
    std::array<quint8, kLongestWord> at{};
    const int count = breaksOf(word, at);
    return std::vector<qsizetype>(at.begin(), at.begin() + count);
}

int Hyphenator::breaksOf(QStringView word, std::array<quint8, kLongestWord>& breaks) const {
    // libhyphen reads words of up to 100 bytes; longer ones are not words of running text.
    if (!m_dict || word.size() < 2 || word.size() > kLongestWord) return 0;
    // The bytes of the word, lower-cased, in the dictionary's encoding, and for each byte the
    // character it ends.
    std::array<char, 3 * kLongestWord + 1> bytes;
    std::array<quint8, 3 * kLongestWord> charOf;
    int size = 0;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t original = word[i].unicode();
        // Capital dotted I lower-cases to two characters: no word of the patterns.
        if (QChar::isSurrogate(original) || original == 0x0130) return 0;
        const char16_t c = QChar::toLower(original);
        if (!m_dict->utf8) {
            if (c > 0xFF) return 0;
            bytes[size_t(size++)] = char(c);
        } else if (c < 0x80) {
            bytes[size_t(size++)] = char(c);
        } else if (c < 0x800) {
            bytes[size_t(size++)] = char(0xC0 | (c >> 6));
            bytes[size_t(size++)] = char(0x80 | (c & 0x3F));
        } else {
            bytes[size_t(size++)] = char(0xE0 | (c >> 12));
            bytes[size_t(size++)] = char(0x80 | ((c >> 6) & 0x3F));
            bytes[size_t(size++)] = char(0x80 | (c & 0x3F));
        }
        charOf[size_t(size - 1)] = quint8(i);
    }
    bytes[size_t(size)] = '\0';
    std::array<char, 3 * kLongestWord + 5> hyphens{};
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    int count = 0;
    const int failed = hnj_hyphen_hyphenate3(m_dict->dict, bytes.data(), size, hyphens.data(), nullptr, &rep,
                                             &pos, &cut, 2, 3, 2, 2);
    if (!failed) {
        for (int b = 0; b + 1 < size; ++b) {
            // A non-standard break (one that changes the letters, "Schiffahrt") is left out.
            if ((hyphens[size_t(b)] & 1) == 0 || (rep && rep[b])) continue;
            // Only after a character's last byte.
            if ((static_cast<unsigned char>(bytes[size_t(b) + 1]) & 0xC0) == 0x80) continue;
            const qsizetype at = charOf[size_t(b)] + 1;
            if (at >= 2 && at <= word.size() - 2) breaks[size_t(count++)] = quint8(at);
        }
    }
    if (rep) {
        for (int b = 0; b < size; ++b) std::free(rep[b]);
        std::free(rep);
    }
    std::free(pos);
    std::free(cut);
    return count;
}

// ---- the text ----

namespace {

// What a character is to a word: a letter (or a combining mark) of it, a lower-case one.
enum CharClass : quint8 { kWordChar = 1, kLowerChar = 2 };

constexpr std::array<quint8, 128> kAsciiClasses = [] {
    std::array<quint8, 128> classes{};
    for (char16_t c = u'a'; c <= u'z'; ++c) classes[c] = kWordChar | kLowerChar;
    for (char16_t c = u'A'; c <= u'Z'; ++c) classes[c] = kWordChar;
    return classes;
}();

quint8 classOfOther(QChar c) {
    if (c.isLower()) return kWordChar | kLowerChar;
    return c.isLetter() || c.isMark() ? kWordChar : 0;
}

inline quint8 classOf(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x80 ? kAsciiClasses[u] : classOfOther(c);
}

inline bool blocksBreaks(QChar c) { return c.isDigit() || c == u'-' || c == QChar(kSoftHyphen) || c == u'_'; }

// Where a word's breaks are found: the bucket it was hyphenated in, and its breaks in that bucket's pool.
struct BreaksRef {
    quint32 offset = 0;
    quint16 bucket = 0;
    quint16 count = 0;
};

constexpr quint32 kHashStart = 2166136261u;
inline quint32 hashStep(quint32 hash, QChar c) { return (hash ^ c.unicode()) * 16777619u; }
inline quint32 hashEnd(quint32 hash) { return hash ^ (hash >> 15); }

bool sameWord(QStringView a, QStringView b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), size_t(a.size()) * sizeof(QChar)) == 0;
}

// The words seen, each once, by their hash: an index into `words` for each.
class WordTable {
public:
    explicit WordTable(size_t expected) {
        size_t capacity = 1024;
        while (capacity < expected * 2) capacity *= 2;
        m_slots.assign(capacity, kEmpty);
    }
    // The index of `word` in `words`, which it is added to when it is not there yet.
    quint32 indexOf(QStringView word, quint32 hash, std::vector<QStringView>& words,
                    std::vector<quint32>& hashes) {
        size_t mask = m_slots.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const quint32 index = m_slots[at];
            if (index == kEmpty) {
                const quint32 added = quint32(words.size());
                words.push_back(word);
                hashes.push_back(hash);
                m_slots[at] = added;
                if (words.size() * 2 > m_slots.size()) grow(hashes);
                return added;
            }
            if (hashes[index] == hash && sameWord(words[index], word)) return index;
        }
    }

private:
    static constexpr quint32 kEmpty = ~quint32(0);
    void grow(const std::vector<quint32>& hashes) {
        m_slots.assign(m_slots.size() * 2, kEmpty);
        const size_t mask = m_slots.size() - 1;
        for (quint32 index = 0; index < hashes.size(); ++index) {
            size_t at = hashes[index] & mask;
            while (m_slots[at] != kEmpty) at = (at + 1) & mask;
            m_slots[at] = index;
        }
    }
    std::vector<quint32> m_slots;
};

// One stretch of the text, hyphenated by one worker. No word runs over its ends.
struct Slice {
    qsizetype begin = 0;
    qsizetype end = 0;
    // The words that may break, each once, with their hashes; what each occurrence is.
    std::vector<QStringView> words;
    std::vector<quint32> hashes;
    std::vector<std::pair<qsizetype, quint32>> occurrences;  // (start, index in words)
    std::vector<quint32> uses;                               // occurrences of each of `words`
    std::vector<BreaksRef> breaks;                           // of each of `words`
    // The indexes of `words` by the bucket of their hash: those of bucket b from bucketStart[b].
    std::vector<quint32> byBucket;
    std::vector<quint32> bucketStart;
    qsizetype insertionsBefore = 0;
};

// The bucket of a word by its hash: the high bits, as the tables' slots are chosen by the low ones.
quint32 bucketOf(quint32 hash, quint32 buckets) { return (hash >> 16) % buckets; }

// The words of `slice` that may break: runs of letters of kShortest to kLongestWord, not all
// capitals, with no digit, hyphen or soft hyphen against them. Checked before any lookup.
void collectWords(const QString& text, Slice& slice, quint32 buckets) {
    constexpr qsizetype kShortest = 5;
    // Running text holds about one distinct word that may break in 30 characters of a slice: a
    // table that size is not grown (and rehashed) on the way.
    WordTable known(static_cast<size_t>(slice.end - slice.begin) / 24);
    slice.occurrences.reserve(static_cast<size_t>(slice.end - slice.begin) / 12);
    const QChar* data = text.constData();
    qsizetype i = slice.begin;
    const qsizetype end = slice.end;
    while (i < end) {
        quint8 kind = classOf(data[i]);
        if (!(kind & kWordChar)) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        quint8 seen = 0;
        quint32 hash = kHashStart;
        do {
            seen |= kind;
            hash = hashStep(hash, data[i]);
            ++i;
        } while (i < end && ((kind = classOf(data[i])) & kWordChar));
        if (!(seen & kLowerChar) || i - start < kShortest || i - start > Hyphenator::kLongestWord) continue;
        if ((start > 0 && blocksBreaks(data[start - 1])) || (i < text.size() && blocksBreaks(data[i])))
            continue;
        const QStringView word(data + start, i - start);
        const quint32 index = known.indexOf(word, hashEnd(hash), slice.words, slice.hashes);
        if (index == slice.uses.size()) slice.uses.push_back(0);
        ++slice.uses[index];
        slice.occurrences.emplace_back(start, index);
    }
    slice.breaks.resize(slice.words.size());
    slice.bucketStart.assign(buckets + 1, 0);
    for (quint32 hash : slice.hashes) ++slice.bucketStart[bucketOf(hash, buckets) + 1];
    for (quint32 b = 0; b < buckets; ++b) slice.bucketStart[b + 1] += slice.bucketStart[b];
    slice.byBucket.resize(slice.words.size());
    std::vector<quint32> next(slice.bucketStart.begin(), slice.bucketStart.end() - 1);
    for (quint32 w = 0; w < slice.hashes.size(); ++w)
        slice.byBucket[next[bucketOf(slice.hashes[w], buckets)]++] = w;
}

// Work shared by the threads as they come: each item done once, by whichever thread takes it first. A
// thread that comes late finds nothing left and waits for the rest, as a thread that is held up delays
// no more than the item it has taken.
class Stage {
public:
    explicit Stage(int items) : m_items(items) {}
    // Does items until there are none left, then waits until every item is done. The thread that
    // finishes the last item calls `last` first.
    template <typename Each, typename Last>
    void run(Each&& each, Last&& last) {
        for (int item; (item = m_next.fetch_add(1)) < m_items;) {
            each(item);
            if (m_done.fetch_add(1) + 1 == m_items) {
                last();
                m_ready.store(true);
                m_ready.notify_all();
            }
        }
        m_ready.wait(false);
    }
    template <typename Each>
    void run(Each&& each) {
        run(std::forward<Each>(each), [] {});
    }

private:
    const int m_items;
    std::atomic<int> m_next{0};
    std::atomic<int> m_done{0};
    std::atomic<bool> m_ready{false};
};

// Threads kept for hyphenating, started with the first text and then waiting for the next: starting
// and ending a dozen threads for each text took about as long as a tenth of the hyphenating.
class HelperThreads {
public:
    static HelperThreads& shared() {
        static HelperThreads threads;
        return threads;
    }
    ~HelperThreads() {
        m_stop.store(true);
        m_round.fetch_add(1);
        m_round.notify_all();
        for (std::thread& thread : m_threads) thread.join();
    }

    // Runs `work` on the calling thread and on up to `helpers` kept threads at once; returns when
    // every thread that took it is done. A helper that has not woken by the time the caller is done
    // is not waited for: `work` must get done by however many threads take it (a Stage's work does).
    // While another text is being hyphenated, this one gets threads of its own.
    void run(int helpers, const std::function<void()>& work) {
        std::unique_lock<std::mutex> busy(m_busy, std::try_to_lock);
        if (!busy.owns_lock()) {
            std::vector<std::thread> own;
            for (int t = 0; t < helpers; ++t) own.emplace_back(work);
            work();
            for (std::thread& thread : own) thread.join();
            return;
        }
        while (static_cast<int>(m_threads.size()) < helpers) m_threads.emplace_back([this] { serve(); });
        // The helpers wake all at once, through the round's counter, not one after another through
        // a lock.
        m_work.store(&work);
        m_wanted.store(helpers);
        m_round.fetch_add(1);
        m_round.notify_all();
        work();
        m_wanted.store(0);
        for (int running; (running = m_running.load()) != 0;) m_running.wait(running);
    }

private:
    HelperThreads() = default;

    void serve() {
        quint64 seen = 0;
        for (;;) {
            m_round.wait(seen);
            if (m_stop.load()) return;
            seen = m_round.load();
            // Counted as running before it takes a share, so that the caller, once it has taken
            // the shares left back, waits for every helper that may have one.
            m_running.fetch_add(1);
            if (m_wanted.fetch_sub(1) > 0) (*m_work.load())();
            if (m_running.fetch_sub(1) == 1) m_running.notify_all();
        }
    }

    std::mutex m_busy;  // held by the caller whose text the threads help with
    std::vector<std::thread> m_threads;
    std::atomic<const std::function<void()>*> m_work{nullptr};
    std::atomic<quint64> m_round{0};
    std::atomic<int> m_wanted{0};   // shares of the round's work still to take
    std::atomic<int> m_running{0};  // helpers awake in a round
    std::atomic<bool> m_stop{false};
};

}  // namespace

HyphenatedText hyphenateText(const QString& text, const Hyphenator& hyphenator) {
    if (!hyphenator.isValid() || text.isEmpty()) return {text, {}};
    // The text is cut into slices that end at a blank or line break, so that no word is cut, and
    // the distinct words into buckets by their hashes; the threads take them as they come.
    constexpr qsizetype kSliceAtLeast = 1 << 15;
    const int threads = std::max(1, QThread::idealThreadCount());
    const int count = static_cast<int>(std::clamp<qsizetype>(text.size() / kSliceAtLeast, 1, 8 * threads));
    std::vector<Slice> slices(static_cast<size_t>(count));
    for (int s = 0; s < count; ++s) {
        Slice& slice = slices[size_t(s)];
        slice.begin = s == 0 ? 0 : slices[size_t(s) - 1].end;
        qsizetype at = std::max(slice.begin, text.size() * (s + 1) / count);
        while (at < text.size() && !text[at].isSpace()) ++at;
        slice.end = s + 1 == count ? text.size() : at;
    }
    const quint32 buckets = quint32(count);
    // Each distinct word is hyphenated once, in its bucket, its breaks kept in the bucket's pool.
    std::vector<std::vector<quint8>> pools(buckets);
    HyphenatedText result;
    std::vector<qsizetype> insertions;
    char16_t* out = nullptr;

    // The soft hyphens that the words of bucket b put into slice s, at b * count + s.
    std::vector<qsizetype> placed(size_t(count) * size_t(count));

    Stage collecting(count);
    Stage hyphenating(count);
    Stage writing(count);
    const auto work = [&] {
        collecting.run([&](int s) { collectWords(text, slices[size_t(s)], buckets); });

        // Then how many soft hyphens each slice gets, and where its own start in the map and the text.
        hyphenating.run(
            [&](int b) {
                std::vector<quint8>& pool = pools[size_t(b)];
                std::vector<QStringView> words;
                std::vector<quint32> hashes;
                std::vector<BreaksRef> refs;
                // A bucket holds about a bucket's share of a slice's distinct words.
                WordTable known(slices.front().words.size() * 4 / buckets);
                std::array<quint8, Hyphenator::kLongestWord> at{};
                for (int s = 0; s < count; ++s) {
                    Slice& slice = slices[size_t(s)];
                    qsizetype inSlice = 0;
                    for (quint32 i = slice.bucketStart[size_t(b)]; i < slice.bucketStart[size_t(b) + 1];
                         ++i) {
                        const quint32 w = slice.byBucket[i];
                        const quint32 index = known.indexOf(slice.words[w], slice.hashes[w], words, hashes);
                        if (index == refs.size()) {
                            const int breaks = hyphenator.breaksOf(slice.words[w], at);
                            refs.push_back({quint32(pool.size()), quint16(b), quint16(breaks)});
                            pool.insert(pool.end(), at.begin(), at.begin() + breaks);
                        }
                        slice.breaks[w] = refs[index];
                        inSlice += qsizetype(refs[index].count) * slice.uses[w];
                    }
                    placed[size_t(b) * size_t(count) + size_t(s)] = inSlice;
                }
            },
            [&] {
                qsizetype total = 0;
                for (int s = 0; s < count; ++s) {
                    slices[size_t(s)].insertionsBefore = total;
                    for (int b = 0; b < count; ++b) total += placed[size_t(b) * size_t(count) + size_t(s)];
                }
                if (total == 0) return;
                insertions.resize(static_cast<size_t>(total));
                result.text = QString(text.size() + total, Qt::Uninitialized);
                out = reinterpret_cast<char16_t*>(result.text.data());
            });
        if (!out) return;

        // Each slice of the hyphenated text, and its soft hyphens' places in the map.
        writing.run([&](int s) {
            const Slice& slice = slices[size_t(s)];
            qsizetype* placed = insertions.data() + slice.insertionsBefore;
            const char16_t* source = reinterpret_cast<const char16_t*>(text.constData());
            char16_t* to = out + slice.begin + slice.insertionsBefore;
            qsizetype from = slice.begin;
            for (const auto& [start, word] : slice.occurrences) {
                const BreaksRef ref = slice.breaks[word];
                const quint8* breaks = pools[ref.bucket].data() + ref.offset;
                for (quint16 b = 0; b < ref.count; ++b) {
                    const qsizetype at = start + breaks[b];
                    *placed++ = at;
                    to = std::copy(source + from, source + at, to);
                    *to++ = kSoftHyphen;
                    from = at;
                }
            }
            std::copy(source + from, source + slice.end, to);
        });
    };
    HelperThreads::shared().run(std::min(threads, count) - 1, work);
    if (!out) return {text, {}};
    result.map = SoftHyphenMap(std::move(insertions));
    return result;
}

Hyphenation hyphenate(const QString& text, const QString& declared, const Hyphenation& known) {
    Hyphenation made;
    made.language = hyphenationLanguage(text, declared);
    if (made.language == known.language && known.hyphenator)
        made.hyphenator = known.hyphenator;
    else if (!made.language.isEmpty())
        made.hyphenator = Hyphenator::forLanguage(made.language);
    if (made.hyphenator && made.hyphenator->isValid())
        made.text = std::make_shared<const HyphenatedText>(hyphenateText(text, *made.hyphenator));
    return made;
}

bool HyphenationCache::holds(const QString& text, const QString& declared) const {
    return m_made && m_declared == declared && m_source.size() == text.size() &&
           (m_source.constData() == text.constData() || m_source == text);
}

std::shared_ptr<const HyphenatedText> HyphenationCache::of(const QString& text, const QString& declared) {
    if (!holds(text, declared)) keep(text, declared, hyphenate(text, declared, kept()));
    return m_text;
}

void HyphenationCache::keep(const QString& text, const QString& declared, Hyphenation made) {
    m_made = true;
    m_source = text;
    m_declared = declared;
    m_language = std::move(made.language);
    m_hyphenator = std::move(made.hyphenator);
    m_text = std::move(made.text);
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
