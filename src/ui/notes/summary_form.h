#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tomelet {

class ReaderShell;

// The notes form: the title, author and notes of one listed book, and a box to clear its bookmark.
// It opens in view mode (OK alone); the first key in a text box, or a click on the bookmark box,
// switches it to edit mode (Save shown and the default, OK reading "Cancel"). Save rewrites the
// book's preference file and its entry in Book.prf; OK, Cancel and the close box write nothing.
class SummaryForm : public QDialog {
    Q_OBJECT
public:
    // `bookshelf`: the bookshelf dialog, which the form is shown over.
    SummaryForm(ReaderShell& shell, QWidget& bookshelf, QWidget* parent = nullptr);

    // Fills the form from the preference file of the book in shelf row `ArrayPosition` and shows it
    // over the bookshelf until it is closed. A missing or incomplete preference file is told instead.
    void ViewSummaryInfo(int ArrayPosition);

    // KeyDown of TitleText, AuthorText and NoteText.
    void TextKeyDown();
    void BookmarkCheckClick();
    void OKButtonClick();
    void SaveButtonClick();
    // The form closed from its title bar: as OK, nothing written.
    void Terminate();

    // Escape: as OK (or Cancel), nothing written.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildUi();
    void enterEditMode();
    void tell(const QString& text);
    QLabel* addLabel(const char* name, const char* caption, int left, int top, int width, int height);
    QLineEdit* addLineEdit(const char* name, int left, int top, int width, int height);
    QPushButton* addButton(const char* name, const char* caption, int left, int top, int width, int height);

    ReaderShell& m_shell;
    QWidget& m_bookshelf;
    QLineEdit* m_titleText = nullptr;
    QLineEdit* m_authorText = nullptr;
    QLabel* m_selectionLabel = nullptr;
    QPlainTextEdit* m_noteText = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QCheckBox* m_bookmarkCheck = nullptr;
    QLineEdit* m_fontNameText = nullptr;
    QLineEdit* m_fontSizeText = nullptr;
};

}  // namespace tomelet
