#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "core/shell/text_lines.h"

namespace tomelet {

// The marker lines of Book.prf and of the book preference files.
inline const QString kBooksInList = QStringLiteral("Books in list:");
inline const QString kEndOfBookList = QStringLiteral("End of book list.");
inline const QString kNotesStart = QStringLiteral("Notes:");
inline const QString kNotesEnd = QStringLiteral("Notes End:");
inline const QString kIndexWords = QStringLiteral("Index words:");
inline const QString kIndexEnd = QStringLiteral("Index End:");

// True when the whole line equals `marker` in any letter case. The line is not trimmed: " Notes:" is
// no marker.
bool isMarker(const QString& line, const QString& marker);

// True when the line is any of the six marker lines.
bool isAnyMarker(const QString& line);

// The index of the first line at or after `from` that is `marker`, -1 when there is none.
qsizetype findMarker(const QStringList& lines, const QString& marker, qsizetype from = 0);

// The index of the first line that is any marker line, lines.size() when there is none.
qsizetype firstMarkerLine(const QStringList& lines);

// The value of a key line: the text after its first "=", blanks at both ends removed. A line without
// "=" yields the whole line, trimmed, so that a value read by position survives a rewrite under its key.
QString keyLineValue(const QString& line);

// The key of a key line: the text before its first "=", trimmed. A line without "=" has no key.
std::optional<QString> keyOfLine(const QString& line);

}  // namespace tomelet
