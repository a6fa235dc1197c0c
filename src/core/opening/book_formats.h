#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "core/shell/files.h"
#include "core/shell/reader_state.h"

// The kinds of book file the reader opens, in one table: what the file dialog, the command line's help
// and the desktop entry say of them, and how the reader comes to the text of each. A new kind of book
// is one converter (a file of its own) and one row of that table (bookFormats in book_formats.cpp).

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

// Converts the book file `bookPath` into the text file `textPath` (or a free numbered name beside it,
// which the result names).
using BookConverter = BookConversion (*)(const QString& bookPath, const QString& textPath);

// One kind of book file.
struct BookFormat {
    QString extension;       // as FileExtension gives it, in capitals: "TXT"
    QString description;     // its name in the file dialog: "ASCII Text File"
    QStringList mimeTypes;   // the media types the desktop entry offers the reader for it
    FileKindValue textKind;  // how its text (or that of the text file it is converted into) is read
    BookConverter convert;   // nullptr: the file is read as it is; else it is converted first

    // The dialog's pattern for it: "*.txt" (the dialog matches without regard to letter case).
    QString pattern() const { return QStringLiteral("*.") + extension.toLower(); }
};

// Every kind of book, in the order of the file dialog's filters.
const std::vector<BookFormat>& bookFormats();

// The kind of book `path` is by its extension (any letter case); nullptr for none.
const BookFormat* bookFormatOf(const QString& path);

// The file dialog's filters: one for each kind ("ASCII Text File (*.txt)"), then "All Books (...)"
// with every pattern.
QStringList bookFileFilters();

// The extensions for a sentence: ".txt, .rtf, .html, .htm, .pcgi or .epub".
QString bookExtensionsText();

// Every media type of the table, each once, in the table's order.
QStringList bookMimeTypes();

// What reading a book's text came to.
struct BookTextRead {
    enum class Outcome {
        Loaded,
        Failed,    // missing or unreadable file, not RTF when read as rich text
        TooLarge,  // a file of more than kBookFileLimit bytes: refused before it is read
    };
    Outcome outcome = Outcome::Failed;
    QString text;  // with Loaded: the book's text, every line break as CR LF
};

// Reads the text of the book file `path` as `kind`: plain text through the text decoding (byte-order
// mark, else UTF-8 when valid, else CP1252), rich text through the RTF reader. Only a regular file is
// read.
BookTextRead readBookText(const QString& path, FileKindValue kind);

// The converters of the table's markup and EPUB books, in the shape every converter has.
BookConversion ConvertFromHTML(const QString& OldFileName, const QString& NewFileName);
BookConversion convertEpubBook(const QString& epubPath, const QString& textPath);

}  // namespace tomelet
