#include "ui/shell/book_main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMouseEvent>
#include <QPixmap>

#include "core/opening/path_names.h"
#include "core/pages/page_layout.h"
#include "core/notes/bookmark.h"
#include "core/shelf/book_list_file.h"
#include "core/shelf/rewrite_cycle.h"
#include "core/shell/files.h"
#include "ui/pages/page_slider.h"
#include "ui/pages/turn_arrow.h"
#include "ui/shelf/book_list_form.h"
#include "ui/shell/rich_text_control.h"
#include "ui/shell/twips.h"

namespace tomelet {

namespace {

struct ToolbarButtonSpec {
    const char* key;
    const char* bitmap;
    const char* tooltip;
};

constexpr ToolbarButtonSpec kToolbarButtons[] = {
    {"open", "open.bmp", "View the Reading List"},
    {"close", "close.bmp", "Close current book"},
    {"addtolist", "addlist.bmp", "Add this book to your reading list"},
    {"bookmark", "bookmark.bmp", "Place a bookmark here"},
    {"index", "index.bmp", "Show the index"},
    {"changefont", "chfont.bmp", "Change the display font"},
    {"quit", "quit.bmp", "Exit program"},
};

const QString kTitle = QStringLiteral("Tomelet");

}  // namespace

BookMain::BookMain(Prompts& prompts, QWidget* parent) : QWidget(parent), m_prompts(prompts) {
    setObjectName(QStringLiteral("BookMain"));
    buildUi();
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

    for (int i = 0; i < 3; ++i) {
        auto* page = new QPlainTextEdit(this);
        page->setObjectName(QStringLiteral("Page%1").arg(i));
        page->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        page->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        page->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        QPalette pal = page->palette();
        pal.setColor(QPalette::Base, Qt::white);
        pal.setColor(QPalette::Text, Qt::black);
        page->setPalette(pal);
        page->viewport()->setMouseTracking(true);
        page->viewport()->installEventFilter(this);
        m_page[static_cast<size_t>(i)] = page;
    }
    m_page[0]->setGeometry(toPixels(120), toPixels(480), toPixels(5775), toPixels(7215));
    m_page[1]->setGeometry(toPixels(6120), toPixels(480), toPixels(5775), toPixels(7215));
    m_page[2]->setGeometry(toPixels(6120), toPixels(960), toPixels(975), toPixels(1095));
    m_page[2]->hide();

    m_centerLine = new QFrame(this);
    m_centerLine->setObjectName(QStringLiteral("CenterLine"));
    m_centerLine->setFrameShape(QFrame::VLine);
    m_centerLine->setFrameShadow(QFrame::Plain);

    m_turnPage[0] = new TurnArrow(TurnArrow::Back, this);
    m_turnPage[1] = new TurnArrow(TurnArrow::Forward, this);
    for (int i = 0; i < 2; ++i) {
        m_turnPage[static_cast<size_t>(i)]->setObjectName(QStringLiteral("TurnPage%1").arg(i));
        m_turnPage[static_cast<size_t>(i)]->hide();
        connect(m_turnPage[static_cast<size_t>(i)], &TurnArrow::clicked, this, [this, i] { TurnPageClick(i); });
    }

    m_pageSlider = new PageSlider(this);
    m_pageSlider->setObjectName(QStringLiteral("PageSlider"));
    m_pageSlider->hide();
    connect(m_pageSlider, &PageSlider::mouseDown, this, &BookMain::PageSliderMouseDown);
    connect(m_pageSlider, &PageSlider::mouseMove, this, &BookMain::PageSliderMouseMove);
    connect(m_pageSlider, &PageSlider::mouseUp, this, &BookMain::PageSliderMouseUp);
    connect(m_pageSlider, &PageSlider::keyDown, this, &BookMain::PageSliderKeyDown);

    auto makeLabel = [this](const char* name, bool visible) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setVisible(visible);
        label->setMouseTracking(true);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        return label;
    };
    m_pageLabel = makeLabel("PageLabel", true);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    m_currentProcessLabel = makeLabel("CurrentProcessLabel", true);
    m_currentProcessLabel->setAlignment(Qt::AlignCenter);
    m_gotoLabel[0] = makeLabel("GotoLabel0", false);
    m_gotoLabel[0]->setText(QStringLiteral("Go to:"));
    m_gotoLabel[1] = makeLabel("GotoLabel1", false);
    m_widthTestLabel = makeLabel("WidthTestLabel", false);
    m_heightTestLabel = makeLabel("HeightTestLabel", false);
    QFont small = font();
    small.setPointSizeF(kDesignSize);
    for (QLabel* label : {m_pageLabel, m_currentProcessLabel, m_gotoLabel[0], m_gotoLabel[1]}) label->setFont(small);

    m_rtfPage = new RichTextControl(this);
    m_rtfPage->setObjectName(QStringLiteral("RTFPage"));

    const char* captions[] = {"&Open", "&New", "&Save", "&Close", "&Read", "&Test", "&Quit"};
    for (int i = 0; i < 7; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(captions[i]), this);
        button->setObjectName(QStringLiteral("Button%1").arg(i));
        button->hide();
        button->setEnabled(i == 0 || i == 6);
        connect(button, &QPushButton::clicked, this, [this, i] { ButtonClick(i); });
        m_button[static_cast<size_t>(i)] = button;
    }

    applyDisplayFont(designFace(), kDesignSize);
    m_bookListForm = std::make_unique<BookListForm>(*this, m_state);
}

QString BookMain::designFace() {
    const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    return QFontInfo(QFont(general.family())).family();
}

void BookMain::letEventsRun() { QCoreApplication::processEvents(); }

// ---- start-up and shutdown ----

bool BookMain::load() {
    setWindowTitle(kProgramCaption);
    QString dir = QDir::currentPath();
    if (!dir.endsWith(u'/')) dir += u'/';
    m_state.ProgramDir = dir;
    m_state.PrfDir = dir;
    m_state.BookDir = dir + QStringLiteral("books/");
    m_state.LayoutFile = dir + QStringLiteral("LayOut.prf");
    SetupGeneral();
    if (!SetUpToolBar()) return false;
    EnableButtons();
    SetUpPreferences();
    m_toolbar->setFixedHeight(toPixels(kToolbarHeight));
    if (fileIsReadable(m_state.LayoutFile)) {
        SetupPreviousLayout();
        letEventsRun();
        if (isMaximized()) {
            showMaximized();
        } else if (isMinimized()) {
            showMinimized();
        } else {
            // A window closed in the normal state starts at its designed outer size, centred.
            show();
            resize(toPixels(kDesignWidth) - (frameGeometry().width() - width()),
                   toPixels(kDesignHeight) - (frameGeometry().height() - height()));
            CenterForm(*this);
        }
    } else {
        showMaximized();
        ResizeHandling();
    }
    m_toolbar->setFixedHeight(toPixels(kToolbarHeight));
    SizeAndPosition();
    m_loaded = true;
    return true;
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
    if (m_prompts.message(QStringLiteral("Quit now?"), MessageButtons::YesNo, kTitle) == MessageAnswer::Yes) close();
    return false;
}

void BookMain::closeEvent(QCloseEvent* event) {
    if (!m_ended && m_loaded) {
        m_ended = true;
        m_bookListForm->hide();
        SaveCurrentLayout();
        SavePreferences();
        m_state.Pages.clear();
        emit ended();
    }
    event->accept();
    QCoreApplication::quit();
}

void BookMain::CloseCurrentBook(bool dontAsk) {
    if (!dontAsk && m_prompts.message(QStringLiteral("Close the current book?"), MessageButtons::YesNo, kTitle) !=
                        MessageAnswer::Yes)
        return;
    m_state.PageCount = 0;
    m_state.CurrentPage = 0;
    m_state.BookIsOpen = false;
    if (QAction* close = toolbarButton(QStringLiteral("close"))) close->setEnabled(false);
    ModifyUserInterface(2, QString());
}

// ---- toolbar ----

bool BookMain::SetUpToolBar() {
    bool allPresent = true;
    for (const ToolbarButtonSpec& spec : kToolbarButtons)
        allPresent = fileIsReadable(m_state.ProgramDir + QString::fromLatin1(spec.bitmap)) && allPresent;
    if (!allPresent) {
        m_prompts.message(QStringLiteral("Some or all of the program's files are missing\r"
                                         "from the program directory, please reinstall."),
                          MessageButtons::Ok, kTitle);
        return false;
    }
    for (const ToolbarButtonSpec& spec : kToolbarButtons) {
        const QString key = QString::fromLatin1(spec.key);
        auto* action = new QAction(QIcon(QPixmap(m_state.ProgramDir + QString::fromLatin1(spec.bitmap))),
                                   QString(), m_toolbar);
        action->setObjectName(key);
        action->setToolTip(QString::fromLatin1(spec.tooltip));
        connect(action, &QAction::triggered, this, [this, key] { ToolbarButtonClick(key); });
        m_toolbar->addAction(action);
    }
    letEventsRun();
    return true;
}

QAction* BookMain::toolbarButton(const QString& key) const {
    for (QAction* action : m_toolbar->actions())
        if (action->objectName() == key) return action;
    return nullptr;
}

void BookMain::EnableButtons() {
    auto set = [this](const char* key, bool on) {
        if (QAction* action = toolbarButton(QString::fromLatin1(key))) action->setEnabled(on);
    };
    set("open", true);
    if (m_state.BookIsOpen) {
        set("close", true);
        if (m_state.IndexButtonFlag) {
            if (m_state.PageCount > 2 && m_state.BookIsListed) set("index", true);
        } else {
            set("index", false);
        }
        set("addtolist", !m_state.BookIsListed);
    } else {
        set("index", false);
        set("close", false);
        set("addtolist", false);
    }
    set("bookmark", m_state.PageCount > 2 && m_state.BookIsListed);
    set("changefont", true);
    set("quit", true);
    letEventsRun();
}

void BookMain::DisableButtons() {
    for (QAction* action : m_toolbar->actions()) action->setEnabled(false);
    letEventsRun();
}

void BookMain::ToolbarButtonClick(const QString& key) {
    if (key == u"open") {
        ButtonClick(0);
    } else if (key == u"close") {
        ButtonClick(1);
    } else if (key == u"quit") {
        ButtonClick(7);
    } else if (key == u"changefont") {
        ChangeUserFont();
    } else if (key == u"bookmark") {
        AddABookMark();
    }
}

void BookMain::ButtonClick(int index) {
    switch (index) {
        case 0: OpenAndLoadABook(); break;
        case 1: CloseCurrentBook(false); break;
        case 7: EndProgram(); break;
        default: break;
    }
}

// ---- display font ----

void BookMain::applyDisplayFont(const QString& face, double size) {
    for (QWidget* w : std::initializer_list<QWidget*>{m_page[0], m_page[1], m_page[2], m_widthTestLabel,
                                                      m_heightTestLabel}) {
        QFont f = w->font();
        if (!face.isEmpty()) f.setFamily(face);
        if (size > 0) f.setPointSizeF(size);
        f.setItalic(w == m_page[2]);
        w->setFont(f);
    }
}

void BookMain::SetUpPreferences() {
    if (fileIsReadable(m_state.BookListFile)) {
        const auto lines = readTextLines(m_state.BookListFile);
        const auto font = lines ? fontLinesOf(*lines) : std::nullopt;
        if (!font) return;
        // A value that is no usable face or size (such as "Default") keeps the design font.
        if (!font->face.isEmpty() && QFontDatabase::families().contains(font->face, Qt::CaseInsensitive))
            applyDisplayFont(font->face, 0);
        bool ok = false;
        const double size = font->size.toDouble(&ok);
        if (ok && roundHalfEven(size) > 0 && size <= 1000) applyDisplayFont(QString(), size);
        return;
    }
    writeNewBookList();
}

void BookMain::writeNewBookList() {
    const QFont f = m_page[0]->font();
    QString error;
    if (!replaceFileWithLines(m_state.BookListFile, m_state.TempFile, newBookListLines(f.family(), f.pointSizeF()),
                              &error))
        tellWriteFailure(m_state.BookListFile, error);
}

void BookMain::SavePreferences() {
    const QFont f = m_page[0]->font();
    const RewriteResult result = rewriteFileLines(m_state.BookListFile, m_state.TempFile, [&](const QStringList& lines) {
        return std::optional<QStringList>(withFontLines(lines, f.family(), f.pointSizeF()));
    });
    if (result.outcome == RewriteOutcome::Missing)
        writeNewBookList();
    else if (result.outcome == RewriteOutcome::Failed)
        tellWriteFailure(m_state.BookListFile, result.error);
}

void BookMain::tellWriteFailure(const QString& path, const QString& error) {
    m_prompts.message(QStringLiteral("Could not write %1: %2").arg(path, error), MessageButtons::Ok, kTitle);
}

void BookMain::ChangeUserFont() {
    const QFont current = m_page[0]->font();
    const QString rememberedFace = current.family();
    const QString rememberedSize = formatFontSize(current.pointSizeF());
    m_dialogSize = current.pointSizeF();
    m_prompts.chooseFont(m_dialogFace, m_dialogSize);
    const bool faceChanged = !m_dialogFace.isEmpty() && m_dialogFace != rememberedFace;
    const bool sizeChanged = formatFontSize(m_dialogSize) != rememberedSize;
    if (!faceChanged && !sizeChanged) return;
    if (roundHalfEven(m_dialogSize) <= 0) return;
    applyDisplayFont(m_dialogFace, m_dialogSize);
    SavePreferences();
    if (m_state.BookIsOpen) LoadPageArray();
}

// ---- opening ----

QString BookMain::OfferBookList() { return m_bookListForm->OfferBookList(); }

void BookMain::OpenAndLoadABook() {
    const QString path = OfferBookList();
    if (path.isEmpty()) return;
    m_state.CurrentFile = path;
    const QString extension = FileExtension(path);
    if (extension == u"TXT") {
        m_state.FileKind = PlainTextKind;
    } else if (extension == u"RTF") {
        m_state.FileKind = RichTextKind;
    } else if (extension == u"HTML" || extension == u"HTM" || extension == u"PCGI") {
        // Markup books are turned into text before they open; until that conversion exists they
        // are refused with a message rather than shown with their tags.
        m_state.BookIsOpen = false;
        m_prompts.message(QStringLiteral("Markup files cannot be opened yet: ") + GetShortName(path),
                          MessageButtons::Ok, kTitle);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    UpdateProcessLabel(QStringLiteral("Opening Book"));
    if (SuccessfullyOpenedFile(m_state.CurrentFile, m_state.FileKind)) {
        DisableButtons();
        const BookEntry* book = m_state.BookIsListed ? shelfRow(m_state.CurrentBookNumber) : nullptr;
        ModifyUserInterface(0, book && !book->title.isEmpty() ? book->title.trimmed() : m_state.CurrentFile);
        UpdateProcessLabel(QStringLiteral("Formatting pages"));
        LoadPageArray();
        if (m_state.BookIsListed) {
            m_state.IndexButtonFlag = false;
            UpdateProcessLabel(QStringLiteral("Loading index"));
            if (m_state.PageCount > 2) toolbarButton(QStringLiteral("index"))->setEnabled(true);
        } else {
            m_state.IndexButtonFlag = true;
        }
    } else {
        // The shelf marked the book open before it was loaded; nothing is open after a failed load.
        m_state.BookIsOpen = false;
        EnableButtons();
    }
    QApplication::restoreOverrideCursor();
    UpdateProcessLabel(QString());
}

bool BookMain::SuccessfullyOpenedFile(const QString& path, int fileType) {
    letEventsRun();
    if (!m_rtfPage->loadFile(path, fileType)) return false;
    m_state.BookIsOpen = true;
    return true;
}

void BookMain::ModifyUserInterface(int changeWhat, const QString& incomingValue) {
    if (changeWhat == 0) {
        const QString name = (incomingValue == m_state.CurrentFile) ? GetShortName(incomingValue) : incomingValue;
        setWindowTitle(kProgramCaption + QStringLiteral(" - ") + name);
    } else if (changeWhat == 2) {
        m_pageLabel->hide();
        m_pageLabel->setText(QStringLiteral("%1 of %2").arg(m_state.CurrentPage).arg(m_state.PageCount));
        for (QPlainTextEdit* page : m_page) page->clear();
        m_pageSlider->hide();
        m_turnPage[0]->hide();
        m_turnPage[1]->hide();
        updateSliderMarker();
        setWindowTitle(kProgramCaption);
        EnableButtons();
    }
}

// ---- bookmarks ----

const BookEntry* BookMain::shelfRow(int row) const {
    if (row < 0 || static_cast<size_t>(row) >= m_state.BookTable.size()) return nullptr;
    return &m_state.BookTable[static_cast<size_t>(row)];
}

void BookMain::AddABookMark() {
    const BookEntry* book = shelfRow(m_state.CurrentBookNumber);
    if (!book) return;
    const QString path = m_state.PrfDir + book->prfName;
    const RewriteResult result =
        placeBookmark(path, m_state.TempFile, bookmarkTotal(m_state.Pages, m_state.CurrentPage));
    if (result.outcome == RewriteOutcome::Missing)
        m_prompts.message(QStringLiteral("Please add this book back to your reading list first."), MessageButtons::Ok,
                          kTitle);
    else if (result.outcome == RewriteOutcome::Refused)
        m_prompts.message(QStringLiteral("%1 has no bookmark line; the bookmark was not stored.").arg(path),
                          MessageButtons::Ok, kTitle);
    else if (result.outcome == RewriteOutcome::Failed)
        tellWriteFailure(path, result.error);
}

qint64 BookMain::GetBookMark(int bookNumber) const {
    const BookEntry* book = shelfRow(bookNumber);
    return book ? readBookmarkFile(m_state.PrfDir + book->prfName) : 0;
}

// ---- pointer over the window ----

void BookMain::mouseMoveEvent(QMouseEvent* event) {
    hideGotoHint();
    QWidget::mouseMoveEvent(event);
}

bool BookMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        for (QPlainTextEdit* page : m_page)
            if (watched == page->viewport()) hideGotoHint();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tomelet
