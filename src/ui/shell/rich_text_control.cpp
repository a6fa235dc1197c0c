/*
 * Reads a whole file into memory, then decodes the bytes as plain text or parses them as RTF, and
 * holds the resulting text.
 */
#include "ui/shell/rich_text_control.h"

#include <QFile>
#include <QFileInfo>

#include "core/opening/rtf_reader.h"
#include "core/opening/text_decoding.h"
#include "core/shell/reader_state.h"

namespace tomelet {

RichTextControl::RichTextControl(QWidget* parent) : QWidget(parent) { hide(); }

bool RichTextControl::loadFile(const QString& path, int kind) {
    QFile file(path);
    if (path.isEmpty() || QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;
    if (kind == PlainTextKind) {
        m_text = decodeText(bytes);
        return true;
    }
    // The parser fills a local string, so m_text changes only after the whole parse has succeeded.
    QString text;
    // An editor that saved the document with a UTF-8 byte-order mark still wrote RTF.
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    if (!rtfToPlainText(bom ? bytes.mid(3) : bytes, text)) return false;
    m_text = text;
    return true;
}

}  // namespace tomelet
