#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

#include "core/opening/epub_archive.h"
#include "core/shell/files.h"

// What converting a book file into a text file of the book directory comes to, for every kind of book
// the reader converts (BookConversion, what the opening is told), and what the converters of the
// formats that are read whole into memory (FB2, Kindle, Markdown) have in common: the text read from a
// book's bytes, how that went, and the text file written from it (WholeBookConversion).

namespace tomelet {

// What converting a book file into a text file of the book directory came to.
struct BookConversion {
    bool wroteText = false;  // the text file was written: the book opens as that text file
    QString textPath;        // the text file written, or the one that could not be ("" if none)
    WriteResult textWrite;   // failed when the text file could not be written (told as every
                             // failed write is)
    QString message;         // what else the user is told: why nothing could be converted, or what
                             // of a converted book could not be read; "" for nothing
};

enum class BookOutcome {
    Converted,       // the text was read (parts of it may be damaged: see BookText::damage)
    Unreadable,      // the book file itself could not be read
    NotThisFormat,   // the bytes hold no book of the format (or one damaged before any text)
    Encrypted,       // the book is protected by DRM
    TooLarge,        // the book would inflate past its limits (a decompression bomb)
    NoText,          // the book was read but holds no text
    TextUnwritable,  // the text file could not be written
};

struct BookText {
    BookOutcome outcome = BookOutcome::Unreadable;
    QStringList lines;   // the text: no line is empty or blank, none holds a line break
    QStringList damage;  // what could not be read of a converted book, in plain words ("the XML
                         // breaks off at line 12: Premature end of document")
    QString error;       // what went wrong, in plain words, for the outcomes but Converted
    QString language;    // the language tag the book declares ("fr", "en-us"), "" for none
};

// The refusal of a book: `outcome` with `error` and no text.
BookText refusedBook(BookOutcome outcome, const QString& error);

// The text lines made of `text`: each run of white space one blank, none at the ends, and nothing
// when that leaves it empty (the line is not appended).
void appendFoldedLine(QStringList& lines, QStringView text);

// A book read whole and written as a text file.
struct WholeBookConversion {
    BookText text;     // what was read (its lines are left out once written)
    QString textPath;  // the text file written (Converted), or the one that could not be
    qsizetype textLines = 0;

    bool wroteText() const { return text.outcome == BookOutcome::Converted; }
};

// Reads the book file `bookPath` whole, turns its bytes into text through `toText` and writes that as
// the text file `newFileName` (or a free numbered name beside it, as writeConvertedText chooses;
// textPath names it). Nothing is written unless its text was read. The language the book declares is
// kept beside the text file, as an EPUB book's is (storeChapters), unless the text's own words clearly
// belong to another (guessedLanguage).
WholeBookConversion convertBookFile(const QString& bookPath, const QString& newFileName,
                                    const std::function<BookText(const QByteArray&)>& toText);

// What the user is told about the conversion of the book at `bookPath`, read as `formatName` ("an FB2
// book"): why nothing could be opened, or what could not be read of a book converted all the same.
// "" when there is nothing to tell (and for TextUnwritable, which is told as every failed write is).
QString bookConversionMessage(const WholeBookConversion& conversion, const QString& bookPath,
                              const QString& formatName, const ZipLimits& limits = {});

// What the opening is told of `conversion` (see bookConversionMessage): the text file to open, the
// failed write of it, or the message.
BookConversion bookConversionOf(const WholeBookConversion& conversion, const QString& bookPath,
                                const QString& formatName, const ZipLimits& limits = {});

// "256 MB", or "1000 bytes" for a size that is no whole number of megabytes.
QString sizeInWords(qint64 bytes);

}  // namespace tomelet
