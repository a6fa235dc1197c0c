#pragma once

#include <QFont>
#include <QString>
#include <QTextBlock>
#include <memory>
#include <vector>

#include "core/pages/measuring_box.h"

class QPlainTextEdit;

namespace tomelet::testing {

// The measuring box done literally, for comparison: a real, hidden QPlainTextEdit whose viewport is
// `lineWidth` plus twice the document margin wide. Every change of the text is followed by
// setPlainText of the whole text, and lines are read off the edit's document, each block's layout
// forced first (a hidden edit lays its blocks out only when they are painted). Document positions
// are mapped back to the box's text, where CR LF is two characters. Lines are counted by the room
// they take in the edit, in lines of an empty line's height (a line holding characters of a taller
// fallback font counts for more). Slow, obviously right.
class PlainTextEditBox : public MeasuringBox {
public:
    // `lineWidth` is a whole number of pixels.
    PlainTextEditBox(const QFont& font, int lineWidth);
    ~PlainTextEditBox() override;

    void clear() override;
    void append(const QString& text) override;
    QString text() const override { return m_text; }
    int lineCount() override;
    bool hasMoreLinesThan(int lines) override;
    qsizetype lineStart(int line) override;
    QString takeFront(qsizetype count) override;

    QPlainTextEdit& edit() { return *m_edit; }
    // False once a block of the document was found not to hold the characters of the box's text it
    // was mapped to (setPlainText changed a character, or the mapping is wrong).
    bool faithful() const { return m_faithful; }

private:
    void reload();
    qsizetype linesFor(qreal height) const;
    qsizetype knownLines() const { return linesFor(m_tops.back()); }
    void layOutBeyond(qsizetype lines);

    std::unique_ptr<QPlainTextEdit> m_edit;
    QString m_text;
    bool m_loaded = false;
    bool m_faithful = true;
    qreal m_lineHeight = 1;
    // Starts of the lines read off the document; line i lies between heights m_tops[i] and m_tops[i + 1].
    std::vector<qsizetype> m_starts;
    std::vector<qreal> m_tops{0};
    QTextBlock m_nextBlock;
    qsizetype m_nextOffset = 0;
};

}  // namespace tomelet::testing
