#pragma once

#include <QByteArray>
#include <QString>

#include "core/opening/book_conversion.h"
#include "core/opening/epub_archive.h"

// FictionBook (FB2) books: one XML document (or a ZIP archive holding one, ".fb2.zip") whose bodies
// hold the text in sections of titles, paragraphs, poems and the like.

namespace tomelet {

// The text of the FB2 book held in `bytes` (the document itself, or a ZIP archive holding one). The
// bodies come in order, a body of notes or comments (name="notes") after the others; each title,
// subtitle, paragraph, verse of a poem, epigraph, cite and text author starts a line of its own (a
// paragraph is one line, its white space folded); an empty-line element only ends a line, as no
// line of a converted book is empty. The description (title, author, annotation) and the binaries
// (pictures, kept as base64) are no text of the book. The encoding is that of the byte-order mark,
// else of the XML declaration (UTF-8 when it names none; windows-125x and KOI8 code pages among
// others), else UTF-8. A document that breaks off or stops holding together keeps the text read
// before (BookText::damage says where); entity declarations are refused, and neither the document
// nor the one entry of an archive may hold more than `limits.entryBytes`.
BookText fb2ToTextLines(const QByteArray& bytes, const ZipLimits& limits = {});

// Converts the FB2 file `fb2Path` into the text file `newFileName` (see convertBookFile).
BookConversion convertFb2File(const QString& fb2Path, const QString& newFileName,
                              const ZipLimits& limits = {});

// "an FB2 book", the words that name the format in a message (bookConversionMessage).
inline constexpr const char* kFb2FormatName = "an FB2 book";

}  // namespace tomelet
