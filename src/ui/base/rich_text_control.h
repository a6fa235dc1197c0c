#pragma once

#include <QString>
#include <QWidget>

#include "core/shell/reader_state.h"

namespace tomelet {

// The hidden control that loads a book file and holds its plain text: RTF through our own reader,
// plain text through the text decoding. It is never shown; its size follows a page's.
class RichTextControl : public QWidget {
    Q_OBJECT
public:
    explicit RichTextControl(QWidget* parent = nullptr);

    enum class LoadResult {
        Loaded,
        Failed,    // missing or unreadable file, not RTF when loaded as rich text
        TooLarge,  // a file of more than kBookFileLimit bytes: refused before it is read
    };
    // Loads `path` as `kind` (readBookText). On failure keeps the text it held.
    LoadResult load(const QString& path, FileKindValue kind);
    // load() answered as "loaded or not".
    bool loadFile(const QString& path, FileKindValue kind) { return load(path, kind) == LoadResult::Loaded; }
    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

private:
    QString m_text;
};

}  // namespace tomelet
