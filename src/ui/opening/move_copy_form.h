#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <array>

#include "core/opening/copy_move_offer.h"

namespace tomelet {

class ReaderShell;
class WrappingOption;

// The dialog that offers to move a book file into the book directory, copy it there, or leave it
// where it is. Each offer starts with no option chosen; OK is enabled once one is.
class MoveCopyForm : public QDialog {
    Q_OBJECT
public:
    // MoveCopyOption(0) to MoveCopyOption(2), numbered as the choices they answer.
    enum MoveCopyOptionIndex : int {
        MoveOption = static_cast<int>(CopyMoveChoice::Move),
        CopyOption = static_cast<int>(CopyMoveChoice::Copy),
        LeaveOption = static_cast<int>(CopyMoveChoice::Leave),
    };

    explicit MoveCopyForm(ReaderShell& shell, QWidget* parent = nullptr);

    // Shows the offer over the main form and waits until it is left. OK answers the option chosen;
    // the close box, Escape and the end of the program answer Leave.
    CopyMoveChoice offer();

    // Clears the options, and disables OK and takes its default off.
    void prepare();
    // The option marked at the moment, -1 for none.
    int chosenOption() const;

    void MoveCopyOptionClick(int index);
    void OKButtonClick();

    WrappingOption* moveCopyOption(int index) const { return m_option[static_cast<size_t>(index)]; }
    QPushButton* okButton() const { return m_okButton; }
    QGroupBox* frame() const { return m_frame; }

    // The close box and Escape: whatever option was marked is dropped.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();

    ReaderShell& m_shell;
    QLabel* m_label2 = nullptr;
    QGroupBox* m_frame = nullptr;
    std::array<WrappingOption*, 3> m_option{};
    QPushButton* m_okButton = nullptr;
};

}  // namespace tomelet
