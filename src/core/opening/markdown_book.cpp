/*
 * Turns Markdown into plain text lines by letting md4c walk the document and call back into one
 * shared state object. Blocks opening and closing decide where a line ends, text callbacks fill
 * the line in between, and raw HTML blocks are gathered apart and converted when they close. The
 * callbacks get that state through md4c's user data pointer, so each parse has its own.
 */
#include "core/opening/markdown_book.h"

#include <md4c.h>

#include <QStringList>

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
    // A count, not a flag, because a description can itself hold an image: leaving the inner one
    // must not end the outer one.
    int images = 0;  // open images: their description is text, their reference is not

    void flush() {
        appendFoldedLine(lines, line);
        line.clear();
    }
};

int enterBlock(MD_BLOCKTYPE type, void*, void* data) {
    auto& reading = *static_cast<MarkdownReading*>(data);
    // Text still pending belongs to the enclosing block, such as a list item's words before its
    // nested list, and would otherwise run into the new block's line.
    reading.flush();
    if (type == MD_BLOCK_CODE) ++reading.codeBlocks;
    if (type == MD_BLOCK_HTML) ++reading.htmlBlocks;
    return 0;
}

int leaveBlock(MD_BLOCKTYPE type, void*, void* data) {
    auto& reading = *static_cast<MarkdownReading*>(data);
    if (type == MD_BLOCK_CODE) {
        --reading.codeBlocks;
        // Code skips flush() so that indentation survives: "a\n\n  b\n" gives the lines "a" and "
        // b".
        for (const QString& codeLine : reading.line.split(u'\n'))
            if (!codeLine.trimmed().isEmpty()) reading.lines.append(codeLine);
        reading.line.clear();
        return 0;
    }
    if (type == MD_BLOCK_HTML) {
        --reading.htmlBlocks;
        // Converted only once whole, since md4c hands the block over in pieces and a tag may
        // stretch across several of them.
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
    // md4c's text is not null-terminated, so the size must be passed along.
    const QString piece = QString::fromUtf8(chars, qsizetype(size));
    switch (type) {
        case MD_TEXT_NULLCHAR:
            reading.line += QChar::ReplacementCharacter;
            break;
        case MD_TEXT_BR:
            if (reading.images == 0) {
                reading.flush();
            } else {
                // A line break here would cut the image's description, and the sentence around it,
                // in two.
                reading.line += u' ';
            }
            break;
        case MD_TEXT_SOFTBR:
            reading.line += u' ';
            break;
        case MD_TEXT_ENTITY:
            // md4c passes an entity on undecoded, so "&amp;" becomes "&" here; a name that is not
            // known stays as written.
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

}  // namespace

BookText markdownToTextLines(const QByteArray& bytes) {
    const QByteArray utf8 = decodeText(bytes).toUtf8();
    MarkdownReading reading;
    MD_PARSER parser{};
    parser.abi_version = 0;
    parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH;
    parser.enter_block = enterBlock;
    parser.leave_block = leaveBlock;
    parser.enter_span = enterSpan;
    parser.leave_span = leaveSpan;
    parser.text = text;
    // The callbacks all return 0, so a nonzero result comes from md4c itself, not from them
    // stopping the parse.
    if (md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &reading) != 0)
        return refusedBook(BookOutcome::NotThisFormat, QStringLiteral("md4c could not read it"));
    reading.flush();
    if (reading.lines.isEmpty()) return refusedBook(BookOutcome::NoText, QStringLiteral("it holds no text"));
    BookText result;
    result.outcome = BookOutcome::Converted;
    result.lines = std::move(reading.lines);
    return result;
}

BookConversion convertMarkdownFile(const QString& markdownPath, const QString& newFileName) {
    return convertBookFile(markdownPath, newFileName, markdownToTextLines);
}

}  // namespace tomelet
