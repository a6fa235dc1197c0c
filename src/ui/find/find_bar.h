#pragma once

#include <QFrame>
#include <QString>
#include <QTimer>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "core/find/book_search.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QToolButton;

namespace tomelet {

class MatchListModel;
class OpenBook;
class ReaderOptions;

// Find in the book: a panel over the main window with the query, its options (match case, whole
// words, ignore diacritics, kept in the reader's settings), the count and every match with its page
// and a line of context. Choosing a match shows its spread with the match selected on its page; F3
// and Shift+F3 (Enter and Shift+Enter in the box) step to the next and the previous match from the
// spread on display, wrapping at the ends. The matches are those of the current layout: a layout
// that begins drops them, and its end searches its pages again.
class FindBar : public QFrame {
    Q_OBJECT
public:
    // `window`: the main window the panel stands over and whose keys open it; `pages`: its left and
    // right page boxes, where a chosen match is selected.
    FindBar(OpenBook& book, const std::array<QPlainTextEdit*, 2>& pages, ReaderOptions& options,
            QWidget& window);
    ~FindBar() override;

    // Ctrl+F (and the desktop's Find key), F3 and Shift+F3 on the main window; each acts only while
    // `mayAct` says the window's own keys may.
    void installKeys(std::function<bool()> mayAct);
    // Where a word for the status line goes (the wrap at an end of the book).
    void setTell(std::function<void(const QString&)> tell) { m_tell = std::move(tell); }

    // Shows the panel with the focus in its box, its text selected.
    void open();
    // Hides the panel and gives the focus back to the left page.
    void close();
    // The match after (before) the one chosen, or after the start (before the start) of the spread
    // on display when none of its matches is chosen.
    void findNext() { step(true); }
    void findPrevious() { step(false); }
    // The book was closed: its matches go.
    void bookClosed();

    QLineEdit* queryBox() const { return m_query; }
    QCheckBox* matchCaseBox() const { return m_matchCase; }
    QCheckBox* wholeWordsBox() const { return m_wholeWords; }
    QCheckBox* diacriticsBox() const { return m_diacritics; }
    QListView* matchList() const { return m_list; }
    QLabel* countLabel() const { return m_count; }
    const FindResults& results() const { return m_results; }
    // The row of the match chosen, -1 for none.
    qsizetype chosen() const { return m_chosen; }
    // Whether a search is under way (or waits for a layout to end).
    bool searching() const;
    FindOptions findOptions() const;

signals:
    // Asks for the spread whose left page is `leftPage` to be shown.
    void spreadAsked(int leftPage);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildUi();
    void place();
    void optionsToggled();
    // Searches the current layout for the box's text, dropping what was found before.
    void search();
    void dropSearch();
    void takeBatch();
    void updateCount();
    void step(bool forward);
    void choose(qsizetype row);
    void showMatch(const FindMatch& match);
    // Whether the box and options are those of the matches held.
    bool upToDate() const;
    void tell(const QString& text);

    OpenBook& m_book;
    std::array<QPlainTextEdit*, 2> m_pages;
    ReaderOptions& m_options;
    QWidget& m_window;
    std::function<void(const QString&)> m_tell;

    QLineEdit* m_query = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QCheckBox* m_wholeWords = nullptr;
    QCheckBox* m_diacritics = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_closeButton = nullptr;
    QLabel* m_count = nullptr;
    QListView* m_list = nullptr;
    MatchListModel* m_model = nullptr;

    std::unique_ptr<BookSearch> m_search;
    FindResults m_results;
    // Frees the matches of a search dropped (see dropSearch).
    std::thread m_freeing;
    // Counts every search and every layout: a batch of another count is an older one's.
    quint64 m_generation = 0;
    std::atomic<bool> m_batchPosted{false};
    // What the matches held were found for.
    QString m_searchedQuery;
    FindOptions m_searchedOptions;
    bool m_searched = false;
    // A layout is making the pages: nothing is searched until it ends.
    bool m_layingOut = false;
    // A step asked for before the search had ended: +1 forward, -1 back, 0 none.
    int m_pendingStep = 0;
    qsizetype m_chosen = -1;
    bool m_choosing = false;
    // The panel stands on the left page's side while the chosen match is on the right page.
    bool m_onLeft = false;
    QTimer m_typing;
};

// The find bar's and the go-to box's keys as the help and the README list them.
std::vector<std::pair<QString, QString>> findKeyRows();

}  // namespace tomelet
