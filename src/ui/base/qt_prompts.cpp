#include "ui/base/qt_prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QInputDialog>
#include <QMessageBox>

#include "core/opening/book_formats.h"

namespace tomelet {

namespace {
QString displayed(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\r', u'\n');
    return out;
}

QString titleOr(const QString& title) { return title.isEmpty() ? QApplication::applicationName() : title; }

// The window that owns a prompt comes back on top, and active, once the prompt is gone.
class OwnerBackOnTop {
public:
    explicit OwnerBackOnTop(QWidget* owner) : m_owner(owner) {}
    ~OwnerBackOnTop() {
        if (!m_owner || !m_owner->isVisible()) return;
        m_owner->raise();
        m_owner->activateWindow();
    }

private:
    QPointer<QWidget> m_owner;
};

}  // namespace

MessageAnswer QtPrompts::message(const QString& text, MessageButtons buttons, const QString& title,
                                 MessageAnswer defaultButton) {
    OwnerBackOnTop back(owner());
    QMessageBox box(QMessageBox::NoIcon, titleOr(title), displayed(text),
                    buttons == MessageButtons::YesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok,
                    parentWidget());
    if (buttons == MessageButtons::YesNo) {
        box.setEscapeButton(QMessageBox::No);
        box.setDefaultButton(defaultButton == MessageAnswer::No ? QMessageBox::No : QMessageBox::Yes);
    }
    const int result = box.exec();
    if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    return result == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

QString QtPrompts::input(const QString& prompt, const QString& title, const QString& defaultText) {
    OwnerBackOnTop back(owner());
    bool ok = false;
    const QString text = QInputDialog::getText(parentWidget(), titleOr(title), displayed(prompt),
                                               QLineEdit::Normal, defaultText, &ok);
    return ok ? text : QString();
}

QStringList QtPrompts::fileFilters() {
    // The dialog matches its patterns without regard to letter case (it is not told QDir::CaseSensitive),
    // so "*.txt" also finds NOTES.TXT.
    return bookFileFilters();
}

QString QtPrompts::defaultFileFilter() { return fileFilters().constLast(); }

QString QtPrompts::openFileName() {
    OwnerBackOnTop back(owner());
    QFileDialog dialog(parentWidget());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(fileFilters());
    dialog.selectNameFilter(defaultFileFilter());
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

QWidget* QtPrompts::parentWidget() const { return owner() ? owner() : m_parent.data(); }

void QtPrompts::chooseFont(QString& face, double& size) {
    OwnerBackOnTop back(owner());
    QFont initial;
    if (!face.isEmpty()) initial.setFamily(face);
    if (size > 0) initial.setPointSizeF(size);
    // The dialog finds a style only by its name; a face whose regular style is named otherwise than it
    // guesses ("Book") would open on its first style, an italic one for some faces.
    initial.setStyleName(QFontInfo(initial).styleName());
    QFontDialog dialog(initial, parentWidget());
    // What the dialog shows before the user touches it: it lists whole sizes, so 8.25 shows as 8.
    const QFont shown = dialog.currentFont();
    if (dialog.exec() != QDialog::Accepted) return;
    const QFont chosen = dialog.selectedFont();
    // Confirmed untouched, the dialog hands back the font it was opened on, not its rounded view of it.
    if (chosen.family() == shown.family() && chosen.pointSizeF() == shown.pointSizeF()) return;
    face = chosen.family();
    size = chosen.pointSizeF();
}

}  // namespace tomelet
