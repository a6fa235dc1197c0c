#pragma once

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <array>
#include <vector>

#include "ui/base/prompts.h"

class QPlainTextEdit;

namespace tomelet {

class OpenBook;
class ReaderShell;
class ShelfAdding;

// The word index of the open book: the sorted entries ("whale - 3-5, 9"), the pages of the selected
// entry, and the buttons that add, remove and update entries. Shown beside the main window without
// waiting; hidden, never destroyed, so that its lists live for the whole run. The entry list is the
// only store of the entries; only their words are kept in the book's preference file.
class IndexForm : public QDialog {
    Q_OBJECT
public:
    // Command(0) to Command(5).
    enum CommandIndex : int {
        AddCommand,
        RemoveSelectionCommand,
        RemoveAllCommand,
        UpdateSelectionCommand,
        UpdateAllCommand,
        CloseCommand
    };

    // The entries are found in the pages of `book`, and follow its layouts. `pageBoxes`: Page(0) and
    // Page(1) of the main window, where a double-click proposes a word.
    IndexForm(ReaderShell& shell, const OpenBook& book, const std::array<QPlainTextEdit*, 2>& pageBoxes,
              QWidget* parent = nullptr);

    // The toolbar's "index": names the book `title` in the caption, centres the form and shows it
    // beside the main window, which stays usable.
    void showBesideMainForm(const QString& title);

    // Looks for `theWord` on every page; `returnedLine` gets its entry, empty when it is on no page
    // (the not-found message has been shown then). Returns the number of pages it is on; 0, without
    // a message, when another book is opened before the search ends, or while pages are laid out
    // (the callers wait for the layout's end).
    int AddAWord(const QString& theWord, QString& returnedLine);
    // Adds the entry of `addString` (without the blanks around it), or replaces the entry of the same
    // word after asking, and saves the words. While pages are laid out the word waits for the
    // layout's end.
    void BackGroundAddAWord(const QString& addString);
    // True, with `wordLine` its position, when an entry's word is `word` (ignoring case).
    bool ThisWordIsListed(const QString& word, int& wordLine) const;
    // Recomputes the entry at `whichLine` for the current layout; a word no longer found is dropped.
    // Nothing while pages are laid out: the layout's end renumbers every entry.
    void UpdateOneSelection(int whichLine);
    // Recomputes every entry for the current layout; words no longer found are dropped, one message
    // each. A layout that runs meanwhile makes the pass start over on its pages; while pages are
    // laid out it does nothing, and the layout's end renumbers every entry.
    void UpdateAllWords();
    // Writes the words of the entries into the open book's preference file. An unlisted book is
    // offered the shelf first.
    void SaveListToPrfFile();
    // What opening a book does to the index, in its two steps. `newBookLoaded`: the new book's text
    // is in, and its pages are about to be laid out; the entries of the book before go, and no search
    // or word asked for in it carries over. `LoadPreviousIndex`, once the pages are laid out: fills the
    // entries from the open book's preference file (a listed book's) and computes their pages.
    void newBookLoaded();
    void LoadPreviousIndex();
    // Empties both lists, dropping the searches and words under way.
    void emptyLists();

    // Handlers of the form's controls and of a double-click on a page box.
    void IndexListClick();
    void PageListDblClick(QListWidgetItem* item);
    void CommandClick(int index);
    void PageDblClick(int index);

    // What puts an unlisted book on the shelf when its index is to be kept; without it the book
    // stays unlisted.
    void setShelfAdding(ShelfAdding* adding) { m_shelfAdding = adding; }

    QListWidget* indexList() const { return m_indexList; }
    QListWidget* pageList() const { return m_pageList; }
    QPushButton* command(int index) const { return m_command[static_cast<size_t>(index)]; }
    QStringList entries() const;
    bool updateRunning() const { return m_updateRunning; }

    // Escape and the close box hide the form as "Close" does.
    void reject() override;

signals:
    // A double-click on a page number asks for the spread with that left-hand page.
    void spreadAsked(int leftPage);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    int pageColumnWidth() const;
    void widenPageColumn();
    void setEntries(const QStringList& entries);
    void insertEntry(const QString& entry);
    void removeEntry(int row);
    int selectedRow() const;
    void setSelectionButtonsEnabled(bool enabled);
    // Add, Remove Selection, Remove All, Update Selection and Update All; on, the two that need a
    // selection stay off until an entry is selected.
    void setListButtonsEnabled(bool enabled);
    // Update All works on the list, or pages are being laid out.
    bool listBusy() const;
    // Chooses the row the list is on, or its first, when none is chosen.
    void selectFirstEntry(QListWidget& list);
    // The pages of the current layout, as far as they are made.
    std::vector<QString> currentPages() const;
    // A layout has begun: the pages are being made and cannot be searched until it ends.
    void layoutStarted();
    // A new layout has ended: page numbers from before it are stale.
    void layoutEnded();
    // Once a layout has ended: renumbers the entries, then adds the words asked for meanwhile.
    void afterLayout();
    bool passIsStale(unsigned layout) const;
    void endOfUpdate();
    // `defaultButton` as Prompts::message takes it; Yes for a question unless given.
    MessageAnswer tell(const QString& text, MessageButtons buttons);
    MessageAnswer tell(const QString& text, MessageButtons buttons, MessageAnswer defaultButton);
    QString ask(const QString& prompt, const QString& title, const QString& defaultText);
    // The first word of the entries that the preference file cannot keep, or "" for none.
    QString unstorableWord() const;

    ReaderShell& m_shell;
    const OpenBook& m_openBook;
    std::array<QPlainTextEdit*, 2> m_pageBoxes;
    ShelfAdding* m_shelfAdding = nullptr;
    QLabel* m_label2 = nullptr;
    QListWidget* m_indexList = nullptr;
    QLabel* m_label1 = nullptr;
    QListWidget* m_pageList = nullptr;
    std::array<QPushButton*, 6> m_command{};

    // Counts the layouts that have ended.
    unsigned m_layout = 0;
    // Counts the layouts that have begun or ended; a search notes it when it starts.
    unsigned m_layoutChanges = 0;
    // Counts the books opened; a search for a word of the book before is dropped.
    unsigned m_book = 0;
    // The layout the entries were last numbered for as a whole.
    unsigned m_numberedLayout = 0;
    bool m_updateRunning = false;
    // Update All was asked for again while a pass ran: the pass starts over.
    bool m_updateAgain = false;
    // Words to add once the layout that runs has ended.
    QStringList m_wordsAfterLayout;
    QTimer m_afterLayout;
};

}  // namespace tomelet
