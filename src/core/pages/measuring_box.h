#pragma once

#include <QString>

namespace tomelet {

// The hidden text box the layout engine pours text into. Its lines are the lines a visible page box
// shows: the text is broken at every line break (CR LF counts as one break, a lone CR or LF as one
// too) and wrapped at word boundaries to the box's inner width, a word wider than the box broken
// inside. Text that ends with a line break has one more, empty, line after it; an empty box has one
// line. Lines are numbered from 0 and offsets count characters of the box's text, CR LF as two.
class MeasuringBox {
public:
    virtual ~MeasuringBox() = default;

    // Empties the box.
    virtual void clear() = 0;
    // Appends text at the end of the box.
    virtual void append(const QString& text) = 0;
    // The box's whole text.
    virtual QString text() const = 0;
    // The number of lines the box shows.
    virtual int lineCount() = 0;
    // True when the box shows more than `lines` lines. Same answer as lineCount() > lines, but a box
    // may answer it without laying out all of its text.
    virtual bool hasMoreLinesThan(int lines) { return lineCount() > lines; }
    // Offset of the first character of line `line` (0 <= line < lineCount()).
    virtual qsizetype lineStart(int line) = 0;
    // Removes the first `count` characters and returns them. `count` is always the start of a line.
    virtual QString takeFront(qsizetype count) = 0;
    // The same, appending them to `into`: a box may spare the copy in between.
    virtual void takeFrontInto(qsizetype count, QString& into) { into += takeFront(count); }
};

}  // namespace tomelet
