#pragma once

#include <QString>
#include <QWidget>

namespace tomelet {

// The hidden control that loads a book file and holds its plain text: RTF through our own reader,
// plain text through the text decoding. It is never shown; its size follows a page's.
class RichTextControl : public QWidget {
    Q_OBJECT
public:
    explicit RichTextControl(QWidget* parent = nullptr);

    // Loads `path` as `kind` (0 rich text, 1 plain text). On failure (missing or unreadable file,
    // not RTF when loaded as rich text) returns false and keeps the text it held.
    bool loadFile(const QString& path, int kind);
    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

private:
    QString m_text;
};

}  // namespace tomelet
