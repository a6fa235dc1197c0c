#include "ui/opening/book_opening.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

#include "core/opening/path_names.h"
#include "ui/index/index_form.h"
#include "ui/pages/book_pages.h"
#include "ui/shelf/book_list_form.h"
#include "ui/shell/design_sizes.h"
#include "ui/shell/reader_shell.h"
#include "ui/shell/rich_text_control.h"

namespace tomelet {

namespace {
// The hourglass for as long as it lives.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
}  // namespace

void BookOpening::OpenAndLoadABook() {
    ReaderState& state = m_shell.state();
    const QString path = m_bookList.OfferBookList();
    if (path.isEmpty()) return;
    state.CurrentFile = path;
    const QString extension = FileExtension(path);
    if (extension == u"TXT") {
        state.FileKind = PlainTextKind;
    } else if (extension == u"RTF") {
        state.FileKind = RichTextKind;
    } else if (extension == u"HTML" || extension == u"HTM" || extension == u"PCGI") {
        // Markup books are turned into text before they open; until that conversion exists they
        // are refused with a message rather than shown with their tags.
        state.BookIsOpen = false;
        m_shell.prompts().message(QStringLiteral("Markup files cannot be opened yet: ") + GetShortName(path),
                                  MessageButtons::Ok, kMessageTitle);
        return;
    }
    const WaitCursor hourglass;
    m_shell.UpdateProcessLabel(QStringLiteral("Opening Book"));
    if (SuccessfullyOpenedFile(state.CurrentFile, state.FileKind)) {
        m_shell.DisableButtons();
        m_index.emptyLists();
        const BookEntry* book = state.BookIsListed ? state.bookAt(state.CurrentBookNumber) : nullptr;
        m_shell.ModifyUserInterface(ChangeWhat::NameInCaption,
                                    book && !book->title.isEmpty() ? book->title.trimmed() : state.CurrentFile);
        m_shell.UpdateProcessLabel(QStringLiteral("Formatting pages"));
        m_pages.LoadPageArray();
        if (m_shell.hasEnded()) return;
        if (state.BookIsListed) {
            state.IndexButtonFlag = false;
            m_shell.UpdateProcessLabel(QStringLiteral("Loading index"));
            m_index.LoadPreviousIndex();
            if (m_shell.hasEnded()) return;
            if (state.PageCount > 2) m_shell.setButtonEnabled(ToolbarButton::Index, true);
        } else {
            state.IndexButtonFlag = true;
        }
    } else {
        // The shelf marked the book open before it was loaded; nothing is open after a failed load.
        state.BookIsOpen = false;
        m_shell.EnableButtons();
    }
    m_shell.UpdateProcessLabel(QString());
}

bool BookOpening::SuccessfullyOpenedFile(const QString& path, int fileType) {
    QCoreApplication::processEvents();
    if (!m_rtfPage.loadFile(path, fileType)) return false;
    m_shell.state().BookIsOpen = true;
    return true;
}

}  // namespace tomelet

namespace tomelet {

void BookOpening::ModifyUserInterface(ChangeWhat changeWhat, const QString& incomingValue) {
    const ReaderState& state = m_shell.state();
    if (changeWhat == ChangeWhat::NameInCaption) {
        const QString name = (incomingValue == state.CurrentFile) ? GetShortName(incomingValue) : incomingValue;
        m_shell.mainForm().setWindowTitle(kProgramCaption + QStringLiteral(" - ") + name);
    } else if (changeWhat == ChangeWhat::ResetAfterClose) {
        m_pages.clearDisplay();
        m_shell.mainForm().setWindowTitle(kProgramCaption);
        m_shell.EnableButtons();
    }
}

}  // namespace tomelet
