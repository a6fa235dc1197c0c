#pragma once

#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <array>
#include <functional>

namespace tomelet {

class ReaderShell;
struct ReaderState;

// The bookshelf dialog: the listed books by title, and the buttons to open one, see its notes,
// browse the drives for any file, take a book off the shelf, or leave.
class BookListForm : public QDialog {
    Q_OBJECT
public:
    // TitleButton(0) to TitleButton(4).
    enum TitleButtonIndex : int { OpenButton, SummaryButton, BrowseButton, UnlistButton, CancelButton };

    explicit BookListForm(ReaderShell& shell, QWidget* parent = nullptr);

    // Fills BookTable from Book.prf (writing a default Book.prf when it is missing); returns the
    // number of books read.
    int LoadBookListForm();
    // Shows the shelf and waits until it is left; returns the path to open, or "" for none.
    QString OfferBookList();

    void TitleButtonClick(int index);
    void BookListClick();
    void BookListDblClick();
    void OpeningAFile();
    bool GetNewFileName();

    QListWidget* bookList() const { return m_bookList; }
    // The selected row of the list (a row of BookTable), -1 when none is selected.
    int selectedRow() const;
    QPushButton* titleButton(int index) const { return m_titleButton[static_cast<size_t>(index)]; }
    // Takes row `row` out of the list once its book has left the shelf: no row is selected
    // afterwards, and the buttons that act on one are off.
    void removeRow(int row);

    // Runs for "Unlist a Book": takes the selected book off the shelf.
    std::function<void()> UnlistSelection = [] {};
    // Runs for "Summary Information" with the selected row.
    std::function<void(int row)> ViewSummaryInfo = [](int) {};

    // Escape: leaves the shelf as "Cancel" does.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildUi();
    // Open, Summary Information and Unlist a Book: the buttons that act on the selected row.
    void setRowButtonsEnabled(bool enabled);
    void endWithoutChoice();
    // Says once for each entry of the shelf just read whose preference file name is none the shelf
    // gives (a path, say) that the entry's bookmark, notes and index are ignored.
    void tellIgnoredEntries();
    // Says once for each entry of the shelf just read whose preference file belongs to another book
    // (its path line names another file) that the entry's bookmark, notes and index are ignored.
    void tellBorrowingEntries();

    ReaderShell& m_shell;
    ReaderState& m_state;
    // While the shelf is up: a book was chosen (Open, a double click, Browse Drive), and the dialog
    // was left through a choice rather than Cancel or its close box.
    bool ListChoiceMade = false;
    bool ListDialogDone = false;
    QListWidget* m_bookList = nullptr;
    std::array<QPushButton*, 5> m_titleButton{};
    // The entries (path and preference file name) tellIgnoredEntries has told of.
    QSet<QString> m_toldIgnored;
    // The entries tellBorrowingEntries has looked at (each once in a run: it reads their files).
    QSet<QString> m_checkedBorrowing;
};

}  // namespace tomelet
