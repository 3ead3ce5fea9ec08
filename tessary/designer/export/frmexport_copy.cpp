// The copy itself: reading the designer's mapping, and the record loop in
// steps of 201 records between which the program stays responsive, so
// that Pause and Stop take effect at the next step. Into another
// connection than the source's, records are read and sent ten steps at a
// time, on a thread of their own while the next ones are read; never
// sent before their step is reached.
#include "tessary/designer/export/frmexport.h"
#include "tessary/designer/export/frmexport_p.h"

#include "platform/ado/fields.h"
#include "platform/ado/recordsetrows.h"
#include "platform/ado/refusal.h"
#include "platform/com/dispatch.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/conversions.h"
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
// The designer's columns: a destination column's name and the source field
// it takes its values from.
constexpr std::int32_t NameColumn = 1;
constexpr std::int32_t ImportFromColumn = 9;

QWidget *mainWindow() {
    MainWindowHost *host = gMainWindow();
    return host ? host->widget() : nullptr;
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
            d->takeBack();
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
    mrsDest = std::make_unique<RecordWriter>(mcnDest, schema, tableName);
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
    for (CopyStep &step : m_steps)
        step.clear();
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
    return (source && source->refusesCalls()) || (mcnDest && mcnDest->refusesCalls());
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
    // A Pause pressed while this step waited takes effect after its records,
    // as it would in the middle of them; a Stop has ended the copy.
    if (m_state != frmExport::Running && m_state != frmExport::Resumed &&
        m_state != frmExport::Paused) {
        m_waitingForConnection = false;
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
        if (!m_waitingForConnection) {
            m_waitingForConnection = true;
            m_statusBeforeWait = sbr1->currentMessage();
            setStatus(QStringLiteral("Waiting: work of another window runs on the connection."));
        }
        QTimer::singleShot(50, q, [this] { queueStep(); });
        return;
    }
    if (m_waitingForConnection) {
        m_waitingForConnection = false;
        setStatus(m_statusBeforeWait);
    }
    beginSourceRead();
    if (!ExportRecords()) {
        restoreCaption();
        return;
    }
    endSourceRead();
    // The records read beyond the step are not done yet.
    const CopyStep &ahead = m_steps[m_current];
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
    m_following = !(mfrmSource->frame()->isMinimized() || (main && main->isMinimized()));
    follow(false);
    if (m_state != frmExport::Running && m_state != frmExport::Resumed) {
        restoreCaption();
        return;
    }
    queueStep();
}

bool frmExportPrivate::ExportRecords() {
    // Into another connection than the source's, the destination takes the
    // records while the next ones are read: they are read and sent several
    // steps at a time, one statement for many records. (One connection
    // serves one thread at a time: within one, they go a step at a time.)
    // The steps themselves stay as they are: the records of a step are only
    // held until later, never sent before the step is reached, so that a
    // pause or a stop finds the same records copied.
    const bool batching = (m_state == frmExport::Running || m_state == frmExport::Resumed) &&
                          mrsSource->activeConnection() != mcnDest;
    CopyStep *held = &m_steps[m_current];
    if (!held->pending || m_reached == held->rows) {
        if (!sendHeld(batching))
            return false;
        held = &m_steps[m_current];
        if (!held->pending)
            return true; // nothing left to read
    }
    // The step: the next records read.
    m_reached = std::min(held->rows, m_reached + std::size_t(StepRecords));
    if (batching && (m_reached < held->rows || (!mrsSource->EOF_() && !held->unreadable)))
        return true;
    // Paused, at the end, or at a record that cannot be read: the records of
    // the steps reached go now; those read beyond them are read again when
    // the copy goes on.
    if (m_reached < held->rows) {
        vb::resumeNext([&] { mrsSource->setBookmark(held->bookmarks[m_reached]); });
        vb::Err().Clear();
        held->truncate(m_reached);
    }
    held->pending = false;
    m_reached = 0;
    const bool sent = sendStep(*held);
    held->clear();
    return sent;
}

bool frmExportPrivate::sendHeld(bool batching) {
    CopyStep &held = m_steps[m_current];
    CopyStep &next = m_steps[1 - m_current];
    next.clear();
    // The records held go to the destination while the next ones are read;
    // not past a record that could not be read, where the source stands.
    const bool beside =
        batching && held.pending && held.rows > 0 && !held.unreadable && !mrsSource->EOF_();
    if (held.pending) {
        held.pending = false; // being sent: the source window follows the source
        std::optional<Attempt> attempt;
        if (beside) {
            Attempt tried;
            m_sender.start([this, &held, &tried] { addStep(held, 0, tried.done); });
            {
                // Whatever happens while reading, the job is over before
                // what it uses goes.
                struct WaitAfter {
                    BackgroundJob &job;
                    ~WaitAfter() { job.wait(); }
                } waitAfter{m_sender};
                readStep(next, BatchRecords);
                tried.error = m_sender.wait();
            }
            attempt = tried;
        }
        const bool sent = sendStep(held, attempt);
        held.clear();
        if (!sent) {
            // The copy waits on a bad record, the source standing on it:
            // what was read beyond it is read again when the copy goes on.
            next.clear();
            return false;
        }
    }
    m_current = 1 - m_current;
    m_reached = 0;
    if (!beside)
        readStep(m_steps[m_current], batching ? BatchRecords : StepRecords);
    return true;
}

void frmExportPrivate::readStep(CopyStep &step, int records) {
    // The step's records, read together, and their values as the
    // destination's columns take them.
    step.clear();
    try {
        if (m_takesStored)
            ado::readRecords(*mrsSource, std::size_t(records), step.stored, &step.bookmarks, true);
        else
            ado::readRecords(*mrsSource, std::size_t(records), step.records, &step.bookmarks);
    } catch (...) {
        // The records read before one that cannot be read go first: the
        // copy goes on from that one, and they would never be sent otherwise.
        vb::takeCurrentException();
        step.unreadable = vb::Err().info();
        vb::Err().Clear();
    }
    step.rows = m_takesStored ? step.stored.rows() : step.records.size();
    step.pending = true;
    // Every field to the column of its place: the records go as they were
    // read; otherwise each record's values in the order of the columns.
    const std::size_t width = m_takesStored
                                  ? (step.stored.empty() ? 0 : step.stored.width())
                                  : (step.records.empty() ? 0 : step.records.front().size());
    step.asRead = mSourceFields.size() == width;
    for (std::size_t i = 0; step.asRead && i < mSourceFields.size(); ++i)
        step.asRead = mSourceFields[i]->index() == int(i);
    if (step.asRead)
        return;
    if (m_takesStored) {
        std::vector<int> columns;
        for (const ado::FieldPtr &field : mSourceFields)
            columns.push_back(field->index());
        step.storedValues.project(step.stored, columns);
        return;
    }
    step.values.resize(step.records.size());
    for (std::size_t r = 0; r < step.records.size(); ++r) {
        ado::Row &values = step.values[r];
        values.resize(mSourceFields.size());
        for (std::size_t i = 0; i < mSourceFields.size(); ++i)
            values[i] = step.records[r][std::size_t(mSourceFields[i]->index())];
    }
}

void frmExportPrivate::addStep(const CopyStep &step, std::size_t first, std::size_t &done) {
    if (m_takesStored) {
        mrsDest->add(step.asRead ? step.stored : step.storedValues, first, done);
        return;
    }
    const std::span<const ado::Row> all(step.asRead ? step.records : step.values);
    mrsDest->add(all.subspan(first), done);
}

bool frmExportPrivate::sendStep(CopyStep &step, std::optional<Attempt> attempt) {
    std::size_t first = 0;
    while (first < step.rows) {
        std::size_t done = 0;
        if (attempt) {
            done = attempt->done;
            mWritten += std::int64_t(done);
            const std::exception_ptr error = attempt->error;
            attempt.reset();
            if (!error)
                break;
            try {
                std::rethrow_exception(error);
            } catch (...) {
                vb::takeCurrentException();
            }
        } else {
            try {
                addStep(step, first, done);
                mWritten += std::int64_t(done);
                break;
            } catch (...) {
                vb::takeCurrentException();
                mWritten += std::int64_t(done);
            }
        }
        // The engine ended the copy's transaction with the failure: no
        // record is bad, the copy itself is over.
        if (mrsDest->lost()) {
            vb::Err().Clear();
            stopOnLostTransaction();
            return false;
        }
        const std::size_t refused = first + done;
        if (!ExportRecord(step.bookmarks[refused]))
            return false;
        first = refused + 1; // all bad records are skipped
    }
    if (step.unreadable) {
        // The source cannot be read here: the record is a bad one, which
        // skipping all bad records passes by.
        vb::Err().set(*step.unreadable);
        if (!ExportRecord({}))
            return false;
        vb::resumeNext([&] { mrsSource->MoveNext(); });
        vb::Err().Clear();
    }
    return true;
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
    endSourceRead();
    ++mBadRecords;
    showBadRecordCount();
    if (errorAction() == 2) {
        beginSourceRead();
        return true;
    }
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

void frmExportPrivate::beginSourceRead() {
    if (m_sourceRead || !mrsSource)
        return;
    const ado::ConnectionPtr source = mrsSource->activeConnection();
    if (!source || source == mcnDest || source->transactionLevel() > 0)
        return;
    if (vb::resumeNext([&] { source->BeginTrans(); }))
        m_sourceRead = source;
    vb::Err().Clear();
}

void frmExportPrivate::endSourceRead() {
    if (!m_sourceRead)
        return;
    const ado::ConnectionPtr source = std::exchange(m_sourceRead, nullptr);
    // Only reads happened in it: nothing of the user's is committed.
    while (source->transactionLevel() > 0)
        if (!vb::resumeNext([&] { source->CommitTrans(); }))
            break;
    vb::Err().Clear();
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
        const CopyStep &ahead = m_steps[m_current];
        const bool readAhead = ahead.pending && m_reached < ahead.rows;
        if (!readAhead && (mrsSource->EOF_() || mrsSource->BOF()))
            return;
        const com::ObjectPtr dvw = mfrmSource->dvw1();
        const ado::RecordsetPtr shown = mfrmSource->Recordset();
        if (!dvw || !shown)
            return;
        shown->setBookmark(readAhead ? ahead.bookmarks[m_reached] : mrsSource->Bookmark());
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

bool frmExportPrivate::takeBack() {
    bool rolledBack = false;
    m_tableDropped = false;
    if (mrsDest)
        vb::resumeNext([&] { rolledBack = mrsDest->rollback(); });
    vb::Err().Clear();
    if (mrsDest && m_newTable && mcnDest) {
        // Not every engine takes back the table's creation with the
        // transaction: it is dropped by its quoted name, once the writer
        // has let it go. Where the rollback took it back, there is none
        // left to drop.
        const QString name = mrsDest->qualifiedName();
        mrsDest.reset();
        m_tableDropped =
            vb::resumeNext([&] { mcnDest->Execute(QStringLiteral("DROP TABLE ") + name); });
        vb::Err().Clear();
        if ((m_tableDropped || rolledBack) && !m_newTablePlace.isNothing())
            vb::resumeNext([&] {
                // The place the table was made at is selected first, so
                // that the tree selects no other table in its stead, which
                // the copy would take as its destination; it is read again,
                // so that nothing the engine made with the table (its key
                // counters' folder) stays shown.
                gTree()->SelectNode(vb::Variant(m_newTablePlace.Node));
                if (const auto node = m_newTablePlace.FindObject(m_newTableName, otTable))
                    gTree()->Nodes().Remove(vb::Variant(node->Node->Key()));
                const int type = m_newTablePlace.typ();
                if (type == ntRoot || type == ntConnection)
                    DataBases::RefreshNode(m_newTablePlace);
                else
                    DataBases::FillSchemaNode(m_newTablePlace);
                gTree()->SelectNode(vb::Variant(m_newTablePlace.Node));
            });
        vb::Err().Clear();
    }
    m_newTable = false;
    mrsDest.reset();
    return rolledBack;
}

void frmExportPrivate::stopOnLostTransaction() {
    const QString cause = mrsDest->lostCause();
    const QString table = mrsDest->qualifiedName();
    const bool newTable = m_newTable;
    const std::int64_t written = mWritten;
    endSourceRead();
    setErrorActionVisible(false);
    takeBack();
    // What the destination holds now, as far as it can be known: the
    // engine took every record back with the transaction; a new table went
    // with it, or was dropped, or may still be there while the server is away.
    QString holds;
    const QString records =
        written == 0   ? QStringLiteral("No record copied is kept")
        : written == 1 ? QStringLiteral("The record copied is not kept")
                       : QStringLiteral("None of the %1 records copied are kept").arg(written);
    if (!newTable) {
        holds = QStringLiteral("%1: %2 holds what it held before the copy.").arg(records, table);
    } else {
        bool tableThere = false;
        const bool known = !m_tableDropped && mcnDest && !mcnDest->IsLost();
        if (known)
            tableThere = vb::resumeNext([&] {
                mcnDest->Execute(QStringLiteral("SELECT * FROM ") + table +
                                 QStringLiteral(" WHERE 1 = 0"));
            });
        vb::Err().Clear();
        holds = m_tableDropped || (known && !tableThere)
                    ? QStringLiteral("%1, and the new table %2 is gone.").arg(records, table)
                : known ? QStringLiteral("%1; the new table %2 is still there, without records.")
                              .arg(records, table)
                        : QStringLiteral("%1; whether the new table %2 is still there can be "
                                         "seen once the connection is made again.")
                              .arg(records, table);
    }
    mrsSource.reset();
    restoreCaption();
    q->SetState(frmExport::None);
    optStop->setChecked(true);
    q->SetState(frmExport::DefiningDestination);
    setStatus(QStringLiteral("Export stopped: the destination ended its transaction. Ready to "
                             "start new export."));
    const QPointer<frmExport> alive(q);
    forms::MsgBox(QStringLiteral("The destination ended the export's transaction:\n\n") + cause +
                      QStringLiteral("\n\n") + holds,
                  forms::vbCritical, caption());
    if (alive)
        bringToFront();
}

void frmExportPrivate::abandon(const QString &why) {
    setErrorActionVisible(false);
    takeBack();
    mrsSource.reset();
    restoreCaption();
    q->SetState(frmExport::None);
    optStop->setChecked(true);
    q->SetState(frmExport::DefiningDestination);
    setStatus(why + QStringLiteral(". Ready to start new export."));
}

} // namespace tessary
