#include "tessary/sqlwindow/opencommand.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ado/memoryrowset.h"
#include "platform/ado/openedactions.h"
#include "platform/ado/parameters.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/connection/connectagain.h"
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
#include <QTimer>

namespace tessary {

namespace {

void statusText(const QString &text) {
    if (MainWindowHost *host = gMainWindow())
        host->setStatusText(text);
}

QString errorText(const std::exception_ptr &error, std::int32_t *number = nullptr) {
    try {
        std::rethrow_exception(error);
    } catch (const vb::VbError &e) {
        if (number)
            *number = e.number();
        return frmSqlCommand::failedText(e);
    } catch (...) {
        return QStringLiteral("The statement failed.");
    }
}

// One Open Command/SQL, from the window shown to the rows shown: each text
// the user runs is one job of the connection, whose end comes back as a
// continuation of the event loop. Nothing here waits for the engine or
// holds the event loop: the program goes on, and another connection's work
// ends in its own time.
int &commandsUnderWay() {
    static int count = 0;
    return count;
}

class CommandSql : public std::enable_shared_from_this<CommandSql> {
public:
    CommandSql(CConnection connection, ado::ConnectionPtr con, QString caption)
        : m_connection(std::move(connection)), m_con(std::move(con)),
          m_caption(std::move(caption)) {
        ++commandsUnderWay();
    }
    ~CommandSql() { --commandsUnderWay(); }
    CommandSql(const CommandSql &) = delete;
    CommandSql &operator=(const CommandSql &) = delete;

    // Shows the window with the text (and why it did not run before).
    void ask(const QString &sql, const QString &error) {
        frmSqlCommand *window = frmSqlCommand::instance();
        m_window = window;
        const std::weak_ptr<CommandSql> weak = weak_from_this();
        window->setRunner(
            [weak](const QString &text) {
                if (const auto me = weak.lock())
                    me->run(text);
            },
            [weak] {
                if (const auto me = weak.lock())
                    me->cancel();
            });
        // Held by the window while it asks, and by the run's job while it
        // runs; it goes once both are over.
        window->Ask(m_caption, QStringLiteral("Open Command"), sql, error,
                    [me = shared_from_this()](const QString &) { me->windowClosed(); });
    }

private:
    void windowClosed() {
        m_windowClosed = true;
        if (m_window)
            m_window->setRunner({}, {});
        statusText(QString());
    }

    // A text accepted in the window: it runs, its first rows read, as one
    // job; a connection given up or lost is offered to be made again first.
    void run(const QString &text) {
        m_text = text;
        m_cancelled = false;
        if (m_con->IsLost() && !m_con->reconnecting()) {
            const std::weak_ptr<CommandSql> weak = weak_from_this();
            m_reconnecting = true;
            ConnectAgainThen(m_con, QStringLiteral("Open Command"), m_window, [weak](bool usable) {
                const auto me = weak.lock();
                if (!me || !me->m_reconnecting)
                    return;
                me->m_reconnecting = false;
                if (me->m_cancelled)
                    return;
                if (usable)
                    me->start();
                else
                    me->ended(QString());
            });
            return;
        }
        start();
    }

    void start() {
        m_rec = ado::Recordset::create();
        m_rec->setCursorType(ado::adOpenKeyset);
        m_rec->setLockType(m_con->Mode() == ado::adModeRead ? ado::adLockReadOnly
                                                            : ado::adLockOptimistic);
        statusText(QStringLiteral("Executing SQL Command..."));
        // The statement runs and its first rows are read on a thread of their
        // own, while the program goes on; the table window then shows them at
        // once and the rest come from the event loop, as for a table opened
        // from the tree, so that a large result neither blocks the program
        // nor is read twice, and the data table's refresh button can stop it.
        try {
            m_job = m_rec->OpenJob(vb::Variant(m_text), vb::Variant(m_con), -1, -1,
                                   ado::adAsyncFetch | ado::adAsyncExecute,
                                   [me = shared_from_this()](std::exception_ptr error) {
                                       me->m_job.reset();
                                       me->endWhenAnswered(error);
                                   });
        } catch (...) {
            ranTo(std::current_exception());
        }
    }

    void cancel() {
        if (m_reconnecting) {
            // A connection that is being made again is not waited for.
            m_reconnecting = false;
            m_cancelled = true;
            ended(frmSqlCommand::cancelledText());
            return;
        }
        if (const ado::JobPtr job = m_job)
            job->cancel();
    }

    // The window's closing question may be open as the statement ends: its
    // answer comes first, as if the statement had ended just after it.
    void endWhenAnswered(const std::exception_ptr &error) {
        if (m_window && m_window->Asking()) {
            QTimer::singleShot(20,
                               [me = shared_from_this(), error] { me->endWhenAnswered(error); });
            return;
        }
        ranTo(error);
    }

    void ranTo(const std::exception_ptr &error) {
        statusText(QString());
        if (!error) {
            if (m_window)
                m_window->runEnded(QString());
            ShowCommandResult(m_connection, m_caption, m_text, m_rec);
            return;
        }
        std::int32_t number = 0;
        const QString why = errorText(error, &number);
        // Closed by the user while it ran: the statement was stopped, and the
        // window stays closed. One that failed for another reason is said,
        // as the window that would have shown it is gone.
        // (Not when it went with the program or its connection: the user
        // answered for it there.)
        if (m_windowClosed || !m_window || !m_window->isVisible()) {
            // A window hidden while it ran no longer counts it as running.
            if (m_window && !m_window->isVisible())
                m_window->runEnded(QString());
            if (number != ado::adErrOperationCancelled && m_window && !m_window->ClosedWithOthers())
                forms::MsgBox(why, forms::vbExclamation, m_caption);
            return;
        }
        // A query with parameters: the window goes, and their values are
        // asked.
        if (number == ado::hr::DB_E_PARAMNOTOPTIONAL) {
            m_window->runEnded(QString());
            askParameters();
            return;
        }
        ended(why);
    }

    void ended(const QString &why) {
        statusText(QString());
        if (!m_window)
            return;
        m_window->runEnded(why);
        // The text that did not run is kept for another try as the one the
        // window was opened with: Cancel closes it without asking.
        if (!why.isEmpty() && m_window->isVisible())
            m_window->setDirty(false);
    }

    // A parameter query: its values are asked in the command window's
    // parameter input, typed as the engine describes them, and bound. The
    // user's Cancel there brings the text back without an error, a failure
    // with its error.
    void askParameters() {
        auto command = std::make_shared<ado::Command>();
        command->setActiveConnection(m_con);
        command->setCommandText(m_text);
        command->setCommandType(ado::adCmdText);
        const auto me = shared_from_this();
        try {
            m_con->start([command] { command->Parameters()->Refresh(); },
                         [me, command](std::exception_ptr error) {
                             if (error)
                                 me->askAgain(errorText(error));
                             else
                                 me->openWithParameters(command);
                         });
        } catch (...) {
            askAgain(errorText(std::current_exception()));
        }
    }

    void openWithParameters(const ado::CommandPtr &command) {
        if (command->Parameters()->Count() == 0) {
            askAgain(QString());
            return;
        }
        const std::int32_t answer = Global::AskCmdParameters(command->Parameters());
        if (answer == 0) {
            askAgain(QString());
            return;
        }
        auto withValues = ado::Recordset::create();
        withValues->setCursorType(m_rec->CursorType());
        withValues->setLockType(m_rec->LockType());
        const auto me = shared_from_this();
        try {
            withValues->OpenJob(
                vb::Variant(std::static_pointer_cast<com::Object>(command)), vb::Variant::missing(),
                -1, -1, ado::adAsyncFetch,
                [me, command, withValues, answer](std::exception_ptr error) {
                    if (error) {
                        me->askAgain(errorText(error));
                        return;
                    }
                    if (answer == 2)
                        vb::resumeNext([&] {
                            Global::WriteOutParameters(me->m_caption, command->Parameters());
                        });
                    vb::Err().Clear();
                    ShowCommandResult(me->m_connection, me->m_caption, me->m_text, withValues);
                });
        } catch (...) {
            askAgain(errorText(std::current_exception()));
        }
    }

    // The window again with the text that did not run.
    void askAgain(const QString &error) {
        m_windowClosed = false;
        ask(m_text, error);
    }

    CConnection m_connection;
    ado::ConnectionPtr m_con;
    QString m_caption;
    QPointer<frmSqlCommand> m_window;
    QString m_text;
    ado::RecordsetPtr m_rec;
    ado::JobPtr m_job;
    bool m_windowClosed = false;
    bool m_reconnecting = false;
    bool m_cancelled = false;
};

// Refresh of a command's result reads its rows again: of a script, by its
// one statement that reads them, alone; a text that writes and has no such
// statement runs again only when the user says so, as opening its node asks.
void refreshOnlyReads(const ado::RecordsetPtr &rec, const QString &sql, const QString &caption) {
    if (!rec || rec->State() == ado::adStateClosed || Global::OnlyReadsRows(sql))
        return;
    const QStringList statements = Global::SqlStatements(sql);
    QStringList reading;
    for (const QString &statement : statements)
        if (Global::OnlyReadsRows(statement))
            reading << statement;
    if (statements.size() > 1 && reading.size() == 1 &&
        vb::resumeNext([&] { rec->setRequeryText(reading.first()); }))
        return;
    vb::Err().Clear();
    rec->WillChangeRecordset.connect([sql, caption](ado::EventReasonEnum &reason,
                                                    ado::EventStatusEnum &status,
                                                    ado::RecordsetPtr &) {
        if (reason != ado::adRsnRequery || status == ado::adStatusCancel)
            return;
        if (forms::MsgBox(QStringLiteral("This command does more than read rows:\n\n%1\n\n"
                                         "Do you want to run it again?")
                              .arg(sql),
                          forms::vbYesNo | forms::vbQuestion | forms::vbDefaultButton2,
                          caption) != forms::vbYes)
            status = ado::adStatusCancel;
    });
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
        // Read as a job of the connection; the node is selected again once
        // its level is there.
        DataBases::ReadNode(holder, [key, expanded](bool) {
            vb::Err().Clear();
            CTree *tree = gTree();
            if (!tree)
                return;
            vb::resumeNext([&] {
                tree->SelectNode(vb::Variant(key));
                if (const forms::NodePtr again = tree->ActiveCNode().Node;
                    again && again->Key() == key)
                    again->setExpanded(expanded);
            });
            vb::Err().Clear();
        });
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

bool OpenCommandSqlRuns() {
    return commandsUnderWay() > 0;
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
    vb::Err().Clear();
    if (!con)
        return;
    QString commandCaption = caption;
    vb::resumeNext([&] { commandCaption = connection.NextCommandCaption(caption); });
    vb::Err().Clear();

    frmSqlCommand *window = frmSqlCommand::instance();
    // One command at a time: the window that asks or runs one is brought
    // forward.
    if (window->running() || window->isVisible()) {
        window->raise();
        window->activateWindow();
        return;
    }
    QApplication::restoreOverrideCursor();
    statusText(QString());
    // Each text accepted runs before the command window closes, so that the
    // user sees it run and can stop it there; the handler returns at once.
    std::make_shared<CommandSql>(connection, con, commandCaption)->ask(sql, QString());
}

namespace {

// A result under a new node of the connection's Temp Commands, in its
// table window.
void showUnderNewNode(CTree &tree, const CConnection &connection, const QString &caption,
                      const ado::RecordsetPtr &rec) {
    vb::resumeNext([&] {
        CNode node = connection.NewTblCommand(rec);
        node.setCaption(caption);
        tree.SelectNode(vb::Variant(node.Node->Key()));
        if (const OpenTblWithRecordset &open = OpenCommandResult())
            open(CTable(node.Node), rec);
    });
    vb::Err().Clear();
}

QString rowsText(std::int64_t count, const char *one, const char *many) {
    return count == 1 ? QString::fromUtf8(one) : QString::fromUtf8(many).arg(count);
}

// A text of several statements: the rows of each statement that gave rows
// show in a table window of their own, one after the other in the order
// they ran, and a box then says what each statement did (the rows it gave
// and where they show, the rows a write changed).
void showEveryResult(CTree &tree, const CConnection &connection, const QString &caption,
                     const QString &sql, const ado::RecordsetPtr &rec,
                     const std::vector<ado::StatementResult> &results) {
    ado::ConnectionPtr con;
    vb::resumeNext([&] { con = connection.AdoConnection(); });
    vb::Err().Clear();
    QStringList said;
    QString next = caption;
    const auto nextCaption = [&] {
        const QString given = next;
        vb::resumeNext([&] { next = connection.NextCommandCaption(given); });
        vb::Err().Clear();
        if (next == given)
            next = given + QLatin1Char('_');
        return given;
    };
    for (std::size_t i = 0; i < results.size(); ++i) {
        const ado::StatementResult &result = results[i];
        QString what = result.statement.section(QLatin1Char('\n'), 0, 0).trimmed();
        if (what.size() > 60)
            what = what.left(57) + QStringLiteral("...");
        if (what.isEmpty())
            what = QStringLiteral("Result %1").arg(i + 1);
        if (result.gaveRows && result.rows) {
            const auto held = std::dynamic_pointer_cast<ado::MemoryRowset>(result.rows);
            const std::int64_t count = held ? std::int64_t(held->rowCount()) : -1;
            const ado::RecordsetPtr rows = ado::Recordset::create();
            const QString source = result.statement.isEmpty() ? sql : result.statement;
            const QString shownAs = nextCaption();
            vb::resumeNext([&] {
                rows->openOnRowset(result.rows, con, source, ado::adOpenStatic, ado::adLockReadOnly,
                                   ado::adUseClient);
            });
            vb::Err().Clear();
            // Refresh reads the statement's rows again, alone; without the
            // statement it asks before it runs the whole text again.
            if (!result.statement.isEmpty() && Global::OnlyReadsRows(result.statement))
                vb::resumeNext([&] { rows->setRequeryText(result.statement); });
            else
                refreshOnlyReads(rows, sql, shownAs);
            vb::Err().Clear();
            showUnderNewNode(tree, connection, shownAs, rows);
            said << QStringLiteral("%1: %2, shown in %3")
                        .arg(what,
                             count < 0 ? QStringLiteral("rows")
                                       : rowsText(count, "1 row", "%1 rows"),
                             shownAs);
        } else if (result.gaveRows) {
            const QString shownAs = nextCaption();
            if (result.statement.isEmpty() || !Global::OnlyReadsRows(result.statement) ||
                !vb::resumeNext([&] { rec->setRequeryText(result.statement); }))
                refreshOnlyReads(rec, sql, shownAs);
            vb::Err().Clear();
            showUnderNewNode(tree, connection, shownAs, rec);
            said << QStringLiteral("%1: rows, shown in %2").arg(what, shownAs);
        } else if (result.affected >= 0) {
            said << QStringLiteral("%1: %2").arg(
                what, rowsText(result.affected, "1 row affected", "%1 rows affected"));
        } else {
            said << QStringLiteral("%1: done").arg(what);
        }
    }
    forms::MsgBox(QStringLiteral("Command executed, %1 statements:\n\n%2")
                      .arg(results.size())
                      .arg(said.join(QLatin1Char('\n'))),
                  forms::vbOKOnly | forms::vbInformation, caption);
}

} // namespace

void ShowCommandResult(const CConnection &connection, const QString &caption, const QString &sql,
                       const ado::RecordsetPtr &rec) {
    CTree *tree = gTree();
    if (!tree)
        return;
    // What each statement of a text of several gave, told by the engine
    // as the text ran.
    std::vector<ado::StatementResult> results;
    vb::resumeNext([&] {
        if (const ado::ConnectionPtr con = connection.AdoConnection())
            results = ado::TakeResultsOfLastOpen(*con);
    });
    vb::Err().Clear();
    if (rec->State() == ado::adStateClosed)
        ShowDefinitionsChanged(*tree, sql);
    if (results.size() > 1) {
        showEveryResult(*tree, connection, caption, sql, rec, results);
        return;
    }
    refreshOnlyReads(rec, sql, caption);
    showUnderNewNode(*tree, connection, caption, rec);
}

} // namespace tessary
