#pragma once

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "core/pages/open_book.h"
#include "core/shell/program_dir_lock.h"
#include "core/shell/reader_options.h"
#include "core/shell/reader_state.h"
#include "ui/base/design_sizes.h"
#include "ui/base/prompts.h"
#include "ui/base/reader_shell.h"
#include "ui/pages/book_pages.h"

class QAction;

namespace tomelet {

class BookListForm;
class BookOpening;
class ContentsForm;
class Bookmarks;
class DisplayFont;
class FindBar;
class GoToBox;
class IndexForm;
class LastPlace;
class OutsideRequests;
class PageOptions;
class ReaderKeys;
class ReaderListener;
class ShelfChanges;
class SummaryForm;

// The toolbar's keyboard shortcuts in toolbar order: the key and what its button does ("Ctrl+O",
// "View the Reading List"). Needs no running application.
std::vector<std::pair<QString, QString>> toolbarShortcuts();
// The same, one line a button: the key, blanks, and what the button does, in one column.
QStringList toolbarShortcutLines();

// The numbered commands of the hidden Button array, the toolbar's dispatcher.
enum DispatcherCommand : int { OpenCommand = 0, CloseCommand = 1, QuitCommand = 7 };

// The reader's main window: two facing pages, the toolbar, the page label, the slider and arrows.
// It owns the reader's state, the forms and the flows, starts the reader up and shuts it down, and
// places its controls from its size.
class BookMain : public QWidget {
    Q_OBJECT
public:
    explicit BookMain(Prompts& prompts, QWidget* parent = nullptr);
    ~BookMain() override;

    // Start-up. Returns false when the program must end at once (a toolbar picture is missing); the
    // window is then never shown.
    bool load();
    // True once start-up has run to its end (the window is shown).
    bool hasLoaded() const { return m_loaded; }
    // True once shutdown has run.
    bool hasEnded() const { return m_ended; }

    // The file the reader was started with ("" for none), an absolute path; set before load(). It is
    // opened once start-up has ended, or handed to the reader already running in the program
    // directory.
    void setStartFile(const QString& path) { m_startFile = path; }
    // True when load() ended because the reader already running in the program directory took
    // this one's start file (or came forward): nothing is wrong, this reader ends quietly.
    bool handedOver() const { return m_handedOver; }
    // Opens a file handed to the reader from outside it, as "Browse Drive" opens one.
    void OpenFromOutside(const QString& path);

signals:
    // Shutdown has run; the program is over.
    void ended();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    // A file dropped on the window opens as a file handed over from outside does.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class Shell;
    // The tests and benchmarks reach the window's parts through their seam (book_main_parts.h).
    friend class BookMainParts;

    void buildUi();
    void setUpContents();

    // Start-up and shutdown.
    void SetupGeneral();
    void UpdateProcessLabel(const QString& text);
    bool EndProgram();
    void CloseCurrentBook(bool dontAsk);
    // Names the book in the caption, or resets the window after a book was closed.
    void ModifyUserInterface(ChangeWhat changeWhat, const QString& incomingValue);

    // Toolbar.
    bool SetUpToolBar();
    void EnableButtons();
    void DisableButtons();
    void ButtonClick(int index);
    void ToolbarButtonClick(const QString& key);
    QAction* toolbarButton(const QString& key) const;
    QAction* toolbarButton(ToolbarButton button) const;

    // Tells the user that `path` could not be written, and why; the file is as it was.
    void tellWriteFailure(const WriteResult& write);

    // Window layout.
    void SizeAndPosition();
    void ResizeHandling();
    void SetupPreviousLayout();
    void SaveCurrentLayout();

    struct LayoutField;
    std::vector<LayoutField> layoutFields();
    void placeCenterLine();
    // A window that starts in the normal state gets its designed outer size, centred, once the
    // window manager has framed it.
    void fitDesignedOuterSize();

    ReaderState m_state;
    ReaderOptions m_options;
    // The open book: its text, its pages and the spread on display.
    OpenBook m_book;
    Prompts& m_prompts;
    // Held from start-up to the end of the run: one reader to a program directory.
    std::unique_ptr<ProgramDirLock> m_lock;
    // Listens, while the lock is held, for the readers started later in the same directory.
    std::unique_ptr<ReaderListener> m_listener;
    OutsideRequests* m_outsideRequests = nullptr;
    QString m_startFile;
    bool m_handedOver = false;
    // The book's name as the caption shows it after the program's name ("" with no book named).
    QString m_captionName;
    std::unique_ptr<Shell> m_shell;

    QToolBar* m_toolbar = nullptr;
    // The pages, their arrows, slider and labels and the measuring labels: made here, filled by the
    // pages flow.
    PageControls m_c;
    // The hidden box that stands for the book's text holder in the window: sized as a page.
    QWidget* m_rtfPage = nullptr;
    QFrame* m_centerLine = nullptr;
    QLabel* m_currentProcessLabel = nullptr;
    std::array<QPushButton*, 7> m_button{};

    std::unique_ptr<Bookmarks> m_bookmarks;
    std::unique_ptr<BookPages> m_pages;
    // The dialogs are windows of their own: disabling the main form must not disable them.
    std::unique_ptr<BookListForm> m_bookListForm;
    std::unique_ptr<SummaryForm> m_summaryForm;
    std::unique_ptr<ShelfChanges> m_shelfChanges;
    std::unique_ptr<IndexForm> m_indexForm;
    std::unique_ptr<BookOpening> m_opening;
    std::unique_ptr<DisplayFont> m_displayFont;
    std::unique_ptr<PageOptions> m_pageOptions;
    std::unique_ptr<LastPlace> m_lastPlace;
    std::unique_ptr<ReaderKeys> m_keys;
    std::unique_ptr<ContentsForm> m_contents;
    QAction* m_contentsAction = nullptr;
    // Panels over the window: destroyed before the book they show.
    std::unique_ptr<FindBar> m_findBar;
    std::unique_ptr<GoToBox> m_goToBox;

    // The fold between the pages, in twips of the inner area.
    double m_lineX1 = 0, m_lineX2 = 0, m_lineY1 = 0, m_lineY2 = 0;
    double m_lastWidth = 0;
    double m_lastHeight = 0;
    bool m_loaded = false;
    bool m_ended = false;
    // Waiting for the window manager's frame to give a normal window its designed outer size.
    bool m_awaitingFrame = false;
    QTimer m_frameWait;
};

}  // namespace tomelet
