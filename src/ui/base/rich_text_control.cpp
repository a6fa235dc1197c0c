/*
 * Holds a book's text and translates the outcomes of readBookText into the control's own results.
 */
#include "ui/base/rich_text_control.h"

#include "core/opening/book_formats.h"

namespace tomelet {

// Hidden explicitly, since a child widget otherwise appears along with its parent.
RichTextControl::RichTextControl(QWidget* parent) : QWidget(parent) { hide(); }

RichTextControl::LoadResult RichTextControl::load(const QString& path, FileKindValue kind) {
    BookTextRead read = readBookText(path, kind);
    switch (read.outcome) {
        case BookTextRead::Outcome::Loaded:
            // The one branch that touches m_text.
            m_text = std::move(read.text);
            return LoadResult::Loaded;
        case BookTextRead::Outcome::TooLarge:
            return LoadResult::TooLarge;
        case BookTextRead::Outcome::Failed:
            break;
    }
    return LoadResult::Failed;
}

}  // namespace tomelet
