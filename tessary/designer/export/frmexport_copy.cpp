// The copy itself: reading the designer's mapping, and the record loop in
// steps of 201 records between which the program stays responsive, so
// that Pause and Stop take effect at the next step.
#include "tessary/designer/export/frmexport.h"
#include "tessary/designer/export/frmexport_p.h"

#include "platform/ado/fields.h"
#include "platform/ado/recordsetrows.h"
#include "platform/com/dispatch.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/conversions.h"
#include "tessary/designer/grd/grd.h"
#include "tessary/designer/struct/frmstruct.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/general/errorboxes.h"
#include "tessary/model/general/mainwindowhost.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/tablewindow/frmtab.h"
#include "tessary/model/tree/ctree.h"

#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <optional>

#include <cmath>
#include <optional>
#include <utility>

namespace tessary {

namespace {

// The records between two looks at the buttons, the progress and the caption.
constexpr int StepRecords = 201;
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

void frmExport::StartExport(const QString &tableName) {
    const QPointer<frmStruct> designer = d->mDesigner;
    d->mDesigner = nullptr;
    try {
        d->prepare(tableName, designer.data());
    } catch (...) {
        vb::takeCurrentException();
        if (d->mrsDest && d->mrsDest->inTransaction())
            d->mrsDest->rollback();
        d->mrsDest.reset();
        d->mrsSource.reset();
        Global::ShowErrorBox(QStringLiteral("StartExport"));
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
    mrsDest->setTargets(mDestFields);
    m_takesStored = mrsDest->takesStoredValues();

    if (mrsSource->BOF() && mrsSource->EOF_()) {
        mrsSource.reset();
        mrsDest.reset();
        optStop->setChecked(true);
        q->SetState(frmExport::DefiningDestination);
        return;
    }
    mrsSource->MoveFirst();
    mRecordCount = std::max(0, mrsSource->RecordCount());
    pbr1->setRange(0, std::max(1, mRecordCount));
    pbr1->setValue(0);
    q->SetState(frmExport::Running);
    optStart->setChecked(true);
    mBadRecords = 0;
    mrsDest->begin();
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
        restoreCaption();
        return;
    }
    if (!mfrmSource || !mrsSource) {
        abandon(QStringLiteral("Export cancelled: the source window was closed"));
        return;
    }
    beginSourceRead();
    if (!ExportRecords()) {
        restoreCaption();
        return;
    }
    endSourceRead();
    if (mrsSource->EOF_()) {
        finishRun();
        return;
    }
    vb::Err().Clear();
    // The records done: the clone stands on the next one.
    const std::int32_t position =
        mrsSource->EOF_() ? mRecordCount : mrsSource->AbsolutePosition() - 1;
    if (position > pbr1->maximum())
        pbr1->setMaximum(position);
    pbr1->setValue(std::max(0, position));
    if (QWidget *main = mainWindow(); main && mRecordCount > 0)
        main->setWindowTitle(m_keptCaption + QStringLiteral(" - Export ") +
                             QString::number(std::lround(position * 100.0 / mRecordCount)) +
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
    // The step's records, read together, and their values as the
    // destination's columns take them.
    std::optional<vb::ErrInfo> unreadable;
    try {
        if (m_takesStored)
            ado::readRecords(*mrsSource, StepRecords, m_stored, &m_bookmarks, true);
        else
            ado::readRecords(*mrsSource, StepRecords, m_records, &m_bookmarks);
    } catch (...) {
        vb::takeCurrentException();
        unreadable = vb::Err().info();
        vb::Err().Clear();
    }
    // The records read before one that cannot be read go first: the copy
    // goes on from that one, and they would never be sent otherwise.
    if (!sendRecords())
        return false;
    if (unreadable) {
        // The source cannot be read here: the record is a bad one, which
        // skipping all bad records passes by.
        vb::Err().set(*unreadable);
        if (!ExportRecord({}))
            return false;
        vb::resumeNext([&] { mrsSource->MoveNext(); });
        vb::Err().Clear();
    }
    return true;
}

bool frmExportPrivate::sendRecords() {
    // Every field to the column of its place: the records go as they were
    // read; otherwise each record's values in the order of the columns.
    const std::size_t width = m_takesStored ? (m_stored.empty() ? 0 : m_stored.width())
                                            : (m_records.empty() ? 0 : m_records.front().size());
    bool asRead = mSourceFields.size() == width;
    for (std::size_t i = 0; asRead && i < mSourceFields.size(); ++i)
        asRead = mSourceFields[i]->index() == int(i);
    if (m_takesStored) {
        if (!asRead) {
            std::vector<int> columns;
            for (const ado::FieldPtr &field : mSourceFields)
                columns.push_back(field->index());
            m_storedValues.project(m_stored, columns);
        }
        const ado::RowBuffer &all = asRead ? m_stored : m_storedValues;
        return sendAll(all.rows(), [&](std::size_t first, std::size_t &done) {
            mrsDest->add(all, first, done);
        });
    }
    if (!asRead) {
        m_values.resize(m_records.size());
        for (std::size_t r = 0; r < m_records.size(); ++r) {
            ado::Row &values = m_values[r];
            values.resize(mSourceFields.size());
            for (std::size_t i = 0; i < mSourceFields.size(); ++i)
                values[i] = m_records[r][std::size_t(mSourceFields[i]->index())];
        }
    }
    const std::span<const ado::Row> all(asRead ? m_records : m_values);
    return sendAll(all.size(), [&](std::size_t first, std::size_t &done) {
        mrsDest->add(all.subspan(first), done);
    });
}

bool frmExportPrivate::sendAll(
    std::size_t count, const std::function<void(std::size_t first, std::size_t &done)> &add) {
    std::size_t first = 0;
    while (first < count) {
        std::size_t done = 0;
        try {
            add(first, done);
            return true;
        } catch (...) {
            vb::takeCurrentException();
        }
        const std::size_t refused = first + done;
        if (!ExportRecord(m_bookmarks[refused]))
            return false;
        first = refused + 1; // all bad records are skipped
    }
    return true;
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
    vb::Err().Clear();
    press(optPause);
    setErrorActionVisible(true);
    q->SetState(frmExport::PausedOnBadRecord);
    const QPointer<frmExport> alive(q);
    forms::MsgBox(m_lastError.description, forms::vbCritical | forms::vbMsgBoxHelpButton, caption(),
                  m_lastError.helpFile, m_lastError.helpContext);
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
        if (mrsSource->EOF_() || mrsSource->BOF())
            return;
        const com::ObjectPtr dvw = mfrmSource->dvw1();
        const ado::RecordsetPtr shown = mfrmSource->Recordset();
        if (!dvw || !shown)
            return;
        shown->setBookmark(mrsSource->Bookmark());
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

void frmExportPrivate::abandon(const QString &why) {
    setErrorActionVisible(false);
    if (mrsDest)
        mrsDest->rollback();
    vb::Err().Clear();
    mrsDest.reset();
    mrsSource.reset();
    restoreCaption();
    q->SetState(frmExport::None);
    optStop->setChecked(true);
    q->SetState(frmExport::DefiningDestination);
    setStatus(why + QStringLiteral(". Ready to start new export."));
}

} // namespace tessary
