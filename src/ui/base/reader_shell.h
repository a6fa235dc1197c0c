#pragma once

#include <QObject>
#include <QString>

#include "core/shell/files.h"
#include "core/shell/reader_state.h"
#include "ui/base/prompts.h"

class QWidget;

namespace tomelet {

// What ModifyUserInterface changes: the book's name in the caption, or the window after a close.
enum class ChangeWhat { NameInCaption = 0, ResetAfterClose = 2 };

// The toolbar's buttons, in their order on the bar.
enum class ToolbarButton { Open, Close, AddToList, Bookmark, Index, ChangeFont, Quit };

// What the forms and flows of the reader need of its main window. They take this, never the main
// window itself, so that no form depends on another form it does not show.
class ReaderShell : public QObject {
    Q_OBJECT
public:
    ~ReaderShell() override = default;

    virtual Prompts& prompts() = 0;
    virtual ReaderState& state() = 0;
    // The main form: forms are made modal against it, and its caption names the open book.
    virtual QWidget& mainForm() = 0;
    // True once shutdown has run: whatever was stopped by it must not go on.
    virtual bool hasEnded() const = 0;

    virtual void EnableButtons() = 0;
    virtual void DisableButtons() = 0;
    virtual void setButtonEnabled(ToolbarButton button, bool enabled) = 0;
    virtual void CloseCurrentBook(bool dontAsk) = 0;
    virtual void ModifyUserInterface(ChangeWhat changeWhat, const QString& incomingValue) = 0;
    virtual void UpdateProcessLabel(const QString& text) = 0;
    // Tells the user that the file `write` names could not be written, and why; the file is as it was.
    virtual void tellWriteFailure(const WriteResult& write) = 0;

signals:
    // A layout of the open book has run to its end: page numbers from before it mean nothing now.
    void layoutEnded();
};

}  // namespace tomelet
