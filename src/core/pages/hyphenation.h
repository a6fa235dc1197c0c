#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>
#include <array>
#include <memory>
#include <vector>

#include "core/shell/text_language.h"

// Hyphenation of the text a layout makes its pages of, for the option "Hyphenate Words": soft
// hyphens (U+00AD) go between the syllables of long words, where the hyphenation patterns of the
// book's language allow a break. The pages break a line at one of them when the word does not fit,
// and show a hyphen there; elsewhere a soft hyphen shows nothing.
//
// The soft hyphens are in the laid-out text only. The book's own text is what is copied, searched
// and counted on: offsets between the two go through a SoftHyphenMap, as those of the joined text go
// through the joining's map.
//
// The patterns are those of libhyphen, read from the dictionaries under /usr/share/hyphen (the
// hyphen-* packages); a language without a dictionary, or Chinese, Japanese and Korean (no hyphens
// between their characters), is not hyphenated.

namespace tomelet {

// The soft hyphen.
inline constexpr char16_t kSoftHyphen = 0x00AD;

// Offsets between a text and the same text with soft hyphens put in (the hyphenated text). The
// map keeps the order of offsets in both directions; an offset of a soft hyphen put in goes back to
// the character after it.
class SoftHyphenMap {
public:
    SoftHyphenMap() = default;
    // `insertions`: the offsets of the original text before which one soft hyphen was put, ascending.
    explicit SoftHyphenMap(std::vector<qsizetype> insertions) : m_at(std::move(insertions)) {}

    bool isIdentity() const { return m_at.empty(); }
    const std::vector<qsizetype>& insertions() const { return m_at; }

    // The offset in the hyphenated text of offset `original` (the character itself, never a soft
    // hyphen put in before it).
    qsizetype hyphenatedOffset(qsizetype original) const;
    // The offset in the original text of offset `hyphenated`.
    qsizetype originalOffset(qsizetype hyphenated) const;

private:
    std::vector<qsizetype> m_at;
};

// The patterns of one language, loaded from its libhyphen dictionary.
class Hyphenator {
public:
    // The dictionary of `language` (a BCP 47 tag or a locale name: "en", "en-GB", "fr_FR", "de"):
    // the one of its region when there is one, else the language's own or its first region's. Not
    // valid when none is installed, or for a language written without hyphens.
    explicit Hyphenator(const QString& language, const QString& directory = defaultDirectory());
    ~Hyphenator();
    Hyphenator(const Hyphenator&) = delete;
    Hyphenator& operator=(const Hyphenator&) = delete;

    static QString defaultDirectory();
    // The hyphenator of `language` from the default directory, loaded once for the process (a large
    // dictionary, as German's, takes a while to read) and shared.
    static std::shared_ptr<const Hyphenator> forLanguage(const QString& language);
    // The dictionary file that `language` is hyphenated with; "" when none.
    static QString dictionaryPath(const QString& language, const QString& directory = defaultDirectory());

    bool isValid() const { return m_dict != nullptr; }
    QString dictionary() const { return m_path; }

    // The offsets inside `word` (letters only) before which a hyphen may break it: ascending, none
    // before the second letter or after the last but one. Empty for a word the patterns do not break
    // or cannot read (a character the dictionary's encoding does not have).
    std::vector<qsizetype> breaksOf(QStringView word) const;
    // The longest word looked up; longer ones are not broken.
    static constexpr qsizetype kLongestWord = 48;
    // breaksOf() into `breaks`, without allocating: the count of breaks.
    int breaksOf(QStringView word, std::array<quint8, kLongestWord>& breaks) const;

private:
    struct Dict;
    Dict* m_dict = nullptr;
    QString m_path;
};

struct HyphenatedText {
    QString text;
    SoftHyphenMap map;
};

// `text` with a soft hyphen at each break `hyphenator` allows inside its words: runs of letters (with
// their combining marks) of five or more, not all capitals (a heading, an abbreviation), not next
// to a digit, a hyphen or a soft hyphen the text has itself. Words are looked up once each; the text
// is cut at its blanks and hyphenated on several threads. An invalid hyphenator gives `text` back.
HyphenatedText hyphenateText(const QString& text, const Hyphenator& hyphenator);

// What hyphenating a text came to: the language it was hyphenated in ("" for none), that language's
// patterns, and the hyphenated text (nothing when the language has no patterns).
struct Hyphenation {
    QString language;
    std::shared_ptr<const Hyphenator> hyphenator;
    std::shared_ptr<const HyphenatedText> text;
};

// `text` hyphenated in hyphenationLanguage(text, declared), its dictionary loaded (once for the
// process, Hyphenator::forLanguage) unless `known` is that language's already. Takes as long as a
// dictionary's loading and the hyphenating: made to run on a worker thread.
Hyphenation hyphenate(const QString& text, const QString& declared, const Hyphenation& known = {});

// The hyphenated text of a book's text, made once for as long as the text and its declared language
// stay, with the hyphenator of its language loaded once.
class HyphenationCache {
public:
    // `text` hyphenated in hyphenationLanguage(text, declared); nothing when that language has no
    // patterns (or is written without hyphens). Made here, on the caller's thread, unless kept.
    std::shared_ptr<const HyphenatedText> of(const QString& text, const QString& declared);
    // Whether the hyphenated text of `text` in `declared` is kept (of() then gives it at once).
    bool holds(const QString& text, const QString& declared) const;
    // What is kept, to start a hyphenation elsewhere from (hyphenate's `known`).
    Hyphenation kept() const { return {m_language, m_hyphenator, m_text}; }
    // Keeps `made`, which hyphenate(text, declared) made (on another thread).
    void keep(const QString& text, const QString& declared, Hyphenation made);
    // The language the last text was hyphenated in ("" for none).
    const QString& language() const { return m_language; }
    void clear();

private:
    QString m_source;
    QString m_declared;
    QString m_language;
    bool m_made = false;
    std::shared_ptr<const Hyphenator> m_hyphenator;
    std::shared_ptr<const HyphenatedText> m_text;
};

// `text` without any soft hyphen.
QString withoutSoftHyphens(const QString& text);

// The language to hyphenate a book in: `declared` (its EPUB's dc:language) when it names one, else
// the language most of `text`'s commonest short words belong to (English, French, Spanish, German,
// Italian, Portuguese, Dutch), else `locale`'s. "" (no hyphenation) for a text written mostly in
// Chinese, Japanese or Korean characters, or a declared language of those.
QString hyphenationLanguage(QStringView text, const QString& declared = QString(),
                            const QLocale& locale = QLocale());

}  // namespace tomelet
