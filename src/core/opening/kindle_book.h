#pragma once

#include <QByteArray>
#include <QString>

#include "core/opening/book_conversion.h"
#include "core/opening/epub_archive.h"

// Kindle books (MOBI, AZW, AZW3, PRC): a Palm database of compressed text records, read through
// libmobi. The text is HTML, turned into lines as an EPUB document is (xhtmlToTextLines).

namespace tomelet {

// The text of the Kindle book held in `bytes`: the parts of a KF8 book (AZW3) in reading order, the
// text records of an old MOBI book, each part starting a line. A book protected by DRM is refused
// (Encrypted); a book whose text records would inflate past `limits.totalBytes` is refused (TooLarge).
// A damaged text record costs only itself, and the damage names how many could not be read: an old
// book's text is read without it, a KF8 book's with blanks in its room, so that the parts after it
// stay where their offsets place them. A KF8 book compressed with Huffman tables, where no record of
// blanks can be written, is refused when a record of it is damaged.
BookText kindleToTextLines(const QByteArray& bytes, const ZipLimits& limits = {});

// Converts the Kindle file `kindlePath` into the text file `newFileName` (see convertBookFile).
WholeBookConversion convertKindleFile(const QString& kindlePath, const QString& newFileName,
                                      const ZipLimits& limits = {});

// "a Kindle book", the words that name the format in a message (bookConversionMessage).
inline constexpr const char* kKindleFormatName = "a Kindle book";

}  // namespace tomelet
