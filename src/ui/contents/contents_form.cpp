/*
 * Shows the chapters with their pages and names the current one in the status line. setBookFile
 * only marks the list as stale; placeChapters then finds the chapters if needed, computes their
 * pages and marks the one on display. It runs when a layout ends, when a spread is shown or when
 * the window is opened. Rows of the list, m_chapters and m_pages share one index, so they have to
 * be rebuilt together. m_shown is the marked chapter and m_named the last one reported, which
 * keeps a title from being told again on each spread.
 */
#include "ui/contents/contents_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/pages/open_book.h"
#include "core/shell/reader_options.h"

namespace tomelet {

namespace {

constexpr int kPagesOfASpread = 2;

}  // namespace

ContentsForm::ContentsForm(const OpenBook& book, const QString& storeDir, ReaderOptions& options,
                           QWidget* parent)
    : QDialog(parent), m_book(book), m_options(options), m_storeDir(storeDir) {
    setObjectName(QStringLiteral("ContentsForm"));
    setWindowTitle(QStringLiteral("Contents"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_heading = new QLabel(QStringLiteral("&Chapters:"), this);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ChapterList"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Chapter"), QStringLiteral("Page")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_list->setAccessibleName(QStringLiteral("Chapters"));
    m_heading->setBuddy(m_list);
    m_none = new QLabel(QStringLiteral("No chapters were found in this book."), this);
    m_none->setObjectName(QStringLiteral("NoChapters"));
    m_none->setWordWrap(true);
    m_none->hide();
    m_nameChapter = new QCheckBox(QStringLiteral("Name the chapter in the &status line"), this);
    m_nameChapter->setObjectName(QStringLiteral("NameChapterShown"));
    m_nameChapter->setChecked(m_options.isOn(ReaderOptions::Option::NameChapterShown));
    connect(m_nameChapter, &QCheckBox::toggled, this,
            [this](bool on) { m_options.set(ReaderOptions::Option::NameChapterShown, on); });
    // The option can also be changed elsewhere, so the box follows it. setChecked emits toggled
    // only when the state really changes, which ends the round trip between box and option.
    connect(&m_options, &ReaderOptions::changed, this, [this](ReaderOptions::Option option, bool on) {
        if (option != ReaderOptions::Option::NameChapterShown) return;
        m_nameChapter->setChecked(on);
        // Turned on: the chapter on display is named at the next spread of another chapter.
        m_named = m_shown;
    });
    // The button stands in a row of the form's own layout, not in a box of buttons: a screen
    // reader meets it as the form's, not inside a panel without a name.
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("ContentsClose"));
    // In a dialog Enter presses an auto-default button, which would hide the window when the key
    // was meant for a chapter in the list.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addWidget(m_heading);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_none);
    layout->addWidget(m_nameChapter);
    layout->addLayout(buttons);
    resize(420, 480);

    // Enter (the list's own activation key) or a double click goes to the chapter.
    connect(m_list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { choose(item); });
    // A hidden window that names no chapters skips the work. Its chapters stay stale after a
    // change of book, and nameChapterShown does nothing while they are.
    connect(&m_book, &OpenBook::layoutEnded, this, [this] {
        if (isVisible() || namesChapters()) placeChapters();
        nameChapterShown();
    });
    connect(&m_book, &OpenBook::spreadShown, this, &ContentsForm::spreadShown);
}

bool ContentsForm::namesChapters() const {
    return m_options.isOn(ReaderOptions::Option::NameChapterShown) && !m_textPath.isEmpty();
}

void ContentsForm::spreadShown(int leftPage) {
    if (!isVisible() && !namesChapters()) return;
    // A layout under way moves the chapters' pages: they are placed once it has ended.
    if (m_book.layoutRunning()) {
        // The page numbers of the previous placing serve for the mark until the layout ends.
        if (isVisible()) markShown(leftPage);
        return;
    }
    if (m_stale) placeChapters();
    markShown(leftPage);
    nameChapterShown();
}

void ContentsForm::nameChapterShown() {
    // During a layout, or with a stale list, m_shown may belong to other pages or another text, so
    // nothing is told.
    if (!namesChapters() || m_book.layoutRunning() || m_stale) return;
    if (m_shown == m_named) return;
    // Recorded even when it is -1: going back before the first chapter and then forward again
    // names that chapter a second time.
    m_named = m_shown;
    if (m_shown >= 0 && m_tell) m_tell(m_chapters.at(m_shown).title.trimmed());
}

void ContentsForm::setBookFile(const QString& textPath) {
    // Found once the layout has read the new text (layoutEnded), or when the list is shown.
    m_textPath = textPath;
    m_stale = true;
    // Without this, a new book opened at the same chapter index as the old one would not have its
    // chapter named.
    m_named = -1;
}

void ContentsForm::bookClosed() {
    // An empty path also makes namesChapters() false, so spreads shown later do nothing while the
    // window is hidden.
    m_textPath.clear();
    m_stale = true;
    m_named = -1;
    m_chapters.clear();
    m_pages.clear();
    m_list->clear();
    hide();
}

void ContentsForm::showContents() {
    // Placed before the window appears, so that it opens with its pages filled in and the right
    // one of list and "no chapters" label visible.
    placeChapters();
    show();
    raise();
    activateWindow();
    m_list->setFocus(Qt::OtherFocusReason);
}

void ContentsForm::findChapters() {
    const QString& own = m_book.laidOutText().own;
    m_chapters = own.isEmpty() && m_textPath.isEmpty() ? QList<BookChapter>()
                                                       : chaptersOf(m_storeDir, m_textPath, own);
    // Cleared here, so later layouts of the same text compute only the pages and leave the rows in
    // place.
    m_stale = false;
    m_list->clear();
    for (const BookChapter& chapter : m_chapters) {
        auto* item = new QTreeWidgetItem(m_list);
        // Four blanks for each level: a chapter of depth 2 is indented by eight. The blanks are
        // only in the row's text; m_chapters keeps the title as it was found.
        item->setText(0, QString(chapter.depth * 4, u' ') + chapter.title);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    const bool none = m_chapters.isEmpty();
    m_none->setVisible(none);
    m_list->setVisible(!none);
    m_heading->setVisible(!none);
}

void ContentsForm::placeChapters() {
    if (m_stale) findChapters();
    std::vector<qsizetype> positions;
    positions.reserve(std::size_t(m_chapters.size()));
    for (const BookChapter& chapter : m_chapters) positions.push_back(chapter.position);
    m_pages = pagesOfPositions(m_book.Pages(), m_book.PageCount(), m_book.laidOutText(), positions,
                               !m_book.layoutRunning());
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        // Safe to index by row because findChapters adds one top-level row per chapter and
        // pagesOfPositions returns one page per position.
        const int page = m_pages[std::size_t(i)];
        m_list->topLevelItem(i)->setText(1, page > 0 ? QString::number(page) : QString());
    }
    m_shown = -1;
    markShown(m_book.CurrentPage());
}

void ContentsForm::markShown(int leftPage) {
    const int shown = chapterOnDisplay(m_pages, leftPage, kPagesOfASpread);
    if (shown == m_shown) return;
    // Only the row that loses the mark and the row that gains it are touched; -1 stands for no
    // row.
    for (const int i : {m_shown, shown}) {
        QTreeWidgetItem* item = i >= 0 ? m_list->topLevelItem(i) : nullptr;
        if (!item) continue;
        QFont font = m_list->font();
        font.setBold(i == shown);
        item->setFont(0, font);
        item->setFont(1, font);
    }
    m_shown = shown;
    if (QTreeWidgetItem* item = shown >= 0 ? m_list->topLevelItem(shown) : nullptr) {
        // Making a row current does not activate it, so following the reader never asks for a page
        // in return.
        m_list->setCurrentItem(item);
        item->setSelected(true);
        m_list->scrollToItem(item);
    }
}

void ContentsForm::choose(QTreeWidgetItem* item) {
    const int i = m_list->indexOfTopLevelItem(item);
    // A chapter without a page yet (0) cannot be gone to, so activating it has no effect until the
    // layout reaches it.
    if (i < 0 || std::size_t(i) >= m_pages.size() || m_pages[std::size_t(i)] <= 0) return;
    emit pageAsked(m_pages[std::size_t(i)]);
}

}  // namespace tomelet
