#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QAbstractButton;
class QDialog;
class QMessageBox;
class QWidget;

namespace forms {

// Message box styles, added together: buttons, icon, default button, extras.
enum VbMsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
    vbDefaultButton4 = 768,
    vbApplicationModal = 0,
    vbSystemModal = 4096,
    vbMsgBoxHelpButton = 16384,
    vbMsgBoxSetForeground = 65536,
};

// The answers of a message box.
enum VbMsgBoxResult : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7,
};

// Flags of the file dialogs.
enum FileDialogFlag : int {
    OFN_READONLY = 0x1,         // the read-only box starts checked
    OFN_OVERWRITEPROMPT = 0x2,  // saving: confirm replacing an existing file
    OFN_HIDEREADONLY = 0x4,     // no read-only box
    OFN_NOCHANGEDIR = 0x8,      // accepted; the current folder is never changed
    OFN_PATHMUSTEXIST = 0x800,  // the chosen folder must exist
    OFN_FILEMUSTEXIST = 0x1000, // opening: the file must exist (implies the folder)
    OFN_CREATEPROMPT = 0x2000,  // opening: offer to create a file that does not exist
};

struct FileDialogRequest {
    QString title;
    // Description and patterns in turns, joined by "|" ("Text (*.txt)|*.txt|All|*.*")
    // or by NUL characters; several patterns of one entry are joined by ";".
    QString filter;
    int filterIndex = 1; // the 1-based entry shown first
    QString fileName;    // the name shown first; may carry its folder
    QString initialDir;  // the folder shown first when fileName has none
    QString defaultExt;  // appended, after a dot, to a chosen name without extension
    int flags = 0;       // FileDialogFlag values
    QWidget *owner = nullptr;
};

struct FileDialogResult {
    QString fileName;        // the absolute path chosen
    int filterIndex = 1;     // the 1-based entry in effect
    bool readOnly = false;   // the read-only box
    int fileOffset = 0;      // where the file's own name starts in fileName
    int extensionOffset = 0; // where the extension (after its dot) starts; 0 when none
};

enum class PromptKind { Message, Input, OpenFile, SaveFile, Form };
QString promptKindName(PromptKind kind);

// One modal question as its runner sees it.
struct Prompt {
    PromptKind kind = PromptKind::Message;
    QString text;    // the message or input prompt; a form's object name
    QString title;   // the window title
    int buttons = 0; // message boxes: the VbMsgBoxStyle sum
    QString helpFile;
    int helpContext = 0;
    QString details;           // message boxes: the text behind their details button
    QString defaultText;       // input boxes: the proposed answer
    FileDialogRequest file;    // file dialogs: the request
    QDialog *dialog = nullptr; // the real dialog being asked (empty in records)
};

// Runs the dialog of a prompt modally and returns its result code when it is
// closed: a user through exec(), a test through a script.
class PromptRunner {
public:
    virtual ~PromptRunner();
    virtual int run(Prompt &prompt) = 0;
};

// Every modal question of the system goes through here.
class PromptService {
public:
    static PromptService &instance();

    // The runner that answers from now on (nullptr: the user); returns the one before.
    PromptRunner *setRunner(PromptRunner *runner);
    PromptRunner *runner() const { return m_runner; }
    // Shows the help of a message box's help button; the question stays open
    // meanwhile. A box asked with the button shows it only where available
    // says there is help to show for the box's help file and context (with
    // no such test, wherever a handler is set). By default the help's own
    // pages are shown (sys::ShowHelpContext) and the button appears only for
    // a help file that has them; an empty handler restores that.
    void setHelpHandler(std::function<void(const QString &helpFile, int context)> handler,
                        std::function<bool(const QString &helpFile, int context)> available = {});

    // Details, when given, stay behind the box's details button.
    int msgBox(const QString &prompt, int buttons = vbOKOnly, const QString &title = {},
               const QString &helpFile = {}, int context = 0, const QString &details = {});
    // The text entered, or nothing when the box was cancelled.
    std::optional<QString> inputBox(const QString &prompt, const QString &title = {},
                                    const QString &defaultText = {});
    std::optional<FileDialogResult> openFile(const FileDialogRequest &request);
    std::optional<FileDialogResult> saveFile(const FileDialogRequest &request);
    // Runs a form modally; its result code (QDialog::Accepted or Rejected, or done()'s).
    int showModal(QDialog *form);

private:
    std::optional<FileDialogResult> fileDialog(const FileDialogRequest &request, bool save);
    int runOrRefuse(Prompt &prompt);
    bool helpAvailable(const QString &helpFile, int context) const;
    void showHelp(const QString &helpFile, int context) const;

    PromptRunner *m_runner = nullptr;
    std::function<void(const QString &, int)> m_help;
    std::function<bool(const QString &, int)> m_helpAvailable;
};

// The run-time's functions, through the service.
int MsgBox(const QString &prompt, int buttons = vbOKOnly, const QString &title = {},
           const QString &helpFile = {}, int context = 0, const QString &details = {});
// The text entered; "" when cancelled.
QString InputBox(const QString &prompt, const QString &title = {}, const QString &defaultText = {});
std::optional<FileDialogResult> GetOpenFileName(const FileDialogRequest &request);
std::optional<FileDialogResult> GetSaveFileName(const FileDialogRequest &request);
int showModal(QDialog *form);

// The button of a message box that answers the given VbMsgBoxResult (or
// nullptr), and the answer of the button that closed it (vbCancel when none).
QAbstractButton *messageBoxButton(const QMessageBox *box, int vbResult);
int messageBoxAnswer(const QMessageBox *box);

// A filter in the "|"- or NUL-joined form as name filters of a Qt file dialog.
QStringList nameFiltersOf(const QString &filter);

} // namespace forms
