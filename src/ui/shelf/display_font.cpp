#include "ui/shelf/display_font.h"

#include <QFontDatabase>
#include <QWidget>
#include <utility>

#include "core/shelf/book_list_file.h"
#include "core/shelf/rewrite_cycle.h"
#include "core/shell/files.h"
#include "core/shell/rounding.h"
#include "ui/base/reader_shell.h"
#include "ui/base/reader_texts.h"
#include "ui/shelf/book_list_access.h"

namespace tomelet {

DisplayFont::DisplayFont(ReaderShell& shell, std::function<void()> layOutAgain,
                         const std::array<QWidget*, 5>& controls)
    : m_shell(shell), m_layOutAgain(std::move(layOutAgain)), m_controls(controls) {}

void DisplayFont::apply(const QString& face, double size) {
    for (QWidget* w : m_controls) {
        QFont f = w->font();
        if (!face.isEmpty()) f.setFamily(face);
        if (size > 0) f.setPointSizeF(size);
        f.setItalic(w == m_controls[2]);
        w->setFont(f);
    }
}

void DisplayFont::SetUpPreferences() {
    ReaderState& state = m_shell.state();
    if (fileState(state.BookListFile) == FileState::Unreadable) {
        // Only a missing (or empty) Book.prf gets the default: one that cannot be read may hold a shelf.
        state.BookListUnreadable = true;
        m_shell.prompts().message(
            QStringLiteral("%1 cannot be read, so the bookshelf and the display font it holds are not "
                           "shown.\rThe reader will not write it until it is started again.")
                .arg(state.BookListFile),
            MessageButtons::Ok, kMessageTitle);
        return;
    }
    if (FileIsReadable(state.BookListFile)) {
        const auto lines = readTextLines(state.BookListFile);
        if (!lines) {
            // Readable a moment ago, yet the read failed: left alone all the same.
            markBookListUnreadable(m_shell);
            return;
        }
        // A file that is no shelf is left alone; the user is told when it is first refused.
        if (!readsAsShelf(*lines)) markBookListNotAShelf(m_shell, false);
        const auto font = fontLinesOf(*lines);
        if (!font) return;
        // A value that is no usable face or size (such as "Default") keeps the design font.
        if (!font->face.isEmpty() && QFontDatabase::families().contains(font->face, Qt::CaseInsensitive))
            apply(font->face, 0);
        bool ok = false;
        const double size = font->size.toDouble(&ok);
        if (ok && roundHalfEven(size) > 0 && size <= 1000) apply(QString(), size);
        return;
    }
    writeNewBookList();
}

void DisplayFont::writeNewBookList() {
    const ReaderState& state = m_shell.state();
    // Only a missing or empty Book.prf is written new.
    if (refuseUnreadableBookList(m_shell) || FileIsReadable(state.BookListFile)) return;
    const QFont f = m_controls[0]->font();
    const WriteResult write = replaceFileWithLines(state.BookListFile, state.TempFile,
                                                   newBookListLines(f.family(), f.pointSizeF()));
    if (write.failed) m_shell.tellWriteFailure(write);
}

void DisplayFont::SavePreferences() {
    const ReaderState& state = m_shell.state();
    if (refuseUnreadableBookList(m_shell)) return;
    const QFont f = m_controls[0]->font();
    bool notAShelf = false;
    // Written only when the font lines would change: a file that already holds the font (in any
    // spelling) keeps its bytes, and one that reads as no shelf is never rewritten.
    const RewriteResult result =
        rewriteFileLines(state.BookListFile, state.TempFile, [&](const QStringList& lines) {
            notAShelf = !readsAsShelf(lines);
            if (notAShelf || holdsFontLines(lines, f.family(), f.pointSizeF()))
                return std::optional<QStringList>();
            return std::optional<QStringList>(withFontLines(lines, f.family(), f.pointSizeF()));
        });
    if (notAShelf) markBookListNotAShelf(m_shell);
    // Missing here is anything not readable: writeNewBookList writes only where nothing is.
    if (result.outcome == RewriteOutcome::Missing)
        writeNewBookList();
    else if (result.outcome == RewriteOutcome::Failed)
        m_shell.tellWriteFailure(result.write);
}

void DisplayFont::ChangeUserFont() {
    const QFont current = m_controls[0]->font();
    const QString rememberedFace = current.family();
    const QString rememberedSize = formatFontSize(current.pointSizeF());
    // The dialog opens on the font in use, so that confirming it untouched changes nothing.
    QString face = current.family();
    double size = current.pointSizeF();
    m_shell.prompts().chooseFont(face, size);
    const bool faceChanged = !face.isEmpty() && face != rememberedFace;
    const bool sizeChanged = formatFontSize(size) != rememberedSize;
    if (!faceChanged && !sizeChanged) return;
    if (roundHalfEven(size) <= 0) return;
    apply(face, size);
    SavePreferences();
    if (m_shell.state().BookIsOpen) m_layOutAgain();
}

}  // namespace tomelet
