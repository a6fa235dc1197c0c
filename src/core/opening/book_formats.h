#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <vector>

#include "core/opening/book_conversion.h"
#include "core/shell/files.h"
#include "core/shell/reader_state.h"
#include "core/shell/text_decoding.h"

// The kinds of book file the reader opens, in one table: what the file dialog, the command line's help
// and the desktop entry say of them, and how the reader comes to the text of each. A new kind of book
// is one converter (a file of its own) and one row of that table (bookFormats in book_formats.cpp).

namespace tomelet {

// Converts the book file `bookPath` into the text file `textPath` (or a free numbered name beside it,
// which the result names).
using BookConverter = BookConversion (*)(const QString& bookPath, const QString& textPath);

// One kind of book file.
struct BookFormat {
    QString extension;       // what the file's name ends with after a dot, in capitals: "TXT", "FB2.ZIP"
    QString description;     // its name in the file dialog: "ASCII Text File"
    QStringList mimeTypes;   // the media types the desktop entry offers the reader for it
    FileKindValue textKind;  // how its text (or that of the text file it is converted into) is read
    BookConverter convert;   // nullptr: the file is read as it is; else it is converted first

    // The dialog's pattern for it: "*.txt" (the dialog matches without regard to letter case).
    QString pattern() const { return QStringLiteral("*.") + extension.toLower(); }
};

// Every kind of book, in the order of the file dialog's filters.
const std::vector<BookFormat>& bookFormats();

// The kind of book `path` is by its extension (any letter case; the longest one the name ends with,
// so that "a.fb2.zip" is an FB2 book in an archive, and a name without a dot a text file); nullptr
// for none.
const BookFormat* bookFormatOf(const QString& path);

// The text file of the book directory `bookDir` (ending in "/") the book `bookPath` of `format` is
// converted into: its name without the format's extension, and ".txt" ("a.fb2.zip" gives "a.txt").
QString convertedBookTextPath(const BookFormat& format, const QString& bookPath, const QString& bookDir);

// True when `start`, the first bytes of a file, reads as text: decoded as a plain-text book is, it
// holds no NUL character.
bool bytesReadAsText(const QByteArray& start);

// How the reader takes the file `path`.
struct BookKind {
    const BookFormat* format = nullptr;  // nullptr: the file is refused
    QString refusal;                     // why, in words for the user that name the file
};

// The kind of the file `path`: that of its extension; for a file whose extension names no kind of
// book, plain text (the TXT row) when its first 64 KiB read as text (bytesReadAsText), else a
// refusal that names the file and the kinds the reader opens. Only a regular file is looked into.
BookKind bookKindOf(const QString& path);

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
// read. Runs in any thread. When `stop` is given and turns true (another thread sets it) the reading
// ends early as Failed.
// A plain-text book tells `beginning` the start of its text as soon as it is decoded (decodeText).
BookTextRead readBookText(const QString& path, FileKindValue kind, const std::atomic<bool>* stop = nullptr,
                          const TextBeginning* beginning = nullptr);

// The converters of the table's markup and EPUB books, in the shape every converter has.
BookConversion ConvertFromHTML(const QString& OldFileName, const QString& NewFileName);
BookConversion convertEpubBook(const QString& epubPath, const QString& textPath);

}  // namespace tomelet
