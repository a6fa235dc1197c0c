#include "ui/base/rich_text_control.h"

#include "core/opening/book_file_size.h"
#include "core/opening/rtf_reader.h"
#include "core/shell/files.h"
#include "core/shell/reader_state.h"
#include "core/shell/text_decoding.h"

namespace tomelet {

RichTextControl::RichTextControl(QWidget* parent) : QWidget(parent) { hide(); }

RichTextControl::LoadResult RichTextControl::load(const QString& path, int kind) {
    // A file far beyond any book would take many times its size in memory: it is not read at all.
    if (bookFileTooLarge(path)) return LoadResult::TooLarge;
    // Only a regular file is read: a FIFO would block the window, a device would never end.
    const std::optional<QByteArray> read = readRegularFile(path);
    if (!read) return LoadResult::Failed;
    const QByteArray& bytes = *read;
    if (kind == PlainTextKind) {
        m_text = decodeText(bytes);
        return LoadResult::Loaded;
    }
    QString text;
    // An editor that saved the document with a UTF-8 byte-order mark still wrote RTF.
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    if (!rtfToPlainText(bom ? bytes.mid(3) : bytes, text)) return LoadResult::Failed;
    m_text = text;
    return LoadResult::Loaded;
}

}  // namespace tomelet
