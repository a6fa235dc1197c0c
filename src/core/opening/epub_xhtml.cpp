#include "core/opening/epub_xhtml.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <string_view>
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

QString decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes, bool* damaged) {
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder(bytes);
    if (damaged && decoder.hasError()) *damaged = true;
    return text;
}

bool isNameStart(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isNameChar(char16_t c) {
    return isNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u'.' || c == u':';
}
bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; }

// The element names that matter here, sorted.
// Elements that start a line of their own, and elements that are always empty (written "<br>" as
// well as "<br/>"). Sorted.
constexpr std::array<std::string_view, 51> kBlockElements = {
    "address",  "article", "aside",  "blockquote", "body",    "caption",  "center",     "dd",       "details",
    "dialog",   "dir",     "div",    "dl",         "dt",      "fieldset", "figcaption", "figure",   "footer",
    "form",     "h1",      "h2",     "h3",         "h4",      "h5",       "h6",         "header",   "hgroup",
    "hr",       "html",    "legend", "li",         "main",    "menu",     "nav",        "noscript", "ol",
    "optgroup", "option",  "p",      "pre",        "section", "summary",  "table",      "tbody",    "td",
    "tfoot",    "th",      "thead",  "title",      "tr",      "ul"};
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

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& sorted, std::string_view name) {
    return !name.empty() && std::binary_search(sorted.begin(), sorted.end(), name);
}

bool sameName(QStringView a, QStringView b) {
    return a.size() == b.size() && (a == b || a.compare(b, Qt::CaseInsensitive) == 0);
}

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
// at either end, as a browser shows text; a no-break space stays as it is.
QString foldedWhiteSpace(const QString& line) {
    QString out;
    out.reserve(line.size());
    bool blank = false;
    for (const QChar c : line) {
        if (isSpace(c.unicode())) {
            blank = !out.isEmpty();
            continue;
        }
        if (blank) out += u' ';
        blank = false;
        out += c;
    }
    return out;
}

class XhtmlSplitter {
public:
    XhtmlSplitter(QStringView text, bool breakAtBlocks, bool skipHead)
        : m_text(text), m_breaks(breakAtBlocks), m_skipHead(skipHead) {}

    // The lines of the document as the markup conversion is to read them; preformatted() tells which
    // of them stand inside a "pre" element.
    QStringList split() {
        const qsizetype size = m_text.size();
        qsizetype i = 0;
        while (i < size) {
            const qsizetype open = m_text.indexOf(u'<', i);
            if (open < 0) break;
            i = pastMarkup(open);
        }
        emitTo(size);
        endLine();
        if (!m_open.empty()) m_damaged = true;
        return std::move(m_lines);
    }

    bool damaged() const { return m_damaged; }
    bool headNeverEnded() const { return m_hidden; }
    const std::vector<bool>& preformatted() const { return m_preformatted; }

private:
    char16_t at(qsizetype i) const { return i < m_text.size() ? m_text[i].unicode() : u'\0'; }

    qsizetype lineEnd(qsizetype from) const {
        for (qsizetype i = from; i < m_text.size(); ++i)
            if (m_text[i] == u'\n' || m_text[i] == u'\r') return i;
        return m_text.size();
    }

    // The place just past the markup that starts at the "<" at `open`, or just past the "<" when it
    // starts none.
    qsizetype pastMarkup(qsizetype open) {
        const char16_t next = at(open + 1);
        const QStringView rest = m_text.sliced(open);
        if (next == u'!') {
            if (rest.startsWith(u"<!--"))
                return pastOrLineEnd(
                    open,
                    m_commentEnd.search(open + 2,
                                        [&](qsizetype from) { return m_text.indexOf(u"-->", from); }),
                    3);
            if (rest.startsWith(u"<![CDATA["))
                return pastOrLineEnd(
                    open,
                    m_cdataEnd.search(open + 9, [&](qsizetype from) { return m_text.indexOf(u"]]>", from); }),
                    3);
            return pastOrLineEnd(
                open,
                m_closeMark.search(open + 2, [&](qsizetype from) { return m_text.indexOf(u'>', from); }), 1);
        }
        if (next == u'?') {
            const qsizetype close = unquotedClose(open + 2, false);
            if (close < 0) m_damaged = true;
            return close < 0 ? open + 1 : close + 1;
        }
        const bool endTag = next == u'/';
        const qsizetype nameStart = open + (endTag ? 2 : 1);
        if (!isNameStart(at(nameStart))) return open + 1;  // "a < b", "<3": text
        qsizetype nameEnd = nameStart;
        while (nameEnd < m_text.size() && isNameChar(m_text[nameEnd].unicode())) ++nameEnd;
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
            const bool empty = m_text[close - 1] == u'/';
            if (!empty && (lower.view() == "style" || lower.view() == "script"))
                return pastHiddenElement(lower, close);
            startElement(name, lower.view(), open, close, empty);
        }
        return close + 1;
    }

    qsizetype pastOrLineEnd(qsizetype open, qsizetype found, qsizetype length) {
        if (found >= 0) return found + length;
        m_damaged = true;
        const qsizetype end = std::max(lineEnd(open), open + 1);
        // It takes the rest of its source line only: that line ends there, as it does in a markup book.
        if (foldsLines() && end < m_text.size()) breakAt(end);
        return end;
    }

    // The ">" that ends a tag whose name ends before `from`, or -1 when a "<" or the end of the
    // document comes first. With `quotes`, a value after "=" in quotes may hold anything, ">" and "<"
    // included.
    qsizetype unquotedClose(qsizetype from, bool quotes) {
        const QChar* chars = m_text.constData();
        const qsizetype size = m_text.size();
        bool afterEquals = false;
        const std::size_t masked = m_masked.size();
        const auto fail = [&] {
            m_masked.resize(masked);  // what a tag that is none held is text
            return qsizetype(-1);
        };
        for (qsizetype i = from; i < size; ++i) {
            const char16_t c = chars[i].unicode();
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
                    if (chars[k] == u'>' || chars[k] == u'<') m_masked.push_back(k);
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

    // Past a style or script element whose start tag ends at `close`: up to the ">" of its end tag.
    // One that never ends is no element: only its start tag goes.
    qsizetype pastHiddenElement(const ShortName& name, qsizetype close) {
        const QLatin1StringView wanted(name.chars.data(), qsizetype(name.size));
        Remembered& memo = name.view() == "style" ? m_styleEnd : m_scriptEnd;
        const qsizetype endTag = memo.search(close + 1, [&](qsizetype from) {
            for (qsizetype k = m_text.indexOf(u"</", from); k >= 0; k = m_text.indexOf(u"</", k + 2)) {
                const qsizetype after = k + 2 + wanted.size();
                if (after <= m_text.size() &&
                    m_text.sliced(k + 2, wanted.size()).compare(wanted, Qt::CaseInsensitive) == 0 &&
                    (after == m_text.size() || !isNameChar(m_text[after].unicode())))
                    return k;
            }
            return qsizetype(-1);
        });
        const qsizetype end = endTag < 0 ? -1 : m_closeMark.search(endTag + 2, [&](qsizetype from) {
            return m_text.indexOf(u'>', from);
        });
        if (end < 0) {
            m_damaged = true;
            return close + 1;
        }
        return end + 1;
    }

    void startElement(QStringView name, std::string_view lower, qsizetype open, qsizetype close, bool empty) {
        if (lower == "head" && m_skipHead && !m_hidden && !empty) {
            breakAt(open);
            m_hidden = true;
        } else if (lower == "body" && m_hidden) {
            // A head that is never closed ends where the body starts.
            m_hidden = false;
            m_emitted = open;
        }
        const bool block = m_breaks && listed(kBlockElements, lower);
        if (block) breakAt(open);
        if (!empty && !listed(kVoidElements, lower)) m_open.push_back(name);
        if (m_breaks && (lower == "br" || lower == "hr")) breakAt(close + 1);
        if (m_breaks && lower == "pre" && !empty) {
            ++m_preDepth;
            m_linePreformatted = true;
        }
    }

    void endElement(QStringView name, std::string_view lower, qsizetype close) {
        if (m_breaks && lower == "pre" && m_preDepth > 0) {
            // What the element holds is put into lines at its own line breaks before it ends.
            emitTo(close + 1);
            m_linePreformatted = true;
            --m_preDepth;
        }
        if (!m_open.empty() && sameName(m_open.back(), name)) {
            m_open.pop_back();
        } else {
            m_damaged = true;
            const auto found = std::find_if(m_open.rbegin(), m_open.rend(),
                                            [&](QStringView open) { return sameName(open, name); });
            if (found != m_open.rend()) m_open.erase(std::prev(found.base()), m_open.end());
        }
        if (lower == "head" && m_hidden) {
            m_hidden = false;
            m_emitted = close + 1;
            return;
        }
        if (m_breaks && (listed(kBlockElements, lower) || lower == "br")) breakAt(close + 1);
    }

    // Ends the line at `place`: what comes after it starts a new one.
    void breakAt(qsizetype place) {
        emitTo(place);
        endLine();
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
        const QChar* chars = m_text.constData();
        if (m_lineStart < 0) m_lineStart = i;
        if (foldsLines()) {
            m_lineEnd = to;
            return;
        }
        while (i < to) {
            qsizetype j = i;
            while (j < to && chars[j] != u'\n' && chars[j] != u'\r') ++j;
            if (j == to) break;
            m_lineEnd = j;
            endLine();
            i = (chars[j] == u'\r' && j + 1 < to && chars[j + 1] == u'\n') ? j + 2 : j + 1;
            m_lineStart = i;
        }
        m_lineEnd = to;
    }

    void endLine() {
        if (m_lineStart >= 0 && m_lineEnd > m_lineStart) {
            QString line = m_text.sliced(m_lineStart, m_lineEnd - m_lineStart).toString();
            while (m_nextMasked < m_masked.size() && m_masked[m_nextMasked] < m_lineEnd) {
                const qsizetype at = m_masked[m_nextMasked++];
                if (at >= m_lineStart) line[at - m_lineStart] = u' ';
            }
            const bool preformatted = m_linePreformatted || m_preDepth > 0;
            if (m_breaks && !preformatted) line.replace(u'\r', u' ').replace(u'\n', u' ');
            m_lines.append(std::move(line));
            m_preformatted.push_back(m_breaks && preformatted);
        }
        m_lineStart = -1;
        m_lineEnd = -1;
        m_linePreformatted = false;
    }

    const QStringView m_text;
    const bool m_breaks;
    const bool m_skipHead;
    QStringList m_lines;
    qsizetype m_lineStart = -1;  // the line being made: m_text from m_lineStart to m_lineEnd (-1: none)
    qsizetype m_lineEnd = -1;
    qsizetype m_emitted = 0;  // the document before this place is in the lines
    bool m_hidden = false;    // inside the head
    bool m_damaged = false;
    std::vector<QStringView> m_open;   // the names of the elements open, outermost first
    int m_preDepth = 0;                // "pre" elements open
    bool m_linePreformatted = false;   // the line being made stands (in part) inside a "pre" element
    std::vector<bool> m_preformatted;  // for each line of m_lines
    std::vector<qsizetype> m_masked;   // places of "<" and ">" in quoted values, in order
    std::size_t m_nextMasked = 0;      // the first of them not yet in a line
    Remembered m_commentEnd, m_cdataEnd, m_closeMark, m_doubleQuote, m_singleQuote, m_styleEnd, m_scriptEnd;
};

}  // namespace

QString decodeXhtml(const QByteArray& bytes, bool* damaged) {
    const QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF")) return decodeWith(QStringConverter::Utf8, view.sliced(3), damaged);
    const bool odd = bytes.size() % 2 != 0;
    if (view.startsWith("\xFF\xFE") || (bytes.size() >= 2 && bytes[0] == '<' && bytes[1] == '\0')) {
        if (odd && damaged) *damaged = true;
        return decodeWith(QStringConverter::Utf16LE, view.startsWith("\xFF\xFE") ? view.sliced(2) : view,
                          damaged);
    }
    if (view.startsWith("\xFE\xFF") || (bytes.size() >= 2 && bytes[0] == '\0' && bytes[1] == '<')) {
        if (odd && damaged) *damaged = true;
        return decodeWith(QStringConverter::Utf16BE, view.startsWith("\xFE\xFF") ? view.sliced(2) : view,
                          damaged);
    }
    const QByteArray declared = declaredEncoding(bytes);
    // A document that names UTF-16 but starts with ASCII bytes is UTF-8 as its bytes show.
    if (declared.isEmpty() || declared == "utf-8" || declared == "utf8" || declared.startsWith("utf-16"))
        return decodeWith(QStringConverter::Utf8, view, damaged);
    if (declared == "iso-8859-1" || declared == "latin1" || declared == "latin-1" || declared == "us-ascii" ||
        declared == "ascii")
        return QString::fromLatin1(bytes);
    return decodeText(bytes);
}

XhtmlText xhtmlToTextLines(QStringView xhtml, bool breakAtBlocks) {
    XhtmlText text;
    XhtmlSplitter splitter(xhtml, breakAtBlocks, true);
    QStringList lines = splitter.split();
    std::vector<bool> preformatted = splitter.preformatted();
    text.damaged = splitter.damaged();
    if (splitter.headNeverEnded()) {
        // A head that runs to the end holds all there is: read it as text rather than lose it.
        XhtmlSplitter whole(xhtml, breakAtBlocks, false);
        lines = whole.split();
        preformatted = whole.preformatted();
        text.damaged = true;
    }
    // Each run of lines inside or outside "pre" elements is converted on its own (a run never ends
    // inside markup); outside them, white space shows as a browser shows it.
    for (qsizetype from = 0; from < lines.size();) {
        const bool pre = preformatted[std::size_t(from)];
        qsizetype to = from + 1;
        while (to < lines.size() && preformatted[std::size_t(to)] == pre) ++to;
        const QStringList converted = markupToTextLines(lines.mid(from, to - from));
        for (const QString& line : converted) {
            if (pre || !breakAtBlocks) {
                text.lines.append(line);
            } else if (QString folded = foldedWhiteSpace(line); !folded.isEmpty()) {
                text.lines.append(std::move(folded));
            }
        }
        from = to;
    }
    return text;
}

}  // namespace tomelet
