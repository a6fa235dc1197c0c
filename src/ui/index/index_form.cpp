#include "ui/index/index_form.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "core/index/index_entry.h"
#include "core/index/index_file.h"
#include "core/index/index_update.h"
#include "core/index/page_word_search.h"
#include "core/index/search_slices.h"
#include "core/index/word_capture.h"
#include "core/pages/hyphenation.h"
#include "core/pages/open_book.h"
#include "core/shelf/pref_lines.h"
#include "core/shelf/shelf_files.h"
#include "core/shell/files.h"
#include "ui/base/dialog_window.h"
#include "ui/base/reader_shell.h"
#include "ui/base/reader_texts.h"
#include "ui/base/shelf_links.h"
#include "ui/base/twips.h"
#include "ui/base/window_placement.h"
#include "ui/base/wrapping_button.h"

namespace tomelet {

namespace {

// Sizes and places in twips.
constexpr double kFormWidth = 6615;
constexpr double kFormHeight = 6030;
constexpr double kListTop = 240;
constexpr double kListHeight = 4935;
constexpr double kEntriesWidth = 5895;
constexpr double kPagesLeft = 6000;
constexpr double kPagesWidth = 615;
constexpr double kLabelHeight = 255;
constexpr double kButtonTop = 5400;
constexpr double kButtonWidth = 975;
constexpr double kButtonHeight = 495;
constexpr double kFirstButtonLeft = 120;
constexpr double kButtonStep = 1080;

void place(QWidget* w, double left, double top, double width, double height) {
    setGeometryInTwips(*w, left, top, width, height);
}

QString refusedWordMessage(const QString& word) {
    return u'\'' + word + QStringLiteral("' cannot be an index word.");
}

}  // namespace

IndexForm::IndexForm(ReaderShell& shell, const OpenBook& book,
                     const std::array<QPlainTextEdit*, 2>& pageBoxes, QWidget* parent)
    : QDialog(parent), m_shell(shell), m_openBook(book), m_pageBoxes(pageBoxes) {
    buildUi();
    connect(&m_openBook, &OpenBook::layoutStarted, this, &IndexForm::layoutStarted);
    connect(&m_openBook, &OpenBook::layoutEnded, this, &IndexForm::layoutEnded);
    // The renumbering waits until the handling that made the layout is over (the resize shows pages
    // 1 and 2 first).
    m_afterLayout.setSingleShot(true);
    m_afterLayout.setInterval(0);
    connect(&m_afterLayout, &QTimer::timeout, this, &IndexForm::afterLayout);
    for (QPlainTextEdit* box : m_pageBoxes)
        if (box) box->viewport()->installEventFilter(this);
}

void IndexForm::buildUi() {
    setObjectName(QStringLiteral("IndexForm"));
    setUpDialog(*this, kFormWidth, kFormHeight);
    // Closing the form only hides it; it never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);

    m_label2 = new QLabel(QStringLiteral("Index Entries:"), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setAlignment(Qt::AlignCenter);
    place(m_label2, 0, 0, kEntriesWidth, kLabelHeight);

    // The entries are kept in their sorted places by hand: the list's own sorting would order them
    // by another rule than the one the words are found again by.
    m_indexList = new QListWidget(this);
    m_indexList->setObjectName(QStringLiteral("IndexList"));
    // A screen reader names each list by the label above it.
    m_indexList->setAccessibleName(QStringLiteral("Index Entries"));
    m_indexList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_indexList->setSortingEnabled(false);
    place(m_indexList, 0, kListTop, kEntriesWidth, kListHeight);
    connect(m_indexList, &QListWidget::itemClicked, this, [this] { IndexListClick(); });
    connect(m_indexList, &QListWidget::itemSelectionChanged, this, [this] {
        if (selectedRow() >= 0) IndexListClick();
    });

    m_label1 = new QLabel(QStringLiteral("Go to:"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setAlignment(Qt::AlignCenter);
    place(m_label1, kPagesLeft, 0, kPagesWidth, kLabelHeight);

    m_pageList = new QListWidget(this);
    m_pageList->setObjectName(QStringLiteral("PageList"));
    m_pageList->setAccessibleName(QStringLiteral("Go to"));
    m_pageList->setSelectionMode(QAbstractItemView::SingleSelection);
    place(m_pageList, kPagesLeft, kListTop, kPagesWidth, kListHeight);
    connect(m_pageList, &QListWidget::itemDoubleClicked, this, &IndexForm::PageListDblClick);
    // Return (or Enter) on a page number does what a double-click does.
    m_pageList->installEventFilter(this);
    m_indexList->installEventFilter(this);
    widenPageColumn();

    const char* captions[] = {"Add",  "Remove Selection", "Remove All", "Update Selection", "Update All",
                              "Close"};
    for (int i = AddCommand; i <= CloseCommand; ++i) {
        auto* button = new WrappingButton(QString::fromLatin1(captions[i]), this);
        button->setObjectName(QStringLiteral("Command%1").arg(i));
        button->setAutoDefault(false);
        place(button, kFirstButtonLeft + kButtonStep * i, kButtonTop, kButtonWidth, kButtonHeight);
        connect(button, &QPushButton::clicked, this, [this, i] { CommandClick(i); });
        // Return presses the button the keyboard is on, as Space does.
        button->installEventFilter(this);
        m_command[static_cast<size_t>(i)] = button;
    }
    setSelectionButtonsEnabled(false);
}

// A page number of five digits beside the scroll bar, in the list's font and style: the width the
// page column needs at least.
int IndexForm::pageColumnWidth() const {
    QStyleOptionViewItem option;
    option.initFrom(m_pageList);
    option.font = m_pageList->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("00000");
    QStyle* style = m_pageList->style();
    const int item = style->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), m_pageList).width();
    const int bar = m_pageList->verticalScrollBar()->sizeHint().width();
    return item + bar + 2 * m_pageList->frameWidth();
}

// The design's column is too narrow for four digits once the list shows its scroll bar: the column
// grows to the left, into the entry list, and the form keeps its size.
void IndexForm::widenPageColumn() {
    const QRect column = m_pageList->geometry();
    const int grow = pageColumnWidth() - column.width();
    if (grow <= 0) return;
    m_pageList->setGeometry(column.adjusted(-grow, 0, 0, 0));
    m_label1->setGeometry(m_label1->geometry().adjusted(-grow, 0, 0, 0));
    m_indexList->resize(std::max(0, m_indexList->width() - grow), m_indexList->height());
    m_label2->resize(std::max(0, m_label2->width() - grow), m_label2->height());
}

// ---- the list as the store of the entries ----

QStringList IndexForm::entries() const {
    QStringList out;
    out.reserve(m_indexList->count());
    for (int i = 0; i < m_indexList->count(); ++i) out.append(m_indexList->item(i)->text());
    return out;
}

void IndexForm::setEntries(const QStringList& entries) {
    m_indexList->blockSignals(true);
    m_indexList->clear();
    m_indexList->addItems(entries);
    m_indexList->setCurrentRow(-1);
    m_indexList->blockSignals(false);
    // The page list belonged to a selected entry, and none is selected now.
    m_pageList->clear();
}

void IndexForm::selectFirstEntry(QListWidget& list) {
    if (list.count() == 0 || !list.selectedItems().isEmpty()) return;
    // The row Qt made current without choosing it, or else the first.
    const int row = list.currentRow() >= 0 ? list.currentRow() : 0;
    list.setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void IndexForm::insertEntry(const QString& entry) {
    m_indexList->insertItem(static_cast<int>(sortedPlace(entries(), entry)), entry);
}

void IndexForm::removeEntry(int row) {
    const bool wasSelected = row == selectedRow();
    m_indexList->blockSignals(true);
    delete m_indexList->takeItem(row);
    // No other entry becomes the selected one in its place.
    if (wasSelected) m_indexList->setCurrentRow(-1);
    m_indexList->blockSignals(false);
    if (wasSelected) m_pageList->clear();
}

int IndexForm::selectedRow() const {
    const int row = m_indexList->currentRow();
    if (row < 0 || !m_indexList->item(row) || !m_indexList->item(row)->isSelected()) return -1;
    return row;
}

void IndexForm::setSelectionButtonsEnabled(bool enabled) {
    m_command[RemoveSelectionCommand]->setEnabled(enabled);
    m_command[UpdateSelectionCommand]->setEnabled(enabled);
}

bool IndexForm::listBusy() const { return m_updateRunning || m_openBook.layoutRunning(); }

void IndexForm::setListButtonsEnabled(bool enabled) {
    for (int i = AddCommand; i <= UpdateAllCommand; ++i)
        m_command[static_cast<size_t>(i)]->setEnabled(enabled);
    // Remove Selection and Update Selection wait for an entry to be selected.
    if (enabled) setSelectionButtonsEnabled(false);
}

std::vector<QString> IndexForm::currentPages() const {
    const std::vector<QString>& pages = m_openBook.Pages();
    const size_t count = std::min(static_cast<size_t>(std::max(m_openBook.PageCount(), 0)), pages.size());
    std::vector<QString> current(pages.begin(), pages.begin() + static_cast<std::ptrdiff_t>(count));
    // Hyphenated pages are searched as the book's own words: without the soft hyphens put in.
    if (m_openBook.laidOutText().hyphenated)
        for (QString& page : current) page = withoutSoftHyphens(page);
    return current;
}

void IndexForm::newBookLoaded() { emptyLists(); }

void IndexForm::emptyLists() {
    ++m_book;
    // Words asked for in the book that is going away.
    m_wordsAfterLayout.clear();
    setEntries({});
    setSelectionButtonsEnabled(false);
}

// ---- prompts: they belong to the form while it is on screen ----

MessageAnswer IndexForm::tell(const QString& text, MessageButtons buttons) {
    const ScopedPromptOwner owner(m_shell.prompts(), isVisible() ? this : nullptr);
    return m_shell.prompts().message(text, buttons, kMessageTitle);
}

MessageAnswer IndexForm::tell(const QString& text, MessageButtons buttons, MessageAnswer defaultButton) {
    const ScopedPromptOwner owner(m_shell.prompts(), isVisible() ? this : nullptr);
    return m_shell.prompts().message(text, buttons, kMessageTitle, defaultButton);
}

QString IndexForm::ask(const QString& prompt, const QString& title, const QString& defaultText) {
    const ScopedPromptOwner owner(m_shell.prompts(), isVisible() ? this : nullptr);
    return m_shell.prompts().input(prompt, title, defaultText);
}

// ---- showing the form ----

void IndexForm::showBesideMainForm(const QString& title) {
    QWidget& main = m_shell.mainForm();
    setWindowTitle(QStringLiteral("Index for ") + title);
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    CenterForm(*this);
    // The window manager keeps the form above the main window, which stays usable.
    winId();
    if (QWindow* window = windowHandle()) window->setTransientParent(main.windowHandle());
    show();
    raise();
    activateWindow();
}

// ---- searching the pages ----

int IndexForm::AddAWord(const QString& theWord, QString& returnedLine) {
    returnedLine.clear();
    std::vector<int> hits;
    const unsigned book = m_book;
    while (true) {
        // While pages are laid out only some of them are made: a word on the others would be "not
        // found". The callers wait for the layout's end.
        if (m_shell.hasEnded() || m_openBook.layoutRunning()) return 0;
        const unsigned layout = m_layoutChanges;
        PageWordSearch search(currentPages(), QStringList{theWord});
        runInSlices(search, [&] {
            QCoreApplication::processEvents();
            return layout == m_layoutChanges && book == m_book && !m_shell.hasEnded();
        });
        // Another book was opened meanwhile: the word was asked for the one that is gone.
        if (m_shell.hasEnded() || book != m_book) return 0;
        // A layout that ran meanwhile numbers the pages anew: search its pages.
        if (layout != m_layoutChanges) continue;
        hits = search.pagesOf(0);
        break;
    }
    if (hits.empty()) {
        tell(notFoundMessage(theWord), MessageButtons::Ok);
        return 0;
    }
    returnedLine = indexEntry(theWord, hits);
    return static_cast<int>(hits.size());
}

bool IndexForm::ThisWordIsListed(const QString& word, int& wordLine) const {
    const std::optional<qsizetype> at = listedWordPosition(entries(), word);
    if (!at) return false;
    wordLine = static_cast<int>(*at);
    return true;
}

void IndexForm::BackGroundAddAWord(const QString& addString) {
    // Looked for, compared and stored without the blanks around it.
    const QString word = indexWordOf(addString);
    if (word.isEmpty()) return;
    if (!canIndexWord(word)) {
        tell(refusedWordMessage(word), MessageButtons::Ok);
        return;
    }
    if (m_openBook.layoutRunning()) {
        // The word is looked for once every page of the layout is made.
        m_wordsAfterLayout.append(word);
        return;
    }
    int line = 0;
    if (ThisWordIsListed(word, line)) {
        if (tell(QStringLiteral("This word already exists, do you want it updated?"),
                 MessageButtons::YesNo) != MessageAnswer::Yes)
            return;
        // Events ran while the question was up: the entry is looked for again.
        if (ThisWordIsListed(word, line)) removeEntry(line);
    }
    QString entry;
    if (AddAWord(word, entry) == 0) return;
    insertEntry(entry);
    SaveListToPrfFile();
}

void IndexForm::UpdateOneSelection(int whichLine) {
    if (whichLine < 0 || whichLine >= m_indexList->count()) return;
    // The layout's end renumbers every entry, this one with them.
    if (m_openBook.layoutRunning()) return;
    const QString text = m_indexList->item(whichLine)->text();
    const QString word = entryWord(text);
    removeEntry(whichLine);
    if (text.isEmpty() || word.isEmpty()) return;
    QString entry;
    if (AddAWord(word, entry) > 0) insertEntry(entry);
}

bool IndexForm::passIsStale(unsigned layout) const { return layout != m_layoutChanges || m_updateAgain; }

void IndexForm::UpdateAllWords() {
    if (m_updateRunning) {
        // The pass that runs starts over with the entries as they are now.
        m_updateAgain = true;
        return;
    }
    // While pages are laid out only some of them are made: the words on the others would be lost.
    // The layout's end renumbers every entry.
    if (m_openBook.layoutRunning()) return;
    m_updateRunning = true;
    m_shell.setButtonEnabled(ToolbarButton::Index, false);
    // The pass works on the list as it was when it started: the buttons that change the list wait.
    setListButtonsEnabled(false);
    while (!m_shell.hasEnded() && !m_openBook.layoutRunning()) {
        m_updateAgain = false;
        const unsigned layout = m_layoutChanges;
        IndexUpdate update(currentPages(), entries());
        runInSlices(update, [&] {
            QCoreApplication::processEvents();
            return !passIsStale(layout) && !m_shell.hasEnded();
        });
        if (m_shell.hasEnded()) break;
        if (passIsStale(layout)) continue;
        QStringList lostWords;
        setEntries(entriesAfterUpdate(entries(), update.outcomes(), &lostWords));
        for (const QString& word : lostWords) tell(notFoundMessage(word), MessageButtons::Ok);
        // A layout that ran while a message was up numbers the pages anew.
        if (passIsStale(layout)) continue;
        m_numberedLayout = m_layout;
        break;
    }
    m_updateRunning = false;
    m_updateAgain = false;
    if (m_shell.hasEnded()) return;
    endOfUpdate();
    // Words asked for during a layout that ended while this pass ran.
    if (!m_wordsAfterLayout.isEmpty()) m_afterLayout.start();
}

void IndexForm::endOfUpdate() {
    // While pages are laid out every toolbar button stays off, and the list's buttons with them; the
    // layout's end sets them.
    if (m_openBook.layoutRunning()) return;
    setListButtonsEnabled(true);
    // The index is offered for a listed book of more than two pages, as the toolbar does everywhere
    // else.
    const ReaderState& state = m_shell.state();
    if (state.BookIsOpen && state.BookIsListed && m_openBook.PageCount() > 2)
        m_shell.setButtonEnabled(ToolbarButton::Index, true);
}

void IndexForm::layoutStarted() {
    ++m_layoutChanges;
    // Until every page is made the index can neither be searched nor changed.
    setListButtonsEnabled(false);
}

void IndexForm::layoutEnded() {
    ++m_layout;
    ++m_layoutChanges;
    // A pass that runs starts over on the new pages and sets the buttons at its end.
    if (!m_updateRunning) setListButtonsEnabled(true);
    m_afterLayout.start();
}

void IndexForm::afterLayout() {
    // Another layout has begun, or a pass runs: their ends come back here.
    if (m_shell.hasEnded() || m_openBook.layoutRunning() || m_updateRunning) return;
    if (m_numberedLayout != m_layout) {
        if (m_indexList->count() == 0) {
            m_numberedLayout = m_layout;
            // The toolbar's "index" went off with the layout; with nothing to renumber no pass
            // turns it on again, and a listed book must still offer its index for a first word.
            endOfUpdate();
        } else
            UpdateAllWords();
    }
    // The words asked for while the pages were being made, in the order they were asked for; one
    // that meets another layout waits again.
    const unsigned book = m_book;
    const QStringList words = std::exchange(m_wordsAfterLayout, QStringList());
    for (const QString& word : words) {
        if (m_shell.hasEnded() || book != m_book) return;
        BackGroundAddAWord(word);
    }
}

// ---- storage ----

QString IndexForm::unstorableWord() const {
    for (const QString& word : storedWords(entries()))
        if (!canIndexWord(word)) return word;
    return QString();
}

void IndexForm::SaveListToPrfFile() {
    const ReaderState& state = m_shell.state();
    if (!state.BookIsListed) {
        if (tell(QStringLiteral(
                     "You will be able to save this index for future use if you add it to your book "
                     "list.\rWould you like to do this now?"),
                 MessageButtons::YesNo) != MessageAnswer::Yes)
            return;
        bool listed = false;
        {
            const ScopedPromptOwner owner(m_shell.prompts(), isVisible() ? this : nullptr);
            listed = m_shelfAdding && m_shelfAdding->AddItToTheList();
        }
        if (!listed || !state.BookIsListed) return;
    }
    const BookEntry* book = state.bookAt(state.CurrentBookNumber);
    const QString path = book ? rowPrfPath(state.PrfDir, *book) : QString();
    if (!book || !FileIsReadable(path)) {
        tell(kMissingPrf, MessageButtons::Ok);
        return;
    }
    const RewriteResult result = saveIndexEntries(path, state.TempFile, entries());
    switch (result.outcome) {
        case RewriteOutcome::Written:
            break;
        case RewriteOutcome::Missing:
            tell(kMissingPrf, MessageButtons::Ok);
            break;
        case RewriteOutcome::Refused:
            tell(refusedWordMessage(unstorableWord()), MessageButtons::Ok);
            break;
        case RewriteOutcome::Failed: {
            const ScopedPromptOwner owner(m_shell.prompts(), isVisible() ? this : nullptr);
            m_shell.tellWriteFailure(result.write);
            break;
        }
    }
}

void IndexForm::LoadPreviousIndex() {
    const ReaderState& state = m_shell.state();
    const BookEntry* book = state.BookIsListed ? state.bookAt(state.CurrentBookNumber) : nullptr;
    if (!book) return;
    const std::optional<QStringList> stored = readIndexEntries(rowPrfPath(state.PrfDir, *book));
    if (!stored || stored->isEmpty()) return;
    // All at once: one insertion at a time reads the whole list each time.
    setEntries(withEntries(entries(), *stored));
    // During a layout the entries keep no pages until its end numbers them.
    UpdateAllWords();
}

// ---- handlers ----

void IndexForm::IndexListClick() {
    const int row = selectedRow();
    if (row < 0) return;
    // During Update All or a layout the selection shows its pages but cannot be removed or updated.
    if (!listBusy()) setSelectionButtonsEnabled(true);
    m_pageList->clear();
    for (int page : entryPageList(m_indexList->item(row)->text())) m_pageList->addItem(QString::number(page));
}

void IndexForm::PageListDblClick(QListWidgetItem* item) {
    if (!item) return;
    const int page = spreadPageFor(item->text().trimmed().toInt(), m_openBook.PageCount());
    if (page < 1) return;
    emit spreadAsked(page);
}

void IndexForm::CommandClick(int index) {
    // Nothing but Close may touch the list while Update All works on it, or search it while pages
    // are laid out (the buttons are off then).
    if (listBusy() && index != CloseCommand) return;
    switch (index) {
        case AddCommand: {
            const QString answer =
                ask(QStringLiteral("Word to add?"), QStringLiteral("Add a word to the index"), QString());
            if (!answer.isEmpty()) BackGroundAddAWord(answer);
            break;
        }
        case RemoveSelectionCommand: {
            const int row = selectedRow();
            if (row < 0) break;
            removeEntry(row);
            setSelectionButtonsEnabled(false);
            SaveListToPrfFile();
            break;
        }
        case RemoveAllCommand:
            if (m_indexList->count() == 0) {
                tell(QStringLiteral("There are no index entries to remove."), MessageButtons::Ok);
                break;
            }
            if (tell(QStringLiteral("Are you sure you want to clear the index for this book?"),
                     MessageButtons::YesNo, MessageAnswer::No) != MessageAnswer::Yes)
                break;
            emptyLists();
            SaveListToPrfFile();
            break;
        case UpdateSelectionCommand: {
            const int row = selectedRow();
            if (row < 0) break;
            setSelectionButtonsEnabled(false);
            UpdateOneSelection(row);
            break;
        }
        case UpdateAllCommand:
            if (m_indexList->count() == 0) {
                tell(QStringLiteral("There are no index entries to update."), MessageButtons::Ok);
                break;
            }
            UpdateAllWords();
            break;
        case CloseCommand: {
            hide();
            QWidget& main = m_shell.mainForm();
            main.show();
            main.activateWindow();
            break;
        }
        default:
            break;
    }
}

void IndexForm::reject() { CommandClick(CloseCommand); }

// ---- a page number chosen with the keyboard, a word double-clicked on a page ----

bool IndexForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && (watched == m_indexList || watched == m_pageList)) {
        // Reached by the keyboard (Tab, Shift+Tab, a mnemonic), a list chooses the row it is on, or its
        // first: a row the keyboard is on and that is not chosen is read out as "not selected", and
        // Return would go nowhere. A click chooses its own row; the form's opening leaves both as they
        // are.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
            reason == Qt::ShortcutFocusReason)
            selectFirstEntry(*static_cast<QListWidget*>(watched));
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        const auto command = std::find(m_command.begin(), m_command.end(), watched);
        if (command != m_command.end() && plain &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            if ((*command)->isEnabled()) (*command)->click();
            return true;
        }
    }
    if (watched == m_pageList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            PageListDblClick(m_pageList->currentItem());
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < 2; ++i) {
            QPlainTextEdit* box = m_pageBoxes[static_cast<size_t>(i)];
            // The box selects the word under the pointer as it takes the double-click: the word is
            // read once it has.
            if (box && watched == box->viewport())
                QTimer::singleShot(0, this, [this, i] { PageDblClick(i); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

void IndexForm::PageDblClick(int index) {
    if (!m_shell.state().BookIsListed || index < 0 || index > 1) return;
    QPlainTextEdit* box = m_pageBoxes[static_cast<size_t>(index)];
    if (!box) return;
    const QString word = capturedWord(box->textCursor().selectedText());
    if (word.isEmpty()) return;
    const QString answer = ask(QStringLiteral("What word would you like to add to the index?"),
                               QStringLiteral("New index word"), word);
    if (!answer.isEmpty()) BackGroundAddAWord(answer);
}

}  // namespace tomelet
