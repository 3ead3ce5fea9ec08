/*
 * Stands in for the user by installing itself as the prompt runner and answering questions from a
 * queue filled beforehand. run records the question, takes the front answer, checks that it fits
 * the kind of prompt, shows the dialog and lets apply operate its widgets. The dialog's own result
 * is what the caller gets back. A dialog still open at the end is rejected, so that run can
 * return.
 */
#include "platform/forms/scriptedanswerer.h"

#include "platform/forms/promptfiledialog.h"

#include <QAbstractButton>
#include <QInputDialog>
#include <QMessageBox>

namespace forms {

ScriptedAnswerer::ScriptedAnswerer() {
    // The runner before is put back on destruction, so nested answerers must be destroyed in
    // reverse order of construction.
    m_previous = PromptService::instance().setRunner(this);
}

ScriptedAnswerer::~ScriptedAnswerer() {
    PromptService::instance().setRunner(m_previous);
    if (!m_answers.empty())
        qWarning("%zu scripted answer(s) were never asked for", m_answers.size());
}

ScriptedAnswerer &ScriptedAnswerer::answerMessage(int vbResult, Inspect inspect) {
    m_answers.push_back(
        {Way::Message, PromptKind::Message, vbResult, {}, 0, false, std::move(inspect), {}});
    return *this;
}

ScriptedAnswerer &ScriptedAnswerer::answerText(const QString &text, Inspect inspect) {
    m_answers.push_back({Way::Text, PromptKind::Input, 0, text, 0, false, std::move(inspect), {}});
    return *this;
}

ScriptedAnswerer &ScriptedAnswerer::answerFile(const QString &path, int filterIndex, bool readOnly,
                                               Inspect inspect) {
    // No kind is set, as one answer serves both opening and saving; run checks for a file prompt
    // by the way instead.
    m_answers.push_back(
        {Way::File, std::nullopt, 0, path, filterIndex, readOnly, std::move(inspect), {}});
    return *this;
}

ScriptedAnswerer &ScriptedAnswerer::cancel(Inspect inspect) {
    m_answers.push_back({Way::Cancel, std::nullopt, 0, {}, 0, false, std::move(inspect), {}});
    return *this;
}

ScriptedAnswerer &ScriptedAnswerer::act(PromptKind kind, Action action) {
    m_answers.push_back({Way::Act, kind, 0, {}, 0, false, {}, std::move(action)});
    return *this;
}

void ScriptedAnswerer::setFailureHandler(std::function<void(const QString &)> handler) {
    m_onFailure = std::move(handler);
}

void ScriptedAnswerer::fail(const QString &why, Prompt &prompt) {
    const QString message = QStringLiteral("%1 on the %2 \"%3\": %4")
                                .arg(why, promptKindName(prompt.kind), prompt.title, prompt.text);
    m_failures << message;
    // Without a handler the process ends here; with one, run goes on and returns the dialog's
    // result.
    if (m_onFailure)
        m_onFailure(message);
    else
        qFatal("%s", qPrintable(message));
}

int ScriptedAnswerer::run(Prompt &prompt) {
    Prompt record = prompt;
    record.dialog = nullptr;
    m_asked.push_back(record);
    QDialog *dialog = prompt.dialog;

    bool answered = false;
    if (m_answers.empty()) {
        fail(QStringLiteral("No scripted answer"), prompt);
    } else {
        // Copied and removed before use, because an inspection or action may raise another
        // question, whose nested run then takes the next answer. A mismatched answer is used up as
        // well.
        const Answer answer = m_answers.front();
        m_answers.pop_front();
        const bool isFile =
            prompt.kind == PromptKind::OpenFile || prompt.kind == PromptKind::SaveFile;
        if ((answer.kind && *answer.kind != prompt.kind) || (answer.way == Way::File && !isFile)) {
            fail(QStringLiteral("Unexpected question"), prompt);
        } else {
            if (answer.inspect)
                answer.inspect(prompt);
            // Shown as a user would see it, so that its show-time set-up runs.
            dialog->show();
            answered = apply(answer, prompt);
        }
    }
    if (dialog->isVisible()) {
        // An unanswered dialog has already been reported, so only one that apply claimed to answer
        // adds a failure.
        if (answered)
            fail(QStringLiteral("The scripted answer left the dialog open"), prompt);
        dialog->reject();
    }
    return dialog->result();
}

bool ScriptedAnswerer::apply(const Answer &answer, Prompt &prompt) {
    QDialog *dialog = prompt.dialog;
    switch (answer.way) {
    case Way::Message: {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QAbstractButton *button = box ? messageBoxButton(box, answer.result) : nullptr;
        if (!button) {
            fail(QStringLiteral("No button answers %1").arg(answer.result), prompt);
            return false;
        }
        // A real click lets the box record its button, from which messageBoxAnswer works out the
        // result.
        button->click();
        return true;
    }
    case Way::Text:
        // A dialog of another class is left untouched, and run then reports it as still open.
        if (auto *input = qobject_cast<QInputDialog *>(dialog)) {
            input->setTextValue(answer.text);
            input->done(QDialog::Accepted);
        }
        return true;
    case Way::File:
        if (auto *files = qobject_cast<PromptFileDialog *>(dialog))
            files->answer(answer.text, answer.filterIndex, answer.readOnly);
        return true;
    case Way::Cancel:
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            QAbstractButton *escape = box->escapeButton();
            if (!escape) {
                fail(QStringLiteral("No way to cancel"), prompt);
                return false;
            }
            escape->click();
        } else {
            dialog->reject();
        }
        return true;
    case Way::Act:
        // The action has to close the dialog itself, or run reports and rejects it.
        answer.action(prompt);
        return true;
    }
    return false;
}

} // namespace forms
