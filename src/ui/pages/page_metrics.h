#pragma once

#include <QFont>
#include <QtGlobal>

#include "ui/pages/text_layout_box.h"

class QPlainTextEdit;

namespace tomelet {

// The width of the lines of a page box: its width less its frame on each side (the viewport of a box
// without scroll bars) less the document margin on each side. Read from the box's own size, so it
// holds for a hidden box whose viewport has not been placed yet.
qreal pageLineWidth(const QPlainTextEdit& box);

// The font the measuring box lays out with: the italic face it is given, unless that face is
// narrower than the upright face of the visible pages for some common character. Then a line
// measured in italic could need more room upright, and a page could overflow its visible box, so
// the box measures with the upright face instead.
QFont measuringFont(const QFont& italicBoxFont, const QFont& uprightPageFont);

// How far apart the lines of `box` stand, in lines' room: its PageBox's line spacing, 1 for another edit.
qreal pageLineSpacing(const QPlainTextEdit& box);

// The measuring box of a layout for the page boxes: in the measuring box's font (measuringFont
// against the upright font of the visible `page`), to `measuringBox`'s line width, with its document's
// text option (wrap mode, tab stops, alignment) and margin, which are those of the visible pages, and
// the line spacing of `page`. Its lines are laid out by QTextLayout line by line unless told to break
// from the words' advances.
TextLayoutBox pageMeasuringBox(const QPlainTextEdit& measuringBox, const QPlainTextEdit& page,
                               TextLayoutBox::Breaking breaking = TextLayoutBox::Breaking::EveryLine);

// The line budget of a page for the visible page box `page`: the page's height in lines of
// `labelLineHeight` (the height of a one-line label in the display font), rounded, less the four
// lines kept free; but never more than the box really shows. A page takes its budget plus three
// lines (the leading line break, the gap and the footer; one more when its last line ends at a line
// break), and the box shows lines in its viewport less the document margin above and below and one
// pixel. Lines of a box whose lines are spaced wider count for as much more. Never less than two.
int pageLineBudget(const QPlainTextEdit& page, int labelLineHeight);

}  // namespace tomelet
