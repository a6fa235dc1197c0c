#pragma once

#include <QByteArray>
#include <QString>

namespace tomelet {

// Plain text of an RTF document. Returns false (and leaves `out` empty) when the data is not RTF at
// all: it does not begin, after optional blanks and line breaks, with "{\rtf". Otherwise returns true
// with whatever text could be recovered, also from truncated or damaged input; the reading stops
// where the outermost group closes.
//
// What the text holds:
// - Body text only. Font, colour and style tables, document information, pictures, objects' data,
//   headers and footers, footnotes, field instructions (a field's result is kept), "\*" destinations,
//   hidden text (\v) and text for readers that know no nested tables are left out. \bin data is
//   skipped by its count.
// - \'hh bytes and raw 8-bit bytes in the code page of the current font (its \cpgN, else its
//   \fcharsetN), else of the document (\ansicpgN, \mac, \pc, \pca; CP1252 when none is given);
//   double-byte pages (932, 936, 949, 950, ...) and UTF-8 included.
// - \uN as that UTF-16 unit (negative N counts from 65536), its \ucN fallback skipped. The fallback is
//   counted in characters (a \'hh or an escaped character is one); a brace or a control word ends it.
// - Every line break as CR LF: \par, \line, \sect, \page, \column, \row and backslash-newline. Raw line
//   breaks in the file are not text.
// - Tables: the cells of a row are separated by one TAB each (an empty cell leaves its TAB), and a row
//   ends with CR LF (no TAB before it). A nested table is flattened into the cell that holds it: its
//   cells and rows are separated by TAB as well. A paragraph break inside a cell is a line break.
// - \tab and a raw TAB as TAB; the named characters (\emdash, \endash, \emspace, \enspace, \qmspace,
//   \bullet, \lquote, \rquote, \ldblquote, \rdblquote, \zwj, \zwnj, \ltrmark, \rtlmark) as their
//   Unicode characters; \~ as U+00A0, \- as U+00AD, \_ as U+2011.
// The reading takes time linear in the size of the input and keeps no recursion: groups nested
// deeper than a fixed limit (far beyond what real documents use) are skipped.
bool rtfToPlainText(const QByteArray& rtf, QString& out);

}  // namespace tomelet
