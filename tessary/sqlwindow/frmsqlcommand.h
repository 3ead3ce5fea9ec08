#pragma once

#include "platform/ado/connection.h"
#include "platform/ado/parameters.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

namespace vb {
class VbError;
}

class QAction;
class QCheckBox;
class QMenu;
class QPlainTextEdit;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QStatusBar;

namespace tessary {

class CTable;
class Split;
class frmSqlCommandPrivate;

// The window in which the user writes and runs SQL. It works in one of
// three modes, fixed when it is shown: 0 asks a plain command for a caller
// that waits for the text, 1 edits the source of one database object and
// runs it against the database, 2 asks the values of a command's
// parameters. The plain-command callers share one instance (instance()),
// which keeps its state while hidden; the other modes use a new window each.
class frmSqlCommand : public QWidget {
    Q_OBJECT
public:
    explicit frmSqlCommand(QWidget *owner = nullptr);
    ~frmSqlCommand() override;

    // The shared window of the plain-command callers, made on first use
    // with the main window as owner.
    static frmSqlCommand *instance();

    // Shows the window. eType below 0 asks a plain command: returns when
    // the window is hidden, with the text accepted by OK or an empty text.
    // eType 0 or above designs an object of that type and returns at once.
    // The help file and context are accepted and not used.
    QString Pop(const QString &strFile, const QString &strCaption, const QString &strDefault,
                const QString &strHelpFile, const QString &lngHelpContext, const QString &strError,
                std::int32_t eType);
    // The object's source in design mode; an empty source reads it from the
    // database.
    void PopDesign(std::int32_t eType, const QString &strSource);

    // Writes the script file of one object on a window of its own: selects
    // the object's node, loads its design, puts in the database's text and
    // saves it to the object's script file. True when the file was written.
    static bool SaveScript(const CTable &ctab, const QString &text);

    // Asks the values of the input parameters and writes them into the
    // collection: 0 closed without Execute, 1 Execute, 2 Execute with
    // "Write parameters to scribbling-table" checked or grey.
    std::int32_t InputCmdParameters(const ado::ParametersPtr &prms);

    // Shows the window asking a plain command, as Pop with eType -1 does,
    // without waiting for it: `closed` runs once the window has gone, with
    // the text accepted (empty when none).
    void Ask(const QString &strFile, const QString &strCaption, const QString &strDefault,
             const QString &strError, std::function<void(const QString &accepted)> closed);

    // What runs a plain command's text before the window closes: OK and F5
    // hand it the text, and it starts the statement as a job and returns at
    // once; once the job has ended it calls runEnded, from the event loop.
    // Meanwhile the window shows that it runs (busy pointer, the time so far
    // in its status bar) and the program goes on; Cancel, Escape and closing
    // the window call `cancel`, which never waits. The caller of Ask or Pop
    // sets it before and clears it after.
    using CommandRunner = std::function<void(const QString &text)>;
    void setRunner(CommandRunner runner, std::function<void()> cancel);
    // The run handed to the runner has ended: without an error the text
    // ran and the window closes (Pop returns the text); otherwise the
    // window shows why, with the text, for another try. A window closed
    // meanwhile stays closed.
    void runEnded(const QString &error);
    // A command handed to the runner runs now.
    bool running() const;
    // The text the window shows once the user cancelled a running command.
    static QString cancelledText();
    // The pane's words for a run that was cancelled with this error: also
    // which statements of a script stayed done, where the engine kept some.
    static QString cancelledText(const vb::VbError &error);
    // The pane's words for a run that failed with this error: the engine's,
    // and what of a script the database kept.
    static QString failedText(const vb::VbError &error);
    // What the window adds when the user's SQL left a transaction open.
    static QString openTransactionText();

    bool Dirty() const;
    void setDirty(bool NewValue);

    std::int32_t mode() const;
    // OK in mode 0, Execute in modes 1 and 2.
    void execute();
    // Hides the window after the closing check; false when the user kept it.
    bool Unload();
    // The closing check alone, before the window closes with others (the
    // program, its connection): asks about a changed text and a statement
    // still running, stopping and closing nothing; false when the user
    // keeps the window.
    bool AskToClose();
    // The closing question is being asked now.
    bool Asking() const;
    // Closes the window as answered, without asking again; a statement that
    // runs is stopped.
    void CloseAnswered();
    // Closed by the user while its statement ran: a caller waiting for the
    // text goes on without showing the window again.
    bool ClosedWhileRunning() const;
    // Closed with the program or its connection (CloseAnswered), where
    // every question was asked already.
    bool ClosedWithOthers() const;
    // The connection the window works on (null when none).
    ado::ConnectionPtr Connection() const;

    // The controls, by the names the window gives them.
    QPlainTextEdit *txtSql() const;
    QLineEdit *txtVariant() const;
    QPlainTextEdit *txtError() const;
    Split *split1() const;
    QWidget *pic1() const;
    QWidget *picClient() const;
    QScrollBar *VScroll1() const;
    QPushButton *cmdOk() const;
    QPushButton *cmdCancel() const;
    QPushButton *cmdNext() const;
    QPushButton *cmdBack() const;
    QStatusBar *StatusBar1() const;
    QAction *menuItem(const QString &name) const;
    QMenu *menu(const QString &name) const;
    // The loaded wizard inputs: check boxes and text inputs (the control
    // library's text box) in the order of their arrays.
    QList<QCheckBox *> chk1() const;
    QList<QWidget *> txt1() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class frmSqlCommandPrivate;
    std::unique_ptr<frmSqlCommandPrivate> d;
};

// The parameter input on a new window, as opening a stored procedure asks it.
std::int32_t InputCmdParameters(const ado::ParametersPtr &prms);

} // namespace tessary
