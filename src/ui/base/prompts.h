#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

namespace tomelet {

enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

// Every question the reader asks the user goes through this layer, so that tests can answer it.
class Prompts {
public:
    virtual ~Prompts() = default;

    // A message box without icon. A carriage return in `text` starts a new line. An empty `title`
    // shows the program's name. `defaultButton` is the button Enter presses: Yes or No for a YesNo
    // box, Ok for an Ok box. A question whose Yes deletes or unlists something has No there.
    virtual MessageAnswer message(const QString& text, MessageButtons buttons, const QString& title,
                                  MessageAnswer defaultButton) = 0;
    // A message box whose first button is the default: Yes for a question, Ok for a message.
    MessageAnswer message(const QString& text, MessageButtons buttons, const QString& title) {
        return message(text, buttons, title,
                       buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok);
    }
    // An input box: the text in the box on OK, "" on Cancel.
    virtual QString input(const QString& prompt, const QString& title, const QString& defaultText) = 0;
    // The file-open dialog with the reader's filter: the chosen file's full path, "" on Cancel.
    virtual QString openFileName() = 0;
    // The font dialog. `face` and `size` hold the dialog's values before the call and the user's
    // choice after it; Cancel leaves both as they were.
    virtual void chooseFont(QString& face, double& size) = 0;

    // The window the prompts shown now belong to: the form that is shown modally at the moment, or
    // nullptr for the main form. A prompt is parented to it, and it is raised and active again after.
    QWidget* owner() const {
        for (auto it = m_owners.rbegin(); it != m_owners.rend(); ++it)
            if (*it) return *it;
        return nullptr;
    }
    void pushOwner(QWidget* form) { m_owners.emplace_back(form); }
    void popOwner() {
        if (!m_owners.empty()) m_owners.pop_back();
    }

private:
    std::vector<QPointer<QWidget>> m_owners;
};

// Makes `form` the owner of the prompts for as long as it lives.
class ScopedPromptOwner {
public:
    ScopedPromptOwner(Prompts& prompts, QWidget* form) : m_prompts(prompts) { m_prompts.pushOwner(form); }
    ~ScopedPromptOwner() { m_prompts.popOwner(); }
    ScopedPromptOwner(const ScopedPromptOwner&) = delete;
    ScopedPromptOwner& operator=(const ScopedPromptOwner&) = delete;

private:
    Prompts& m_prompts;
};

}  // namespace tomelet
