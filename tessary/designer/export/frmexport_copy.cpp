// The copy itself: reading the designer's mapping, and the record loop in
// steps of 201 records between which the program stays responsive, so
// that Pause and Stop take effect at the next step. The engine's part of a
// step runs as jobs of the connections (reading the source, sending to the
// destination), whose end is a continuation of the window's event loop:
// the window never waits for either. Into another connection than the
// source's, records are read and sent ten steps at a time, the destination
// taking them while the next ones are read; never sent before their step
// is reached.
#include "tessary/designer/export/frmexport.h"
#include "tessary/designer/export/frmexport_p.h"

#include "platform/ado/fields.h"
#include "platform/ado/recordsetrows.h"
#include "platform/ado/refusal.h"
#include "platform/com/dispatch.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/designer/grd/grd.h"
#include "tessary/designer/struct/frmstruct.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/general/errorboxes.h"
#include "tessary/model/general/mainwindowhost.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/schema/databases.h"
#include "tessary/model/tablewindow/frmtab.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <optional>
#include <utility>

namespace tessary {

namespace {

// The records between two looks at the buttons, the progress and the caption.
constexpr int StepRecords = 201;
// The records read, and sent in one statement, at a time where the
// destination takes them while the next ones are read.
constexpr int BatchRecords = 10 * StepRecords;
// The source window shows the record being copied at most this often.
constexpr qint64 FollowMilliseconds = 100;
// A step's jobs that run longer than this are said in the status bar.
constexpr int StepWatchMilliseconds = 1000;
// A step that met a lock another user holds is tried again after this
// long (the engine waited for it already), and a connection another
// window's work holds is looked at again this often.
constexpr int LockRetryMilliseconds = 250;
constexpr int BusyLookMilliseconds = 50;
// The designer's columns: a destination column's name and the source field
// it takes its values from.
constexpr std::int32_t NameColumn = 1;
constexpr std::int32_t ImportFromColumn = 9;

QWidget *mainWindow() {
    MainWindowHost *host = gMainWindow();
    return host ? host->widget() : nullptr;
}

// Reads a step's records from the source (on the source's job thread):
// up to `records`, and their values in the order of the destination's
// columns (columns: the source field of each). A record that cannot be
// read ends the step, the records before it kept.
void readRecordsInto(CopyStep &step, ado::Recordset &source, int records, bool stored,
                     const std::vector<int> &columns) {
    step.clear();
    try {
        if (stored)
            ado::readRecords(source, std::size_t(records), step.stored, &step.bookmarks, true);
        else
            ado::readRecords(source, std::size_t(records), step.records, &step.bookmarks);
    } catch (...) {
        // The records read before one that cannot be read go first: the
        // copy goes on from that one, and they would never be sent otherwise.
        step.unreadableLocked = isLockWait(std::current_exception());
        vb::takeCurrentException();
        step.unreadable = vb::Err().info();
        vb::Err().Clear();
    }
    step.rows = stored ? step.stored.rows() : step.records.size();
    step.pending = true;
    // Every field to the column of its place: the records go as they were
    // read; otherwise each record's values in the order of the columns.
    const std::size_t width = stored ? (step.stored.empty() ? 0 : step.stored.width())
                                     : (step.records.empty() ? 0 : step.records.front().size());
    step.asRead = columns.size() == width;
    for (std::size_t i = 0; step.asRead && i < columns.size(); ++i)
        step.asRead = columns[i] == int(i);
    if (step.asRead)
        return;
    if (stored) {
        step.storedValues.project(step.stored, columns);
        return;
    }
    step.values.resize(step.records.size());
    for (std::size_t r = 0; r < step.records.size(); ++r) {
        ado::Row &values = step.values[r];
        values.resize(columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i)
            values[i] = step.records[r][std::size_t(columns[i])];
    }
}

// Adds a step's records from first on (on the destination's job thread);
// done: the records added.
void addRecordsOf(RecordWriter &writer, const CopyStep &step, std::size_t first, std::size_t &done,
                  bool stored) {
    done = 0;
    if (first >= step.rows)
        return;
    if (stored) {
        writer.add(step.asRead ? step.stored : step.storedValues, first, done);
        return;
    }
    const std::span<const ado::Row> all(step.asRead ? step.records : step.values);
    writer.add(all.subspan(first, step.rows - first), done);
}

} // namespace

void CopyStep::truncate(std::size_t count) {
    if (count >= rows)
        return;
    rows = count;
    bookmarks.resize(count);
    records.resize(std::min(records.size(), count));
    values.resize(std::min(values.size(), count));
    if (stored.rows() > count)
        stored.resize(count);
    if (storedValues.rows() > count)
        storedValues.resize(count);
    // The record that could not be read lies beyond those kept.
    unreadable.reset();
    unreadableLocked = false;
}

void frmExport::StartExport(const QString &tableName) {
    const QPointer<frmStruct> designer = d->mDesigner;
    d->mDesigner = nullptr;
    bool prepared = false;
    {
        // Reading and counting a large source takes a while before the
        // first record goes.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto waited = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        try {
            d->prepare(tableName, designer.data());
            prepared = true;
        } catch (...) {
            vb::takeCurrentException();
            const vb::ErrInfo failure = vb::Err().info();
            d->takeBack([](bool, std::exception_ptr) {});
            d->endBegun(false);
            vb::Err().set(failure);
        }
    }
    if (!prepared) {
        d->mrsSource.reset();
        Global::ShowErrorBox(QStringLiteral("Export"));
        vb::Err().Clear();
        d->optStop->setChecked(true);
        SetState(DefiningDestination);
        return;
    }
    if (!d->mrsSource) // nothing to copy: back to choosing a destination
        return;
    d->RunExport();
}

void frmExportPrivate::prepare(const QString &tableName, frmStruct *designer) {
    if (!mfrmSource)
        vb::raiseError(5, QStringLiteral("The source window has been closed."));
    if (!designer)
        vb::raiseError(5, QStringLiteral("The table designer has been closed."));
    const ado::RecordsetPtr shown = mfrmSource->Recordset();
    if (!shown)
        vb::raiseError(5, QStringLiteral("The source window shows no records."));
    mrsSource = shown->Clone();
    CTree *tree = gTree();
    if (!tree)
        vb::raiseError(91);
    mcnDest = tree->ActiveConnection().AdoConnection();
    mtblDest = tree->ActiveTable();
    if (!mcnDest)
        vb::raiseError(5, QStringLiteral("The scribbling block cannot take exported records."));
    // The schema of the place the designer created the table at, or of the
    // table it accepted.
    QString schema;
    vb::resumeNext([&] {
        const CNode node = tree->ActiveCNode().Schema();
        if (!node.isNothing())
            schema = node.Caption();
    });
    vb::Err().Clear();
    setBoxText(txtSchema, schema);
    mrsDest = std::make_shared<RecordWriter>(mcnDest, schema, tableName);
    mrsDest->open();

    // The mapping: each designer row with a source field gives a pair.
    mSourceFields.clear();
    mDestFields.clear();
    grd &grid = *designer->grd1();
    const ado::FieldsPtr fields = mrsSource->Fields();
    for (std::int32_t r = 1; r <= grid.Rows(); ++r) {
        const vb::Variant from = grid.Value(r, ImportFromColumn);
        if (from.isEmpty() || from.isNull())
            continue;
        const QString name = vb::CStr(grid.Value(r, NameColumn));
        const int to = mrsDest->columnIndex(name);
        if (to < 0)
            vb::raiseError(5,
                           QStringLiteral("The destination table has no column '%1'.").arg(name));
        mSourceFields.push_back(fields->Item(vb::Variant(vb::CLng(from))));
        mDestFields.push_back(to);
    }
    mSourceColumns.clear();
    for (const ado::FieldPtr &field : mSourceFields)
        mSourceColumns.push_back(field->index());
    mLastIndex = std::int32_t(mSourceFields.size()) - 1;
    std::vector<int> sourceTypes;
    for (const ado::FieldPtr &field : mSourceFields)
        sourceTypes.push_back(field->Type());
    mrsDest->setTargets(mDestFields, sourceTypes);
    m_takesStored = mrsDest->takesStoredValues();
    // The numbers a new table's key takes from the source: its counter goes
    // on after the largest of them, so that the next record typed gets one
    // of its own.
    if (m_newTable) {
        std::vector<std::pair<QString, std::vector<vb::Variant>>> statements;
        const CConnection destination = tree->ActiveConnection();
        for (const QString &column : mrsDest->countingColumns())
            vb::resumeNext([&] {
                const TermStatement term = destination.SqlTermStatement(
                    QStringLiteral("SF_CounterPast"),
                    {{QStringLiteral("SqlName"), mrsDest->qualifiedName()},
                     {QStringLiteral("Column"), column},
                     {QStringLiteral("Columns"), mrsDest->decorate(column)}});
                if (!term.sql.isEmpty())
                    statements.emplace_back(term.sql, term.values);
            });
        vb::Err().Clear();
        mrsDest->runBeforeCommit(std::move(statements));
    }

    if (mrsSource->BOF() && mrsSource->EOF_()) {
        // Nothing to copy: a new table made for it stays.
        endBegun(true);
        mrsSource.reset();
        mrsDest.reset();
        optStop->setChecked(true);
        q->SetState(frmExport::DefiningDestination);
        return;
    }
    // A copy before this one may have left its buffers with a job still
    // ending: this one has its own.
    m_buffers = std::make_shared<CopyBuffers>();
    m_stepStopped = false;
    m_current = 0;
    m_reached = 0;
    mrsSource->MoveFirst();
    mRecordCount = std::max(0, mrsSource->RecordCount());
    pbr1->setRange(0, std::max(1, mRecordCount));
    pbr1->setValue(0);
    q->SetState(frmExport::Running);
    optStart->setChecked(true);
    mBadRecords = 0;
    mWritten = 0;
    // The transaction begun before the destination was made is the copy's.
    if (m_begunOn == mcnDest && m_begunLevel > 0) {
        mrsDest->adopt(m_begunLevel);
        m_begunOn = nullptr;
        m_begunLevel = 0;
    } else {
        endBegun(false);
        mrsDest->begin();
    }
}

void frmExportPrivate::RunExport() {
    if (QWidget *main = mainWindow(); main && m_keptCaption.isNull())
        m_keptCaption = main->windowTitle();
    m_following = true;
    m_sinceFollow.invalidate();
    queueStep();
}

void frmExportPrivate::queueStep() {
    if (m_stepQueued)
        return;
    m_stepQueued = true;
    QTimer::singleShot(0, q, [this] {
        m_stepQueued = false;
        runStep();
    });
}

bool frmExportPrivate::connectionsBusy() const {
    ado::ConnectionPtr source;
    vb::resumeNext([&] { source = mrsSource ? mrsSource->activeConnection() : nullptr; });
    vb::Err().Clear();
    const auto busy = [](const ado::ConnectionPtr &c) {
        return c && (c->runsInBackground() || c->refusesCalls());
    };
    return busy(source) || busy(mcnDest);
}

void frmExportPrivate::showBusy(bool busy) {
    for (QWidget *w : {mainWindow(), static_cast<QWidget *>(q)}) {
        if (!w)
            continue;
        if (busy)
            w->setCursor(Qt::BusyCursor);
        else
            w->unsetCursor();
    }
}

void frmExportPrivate::restoreCaption() {
    if (QWidget *main = mainWindow(); main && !m_keptCaption.isNull())
        main->setWindowTitle(m_keptCaption);
    m_keptCaption = QString();
}

void frmExportPrivate::runStep() {
    // One part of a step at a time: its end queues what follows.
    if (m_partRunning || m_ending != Ending::None)
        return;
    // A Pause pressed while this step waited takes effect after its records,
    // as it would in the middle of them; a Stop has ended the copy.
    if (m_state != frmExport::Running && m_state != frmExport::Resumed &&
        m_state != frmExport::Paused) {
        endWaiting();
        restoreCaption();
        return;
    }
    if (!mfrmSource || !mrsSource) {
        abandon(QStringLiteral("Export cancelled: the source window was closed"));
        return;
    }
    // The user may start work in another window of the connection between
    // two steps: the copy waits for it to end, rather than take the refused
    // calls for records that cannot be copied.
    if (connectionsBusy()) {
        showWaiting(Wait::OtherWork,
                    QStringLiteral("Waiting: work of another window runs on the connection."));
        QTimer::singleShot(BusyLookMilliseconds, q, [this] { queueStep(); });
        return;
    }
    endWaiting();
    // Into another connection than the source's, the destination takes the
    // records while the next ones are read: they are read and sent several
    // steps at a time, one statement for many records. (One connection
    // serves one job at a time: within one, they go a step at a time.)
    // The steps themselves stay as they are: the records of a step are only
    // held until later, never sent before the step is reached, so that a
    // pause or a stop finds the same records copied.
    m_batching = (m_state == frmExport::Running || m_state == frmExport::Resumed) &&
                 mrsSource->activeConnection() != mcnDest;
    advance(exportRecords());
}

frmExportPrivate::Go frmExportPrivate::exportRecords() {
    const CopyStep &held = step(m_current);
    if (!held.pending || m_reached == held.rows)
        return sendHeld();
    return reachStep();
}

bool frmExportPrivate::batchingNow() const {
    // A Pause heard while the step's work ran ends the step as a paused one
    // does: the records of the steps passed go now, none beyond them.
    return m_batching && (m_state == frmExport::Running || m_state == frmExport::Resumed);
}

frmExportPrivate::Go frmExportPrivate::sendHeld() {
    CopyStep &held = step(m_current);
    step(1 - m_current).clear();
    // The records held go to the destination while the next ones are read;
    // not past a record that could not be read, where the source stands.
    m_beside =
        batchingNow() && held.pending && held.rows > 0 && !held.unreadable && !mrsSource->EOF_();
    if (!held.pending)
        return heldSent();
    held.pending = false; // being sent: the source window follows the source
    m_after = After::HeldSent;
    sendStep(m_current, 0, m_beside ? 1 - m_current : -1);
    return Go::Started;
}

frmExportPrivate::Go frmExportPrivate::heldSent() {
    step(m_current).clear();
    m_current = 1 - m_current;
    m_reached = 0;
    if (!m_beside) {
        readStep(m_current, batchingNow() ? BatchRecords : StepRecords);
        return Go::Started;
    }
    return reachStep();
}

frmExportPrivate::Go frmExportPrivate::reachStep() {
    CopyStep &held = step(m_current);
    if (!held.pending)
        return Go::Passed; // nothing left to read
    // The step: the next records read.
    m_reached = std::min(held.rows, m_reached + std::size_t(StepRecords));
    if (batchingNow() && (m_reached < held.rows || (!mrsSource->EOF_() && !held.unreadable)))
        return Go::Passed;
    // Paused, at the end, or at a record that cannot be read: the records of
    // the steps reached go now; those read beyond them are read again when
    // the copy goes on.
    if (m_reached < held.rows) {
        vb::resumeNext([&] { mrsSource->setBookmark(held.bookmarks[m_reached]); });
        vb::Err().Clear();
        held.truncate(m_reached);
    }
    held.pending = false;
    m_reached = 0;
    m_after = After::StepSent;
    sendStep(m_current, 0);
    return Go::Started;
}

void frmExportPrivate::advance(Go go) {
    if (go == Go::Passed)
        stepPassed();
    else if (go == Go::Waits)
        restoreCaption();
}

void frmExportPrivate::stepPassed() {
    // The records read beyond the step are not done yet.
    const CopyStep &ahead = step(m_current);
    const auto aheadRows = std::int32_t(ahead.pending ? ahead.rows - m_reached : 0);
    if (mrsSource->EOF_() && !ahead.pending) {
        finishRun();
        return;
    }
    vb::Err().Clear();
    // The records done: the clone stands on the next one to read.
    const std::int32_t position =
        (mrsSource->EOF_() ? mRecordCount : mrsSource->AbsolutePosition() - 1) - aheadRows;
    if (position > pbr1->maximum())
        pbr1->setMaximum(position);
    pbr1->setValue(std::max(0, position));
    // The caption tells what the bar shows, never a count of its own.
    if (QWidget *main = mainWindow(); main && mRecordCount > 0)
        main->setWindowTitle(
            m_keptCaption + QStringLiteral(" - Export ") +
            QString::number(std::lround(pbr1->value() * 100.0 / std::max(1, pbr1->maximum()))) +
            QLatin1Char('%'));
    QWidget *main = mainWindow();
    m_following =
        !(mfrmSource && (mfrmSource->frame()->isMinimized() || (main && main->isMinimized())));
    follow(false);
    if (m_state != frmExport::Running && m_state != frmExport::Resumed) {
        restoreCaption();
        return;
    }
    queueStep();
}

void frmExportPrivate::launch(StepJobs::Part first, StepJobs::Part second, StepJobs::Done done) {
    m_partRunning = true;
    m_launch = [this, first, second, done] {
        if (connectionsBusy())
            return false;
        try {
            m_jobs.start(first, second, done);
        } catch (const vb::VbError &e) {
            if (e.number() == ado::adErrStillExecuting)
                return false;
            // A connection that takes no work (closed, given up): the copy
            // cannot go on.
            const QString why = e.description();
            QTimer::singleShot(0, q, [this, why] {
                m_partRunning = false;
                watchStep(false);
                if (m_ending != Ending::None) {
                    continueEnding();
                    return;
                }
                abandon(QStringLiteral("Export stopped: %1").arg(why));
            });
        }
        return true;
    };
    tryLaunch();
}

void frmExportPrivate::tryLaunch() {
    if (!m_launch)
        return;
    if (m_ending != Ending::None) {
        // Stopped while it waited to start: nothing of it reached the engine.
        m_launch = nullptr;
        m_partRunning = false;
        continueEnding();
        return;
    }
    if (!m_launch()) {
        showWaiting(Wait::OtherWork,
                    QStringLiteral("Waiting: work of another window runs on the connection."));
        QTimer::singleShot(BusyLookMilliseconds, q, [this] { tryLaunch(); });
        return;
    }
    m_launch = nullptr;
    if (m_waiting == Wait::OtherWork)
        endWaiting();
    watchStep(true);
}

StepJobs::Part frmExportPrivate::readPart(int index, int records) {
    step(index).clear();
    ado::ConnectionPtr source;
    vb::resumeNext([&] { source = mrsSource->activeConnection(); });
    vb::Err().Clear();
    // The records of one step are read in one read transaction of the
    // source's engine (where the source is not the destination), so that it
    // does not lock and unlock for every record; it begins and ends inside
    // the job, unknown to the connection's levels. A source without a
    // connection is read where the part starts.
    const bool ownTransaction = source && source != mcnDest && source->transactionLevel() == 0;
    return {source,
            [rs = mrsSource, buffers = m_buffers, index, records, stored = m_takesStored,
             columns = mSourceColumns, source, ownTransaction] {
                bool begun = false;
                if (ownTransaction)
                    begun = vb::resumeNext(
                        [&] { source->call([&] { source->session().beginTransaction(1); }); });
                vb::Err().Clear();
                readRecordsInto(buffers->steps[index], *rs, records, stored, columns);
                // Only reads happened in it; ended also after a cancel.
                if (begun)
                    vb::resumeNext([&] { source->session().commitTransaction(1); });
                vb::Err().Clear();
            },
            ado::JobReads | ado::JobOwnCancel};
}

void frmExportPrivate::readStep(int index, int records) {
    launch(readPart(index, records), {},
           [this](std::exception_ptr error, std::exception_ptr) { readEnded(error); });
}

void frmExportPrivate::readEnded(std::exception_ptr error) {
    watchStep(false);
    m_partRunning = false;
    if (m_ending != Ending::None) {
        continueEnding();
        return;
    }
    if (error) {
        // The source's connection could not be read at all (closed, given up).
        QString why;
        try {
            std::rethrow_exception(error);
        } catch (const vb::VbError &e) {
            why = e.description();
        } catch (...) {
        }
        abandon(QStringLiteral("Export stopped: the source could not be read (%1)").arg(why));
        return;
    }
    const CopyStep &read = step(m_current);
    if (read.unreadable && read.unreadableLocked)
        showWaiting(Wait::Lock,
                    QStringLiteral("Waiting: another program holds the source locked. Stop ends "
                                   "the copy."));
    else
        endWaiting();
    advance(reachStep());
}

void frmExportPrivate::sendStep(int index, std::size_t first, int readInto) {
    // Counted on the job's thread, read here once the step has ended; a step
    // given up (its server did not answer) ends here while its thread may
    // still count.
    const auto sent = std::make_shared<std::atomic<std::size_t>>(0);
    StepJobs::Part send{
        mcnDest,
        [writer = mrsDest, buffers = m_buffers, index, first, stored = m_takesStored, sent] {
            std::size_t done = 0;
            try {
                addRecordsOf(*writer, buffers->steps[index], first, done, stored);
            } catch (...) {
                *sent = done;
                throw;
            }
            *sent = done;
        },
        ado::JobWrites | ado::JobOwnCancel};
    // Nothing to send: no job for it.
    if (first >= step(index).rows)
        send.work = nullptr;
    StepJobs::Part read;
    if (readInto >= 0)
        read = readPart(readInto, BatchRecords);
    launch(send, read,
           [this, index, first, sent](std::exception_ptr error, std::exception_ptr readError) {
               sendEnded(index, first, *sent, error, readError);
           });
}

void frmExportPrivate::sendEnded(int index, std::size_t first, std::size_t done,
                                 std::exception_ptr error, std::exception_ptr readError) {
    watchStep(false);
    m_partRunning = false;
    mWritten += std::int64_t(done);
    if (m_ending != Ending::None) {
        // Stopped on its way: what the batch left is taken back whole.
        if (error || readError)
            m_stepStopped = true;
        continueEnding();
        return;
    }
    CopyStep &sent = step(index);
    if (error) {
        // The engine ended the copy's transaction with the failure: no
        // record is bad, the copy itself is over.
        if (mrsDest->lost()) {
            stopOnLostTransaction();
            return;
        }
        // A lock another user holds is a wait, never a bad record: the
        // records from the first not added go again once it may be gone.
        if (isLockWait(error)) {
            const std::size_t from = first + done;
            waitOnLock([this, index, from] { sendStep(index, from); });
            return;
        }
        if (errorNumberOf(error) == ado::adErrOperationCancelled ||
            errorNumberOf(error) == ado::adErrStillExecuting || mcnDest->IsLost() ||
            mcnDest->State() != ado::adStateOpen) {
            // Stopped by the connection itself (closed), or lost with it.
            m_stepStopped = true;
            abandon(QStringLiteral("Export cancelled: the destination's connection was closed"));
            return;
        }
        try {
            std::rethrow_exception(error);
        } catch (...) {
            vb::takeCurrentException();
        }
        endWaiting();
        const std::size_t refused = first + done;
        if (!ExportRecord(sent.bookmarks[refused])) {
            // The copy waits on a bad record, the source standing on it:
            // what was read beyond it is read again when the copy goes on.
            if (m_after == After::HeldSent)
                step(1 - index).clear();
            sent.clear();
            advance(Go::Waits);
            return;
        }
        sendStep(index, refused + 1); // all bad records are skipped
        return;
    }
    if (readError) {
        // The records beside could not be read at all (the source's
        // connection closed or given up).
        step(1 - index).clear();
        readEnded(readError);
        return;
    }
    if (sent.unreadable && sent.unreadableLocked) {
        // Another program holds the source locked: the records before the
        // locked one went, and the source stands on it, read again next.
        sent.unreadable.reset();
        sent.unreadableLocked = false;
    } else {
        endWaiting();
    }
    if (sent.unreadable) {
        // The source cannot be read here: the record is a bad one, which
        // skipping all bad records passes by.
        vb::Err().set(*sent.unreadable);
        if (!ExportRecord({})) {
            sent.clear();
            advance(Go::Waits);
            return;
        }
        vb::resumeNext([&] { mrsSource->MoveNext(); });
        vb::Err().Clear();
    }
    if (m_after == After::HeldSent) {
        advance(heldSent());
        return;
    }
    sent.clear();
    advance(Go::Passed);
}

void frmExportPrivate::waitOnLock(std::function<void()> again) {
    showWaiting(Wait::Lock,
                QStringLiteral("Waiting: another program or session holds the destination "
                               "locked. Stop ends the copy."));
    m_partRunning = true;
    m_lockWaitPending = true;
    const int generation = ++m_partGeneration;
    QTimer::singleShot(LockRetryMilliseconds, q, [this, again, generation] {
        if (generation != m_partGeneration || !m_lockWaitPending)
            return;
        m_lockWaitPending = false;
        m_partRunning = false;
        if (m_ending != Ending::None) {
            continueEnding();
            return;
        }
        again();
    });
}

void frmExportPrivate::showWaiting(Wait why, const QString &text) {
    if (m_waiting == Wait::None)
        m_statusBeforeWait = sbr1->currentMessage();
    m_waiting = why;
    setStatus(text);
}

void frmExportPrivate::endWaiting() {
    if (m_waiting == Wait::None)
        return;
    m_waiting = Wait::None;
    setStatus(m_statusBeforeWait);
}

void frmExportPrivate::watchStep(bool running) {
    if (!m_stepWatch) {
        m_stepWatch = new QTimer(q);
        m_stepWatch->setInterval(StepWatchMilliseconds);
        QObject::connect(m_stepWatch, &QTimer::timeout, q, [this] {
            // A lock already said stays said.
            if (m_waiting == Wait::Lock)
                return;
            showWaiting(Wait::Slow,
                        QStringLiteral("Waiting for the connection (%1 s): a row another session "
                                       "holds, or a server that does not answer. Stop ends the "
                                       "copy.")
                            .arg(m_stepSince.elapsed() / 1000));
        });
    }
    if (running) {
        m_stepSince.start();
        m_stepWatch->start();
        return;
    }
    m_stepWatch->stop();
    if (m_waiting == Wait::Slow)
        endWaiting();
}

QString frmExportPrivate::badRecordTitle() const {
    // A refusal that names a column copied into is about that one value:
    // the box names where it came from and where it was to go.
    const ado::Refusal refusal = ado::readRefusal({m_lastError.description});
    if (!refusal.column.isEmpty() && mrsDest) {
        const QStringList &columns = mrsDest->columns();
        for (std::size_t i = 0; i < mDestFields.size() && i < mSourceFields.size(); ++i) {
            const int to = mDestFields[i];
            if (to < 0 || to >= columns.size() ||
                columns.at(to).compare(refusal.column, Qt::CaseInsensitive) != 0)
                continue;
            QString from;
            vb::resumeNext([&] { from = mSourceFields[i]->Name(); });
            vb::Err().Clear();
            return QStringLiteral("Error exporting '%1' to '%2'").arg(from, columns.at(to));
        }
    }
    return caption();
}

bool frmExportPrivate::ExportRecord(const vb::Variant &refused) {
    m_lastError = vb::Err().info();
    vb::Err().Clear();
    ++mBadRecords;
    showBadRecordCount();
    if (errorAction() == 2)
        return true;
    // The copy waits on the refused record: a retry reads it again, a skip
    // goes on after it.
    if (!refused.isEmpty())
        vb::resumeNext([&] { mrsSource->setBookmark(refused); });
    // Found behind the steps shown, where records were sent several steps
    // at a time: the bar goes back to the records before it.
    vb::resumeNext([&] {
        pbr1->setValue(std::min(pbr1->value(), std::max(0, mrsSource->AbsolutePosition() - 1)));
    });
    vb::Err().Clear();
    press(optPause);
    setErrorActionVisible(true);
    q->SetState(frmExport::PausedOnBadRecord);
    const QPointer<frmExport> alive(q);
    forms::MsgBox(m_lastError.description, forms::vbCritical | forms::vbMsgBoxHelpButton,
                  badRecordTitle(), m_lastError.helpFile, m_lastError.helpContext);
    if (!alive)
        return false;
    follow(true, true);
    bringToFront();
    return false;
}

void frmExportPrivate::showBadRecordCount() {
    setStatus(QString::number(mBadRecords) +
              (mBadRecords < 2 ? QStringLiteral(" bad record") : QStringLiteral(" bad records")) +
              QStringLiteral(" during export"));
}

void frmExportPrivate::follow(bool now, bool badRecord) {
    if (!mfrmSource || !mrsSource)
        return;
    if (!now) {
        if (!m_following)
            return;
        if (m_sinceFollow.isValid() && m_sinceFollow.elapsed() < FollowMilliseconds)
            return;
    }
    m_sinceFollow.start();
    vb::resumeNext([&] {
        // The first record not sent yet, where records were read ahead.
        const CopyStep &ahead = step(m_current);
        const bool readAhead = ahead.pending && m_reached < ahead.rows;
        if (!readAhead && (mrsSource->EOF_() || mrsSource->BOF()))
            return;
        const com::ObjectPtr dvw = mfrmSource->dvw1();
        const ado::RecordsetPtr shown = mfrmSource->Recordset();
        if (!dvw || !shown)
            return;
        const vb::Variant target = readAhead ? ahead.bookmarks[m_reached] : mrsSource->Bookmark();
        // Following the copy is only for the eye: a record the source
        // window has not read yet is not gone to, for reading it would hold
        // the window for as long as a server that stopped answering since
        // the step. A bad record is always shown, for the user must see it.
        if (!badRecord && !ado::recordAtHand(*shown, target))
            return;
        shown->setBookmark(target);
        if (badRecord) {
            const com::ObjectPtr columns =
                com::callByName(dvw, u"Columns", com::InvokePropertyGet).object();
            const vb::Variant first =
                com::callByName(columns, u"Item", com::InvokePropertyGet, {std::int32_t(1)});
            com::callByName(dvw, u"ActiveColumn", com::InvokePropertyPutRef, {first});
        }
        com::callByName(dvw, u"Sync", com::InvokeMethod);
    });
    vb::Err().Clear();
}

void frmExportPrivate::finishRun() {
    pbr1->setValue(pbr1->maximum());
    // The source window shows the last record copied.
    vb::resumeNext([&] { mrsSource->MoveLast(); });
    follow(true);
    press(optPause);
    q->SetState(frmExport::Transferred);
    restoreCaption();
    if (CTree *tree = gTree(); tree && !mtblDest.isNothing())
        vb::resumeNext([&] { tree->SelectNode(vb::Variant(mtblDest.Node)); });
    vb::Err().Clear();
    bringToFront();
}

} // namespace tessary
