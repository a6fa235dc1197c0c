#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "ui/base/prompts.h"

namespace tomelet::testing {

// Prompts answered from a script. Every prompt is recorded; each one takes the next queued answer,
// which must be of the same kind. A prompt nobody expected is recorded as a failure and answered
// No / Cancel; verify() reports failures and answers left unused.
class ScriptedPrompts : public Prompts {
public:
    enum class Kind { Message, Input, OpenFile, Font };

    struct Record {
        Kind kind;
        QString text;
        QString title;
        MessageButtons buttons = MessageButtons::Ok;
        // The objectName of the form that owned the prompt, "" for the main form.
        QString owner;
        // The text an input box was offered with.
        QString defaultText;
        // The button of a message box that Enter presses (Ok for an Ok box).
        MessageAnswer defaultButton = MessageAnswer::Ok;
    };

    // Queues the answer to the next message box.
    void answerMessage(MessageAnswer answer, std::function<void()> whileShown = {});
    void answerInput(const QString& text);
    void answerOpenFile(const QString& path);
    // The next font dialog chooses `face` at `size`; cancelFont() cancels it.
    void answerFont(const QString& face, double size);
    void cancelFont();

    using Prompts::message;
    MessageAnswer message(const QString& text, MessageButtons buttons, const QString& title,
                          MessageAnswer defaultButton) override;
    QString input(const QString& prompt, const QString& title, const QString& defaultText) override;
    QString openFileName() override;
    void chooseFont(QString& face, double& size) override;

    const std::vector<Record>& records() const { return m_records; }
    // Failures so far, plus one for every queued answer not used. Empty means all went as scripted.
    QStringList verify() const;
    void clear();
    // verify() and clear() in one step, so that nothing one test left over reaches the next.
    QStringList takeProblems();

    // What the last font dialog was shown with.
    QString lastFontFaceShown;
    double lastFontSizeShown = 0;

private:
    struct Answer {
        Kind kind;
        MessageAnswer message = MessageAnswer::Ok;
        QString text;
        std::optional<double> size;
        std::function<void()> whileShown;
    };
    std::optional<Answer> next(Kind kind, const QString& what);
    void record(Kind kind, const QString& text, const QString& title, MessageButtons buttons);

    std::deque<Answer> m_answers;
    std::vector<Record> m_records;
    QStringList m_failures;
};

}  // namespace tomelet::testing
