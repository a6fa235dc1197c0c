#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "core/contents/book_chapters.h"
#include "core/opening/epub_archive.h"

// EPUB books: a ZIP archive of XHTML documents with a package document that gives their reading
// order. The reader turns one into a text file in the book directory, as it does a markup book, and
// opens that. Nothing of the archive is written anywhere but the one text file.

namespace tomelet {

enum class EpubOutcome {
    Converted,       // the text was read (documents may be missing or damaged: see EpubText)
    Unreadable,      // the EPUB file itself could not be read
    NotAZip,         // it is no ZIP archive
    Damaged,         // it is a ZIP archive damaged or cut short, past reading
    NoContainer,     // it has no META-INF/container.xml
    NoPackage,       // the container names no package document, or one that is missing, damaged
                     // or has no reading order (spine)
    Encrypted,       // a document of the reading order (or the package) is encrypted: DRM
    TooLarge,        // an entry it reads would inflate past ZipLimits (a ZIP bomb)
    NoText,          // no document of the reading order could be read, or they hold no text
    TextUnwritable,  // the text file could not be written
};

struct EpubText {
    EpubOutcome outcome = EpubOutcome::Unreadable;
    QStringList lines;             // the text: the documents in reading order, each from a new line
    qsizetype documentsRead = 0;   // the documents whose text was read
    QStringList missingDocuments;  // documents of the reading order not in the book (as the package
                                   // names them)
    QStringList damagedDocuments;  // documents read as far as they could be (entry names)
    QString error;                 // what went wrong, in plain words, for the outcomes but Converted
                                   // ("its package document OPS/book.opf is missing")
    // Its table of contents (the navigation document, else the NCX), each entry placed where its
    // document, or the element its link names, starts in the text; entries that point at no
    // document read are left out. Empty when the book has none.
    QList<BookChapter> contents;
    QString language;  // the language its package declares (dc:language), "" for none
};

// The text of the EPUB book held in `epub`. The container (META-INF/container.xml) names the package
// document; its spine gives the documents in reading order: those marked linear="no" (a cover, a
// table of contents kept apart) come after the others, so that nothing of the book is lost and the
// book still starts where its author meant. Each XHTML document goes through xhtmlToTextLines (in
// the encoding that decodeXhtml finds) and starts on a line of its own; documents of other kinds
// (images, SVG) are passed over. A document that is missing, or damaged, costs only itself: the text
// of the others (and what can be read of a damaged one) is kept, and the lists say what was not.
// META-INF/encryption.xml naming a document of the reading order, or the ZIP encrypting one, means
// the book is encrypted. No entry may inflate past `limits`.
EpubText epubToTextLines(const QByteArray& epub, const ZipLimits& limits = {});

struct EpubConversion {
    EpubText text;     // what was read (its lines are left out once written)
    QString textPath;  // the text file written (Converted), or the one that could not be
    qsizetype textLines = 0;
    QByteArray textDigest;  // of the text file's bytes (chapterTextDigest), once written

    bool wroteText() const { return text.outcome == EpubOutcome::Converted; }
};

// Converts the EPUB file `epubPath` into the text file `newFileName` (or a free numbered name beside
// it, as writeConvertedText chooses; textPath names it). Nothing is written unless its text was read.
EpubConversion convertEpubFile(const QString& epubPath, const QString& newFileName,
                               const ZipLimits& limits = {});

// What the user is told about the conversion of the book at `epubPath`: why nothing could be opened,
// or which documents could not be read in a book that was converted all the same. "" when there is
// nothing to tell (and for TextUnwritable, which is told as every failed write is).
QString epubConversionMessage(const EpubConversion& conversion, const QString& epubPath,
                              const ZipLimits& limits = {});

// The message that refuses an encrypted book.
inline constexpr const char* kEpubEncryptedText = "This book is encrypted and cannot be opened.";

}  // namespace tomelet
