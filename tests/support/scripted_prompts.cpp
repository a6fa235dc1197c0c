/*
 * Stands in for the user at message boxes, input boxes, file and font dialogs. The test queues
 * answers first; each prompt then records how it was called, takes the front answer through next()
 * and turns it into its return value. Whatever departs from the script is noted as a text and the
 * prompt still returns, so the flow under test runs on and the problems come out together through
 * verify() or takeProblems().
 */
#include "support/scripted_prompts.h"

namespace tomelet::testing {

namespace {
const char* kindName(ScriptedPrompts::Kind kind) {
    switch (kind) {
        case ScriptedPrompts::Kind::Message:
            return "message box";
        case ScriptedPrompts::Kind::Input:
            return "input box";
        case ScriptedPrompts::Kind::OpenFile:
            return "file dialog";
        case ScriptedPrompts::Kind::Font:
            return "font dialog";
    }
    return "?";
}
}  // namespace

void ScriptedPrompts::answerMessage(MessageAnswer answer, std::function<void()> whileShown) {
    m_answers.push_back({Kind::Message, answer, {}, {}, std::move(whileShown)});
}
void ScriptedPrompts::answerInput(const QString& text) {
    m_answers.push_back({Kind::Input, {}, text, {}, {}});
}
void ScriptedPrompts::answerOpenFile(const QString& path) {
    m_answers.push_back({Kind::OpenFile, {}, path, {}, {}});
}
void ScriptedPrompts::answerFont(const QString& face, double size) {
    m_answers.push_back({Kind::Font, {}, face, size, {}});
}
// The missing size is what marks a cancelled dialog; chooseFont() looks at nothing else to tell.
void ScriptedPrompts::cancelFont() { m_answers.push_back({Kind::Font, {}, {}, std::nullopt, {}}); }

// An answer of the wrong kind is used up too. With an input answer and then a Yes queued, a first
// message box drops the input answer, notes the mismatch and gets No; the Yes is left for the next
// message box.
std::optional<ScriptedPrompts::Answer> ScriptedPrompts::next(Kind kind, const QString& what) {
    if (m_answers.empty()) {
        m_failures << QStringLiteral("unexpected %1: \"%2\"").arg(QString::fromLatin1(kindName(kind)), what);
        return std::nullopt;
    }
    Answer answer = std::move(m_answers.front());
    m_answers.pop_front();
    if (answer.kind != kind) {
        m_failures << QStringLiteral("expected a %1 but got a %2: \"%3\"")
                          .arg(QString::fromLatin1(kindName(answer.kind)),
                               QString::fromLatin1(kindName(kind)), what);
        return std::nullopt;
    }
    return answer;
}

void ScriptedPrompts::record(Kind kind, const QString& text, const QString& title, MessageButtons buttons) {
    m_records.push_back({kind, text, title, buttons, owner() ? owner()->objectName() : QString(), QString()});
}

MessageAnswer ScriptedPrompts::message(const QString& text, MessageButtons buttons, const QString& title,
                                       MessageAnswer defaultButton) {
    record(Kind::Message, text, title, buttons);
    // Filled in before `whileShown` runs: a prompt raised from there appends its own record, and
    // back() would then be that one.
    m_records.back().defaultButton = defaultButton;
    // Both sides are true for an Ok box with default Ok, and both false for a Yes/No box with
    // default Yes or No; a difference means the default does not fit the box.
    if ((buttons == MessageButtons::Ok) != (defaultButton == MessageAnswer::Ok))
        m_failures
            << QStringLiteral("a message box's default button is not one of its buttons: \"%1\"").arg(text);
    auto answer = next(Kind::Message, text);
    if (!answer) return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    // This box's answer has already left the queue, so a prompt raised inside the callback takes
    // the one after it.
    if (answer->whileShown) answer->whileShown();
    if (buttons == MessageButtons::Ok) {
        if (answer->message != MessageAnswer::Ok)
            m_failures << QStringLiteral("an OK box was answered Yes/No: \"%1\"").arg(text);
        return MessageAnswer::Ok;
    }
    // An Ok given to a Yes/No box is noted and then counts as No.
    if (answer->message == MessageAnswer::Ok)
        m_failures << QStringLiteral("a Yes/No box was answered OK: \"%1\"").arg(text);
    return answer->message == MessageAnswer::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

QString ScriptedPrompts::input(const QString& prompt, const QString& title, const QString& defaultText) {
    record(Kind::Input, prompt, title, MessageButtons::Ok);
    m_records.back().defaultText = defaultText;
    auto answer = next(Kind::Input, prompt);
    return answer ? answer->text : QString();
}

QString ScriptedPrompts::openFileName() {
    record(Kind::OpenFile, {}, {}, MessageButtons::Ok);
    auto answer = next(Kind::OpenFile, QString());
    return answer ? answer->text : QString();
}

void ScriptedPrompts::chooseFont(QString& face, double& size) {
    record(Kind::Font, face, {}, MessageButtons::Ok);
    lastFontFaceShown = face;
    lastFontSizeShown = size;
    auto answer = next(Kind::Font, face);
    // `face` and `size` stay as the caller passed them, also when no fitting answer was queued.
    if (!answer || !answer->size) return;  // cancelled
    face = answer->text;
    size = *answer->size;
}

QStringList ScriptedPrompts::verify() const {
    QStringList problems = m_failures;
    for (const Answer& left : m_answers)
        problems << QStringLiteral("unused answer for a %1").arg(QString::fromLatin1(kindName(left.kind)));
    return problems;
}

void ScriptedPrompts::clear() {
    m_answers.clear();
    m_records.clear();
    m_failures.clear();
}

// The problems are copied out first, because clear() empties the lists verify() builds them from.
QStringList ScriptedPrompts::takeProblems() {
    const QStringList problems = verify();
    clear();
    return problems;
}

}  // namespace tomelet::testing
