// The record copy's end: Commit, Stop (its rollback), a copy given up when
// its source goes or its destination ended the transaction, and a window
// that goes with a copy open. Each end runs as jobs of the destination's
// connection (RecordWriter::end): the window says what it waits for (a
// step still under way, another window's work, a lock, a server that does
// not answer) and Escape stops the wait; the copy leaves its state only
// once the engine has answered. A commit or rollback that did not reach
// the engine changes nothing, and the copy says so.
#include "tessary/designer/export/frmexport.h"
#include "tessary/designer/export/frmexport_p.h"

#include "platform/forms/promptservice.h"
#include "platform/vb/err.h"
#include "tessary/model/general/closingplan.h"
#include "tessary/model/general/mainwindowhost.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/schema/databases.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"

#include <QPushButton>
#include <QStatusBar>

namespace tessary {

namespace {

vb::ErrInfo infoOf(const std::exception_ptr &error) {
    return vb::errorInfoOf(
        error, vb::ErrInfo{5, QStringLiteral("The export could not be ended."), {}, {}, 0});
}

QString writtenRecords(std::int64_t written) {
    return written == 1 ? QStringLiteral("record") : QStringLiteral("%1 records").arg(written);
}

// The levels of a transaction from `level` up end as jobs of the
// connection, one after the other, once it is free: committed or rolled
// back. Nothing waits for them.
void endLevelsFrom(const ado::ConnectionPtr &connection, int level, bool commit) {
    if (connection->State() != ado::adStateOpen || connection->transactionLevel() < level)
        return;
    const auto next = [connection, level, commit](std::exception_ptr error) {
        if (!error)
            endLevelsFrom(connection, level, commit);
    };
    try {
        if (commit)
            connection->CommitTransJob(next, nullptr, ado::JobOwnCancel);
        else
            connection->RollbackTransJob(next, nullptr, ado::JobOwnCancel);
    } catch (const vb::VbError &e) {
        if (e.number() == ado::adErrStillExecuting && connection->runsInBackground())
            connection->whenIdle(
                [connection, level, commit] { endLevelsFrom(connection, level, commit); });
    }
}

} // namespace

void frmExportPrivate::beginEnding(Ending how, const QString &why) {
    if (m_ending != Ending::None)
        return;
    m_ending = how;
    m_endingWhy = why;
    m_stateBeforeEnding = m_state;
    m_newTableAtEnd = m_newTable;
    m_escaped = false;
    endWaiting();
    setErrorActionVisible(false);
    // The buttons wait with the copy; Escape stops the wait.
    for (QPushButton *b : {optStart, optPause, optStop})
        b->setEnabled(false);
    showBusy(false);
    q->setCursor(Qt::BusyCursor);
    q->setFocus();
    setStatus(how == Ending::Commit ? QStringLiteral("Committing the export... Esc stops the wait.")
                                    : QStringLiteral("Rolling back the export... Esc stops the "
                                                     "wait."));
    if (m_partRunning) {
        if (m_launch) {
            // Waiting to start: nothing of it reached the engine.
            m_launch = nullptr;
            m_partRunning = false;
        } else if (m_lockWaitPending) {
            m_lockWaitPending = false;
            m_partRunning = false;
            ++m_partGeneration;
        } else if (how != Ending::Commit) {
            // A step under way stops (what it sent goes with the rollback);
            // a commit lets it end, as what the engine has made may not be
            // whole when stopped. Its end comes back to continueEnding.
            m_jobs.cancel();
            return;
        } else {
            return;
        }
    }
    continueEnding();
}

void frmExportPrivate::continueEnding() {
    if (m_partRunning || m_ending == Ending::None)
        return;
    const QPointer<frmExport> alive(q);
    // A step stopped on its way, or a commit whose wait for its last step
    // was stopped, ends nothing yet: the user chooses again.
    if (m_ending == Ending::Commit && m_escaped) {
        endingStopped(QStringLiteral("Not committed: the wait was stopped. The records written "
                                     "are neither committed nor rolled back."));
        return;
    }
    if (m_ending == Ending::Commit && m_stepStopped) {
        endingStopped(QStringLiteral("Not committed: a step of the export was stopped on its way. "
                                     "The export can only be rolled back now."));
        return;
    }
    // A stop that finds the transaction gone (the engine ended it, or the
    // connection was given up while the step was stopped) says so.
    if (m_ending == Ending::Stop && mrsDest && mrsDest->lost()) {
        m_ending = Ending::Lost;
        stopOnLostTransaction();
        return;
    }
    switch (m_ending) {
    case Ending::Commit:
        if (!mrsDest) {
            finishCommit({});
            return;
        }
        mrsDest->end(
            RecordWriter::End::Commit,
            [this, alive](std::exception_ptr error) {
                if (!alive)
                    return;
                if (!error) {
                    finishCommit({});
                    return;
                }
                if (errorNumberOf(error) == ado::adErrOperationCancelled && !mrsDest->lost()) {
                    endingStopped(QStringLiteral("Not committed: the wait was stopped. The "
                                                 "records written are neither committed nor "
                                                 "rolled back."));
                    return;
                }
                // The destination refused the commit (a deferred constraint is
                // checked only then), or the transaction was gone before or in
                // it: the copy is taken back, so that the destination holds
                // what it held before, and the user is told why.
                const vb::ErrInfo refused = infoOf(error);
                m_commitLost = mrsDest->lost();
                takeBack([this, alive, refused](bool rolledBack, std::exception_ptr) {
                    if (!alive)
                        return;
                    m_commitRolledBack = rolledBack;
                    finishCommit(refused);
                });
            },
            [this, alive](RecordWriter::Wait why) {
                if (alive)
                    showEndingWait(why);
            });
        return;
    case Ending::Stop:
    case Ending::Abandon:
        takeBack([this, alive](bool rolledBack, std::exception_ptr error) {
            if (!alive)
                return;
            if (error) {
                endingStopped(errorNumberOf(error) == ado::adErrOperationCancelled
                                  ? QStringLiteral("Not rolled back: the wait was stopped. The "
                                                   "records written are neither committed nor "
                                                   "rolled back.")
                                  : QStringLiteral("Not rolled back: ") +
                                        infoOf(error).description);
                return;
            }
            finishStop(rolledBack);
        });
        return;
    case Ending::Lost:
    case Ending::None:
        return;
    }
}

void frmExportPrivate::showEndingWait(RecordWriter::Wait why) {
    const bool commit = m_ending == Ending::Commit;
    if (why == RecordWriter::Wait::Lock) {
        setStatus(commit ? QStringLiteral("Not committed yet: another program or session holds the "
                                          "destination locked; tried again until it lets go. Esc "
                                          "stops the wait.")
                         : QStringLiteral("Not rolled back yet: another program or session holds "
                                          "the destination locked; tried again until it lets go. "
                                          "Esc stops the wait."));
        return;
    }
    setStatus(commit ? QStringLiteral("Not committed yet: work of another window runs on the "
                                      "connection. The export is committed as soon as it has "
                                      "ended. Esc stops the wait.")
                     : QStringLiteral("Could not roll back yet: work of another window runs on "
                                      "the connection. The export is rolled back as soon as it "
                                      "has ended. Esc stops the wait."));
}

void frmExportPrivate::escapePressed() {
    if (m_ending == Ending::None)
        return;
    if (mrsDest && mrsDest->ending()) {
        setStatus(QStringLiteral("Stopping the wait..."));
        mrsDest->stopEnding();
        return;
    }
    // A commit waiting for the step under way: that step is stopped, and
    // the commit is not made.
    if (m_ending == Ending::Commit && m_partRunning && !m_escaped) {
        m_escaped = true;
        setStatus(QStringLiteral("Stopping the wait..."));
        m_jobs.cancel();
    }
}

void frmExportPrivate::endingStopped(const QString &text) {
    const int before = m_stateBeforeEnding;
    m_ending = Ending::None;
    m_escaped = false;
    q->unsetCursor();
    for (QPushButton *b : {optStart, optPause, optStop})
        b->setEnabled(true);
    // Where records went and the copy ran, it stands paused; a finished one
    // still waits for Commit or Rollback.
    if (before == frmExport::Transferred) {
        q->SetState(frmExport::Transferred);
    } else {
        q->SetState(frmExport::Paused);
        restoreCaption();
    }
    optPause->setChecked(true);
    // A step stopped on its way may have left anything between its first
    // and last record: the copy can only be rolled back.
    if (m_stepStopped) {
        optStart->setEnabled(false);
        optPause->setEnabled(false);
        txtInfo->setPlainText(
            QStringLiteral("The export was stopped on its way and is not rolled back yet. Select "
                           "[%1 Stop] to roll it back.")
                .arg(frmExport::stopMark()));
    }
    setStatus(text);
    m_closeAfterEnding = false;
    bringToFront();
}

void frmExportPrivate::takeBack(std::function<void(bool, std::exception_ptr)> then) {
    m_tableDropped = false;
    m_tableLeft = RecordWriter::TableLeft::Unknown;
    const std::shared_ptr<RecordWriter> writer = mrsDest;
    if (!writer) {
        m_newTable = false;
        then(false, nullptr);
        return;
    }
    const bool hadTransaction = writer->inTransaction() || writer->lost();
    const bool newTable = m_newTable && mcnDest;
    const QPointer<frmExport> alive(q);
    writer->end(
        RecordWriter::End::Rollback,
        [this, alive, writer, hadTransaction, newTable, then](std::exception_ptr error) {
            if (error) {
                if (alive)
                    then(false, error);
                return;
            }
            if (!newTable) {
                if (!alive)
                    return;
                m_newTable = false;
                mrsDest.reset();
                then(hadTransaction, nullptr);
                return;
            }
            // Not every engine takes back the table's creation with the
            // transaction: it is dropped by its quoted name. Where the
            // rollback took it back, there is none left to drop.
            writer->dropTable([this, alive, hadTransaction, then](RecordWriter::TableLeft left) {
                if (!alive)
                    return;
                m_tableLeft = left;
                m_tableDropped = left == RecordWriter::TableLeft::Dropped;
                // The place is read again only where its connection answers.
                const bool answers = mcnDest && !mcnDest->IsLost() &&
                                     mcnDest->State() == ado::adStateOpen &&
                                     left != RecordWriter::TableLeft::Unknown;
                m_newTable = false;
                mrsDest.reset();
                // The place is found again by its key: the tree may have made
                // its level anew since the copy began. One no longer shown has
                // nothing to read again.
                CTree *tree = gTree();
                const forms::NodePtr placeNode = tree && !m_newTablePlaceKey.isEmpty()
                                                     ? tree->Nodes().find(m_newTablePlaceKey)
                                                     : nullptr;
                if (!(m_tableDropped || hadTransaction) || !answers || !placeNode) {
                    then(hadTransaction, nullptr);
                    return;
                }
                // The place the table was made at is selected first, so that
                // the tree selects no other table in its stead, which the copy
                // would take as its destination; it is read again (as the
                // tree reads a level, while the window goes on answering), so
                // that nothing the engine made with the table (its key
                // counters' folder) stays shown.
                const CNode place(placeNode);
                vb::resumeNext([&] {
                    tree->SelectNode(vb::Variant(placeNode));
                    if (const auto node = place.FindShownObject(m_newTableName, otTable))
                        tree->Nodes().Remove(vb::Variant(node->Node->Key()));
                });
                vb::Err().Clear();
                DataBases::ReadNode(
                    place,
                    [alive, placeKey = m_newTablePlaceKey, hadTransaction, then](bool) {
                        vb::Err().Clear();
                        // The copy window closed meanwhile: nothing is left
                        // to choose its destination.
                        if (!alive)
                            return;
                        // Selected again only where the selection moved off
                        // it meanwhile: a selection makes the tree ask the
                        // connection (its database), which may not answer.
                        if (CTree *tree = gTree())
                            if (const forms::NodePtr again = tree->Nodes().find(placeKey);
                                again && tree->tv1()->SelectedItem() != again)
                                vb::resumeNext([&] { tree->SelectNode(vb::Variant(again)); });
                        vb::Err().Clear();
                        then(hadTransaction, nullptr);
                    },
                    DataBases::ReadFor::Lookup);
            });
        },
        [this, alive](RecordWriter::Wait why) {
            if (alive)
                showEndingWait(why);
        });
}

void frmExportPrivate::takeBackWithoutWindow() {
    const std::shared_ptr<RecordWriter> writer = std::move(mrsDest);
    m_jobs.cancel();
    if (!writer || writer->ending() || !(writer->inTransaction() || writer->lost()))
        return;
    const bool newTable = m_newTable;
    const ado::ConnectionPtr connection = mcnDest;
    const auto rollback = [writer, newTable] {
        writer->end(RecordWriter::End::Rollback, [writer, newTable](std::exception_ptr error) {
            if (!error && newTable)
                writer->dropTable({});
        });
    };
    // Once the step stopped has ended (and whatever else runs there).
    if (connection && connection->runsInBackground())
        connection->whenIdle(rollback);
    else
        rollback();
}

void frmExportPrivate::commitTransferred(
    std::function<void(std::optional<vb::ErrInfo>, const QString &)> then) {
    m_afterCommit = std::move(then);
    m_commitLost = false;
    m_commitRolledBack = false;
    beginEnding(Ending::Commit);
}

void frmExportPrivate::finishCommit(const std::optional<vb::ErrInfo> &refused) {
    m_ending = Ending::None;
    q->unsetCursor();
    for (QPushButton *b : {optStart, optPause, optStop})
        b->setEnabled(true);
    m_newTable = false;
    vb::Err().Clear();
    mrsDest.reset();
    const QString result =
        !refused       ? QStringLiteral("Export completed") + copiedCounts()
        : m_commitLost ? QStringLiteral("Export lost: none of the %1 written %2 kept")
                             .arg(writtenRecords(mWritten),
                                  mWritten == 1 ? QStringLiteral("is") : QStringLiteral("are"))
        : m_commitRolledBack ? QStringLiteral("Export refused and rolled back")
                             : QStringLiteral("Export refused, not rolled back");
    restoreCaption();
    setStatus(result + QStringLiteral(". Ready to start new export."));
    q->SetState(frmExport::None);
    press(optStop);
    q->SetState(frmExport::DefiningDestination);
    const bool closeNow = m_closeAfterEnding && !refused;
    m_closeAfterEnding = false;
    if (const auto then = std::exchange(m_afterCommit, nullptr))
        then(refused, result);
    if (closeNow && form->isLoaded())
        form->Unload();
}

QString frmExportPrivate::commitFailure(const vb::ErrInfo &refused, const QString &result) const {
    return (m_commitLost ? QStringLiteral("The export could not be committed: its transaction is "
                                          "gone.\n\n")
                         : QStringLiteral("The destination refused to commit the export:\n\n")) +
           refused.description + QStringLiteral("\n\n") + result + QLatin1Char('.');
}

void frmExportPrivate::cancelCopy(std::function<void(const QString &)> then) {
    m_afterStop = std::move(then);
    beginEnding(Ending::Stop);
}

void frmExportPrivate::abandon(const QString &why) {
    m_afterStop = nullptr;
    beginEnding(Ending::Abandon, why);
}

void frmExportPrivate::finishStop(bool rolledBack) {
    const Ending how = m_ending;
    m_ending = Ending::None;
    m_stepStopped = false;
    q->unsetCursor();
    for (QPushButton *b : {optStart, optPause, optStop})
        b->setEnabled(true);
    restoreCaption();
    if (how == Ending::Abandon) {
        mrsSource.reset();
        q->SetState(frmExport::None);
        optStop->setChecked(true);
        q->SetState(frmExport::DefiningDestination);
        setStatus(m_endingWhy + QStringLiteral(". Ready to start new export."));
        return;
    }
    // A new table goes with the copy; the destination stays what the user
    // chose: a new table of that name at the place it was to be made.
    const QString name = m_newTableName;
    const bool newTable = m_newTableAtEnd && !name.isEmpty();
    const QString result =
        rolledBack       ? QStringLiteral("Export cancelled")
        : m_tableDropped ? QStringLiteral("Export cancelled without a transaction: the new "
                                          "table was dropped")
                         : QStringLiteral("Export stopped without a transaction: the %1 written "
                                          "stay in the table")
                               .arg(writtenRecords(mWritten));
    q->SetState(frmExport::None);
    press(optStart);
    q->SetState(frmExport::DefiningDestination);
    if (newTable)
        setBoxText(txtTbl, name);
    setStatus(result + QStringLiteral(". Ready to start new export."));
    m_closeAfterEnding = false;
    if (const auto then = std::exchange(m_afterStop, nullptr))
        then(result);
}

void frmExportPrivate::stopOnLostTransaction() {
    const QString cause = mrsDest->lostCause();
    const QString table = mrsDest->qualifiedName();
    const bool newTable = m_newTable;
    const std::int64_t written = mWritten;
    if (m_ending == Ending::None)
        beginEnding(Ending::Lost);
    m_ending = Ending::Lost;
    const QPointer<frmExport> alive(q);
    takeBack([this, alive, cause, table, newTable, written](bool, std::exception_ptr) {
        if (!alive)
            return;
        // What the destination holds now, as far as it can be known: the
        // engine took every record back with the transaction; a new table
        // went with it, or was dropped, or may still be there while the
        // server is away.
        QString holds;
        const QString records =
            written == 0   ? QStringLiteral("No record copied is kept")
            : written == 1 ? QStringLiteral("The record copied is not kept")
                           : QStringLiteral("None of the %1 records copied are kept").arg(written);
        using TableLeft = RecordWriter::TableLeft;
        if (!newTable)
            holds =
                QStringLiteral("%1: %2 holds what it held before the copy.").arg(records, table);
        else if (m_tableLeft == TableLeft::Dropped || m_tableLeft == TableLeft::Absent)
            holds = QStringLiteral("%1, and the new table %2 is gone.").arg(records, table);
        else if (m_tableLeft == TableLeft::Remains)
            holds = QStringLiteral("%1; the new table %2 is still there, without records.")
                        .arg(records, table);
        else
            holds = QStringLiteral("%1; whether the new table %2 is still there can be seen once "
                                   "the connection is made again.")
                        .arg(records, table);
        m_ending = Ending::None;
        m_stepStopped = false;
        q->unsetCursor();
        for (QPushButton *b : {optStart, optPause, optStop})
            b->setEnabled(true);
        mrsSource.reset();
        restoreCaption();
        q->SetState(frmExport::None);
        optStop->setChecked(true);
        q->SetState(frmExport::DefiningDestination);
        setStatus(QStringLiteral("Export stopped: the destination ended its transaction. Ready to "
                                 "start new export."));
        m_afterStop = nullptr;
        m_afterCommit = nullptr;
        m_closeAfterEnding = false;
        forms::MsgBox(QStringLiteral("The destination ended the export's transaction:\n\n") +
                          cause + QStringLiteral("\n\n") + holds,
                      forms::vbCritical, caption());
        if (alive)
            bringToFront();
    });
}

bool frmExportPrivate::askToClose(const void *source, const void *destination, ClosingPlan &plan) {
    // Only a copy whose records are written and not yet committed has
    // something to lose.
    if (m_state < frmExport::Running || m_state > frmExport::Transferred || !mrsDest)
        return true;
    const bool concerned = (!source && !destination) || (source && source == mfrmSource.data()) ||
                           (destination && destination == mcnDest.get());
    if (!concerned || !plan.firstAsking(q))
        return true;
    // Its commit or rollback is under way already: whoever closes waits for
    // it (its jobs are stopped only by the copy itself).
    if (m_ending != Ending::None)
        return true;
    const QPointer<frmExport> alive(q);
    // A copy stopped on its way can only be rolled back.
    if (m_stepStopped) {
        plan.add([alive] {
            if (alive)
                alive->d->cancelCopy({});
            return true;
        });
        return true;
    }
    // A copy under way stops at its next step while the user decides, and
    // goes on when the close is cancelled.
    const bool wasRunning = m_state == frmExport::Running || m_state == frmExport::Resumed;
    if (wasRunning)
        press(optPause);
    bringToFront();
    // A copy under way writes the records of the step it is at before it
    // pauses, while the user reads the question: the count so far (the
    // records sent, or those of the steps passed that go with the pause) is
    // the least the commit takes, never more than it.
    const std::int64_t least = std::max<std::int64_t>(mWritten, pbr1->value());
    const QString question =
        m_state == frmExport::Transferred
            ? QStringLiteral("The records have been transferred but not committed.")
        : wasRunning
            ? QStringLiteral("The export is not finished: at least %1 written so far %2 not "
                             "committed, and those of the step under way with them.")
                  .arg(least == 1 ? QStringLiteral("1 record")
                                  : QStringLiteral("%1 records").arg(least),
                       least == 1 ? QStringLiteral("is") : QStringLiteral("are"))
            : QStringLiteral("The export is not finished: %1 written so far %2 not committed.")
                  .arg(mWritten == 1 ? QStringLiteral("the record")
                                     : QStringLiteral("the %1 records").arg(mWritten),
                       mWritten == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    const int answer = forms::MsgBox(
        question + QStringLiteral("\n\nDo you want to commit them? No rolls the export back."),
        forms::vbQuestion | forms::vbYesNoCancel, caption());
    if (!alive)
        return true;
    if (answer == forms::vbCancel) {
        if (wasRunning && m_state == frmExport::Paused)
            press(optStart);
        return false;
    }
    // The end starts as the plan is carried out and runs as jobs that only
    // the copy stops: closing the connection or the program waits for them.
    if (answer != forms::vbYes) {
        plan.add([alive] {
            if (alive)
                alive->d->cancelCopy({});
            return true;
        });
        return true;
    }
    plan.add([alive] {
        if (!alive)
            return true;
        alive->d->commitTransferred(
            [alive](std::optional<vb::ErrInfo> refused, const QString &result) {
                if (refused && alive)
                    forms::MsgBox(alive->d->commitFailure(*refused, result), forms::vbCritical,
                                  alive->d->caption());
            });
        return true;
    });
    return true;
}

bool frmExportPrivate::beginDestination(const ado::ConnectionPtr &connection) {
    endBegun(false);
    int level = 0;
    if (connection && vb::resumeNext([&] { level = connection->BeginTrans(); })) {
        m_begunOn = connection;
        m_begunLevel = level;
        return true;
    }
    const QString reason = vb::Err().Description();
    vb::Err().Clear();
    const int answer = forms::MsgBox(
        QStringLiteral("The destination cannot begin a transaction") +
            (reason.isEmpty() ? QString() : QStringLiteral(":\n\n") + reason) +
            QStringLiteral("\n\nEvery record would be kept as soon as it is written, and neither "
                           "Stop nor Rollback could take the records back.\n\nDo you want to copy "
                           "all the same?"),
        forms::vbExclamation | forms::vbYesNo | forms::vbDefaultButton2, caption());
    return answer == forms::vbYes;
}

void frmExportPrivate::endBegun(bool commit) {
    const ado::ConnectionPtr connection = std::exchange(m_begunOn, nullptr);
    const int level = std::exchange(m_begunLevel, 0);
    if (!connection || level <= 0)
        return;
    endLevelsFrom(connection, level, commit);
}

} // namespace tessary
