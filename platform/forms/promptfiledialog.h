#pragma once

#include "platform/forms/promptservice.h"

#include <QFileDialog>

#include <optional>

class QCheckBox;

namespace forms {

// The open or save dialog of a file request: Qt's own file dialog with the
// request's filters, first name and folder, plus the read-only box of an
// open dialog unless the request hides it.
class PromptFileDialog : public QFileDialog {
    Q_OBJECT
public:
    PromptFileDialog(const FileDialogRequest &request, bool save);

    bool isSave() const { return m_save; }
    QCheckBox *readOnlyBox() const { return m_readOnly; }

    // Closes the dialog as if the user had chosen this path; a filter index of
    // 0 keeps the one shown, an empty read-only flag keeps the box's state.
    void answer(const QString &path, int filterIndex = 0,
                std::optional<bool> readOnly = std::nullopt);
    // What was chosen, without the default extension or any check.
    FileDialogResult outcome() const;

private:
    void fitDetailColumns();

    bool m_save;
    QCheckBox *m_readOnly = nullptr;
    QString m_answerPath;
    int m_answerFilter = 0;
    std::optional<bool> m_answerReadOnly;
};

} // namespace forms
