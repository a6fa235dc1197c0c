#pragma once

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "core/shell/reader_state.h"
#include "ui/shell/prompts.h"

class QAction;

namespace tomelet {

class BookListForm;
class PageSlider;
class RichTextControl;
class TurnArrow;

inline const QString kProgramCaption = QStringLiteral("Tomelet 1.81");

// The reader's main window: two facing pages, the toolbar, the page label, the slider and arrows.
class BookMain : public QWidget {
    Q_OBJECT
public:
    explicit BookMain(Prompts& prompts, QWidget* parent = nullptr);
    ~BookMain() override;

    // Start-up. Returns false when the program must end at once (a toolbar picture is missing); the
    // window is then never shown.
    bool load();
    // True once shutdown has run.
    bool hasEnded() const { return m_ended; }

    Prompts& prompts() { return m_prompts; }
    BookListForm& bookListForm() { return *m_bookListForm; }
    ReaderState& state() { return m_state; }
    const ReaderState& state() const { return m_state; }
    RichTextControl& RTFPage() { return *m_rtfPage; }

    // Shell.
    void SetupGeneral();
    void UpdateProcessLabel(const QString& text);
    bool EndProgram();
    void CloseCurrentBook(bool dontAsk);
    bool SetUpToolBar();
    void EnableButtons();
    void DisableButtons();
    void ButtonClick(int index);
    void ToolbarButtonClick(const QString& key);
    QAction* toolbarButton(const QString& key) const;

    // Display font.
    void SetUpPreferences();
    void SavePreferences();
    void ChangeUserFont();
    // The font the reader falls back to: the system's sans-serif face at 8.25 points.
    static QString designFace();
    static constexpr double kDesignSize = 8.25;
    // Designed sizes in twips: the window's outer size and the toolbar's height.
    static constexpr double kDesignWidth = 9270;
    static constexpr double kDesignHeight = 6480;
    static constexpr double kToolbarHeight = 630;

    // Tells the user that `path` could not be written, and why; the file is as it was.
    void tellWriteFailure(const QString& path, const QString& error);

    // Window layout.
    void SizeAndPosition();
    void ResizeHandling();
    void SetupPreviousLayout();
    void SaveCurrentLayout();
    static void CenterForm(QWidget& form);

    // Opening.
    void OpenAndLoadABook();
    QString OfferBookList();
    bool SuccessfullyOpenedFile(const QString& path, int fileType);
    void ModifyUserInterface(int changeWhat, const QString& incomingValue);

    // Pages.
    void LoadPageArray();
    void GetPageDim(int& lines, QString& spaces);
    void DisplayPages(int pageNumber);
    bool layoutRunning() const { return m_layoutRunning; }

    // Bookmarks.
    void AddABookMark();
    // The stored bookmark of a listed book (characters of page text), 0 for none.
    qint64 GetBookMark(int bookNumber) const;

    // Navigation.
    void TurnPageClick(int index);
    double GetSliderFraction(QPoint posInSlider) const;
    int pageAtFraction(double fraction) const;
    void PageSliderMouseDown(Qt::MouseButton button, QPoint pos);
    void PageSliderMouseMove(Qt::MouseButtons buttons, QPoint pos);
    void PageSliderMouseUp(Qt::MouseButton button, QPoint pos);
    void PageSliderKeyDown(int keyCode);
    void hideGotoHint();

signals:
    // Shutdown has run; the program is over.
    void ended();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    struct LayoutField;
    std::vector<LayoutField> layoutFields();
    void placeCenterLine();
    void applyDisplayFont(const QString& face, double size);
    void writeNewBookList();
    // The bookshelf row `row`, nullptr when there is none.
    const BookEntry* shelfRow(int row) const;
    void setPageLabelText();
    void updateArrows(int leftPage);
    void updateSliderMarker();
    static void letEventsRun();

    ReaderState m_state;
    Prompts& m_prompts;

    QToolBar* m_toolbar = nullptr;
    std::array<QPlainTextEdit*, 3> m_page{};
    QFrame* m_centerLine = nullptr;
    std::array<TurnArrow*, 2> m_turnPage{};
    PageSlider* m_pageSlider = nullptr;
    QLabel* m_pageLabel = nullptr;
    QLabel* m_currentProcessLabel = nullptr;
    std::array<QLabel*, 2> m_gotoLabel{};
    QLabel* m_widthTestLabel = nullptr;
    QLabel* m_heightTestLabel = nullptr;
    RichTextControl* m_rtfPage = nullptr;
    // The dialogs are windows of their own: disabling the main form must not disable them.
    std::unique_ptr<BookListForm> m_bookListForm;
    std::array<QPushButton*, 7> m_button{};

    // The font dialog keeps the face and size of its last use.
    QString m_dialogFace;
    double m_dialogSize = 0;

    // The fold between the pages, in twips of the inner area.
    double m_lineX1 = 0, m_lineX2 = 0, m_lineY1 = 0, m_lineY2 = 0;
    double m_lastWidth = 0;
    double m_lastHeight = 0;
    bool m_loaded = false;
    bool m_ended = false;
    bool m_layoutRunning = false;
    bool m_layoutAgain = false;
};

}  // namespace tomelet
