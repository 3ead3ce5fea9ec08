#pragma once

#include "platform/forms/promptservice.h"

#include <deque>
#include <functional>
#include <vector>

namespace forms {

// Answers the prompt service from a script, for tests: a queue of answers
// taken in order, each of which may look at the prompt first and may act on
// the real dialog being asked. Every question asked is recorded. A question
// with no answer left, or of another kind than the answer expects, is a
// failure: the failure handler is called (by default the process stops with
// the question in the message, so that a test never waits for a user) and
// the dialog is cancelled.
//
// Installs itself on the service while it lives.
class ScriptedAnswerer : public PromptRunner {
public:
    using Inspect = std::function<void(const Prompt &)>;
    using Action = std::function<void(Prompt &)>;

    ScriptedAnswerer();
    ~ScriptedAnswerer() override;
    ScriptedAnswerer(const ScriptedAnswerer &) = delete;
    ScriptedAnswerer &operator=(const ScriptedAnswerer &) = delete;

    // A message box: clicks the button that gives this VbMsgBoxResult.
    ScriptedAnswerer &answerMessage(int vbResult, Inspect inspect = {});
    // An input box: enters the text and presses OK.
    ScriptedAnswerer &answerText(const QString &text, Inspect inspect = {});
    // A file dialog: chooses the path (filter index 0 keeps the one shown).
    ScriptedAnswerer &answerFile(const QString &path, int filterIndex = 0, bool readOnly = false,
                                 Inspect inspect = {});
    // Any question: the way out a user would take (Cancel, Escape, closing the form).
    ScriptedAnswerer &cancel(Inspect inspect = {});
    // Any question of that kind: the action answers the dialog itself, such as
    // by clicking one of its buttons; it must leave the dialog closed.
    ScriptedAnswerer &act(PromptKind kind, Action action);

    const std::vector<Prompt> &asked() const { return m_asked; }
    std::size_t remaining() const { return m_answers.size(); }
    const QStringList &failures() const { return m_failures; }
    void setFailureHandler(std::function<void(const QString &)> handler);

    int run(Prompt &prompt) override;

private:
    enum class Way { Message, Text, File, Cancel, Act };
    struct Answer {
        Way way;
        std::optional<PromptKind> kind;
        int result = 0;
        QString text;
        int filterIndex = 0;
        bool readOnly = false;
        Inspect inspect;
        Action action;
    };
    void fail(const QString &why, Prompt &prompt);
    bool apply(const Answer &answer, Prompt &prompt);

    std::deque<Answer> m_answers;
    std::vector<Prompt> m_asked;
    QStringList m_failures;
    std::function<void(const QString &)> m_onFailure;
    PromptRunner *m_previous = nullptr;
};

} // namespace forms
