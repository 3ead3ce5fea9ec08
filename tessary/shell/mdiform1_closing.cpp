// Closing the program (File > Quit, the window's close box, the end of the
// desktop session) and closing a connection (File > Close): every question
// that any window has is asked before anything closes (a changed command
// text or design, a statement still running, an edited record, a record
// copy not committed, a transaction the user's SQL left open, the
// connection's parameters, the scribble tables);
// Cancel at any of them leaves everything as it was. Only then are the
// answers carried out, running statements stopped and the windows and
// connections closed, a statement that takes long to stop being waited for
// a bounded time.
#include "tessary/shell/mdiform1.h"
#include "tessary/shell/mdiform1_p.h"
#include "tessary/shell/start.h"

#include "tessary/designer/struct/frmstruct.h"
#include "tessary/model/connection/connections.h"
#include "tessary/model/connection/usertransaction.h"
#include "tessary/model/general/closingplan.h"
#include "tessary/model/general/exportstate.h"
#include "tessary/model/scribble/scribblenodes.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/model/tree/tablewindows.h"
#include "tessary/sqlwindow/frmsqlcommand.h"

#include "platform/forms/promptservice.h"
#include "platform/forms/treeview.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSessionManager>
#include <QTimer>

#include <optional>

namespace tessary {

namespace {

// How long closing waits for stopped statements to end before it closes
// their connections all the same.
constexpr int workStopDeadline = 10000;
constexpr int workStopLook = 50;

// The command windows on the screen, of one connection or of all.
QList<frmSqlCommand *> commandWindows(const ado::Connection *of, bool all) {
    QList<frmSqlCommand *> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *command = qobject_cast<frmSqlCommand *>(w); command && command->isVisible())
            if (all || (of && command->Connection().get() == of))
                windows << command;
    return windows;
}

// The table designers that are open, of one connection or of all.
QList<frmStruct *> designers(const QMdiArea *area, const ado::Connection *of, bool all) {
    QList<frmStruct *> found;
    QList<QWidget *> candidates = QApplication::topLevelWidgets();
    if (area)
        for (QMdiSubWindow *sub : area->subWindowList())
            candidates << sub->widget();
    for (QWidget *w : candidates)
        if (auto *designer = qobject_cast<frmStruct *>(w);
            designer && !found.contains(designer) && (designer->isVisible() || all))
            if (all || (of && designer->Connection().get() == of))
                found << designer;
    return found;
}

} // namespace

bool MDIForm1::askToCloseWindows(const ado::Connection *of, bool all) {
    for (frmSqlCommand *w : commandWindows(of, all))
        if (!w->AskToClose())
            return false;
    for (frmStruct *w : designers(d->mdiArea, of, all))
        if (w->isVisible() && !w->AskToClose())
            return false;
    return true;
}

void MDIForm1::closeWindowsAnswered(const ado::Connection *of, bool all) {
    for (frmSqlCommand *w : commandWindows(of, all))
        w->CloseAnswered();
    for (frmStruct *w : designers(d->mdiArea, of, all))
        w->CloseAnswered();
}

bool MDIForm1::askAboutConnectionParameters(const forms::NodePtr &node, ClosingPlan &plan) {
    bool changed = false;
    vb::resumeNext([&] { changed = vb::CBool(Global::GetNodeTag(node, tsChanged)); });
    vb::Err().Clear();
    if (!changed)
        return true;
    const int answer = forms::MsgBox(
        QStringLiteral("Do you want to save the changes of the connection parameters?"),
        forms::vbYesNoCancel, QStringLiteral("Close connection - ") + node->Text());
    if (answer == forms::vbCancel)
        return false;
    // Parameters that could not be written keep the connection open, so
    // that nothing is lost.
    if (answer == forms::vbYes)
        plan.add([this, node] { return saveConnection(node); });
    return true;
}

bool MDIForm1::askToCloseConnection(const forms::NodePtr &node, ClosingPlan &plan) {
    const QString key = node->Key();
    const ado::ConnectionPtr connection = connectionAt(key.mid(1).toInt());
    const bool scribble = !connection && key == ScribbleBlockKey();
    // In the order Quit asks: the windows that work on it first, then the
    // records of its table windows and a record copy into it, then the
    // connection itself.
    if (connection && !askToCloseWindows(connection.get(), false))
        return false;
    // Work of a table window (a sorted open, a Refresh, a slow view) is
    // stopped only once the user said so; the SQL window asked of its own.
    if (connection && connection->runsInBackground()) {
        bool asked = false;
        for (frmSqlCommand *w : commandWindows(connection.get(), false))
            asked = asked || w->running();
        if (!asked &&
            forms::MsgBox(QStringLiteral("A statement is running on the connection %1.\n\nStop "
                                         "it and close the connection?")
                              .arg(node->Text()),
                          forms::vbYesNo | forms::vbQuestion | forms::vbDefaultButton2,
                          QStringLiteral("Close connection - ") + node->Text()) != forms::vbYes)
            return false;
    }
    if (!Global::AskToCloseTableFormsOfConnection(node, plan))
        return false;
    if (connection && !Global::ExportAskToClose(nullptr, connection.get(), plan))
        return false;
    if (connection && !AskAboutUserTransaction(connection, plan))
        return false;
    if (!askAboutConnectionParameters(node, plan))
        return false;
    // The scribbling block asks before its windows go, so that Cancel keeps
    // them too.
    return !scribble || AskToCloseConScribble();
}

void MDIForm1::CloseConNode(const forms::NodePtr &nodCon, std::function<void(bool)> done) {
    const auto fail = [&done] {
        if (done)
            done(false);
    };
    if (!nodCon)
        return fail();
    const QString key = nodCon->Key();
    // Its answers are still carried out (a record being written): this
    // close waits for nothing of its own.
    if (d->settlingConnections.contains(key)) {
        QApplication::beep();
        return fail();
    }
    ClosingPlan plan;
    if (!askToCloseConnection(nodCon, plan))
        return fail();
    d->settlingConnections << key;
    struct Turn {
        bool returned = false;
        bool waited = false;
    };
    const auto turn = std::make_shared<Turn>();
    plan.carryOut(
        [self = QPointer<MDIForm1>(this), nodCon, key, turn, done = std::move(done)](bool ok) {
            if (!self) {
                if (done)
                    done(false);
                return;
            }
            self->d->settlingConnections.removeAll(key);
            // A record typed into one of its windows while the save was waited
            // for has not been asked about: the connection stays, and the next
            // File > Close asks.
            if (ok && turn->waited &&
                (!self->d->treeView->Nodes().find(key) ||
                 Global::AnyEditedTableFormOfConnection(nodCon)))
                ok = false;
            if (ok)
                self->closeConnectionAnswered(nodCon);
            if (done)
                done(ok);
        });
    turn->returned = true;
    turn->waited = d->settlingConnections.contains(key);
}

void MDIForm1::closeConnectionAnswered(const forms::NodePtr &nodCon) {
    const QString key = nodCon->Key();
    const int number = key.mid(1).toInt();
    const ado::ConnectionPtr connection = connectionAt(number);
    if (connection)
        closeWindowsAnswered(connection.get(), false);
    if (!connection && key == ScribbleBlockKey())
        DropConScribble();
    Global::CloseTableFormsOfConnection(nodCon);
    if (connection) {
        vb::Variant fileType;
        vb::resumeNext([&] { fileType = Global::GetNodeTag(nodCon, tsFileType); });
        if (!fileType.isEmpty()) {
            const QString type = vb::CStr(fileType);
            if (type == u"conn") {
                AddRecentFile(Global::GetConnProp(nodCon, cpFileName), 0, type);
            } else {
                QString source;
                vb::resumeNext([&] {
                    if (auto p = connection->Properties()->find(QStringLiteral("Data Source")))
                        source = vb::CStr(p->Value());
                });
                AddRecentFile(source, connection->Mode() == ado::adModeRead ? 1 : 0, type);
            }
        }
        closeWhenIdle(connection);
        setConnectionArrayItem(gConnections(), ado::ConnectionPtr(), number);
    }
    vb::resumeNext([&] { d->treeView->Nodes().Remove(vb::Variant(key)); });
    vb::Err().Clear();
}

void MDIForm1::queryUnload(std::function<void(bool)> done) {
    const auto fail = [&done] { done(false); };
    // Every question first, in the order the user meets the windows: what
    // is typed in the command windows and designers, the records of the
    // table windows and the record copy, then each connection's parameters
    // and the scribbling block. Nothing is done before the last answer.
    ClosingPlan plan;
    if (!askToCloseWindows(nullptr, true))
        return fail();
    for (TableWindow *window : TableWindows::loaded())
        if (!window->AskToClose(plan))
            return fail();
    if (!Global::ExportAskToClose(nullptr, nullptr, plan))
        return fail();
    const std::vector<ado::ConnectionPtr> &connections = gConnections();
    for (std::size_t i = 1; i < connections.size(); ++i) {
        const ado::ConnectionPtr &connection = connections[i];
        const QString key = QStringLiteral("Z") + QString::number(i);
        if (!connection) {
            if (key == ScribbleBlockKey() && !AskToCloseConScribble())
                return fail();
            continue;
        }
        if (connection->State() != ado::adStateOpen)
            continue;
        if (!AskAboutUserTransaction(connection, plan))
            return fail();
        forms::NodePtr node;
        vb::resumeNext([&] { node = Global::FindConnectionNode(int(i)); });
        vb::Err().Clear();
        if (node && !askAboutConnectionParameters(node, plan))
            return fail();
    }
    // The answers are carried out; a save the database refuses (or the user
    // stops) keeps the program running with that window open.
    struct Turn {
        bool returned = false;
    };
    const auto turn = std::make_shared<Turn>();
    plan.carryOut([self = QPointer<MDIForm1>(this), turn, done = std::move(done)](bool ok) {
        if (!self) {
            done(false);
            return;
        }
        // A record typed into another window while a save was waited for
        // has not been asked about: the program stays, and the next Quit
        // asks.
        if (ok && turn->returned && Global::AnyEditedTableForm())
            ok = false;
        if (ok) {
            self->closeWindowsAnswered(nullptr, true);
            for (const ado::ConnectionPtr &connection : gConnections())
                if (connection && connection->runsInBackground())
                    connection->Cancel();
        }
        done(ok);
    });
    turn->returned = true;
}

void MDIForm1::closeEverythingAnswered() {
    // The table windows go without asking again: their records were
    // settled by the answers.
    for (TableWindow *window : TableWindows::loaded())
        window->Unload();
    std::vector<ado::ConnectionPtr> &connections = gConnections();
    for (std::size_t i = 1; i < connections.size(); ++i) {
        const QString key = QStringLiteral("Z") + QString::number(i);
        if (!connections[i]) {
            if (key == ScribbleBlockKey())
                DropConScribble();
            continue;
        }
        if (connections[i]->State() != ado::adStateOpen)
            continue;
        // Closed as File > Close closes it: the file goes on the recent
        // list.
        forms::NodePtr node;
        vb::resumeNext([&] { node = Global::FindConnectionNode(int(i)); });
        vb::Err().Clear();
        if (node) {
            closeConnectionAnswered(node);
            continue;
        }
        closeWhenIdle(connections[i]);
        connections[i] = nullptr; // a closed connection's entry is empty
    }
    // Closing cannot wait any longer for what is still being stopped.
    for (const ClosingConnection &closing : std::exchange(d->closingConnections, {}))
        vb::resumeNext([&] { closing.connection->Close(); });
    vb::Err().Clear();
}

bool MDIForm1::workRuns() const {
    if (backupRuns())
        return true;
    for (const ado::ConnectionPtr &connection : gConnections())
        if (connection && connection->runsInBackground())
            return true;
    for (const ClosingConnection &closing : d->closingConnections)
        if (closing.connection->runsInBackground())
            return true;
    return false;
}

void MDIForm1::closeWhenIdle(const ado::ConnectionPtr &connection) {
    if (!connection || connection->State() != ado::adStateOpen)
        return;
    if (!connection->runsInBackground()) {
        vb::resumeNext([&] { connection->Close(); });
        vb::Err().Clear();
        return;
    }
    // Its statement is asked to stop, and the connection closes once the
    // call has returned, so that nothing it uses goes from under it.
    connection->Cancel();
    QElapsedTimer since;
    since.start();
    d->closingConnections.push_back({connection, since});
    watchClosing();
}

void MDIForm1::watchClosing() {
    if (!d->closingWatch) {
        d->closingWatch = new QTimer(this);
        d->closingWatch->setInterval(workStopLook);
        connect(d->closingWatch, &QTimer::timeout, this, [this] { closingLook(); });
    }
    if (!d->closingWatch->isActive())
        d->closingWatch->start();
}

void MDIForm1::closingLook() {
    std::erase_if(d->closingConnections, [](const ClosingConnection &closing) {
        if (closing.connection->runsInBackground() && !closing.since.hasExpired(workStopDeadline))
            return false;
        vb::resumeNext([&] { closing.connection->Close(); });
        vb::Err().Clear();
        return true;
    });
    if (d->quitWaiting) {
        if (!workRuns() || d->quitWaited.hasExpired(workStopDeadline)) {
            d->quitWaiting = false;
            d->quitWaitOver = true;
            close();
        }
        return;
    }
    if (d->closingConnections.empty())
        d->closingWatch->stop();
}

void MDIForm1::closeEvent(QCloseEvent *event) {
    if (d->loaded && !d->unloading) {
        if (!d->quitAnswered) {
            // Asked once: a Quit while the answers are carried out does
            // nothing more.
            if (d->quitSettling) {
                event->ignore();
                return;
            }
            struct Turn {
                bool returned = false;
                std::optional<bool> atOnce;
            };
            const auto turn = std::make_shared<Turn>();
            d->quitSettling = true;
            queryUnload([self = QPointer<MDIForm1>(this), turn](bool ok) {
                if (!self)
                    return;
                self->d->quitSettling = false;
                if (!turn->returned) {
                    turn->atOnce = ok;
                    return;
                }
                // A save waited for has ended: the program closes as if
                // the answers had been carried out at once.
                if (ok) {
                    self->d->quitAnswered = true;
                    Start::QuitAnswered();
                    self->close();
                }
            });
            turn->returned = true;
            if (!turn->atOnce.value_or(false)) {
                event->ignore();
                return;
            }
            d->quitAnswered = true;
            Start::QuitAnswered();
        }
        // A backup on its way stops, leaving the database as it was.
        if (backupRuns())
            stopBackup();
        // Closed from inside the wait for a statement (its call is still
        // below on the stack): the close finishes once the call has
        // returned, or once it has had its time to stop.
        if (workRuns() && !d->quitWaitOver) {
            if (!d->quitWaiting) {
                d->quitWaiting = true;
                d->quitWaited.start();
                setEnabled(false);
                setStatusText(backupRuns() ? QStringLiteral("Closing: waiting for Backup/Compact "
                                                            "to stop")
                                           : QStringLiteral("Closing: waiting for the running "
                                                            "statement to stop"));
                watchClosing();
            }
            event->ignore();
            return;
        }
        closeEverythingAnswered();
        saveLayout();
    }
    unloadForms();
    event->accept();
}

void MDIForm1::watchSessionEnd() {
#ifndef QT_NO_SESSIONMANAGER
    // The desktop session ending closes the program as Quit does: with
    // every question asked, when the session lets the program ask, and the
    // end of the session cancelled when the user keeps the program.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        if (!d->loaded || d->unloading || !isVisible())
            return;
        if (!manager.allowsInteraction())
            return;
        const bool closed = close() || d->quitAnswered;
        manager.release();
        if (!closed)
            manager.cancel();
    });
#endif
}

} // namespace tessary
