// The bound recordset's events: the fetch grows the record count and ends
// the refresh animation; moves keep the bound controls in step.

#include "platform/ado/adoconstants.h"
#include "platform/ado/recordset.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/foundation/baslocale.h"
#include "rok2/foundation/baszebgrid.h"
#include "rok2/foundation/variantcompare.h"

#include <QTimer>

namespace CorvaneVm2 {

namespace {
constexpr qint64 FetchCountInterval = 200; // ms
} // namespace

void dvw::connectRecordsetEvents() {
    if (!mrec)
        return;
    m_eventSource = mrec;
    m_fetchCountShown.invalidate();
    // Handlers ignore their errors: nothing reaches the recordset or the host.
    m_recordsetHandlers = {
        mrec->FetchComplete.connect(
            [this](ado::ErrorPtr &error, ado::EventStatusEnum &status, RecordsetPtr &) {
                // A fetch that gave every key, though records among them
                // could not be read (a damaged page stepped over by key),
                // leaves the table to be used; one that stopped does not.
                const bool everyKey = error && error->Number() == ado::hr::DB_E_ERRORSOCCURRED;
                if (status != ado::adStatusOK && !everyKey)
                    vb::resumeNext([&] { SetDataLocked(true); });
                // A fetch the engine failed (not one cancelled) leaves the
                // records after the last read unshown: said, not hidden.
                if (status != ado::adStatusOK && error &&
                    basZebGrid::IsEngineFailure(error->Number())) {
                    vb::Err().Clear();
                    vb::Err().setNumber(error->Number());
                    vb::Err().setDescription(error->Description());
                    readFailed();
                    vb::Err().Clear();
                }
                scheduleReadErrorReport(true);
                vb::resumeNext([&] { AnimateRefreshButton(0); });
                vb::resumeNext([&] { setRecordCount(RecordCount()); });
                vb::Err().Clear();
                if (!m_lastRecordSoFar.isEmpty() && status == ado::adStatusOK)
                    goOnToTheLastRecord();
            }),
        mrec->FetchProgress.connect([this](std::int32_t &, std::int32_t &maxProgress,
                                           ado::EventStatusEnum &, RecordsetPtr &) {
            // The count and the scroll bar follow a few times a second, not
            // at every slice of the fetch: each change repaints the bar.
            if (m_fetchCountShown.isValid() && m_fetchCountShown.elapsed() < FetchCountInterval)
                return;
            m_fetchCountShown.start();
            vb::resumeNext([&] {
                const vb::Variant count = RecordCount();
                if (vb::CLng(count) < maxProgress)
                    setRecordCount(maxProgress);
            });
            vb::resumeNext([&] { AnimateRefreshButton(2); });
            vb::Err().Clear();
        }),
        mrec->MoveComplete.connect([this](ado::EventReasonEnum &, ado::ErrorPtr &,
                                          ado::EventStatusEnum &, RecordsetPtr &) {
            vb::resumeNext([&] {
                for (const ColumnPtr &c : mColumns->NewEnum())
                    c->ClearEmptied();
            });
            // The controls show the record the recordset moved to, also when
            // the host moved it: the display values follow first.
            if (!mfLoading) {
                vb::resumeNext([&] { RefreshDisplayValues(); });
                vb::resumeNext([&] { PushControls(); });
            }
            vb::Err().Clear();
        }),
        mrec->WillMove.connect(
            [this](ado::EventReasonEnum &, ado::EventStatusEnum &, RecordsetPtr &) {
                vb::resumeNext([&] { SwitchCellEditor(false); });
                vb::Err().Clear();
            }),
    };
}

void dvw::goOnToTheLastRecord() {
    // From the event loop: the fetch may have completed inside a move of the
    // recordset (MoveLast, Find), which a key must not cut into.
    QTimer::singleShot(0, this, [this, was = m_lastRecordSoFar] {
        if (!basZebGrid::VariantsEqual(m_lastRecordSoFar, was))
            return;
        m_lastRecordSoFar = vb::Variant();
        bool still = false;
        const vb::ErrInfo before = vb::Err().info();
        vb::resumeNext([&] {
            still = mrec && TryEditMode() == ado::adEditNone &&
                    basZebGrid::VariantsEqual(mrec->Bookmark(), was);
        });
        if (still) {
            std::int16_t keyCode = 35; // End, with Ctrl
            vb::resumeNext([&] { KeyDownHandler(keyCode, 2); });
        }
        vb::Err().set(before);
    });
}

bool dvw::readFailed() {
    if (!basZebGrid::IsEngineFailure(vb::Err().Number()))
        return false;
    const QString said = vb::Err().Description().trimmed();
    if (said.isEmpty() || m_readErrorsSaid.contains(said))
        return true;
    // The engine's words said again with more after them (how many records
    // could not be read) stand for the words alone, and those alone add
    // nothing to them.
    for (const QString &earlier : std::as_const(m_readErrorsSaid))
        if (earlier.startsWith(said + u':'))
            return true;
    m_readErrorsSaid.insert(said);
    m_readErrorPending.removeIf([&](const QString &p) { return said.startsWith(p + u':'); });
    m_readErrorPending << said;
    scheduleReadErrorReport();
    return true;
}

void dvw::scheduleReadErrorReport(bool fetchEnded) {
    // While the keys are read, what fails is said with what their end says:
    // once a refresh.
    if (m_readErrorQueued || m_readErrorPending.isEmpty() ||
        (!fetchEnded && mrec && (mrec->State() & ado::adStateFetching)))
        return;
    m_readErrorQueued = true;
    // Out of the paint or the event that met the failure.
    QTimer::singleShot(0, this, [this] { reportReadError(); });
}

void dvw::reportReadError() {
    m_readErrorQueued = false;
    const QStringList pending = std::exchange(m_readErrorPending, {});
    if (pending.isEmpty())
        return;
    const vb::ErrInfo before = vb::Err().info();
    const QString title =
        basZebGrid::ReportCaption(Subject({}).window, basLocale::LoadLocalString(2745));
    forms::MsgBox(pending.join(QStringLiteral("\n\n")), forms::vbCritical, title);
    vb::Err().set(before);
}

void dvw::disconnectRecordsetEvents() {
    if (!m_eventSource) {
        m_recordsetHandlers.clear();
        return;
    }
    auto &rs = *m_eventSource;
    if (m_recordsetHandlers.size() == 4) {
        rs.FetchComplete.disconnect(m_recordsetHandlers[0]);
        rs.FetchProgress.disconnect(m_recordsetHandlers[1]);
        rs.MoveComplete.disconnect(m_recordsetHandlers[2]);
        rs.WillMove.disconnect(m_recordsetHandlers[3]);
    }
    m_recordsetHandlers.clear();
    m_eventSource.reset();
}

} // namespace CorvaneVm2
