#include "core/opening/markdown_book.h"

#include <md4c.h>

#include <QStringList>
#include <vector>

#include "core/opening/epub_xhtml.h"
#include "core/opening/markup_conversion.h"
#include "core/shell/text_decoding.h"

namespace tomelet {

namespace {

struct MarkdownReading {
    QStringList lines;
    QString line;        // the line being read
    QByteArray html;     // an HTML block being read
    int codeBlocks = 0;  // open code blocks (their text keeps its lines)
    int htmlBlocks = 0;
    int images = 0;  // open images: their description is text, their reference is not

    void flush() {
        appendFoldedLine(lines, line);
        line.clear();
    }
};

int enterBlock(MD_BLOCKTYPE type, void*, void* data) {
    auto& reading = *static_cast<MarkdownReading*>(data);
    reading.flush();
    if (type == MD_BLOCK_CODE) ++reading.codeBlocks;
    if (type == MD_BLOCK_HTML) ++reading.htmlBlocks;
    return 0;
}

int leaveBlock(MD_BLOCKTYPE type, void*, void* data) {
    auto& reading = *static_cast<MarkdownReading*>(data);
    if (type == MD_BLOCK_CODE) {
        --reading.codeBlocks;
        for (const QString& codeLine : reading.line.split(u'\n'))
            if (!codeLine.trimmed().isEmpty()) reading.lines.append(codeLine);
        reading.line.clear();
        return 0;
    }
    if (type == MD_BLOCK_HTML) {
        --reading.htmlBlocks;
        reading.lines.append(xhtmlToTextLines(QString::fromUtf8(reading.html)).lines);
        reading.html.clear();
        return 0;
    }
    reading.flush();
    return 0;
}

int enterSpan(MD_SPANTYPE type, void*, void* data) {
    if (type == MD_SPAN_IMG) ++static_cast<MarkdownReading*>(data)->images;
    return 0;
}

int leaveSpan(MD_SPANTYPE type, void*, void* data) {
    if (type == MD_SPAN_IMG) --static_cast<MarkdownReading*>(data)->images;
    return 0;
}

int text(MD_TEXTTYPE type, const MD_CHAR* chars, MD_SIZE size, void* data) {
    auto& reading = *static_cast<MarkdownReading*>(data);
    const QString piece = QString::fromUtf8(chars, qsizetype(size));
    switch (type) {
        case MD_TEXT_NULLCHAR:
            reading.line += QChar::ReplacementCharacter;
            break;
        case MD_TEXT_BR:
            if (reading.images == 0) {
                reading.flush();
            } else {
                reading.line += u' ';
            }
            break;
        case MD_TEXT_SOFTBR:
            reading.line += u' ';
            break;
        case MD_TEXT_ENTITY:
            reading.line += decodeCharacterReferences(piece);
            break;
        case MD_TEXT_HTML:
            // An HTML block is read as HTML at its end; a tag inside a paragraph is only markup.
            if (reading.htmlBlocks > 0) reading.html.append(chars, qsizetype(size));
            break;
        case MD_TEXT_CODE:
        case MD_TEXT_NORMAL:
        case MD_TEXT_LATEXMATH:
            reading.line += piece;
            break;
    }
    return 0;
}

// Pandoc's own Markdown writes two things CommonMark reads as text: fenced divisions (a line of
// three or more colons, with a class or attributes after the opening one) and attribute blocks
// ("{#id .class key=value}") after a span's closing bracket, a link's or image's parenthesis, a
// code span's backtick, an emphasis marker, or at the end of a heading. This pass removes just
// those, and the brackets of a span that only carried attributes ("[words]{.smcap}" reads
// "words"); fenced code blocks and code spans are left as they are. Everything else is md4c's.
class PandocExtensions {
public:
    explicit PandocExtensions(const QByteArray& text)
        : text_(text), dropped_(std::size_t(text.size()), false) {}

    QByteArray removed() {
        qsizetype at = 0;
        while (at < text_.size()) {
            qsizetype end = text_.indexOf('\n', at);
            if (end < 0) end = text_.size();
            readLine(at, end);
            at = end + 1;
        }
        QByteArray out;
        out.reserve(text_.size());
        for (qsizetype i = 0; i < text_.size();) {
            qsizetype run = i;
            while (run < text_.size() && !dropped_[std::size_t(run)]) ++run;
            out.append(text_.constData() + i, run - i);
            i = run;
            while (i < text_.size() && dropped_[std::size_t(i)]) ++i;
        }
        return out;
    }

private:
    const QByteArray text_;
    std::vector<bool> dropped_;
    std::vector<qsizetype> openBrackets_;  // the "[" still open in the block being read
    char fence_ = 0;                       // the character of the open code fence, if any
    qsizetype fenceLength_ = 0;

    char at(qsizetype i) const { return i < text_.size() ? text_[i] : '\n'; }
    void drop(qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) dropped_[std::size_t(i)] = true;
    }

    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
    static bool isNameChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_' || c == ':' || c == '.';
    }

    // The end of an attribute block starting with "{" at `from` and ending on its line, or -1:
    // "#id", ".class", "key=value", key="value", "-" and "=format", between blanks.
    qsizetype attributesEnd(qsizetype from, qsizetype lineEnd) const {
        qsizetype i = from + 1;
        bool any = false;
        while (true) {
            while (i < lineEnd && isBlank(at(i))) ++i;
            if (i >= lineEnd) return -1;
            const char c = at(i);
            if (c == '}') return any ? i + 1 : -1;
            if (c == '#' || c == '.' || c == '=') {
                const qsizetype start = ++i;
                while (i < lineEnd && isNameChar(at(i))) ++i;
                if (i == start) return -1;
            } else if (c == '-') {
                ++i;
            } else if (isNameChar(c)) {
                while (i < lineEnd && isNameChar(at(i))) ++i;
                if (at(i) != '=') return -1;
                ++i;
                if (at(i) == '"' || at(i) == '\'') {
                    const char quote = at(i);
                    const qsizetype close = text_.indexOf(quote, i + 1);
                    if (close < 0 || close >= lineEnd) return -1;
                    i = close + 1;
                } else {
                    const qsizetype start = i;
                    while (i < lineEnd && !isBlank(at(i)) && at(i) != '}') ++i;
                    if (i == start) return -1;
                }
            } else {
                return -1;
            }
            if (i < lineEnd && !isBlank(at(i)) && at(i) != '}') return -1;
            any = true;
        }
    }

    // Whether the line from `from` to `end` opens or closes a code fence (``` or ~~~).
    bool codeFence(qsizetype from, qsizetype end) {
        qsizetype i = from;
        while (i < end && i - from < 3 && at(i) == ' ') ++i;
        const char c = at(i);
        if (c != '`' && c != '~') return false;
        qsizetype run = 0;
        while (i + run < end && at(i + run) == c) ++run;
        if (run < 3) return false;
        if (fence_ == 0) {
            fence_ = c;
            fenceLength_ = run;
            return true;
        }
        if (c == fence_ && run >= fenceLength_) {
            qsizetype j = i + run;
            while (j < end && isBlank(at(j))) ++j;
            if (j == end) fence_ = 0;
        }
        return true;
    }

    // Whether the line is a division's fence: three or more colons, then a class name or an
    // attribute block, then perhaps colons again.
    bool divisionFence(qsizetype from, qsizetype end) const {
        qsizetype i = from;
        while (i < end && i - from < 3 && at(i) == ' ') ++i;
        qsizetype colons = 0;
        while (i < end && at(i) == ':') ++i, ++colons;
        if (colons < 3) return false;
        while (i < end && isBlank(at(i))) ++i;
        if (at(i) == '{') {
            const qsizetype close = attributesEnd(i, end);
            if (close < 0) return false;
            i = close;
        } else {
            while (i < end && isNameChar(at(i))) ++i;
        }
        while (i < end && (isBlank(at(i)) || at(i) == ':')) ++i;
        return i == end;
    }

    void readLine(qsizetype from, qsizetype end) {
        if (fence_ != 0 || codeFence(from, end)) {
            openBrackets_.clear();
            return;
        }
        qsizetype first = from;
        while (first < end && isBlank(at(first))) ++first;
        if (first == end) {  // a blank line ends the block
            openBrackets_.clear();
            return;
        }
        if (divisionFence(from, end)) {
            drop(from, end);
            openBrackets_.clear();
            return;
        }
        const bool heading = at(first) == '#';
        for (qsizetype i = first; i < end; ++i) {
            const char c = at(i);
            if (c == '\\') {
                ++i;
                continue;
            }
            if (c == '`') {
                qsizetype run = 1;
                while (at(i + run) == '`') ++run;
                const qsizetype close = closingBackticks(i + run, run, end);
                if (close < 0) {
                    i += run - 1;
                    continue;
                }
                i = close + run - 1;
                dropAttributesAfter(i, end);
                continue;
            }
            if (c == '[') {
                openBrackets_.push_back(i);
            } else if (c == ']') {
                const qsizetype open = openBrackets_.empty() ? -1 : openBrackets_.back();
                if (!openBrackets_.empty()) openBrackets_.pop_back();
                if (at(i + 1) == '{' && dropAttributesAfter(i, end) && open >= 0 && at(open - 1) != '!') {
                    drop(i, i + 1);
                    drop(open, open + 1);
                }
            } else if (c == ')' || c == '*' || c == '_') {
                dropAttributesAfter(i, end);
            } else if (c == '{' && heading && (i == first || isBlank(at(i - 1)))) {
                const qsizetype close = attributesEnd(i, end);
                qsizetype j = close;
                while (close >= 0 && j < end && isBlank(at(j))) ++j;
                if (close >= 0 && j == end) drop(i, close);
            }
        }
    }

    // The start of the run of exactly `run` backticks closing a code span, from `from` on (the
    // span may go on over the lines of its block), or -1.
    qsizetype closingBackticks(qsizetype from, qsizetype run, qsizetype lineEnd) const {
        qsizetype i = from;
        while (i < text_.size()) {
            if (at(i) == '\n' && i >= lineEnd) {
                qsizetype j = i + 1;
                while (j < text_.size() && isBlank(at(j))) ++j;
                if (at(j) == '\n') return -1;  // the block ends first
            }
            if (at(i) == '`') {
                qsizetype length = 0;
                while (at(i + length) == '`') ++length;
                if (length == run) return i;
                i += length;
                continue;
            }
            ++i;
        }
        return -1;
    }

    // Drops the attribute block right after position `i` on its line; whether there was one.
    bool dropAttributesAfter(qsizetype i, qsizetype lineEnd) {
        if (at(i + 1) != '{') return false;
        const qsizetype close = attributesEnd(i + 1, lineEnd);
        if (close < 0) return false;
        drop(i + 1, close);
        return true;
    }
};

}  // namespace

BookText markdownToTextLines(const QByteArray& bytes) {
    const QByteArray utf8 = PandocExtensions(decodeText(bytes).toUtf8()).removed();
    MarkdownReading reading;
    MD_PARSER parser{};
    parser.abi_version = 0;
    parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH;
    parser.enter_block = enterBlock;
    parser.leave_block = leaveBlock;
    parser.enter_span = enterSpan;
    parser.leave_span = leaveSpan;
    parser.text = text;
    if (md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &reading) != 0)
        return refusedBook(BookOutcome::NotThisFormat, QStringLiteral("md4c could not read it"));
    reading.flush();
    if (reading.lines.isEmpty()) return refusedBook(BookOutcome::NoText, QStringLiteral("it holds no text"));
    BookText result;
    result.outcome = BookOutcome::Converted;
    result.lines = std::move(reading.lines);
    return result;
}

WholeBookConversion convertMarkdownFile(const QString& markdownPath, const QString& newFileName) {
    return convertBookFile(markdownPath, newFileName, markdownToTextLines);
}

}  // namespace tomelet
