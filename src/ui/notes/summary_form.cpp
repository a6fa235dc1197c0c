#include "ui/notes/summary_form.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <limits>

#include "core/notes/notes_block.h"
#include "core/notes/summary_file.h"
#include "core/shelf/book_list_file.h"
#include "core/shelf/book_prf_file.h"
#include "core/shelf/shelf_files.h"
#include "core/shell/files.h"
#include "ui/base/dialog_window.h"
#include "ui/base/modal_form.h"
#include "ui/base/reader_shell.h"
#include "ui/base/reader_texts.h"
#include "ui/base/twips.h"
#include "ui/shelf/book_list_access.h"

namespace tomelet {

SummaryForm::SummaryForm(ReaderShell& shell, QWidget& bookshelf, QWidget* parent)
    : QDialog(parent), m_shell(shell), m_bookshelf(bookshelf) {
    buildUi();
}

void SummaryForm::buildUi() {
    setObjectName(QStringLiteral("SummaryForm"));
    setWindowTitle(QStringLiteral("Notes on this Book"));
    setUpDialog(*this, 5775, 6030);

    addLabel("Label1", "Title:", 120, 120, 735, 255);
    m_titleText = addLineEdit("TitleText", 120, 360, 5535, 285);
    addLabel("Label2", "Author:", 120, 720, 735, 255);
    m_authorText = addLineEdit("AuthorText", 120, 960, 5535, 285);
    addLabel("Label3", "Notes:", 120, 1320, 735, 255);
    m_selectionLabel = addLabel("SelectionLabel", "", 5160, 1320, 495, 375);
    m_selectionLabel->hide();
    m_noteText = new QPlainTextEdit(this);
    m_noteText->setObjectName(QStringLiteral("NoteText"));
    setGeometryInTwips(*m_noteText, 120, 1560, 5535, 3615);
    m_noteText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_noteText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_noteText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab and Shift+Tab move the focus, as in every dialog; a note holds no tab typed by mistake.
    m_noteText->setTabChangesFocus(true);
    m_okButton = addButton("OKButton", "OK", 2520, 5400, 855, 495);
    m_saveButton = addButton("SaveButton", "Save", 4560, 5400, 855, 495);
    m_saveButton->hide();
    m_bookmarkCheck = new QCheckBox(QStringLiteral("Clear Bookmark"), this);
    m_bookmarkCheck->setObjectName(QStringLiteral("BookmarkCheck"));
    setGeometryInTwips(*m_bookmarkCheck, 360, 5520, 1695, 255);
    // The font of the book when it was listed: below the visible area, never shown, carried through a save.
    addLabel("Label4", "Font:", 120, 6240, 495, 255)->hide();
    m_fontNameText = addLineEdit("FontNameText", 600, 6240, 2655, 285);
    QLabel* label5 = addLabel("Label5", "Font Size:", 1680, 6600, 855, 255);
    label5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label5->hide();
    m_fontSizeText = addLineEdit("FontSizeText", 2640, 6600, 615, 285);
    for (QLineEdit* hidden : {m_fontNameText, m_fontSizeText}) {
        hidden->setEnabled(false);
        hidden->hide();
    }
    // Never connected: the book's font is only carried through a save, never chosen in this form.
    addButton("FontButton", "Change Font", 120, 6600, 1455, 255)->hide();
    m_okButton->setDefault(true);

    for (QWidget* box : {static_cast<QWidget*>(m_titleText), static_cast<QWidget*>(m_authorText),
                         static_cast<QWidget*>(m_noteText)})
        box->installEventFilter(this);
    // A line break cannot stand in a one-line field: one pasted there becomes a blank.
    for (QLineEdit* line : {m_titleText, m_authorText}) {
        connect(line, &QLineEdit::textChanged, this, [line](const QString& text) {
            if (!text.contains(u'\r') && !text.contains(u'\n')) return;
            const int at = line->cursorPosition();
            line->setText(oneLine(text));
            line->setCursorPosition(at);
        });
        // An edit made without a key (pasting with the mouse) is an edit all the same.
        connect(line, &QLineEdit::textEdited, this, [this] { enterEditMode(); });
    }
    connect(m_noteText, &QPlainTextEdit::textChanged, this, [this] {
        if (isVisible()) enterEditMode();
    });
    connect(m_bookmarkCheck, &QCheckBox::clicked, this, &SummaryForm::BookmarkCheckClick);
    connect(m_okButton, &QPushButton::clicked, this, &SummaryForm::OKButtonClick);
    connect(m_saveButton, &QPushButton::clicked, this, &SummaryForm::SaveButtonClick);
}

QLabel* SummaryForm::addLabel(const char* name, const char* caption, int left, int top, int width,
                              int height) {
    auto* label = new QLabel(QString::fromLatin1(caption), this);
    label->setObjectName(QString::fromLatin1(name));
    setGeometryInTwips(*label, left, top, width, height);
    return label;
}

QLineEdit* SummaryForm::addLineEdit(const char* name, int left, int top, int width, int height) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    // A line edit cuts its text at 32,767 characters by default: a longer title or author read from
    // the preference file would be saved cut.
    edit->setMaxLength(std::numeric_limits<int>::max());
    setGeometryInTwips(*edit, left, top, width, height);
    return edit;
}

QPushButton* SummaryForm::addButton(const char* name, const char* caption, int left, int top, int width,
                                    int height) {
    auto* button = new QPushButton(QString::fromLatin1(caption), this);
    button->setObjectName(QString::fromLatin1(name));
    setGeometryInTwips(*button, left, top, width, height);
    // The default button is set by the form's mode alone, not by the focus.
    button->setAutoDefault(false);
    return button;
}

void SummaryForm::ViewSummaryInfo(int ArrayPosition) {
    const ReaderState& state = m_shell.state();
    const BookEntry* book = state.bookAt(ArrayPosition);
    if (!book) return;
    m_selectionLabel->setText(QString::number(ArrayPosition));
    const QString prfPath = rowPrfPath(state.PrfDir, *book);
    const auto lines = FileIsReadable(prfPath) ? readTextLines(prfPath) : std::nullopt;
    if (!lines) {
        tell(kMissingPrf);
        return;
    }
    // What an incomplete file holds is still shown; saving it is refused.
    if (!notesBlockOf(*lines))
        tell(QStringLiteral("The preference file %1 is incomplete: the notes can be read but not saved.")
                 .arg(prfPath));
    const SummaryInfo info = readSummary(*lines);
    m_titleText->setText(info.title);
    m_authorText->setText(info.author);
    m_fontNameText->setText(info.fontFace);
    m_fontSizeText->setText(info.fontSize);
    const bool noBookmark = info.bookmark <= 1;
    m_bookmarkCheck->setChecked(noBookmark);
    m_bookmarkCheck->setVisible(!noBookmark);
    m_noteText->setPlainText(info.notes);
    m_titleText->setFocus();

    m_bookshelf.setEnabled(false);
    showModalByHand(*this, m_shell, &m_bookshelf);
    m_bookshelf.setEnabled(true);
}

bool SummaryForm::eventFilter(QObject* watched, QEvent* event) {
    // Enter presses the default button and Escape cancels: in view mode they close the form as OK
    // does, writing nothing. Every other key, also one that changes nothing, switches to edit mode.
    // (A line break typed into the notes is an edit all the same: the text changes.)
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape) TextKeyDown();
    }
    return QDialog::eventFilter(watched, event);
}

void SummaryForm::TextKeyDown() { enterEditMode(); }

void SummaryForm::enterEditMode() {
    if (m_saveButton->isVisible() || !isVisible()) return;
    m_saveButton->show();
    m_saveButton->setDefault(true);
    m_okButton->setText(QStringLiteral("Cancel"));
}

void SummaryForm::BookmarkCheckClick() {
    if (!isVisible()) return;
    QCoreApplication::processEvents();
    enterEditMode();
    if (m_bookmarkCheck->isChecked()) tell(QStringLiteral("This will reset your bookmark."));
}

void SummaryForm::OKButtonClick() {
    hide();
    m_saveButton->hide();
    m_titleText->clear();
    m_authorText->clear();
    m_noteText->clear();
    m_okButton->setDefault(true);
    m_okButton->setText(QStringLiteral("OK"));
}

void SummaryForm::Terminate() { OKButtonClick(); }

void SummaryForm::reject() { OKButtonClick(); }

void SummaryForm::closeEvent(QCloseEvent* event) {
    if (isVisible()) Terminate();
    event->accept();
}

void SummaryForm::SaveButtonClick() {
    ReaderState& state = m_shell.state();
    bool isNumber = false;
    const int row = m_selectionLabel->text().toInt(&isNumber);
    const BookEntry* book = isNumber ? state.bookAt(row) : nullptr;
    if (!book) {
        tell(kMissingPrf);
        return;
    }
    const QString title = oneLine(m_titleText->text());
    SummaryEdit edit;
    edit.title = title;
    edit.author = oneLine(m_authorText->text());
    edit.fontFace = m_fontNameText->text();
    edit.fontSize = m_fontSizeText->text();
    edit.clearBookmark = m_bookmarkCheck->isChecked();
    edit.notes = m_noteText->toPlainText();
    const QString prfPath = rowPrfPath(state.PrfDir, *book);
    if (prfPath.isEmpty()) {
        tell(kMissingPrf);
        return;
    }
    // Book.prf must be there to take the new title; one that cannot be read is left alone.
    if (refuseUnreadableBookList(
            m_shell,
            QStringLiteral("%1 cannot be read, so the notes were not saved.").arg(state.BookListFile)))
        return;
    const BookEntry saved{book->path, title, book->prfName};
    const SummarySave save = saveSummary(prfPath, state.BookListFile, state.TempFile, row, saved, edit);
    // Whatever was not saved stays on the form, so that nothing typed is lost.
    switch (save.outcome) {
        case SummarySaveOutcome::Saved:
            break;
        case SummarySaveOutcome::Missing:
            tell(kMissingPrf);
            return;
        case SummarySaveOutcome::Damaged:
            tell(QStringLiteral("The preference file %1 is incomplete: the notes were not saved.")
                     .arg(prfPath));
            return;
        case SummarySaveOutcome::NoteRefused:
            tell(QStringLiteral("A line of the notes may not read \"%1\": the preference file marks its "
                                "parts with that line. The notes were not saved.")
                     .arg(unstorableNoteLine(edit.notes).value_or(QString())));
            return;
        case SummarySaveOutcome::ListUnreadable:
            markBookListUnreadable(m_shell);
            return;
        case SummarySaveOutcome::ListChanged:
            tell(QStringLiteral("%1 has changed since the bookshelf was shown: it no longer lists this "
                                "book where it did. The notes were not saved.\rClose the bookshelf and "
                                "open it again to see the reading list as it is now.")
                     .arg(state.BookListFile));
            return;
        case SummarySaveOutcome::Failed:
            m_shell.tellWriteFailure(save.write);
            return;
    }
    state.BookTable[static_cast<size_t>(row)] = shelfEntry(saved.path, saved.title, saved.prfName);
    // The caption names the open book: the notes of another book leave it alone.
    if (state.BookIsOpen && state.BookIsListed && state.CurrentBookNumber == row)
        m_shell.ModifyUserInterface(ChangeWhat::NameInCaption, shownTitle(title));
    OKButtonClick();
}

void SummaryForm::tell(const QString& text) {
    m_shell.prompts().message(text, MessageButtons::Ok, kMessageTitle);
}

}  // namespace tomelet
