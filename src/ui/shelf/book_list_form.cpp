/*
 * Runs the bookshelf dialog: loads the reading list into ReaderState::BookTable, lists its titles
 * and turns a click, key or button into a path to open. A row of the list is also an index into
 * BookTable, so the two must be filled and shortened together. OfferBookList loads, fills and
 * shows the dialog; the handlers record the outcome in ListChoiceMade and ListDialogDone and hide
 * it, and OfferBookList then reads those flags. Unlisting a book and showing its summary are left
 * to the two callbacks.
 */
#include "ui/shelf/book_list_form.h"

#include <QCloseEvent>
#include <algorithm>

#include "core/shelf/book_list_file.h"
#include "core/shelf/shelf_files.h"
#include "core/shell/files.h"
#include "core/shell/reader_state.h"
#include "ui/base/dialog_window.h"
#include "ui/base/modal_form.h"
#include "ui/base/reader_shell.h"
#include "ui/base/reader_texts.h"
#include "ui/base/twips.h"
#include "ui/base/wrapping_button.h"
#include "ui/shelf/book_list_access.h"
#include "ui/shelf/book_list_box.h"

namespace tomelet {

BookListForm::BookListForm(ReaderShell& shell, QWidget* parent)
    : QDialog(parent), m_shell(shell), m_state(shell.state()) {
    buildUi();
}

void BookListForm::buildUi() {
    setObjectName(QStringLiteral("BookListForm"));
    setWindowTitle(QStringLiteral("Bookshelf"));
    setUpDialog(*this, 6735, 6495);

    m_bookList = new BookListBox(this);
    m_bookList->setObjectName(QStringLiteral("BookList"));
    m_bookList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_bookList->setSortingEnabled(false);
    m_bookList->setGeometry(0, 0, toPixels(6735), toPixels(5715));
    connect(m_bookList, &QListWidget::itemClicked, this, [this] { BookListClick(); });
    // A row counts as chosen once it is selected, by a click or the arrow keys. The list making a row
    // current without selecting it (as it does when it takes the focus) chooses nothing.
    connect(m_bookList, &QListWidget::itemSelectionChanged, this, [this] {
        if (selectedRow() >= 0) BookListClick();
    });
    connect(m_bookList, &QListWidget::itemDoubleClicked, this, [this] { BookListDblClick(); });

    // In the order of TitleButtonIndex: the same number picks the caption, the object name, the
    // place in m_titleButton and the case in TitleButtonClick.
    const char* captions[] = {"Open", "Summary Information", "Browse Drive", "Unlist a Book", "Cancel"};
    for (int i = OpenButton; i <= CancelButton; ++i) {
        auto* button = new WrappingButton(QString::fromLatin1(captions[i]), this);
        button->setObjectName(QStringLiteral("TitleButton%1").arg(i));
        // The buttons stand 1320 twips apart. The last, i = 4, starts at 5520 and ends at 6495,
        // which leaves the same 240 on the right of the 6735 wide form as on the left.
        setGeometryInTwips(*button, 240 + 1320 * i, 5880, 975, 495);
        connect(button, &QPushButton::clicked, this, [this, i] { TitleButtonClick(i); });
        m_titleButton[static_cast<size_t>(i)] = button;
    }
    // Until a row is chosen, Enter leaves the shelf; BookListClick then makes Open the default.
    m_titleButton[CancelButton]->setDefault(true);
}

// BookTable is replaced only by a file that was read as a shelf; each refusal keeps the entries
// read last. LastBookIndex is not changed here, so the caller has to set it from the count
// returned, as OfferBookList does.
int BookListForm::LoadBookListForm() {
    // Rows above LastBookIndex are no books.
    const auto keepLastShelf = [this] {
        // With LastBookIndex 2 and five entries, three are kept; with -1, none. The lower bound
        // matters because a negative number cast to size_t would be huge and cut nothing.
        const size_t shelved = static_cast<size_t>(std::max(m_state.LastBookIndex + 1, 0));
        if (m_state.BookTable.size() > shelved) m_state.BookTable.resize(shelved);
        return static_cast<int>(m_state.BookTable.size());
    };
    // A Book.prf that cannot be read is never replaced by a default: the shelf stays as read last.
    if (refuseUnreadableBookList(m_shell)) return keepLastShelf();
    BookListRead read = LoadBookList(m_state.BookListFile, m_state.TempFile);
    if (read.outcome == BookListRead::Outcome::Unreadable) {
        markBookListUnreadable(m_shell);
        return keepLastShelf();
    }
    if (read.outcome == BookListRead::Outcome::NotAShelf) {
        markBookListNotAShelf(m_shell);
        return keepLastShelf();
    }
    // A failed write is reported but does not stop the load: the entries that came with it are
    // still shown.
    if (read.write.failed) m_shell.tellWriteFailure(read.write);
    m_state.BookTable = std::move(read.entries);
    // Both checks go through BookTable, so they must follow the assignment above.
    tellIgnoredEntries();
    tellBorrowingEntries();
    return static_cast<int>(m_state.BookTable.size());
}

namespace {

// Cut for a message: a damaged entry may hold megabytes.
QString brief(const QString& text) {
    constexpr qsizetype kLength = 120;
    return text.size() <= kLength ? text : text.left(kLength) + QChar(0x2026);
}

}  // namespace

// Opens the preference file each entry names and lets otherBookOfPrf compare it with the entry's
// own path. An entry without a usable path, without a readable file or with no other book in that
// file is passed over in silence.
void BookListForm::tellBorrowingEntries() {
    QStringList lines;
    qsizetype more = 0;
    constexpr qsizetype kListed = 10;
    for (const BookEntry& entry : m_state.BookTable) {
        const QString prfPath = bookPrfPath(m_state.PrfDir, entry.prfName);
        if (prfPath.isEmpty()) continue;
        const QString key = entry.path + kEntrySeparator + entry.prfName;
        if (m_checkedBorrowing.contains(key)) continue;
        // Marked before the file is opened, so an entry whose file is missing now is not looked at
        // again by this form either.
        m_checkedBorrowing.insert(key);
        if (fileState(prfPath) != FileState::Readable) continue;
        const auto prfLines = readTextLines(prfPath);
        const auto other = prfLines ? otherBookOfPrf(*prfLines, entry.path) : std::nullopt;
        if (!other) continue;
        // With 13 such entries, ten are written out and the other three only counted, which gives
        // "and 3 more".
        if (lines.size() < kListed)
            lines.append(QStringLiteral("\"%1\" names %2, the file of %3")
                             .arg(brief(entry.title), brief(entry.prfName), brief(*other)));
        else
            ++more;
    }
    if (lines.isEmpty()) return;
    if (more > 0) lines.append(QStringLiteral("and %1 more").arg(more));
    // The "and N more" line cannot upset this count, as it only ever follows ten others.
    const bool one = lines.size() == 1;
    m_shell.prompts().message(
        QStringLiteral("%1 of the reading list name%2 the preference file of another book, so %3 "
                       "bookmark, notes and index words are neither read nor written:\r")
                .arg(one ? QStringLiteral("This entry") : QStringLiteral("These entries"),
                     one ? QStringLiteral("s") : QString(),
                     one ? QStringLiteral("its") : QStringLiteral("their")) +
            lines.join(u'\r'),
        MessageButtons::Ok, kMessageTitle);
}

void BookListForm::tellIgnoredEntries() {
    // Cut for the message: a damaged entry may hold megabytes.
    const auto brief = [](const QString& text) {
        constexpr qsizetype kLength = 120;
        return text.size() <= kLength ? text : text.left(kLength) + QChar(0x2026);
    };
    QStringList lines;
    for (const BookEntry& entry : m_state.BookTable) {
        if (isBookPrfName(entry.prfName)) continue;
        // The title is no part of the key: a renamed entry is not told again, but one that gets
        // another preference file name is.
        const QString key = entry.path + kEntrySeparator + entry.prfName;
        if (m_toldIgnored.contains(key)) continue;
        // Every entry found is marked, also those the message only counts: of 12, ten are named,
        // two fall under "and 2 more", and none comes up at the next load.
        m_toldIgnored.insert(key);
        lines.append(QStringLiteral("\"%1\" names \"%2\"").arg(brief(entry.title), brief(entry.prfName)));
    }
    if (lines.isEmpty()) return;
    constexpr qsizetype kListed = 10;
    if (lines.size() > kListed) {
        const qsizetype more = lines.size() - kListed;
        lines = lines.mid(0, kListed);
        lines.append(QStringLiteral("and %1 more").arg(more));
    }
    m_shell.prompts().message(
        QStringLiteral("%1 of the reading list name%2 no book preference file (\"BK\", a number and "
                       "\".PRF\"), so %3 bookmark, notes and index words are neither read nor "
                       "written:\r")
                .arg(lines.size() == 1 ? QStringLiteral("This entry") : QStringLiteral("These entries"),
                     lines.size() == 1 ? QStringLiteral("s") : QString(),
                     lines.size() == 1 ? QStringLiteral("its") : QStringLiteral("their")) +
            lines.join(u'\r'),
        MessageButtons::Ok, kMessageTitle);
}

QString BookListForm::OfferBookList() {
    const int count = LoadBookListForm();
    m_state.LastBookIndex = count - 1;
    m_titleButton[CancelButton]->setText(QStringLiteral("Cancel"));
    setRowButtonsEnabled(false);
    m_titleButton[CancelButton]->setDefault(true);
    // Signals are held back while the list is refilled: a selection change could otherwise run
    // BookListClick and undo the button states set just above.
    m_bookList->blockSignals(true);
    m_bookList->clear();
    for (int row = 0; row < count; ++row)
        m_bookList->addItem(m_state.BookTable[static_cast<size_t>(row)].title.trimmed());
    m_bookList->setCurrentRow(-1);
    m_bookList->clearSelection();
    m_bookList->blockSignals(false);
    ListChoiceMade = false;
    ListDialogDone = false;

    showModalByHand(*this, m_shell);

    // Both OpeningAFile and GetNewFileName have put the chosen path in CurrentFile. A browsed file
    // has no row here, so the selection could not give its path.
    if (ListChoiceMade) return m_state.CurrentFile;
    const int row = selectedRow();
    if (ListDialogDone && row >= 0) return m_state.BookTable[static_cast<size_t>(row)].path;
    return QString();
}

int BookListForm::selectedRow() const {
    const int row = m_bookList->currentRow();
    // Being current is not enough: the list can have a current row that is not selected, and that
    // one counts as no choice.
    if (row < 0 || !m_bookList->item(row) || !m_bookList->item(row)->isSelected()) return -1;
    // While a book is being unlisted, BookTable is already one entry shorter than the list, so the
    // last row may have no entry.
    if (static_cast<size_t>(row) >= m_state.BookTable.size()) return -1;
    return row;
}

void BookListForm::OpeningAFile() {
    const int row = selectedRow();
    if (row < 0) return;
    const QString path = m_state.BookTable[static_cast<size_t>(row)].path;
    if (!FileIsReadable(path)) {
        const auto answer = m_shell.prompts().message(
            QStringLiteral("The file ") + path + QStringLiteral(" seems to be missing.\rShall I delete it?"),
            MessageButtons::YesNo, kMessageTitle, MessageAnswer::No);
        // Takes the same way as the button while the row is still selected. The dialog stays up,
        // since no choice was made.
        if (answer == MessageAnswer::Yes) TitleButtonClick(UnlistButton);
        return;
    }
    m_state.CurrentBookNumber = row;
    m_shell.CloseCurrentBook(true);
    m_state.BookIsListed = true;
    m_state.BookIsOpen = true;
    m_state.CurrentFile = path;
    ListDialogDone = true;
    ListChoiceMade = true;
    hide();
}

// The reader's state changes only once the file has proved readable. An empty path returns without
// a word, an unreadable one with a message, and in both cases the shelf stays up.
bool BookListForm::GetNewFileName() {
    const QString path = m_shell.prompts().openFileName();
    if (path.isEmpty()) return false;
    if (FileIsReadable(path)) {
        m_state.CurrentFile = path;
        m_state.BookIsListed = false;
        hide();
        ListChoiceMade = true;
        m_shell.CloseCurrentBook(true);
        return true;
    }
    m_shell.prompts().message(kFileNotFound, MessageButtons::Ok, kMessageTitle);
    return false;
}

void BookListForm::TitleButtonClick(int index) {
    m_titleButton[CancelButton]->setText(QStringLiteral("Close"));
    // Cleared for every button; only opening or browsing to a book sets it again.
    ListChoiceMade = false;
    switch (index) {
        case OpenButton:
            OpeningAFile();
            break;
        case SummaryButton: {
            const int row = selectedRow();
            if (row < 0) break;
            // Disabled while the callback runs, so that no click can unlist a book and shift the
            // row number it was given.
            setEnabled(false);
            ViewSummaryInfo(row);
            setEnabled(true);
            activateWindow();
            break;
        }
        case BrowseButton: {
            const bool chosen = GetNewFileName();
            ListChoiceMade = chosen;
            ListDialogDone = chosen;
            break;
        }
        case UnlistButton:
            UnlistSelection();
            m_shell.EnableButtons();
            break;
        case CancelButton:
            endWithoutChoice();
            m_shell.EnableButtons();
            break;
        default:
            break;
    }
}

// A click on a new row gets here twice, through the selection change and the click itself, so what
// is done here must bear repeating.
void BookListForm::BookListClick() {
    setRowButtonsEnabled(true);
    m_titleButton[OpenButton]->setDefault(true);
}

void BookListForm::setRowButtonsEnabled(bool enabled) {
    for (TitleButtonIndex i : {OpenButton, SummaryButton, UnlistButton}) titleButton(i)->setEnabled(enabled);
}

// Taking out the current row can make the list select a neighbour, which runs BookListClick and
// turns the buttons on. So the selection is cleared after the removal, and the buttons are turned
// off last.
void BookListForm::removeRow(int row) {
    delete m_bookList->takeItem(row);
    m_bookList->clearSelection();
    m_bookList->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    setRowButtonsEnabled(false);
}

void BookListForm::BookListDblClick() { OpeningAFile(); }

void BookListForm::endWithoutChoice() {
    ListChoiceMade = false;
    // With both flags false, OfferBookList returns an empty path even if a row is still selected.
    ListDialogDone = false;
    hide();
}

void BookListForm::closeEvent(QCloseEvent* event) {
    // The window's close box leaves the shelf as "Cancel" does.
    if (isVisible()) {
        endWithoutChoice();
        m_shell.EnableButtons();
    }
    event->accept();
}

// QDialog::reject is not called: hiding the form ends it, and the outcome lies in the flags, not
// in a dialog result code.
void BookListForm::reject() {
    endWithoutChoice();
    m_shell.EnableButtons();
}

}  // namespace tomelet
