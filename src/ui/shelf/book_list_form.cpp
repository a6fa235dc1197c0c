#include "ui/shelf/book_list_form.h"

#include <QCloseEvent>
#include <QCoreApplication>

#include "core/shelf/book_list_file.h"
#include "core/shell/files.h"
#include "core/shell/reader_state.h"
#include "ui/shell/book_main.h"
#include "ui/shell/twips.h"
#include "ui/shell/wrapping_button.h"

namespace tomelet {

namespace {
const QString kTitle = QStringLiteral("Tomelet");
}

BookListForm::BookListForm(BookMain& main, ReaderState& state, QWidget* parent)
    : QDialog(parent), m_main(main), m_state(state) {
    setObjectName(QStringLiteral("BookListForm"));
    setWindowTitle(QStringLiteral("Bookshelf"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setFixedSize(toPixels(6735), toPixels(6495));
    // The dialog's controls use the design size, which its narrow buttons are made for.
    QFont small = font();
    small.setPointSizeF(BookMain::kDesignSize);
    setFont(small);

    m_bookList = new QListWidget(this);
    m_bookList->setObjectName(QStringLiteral("BookList"));
    m_bookList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_bookList->setSortingEnabled(false);
    m_bookList->setGeometry(0, 0, toPixels(6735), toPixels(5715));
    connect(m_bookList, &QListWidget::itemClicked, this, [this] { BookListClick(); });
    connect(m_bookList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) BookListClick();  // choosing a row with the keys counts as a click
    });
    connect(m_bookList, &QListWidget::itemDoubleClicked, this, [this] { BookListDblClick(); });

    const char* captions[] = {"Open", "Summary Information", "Browse Drive", "Unlist a Book", "Cancel"};
    for (int i = 0; i < 5; ++i) {
        auto* button = new WrappingButton(QString::fromLatin1(captions[i]), this);
        button->setObjectName(QStringLiteral("TitleButton%1").arg(i));
        button->setGeometry(toPixels(240 + 1320 * i), toPixels(5880), toPixels(975), toPixels(495));
        connect(button, &QPushButton::clicked, this, [this, i] { TitleButtonClick(i); });
        m_titleButton[static_cast<size_t>(i)] = button;
    }
    m_titleButton[4]->setDefault(true);
}

int BookListForm::LoadBookListForm() {
    QString error;
    m_state.BookTable = LoadBookList(m_state.BookListFile, m_state.TempFile, &error);
    if (!error.isEmpty())
        m_main.tellWriteFailure(m_state.BookListFile, error);
    return static_cast<int>(m_state.BookTable.size());
}

QString BookListForm::OfferBookList() {
    const int count = LoadBookListForm();
    m_state.LastBookIndex = count - 1;
    m_titleButton[4]->setText(QStringLiteral("Cancel"));
    for (int i : {0, 1, 3}) m_titleButton[static_cast<size_t>(i)]->setEnabled(false);
    m_bookList->blockSignals(true);
    m_bookList->clear();
    for (int row = 0; row < count; ++row)
        m_bookList->addItem(m_state.BookTable[static_cast<size_t>(row)].title.trimmed());
    m_bookList->setCurrentRow(-1);
    m_bookList->clearSelection();
    m_bookList->blockSignals(false);
    m_state.ListChoiceMade = false;
    m_state.ListDialogDone = false;

    BookMain::CenterForm(*this);
    m_main.setEnabled(false);
    show();
    raise();
    activateWindow();
    while (isVisible() && !m_main.hasEnded()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    m_main.setEnabled(true);
    m_main.activateWindow();
    m_main.setFocus();
    if (!m_main.hasEnded()) m_main.show();

    if (m_state.ListChoiceMade) return m_state.CurrentFile;
    const int row = selectedRow();
    if (m_state.ListDialogDone && row >= 0) return m_state.BookTable[static_cast<size_t>(row)].path;
    return QString();
}

int BookListForm::selectedRow() const {
    const int row = m_bookList->currentRow();
    if (row < 0 || !m_bookList->item(row) || !m_bookList->item(row)->isSelected()) return -1;
    if (static_cast<size_t>(row) >= m_state.BookTable.size()) return -1;
    return row;
}

void BookListForm::OpeningAFile() {
    const int row = selectedRow();
    if (row < 0) return;
    const QString path = m_state.BookTable[static_cast<size_t>(row)].path;
    if (!fileIsReadable(path)) {
        const auto answer = m_main.prompts().message(
            QStringLiteral("The file ") + path + QStringLiteral(" seems to be missing.\rShall I delete it?"),
            MessageButtons::YesNo, kTitle);
        if (answer == MessageAnswer::Yes) TitleButtonClick(3);
        return;
    }
    m_state.CurrentBookNumber = row;
    m_main.CloseCurrentBook(true);
    m_state.BookIsListed = true;
    m_state.BookIsOpen = true;
    m_state.CurrentFile = path;
    m_state.ListDialogDone = true;
    m_state.ListChoiceMade = true;
    hide();
    m_main.show();
}

bool BookListForm::GetNewFileName() {
    const QString path = m_main.prompts().openFileName();
    if (path.isEmpty()) return false;
    if (fileIsReadable(path)) {
        m_state.CurrentFile = path;
        m_state.BookIsListed = false;
        hide();
        m_state.ListChoiceMade = true;
        m_main.CloseCurrentBook(true);
        return true;
    }
    m_main.prompts().message(QStringLiteral("Can't find the specified file."), MessageButtons::Ok, kTitle);
    return false;
}

void BookListForm::TitleButtonClick(int index) {
    m_titleButton[4]->setText(QStringLiteral("Close"));
    m_state.ListChoiceMade = false;
    switch (index) {
        case 0: OpeningAFile(); break;
        case 1: {
            const int row = selectedRow();
            if (row < 0) break;
            setEnabled(false);
            ViewSummaryInfo(row);
            setEnabled(true);
            activateWindow();
            break;
        }
        case 2: {
            const bool chosen = GetNewFileName();
            m_state.ListChoiceMade = chosen;
            m_state.ListDialogDone = chosen;
            break;
        }
        case 3:
            UnlistSelection();
            m_main.EnableButtons();
            break;
        case 4:
            endWithoutChoice();
            m_main.EnableButtons();
            break;
        default: break;
    }
}

void BookListForm::BookListClick() {
    for (int i : {0, 1, 3}) m_titleButton[static_cast<size_t>(i)]->setEnabled(true);
    m_titleButton[0]->setDefault(true);
}

void BookListForm::BookListDblClick() { OpeningAFile(); }

void BookListForm::endWithoutChoice() {
    m_state.ListChoiceMade = false;
    m_state.ListDialogDone = false;
    hide();
}

void BookListForm::closeEvent(QCloseEvent* event) {
    // The window's close box leaves the shelf as "Cancel" does.
    if (isVisible()) {
        endWithoutChoice();
        m_main.EnableButtons();
    }
    event->accept();
}

void BookListForm::reject() {
    endWithoutChoice();
    m_main.EnableButtons();
}

}  // namespace tomelet
