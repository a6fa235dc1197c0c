#pragma once

#include <QByteArray>
#include <QString>

#include "core/opening/book_conversion.h"

// Markdown books (".md", ".markdown"): the text read through md4c, its markup gone.

namespace tomelet {

// The text of the Markdown book held in `bytes` (decoded as a plain-text book is, see decodeText),
// read as CommonMark with tables and strikethrough: each heading, paragraph, list item, table cell
// and HTML block is a line (its soft line breaks blanks, a hard break "\" or two blanks ending a
// line), the markers of emphasis and code go, a link keeps its text, an image its description but
// not its reference, entities are decoded, and a code block keeps its lines as they are (blank ones
// dropped, as no line of a converted book is empty). Raw HTML keeps only its text.
BookText markdownToTextLines(const QByteArray& bytes);

// Converts the Markdown file `markdownPath` into the text file `newFileName` (see convertBookFile).
BookConversion convertMarkdownFile(const QString& markdownPath, const QString& newFileName);

// "a Markdown book", the words that name the format in a message (bookConversionMessage).
inline constexpr const char* kMarkdownFormatName = "a Markdown book";

}  // namespace tomelet
