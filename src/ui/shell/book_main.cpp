#include "ui/shell/book_main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QUrl>

#include "core/contents/book_chapters.h"
#include "core/opening/path_names.h"
#include "core/shell/files.h"
#include "core/shell/text_lines.h"
#include "ui/base/modal_form.h"
#include "ui/base/reader_texts.h"
#include "ui/base/twips.h"
#include "ui/base/window_placement.h"
#include "ui/contents/contents_form.h"
#include "ui/find/find_bar.h"
#include "ui/find/go_to_box.h"
#include "ui/index/index_form.h"
#include "ui/notes/bookmarks.h"
#include "ui/notes/summary_form.h"
#include "ui/opening/book_opening.h"
#include "ui/opening/last_place.h"
#include "ui/pages/book_pages.h"
#include "ui/pages/page_box.h"
#include "ui/pages/page_options.h"
#include "ui/pages/page_slider.h"
#include "ui/pages/turn_arrow.h"
#include "ui/shelf/book_list_form.h"
#include "ui/shelf/display_font.h"
#include "ui/shelf/shelf_changes.h"
#include "ui/shell/accessible_controls.h"
#include "ui/shell/book_main_parts.h"
#include "ui/shell/reader_instance.h"
#include "ui/shell/reader_keys.h"

namespace tomelet {

namespace {

struct ToolbarButtonEntry {
    ToolbarButton button;
    const char* key;
    const char* bitmap;
    const char* tooltip;
    // The button's keyboard shortcut, in portable text; where the desktop has a standard key for the
    // command, its own keys for it work as well.
    const char* shortcut;
    QKeySequence::StandardKey standardKey;
};

constexpr ToolbarButtonEntry kToolbarButtons[] = {
    {ToolbarButton::Open, "open", "open.bmp", "View the Reading List", "Ctrl+O", QKeySequence::Open},
    {ToolbarButton::Close, "close", "close.bmp", "Close current book", "Ctrl+W", QKeySequence::Close},
    {ToolbarButton::AddToList, "addtolist", "addlist.bmp", "Add this book to your reading list",
     "Ctrl+Shift+D", QKeySequence::UnknownKey},
    {ToolbarButton::Bookmark, "bookmark", "bookmark.bmp", "Place a bookmark here", "Ctrl+D",
     QKeySequence::UnknownKey},
    {ToolbarButton::Index, "index", "index.bmp", "Show the index", "Ctrl+I", QKeySequence::UnknownKey},
    {ToolbarButton::ChangeFont, "changefont", "chfont.bmp", "Change the display font", "Ctrl+T",
     QKeySequence::UnknownKey},
    {ToolbarButton::Quit, "quit", "quit.bmp", "Exit program", "Ctrl+Q", QKeySequence::Quit},
};

QList<QKeySequence> shortcutsOf(const ToolbarButtonEntry& entry) {
    QList<QKeySequence> keys{QKeySequence(QString::fromLatin1(entry.shortcut), QKeySequence::PortableText)};
    if (entry.standardKey != QKeySequence::UnknownKey)
        for (const QKeySequence& key : QKeySequence::keyBindings(entry.standardKey))
            if (!keys.contains(key)) keys << key;
    return keys;
}

// The bitmaps are drawn on a light grey, their corners' colour, because BMP has no transparency:
// that colour is left out, so that the pictures stand on the toolbar's own colour, dark or light.
QPixmap toolbarPicture(const QString& path) {
    QImage image(path);
    if (image.isNull()) return QPixmap(path);
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb background = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == background) line[x] = qRgba(0, 0, 0, 0);
    }
    return QPixmap::fromImage(image);
}

QString keyOf(ToolbarButton button) {
    for (const ToolbarButtonEntry& entry : kToolbarButtons)
        if (entry.button == button) return QString::fromLatin1(entry.key);
    return QString();
}

// How long a window in the normal state waits for the window manager's frame, and how often it looks.
constexpr int kFrameWaitMs = 3000;
constexpr int kFrameLookMs = 50;

void letEventsRun() { QCoreApplication::processEvents(); }

}  // namespace

std::vector<std::pair<QString, QString>> toolbarShortcuts() {
    std::vector<std::pair<QString, QString>> keys;
    for (const ToolbarButtonEntry& entry : kToolbarButtons)
        keys.emplace_back(QString::fromLatin1(entry.shortcut), QString::fromLatin1(entry.tooltip));
    return keys;
}

QStringList toolbarShortcutLines() {
    const auto keys = toolbarShortcuts();
    qsizetype width = 0;
    for (const auto& [key, does] : keys) width = std::max(width, key.size());
    QStringList lines;
    for (const auto& [key, does] : keys) lines << key.leftJustified(width + 2) + does;
    return lines;
}

// What the forms and flows see of the main window.
class BookMain::Shell final : public ReaderShell {
public:
    explicit Shell(BookMain& main) : m_main(main) {}

    Prompts& prompts() override { return m_main.m_prompts; }
    ReaderState& state() override { return m_main.m_state; }
    QWidget& mainForm() override { return m_main; }
    bool hasEnded() const override { return m_main.m_ended; }
    void EnableButtons() override { m_main.EnableButtons(); }
    void DisableButtons() override { m_main.DisableButtons(); }
    void setButtonEnabled(ToolbarButton button, bool enabled) override {
        if (QAction* action = m_main.toolbarButton(button)) action->setEnabled(enabled);
    }
    void CloseCurrentBook(bool dontAsk) override { m_main.CloseCurrentBook(dontAsk); }
    void ModifyUserInterface(ChangeWhat changeWhat, const QString& incomingValue) override {
        m_main.ModifyUserInterface(changeWhat, incomingValue);
    }
    void UpdateProcessLabel(const QString& text) override { m_main.UpdateProcessLabel(text); }
    void tellWriteFailure(const WriteResult& write) override { m_main.tellWriteFailure(write); }

private:
    BookMain& m_main;
};

// Here, where the shell is a complete type.
ReaderShell& BookMainParts::shell() const { return *m_main.m_shell; }

BookMain::BookMain(Prompts& prompts, QWidget* parent)
    : QWidget(parent), m_prompts(prompts), m_shell(std::make_unique<Shell>(*this)) {
    setObjectName(QStringLiteral("BookMain"));
    setAcceptDrops(true);
    installAccessibleControls();
    buildUi();
    m_frameWait.setInterval(kFrameLookMs);
    connect(&m_frameWait, &QTimer::timeout, this, &BookMain::fitDesignedOuterSize);
    m_outsideRequests = new OutsideRequests(*this, m_prompts, m_book);
}

BookMain::~BookMain() = default;

void BookMain::buildUi() {
    setWindowTitle(kProgramCaption);
    setMouseTracking(true);
    resize(toPixels(kDesignWidth), toPixels(kDesignHeight));

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("Toolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setIconSize(QSize(32, 32));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);

    std::array<PageBox*, 3> pageBoxes{};
    for (int i = 0; i < 3; ++i) {
        // Read-only: a page shows exactly its text (selected and copied, never typed into or scrolled).
        auto* page = new PageBox(this);
        pageBoxes[static_cast<size_t>(i)] = page;
        page->setObjectName(QStringLiteral("Page%1").arg(i));
        page->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        page->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        page->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        QPalette pal = page->palette();
        pal.setColor(QPalette::Base, Qt::white);
        pal.setColor(QPalette::Text, Qt::black);
        page->setPalette(pal);
        m_c.page[static_cast<size_t>(i)] = page;
    }
    setGeometryInTwips(*m_c.page[0], 120, 480, 5775, 7215);
    setGeometryInTwips(*m_c.page[1], 6120, 480, 5775, 7215);
    setGeometryInTwips(*m_c.page[2], 6120, 960, 975, 1095);
    m_c.page[2]->hide();
    m_c.page[0]->setAccessibleName(QStringLiteral("Left page"));
    m_c.page[1]->setAccessibleName(QStringLiteral("Right page"));

    m_centerLine = new QFrame(this);
    m_centerLine->setObjectName(QStringLiteral("CenterLine"));
    m_centerLine->setFrameShape(QFrame::VLine);
    m_centerLine->setFrameShadow(QFrame::Plain);

    m_c.turnPage[0] = new TurnArrow(TurnArrow::Back, this);
    m_c.turnPage[1] = new TurnArrow(TurnArrow::Forward, this);
    for (int i = 0; i < 2; ++i) {
        m_c.turnPage[static_cast<size_t>(i)]->setObjectName(QStringLiteral("TurnPage%1").arg(i));
        m_c.turnPage[static_cast<size_t>(i)]->hide();
    }

    m_c.pageSlider = new PageSlider(this);
    m_c.pageSlider->setObjectName(QStringLiteral("PageSlider"));
    m_c.pageSlider->hide();

    auto makeLabel = [this](const char* name, bool visible) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setVisible(visible);
        label->setMouseTracking(true);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        return label;
    };
    m_c.pageLabel = makeLabel("PageLabel", true);
    m_c.pageLabel->setAlignment(Qt::AlignCenter);
    m_currentProcessLabel = makeLabel("CurrentProcessLabel", true);
    m_currentProcessLabel->setAlignment(Qt::AlignCenter);
    m_c.gotoLabel[0] = makeLabel("GotoLabel0", false);
    m_c.gotoLabel[0]->setText(QStringLiteral("Go to:"));
    m_c.gotoLabel[1] = makeLabel("GotoLabel1", false);
    m_c.widthTestLabel = makeLabel("WidthTestLabel", false);
    m_c.heightTestLabel = makeLabel("HeightTestLabel", false);
    QFont small = font();
    small.setPointSizeF(kDesignFontSize);
    for (QLabel* label : {m_c.pageLabel, m_currentProcessLabel, m_c.gotoLabel[0], m_c.gotoLabel[1]})
        label->setFont(small);

    m_rtfPage = new QWidget(this);
    m_rtfPage->setObjectName(QStringLiteral("RTFPage"));
    m_rtfPage->hide();

    const char* captions[] = {"&Open", "&New", "&Save", "&Close", "&Read", "&Test", "&Quit"};
    for (int i = 0; i < 7; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(captions[i]), this);
        button->setObjectName(QStringLiteral("Button%1").arg(i));
        button->hide();
        button->setEnabled(i == 0 || i == 6);
        connect(button, &QPushButton::clicked, this, [this, i] { ButtonClick(i); });
        m_button[static_cast<size_t>(i)] = button;
    }

    m_bookmarks = std::make_unique<Bookmarks>(*m_shell, m_book, &m_options);
    m_pages = std::make_unique<BookPages>(*m_shell, m_book, *m_bookmarks, m_c, &m_options);
    // Joined or wrapped lines: the open book is laid out again, as after a font change.
    connect(&m_options, &ReaderOptions::changed, this, [this](ReaderOptions::Option option, bool) {
        if (option == ReaderOptions::Option::JoinWrappedLines) m_pages->joiningSwitched();
        if (option == ReaderOptions::Option::HyphenateWords) m_pages->hyphenationSwitched();
    });
    m_bookListForm = std::make_unique<BookListForm>(*m_shell);
    m_summaryForm = std::make_unique<SummaryForm>(*m_shell, *m_bookListForm);
    m_shelfChanges = std::make_unique<ShelfChanges>(*m_shell, *m_bookListForm, *m_c.page[0]);
    connect(m_bookListForm.get(), &BookListForm::UnlistSelection, this,
            [this] { m_shelfChanges->UnlistSelection(); });
    connect(m_bookListForm.get(), &BookListForm::ViewSummaryInfo, m_summaryForm.get(),
            &SummaryForm::ViewSummaryInfo);
    m_indexForm = std::make_unique<IndexForm>(*m_shell, m_book,
                                              std::array<QPlainTextEdit*, 2>{m_c.page[0], m_c.page[1]});
    connect(m_indexForm.get(), &IndexForm::spreadAsked, m_pages.get(), &BookPages::DisplayPages);
    // An unlisted book's index is kept by putting the book on the shelf.
    m_indexForm->setShelfAdding(m_shelfChanges.get());
    m_opening = std::make_unique<BookOpening>(*m_shell, *m_bookListForm, m_book);
    m_displayFont = std::make_unique<DisplayFont>(
        *m_shell, std::array<QWidget*, 5>{m_c.page[0], m_c.page[1], m_c.page[2], m_c.widthTestLabel,
                                          m_c.heightTestLabel});
    m_displayFont->apply(designFace(), kDesignFontSize);
    m_pageOptions = std::make_unique<PageOptions>(m_options, *this, pageBoxes);
    m_lastPlace = std::make_unique<LastPlace>(*m_shell, m_options, m_book);
    // The pages have taken the new spacing (the page options follow the option first): the book is
    // laid out again for it, as for a new font.
    connect(&m_options, &ReaderOptions::lineSpacingChanged, this, [this] {
        if (m_state.BookIsOpen && !m_ended) m_pages->layOutAnew();
    });
    connect(m_displayFont.get(), &DisplayFont::layOutAgain, m_pages.get(), &BookPages::layOutAnew);
    connect(m_opening.get(), &BookOpening::bookTextLoaded, m_indexForm.get(), &IndexForm::newBookLoaded);
    // A book that opens at its first page shows it while the rest of its text is read.
    connect(m_opening.get(), &BookOpening::textBeginningRead, this, [this](const QString& beginning) {
        const bool atPlace = m_options.isOn(ReaderOptions::Option::OpenWhereLeftOff) &&
                             m_options.lastPlace(m_state.CurrentFile).count > 0;
        if (!m_state.BookIsListed && !atPlace && !m_ended) m_pages->showBeginning(beginning);
    });
    connect(m_opening.get(), &BookOpening::textBeginningWithdrawn, this, [this] {
        if (!m_ended) {
            m_book.forgetPages();
            m_pages->clearDisplay();
        }
    });
    // A book opens where it was left (with "Open where I left off" on), else at its bookmark.
    connect(m_opening.get(), &BookOpening::layOutBook, this, [this](const QString& path) {
        m_pages->openAtPlace(m_lastPlace->placeToOpen(path));
        m_pages->LoadPageArray();
    });
    connect(m_opening.get(), &BookOpening::previousIndexWanted, m_indexForm.get(),
            &IndexForm::LoadPreviousIndex);
    // The reader's own keys act where the toolbar's do: not while a form is up over the window or a
    // layout runs (the font button is enabled at every other time).
    const auto mayAct = [this] {
        const QAction* font = toolbarButton(ToolbarButton::ChangeFont);
        return isEnabled() && font && font->isEnabled();
    };
    m_keys = std::make_unique<ReaderKeys>(*this, *m_displayFont, mayAct, *m_currentProcessLabel);
    // Find in the book and go to a page: panels over the pages, with keys that act as the others.
    m_findBar = std::make_unique<FindBar>(m_book, std::array<QPlainTextEdit*, 2>{m_c.page[0], m_c.page[1]},
                                          m_options, *this);
    m_findBar->installKeys(mayAct);
    m_findBar->setTell([this](const QString& text) { m_keys->tellBriefly(text); });
    connect(m_findBar.get(), &FindBar::spreadAsked, m_pages.get(), &BookPages::DisplayPages);
    m_goToBox = std::make_unique<GoToBox>(m_book, *this, *m_c.page[0]);
    m_goToBox->installKeys(mayAct);
    connect(m_goToBox.get(), &GoToBox::spreadAsked, m_pages.get(), &BookPages::DisplayPages);
    setUpContents();
}

// The book's chapters: a list beside the window, on F9 (or Ctrl+Shift+C) and in the pages' menu.
void BookMain::setUpContents() {
    m_contents = std::make_unique<ContentsForm>(m_book, chapterStoreDir(), m_options, this);
    m_contents->setTell([this](const QString& text) { m_keys->tellBriefly(text); });
    m_contents->setWindowFlag(Qt::Window);
    connect(m_contents.get(), &ContentsForm::pageAsked, m_pages.get(), &BookPages::DisplayPages);
    connect(m_opening.get(), &BookOpening::layOutBook, m_contents.get(), &ContentsForm::setBookFile);
    m_contentsAction = new QAction(QStringLiteral("Contents..."), this);
    m_contentsAction->setObjectName(QStringLiteral("contents"));
    m_contentsAction->setShortcuts(
        {QKeySequence(QString::fromLatin1(kContentsKey), QKeySequence::PortableText),
         QKeySequence(QStringLiteral("Ctrl+Shift+C"), QKeySequence::PortableText)});
    // Only in the main window, while its commands may act and a book is open.
    m_contentsAction->setShortcutContext(Qt::WindowShortcut);
    addAction(m_contentsAction);
    connect(m_contentsAction, &QAction::triggered, this, [this] {
        const QAction* font = toolbarButton(ToolbarButton::ChangeFont);
        if (!isEnabled() || !font || !font->isEnabled() || m_book.PageCount() == 0) return;
        m_contents->showContents();
    });
    const QList<QAction*> menu = m_pageOptions->actions() + QList<QAction*>{m_contentsAction};
    for (QPlainTextEdit* page : m_c.page)
        if (auto* box = qobject_cast<PageBox*>(page)) box->setMenuActions(menu);
}

// ---- start-up and shutdown ----

bool BookMain::load() {
    setWindowTitle(kProgramCaption);
    QString dir = QDir::currentPath();
    if (!dir.endsWith(u'/')) dir += u'/';
    m_state.ProgramDir = dir;
    m_state.PrfDir = dir;
    m_state.BookDir = dir + QStringLiteral("books/");
    m_state.LayoutFile = dir + QStringLiteral("LayOut.prf");
    // Two readers in one directory would share temp.tmp and overwrite each other's files: the second
    // one ends before it reads or writes anything. It hands its file to the first (or has the first
    // come forward) and ends quietly; only when the first does not answer is the user told.
    m_lock = std::make_unique<ProgramDirLock>(dir);
    ProgramDirLock::Outcome locked = m_lock->lock();
    HandOver handed = HandOver::NobodyListens;
    if (locked == ProgramDirLock::Outcome::HeldByAnotherReader) {
        handed = handOverToRunningReader(dir, m_startFile);
        // A lock file that names no reader (empty or damaged, as a power cut leaves it) while nothing
        // listens on the socket is no running reader's: it is taken over as a dead reader's is. When
        // a reader holds the directory after all (it was starting, or another took the lock over
        // first), that one is asked again: it listens by now.
        if (handed == HandOver::NobodyListens && m_lock->namesNoReader()) {
            locked = m_lock->takeOver();
            if (locked == ProgramDirLock::Outcome::HeldByAnotherReader)
                handed = handOverToRunningReader(dir, m_startFile);
        }
    }
    if (locked == ProgramDirLock::Outcome::HeldByAnotherReader) {
        if (handed == HandOver::Accepted) {
            m_handedOver = true;
            return false;
        }
        m_prompts.message(QStringLiteral("Tomelet is already running in %1.\rOnly one reader can use a "
                                         "program directory at a time.")
                              .arg(dir),
                          MessageButtons::Ok, kMessageTitle);
        return false;
    }
    // Without the lock a second reader could start in the same directory: no lock, no run.
    if (locked == ProgramDirLock::Outcome::Failed) {
        m_prompts.message(QStringLiteral("Could not write %1: %2\rTomelet cannot run without this lock "
                                         "file, which keeps a second reader out of the program directory.")
                              .arg(m_lock->lockFilePath(), m_lock->error()),
                          MessageButtons::Ok, kMessageTitle);
        return false;
    }
    SetupGeneral();
    if (!SetUpToolBar()) return false;
    // From here on the reader runs: the readers started later in the directory reach it.
    m_listener = std::make_unique<ReaderListener>();
    connect(m_listener.get(), &ReaderListener::requested, m_outsideRequests, &OutsideRequests::take);
    m_listener->listen(dir);
    EnableButtons();
    m_displayFont->SetUpPreferences();
    m_keys->rememberStartSize();
    m_toolbar->setFixedHeight(toPixels(kToolbarHeight));
    if (FileIsReadable(m_state.LayoutFile)) {
        SetupPreviousLayout();
        letEventsRun();
        if (isMaximized()) {
            showMaximized();
        } else if (isMinimized()) {
            showMinimized();
        } else {
            // A window closed in the normal state starts at its designed outer size, centred. The
            // frame is known only once the window manager has framed the window, some time after it
            // is shown: until then the window is sized as if it had none.
            show();
            resize(toPixels(kDesignWidth), toPixels(kDesignHeight));
            CenterForm(*this);
            m_awaitingFrame = true;
            m_frameWait.start();
            QTimer::singleShot(kFrameWaitMs, this, [this] {
                m_awaitingFrame = false;
                m_frameWait.stop();
            });
            fitDesignedOuterSize();
        }
    } else {
        showMaximized();
        ResizeHandling();
    }
    m_toolbar->setFixedHeight(toPixels(kToolbarHeight));
    SizeAndPosition();
    m_loaded = true;
    if (!m_startFile.isEmpty()) m_outsideRequests->open(m_startFile);
    return true;
}

void BookMain::OpenFromOutside(const QString& path) {
    if (m_ended || !m_loaded) return;
    m_opening->OpenFromOutside(path);
}

void BookMain::SetupGeneral() {
    for (const QString& path : {m_state.PrfDir, m_state.BookDir}) {
        QDir dir(path);
        if (!dir.exists()) QDir().mkpath(path);  // failure is ignored: start-up goes on
    }
    m_state.TempFile = m_state.PrfDir + QStringLiteral("temp.tmp");
    m_state.BookListFile = m_state.PrfDir + QStringLiteral("Book.prf");
}

void BookMain::UpdateProcessLabel(const QString& text) { m_currentProcessLabel->setText(text); }

bool BookMain::EndProgram() {
    if (m_prompts.message(QStringLiteral("Quit now?"), MessageButtons::YesNo, kMessageTitle) ==
        MessageAnswer::Yes)
        close();
    return false;
}

void BookMain::closeEvent(QCloseEvent* event) {
    // The close box while a form is shown modal by hand: the form is answered first, so it is brought
    // forward and the reader goes on. (The program's own close, after "Quit now?", still ends it.)
    if (event->spontaneous() && !m_ended && bringModalFormForward()) {
        event->ignore();
        return;
    }
    if (!m_ended && m_loaded) {
        m_ended = true;
        // A reader started from now on is told that this one runs; nothing is handed to it.
        if (m_listener) m_listener->close();
        m_awaitingFrame = false;
        m_frameWait.stop();
        m_summaryForm->hide();
        m_bookListForm->hide();
        m_indexForm->hide();
        m_contents->hide();
        SaveCurrentLayout();
        m_displayFont->SavePreferences();
        m_lastPlace->keep();
        if (m_lock) m_lock->unlock();
        m_book.pageStore().clear();
        emit ended();
    }
    event->accept();
    QCoreApplication::quit();
}

void BookMain::CloseCurrentBook(bool dontAsk) {
    if (!dontAsk && m_prompts.message(QStringLiteral("Close the current book?"), MessageButtons::YesNo,
                                      kMessageTitle) != MessageAnswer::Yes)
        return;
    m_lastPlace->keep();
    m_book.forgetPages();
    m_contents->bookClosed();
    m_state.BookIsOpen = false;
    if (QAction* close = toolbarButton(ToolbarButton::Close)) close->setEnabled(false);
    ModifyUserInterface(ChangeWhat::ResetAfterClose, QString());
}

void BookMain::ModifyUserInterface(ChangeWhat changeWhat, const QString& incomingValue) {
    if (changeWhat == ChangeWhat::NameInCaption) {
        m_captionName = (incomingValue == m_state.CurrentFile) ? GetShortName(incomingValue) : incomingValue;
        setWindowTitle(kProgramCaption + QStringLiteral(" - ") + m_captionName);
    } else if (changeWhat == ChangeWhat::ResetAfterClose) {
        m_pages->clearDisplay();
        m_findBar->bookClosed();
        m_captionName.clear();
        setWindowTitle(kProgramCaption);
        EnableButtons();
    }
}

// ---- toolbar ----

bool BookMain::SetUpToolBar() {
    bool allPresent = true;
    for (const ToolbarButtonEntry& entry : kToolbarButtons)
        allPresent = FileIsReadable(m_state.ProgramDir + QString::fromLatin1(entry.bitmap)) && allPresent;
    if (!allPresent) {
        m_prompts.message(QStringLiteral("Some or all of the program's files are missing\r"
                                         "from the program directory, please reinstall."),
                          MessageButtons::Ok, kMessageTitle);
        return false;
    }
    for (const ToolbarButtonEntry& entry : kToolbarButtons) {
        const QString key = QString::fromLatin1(entry.key);
        auto* action =
            new QAction(QIcon(toolbarPicture(m_state.ProgramDir + QString::fromLatin1(entry.bitmap))),
                        QString(), m_toolbar);
        action->setObjectName(key);
        action->setToolTip(QString::fromLatin1(entry.tooltip));
        // A shortcut acts only while its button is enabled, and only in this window while it is enabled:
        // not while a form shown modal over it has disabled it.
        action->setShortcuts(shortcutsOf(entry));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, key] { ToolbarButtonClick(key); });
        m_toolbar->addAction(action);
        // A screen reader names the picture button by its tooltip.
        if (QWidget* button = m_toolbar->widgetForAction(action))
            button->setAccessibleName(QString::fromLatin1(entry.tooltip));
    }
    letEventsRun();
    return true;
}

QAction* BookMain::toolbarButton(const QString& key) const {
    for (QAction* action : m_toolbar->actions())
        if (action->objectName() == key) return action;
    return nullptr;
}

QAction* BookMain::toolbarButton(ToolbarButton button) const { return toolbarButton(keyOf(button)); }

void BookMain::EnableButtons() {
    auto set = [this](ToolbarButton button, bool on) {
        if (QAction* action = toolbarButton(button)) action->setEnabled(on);
    };
    set(ToolbarButton::Open, true);
    if (m_state.BookIsOpen) {
        set(ToolbarButton::Close, true);
        if (m_state.IndexButtonFlag) {
            if (m_book.PageCount() > 2 && m_state.BookIsListed) set(ToolbarButton::Index, true);
        } else {
            set(ToolbarButton::Index, false);
        }
        set(ToolbarButton::AddToList, !m_state.BookIsListed);
    } else {
        set(ToolbarButton::Index, false);
        set(ToolbarButton::Close, false);
        set(ToolbarButton::AddToList, false);
    }
    set(ToolbarButton::Bookmark, m_book.PageCount() > 2 && m_state.BookIsListed);
    set(ToolbarButton::ChangeFont, true);
    set(ToolbarButton::Quit, true);
    letEventsRun();
}

void BookMain::DisableButtons() {
    for (QAction* action : m_toolbar->actions()) action->setEnabled(false);
    letEventsRun();
}

void BookMain::ToolbarButtonClick(const QString& key) {
    if (key == u"open") {
        ButtonClick(OpenCommand);
    } else if (key == u"close") {
        ButtonClick(CloseCommand);
    } else if (key == u"quit") {
        ButtonClick(QuitCommand);
    } else if (key == u"changefont") {
        m_displayFont->ChangeUserFont();
    } else if (key == u"addtolist") {
        m_shelfChanges->AddItToTheList();
    } else if (key == u"bookmark") {
        if (m_bookmarks->AddABookMark()) m_keys->tellBookmarkPlaced();
    } else if (key == u"index") {
        m_indexForm->showBesideMainForm(trimBlanks(m_captionName));
    }
}

void BookMain::ButtonClick(int index) {
    switch (index) {
        case OpenCommand:
            m_opening->OpenAndLoadABook();
            break;
        case CloseCommand:
            CloseCurrentBook(false);
            break;
        case QuitCommand:
            EndProgram();
            break;
        default:
            break;
    }
}

void BookMain::tellWriteFailure(const WriteResult& write) {
    m_prompts.message(QStringLiteral("Could not write %1: %2").arg(write.path, write.error),
                      MessageButtons::Ok, kMessageTitle);
}

// ---- pointer over the window ----

void BookMain::mouseMoveEvent(QMouseEvent* event) {
    m_pages->hideGotoHint();
    QWidget::mouseMoveEvent(event);
}

void BookMain::leaveEvent(QEvent* event) {
    // The slider's hint names a page under the pointer; with the pointer gone it names nothing.
    m_pages->hideGotoHint();
    QWidget::leaveEvent(event);
}

namespace {

// The file a drag carries, as an absolute path: its first local file ("" for none).
QString draggedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return QString();
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            return QFileInfo(url.toLocalFile()).absoluteFilePath();
    return QString();
}

}  // namespace

void BookMain::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void BookMain::dragMoveEvent(QDragMoveEvent* event) {
    if (m_loaded && !m_ended && !draggedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void BookMain::dropEvent(QDropEvent* event) {
    const QString file = draggedFile(event->mimeData());
    if (!m_loaded || m_ended || file.isEmpty()) return;
    event->acceptProposedAction();
    // Opened once the drop is over and the reader is free, as a file handed over by a second reader.
    m_outsideRequests->take(file);
}

void BookMain::keyPressEvent(QKeyEvent* event) {
    if (m_pages->mainWindowKey(event->key(), event->modifiers())) return;
    if (const int pageKey = ReaderKeys::turningKey(event->key(), event->modifiers())) {
        m_pages->mainWindowKey(pageKey, Qt::NoModifier);
        return;
    }
    if (m_keys->leaveFullScreenKey(event->key(), event->modifiers())) return;
    QWidget::keyPressEvent(event);
}

bool BookMain::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::WindowActivate:
            if (m_awaitingFrame) fitDesignedOuterSize();
            break;
        default:
            break;
    }
    return handled;
}

void BookMain::fitDesignedOuterSize() {
    if (!m_awaitingFrame || isMaximized() || isMinimized() || isFullScreen()) return;
    const QSize frameExtra = frameGeometry().size() - size();
    if (frameExtra.width() <= 0 && frameExtra.height() <= 0) return;  // not framed yet
    m_awaitingFrame = false;
    m_frameWait.stop();
    resize(toPixels(kDesignWidth) - frameExtra.width(), toPixels(kDesignHeight) - frameExtra.height());
    CenterForm(*this);
}

}  // namespace tomelet
