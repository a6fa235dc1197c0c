#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tomelet {

inline const QString kBooksInList = QStringLiteral("Books in list:");
inline const QString kEndOfBookList = QStringLiteral("End of book list.");

// The value of a key line: the text after its first "=", blanks around it removed. A line without
// "=" has an empty value.
QString keyLineValue(const QString& line);

// A font size in its shortest decimal form, as a single-precision number: 8.25, 12, 9.75.
QString formatFontSize(double size);

// The display font as Book.prf records it in its first two lines.
struct DisplayFontLines {
    QString face;
    QString size;  // the value of line 2, unparsed; empty when there is no line 2
};

// The font lines of Book.prf, nullopt when the file has no line at all.
std::optional<DisplayFontLines> fontLinesOf(const QStringList& lines);

// A new Book.prf: the given font and an empty bookshelf.
QStringList newBookListLines(const QString& face, double size);

// `lines` with their first two lines replaced by the given font; every other line kept as it is.
// A file with fewer than two lines gets the font lines and, when it had no list, an empty one.
QStringList withFontLines(const QStringList& lines, const QString& face, double size);

}  // namespace tomelet
