#include "core/opening/epub_xhtml.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/opening/markup_conversion.h"
#include "core/shell/text_decoding.h"

namespace tomelet {

namespace {

// The encoding its XML declaration names, in lower case; "" when it has none.
QByteArray declaredEncoding(const QByteArray& bytes) {
    if (!bytes.startsWith("<?xml")) return {};
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0 || end > 1024) return {};
    const QByteArray declaration = bytes.left(end);
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0) return {};
    qsizetype i = at + 8;
    while (i < declaration.size() &&
           (declaration[i] == ' ' || declaration[i] == '=' || declaration[i] == '\t' ||
            declaration[i] == '\r' || declaration[i] == '\n'))
        ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) return {};
    const qsizetype close = declaration.indexOf(declaration[i], i + 1);
    if (close < 0) return {};
    return declaration.mid(i + 1, close - i - 1).trimmed().toLower();
}

// Decodes `bytes`; a byte-order mark at their start goes unless `keepMark` (a piece of a document
// after its first one starts in the middle of it, where such a mark is a character).
QString decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes, bool* damaged,
                   bool keepMark = false) {
    QStringDecoder decoder(
        encoding, keepMark ? QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom
                           : QStringConverter::Flag::Stateless);
    QString text = decoder(bytes);
    if (damaged && decoder.hasError()) *damaged = true;
    return text;
}

bool isNameStart(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isNameChar(char16_t c) {
    return isNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u'.' || c == u':';
}
bool isSpace(char16_t c) {
    return c <= u' ' && (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f');
}

// The element names that matter here, sorted.
// Elements that start a line of their own, and elements that are always empty (written "<br>" as
// well as "<br/>"). Sorted.
constexpr std::array<std::string_view, 52> kBlockElements = {
    "address",  "article", "aside",  "blockquote", "body",    "caption",  "center",     "dd",       "details",
    "dialog",   "dir",     "div",    "dl",         "dt",      "fieldset", "figcaption", "figure",   "footer",
    "form",     "h1",      "h2",     "h3",         "h4",      "h5",       "h6",         "header",   "hgroup",
    "hr",       "html",    "legend", "li",         "main",    "menu",     "nav",        "noscript", "ol",
    "optgroup", "option",  "p",      "pre",        "section", "summary",  "svg",        "table",    "tbody",
    "td",       "tfoot",   "th",     "thead",      "title",   "tr",       "ul"};
constexpr std::array<std::string_view, 14> kVoidElements = {"area",  "base",   "br",    "col",  "embed",
                                                            "hr",    "img",    "input", "link", "meta",
                                                            "param", "source", "track", "wbr"};
static_assert(std::is_sorted(kBlockElements.begin(), kBlockElements.end()));
static_assert(std::is_sorted(kVoidElements.begin(), kVoidElements.end()));

// An element's name without its prefix ("xhtml:p" is "p"), in lower case, when it is short enough to
// be one of those above; "" otherwise.
struct ShortName {
    std::array<char, 12> chars{};
    std::size_t size = 0;
    std::string_view view() const { return std::string_view(chars.data(), size); }
};

ShortName shortName(QStringView name) {
    const qsizetype colon = name.lastIndexOf(u':');
    if (colon >= 0) name = name.sliced(colon + 1);
    ShortName out;
    if (name.size() > qsizetype(out.chars.size())) return out;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        out.chars[out.size++] = char(u >= u'A' && u <= u'Z' ? u + 32 : u);
    }
    return out;
}

// The first eight characters of a name as one number, which orders names as their characters do
// (up to ties of longer names), for a quick search of the sorted lists above.
constexpr std::uint64_t nameKey(std::string_view name) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i)
        key = key << 8 | (i < name.size() ? std::uint64_t(static_cast<unsigned char>(name[i])) : 0);
    return key;
}

template <std::size_t N>
struct NameList {
    const std::array<std::string_view, N>& names;
    std::array<std::uint64_t, N> keys{};
    constexpr explicit NameList(const std::array<std::string_view, N>& sorted) : names(sorted) {
        for (std::size_t i = 0; i < N; ++i) keys[i] = nameKey(sorted[i]);
    }
    bool contains(std::string_view name) const {
        if (name.empty()) return false;
        const std::uint64_t key = nameKey(name);
        for (auto k = std::lower_bound(keys.begin(), keys.end(), key); k != keys.end() && *k == key; ++k)
            if (names[std::size_t(k - keys.begin())] == name) return true;
        return false;
    }
};

constexpr NameList kBlockList(kBlockElements);
constexpr NameList kVoidList(kVoidElements);
static_assert(std::is_sorted(kBlockList.keys.begin(), kBlockList.keys.end()));
static_assert(std::is_sorted(kVoidList.keys.begin(), kVoidList.keys.end()));

bool sameName(QStringView a, QStringView b) {
    return a.size() == b.size() && (a == b || a.compare(b, Qt::CaseInsensitive) == 0);
}

// Element names are ASCII (isNameChar): hashed as sameName compares them, in any letter case.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(QStringView name) const {
        std::size_t h = 1469598103934665603ull;
        for (const QChar c : name) {
            const char16_t u = c.unicode();
            h = (h ^ std::size_t(u >= u'A' && u <= u'Z' ? u + 32 : u)) * 1099511628211ull;
        }
        return h;
    }
};
struct NameEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const { return sameName(a, b); }
};

// The answer of the last search for one thing: its first place at or after `from` (-1: none). A
// later search from a place between the two has the same answer, so the searches for one thing read
// each part of the document once in all.
struct Remembered {
    qsizetype from = -1;
    qsizetype found = -2;  // no search made yet
    template <typename Find>
    qsizetype search(qsizetype at, Find find) {
        if (found != -2 && from <= at && (found < 0 || at <= found)) return found;
        from = at;
        found = find(at);
        return found;
    }
};

// `line` with each run of white space (blanks, tabs, line breaks, form feeds) made one blank and none
// at either end, as a browser shows text; a no-break space stays as it is. A line that is so already
// (most are) is answered as it is, not copied.
QString foldedWhiteSpace(const QString& line) {
    const char16_t* chars = reinterpret_cast<const char16_t*>(line.constData());
    const qsizetype size = line.size();
    if (size == 0) return line;
    qsizetype i = 0;
    if (!isSpace(chars[0]) && !isSpace(chars[size - 1])) {
        // Only single blanks between other characters: nothing to fold. The last character is none
        // of them, so the one after a blank is always there.
        for (; i < size; ++i) {
            const char16_t c = chars[i];
            if (isSpace(c) && (c != u' ' || isSpace(chars[i + 1]))) break;
        }
        if (i == size) return line;
    }
    // Up to `i`, the line is as its folded form starts (when i > 0, just after a character other
    // than white space).
    QString out(size, Qt::Uninitialized);
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    std::copy(chars, chars + i, to);
    qsizetype written = i;
    bool blank = false;
    for (; i < size; ++i) {
        const char16_t c = chars[i];
        if (isSpace(c)) {
            blank = written > 0;
            continue;
        }
        if (blank) to[written++] = u' ';
        blank = false;
        to[written++] = c;
    }
    out.truncate(written);
    return out;
}

// The characters of a document as the splitter reads them: all of it at once, or decoded a piece at
// a time as reading reaches it, with what was read and is done with let go. Places count from the
// start of the document. A view of held text stays valid until more is decoded.
class TextWindow {
public:
    // Gives the next piece of the document's characters; false once there are no more.
    using More = std::function<bool(QString&)>;

    explicit TextWindow(QStringView whole) : m_view(whole), m_done(true) {}
    explicit TextWindow(More more) : m_more(std::move(more)) {}
    TextWindow(const TextWindow&) = delete;
    TextWindow& operator=(const TextWindow&) = delete;

    // The character at `i`, or U+0000 past the end.
    char16_t at(qsizetype i) {
        const qsizetype k = i - m_base;
        if (k < m_view.size()) [[likely]]
            return m_view[k].unicode();
        return atPastHeld(i);
    }

    // Whether the document holds a character at `i`.
    bool has(qsizetype i) {
        while (i - m_base >= m_view.size())
            if (!extend()) return false;
        return true;
    }

    // The held text from `from` (held) for `length` characters (all held).
    QStringView sliced(qsizetype from, qsizetype length) const {
        return m_view.sliced(from - m_base, length);
    }

    bool startsWithAt(qsizetype at, QStringView prefix) {
        return has(at + prefix.size() - 1) && sliced(at, prefix.size()) == prefix;
    }

    // The first place at or after `from` of `needle`, or -1.
    qsizetype indexOf(QStringView needle, qsizetype from) {
        for (;;) {
            const qsizetype found = m_view.indexOf(needle, std::max<qsizetype>(from - m_base, 0));
            if (found >= 0) return found + m_base;
            // A match may start in the last characters held and end in those to come.
            from = std::max(from, m_base + m_view.size() - needle.size() + 1);
            if (!extend()) return -1;
        }
    }
    qsizetype indexOf(QChar c, qsizetype from) { return indexOf(QStringView(&c, 1), from); }

    // The first place at or after `from` of a character for which `wanted` holds, or -1.
    template <typename Wanted>
    qsizetype findFirst(qsizetype from, Wanted wanted) {
        for (;;) {
            const QChar* chars = m_view.constData();
            for (qsizetype k = std::max<qsizetype>(from - m_base, 0); k < m_view.size(); ++k)
                if (wanted(chars[k].unicode())) return k + m_base;
            from = std::max(from, m_base + m_view.size());
            if (!extend()) return -1;
        }
    }

    // The length of the whole document (all of it is decoded).
    qsizetype size() {
        while (extend()) {
        }
        return m_base + m_view.size();
    }

    // Nothing before `place` is read again: it may be let go.
    void release(qsizetype place) { m_released = std::max(m_released, place); }

private:
    [[gnu::noinline]] char16_t atPastHeld(qsizetype i) {
        return has(i) ? m_view[i - m_base].unicode() : u'\0';
    }

    bool extend() {
        if (m_done) return false;
        QString more;
        do {
            if (!m_more(more)) {
                m_done = true;
                return false;
            }
        } while (more.isEmpty());
        const qsizetype drop = std::clamp<qsizetype>(m_released - m_base, 0, m_held.size());
        if (drop == m_held.size()) {
            m_held = std::move(more);
        } else {
            m_held.remove(0, drop);
            m_held += more;
        }
        m_base += drop;
        m_view = m_held;
        return true;
    }

    QStringView m_view;  // the characters held, from m_base on
    QString m_held;      // where they are when decoded a piece at a time
    qsizetype m_base = 0;
    qsizetype m_released = 0;
    More m_more;
    bool m_done = false;
};

class XhtmlSplitter {
public:
    // With `wanted`, the elements with one of those ids are put in `found`, each with the index of
    // the split line it starts on (counted over all batches).
    XhtmlSplitter(TextWindow& text, bool breakAtBlocks, bool skipHead, const QSet<QString>* wanted = nullptr,
                  std::vector<XhtmlAnchor>* found = nullptr)
        : m_text(text),
          m_breaks(breakAtBlocks),
          m_skipHead(skipHead),
          m_wanted(wanted && !wanted->isEmpty() && found ? wanted : nullptr),
          m_found(found) {}

    // Splits the document into the lines the markup conversion is to read, handing them to `take`
    // in batches: `take(lines, preformatted)`, the second telling which of them stand inside a "pre"
    // element. A batch never ends inside markup, so each can be converted on its own.
    template <typename Take>
    void split(Take take) {
        m_take = [&](QStringList& lines, std::vector<bool>& preformatted) { take(lines, preformatted); };
        qsizetype i = 0;
        while (m_text.has(i)) {
            // What comes before the markup read next, and before the line being made, is done with.
            m_text.release(std::min({i, m_emitted, m_lineStart >= 0 ? m_lineStart : i}));
            const qsizetype open = m_text.indexOf(u'<', i);
            if (!m_entities.empty()) expandEntities(i, open < 0 ? m_text.size() : open);
            if (open < 0) break;
            i = pastMarkup(open);
        }
        emitTo(m_text.size());
        endLine(true);
        if (!m_open.empty()) m_damaged = true;
        flush();
        m_take = nullptr;
    }

    bool damaged() const { return m_damaged; }
    bool entitiesCut() const { return m_entitiesCut; }
    bool headNeverEnded() const { return m_hidden; }

private:
    // The lines kept before they are handed on: enough for the markup conversion to run at its pace,
    // few enough that the document is never held twice over.
    static constexpr qsizetype kBatchLines = 4096;

    struct OpenElement {
        const QString* name = nullptr;  // as m_openNamed holds it
        bool svg = false;               // an "svg" element
        bool lineBreaks = false;        // a line ends after it, though it is no block element by name
    };

    // A change to the source where it becomes lines: [from, to) is replaced by `with`.
    struct Edit {
        qsizetype from = 0;
        qsizetype to = 0;
        QString with;
    };

    char16_t at(qsizetype i) { return m_text.at(i); }

    qsizetype lineEnd(qsizetype from) {
        const qsizetype end = m_text.findFirst(from, [](char16_t c) { return c == u'\n' || c == u'\r'; });
        return end < 0 ? m_text.size() : end;
    }

    // The place just past the markup that starts at the "<" at `open`, or just past the "<" when it
    // starts none.
    qsizetype pastMarkup(qsizetype open) {
        const char16_t next = at(open + 1);
        if (next == u'!') {
            if (m_text.startsWithAt(open, u"<!--"))
                return pastOrLineEnd(
                    open,
                    m_commentEnd.search(open + 2,
                                        [&](qsizetype from) { return m_text.indexOf(u"-->", from); }),
                    3);
            if (m_text.startsWithAt(open, u"<![CDATA[")) {
                const qsizetype end =
                    m_cdataEnd.search(open + 9, [&](qsizetype from) { return m_text.indexOf(u"]]>", from); });
                if (end >= 0) cdataAsText(open, end);
                return pastOrLineEnd(open, end, 3);
            }
            const bool doctype = m_text.startsWithAt(open, u"<!DOCTYPE");
            const qsizetype close =
                m_closeMark.search(open + 2, [&](qsizetype from) { return m_text.indexOf(u'>', from); });
            const qsizetype bracket =
                m_openBracket.search(open + 2, [&](qsizetype from) { return m_text.indexOf(u'[', from); });
            if (bracket >= 0 && (close < 0 || bracket < close)) {
                // A declaration with an internal subset ("<!DOCTYPE html [ <!ENTITY ...> ]>") ends at
                // the ">" after its "]".
                const qsizetype subsetEnd = m_subsetEnd.search(bracket + 1, [&](qsizetype from) {
                    for (qsizetype k = m_text.indexOf(u']', from); k >= 0; k = m_text.indexOf(u']', k + 1)) {
                        qsizetype j = k + 1;
                        while (isSpace(at(j))) ++j;
                        if (at(j) == u'>') return k;
                    }
                    return qsizetype(-1);
                });
                if (subsetEnd >= 0) {
                    if (doctype) readEntityDeclarations(m_text.sliced(bracket + 1, subsetEnd - bracket - 1));
                    const qsizetype end = m_text.indexOf(u'>', subsetEnd);
                    m_edits.push_back({open, end + 1, {}});
                    return end + 1;
                }
            }
            return pastOrLineEnd(open, close, 1);
        }
        if (next == u'?') {
            // A processing instruction ends at "?>", whatever it holds before.
            const qsizetype end = m_instructionEnd.search(
                open + 2, [&](qsizetype from) { return m_text.indexOf(u"?>", from); });
            if (end < 0) {
                m_damaged = true;
                return open + 1;
            }
            m_edits.push_back({open, end + 2, {}});
            return end + 2;
        }
        const bool endTag = next == u'/';
        const qsizetype nameStart = open + (endTag ? 2 : 1);
        if (!isNameStart(at(nameStart))) return open + 1;  // "a < b", "<3": text
        qsizetype nameEnd = nameStart;
        while (isNameChar(at(nameEnd))) ++nameEnd;
        const qsizetype close = unquotedClose(nameEnd, !endTag);
        if (close < 0) {
            m_damaged = true;
            return open + 1;
        }
        const QStringView name = m_text.sliced(nameStart, nameEnd - nameStart);
        const ShortName lower = shortName(name);
        if (endTag) {
            endElement(name, lower.view(), close);
        } else {
            const bool empty = at(close - 1) == u'/';
            if (!empty && (lower.view() == "style" || lower.view() == "script")) {
                const qsizetype end = endTagClose(lower, close + 1);
                if (end < 0) {
                    // One that never ends is no element: only its start tag goes.
                    m_damaged = true;
                    return close + 1;
                }
                return end + 1;
            }
            if (!empty && m_svgOpen > 0 && (lower.view() == "title" || lower.view() == "desc")) {
                // What a picture says of itself (its tooltip, its description) is no text of the page.
                const qsizetype end = endTagClose(lower, close + 1);
                if (end >= 0) {
                    m_edits.push_back({open, end + 1, {}});
                    return end + 1;
                }
            }
            startElement(name, lower.view(), open, nameEnd, close, empty);
        }
        return close + 1;
    }

    qsizetype pastOrLineEnd(qsizetype open, qsizetype found, qsizetype length) {
        if (found >= 0) return found + length;
        m_damaged = true;
        const qsizetype end = std::max(lineEnd(open), open + 1);
        // It takes the rest of its source line only: that line ends there, as it does in a markup book.
        if (foldsLines() && m_text.has(end)) breakAt(end);
        return end;
    }

    // The content of a CDATA section from `open` to its "]]>" at `end` is text as it is written: its
    // markers go, and its "<" and "&" reach the markup conversion as the references that give them.
    void cdataAsText(qsizetype open, qsizetype end) {
        m_edits.push_back({open, open + 9, {}});
        for (qsizetype k = open + 9; k < end; ++k) {
            if (at(k) == u'<') m_edits.push_back({k, k + 1, QStringLiteral("&lt;")});
            if (at(k) == u'&') m_edits.push_back({k, k + 1, QStringLiteral("&amp;")});
        }
        m_edits.push_back({end, end + 3, {}});
    }

    // The general entities that the internal subset `subset` declares with a value of their own
    // (parameter entities and external ones are passed over); the first declaration of a name holds.
    void readEntityDeclarations(QStringView subset) {
        const QLatin1StringView keyword("<!ENTITY");
        for (qsizetype k = subset.indexOf(keyword); k >= 0; k = subset.indexOf(keyword, k + 1)) {
            qsizetype i = k + keyword.size();
            while (i < subset.size() && isSpace(subset[i].unicode())) ++i;
            if (i >= subset.size() || subset[i] == u'%') continue;
            const qsizetype nameStart = i;
            while (i < subset.size() && (isNameChar(subset[i].unicode()) || subset[i].unicode() > 0x7F)) ++i;
            const QString name = subset.sliced(nameStart, i - nameStart).toString();
            while (i < subset.size() && isSpace(subset[i].unicode())) ++i;
            if (name.isEmpty() || i >= subset.size() || (subset[i] != u'"' && subset[i] != u'\'')) continue;
            const qsizetype close = subset.indexOf(subset[i], i + 1);
            if (close < 0) break;
            QString value = subset.sliced(i + 1, close - i - 1).toString();
            // A value over lines is one line of text, as its source lines are.
            for (QChar& c : value)
                if (c == u'\n' || c == u'\r' || c == u'\t') c = u' ';
            m_entities.try_emplace(name, std::move(value));
            k = close;
        }
    }

    // Puts the value of each declared entity referenced in the text from `from` to `to` in place of
    // its reference. In all, the values may add as many characters as the document holds (at least
    // kLeastExpansion): past that, references stay as written and the document is damaged.
    void expandEntities(qsizetype from, qsizetype to) {
        constexpr qsizetype kLeastExpansion = qsizetype(1) << 16;
        if (m_budget < 0) m_budget = std::max(m_text.size(), kLeastExpansion);
        const qsizetype budget = m_budget;
        for (qsizetype amp = m_text.indexOf(u'&', from); amp >= 0 && amp < to;
             amp = m_text.indexOf(u'&', amp + 1)) {
            qsizetype end = amp + 1;
            while (end < to && end - amp <= 64 && at(end) != u';' && !isSpace(at(end))) ++end;
            if (end >= to || at(end) != u';') continue;
            const auto found = m_entities.find(m_text.sliced(amp + 1, end - amp - 1).toString());
            if (found == m_entities.end()) continue;
            if (m_expanded + found->second.size() > budget) {
                m_damaged = true;
                m_entitiesCut = true;
                return;
            }
            m_expanded += found->second.size();
            m_edits.push_back({amp, end + 1, found->second});
            amp = end;
        }
    }

    // The ">" that ends a tag whose name ends before `from`, or -1 when a "<" or the end of the
    // document comes first. With `quotes`, a value after "=" in quotes may hold anything, ">" and "<"
    // included.
    qsizetype unquotedClose(qsizetype from, bool quotes) {
        bool afterEquals = false;
        const std::size_t edits = m_edits.size();
        const auto fail = [&] {
            m_edits.resize(edits);  // what a tag that is none held is text
            return qsizetype(-1);
        };
        for (qsizetype i = from; m_text.has(i); ++i) {
            const char16_t c = at(i);
            if (c == u'>') return i;
            if (c == u'<') return fail();
            if (quotes && afterEquals && (c == u'"' || c == u'\'')) {
                Remembered& memo = c == u'"' ? m_doubleQuote : m_singleQuote;
                const qsizetype end =
                    memo.search(i + 1, [&](qsizetype at) { return m_text.indexOf(QChar(c), at); });
                if (end < 0) return fail();
                // A ">" (or a "<") in a value would end (or spoil) the tag for the markup conversion,
                // which knows no quotes: it becomes a blank there, and the tag goes whole.
                for (qsizetype k = i + 1; k < end; ++k)
                    if (at(k) == u'>' || at(k) == u'<') m_edits.push_back({k, k + 1, QStringLiteral(" ")});
                i = end;
                afterEquals = false;
                continue;
            }
            if (c == u'=') {
                afterEquals = true;
            } else if (!isSpace(c)) {
                afterEquals = false;
            }
        }
        return fail();
    }

    // The ">" of the first end tag of the element `name` (style, script, title or desc) at or after
    // `from`; -1 when there is none.
    qsizetype endTagClose(const ShortName& name, qsizetype from) {
        const QLatin1StringView wanted(name.chars.data(), qsizetype(name.size));
        Remembered& memo = name.view() == "style"    ? m_styleEnd
                           : name.view() == "script" ? m_scriptEnd
                           : name.view() == "title"  ? m_titleEnd
                                                     : m_descEnd;
        const qsizetype endTag = memo.search(from, [&](qsizetype start) {
            for (qsizetype k = m_text.indexOf(u"</", start); k >= 0; k = m_text.indexOf(u"</", k + 2)) {
                const qsizetype after = k + 2 + wanted.size();
                if (m_text.has(after - 1) &&
                    m_text.sliced(k + 2, wanted.size()).compare(wanted, Qt::CaseInsensitive) == 0 &&
                    !isNameChar(at(after)))
                    return k;
            }
            return qsizetype(-1);
        });
        return endTag < 0 ? -1 : m_closeMark.search(endTag + 2, [&](qsizetype start) {
            return m_text.indexOf(u'>', start);
        });
    }

    void startElement(QStringView name, std::string_view lower, qsizetype open, qsizetype nameEnd,
                      qsizetype close, bool empty) {
        if (lower == "head" && m_skipHead && !m_hidden && !empty) {
            breakAt(open);
            m_hidden = true;
        } else if (lower == "body" && m_hidden) {
            // A head that is never closed ends where the body starts.
            m_hidden = false;
            m_emitted = open;
        }
        // The lines of a picture's text, and a formula shown as a block of its own, stand apart.
        const bool svgText = m_svgOpen > 0 && lower == "text";
        const bool mathBlock =
            lower == "math" && (m_text.sliced(nameEnd, close - nameEnd).contains(u"\"block\"") ||
                                m_text.sliced(nameEnd, close - nameEnd).contains(u"'block'"));
        const bool block = m_breaks && (kBlockList.contains(lower) || svgText || mathBlock);
        if (block) breakAt(open);
        if (m_wanted && !m_hidden) noteAnchor(m_text.sliced(nameEnd, close - nameEnd));
        if (!empty && !kVoidList.contains(lower)) {
            const bool svg = lower == "svg";
            auto named = m_openNamed.find(name);
            if (named == m_openNamed.end()) named = m_openNamed.emplace(name.toString(), 0).first;
            ++named->second;
            m_open.push_back({&named->first, svg, svgText || mathBlock});
            if (svg) ++m_svgOpen;
        } else if (empty && (svgText || mathBlock)) {
            breakAt(close + 1);
        }
        if (m_breaks && (lower == "br" || lower == "hr")) breakAt(close + 1);
        if (m_breaks && lower == "pre" && !empty) {
            ++m_preDepth;
            m_linePreformatted = true;
        }
    }

    // Records the element whose attributes are `attributes` when its id (or name) is wanted: it
    // starts on the line being made, or the next one made.
    void noteAnchor(QStringView attributes) {
        for (const char16_t* key : {u"id", u"name"}) {
            const QString id = attributeValue(attributes, key);
            if (!id.isEmpty() && m_wanted->contains(id)) {
                m_found->push_back({id, m_flushed + m_lines.size()});
                return;
            }
        }
    }

    // The value of the attribute `key` in the attributes of a start tag, as written; "" for none.
    static QString attributeValue(QStringView attributes, QStringView key) {
        qsizetype i = 0;
        const qsizetype n = attributes.size();
        while (i < n) {
            while (i < n && (isSpace(attributes[i].unicode()) || attributes[i] == u'/')) ++i;
            const qsizetype nameStart = i;
            while (i < n && attributes[i] != u'=' && !isSpace(attributes[i].unicode()) &&
                   attributes[i] != u'/')
                ++i;
            const QStringView name = attributes.sliced(nameStart, i - nameStart);
            while (i < n && isSpace(attributes[i].unicode())) ++i;
            if (i >= n || attributes[i] != u'=') {
                if (i == nameStart) ++i;
                continue;
            }
            ++i;
            while (i < n && isSpace(attributes[i].unicode())) ++i;
            qsizetype valueStart = i;
            qsizetype valueEnd = i;
            if (i < n && (attributes[i] == u'"' || attributes[i] == u'\'')) {
                const QChar quote = attributes[i];
                valueStart = ++i;
                while (i < n && attributes[i] != quote) ++i;
                valueEnd = i;
                if (i < n) ++i;
            } else {
                while (i < n && !isSpace(attributes[i].unicode())) ++i;
                valueEnd = i;
            }
            if (name.compare(key, Qt::CaseInsensitive) == 0 || name.endsWith(QString(u':' + key.toString())))
                return attributes.sliced(valueStart, valueEnd - valueStart).toString().trimmed();
        }
        return QString();
    }

    // Takes the innermost open element off; answers whether a line ends after it.
    bool closeInnermost() {
        const OpenElement element = m_open.back();
        m_open.pop_back();
        const auto named = m_openNamed.find(*element.name);
        if (--named->second == 0) m_openNamed.erase(named);
        if (element.svg) --m_svgOpen;
        return element.lineBreaks;
    }

    void endElement(QStringView name, std::string_view lower, qsizetype close) {
        if (m_breaks && lower == "pre" && m_preDepth > 0) {
            // What the element holds is put into lines at its own line breaks before it ends.
            emitTo(close + 1);
            m_linePreformatted = true;
            --m_preDepth;
        }
        bool lineBreaks = false;
        if (!m_open.empty() && sameName(*m_open.back().name, name)) {
            lineBreaks = closeInnermost();
        } else if (m_openNamed.contains(name)) {
            // It closes the elements opened inside it, which were never closed.
            m_damaged = true;
            while (!sameName(*m_open.back().name, name)) lineBreaks = closeInnermost() || lineBreaks;
            lineBreaks = closeInnermost() || lineBreaks;
        } else if (!kVoidList.contains(lower)) {
            // An end tag that closes nothing open; that of an element that is always empty ("<br>"
            // written "<br></br>", as XML may) is no fault.
            m_damaged = true;
        }
        if (lower == "head" && m_hidden) {
            m_hidden = false;
            m_emitted = close + 1;
            return;
        }
        if (m_breaks && (lineBreaks || kBlockList.contains(lower) || lower == "br")) breakAt(close + 1);
    }

    // Ends the line at `place`: what comes after it starts a new one. That place is never inside
    // markup.
    void breakAt(qsizetype place) {
        emitTo(place);
        endLine(true);
    }

    // Whether the source's line breaks are blanks, as a browser shows them: between blocks, outside
    // any "pre" element, when lines end at blocks.
    bool foldsLines() const { return m_breaks && m_preDepth == 0; }

    // Puts the document from where the last emission ended up to `to` into the lines, ending a line
    // at each of its line breaks (unless they fold). Inside the head nothing is kept. A line is one
    // piece of the document: every place where it would not be (the head) ends a line.
    void emitTo(qsizetype to) {
        qsizetype i = m_emitted;
        if (to <= i) return;
        m_emitted = to;
        if (m_hidden) return;
        if (m_lineStart < 0) m_lineStart = i;
        if (foldsLines()) {
            m_lineEnd = to;
            return;
        }
        while (i < to) {
            qsizetype j = i;
            while (j < to && at(j) != u'\n' && at(j) != u'\r') ++j;
            if (j == to) break;
            m_lineEnd = j;
            const bool crlf = at(j) == u'\r' && j + 1 < to && at(j + 1) == u'\n';
            endLine(false);
            i = crlf ? j + 2 : j + 1;
            m_lineStart = i;
        }
        m_lineEnd = to;
    }

    // The line being made, with the edits that fall in it made; one that goes on past its end is
    // made in part, the rest left for the next line.
    QString editedLine() {
        while (m_nextEdit < m_edits.size() && m_edits[m_nextEdit].to <= m_lineStart) ++m_nextEdit;
        QString line;
        line.reserve(m_lineEnd - m_lineStart);
        qsizetype kept = m_lineStart;  // the source before this place is in `line`
        std::size_t e = m_nextEdit;
        for (; e < m_edits.size() && m_edits[e].from < m_lineEnd; ++e) {
            const Edit& edit = m_edits[e];
            const qsizetype from = std::max(edit.from, kept);
            line.append(m_text.sliced(kept, from - kept));
            if (edit.from >= m_lineStart) line.append(edit.with);
            kept = std::min(edit.to, m_lineEnd);
            if (edit.to > m_lineEnd) break;
        }
        m_nextEdit = e;
        line.append(m_text.sliced(kept, m_lineEnd - kept));
        return line;
    }

    // Makes each line break in `line` a blank, in place.
    static void blankLineBreaks(QString& line) {
        // Most lines hold none: two quick searches tell.
        const qsizetype newline = line.indexOf(u'\n');
        const qsizetype ret = line.indexOf(u'\r');
        if (newline < 0 && ret < 0) return;
        const qsizetype size = line.size();
        char16_t* to = reinterpret_cast<char16_t*>(line.data());
        for (qsizetype i = newline < 0 ? ret : ret < 0 ? newline : std::min(newline, ret); i < size; ++i)
            if (to[i] == u'\n' || to[i] == u'\r') to[i] = u' ';
    }

    // Ends the line being made; `atMarkupBoundary` when the place it ends is outside any markup, so
    // that the lines so far may be handed on.
    void endLine(bool atMarkupBoundary) {
        if (m_lineStart >= 0 && m_lineEnd > m_lineStart) {
            QString line = editedLine();
            const bool preformatted = m_linePreformatted || m_preDepth > 0;
            if (m_breaks && !preformatted) blankLineBreaks(line);
            m_lines.append(std::move(line));
            m_preformatted.push_back(m_breaks && preformatted);
        }
        m_lineStart = -1;
        m_lineEnd = -1;
        m_linePreformatted = false;
        if (atMarkupBoundary && m_lines.size() >= kBatchLines) flush();
        // Edits wholly before what is yet to be made are done with.
        if (m_nextEdit > 4096 && m_nextEdit * 2 > m_edits.size()) {
            m_edits.erase(m_edits.begin(), m_edits.begin() + std::ptrdiff_t(m_nextEdit));
            m_nextEdit = 0;
        }
    }

    void flush() {
        if (m_lines.isEmpty()) return;
        m_flushed += m_lines.size();
        if (m_take) m_take(m_lines, m_preformatted);
        m_lines.clear();
        m_preformatted.clear();
    }

    TextWindow& m_text;
    const bool m_breaks;
    const bool m_skipHead;
    const QSet<QString>* m_wanted;  // nullptr when no id is looked for
    std::vector<XhtmlAnchor>* m_found;
    qsizetype m_flushed = 0;  // lines handed on so far
    std::function<void(QStringList&, std::vector<bool>&)> m_take;
    QStringList m_lines;         // made and not yet handed on
    qsizetype m_lineStart = -1;  // the line being made: m_text from m_lineStart to m_lineEnd (-1: none)
    qsizetype m_lineEnd = -1;
    qsizetype m_emitted = 0;  // the document before this place is in the lines
    bool m_hidden = false;    // inside the head
    bool m_damaged = false;
    bool m_entitiesCut = false;       // entity references left as written past the budget
    std::vector<OpenElement> m_open;  // the elements open, outermost first
    // How many are open of each name, in the spelling of the first one opened; a name goes once none is.
    std::unordered_map<QString, int, NameHash, NameEqual> m_openNamed;  // how many of each name
    int m_svgOpen = 0;                                                  // "svg" elements open
    int m_preDepth = 0;                                                 // "pre" elements open
    bool m_linePreformatted = false;   // the line being made stands (in part) inside a "pre" element
    std::vector<bool> m_preformatted;  // for each line of m_lines
    std::vector<Edit> m_edits;         // in the order of the source, none overlapping another
    std::size_t m_nextEdit = 0;        // the first of them not yet wholly in a line
    std::unordered_map<QString, QString> m_entities;  // declared in the internal subset: name -> value
    qsizetype m_expanded = 0;                         // characters the values put in so far
    qsizetype m_budget = -1;                          // the most they may put in (-1: not yet known)
    Remembered m_commentEnd, m_cdataEnd, m_closeMark, m_openBracket, m_subsetEnd, m_instructionEnd,
        m_doubleQuote, m_singleQuote, m_styleEnd, m_scriptEnd, m_titleEnd, m_descEnd;
};

}  // namespace

namespace {

// How a document's bytes are decoded, as its first bytes tell.
struct XhtmlEncoding {
    enum class Kind { Converter, Latin1, AsText } kind = Kind::Converter;
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    qsizetype skip = 0;    // the byte-order mark
    bool sixteen = false;  // UTF-16: an odd number of bytes is damage
};

XhtmlEncoding xhtmlEncoding(const QByteArray& start) {
    const QByteArrayView view(start);
    if (view.startsWith("\xEF\xBB\xBF"))
        return {XhtmlEncoding::Kind::Converter, QStringConverter::Utf8, 3, false};
    if (view.startsWith("\xFF\xFE") || (start.size() >= 2 && start[0] == '<' && start[1] == '\0'))
        return {XhtmlEncoding::Kind::Converter, QStringConverter::Utf16LE,
                view.startsWith("\xFF\xFE") ? 2 : 0, true};
    if (view.startsWith("\xFE\xFF") || (start.size() >= 2 && start[0] == '\0' && start[1] == '<'))
        return {XhtmlEncoding::Kind::Converter, QStringConverter::Utf16BE,
                view.startsWith("\xFE\xFF") ? 2 : 0, true};
    const QByteArray declared = declaredEncoding(start);
    // A document that names UTF-16 but starts with ASCII bytes is UTF-8 as its bytes show.
    if (declared.isEmpty() || declared == "utf-8" || declared == "utf8" || declared.startsWith("utf-16"))
        return {};
    if (declared == "iso-8859-1" || declared == "latin1" || declared == "latin-1" || declared == "us-ascii" ||
        declared == "ascii")
        return {XhtmlEncoding::Kind::Latin1};
    return {XhtmlEncoding::Kind::AsText};
}

// How many bytes at the end of `piece` begin a character that the next piece ends (0 when none).
qsizetype unfinishedCharacter(QByteArrayView piece, QStringConverter::Encoding encoding) {
    const qsizetype size = piece.size();
    if (encoding == QStringConverter::Utf8) {
        for (qsizetype back = 1; back <= 4 && back <= size; ++back) {
            const unsigned char c = static_cast<unsigned char>(piece[size - back]);
            if ((c & 0xC0) == 0x80) continue;  // a continuation byte
            const qsizetype length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            return length > back ? back : 0;
        }
        return 0;
    }
    qsizetype carry = size % 2;
    if (size - carry >= 2) {
        const qsizetype at = size - carry - 2;
        const unsigned char hi =
            static_cast<unsigned char>(encoding == QStringConverter::Utf16LE ? piece[at + 1] : piece[at]);
        if (hi >= 0xD8 && hi <= 0xDB) carry += 2;  // a high surrogate: its low one comes next
    }
    return carry;
}

void appendDecoded(QString& text, QString&& decoded) {
    if (text.isEmpty()) {
        text = std::move(decoded);  // a document of one piece is never copied
    } else {
        text += decoded;
    }
}

// Decodes a document read in pieces one piece at a time, letting each go once decoded.
class PieceDecoder {
public:
    PieceDecoder(QList<QByteArray>& pieces, bool* damaged) : m_pieces(pieces), m_damaged(damaged) {
        QByteArray start;  // the first bytes, which tell the encoding, however short the first pieces
        for (qsizetype i = 0; i < pieces.size() && start.size() < 1024; ++i)
            start += pieces[i].left(1024 - start.size());
        m_how = xhtmlEncoding(start);
        m_toSkip = m_how.skip;
    }

    // The characters of the next piece (perhaps none); false once every piece is decoded, when the
    // pieces are left empty.
    bool next(QString& text) {
        text.clear();
        if (m_next >= m_pieces.size()) {
            m_pieces.clear();
            return false;
        }
        if (m_how.kind == XhtmlEncoding::Kind::AsText) {
            // Told apart only by all of its bytes (decodeText).
            QByteArray whole;
            for (QByteArray& piece : m_pieces) whole += std::exchange(piece, {});
            m_next = m_pieces.size();
            text = decodeText(whole);
            return true;
        }
        const qsizetype i = m_next++;
        QByteArray piece = std::exchange(m_pieces[i], {});
        if (!m_carried.isEmpty()) piece.prepend(std::exchange(m_carried, {}));
        QByteArrayView view(piece);
        const qsizetype skipped = std::min(m_toSkip, view.size());
        view = view.sliced(skipped);
        m_toSkip -= skipped;
        if (m_how.kind == XhtmlEncoding::Kind::Latin1) {
            text = QString::fromLatin1(view);
            return true;
        }
        const bool last = i + 1 == m_pieces.size();
        const qsizetype carry = last ? 0 : unfinishedCharacter(view, m_how.encoding);
        if (carry > 0) {
            m_carried = view.last(carry).toByteArray();
            view.chop(carry);
        }
        const bool oddByte = m_how.sixteen && last && view.size() % 2 != 0;
        if (oddByte) {
            // A last byte of no character of its own stands for one that could not be read.
            if (m_damaged) *m_damaged = true;
            view.chop(1);
        }
        // A byte-order mark after the document's first character is a character itself.
        text = decodeWith(m_how.encoding, view, m_damaged, m_decodedAny);
        m_decodedAny = m_decodedAny || !view.isEmpty();
        if (oddByte) text += QChar(QChar::ReplacementCharacter);
        return true;
    }

private:
    QList<QByteArray>& m_pieces;
    bool* m_damaged;
    XhtmlEncoding m_how;
    qsizetype m_toSkip = 0;
    qsizetype m_next = 0;
    QByteArray m_carried;       // the start of a character the piece before left unfinished
    bool m_decodedAny = false;  // a piece before this one held bytes
};

using TakeLines = std::function<void(QStringList&)>;

struct SplitOutcome {
    bool damaged = false;
    bool entitiesCut = false;
    bool headNeverEnded = false;
};

// Splits the document `text` into lines and converts them, handing the text lines to `take` a batch
// at a time. Each run of lines inside or outside "pre" elements is converted on its own (a run never
// ends inside markup); outside them, white space shows as a browser shows it.
SplitOutcome convertXhtml(TextWindow& text, bool breakAtBlocks, bool skipHead, const TakeLines& take,
                          const QSet<QString>* wanted = nullptr, std::vector<XhtmlAnchor>* found = nullptr) {
    QStringList out;
    // The anchors the splitter found are counted in its lines; they are turned into lines of the
    // text as the batches are converted. A run of lines is converted in parts cut at each anchor's
    // line, so that the text line it falls on is known (a line never ends inside markup when lines
    // end at blocks, so each part converts as the whole run would).
    std::vector<XhtmlAnchor> split;
    std::size_t nextAnchor = 0;
    qsizetype batchStart = 0;  // the split lines before this batch
    qsizetype produced = 0;    // text lines handed to `take` before this batch
    const auto convert = [&](QStringList& lines, std::vector<bool>& preformatted) {
        const auto place = [&](qsizetype upTo) {
            // Anchors before split line `upTo` start on the next text line.
            for (; nextAnchor < split.size() && split[nextAnchor].line < upTo; ++nextAnchor)
                found->push_back({split[nextAnchor].id, produced + out.size()});
        };
        for (qsizetype from = 0; from < lines.size();) {
            const bool pre = preformatted[std::size_t(from)];
            qsizetype to = from + 1;
            while (to < lines.size() && preformatted[std::size_t(to)] == pre) ++to;
            if (found) {
                place(batchStart + from + 1);
                // The run ends before the next anchor's line.
                if (nextAnchor < split.size() && breakAtBlocks)
                    to = std::clamp(split[nextAnchor].line - batchStart, from + 1, to);
            }
            const QStringList converted =
                markupToTextLines(from == 0 && to == lines.size() ? std::exchange(lines, QStringList())
                                                                  : lines.mid(from, to - from));
            for (const QString& line : converted) {
                if (pre || !breakAtBlocks) {
                    out.append(line);
                } else if (QString folded = foldedWhiteSpace(line); !folded.isEmpty()) {
                    out.append(std::move(folded));
                }
            }
            from = to;
        }
        batchStart += qsizetype(preformatted.size());
        produced += out.size();
        if (!out.isEmpty()) take(out);
        out.clear();
    };
    XhtmlSplitter splitter(text, breakAtBlocks, skipHead, wanted, found ? &split : nullptr);
    splitter.split(convert);
    if (found)
        for (; nextAnchor < split.size(); ++nextAnchor) found->push_back({split[nextAnchor].id, produced});
    return {splitter.damaged(), splitter.entitiesCut(), splitter.headNeverEnded()};
}

// Converts a document, and once more without leaving out its head when that head runs to the end:
// it holds all there is, and is read as text rather than lost. `restart` is told before the second
// reading, and gives the window to read it from.
XhtmlText convertXhtmlDocument(TextWindow& first, bool breakAtBlocks, const TakeLines& take,
                               const std::function<TextWindow&()>& restart, const QSet<QString>* anchors) {
    XhtmlText result;
    std::vector<XhtmlAnchor>* found = anchors ? &result.anchors : nullptr;
    const SplitOutcome outcome = convertXhtml(first, breakAtBlocks, true, take, anchors, found);
    result.damaged = outcome.damaged;
    result.entitiesCut = outcome.entitiesCut;
    if (outcome.headNeverEnded) {
        result.anchors.clear();
        const SplitOutcome whole = convertXhtml(restart(), breakAtBlocks, false, take, anchors, found);
        result.damaged = true;
        result.entitiesCut = whole.entitiesCut;
    }
    return result;
}

}  // namespace

QString decodeXhtml(const QByteArray& bytes, bool* damaged) {
    QList<QByteArray> pieces{bytes};
    return decodeXhtmlPieces(pieces, damaged);
}

QString decodeXhtmlPieces(QList<QByteArray>& pieces, bool* damaged) {
    PieceDecoder decoder(pieces, damaged);
    QString text;
    QString piece;
    while (decoder.next(piece)) appendDecoded(text, std::move(piece));
    return text;
}

XhtmlText xhtmlToTextLines(QStringView xhtml, bool breakAtBlocks, const QSet<QString>* anchors) {
    XhtmlText text;
    const TakeLines take = [&](QStringList& lines) {
        if (text.lines.isEmpty()) {
            text.lines = std::move(lines);
        } else {
            text.lines.append(std::move(lines));
        }
    };
    TextWindow window(xhtml);
    std::optional<TextWindow> again;
    XhtmlText outcome = convertXhtmlDocument(
        window, breakAtBlocks, take,
        [&]() -> TextWindow& {
            text.lines.clear();
            return again.emplace(xhtml);
        },
        anchors);
    text.anchors = std::move(outcome.anchors);
    text.damaged = outcome.damaged;
    text.entitiesCut = outcome.entitiesCut;
    return text;
}

XhtmlText xhtmlPiecesToTextLines(const std::function<QList<QByteArray>()>& read, bool* decodeDamaged,
                                 const std::function<void(QStringList&)>& take,
                                 const std::function<void()>& forget, const QSet<QString>* anchors) {
    QList<QByteArray> pieces = read();
    std::optional<PieceDecoder> decoder(std::in_place, pieces, decodeDamaged);
    const auto more = [&](QString& text) { return decoder->next(text); };
    TextWindow window(more);
    std::optional<TextWindow> again;
    return convertXhtmlDocument(
        window, true, take,
        [&]() -> TextWindow& {
            forget();
            pieces = read();
            decoder.emplace(pieces, decodeDamaged);
            return again.emplace(more);
        },
        anchors);
}

}  // namespace tomelet
