/*
 * Searches the open book as the user types and selects the chosen match in the page boxes.
 * search() hands the pages to a BookSearch working on other threads; its batches come back through
 * takeBatch on the window's thread, into m_results and from there into the list model. Typing, the
 * option boxes, the step keys and the list lead either to search() or to choose(), which marks a
 * row and has showMatch turn to its spread. Each new search or layout passes through dropSearch,
 * which raises m_generation so that work begun earlier can be told apart.
 */
#include "ui/find/find_bar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/pages/open_book.h"
#include "core/shell/reader_options.h"
#include "ui/find/match_list.h"

namespace tomelet {

namespace {

// How long the box waits after a key before it searches.
constexpr int kTypingPauseMs = 200;
// The panel's width: a share of the window's, within these bounds (pixels).
constexpr int kNarrowest = 300;
constexpr int kWidest = 460;
// Matches dropped at once beyond this many are freed off the window's thread.
constexpr size_t kFreedAside = 20000;

// Where a page box's text puts the character at `offset` of its page string: a line break ("\r\n")
// is one character of the box's text.
int boxPosition(const QString& page, qsizetype offset) {
    // In "\r\nAb\r\ncd" the "c" is at offset 6 with two whole line breaks before it, so its box
    // position is 4. A break counts only once its "\n" lies before the offset.
    offset = std::clamp<qsizetype>(offset, 0, page.size());
    qsizetype pairs = 0;
    for (qsizetype i = page.indexOf(QLatin1String("\r\n")); i >= 0 && i + 1 < offset;
         i = page.indexOf(QLatin1String("\r\n"), i + 2))
        ++pairs;
    return int(offset - pairs);
}

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

FindBar::FindBar(OpenBook& book, const std::array<QPlainTextEdit*, 2>& pages, ReaderOptions& options,
                 QWidget& window)
    : QFrame(&window), m_book(book), m_pages(pages), m_options(options), m_window(window) {
    setObjectName(QStringLiteral("FindBar"));
    buildUi();
    hide();
    m_typing.setSingleShot(true);
    m_typing.setInterval(kTypingPauseMs);
    connect(&m_typing, &QTimer::timeout, this, &FindBar::search);
    // Matches hold page numbers and offsets within pages, and both change with a new layout.
    connect(&m_book, &OpenBook::layoutStarted, this, [this] {
        // The pages are being made again: what was found on the old ones means nothing now.
        dropSearch();
        m_layingOut = true;
        updateCount();
    });
    connect(&m_book, &OpenBook::layoutEnded, this, [this] {
        m_layingOut = false;
        // A closed bar finds again when it is opened or a step key is pressed, not after every layout.
        if (isVisible() && !m_query->text().isEmpty()) search();
    });
    // The filter on the pages and the window lets the panel follow their size and position, since
    // no layout of the window manages it.
    for (QPlainTextEdit* page : m_pages)
        if (page) page->installEventFilter(this);
    m_window.installEventFilter(this);
}

FindBar::~FindBar() {
    // The search's callback uses this object, so the search goes first, while the members are
    // still there. The freeing thread is then waited for, because destroying a std::thread that is
    // still joinable ends the program.
    m_search.reset();
    if (m_freeing.joinable()) m_freeing.join();
}

void FindBar::buildUi() {
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setAccessibleName(QStringLiteral("Find in the book"));

    m_query = new QLineEdit(this);
    m_query->setObjectName(QStringLiteral("FindText"));
    m_query->setPlaceholderText(QStringLiteral("Find in the book"));
    m_query->setAccessibleName(QStringLiteral("Find"));
    m_query->setClearButtonEnabled(true);
    m_query->installEventFilter(this);

    const auto makeButton = [this](const char* name, const QString& text, const QString& tip) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(text);
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        // Reached with Tab only, so a click on a button leaves the focus in the find box and
        // typing can go on.
        button->setFocusPolicy(Qt::TabFocus);
        return button;
    };
    m_previous =
        makeButton("FindPrevious", QStringLiteral("\u25B2"), QStringLiteral("Previous match (Shift+F3)"));
    m_next = makeButton("FindNext", QStringLiteral("\u25BC"), QStringLiteral("Next match (F3)"));
    m_closeButton =
        makeButton("FindClose", QStringLiteral("\u2715"), QStringLiteral("Close the find bar (Escape)"));
    connect(m_previous, &QToolButton::clicked, this, [this] { findPrevious(); });
    connect(m_next, &QToolButton::clicked, this, [this] { findNext(); });
    connect(m_closeButton, &QToolButton::clicked, this, &FindBar::close);

    const FindOptions kept = m_options.findOptions();
    const auto makeOption = [this](const char* name, const QString& text, bool on) {
        auto* box = new QCheckBox(text, this);
        box->setObjectName(QString::fromLatin1(name));
        // Set before toggled is connected: optionsToggled reads all three boxes, which do not all
        // exist yet, and would start a search during construction.
        box->setChecked(on);
        connect(box, &QCheckBox::toggled, this, &FindBar::optionsToggled);
        return box;
    };
    m_matchCase = makeOption("FindMatchCase", QStringLiteral("Match &case"), kept.matchCase);
    m_wholeWords = makeOption("FindWholeWords", QStringLiteral("&Whole words"), kept.wholeWords);
    m_diacritics =
        makeOption("FindIgnoreDiacritics", QStringLiteral("Ignore &diacritics"), kept.ignoreDiacritics);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("FindCount"));
    m_count->setAccessibleName(QStringLiteral("Matches found"));

    m_model = new MatchListModel(this);
    m_list = new MatchListView(this);
    m_list->setObjectName(QStringLiteral("FindMatches"));
    m_list->setAccessibleName(QStringLiteral("Matches"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new MatchDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->installEventFilter(this);
    // Comes after setModel, which gives the view a new selection model; a connection made earlier
    // would be to the old one. m_choosing holds back the changes choose() makes itself.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!m_choosing && current.isValid()) choose(current.row());
            });
    // Clicking the row that is already current changes no row, yet should bring its match back
    // after the reader has turned pages.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) choose(index.row());
    });
    m_count->setBuddy(m_list);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_query, 1);
    top->addWidget(m_previous);
    top->addWidget(m_next);
    top->addWidget(m_closeButton);
    auto* choices = new QHBoxLayout;
    choices->setContentsMargins(0, 0, 0, 0);
    choices->addWidget(m_matchCase);
    choices->addWidget(m_wholeWords);
    choices->addWidget(m_diacritics);
    choices->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(4);
    column->addLayout(top);
    column->addLayout(choices);
    column->addWidget(m_count);
    column->addWidget(m_list, 1);

    // Each key restarts the pause, so a quickly typed word is searched once and not letter by
    // letter.
    connect(m_query, &QLineEdit::textEdited, this, [this] { m_typing.start(); });
    // The clear button empties the box without an edit of the user's.
    connect(m_query, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty()) search();
    });
}

// mayAct is asked at each key press, not when the keys are installed, so its answer may change
// while the window lives.
void FindBar::installKeys(std::function<bool()> mayAct) {
    const auto make = [this, mayAct](const char* name, const QString& text, QList<QKeySequence> keys,
                                     std::function<void()> run) {
        auto* action = new QAction(text, &m_window);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        // Only in the main window while it is enabled (no form shown modal over it), the panel
        // included.
        action->setShortcutContext(Qt::WindowShortcut);
        m_window.addAction(action);
        connect(action, &QAction::triggered, this, [mayAct, run = std::move(run)] {
            if (mayAct()) run();
        });
    };
    // Ctrl+F is there on every platform; the platform's own keys for Find are added unless they
    // are the same.
    QList<QKeySequence> findKeys{QKeySequence(QStringLiteral("Ctrl+F"), QKeySequence::PortableText)};
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Find))
        if (!findKeys.contains(key)) findKeys << key;
    make("findInBook", QStringLiteral("Find in the Book"), findKeys, [this] { open(); });
    make("findNext", QStringLiteral("Next Match"), {QKeySequence(Qt::Key_F3)}, [this] { findNext(); });
    make("findPrevious", QStringLiteral("Previous Match"), {QKeySequence(Qt::SHIFT | Qt::Key_F3)},
         [this] { findPrevious(); });
}

void FindBar::open() {
    place();
    // Matches that still fit the text and the options are kept, so reopening the bar does not lose
    // the chosen one.
    if (!m_query->text().isEmpty() && !upToDate()) search();
    show();
    raise();
    m_query->setFocus(Qt::ShortcutFocusReason);
    m_query->selectAll();
}

// Hides the panel but keeps the matches, so F3 and Shift+F3 go on stepping with the bar closed.
void FindBar::close() {
    m_typing.stop();
    // Read before hide(), which moves the focus away from the panel's widgets.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    if (hadFocus || !m_window.focusWidget() || !m_window.focusWidget()->isVisible())
        if (m_pages[0]) m_pages[0]->setFocus(Qt::OtherFocusReason);
}

void FindBar::bookClosed() {
    dropSearch();
    m_layingOut = false;
    updateCount();
}

bool FindBar::searching() const {
    if (m_query->text().isEmpty()) return false;
    // The typing pause counts as searching, since the matches on show are then those of an earlier
    // text.
    return m_layingOut || m_typing.isActive() || (m_search && !m_results.complete());
}

FindOptions FindBar::findOptions() const {
    FindOptions options;
    options.matchCase = m_matchCase->isChecked();
    options.wholeWords = m_wholeWords->isChecked();
    options.ignoreDiacritics = m_diacritics->isChecked();
    return options;
}

void FindBar::optionsToggled() {
    m_options.setFindOptions(findOptions());
    search();
}

void FindBar::dropSearch() {
    // The order matters: the search ends first, then the generation rises, and the model is
    // emptied before the matches it was given are moved out of m_results.
    m_search.reset();
    ++m_generation;
    m_model->clear();
    // A smaller list is freed right here when this method returns; only one of 20000 or more is
    // worth a thread.
    FindMatches old = m_results.restart(m_generation);
    if (old.size() >= kFreedAside) {
        // A million matches take the window a tenth of a second to free: a thread of its own does it.
        if (m_freeing.joinable()) m_freeing.join();
        m_freeing = std::thread([old = std::move(old)]() mutable { FindMatches().swap(old); });
    }
    m_chosen = -1;
    m_searched = false;
}

void FindBar::search() {
    m_typing.stop();
    dropSearch();
    m_searchedQuery = m_query->text();
    m_searchedOptions = findOptions();
    m_searched = true;
    if (m_searchedQuery.isEmpty() || m_layingOut || m_book.PageCount() <= 0) {
        m_pendingStep = 0;
        updateCount();
        return;
    }
    const auto& pages = m_book.Pages();
    // The smaller of the two counts is taken, so no page beyond those the book reports is
    // searched. The strings are copied into a vector of the search's own; QString shares its data,
    // so this does not copy the text, and a later change of the book's pages leaves the search's
    // strings as they were.
    const size_t count = std::min(pages.size(), size_t(m_book.PageCount()));
    m_search =
        std::make_unique<BookSearch>(std::vector<QString>(pages.begin(), pages.begin() + qsizetype(count)),
                                     m_searchedQuery, m_searchedOptions, m_generation);
    // Called on a search thread: one call waits in the window's queue at a time.
    m_search->setReadyCallback([this] {
        if (!m_batchPosted.exchange(true))
            QMetaObject::invokeMethod(this, &FindBar::takeBatch, Qt::QueuedConnection);
    });
    updateCount();
    // Started last: its threads may call back at once, so the callback has to be set, and the
    // "Searching" text shown, before then.
    m_search->start();
}

void FindBar::takeBatch() {
    // Cleared before the matches are taken. A batch that becomes ready meanwhile then posts
    // another call; clearing it afterwards could swallow that notice and leave the last matches
    // waiting.
    m_batchPosted.store(false);
    // A queued call can arrive after the search it was posted for has been dropped.
    if (!m_search) return;
    const size_t before = m_results.matches().size();
    if (!m_results.add(m_search->takeNew())) return;
    m_model->grewTo(m_results.matches(), before);
    updateCount();
    if (m_results.complete() && m_pendingStep != 0) {
        const bool forward = m_pendingStep > 0;
        // Cleared before step(), which may set it again: if the text has changed since, step()
        // starts a new search and leaves its own step waiting.
        m_pendingStep = 0;
        step(forward);
    }
}

// The tests run from the most general state down, because the count of matches means something
// only when there is a text, a finished layout and a book. With m_chosen 4 and 12 matches the text
// reads "5 of 12 matches"; with none chosen, "12 matches".
void FindBar::updateCount() {
    const QLocale locale;
    QString text;
    if (m_query->text().isEmpty()) {
        text.clear();
    } else if (m_layingOut) {
        text = QStringLiteral("Waiting for the pages to be laid out\u2026");
    } else if (m_book.PageCount() <= 0) {
        text = QStringLiteral("No book is open");
    } else if (!m_results.complete()) {
        text = QStringLiteral("Searching\u2026 %1 so far").arg(locale.toString(m_results.count()));
    } else if (m_results.count() == 0) {
        text = QStringLiteral("No matches");
    } else {
        const QString all = m_results.count() == 1
                                ? QStringLiteral("1 match")
                                : QStringLiteral("%1 matches").arg(locale.toString(m_results.count()));
        text = m_chosen >= 0 ? QStringLiteral("%1 of %2").arg(locale.toString(m_chosen + 1), all) : all;
    }
    m_count->setText(text);
}

bool FindBar::upToDate() const {
    // Compares with what was last searched, so an edit still in its typing pause counts as out of
    // date.
    return m_searched && m_searchedQuery == m_query->text() && m_searchedOptions == findOptions();
}

// Moves to the match after or before the chosen one, or the spread on display if the reader has
// turned away from it. An empty box opens the bar instead, so F3 also serves to begin a search.
void FindBar::step(bool forward) {
    if (m_query->text().isEmpty()) {
        open();
        return;
    }
    if (!upToDate()) search();
    if (!m_results.complete()) {
        // The step is taken once every match is known.
        m_pendingStep = m_search || m_layingOut ? (forward ? 1 : -1) : 0;
        return;
    }
    const auto& matches = m_results.matches();
    if (matches.empty()) {
        tell(QStringLiteral("\u201C%1\u201D is not in the book").arg(m_query->text()));
        return;
    }
    const int left = m_book.CurrentPage();
    MatchStep next;
    // With page 13 on the left, a chosen match on page 13 or 14 is still in view and the step
    // starts from it.
    const bool chosenOnSpread =
        m_chosen >= 0 && m_chosen < qsizetype(matches.size()) &&
        (matches[size_t(m_chosen)].page == left || matches[size_t(m_chosen)].page == left + 1);
    if (chosenOnSpread) {
        const FindMatch& at = matches[size_t(m_chosen)];
        next = forward ? nextMatch(matches, at.page, at.start) : previousMatch(matches, at.page, at.start);
    } else {
        // From the left page itself: -1 lies before the first offset, so a match at the very start
        // of the page can still be the next one, while 0 sends the search backwards to earlier
        // pages.
        next = forward ? nextMatch(matches, left, -1) : previousMatch(matches, left, 0);
    }
    if (next.index < 0) return;
    if (next.wrapped)
        tell(forward ? QStringLiteral("Passed the end of the book: on from its first match")
                     : QStringLiteral("Passed the start of the book: back from its last match"));
    choose(next.index);
}

void FindBar::choose(qsizetype row) {
    if (row < 0 || row >= m_results.count()) return;
    m_chosen = row;
    {
        m_choosing = true;
        // The model gets its rows in portions, so the row has to be fetched before an index for it
        // can be made.
        m_model->fetchUpTo(int(row));
        const QModelIndex index = m_model->index(int(row));
        m_list->setCurrentIndex(index);
        m_list->scrollTo(index);
        m_choosing = false;
    }
    updateCount();
    // A copy, not a reference: showing the match can start a layout, whose dropSearch moves the
    // matches away while showMatch still needs this one.
    const FindMatch match = m_results.matches()[size_t(row)];
    showMatch(match);
}

void FindBar::showMatch(const FindMatch& match) {
    const quint64 generation = m_generation;
    const int left = m_book.CurrentPage();
    // A match on page 14 with page 11 on the left asks for the spread starting at 13; one on page
    // 12 is already in view, and the spread stays.
    if (match.page != left && match.page != left + 1) {
        // Every spread has an odd page on the left.
        emit spreadAsked(match.page % 2 == 1 ? match.page : match.page - 1);
    }
    // A layout begun while the spread was shown has made these pages of another book's shape.
    if (generation != m_generation) return;
    // Read again, since the request above may have turned the spread.
    const int shown = m_book.CurrentPage();
    const auto& pages = m_book.Pages();
    if (match.page < 1 || size_t(match.page) > pages.size()) return;
    const QString& page = pages[size_t(match.page - 1)];
    for (int side = 0; side < 2; ++side) {
        QPlainTextEdit* box = m_pages[size_t(side)];
        if (!box) continue;
        // A new cursor stands at the start with nothing selected. Setting it on the box that does
        // not hold the match removes the selection an earlier match left there.
        QTextCursor cursor(box->document());
        if (shown + side == match.page) {
            // characterCount includes the document's closing paragraph mark; the last position a
            // cursor can take is one less. Clamping to it keeps setPosition within the box's text.
            const int count = box->document()->characterCount() - 1;
            cursor.setPosition(std::clamp(boxPosition(page, match.start), 0, count));
            cursor.setPosition(std::clamp(boxPosition(page, match.start + match.length), 0, count),
                               QTextCursor::KeepAnchor);
            // A match on the right-hand page sends the panel to the left and the other way round,
            // so that the panel does not cover the match. place() below puts this into effect.
            m_onLeft = side == 1;
        }
        box->setTextCursor(cursor);
    }
    place();
}

void FindBar::tell(const QString& text) {
    if (m_tell) m_tell(text);
}

void FindBar::place() {
    QPlainTextEdit* left = m_pages[0];
    QPlainTextEdit* right = m_pages[1];
    if (!left || !right) return;
    // Never narrower than its options need.
    const int narrowest = std::max(kNarrowest, minimumSizeHint().width());
    // Three tenths of the window: 1400 pixels give 420, 2000 would give 600 and are held to 460,
    // and 800 would give 240 and are raised to 300. The inner max keeps the upper bound from
    // falling below the lower, which std::clamp requires.
    const int width = std::clamp(m_window.width() * 3 / 10, narrowest, std::max(narrowest, kWidest));
    const QRect pagesArea = left->geometry().united(right->geometry());
    // QRect::right() is the last column inside the rectangle, so one is added to align the panel's
    // right edge with it.
    const int x = m_onLeft ? pagesArea.left() : pagesArea.right() + 1 - width;
    setGeometry(std::max(0, x), pagesArea.top(), std::min(width, m_window.width()), pagesArea.height());
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The find box and the list are left out because place() resizes them itself through the
    // panel's layout, and would be called again by its own effect.
    if ((type == QEvent::Resize || type == QEvent::Move) && watched != m_query && watched != m_list) {
        if (isVisible()) place();
    } else if (type == QEvent::KeyPress && watched == m_query) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad carries the keypad modifier; without this it would match neither
        // plain Enter nor Shift+Enter.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (isEnter(key->key()) && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
            // Steps at once, without waiting for the typing pause: step() searches first if the
            // text is new. Returning true keeps the key from the box.
            step(modifiers == Qt::NoModifier);
            return true;
        }
    } else if (type == QEvent::KeyPress && watched == m_list) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the current row shows its match again, which moving the selection cannot do as
        // the row does not change.
        if (isEnter(key->key()) && m_list->currentIndex().isValid()) {
            choose(m_list->currentIndex().row());
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// Keys the focused child does not accept travel up to the panel, so Escape closes it from the find
// box as well as from its buttons. Escape with Shift, Ctrl or Alt is passed on.
void FindBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        close();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

// Text for display only: nothing is bound from these rows, so a key changed in installKeys or
// eventFilter has to be changed here too. Ctrl+G is described along with them, though installKeys
// does not set it up.
std::vector<std::pair<QString, QString>> findKeyRows() {
    return {
        {QStringLiteral("Ctrl+F"),
         QStringLiteral(
             "Find in the book: every match with its page and a line around it (Escape closes it)")},
        {QStringLiteral("F3"), QStringLiteral("The next match (also Enter in the find box)")},
        {QStringLiteral("Shift+F3"), QStringLiteral("The match before (also Shift+Enter in the find box)")},
        {QStringLiteral("Ctrl+G"),
         QStringLiteral("Go to a page: a page number or a share of the book (\"40%\")")},
    };
}

}  // namespace tomelet
