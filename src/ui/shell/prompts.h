#pragma once

#include <QString>

namespace tomelet {

enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

// Every question the reader asks the user goes through this layer, so that tests can answer it.
class Prompts {
public:
    virtual ~Prompts() = default;

    // A message box without icon. A carriage return in `text` starts a new line. An empty `title`
    // shows the program's name.
    virtual MessageAnswer message(const QString& text, MessageButtons buttons, const QString& title) = 0;
    // An input box: the text in the box on OK, "" on Cancel.
    virtual QString input(const QString& prompt, const QString& title, const QString& defaultText) = 0;
    // The file-open dialog with the reader's filter: the chosen file's full path, "" on Cancel.
    virtual QString openFileName() = 0;
    // The font dialog. `face` and `size` hold the dialog's values before the call and the user's
    // choice after it; Cancel leaves both as they were.
    virtual void chooseFont(QString& face, double& size) = 0;
};

}  // namespace tomelet
