/*
 * Asks the user something, by message box, input box, file dialog or modal form, and returns the
 * answer as plain values. Entry points such as MsgBox forward to the one PromptService, which
 * describes the question in a Prompt that points at the dialog and hands it to runOrRefuse. There
 * an installed runner answers, or the dialog runs on screen, or the process stops when the screen
 * is invisible. Message box buttons carry their answers as a property, read back after the run. A
 * file choice loops through its checks, whose messages take the same path, until it is accepted or
 * cancelled.
 */
#include "platform/forms/promptservice.h"

#include "platform/forms/promptfiledialog.h"
#include "platform/sys/help.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpacerItem>

namespace forms {

namespace {

// The property under which a button carries its answer; buildMessageBox writes it, and msgBox,
// messageBoxButton and messageBoxAnswer read it.
const char *const ResultProperty = "vbResult";

QString tr(const char *text) {
    return QCoreApplication::translate("forms::PromptService", text);
}

QString defaultTitle() {
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

// An open modal dialog comes first: it blocks the other windows, so a new prompt has to belong to
// it.
QWidget *defaultOwner() {
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

struct ButtonSpec {
    QMessageBox::StandardButton standard;
    int result;
};

// The low three bits of style choose the set. The order of each list matters, since the default
// button is picked by its index here; a value without a case gets a lone OK.
std::vector<ButtonSpec> buttonsOf(int style) {
    switch (style & 7) {
    case vbOKCancel:
        return {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}};
    case vbAbortRetryIgnore:
        return {{QMessageBox::Abort, vbAbort},
                {QMessageBox::Retry, vbRetry},
                {QMessageBox::Ignore, vbIgnore}};
    case vbYesNoCancel:
        return {
            {QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
    case vbYesNo:
        return {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}};
    case vbRetryCancel:
        return {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}};
    default:
        return {{QMessageBox::Ok, vbOK}};
    }
}

constexpr int HelpResult = -1; // the help button's mark; never returned
// Beside a title, the window manager's icon, buttons and margins.
constexpr int TitleBarRoom = 96;

// The message box a user sees, its buttons marked with their answers.
std::unique_ptr<QMessageBox> buildMessageBox(const QString &text, int style, const QString &title,
                                             const QString &details) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (style & 0x70) {
    case vbCritical:
        icon = QMessageBox::Critical;
        break;
    case vbQuestion:
        icon = QMessageBox::Question;
        break;
    case vbExclamation:
        icon = QMessageBox::Warning;
        break;
    case vbInformation:
        icon = QMessageBox::Information;
        break;
    }
    auto box =
        std::make_unique<QMessageBox>(icon, title, text, QMessageBox::NoButton, defaultOwner());
    // Buttons in the order of buttonsOf, with help last. Qt may lay them out differently on
    // screen, so the default index must count in this list.
    std::vector<QAbstractButton *> ordered;
    QAbstractButton *escape = nullptr;
    for (const ButtonSpec &entry : buttonsOf(style)) {
        QAbstractButton *button = box->addButton(entry.standard);
        button->setProperty(ResultProperty, entry.result);
        ordered.push_back(button);
        if (entry.result == vbCancel)
            escape = button;
    }
    // Escape answers Cancel, or OK when that is the only button.
    if (!escape && ordered.size() == 1)
        escape = ordered.front();
    // Yes/No and Abort/Retry/Ignore have no Cancel, so for them the choice of an escape button is
    // left to Qt.
    if (escape)
        box->setEscapeButton(escape);
    if (style & vbMsgBoxHelpButton) {
        QAbstractButton *help = box->addButton(QMessageBox::Help);
        help->setProperty(ResultProperty, HelpResult);
        ordered.push_back(help);
    }
    // Bits 8 and 9 hold the index, 0 to 3. vbYesNo + 256 gives 1, the No button; with a help
    // button, vbOKCancel + 512 gives 2, which is Help. An index past the last button sets no
    // default.
    const std::size_t defaultIndex = std::size_t((style >> 8) & 3);
    if (defaultIndex < ordered.size())
        if (auto *push = qobject_cast<QPushButton *>(ordered[defaultIndex]))
            box->setDefaultButton(push);
    // A question to answer, not a window to keep: the window manager gives
    // it a title and a close button, no minimise or maximise.
    box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint);
    // This has to follow setWindowFlags, which replaces the whole set of flags and would drop the
    // hint.
    if (style & vbMsgBoxSetForeground)
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
    // Details lay the box out anew, so they come before the room for the
    // title.
    if (!details.isEmpty())
        box->setDetailedText(details);
    // The box is as wide as its whole title (a short text would let the
    // window manager cut it), up to three quarters of the screen.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout())) {
        // Measured in bold, so that a title drawn in bold still fits. On a screen 1920 wide the
        // limit is 1440; a title of 500 pixels asks for 596. The spacer has no height and spans
        // all columns of a new last row, so it only widens the box.
        QFont bold = box->font();
        bold.setBold(true);
        const QScreen *screen = box->screen();
        const int most = screen ? screen->availableGeometry().width() * 3 / 4 : 960;
        const int width =
            std::min(most, QFontMetrics(bold).horizontalAdvance(title) + TitleBarRoom);
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}

// These Qt platforms draw to no visible screen.
bool headless() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// Offsets into a path, as a caller that cuts names and extensions expects them.
void fillOffsets(FileDialogResult &result) {
    // "/tmp/a.txt" has its last slash at 4 and its dot at 6, giving offsets 5 and 7. A dot before
    // the last slash belongs to a folder, so "/a.b/c" has extension offset 0; without a slash the
    // name starts at 0.
    const int slash = int(result.fileName.lastIndexOf(QLatin1Char('/')));
    result.fileOffset = slash + 1;
    const int dot = int(result.fileName.lastIndexOf(QLatin1Char('.')));
    result.extensionOffset = dot > slash ? dot + 1 : 0;
}

} // namespace

PromptRunner::~PromptRunner() = default;

QString promptKindName(PromptKind kind) {
    switch (kind) {
    case PromptKind::Message:
        return QStringLiteral("message box");
    case PromptKind::Input:
        return QStringLiteral("input box");
    case PromptKind::OpenFile:
        return QStringLiteral("open dialog");
    case PromptKind::SaveFile:
        return QStringLiteral("save dialog");
    case PromptKind::Form:
        return QStringLiteral("modal form");
    }
    return {};
}

PromptService &PromptService::instance() {
    static PromptService service;
    return service;
}

// Returns the runner that was set before, so that a caller can put it back afterwards. The old one
// is not deleted.
PromptRunner *PromptService::setRunner(PromptRunner *runner) {
    return std::exchange(m_runner, runner);
}

void PromptService::setHelpHandler(std::function<void(const QString &, int)> handler,
                                   std::function<bool(const QString &, int)> available) {
    m_help = std::move(handler);
    m_helpAvailable = std::move(available);
}

// A help button that would open nothing is not offered at all.
bool PromptService::helpAvailable(const QString &helpFile, int context) const {
    // Without a handler there must be a help file that gives a valid address. With a handler but
    // no availability test, help counts as available.
    if (!m_help)
        return !helpFile.isEmpty() && sys::helpUrl(helpFile, context).isValid();
    return !m_helpAvailable || m_helpAvailable(helpFile, context);
}

void PromptService::showHelp(const QString &helpFile, int context) const {
    if (m_help)
        m_help(helpFile, context);
    else
        sys::ShowHelpContext(helpFile, context);
}

// Every kind of prompt passes through here. The runner is asked before the platform is checked, so
// prompts can be answered on an invisible screen as long as a runner is set. qFatal ends the
// process.
int PromptService::runOrRefuse(Prompt &prompt) {
    if (m_runner)
        return m_runner->run(prompt);
    // Nobody could answer a dialog on a screen nobody sees: stop rather than wait.
    if (headless())
        qFatal("A %s was asked with no one to answer it: \"%s\" (%s)",
               qPrintable(promptKindName(prompt.kind)), qPrintable(prompt.title),
               qPrintable(prompt.text));
    return prompt.dialog->exec();
}

int PromptService::msgBox(const QString &text, int buttons, const QString &title,
                          const QString &helpFile, int context, const QString &details) {
    Prompt prompt;
    prompt.kind = PromptKind::Message;
    prompt.text = text;
    prompt.title = title.isEmpty() ? defaultTitle() : title;
    prompt.helpFile = helpFile;
    prompt.helpContext = context;
    prompt.details = details;
    // Dropped before the box is built and before prompt.buttons is set, so a runner sees the same
    // buttons as the box shows.
    if ((buttons & vbMsgBoxHelpButton) && !helpAvailable(helpFile, context))
        buttons &= ~vbMsgBoxHelpButton;
    prompt.buttons = buttons;
    const std::unique_ptr<QMessageBox> box = buildMessageBox(text, buttons, prompt.title, details);
    prompt.dialog = box.get();
    for (;;) {
        // The return value is not used: the answer comes from the button clicked in the box, so a
        // runner has to click one for its choice to count.
        runOrRefuse(prompt);
        const QAbstractButton *clicked = box->clickedButton();
        if (clicked && clicked->property(ResultProperty).toInt() == HelpResult) {
            // The help button shows help and leaves the question open.
            showHelp(helpFile, context);
            // The same box is run again, with its text and buttons unchanged.
            continue;
        }
        return messageBoxAnswer(box.get());
    }
}

// Cancelling gives nullopt, while accepting an empty field gives an empty string.
std::optional<QString> PromptService::inputBox(const QString &text, const QString &title,
                                               const QString &defaultText) {
    Prompt prompt;
    prompt.kind = PromptKind::Input;
    prompt.text = text;
    prompt.title = title.isEmpty() ? defaultTitle() : title;
    prompt.defaultText = defaultText;
    QInputDialog dialog(defaultOwner());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(prompt.title);
    dialog.setLabelText(text);
    dialog.setTextValue(defaultText);
    prompt.dialog = &dialog;
    if (runOrRefuse(prompt) != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<FileDialogResult> PromptService::openFile(const FileDialogRequest &request) {
    return fileDialog(request, false);
}

std::optional<FileDialogResult> PromptService::saveFile(const FileDialogRequest &request) {
    return fileDialog(request, true);
}

// Each pass builds a new dialog from request, which by then holds the previous choice. Only an
// accepted choice that passes all checks leaves with a result.
std::optional<FileDialogResult> PromptService::fileDialog(const FileDialogRequest &first,
                                                          bool save) {
    FileDialogRequest request = first;
    for (;;) {
        PromptFileDialog dialog(request, save);
        Prompt prompt;
        prompt.kind = save ? PromptKind::SaveFile : PromptKind::OpenFile;
        prompt.title = dialog.windowTitle();
        prompt.defaultText = request.fileName;
        prompt.file = request;
        prompt.dialog = &dialog;
        if (runOrRefuse(prompt) != QDialog::Accepted)
            return std::nullopt;
        FileDialogResult result = dialog.outcome();
        if (result.fileName.isEmpty())
            return std::nullopt;
        const QFileInfo chosen(result.fileName);
        // With the default extension "txt", "report" becomes "report.txt", while "report.old"
        // stays. This also covers a path given through PromptFileDialog::answer, which outcome()
        // returns without an extension added.
        if (!request.defaultExt.isEmpty() && !chosen.fileName().contains(QLatin1Char('.')))
            result.fileName += QLatin1Char('.') + request.defaultExt;

        // A refused choice shows why and asks again, starting from that choice.
        request.fileName = result.fileName;
        request.filterIndex = result.filterIndex;
        // Only the read-only bit follows the user's choice; the other flags must survive, since
        // the checks below and the next dialog depend on them.
        request.flags = (request.flags & ~OFN_READONLY) | (result.readOnly ? OFN_READONLY : 0);
        // Taken after the extension was added, so the checks look at the final name.
        const QFileInfo info(result.fileName);
        const QString title = prompt.title;
        // Either flag requires the folder, so a missing folder is reported before a missing file.
        if ((request.flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) &&
            !QFileInfo(info.absolutePath()).isDir()) {
            msgBox(tr("%1\nThe folder does not exist.\nCheck the path and try again.")
                       .arg(info.absolutePath()),
                   vbOKOnly | vbExclamation, title);
            continue;
        }
        if (!save && (request.flags & OFN_FILEMUSTEXIST) && !info.exists()) {
            msgBox(
                tr("%1\nFile not found.\nCheck the file name and try again.").arg(info.fileName()),
                vbOKOnly | vbExclamation, title);
            continue;
        }
        // Reached with a missing file only when OFN_FILEMUSTEXIST is off, as the check above would
        // have asked again. Any answer but Yes reopens the dialog.
        if (!save && (request.flags & OFN_CREATEPROMPT) && !info.exists() &&
            msgBox(
                tr("%1\nThis file does not exist.\nDo you want to create it?").arg(info.fileName()),
                vbYesNo | vbExclamation, title) != vbYes)
            continue;
        // PromptFileDialog turns off Qt's own overwrite question, so this is the one the user
        // gets, and a runner can answer it like any other message.
        if (save && (request.flags & OFN_OVERWRITEPROMPT) && info.exists() &&
            msgBox(tr("%1 already exists.\nDo you want to replace it?").arg(info.fileName()),
                   vbYesNo | vbExclamation, title) != vbYes)
            continue;
        // Computed last, because an added extension changes where the last dot is.
        fillOffsets(result);
        return result;
    }
}

int PromptService::showModal(QDialog *form) {
    Prompt prompt;
    prompt.kind = PromptKind::Form;
    prompt.text = form->objectName();
    prompt.title = form->windowTitle();
    prompt.dialog = form;
    return runOrRefuse(prompt);
}

int MsgBox(const QString &prompt, int buttons, const QString &title, const QString &helpFile,
           int context, const QString &details) {
    return PromptService::instance().msgBox(prompt, buttons, title, helpFile, context, details);
}

// Cancel and an empty entry both come back as an empty string here; PromptService::inputBox tells
// them apart.
QString InputBox(const QString &prompt, const QString &title, const QString &defaultText) {
    return PromptService::instance().inputBox(prompt, title, defaultText).value_or(QString());
}

std::optional<FileDialogResult> GetOpenFileName(const FileDialogRequest &request) {
    return PromptService::instance().openFile(request);
}

std::optional<FileDialogResult> GetSaveFileName(const FileDialogRequest &request) {
    return PromptService::instance().saveFile(request);
}

int showModal(QDialog *form) {
    return PromptService::instance().showModal(form);
}

// Finds the button that stands for an answer, or nullptr when the box does not offer it.
QAbstractButton *messageBoxButton(const QMessageBox *box, int vbResult) {
    for (QAbstractButton *button : box->buttons())
        if (button->property(ResultProperty).toInt() == vbResult)
            return button;
    return nullptr;
}

int messageBoxAnswer(const QMessageBox *box) {
    const QAbstractButton *clicked = box->clickedButton();
    const int result = clicked ? clicked->property(ResultProperty).toInt() : 0;
    // No click, a button without the property (0) and the help mark (-1) all count as Cancel, even
    // in a box that has no Cancel button.
    return result > 0 ? result : int(vbCancel);
}

// Turns pairs of description and patterns into Qt name filters. "Text (*.txt)|*.txt;*.log|All|*.*"
// gives "Text (*.txt *.log)" and "All (*)". An empty filter gives an empty list.
QStringList nameFiltersOf(const QString &filter) {
    // Without a bar the parts are taken to be separated by null characters.
    const QChar separator = filter.contains(QLatin1Char('|')) ? QLatin1Char('|') : QChar(0);
    QStringList parts = filter.split(separator);
    // Closing separators leave empty parts at the end, which would otherwise become filters of
    // their own.
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    // Patterns already written in the description are cut, as Qt reads the parentheses at the end
    // as the patterns and they are added anew below.
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QStringList result;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString description = parts.at(i);
        description.remove(trailingPatterns);
        QStringList patterns;
        if (i + 1 < parts.size())
            for (QString pattern : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                pattern = pattern.trimmed();
                // "*.*" meant every file, dotted or not.
                patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
            }
        // A last description without a partner, or patterns that are all empty, match every file.
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        result << description.trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                      QLatin1Char(')');
    }
    return result;
}

} // namespace forms
