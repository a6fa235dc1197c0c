#include "ui/opening/move_copy_form.h"

#include <QKeyEvent>
#include <algorithm>

#include "ui/base/dialog_window.h"
#include "ui/base/modal_form.h"
#include "ui/base/reader_shell.h"
#include "ui/base/twips.h"
#include "ui/base/wrapping_option.h"

namespace tomelet {

namespace {

// The heading's font: the design face at 9.75 points, bold.
constexpr double kHeadingFontSize = 9.75;

// The designed size in twips: the room the controls are placed in (OK ends 180 twips above its bottom).
constexpr double kFormWidth = 6015;
constexpr double kFormHeight = 4035;

}  // namespace

MoveCopyForm::MoveCopyForm(ReaderShell& shell, QWidget* parent) : QDialog(parent), m_shell(shell) {
    buildUi();
    prepare();
}

void MoveCopyForm::buildUi() {
    setObjectName(QStringLiteral("MoveCopyForm"));
    setWindowTitle(QStringLiteral("Move, copy or leave file?"));
    setUpDialog(*this, kFormWidth, kFormHeight);

    m_label2 =
        new QLabel(QStringLiteral("The file you've selected is not in Tomelet's own book directory."), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setWordWrap(true);
    m_label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont heading = font();
    heading.setPointSizeF(kHeadingFontSize);
    heading.setBold(true);
    m_label2->setFont(heading);
    setGeometryInTwips(*m_label2, 240, 240, 5535, 495);

    m_frame = new QGroupBox(QStringLiteral("Would you like to:"), this);
    m_frame->setObjectName(QStringLiteral("Frame1"));
    setGeometryInTwips(*m_frame, 480, 840, 5055, 2295);

    const char* captions[] = {
        "Move it to the book directory, deleting the original file to conserve hard drive space.",
        "Copy it to the book directory, leaving the original where it is.",
        "Leave it where it is now and open that copy from Tomelet. - You shouldn't choose this if the "
        "file is on a floppy drive and you intend to add it your reading list.",
    };
    const double tops[] = {360, 960, 1560};
    const double heights[] = {495, 495, 615};
    // An option whose caption needs more lines than its designed height holds is made taller, and
    // what lies below it moves down as far: every word of the warning under "leave" is shown.
    int grown = 0;
    for (int i = MoveOption; i <= LeaveOption; ++i) {
        auto* option = new WrappingOption(QString::fromLatin1(captions[i]), m_frame);
        option->setObjectName(QStringLiteral("MoveCopyOption%1").arg(i));
        setGeometryInTwips(*option, 360, tops[i], 4215, heights[i]);
        option->move(option->x(), option->y() + grown);
        const int needed = option->wrappedCaptionHeight();
        if (needed > option->height()) {
            grown += needed - option->height();
            option->resize(option->width(), needed);
        }
        connect(option, &QRadioButton::toggled, this, [this, i](bool checked) {
            if (checked) MoveCopyOptionClick(i);
        });
        option->installEventFilter(this);
        m_option[static_cast<size_t>(i)] = option;
    }

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("OKButton"));
    m_okButton->setAutoDefault(false);
    setGeometryInTwips(*m_okButton, 480, 3360, 5055, 495);
    m_okButton->move(m_okButton->x(), m_okButton->y() + grown);
    connect(m_okButton, &QPushButton::clicked, this, &MoveCopyForm::OKButtonClick);

    m_frame->resize(m_frame->width(), m_frame->height() + grown);
    setFixedHeight(toPixels(kFormHeight) + grown);
}

CopyMoveChoice MoveCopyForm::offer() {
    prepare();
    showModalByHand(*this, m_shell);
    // The program ended beneath the offer: nothing is to be done with the file.
    if (isVisible()) {
        prepare();
        hide();
    }
    const int chosen = chosenOption();
    return chosen < 0 ? CopyMoveChoice::Leave : static_cast<CopyMoveChoice>(chosen);
}

void MoveCopyForm::prepare() {
    m_okButton->setEnabled(false);
    m_okButton->setDefault(false);
    for (WrappingOption* option : m_option) {
        // Exclusive options never let the last one go: clear each on its own.
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->setAutoExclusive(true);
    }
}

int MoveCopyForm::chosenOption() const {
    for (int i = MoveOption; i <= LeaveOption; ++i)
        if (m_option[static_cast<size_t>(i)]->isChecked()) return i;
    return -1;
}

void MoveCopyForm::MoveCopyOptionClick(int) {
    m_okButton->setEnabled(true);
    m_okButton->setDefault(true);
}

void MoveCopyForm::OKButtonClick() { hide(); }

bool MoveCopyForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & ~Qt::KeypadModifier) return QDialog::eventFilter(watched, event);
    int step = 0;
    switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            step = -1;
            break;
        case Qt::Key_Down:
        case Qt::Key_Right:
            step = 1;
            break;
        default:
            return QDialog::eventFilter(watched, event);
    }
    const auto at = std::find(m_option.begin(), m_option.end(), watched);
    if (at == m_option.end()) return QDialog::eventFilter(watched, event);
    // An arrow key chooses an option as it moves to it (the buttons' own arrows only move the focus
    // while none is chosen, which leaves OK off); at either end it chooses the option it is on.
    const int from = int(at - m_option.begin());
    const int to = std::clamp(from + step, int(MoveOption), int(LeaveOption));
    WrappingOption* option = m_option[static_cast<size_t>(to)];
    option->setFocus(Qt::TabFocusReason);
    option->setChecked(true);
    return true;
}

void MoveCopyForm::reject() {
    prepare();
    QDialog::reject();
}

}  // namespace tomelet
