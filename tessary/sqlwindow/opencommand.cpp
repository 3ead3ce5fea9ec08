#include "tessary/sqlwindow/opencommand.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ado/parameters.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/general/mainwindowhost.h"
#include "tessary/model/general/texts.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/schema/databases.h"
#include "tessary/model/tablewindow/frmtab.h"
#include "tessary/model/tablewindow/parameterinput.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/sqlwindow/frmsqlcommand.h"

#include <QApplication>
#include <QPointer>

namespace tessary {

namespace {

void statusText(const QString &text) {
    if (MainWindowHost *host = gMainWindow())
        host->setStatusText(text);
}

// A parameter query: its values are asked in the command window's
// parameter input, typed as the engine describes them, and bound. False
// when the user cancelled there (the text comes back without an error) or
// the command still failed (its error comes back).
bool openWithParameters(const ado::ConnectionPtr &con, const QString &sql, const QString &caption,
                        ado::RecordsetPtr &rec, QString &errorText) {
    auto command = std::make_shared<ado::Command>();
    command->setActiveConnection(con);
    command->setCommandText(sql);
    command->setCommandType(ado::adCmdText);
    try {
        command->Parameters()->Refresh();
    } catch (const vb::VbError &e) {
        errorText = e.description();
        return false;
    }
    if (command->Parameters()->Count() == 0)
        return false;
    QApplication::restoreOverrideCursor();
    const std::int32_t answer = Global::AskCmdParameters(command->Parameters());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (answer == 0) {
        errorText.clear();
        return false;
    }
    auto withValues = ado::Recordset::create();
    withValues->setCursorType(rec->CursorType());
    withValues->setLockType(rec->LockType());
    try {
        withValues->Open(vb::Variant(std::static_pointer_cast<com::Object>(command)),
                         vb::Variant::missing(), -1, -1, ado::adAsyncFetch);
    } catch (const vb::VbError &e) {
        errorText = e.description();
        return false;
    }
    rec = withValues;
    if (answer == 2)
        vb::resumeNext([&] { Global::WriteOutParameters(caption, command->Parameters()); });
    vb::Err().Clear();
    return true;
}

} // namespace

// A statement that made, changed or dropped an object: the tree reads the
// schema (or the database) of the selected node again and keeps that node
// selected, so that the object shows as it now is.
void ShowDefinitionsChanged(CTree &tree, const QString &sql) {
    static const QStringList defining{QStringLiteral("CREATE"), QStringLiteral("DROP"),
                                      QStringLiteral("ALTER"), QStringLiteral("RENAME")};
    if (!defining.contains(Global::FirstSqlWord(sql)))
        return;
    vb::resumeNext([&] {
        const CNode active = tree.ActiveCNode();
        if (active.isNothing())
            return;
        const QString key = active.Node->Key();
        const bool expanded = active.Node->Expanded();
        const CNode holder = active.Schema().isNothing() ? active.Catalog(true) : active.Schema();
        DataBases::RefreshNode(holder);
        tree.SelectNode(vb::Variant(key));
        if (const forms::NodePtr again = tree.ActiveCNode().Node; again && again->Key() == key)
            again->setExpanded(expanded);
    });
    vb::Err().Clear();
}

OpenTblWithRecordset &OpenCommandResult() {
    static OpenTblWithRecordset open = [](const CTable &table, const ado::RecordsetPtr &rec) {
        CTree *tree = gTree();
        if (!tree)
            return;
        tree->OpenTbl(table, false, rec, QString());
        // The data table fills its grid when it is first painted. The
        // command window has just closed, so the paint would otherwise wait
        // behind the fetch's first turns and the main window's activation;
        // painted now, the first rows show at once, as from the tree.
        if (frmTab *window = FindTabForm(table.Node); window && window->frame()->isVisible())
            window->frame()->repaint();
    };
    return open;
}

void OpenCommandSql() {
    CTree *tree = gTree();
    if (!tree)
        return;
    QString sql = QStringLiteral("SELECT * FROM TheTable");
    QString caption = QStringLiteral("Untitled");
    vb::resumeNext([&] {
        const CTable selected = tree->ActiveTable();
        if (!selected.Node)
            return;
        sql = vb::CStr(selected.Sql());
        caption = selected.Caption();
    });
    CConnection connection;
    vb::resumeNext([&] { connection = tree->ActiveConnection(); });
    ado::ConnectionPtr con;
    vb::resumeNext([&] { con = connection.AdoConnection(); });
    if (!con)
        return;
    QString commandCaption = caption;
    vb::resumeNext([&] { commandCaption = connection.NextCommandCaption(caption); });

    frmSqlCommand *window = frmSqlCommand::instance();
    // One command at a time: the window that runs one is brought forward.
    if (window->running()) {
        window->raise();
        window->activateWindow();
        return;
    }
    ado::RecordsetPtr rec;
    QString errorText;
    bool opened = false;
    bool askParameters = false;
    // Each text accepted runs before the command window closes, so that the
    // user sees it run and can stop it there.
    window->setRunner(
        [&](const QString &text) {
            rec = ado::Recordset::create();
            rec->setCursorType(ado::adOpenKeyset);
            rec->setLockType(con->Mode() == ado::adModeRead ? ado::adLockReadOnly
                                                            : ado::adLockOptimistic);
            statusText(QStringLiteral("Executing SQL Command..."));
            try {
                // The statement runs and its first rows are read on a thread
                // of their own, while the program goes on; the table window
                // then shows them at once and the rest come from the event
                // loop, as for a table opened from the tree, so that a large
                // result neither blocks the program nor is read twice, and
                // the data table's refresh button can stop it.
                rec->Open(text, vb::Variant(con), -1, -1, ado::adAsyncFetch | ado::adAsyncExecute);
                opened = true;
            } catch (const vb::VbError &e) {
                errorText = e.number() == ado::adErrOperationCancelled
                                ? frmSqlCommand::cancelledText()
                                : e.description();
                // Asked once the window has closed.
                askParameters = e.number() == ado::hr::DB_E_PARAMNOTOPTIONAL;
            }
            statusText(QString());
        },
        [con] { con->Cancel(); });
    const QPointer<frmSqlCommand> shown(window);
    for (;;) {
        statusText(QString());
        QApplication::restoreOverrideCursor();
        opened = false;
        askParameters = false;
        // A text that did not run comes back with its error.
        sql = window->Pop(commandCaption, QStringLiteral("Open Command"), sql, QString(),
                          QStringLiteral("102"), errorText, -1);
        if (!shown)
            return;
        if (sql.isEmpty() || opened)
            break;
        // Closed by the user while it ran: the statement was stopped, and
        // the window stays closed. One that failed for another reason is
        // said, as the window that would have shown it is gone.
        if (window->ClosedWhileRunning()) {
            if (!errorText.isEmpty() && errorText != frmSqlCommand::cancelledText())
                forms::MsgBox(errorText, forms::vbExclamation, commandCaption);
            window->setRunner({}, {});
            return;
        }
        if (askParameters) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            opened = openWithParameters(con, sql, commandCaption, rec, errorText);
            QApplication::restoreOverrideCursor();
            if (opened)
                break;
        }
    }
    window->setRunner({}, {});
    if (sql.isEmpty())
        return;
    ShowCommandResult(connection, commandCaption, sql, rec);
    statusText(QString());
}

void ShowCommandResult(const CConnection &connection, const QString &caption, const QString &sql,
                       const ado::RecordsetPtr &rec) {
    CTree *tree = gTree();
    if (!tree)
        return;
    if (rec->State() == ado::adStateClosed)
        ShowDefinitionsChanged(*tree, sql);
    vb::resumeNext([&] {
        CNode node = connection.NewTblCommand(rec);
        node.setCaption(caption);
        tree->SelectNode(vb::Variant(node.Node->Key()));
        if (const OpenTblWithRecordset &open = OpenCommandResult())
            open(CTable(node.Node), rec);
    });
    vb::Err().Clear();
}

} // namespace tessary
