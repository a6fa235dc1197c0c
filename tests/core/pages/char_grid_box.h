#pragma once

#include <QString>
#include <vector>

#include "core/pages/measuring_box.h"

namespace tomelet::testing {

// A measuring box for logic tests: every character is one cell wide and a line holds `width` cells.
// Lines break after the last blank that fits, or inside a word longer than a line; CR LF, CR and LF
// each end a line. It recomputes everything on every question: slow, obviously right.
class CharGridBox : public MeasuringBox {
public:
    explicit CharGridBox(int width) : m_width(width) {}

    void clear() override { m_text.clear(); }
    void append(const QString& text) override { m_text += text; }
    QString text() const override { return m_text; }
    int lineCount() override { return static_cast<int>(starts().size()); }
    qsizetype lineStart(int line) override { return starts().at(static_cast<size_t>(line)); }
    QString takeFront(qsizetype count) override {
        QString front = m_text.left(count);
        m_text.remove(0, count);
        return front;
    }

    std::vector<qsizetype> starts() const {
        std::vector<qsizetype> result{0};
        const qsizetype n = m_text.size();
        qsizetype lineBegin = 0;
        qsizetype i = 0;
        qsizetype lastBlank = -1;
        while (i < n) {
            const QChar c = m_text[i];
            if (c == u'\r' || c == u'\n') {
                i += (c == u'\r' && i + 1 < n && m_text[i + 1] == u'\n') ? 2 : 1;
                result.push_back(i);
                lineBegin = i;
                lastBlank = -1;
                continue;
            }
            if (c == u' ') {
                lastBlank = i;
                ++i;
                continue;  // blanks hang past the end of a line
            }
            if (i - lineBegin >= m_width) {
                // Break after the last blank of this line, or inside the word.
                const qsizetype breakAt = (lastBlank >= lineBegin) ? lastBlank + 1 : i;
                result.push_back(breakAt);
                lineBegin = breakAt;
                lastBlank = -1;
                i = breakAt;
                continue;
            }
            ++i;
        }
        return result;
    }

private:
    int m_width;
    QString m_text;
};

}  // namespace tomelet::testing
