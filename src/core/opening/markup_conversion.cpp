#include "core/opening/markup_conversion.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "core/opening/free_book_path.h"
#include "core/opening/html_entities.h"
#include "core/opening/path_names.h"
#include "core/shell/code_pages.h"
#include "core/shell/files.h"
#include "core/shell/text_decoding.h"

namespace tomelet {

namespace {

constexpr std::array<QLatin1StringView, 2> kHiddenElements = {QLatin1StringView("style"),
                                                              QLatin1StringView("script")};

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The value of a digit in base 10 or 16, or -1.
int digitValue(char16_t c, bool hex) {
    if (isAsciiDigit(c)) return c - u'0';
    if (!hex) return -1;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// True when the "<" at `at` opens markup: a tag ("<p", "</p"), a comment or declaration ("<!") or a
// processing instruction ("<?"). Any other "<" is text.
bool opensMarkup(const QString& line, qsizetype at) {
    if (at + 1 >= line.size()) return false;
    const char16_t c = line[at + 1].unicode();
    if (isAsciiLetter(c) || c == u'!' || c == u'?') return true;
    return c == u'/' && at + 2 < line.size() && isAsciiLetter(line[at + 2].unicode());
}

// True when `line` holds the tag name `name` (any letter case) at `at`, ended by a blank, "/", ">" or
// the end of the line: "<style>" and "<style type=...>" name the element, "<styles>" does not.
bool hasTagNameAt(const QString& line, qsizetype at, QLatin1StringView name) {
    if (at < 0 || line.size() - at < name.size()) return false;
    if ((line[at].unicode() | 0x20) != name.front().unicode()) return false;  // most tags differ at once
    if (QStringView(line).sliced(at, name.size()).compare(name, Qt::CaseInsensitive) != 0) return false;
    const qsizetype after = at + name.size();
    if (after == line.size()) return true;
    const QChar c = line[after];
    return c == u'>' || c == u'/' || c.isSpace();
}

// The character a numeric reference stands for, as HTML reads it.
char32_t numericCharacter(char32_t value) {
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
    if (value >= 0x80 && value <= 0x9F) return cp1252ToUnicode(static_cast<unsigned char>(value));
    return value;
}

void appendCharacter(QString& out, char32_t c) {
    if (c == u'\n' || c == u'\r') {
        out.append(u' ');
    } else if (c > 0xFFFF) {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    } else {
        out.append(QChar(static_cast<char16_t>(c)));
    }
}

// A character reference that starts at an "&": its length (0 when what follows the "&" is none) and
// the one or two characters it stands for.
struct Reference {
    qsizetype length = 0;
    char32_t first = 0;
    char32_t second = 0;
};

Reference readReference(QStringView text, qsizetype amp) {
    const qsizetype size = text.size();
    qsizetype i = amp + 1;
    if (i < size && text[i] == u'#') {
        ++i;
        const bool hex = i < size && (text[i] == u'x' || text[i] == u'X');
        if (hex) ++i;
        const qsizetype digits = i;
        char32_t value = 0;
        for (int digit; i < size && (digit = digitValue(text[i].unicode(), hex)) >= 0; ++i) {
            // Past U+10FFFF the value no longer matters: it stops growing there.
            value = std::min<char32_t>(value * (hex ? 16 : 10) + char32_t(digit), 0x110000);
        }
        if (i == digits || i == size || text[i] != u';') return {};
        return {i + 1 - amp, numericCharacter(value), 0};
    }
    std::array<char, kLongestHtmlEntityName> name;
    std::size_t length = 0;
    for (; i < size && length < name.size(); ++i, ++length) {
        const char16_t c = text[i].unicode();
        if (!isAsciiLetter(c) && !isAsciiDigit(c)) break;
        name[length] = static_cast<char>(c);
    }
    if (length == 0 || i == size || text[i] != u';') return {};
    const HtmlEntity* entity = findHtmlEntity(std::string_view(name.data(), length));
    if (entity == nullptr) return {};
    return {i + 1 - amp, entity->first, entity->second};
}

bool isBlank(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// A place in the lines of the markup: a column of a line.
struct Place {
    qsizetype line = 0;
    qsizetype column = 0;
    auto operator<=>(const Place&) const = default;
};

// The answer of the last search for one thing: the first place at or after `from` where it stands.
// A later search from a place between the two has the same answer, so the searches for one thing,
// made from places further and further on, read each part of the markup once in all. The first
// search finds nothing remembered (`found` lies before every place).
struct Remembered {
    Place from{-1, 0};
    Place found{-1, 0};
};

class MarkupReader {
public:
    explicit MarkupReader(const QStringList& lines) : m_lines(lines), m_end{lines.size(), 0} {}

    QStringList read() {
        m_text.reserve(m_lines.size());
        Place at;
        while (at.line < m_end.line) {
            const QString& line = m_lines[at.line];
            const qsizetype open = line.indexOf(u'<', at.column);
            if (open < 0) {
                if (at.column == 0) {
                    keepLine(line);  // the line as it is, not copied
                } else {
                    m_kept.append(QStringView(line).sliced(at.column));
                    keepLine(std::exchange(m_kept, QString()));
                }
                at = {at.line + 1, 0};
                continue;
            }
            m_kept.append(QStringView(line).sliced(at.column, open - at.column));
            const Place after = pastMarkup({at.line, open});
            if (after.line > at.line) keepLine(std::exchange(m_kept, QString()));
            at = after;
        }
        return std::move(m_text);
    }

private:
    // Ends the text line of one markup line: what it kept, its references decoded, unless it is blank.
    void keepLine(QString text) {
        if (text.contains(u'&')) text = decodeCharacterReferences(text);
        if (!isBlank(text)) m_text.append(std::move(text));
    }

    // The place after the markup that starts at the "<" at `open`. A "<" that starts none is kept as
    // text, and the place after it is the answer.
    Place pastMarkup(Place open) {
        const QString& line = m_lines[open.line];
        if (open.column + 1 < line.size() && line[open.column + 1] == u'!') {
            const QStringView rest = QStringView(line).sliced(open.column);
            if (rest.startsWith(u"<!--"))  // "<!-->" and "<!--->" are comments too: the search starts at "--"
                return pastOrLineEnd(open, find({open.line, open.column + 2}, u"-->", m_commentEnd), 3);
            if (rest.startsWith(u"<![CDATA["))
                return pastOrLineEnd(open, find({open.line, open.column + 9}, u"]]>", m_cdataEnd), 3);
            return pastOrLineEnd(open, find({open.line, open.column + 2}, u">", m_closeMark), 1);
        }
        const Place close = opensMarkup(line, open.column) ? tagClose({open.line, open.column + 1}) : m_end;
        if (close == m_end) {
            m_kept.append(u'<');
            return {open.line, open.column + 1};
        }
        const Place afterTag{close.line, close.column + 1};
        if (close.column > 0 && m_lines[close.line][close.column - 1] == u'/') return afterTag;
        for (std::size_t e = 0; e < kHiddenElements.size(); ++e) {
            const QLatin1StringView name = kHiddenElements[e];
            if (!hasTagNameAt(line, open.column + 1, name)) continue;
            const Place endTag = findEndTag(afterTag, name, m_endTags[e]);
            if (endTag == m_end) return afterTag;
            const Place endClose = find({endTag.line, endTag.column + 2 + name.size()}, u">", m_closeMark);
            return endClose == m_end ? afterTag : Place{endClose.line, endClose.column + 1};
        }
        return afterTag;
    }

    // Past the `length` characters found at `found`; when nothing was found, the end of `open`'s line.
    Place pastOrLineEnd(Place open, Place found, qsizetype length) const {
        if (found == m_end) return {open.line, m_lines[open.line].size()};
        return {found.line, found.column + length};
    }

    // The first place at or after `from` that holds `needle` (which holds no line break), or m_end.
    Place find(Place from, QStringView needle, Remembered& last) {
        if (last.from <= from && from <= last.found) return last.found;
        Place found = m_end;
        for (qsizetype k = from.line; k < m_end.line; ++k) {
            const qsizetype at = m_lines[k].indexOf(needle, k == from.line ? from.column : 0);
            if (at >= 0) {
                found = {k, at};
                break;
            }
        }
        last = {from, found};
        return found;
    }

    // The first end tag of the element `name` ("</style", any letter case) at or after `from`, or m_end.
    Place findEndTag(Place from, QLatin1StringView name, Remembered& last) {
        if (last.from <= from && from <= last.found) return last.found;
        Place found = m_end;
        for (qsizetype k = from.line; k < m_end.line && found == m_end; ++k) {
            const QString& line = m_lines[k];
            for (qsizetype at = line.indexOf(u"</", k == from.line ? from.column : 0); at >= 0;
                 at = line.indexOf(u"</", at + 2)) {
                if (hasTagNameAt(line, at + 2, name)) {
                    found = {k, at};
                    break;
                }
            }
        }
        last = {from, found};
        return found;
    }

    // The ">" that closes a tag whose "<" stands just before `from`; m_end when a "<" that opens
    // markup, or the end of the markup, comes first.
    Place tagClose(Place from) const {
        for (qsizetype k = from.line; k < m_end.line; ++k) {
            const QString& line = m_lines[k];
            const QChar* chars = line.constData();
            for (qsizetype i = k == from.line ? from.column : 0; i < line.size(); ++i) {
                if (chars[i] == u'>') return {k, i};
                if (chars[i] == u'<' && opensMarkup(line, i)) return m_end;
            }
        }
        return m_end;
    }

    const QStringList& m_lines;
    const Place m_end;  // just past the last line
    QStringList m_text;
    QString m_kept;  // what the line being read keeps so far
    Remembered m_commentEnd;
    Remembered m_cdataEnd;
    Remembered m_closeMark;
    std::array<Remembered, kHiddenElements.size()> m_endTags;
};

}  // namespace

QString decodeCharacterReferences(QStringView text) {
    QString out;
    qsizetype kept = 0;  // the text before this column is in `out`
    for (qsizetype amp = text.indexOf(u'&'); amp >= 0; amp = text.indexOf(u'&', amp)) {
        const Reference reference = readReference(text, amp);
        if (reference.length == 0) {
            ++amp;
            continue;
        }
        if (out.isNull()) out.reserve(text.size());
        out.append(text.sliced(kept, amp - kept));
        appendCharacter(out, reference.first);
        if (reference.second != 0) appendCharacter(out, reference.second);
        amp += reference.length;
        kept = amp;
    }
    if (kept == 0) return text.toString();
    out.append(text.sliced(kept));
    return out;
}

QStringList markupToTextLines(const QStringList& lines) { return MarkupReader(lines).read(); }

QString convertedTextPath(const QString& markupPath, const QString& bookDir) {
    return bookDir + GetShortName(markupPath) + QStringLiteral(".txt");
}

ConvertedTextFile writeConvertedText(const QStringList& text, const QString& newFileName) {
    // Another book that stands at the text file's name is never replaced: a free numbered name is
    // taken instead. A file there that holds this very text already is kept as it is.
    ConvertedTextFile result;
    const QByteArray textBytes = encodeTextLines(text);
    result.textPath =
        freeBookPath(newFileName, [&](const QString& path) { return fileHoldsBytes(path, textBytes); });
    if (result.textPath.isEmpty()) {
        result.textPath = newFileName;
        result.write = WriteResult::failure(
            newFileName, QStringLiteral("Every name for it in the book directory is taken."));
        return result;
    }
    if (!QFileInfo::exists(result.textPath)) result.write = writeFileWhole(result.textPath, textBytes);
    return result;
}

MarkupConversion convertMarkupFile(const QString& oldFileName, const QString& newFileName) {
    MarkupConversion result;
    QFile file(oldFileName);
    if (QFileInfo(oldFileName).isDir()) {
        result.error = QString::fromLocal8Bit(std::strerror(EISDIR));
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    file.close();

    const QStringList lines = splitTextLines(decodeText(bytes));
    result.markupLines = lines.size();
    result.outcome = MarkupConversionOutcome::Converted;
    const QStringList text = markupToTextLines(lines);

    const ConvertedTextFile written = writeConvertedText(text, newFileName);
    result.textPath = written.textPath;
    if (written.write.failed) {
        result.outcome = MarkupConversionOutcome::TextUnwritable;
        result.textWrite = written.write;
        return result;
    }
    result.textLines = text.size();
    return result;
}

}  // namespace tomelet
