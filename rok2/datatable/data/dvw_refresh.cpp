// Attaching a recordset to the control, its columns from the fields, and
// following a key with Sync (the refresh from the record source is in
// dvw_requery.cpp).

#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/property.h"
#include "platform/ado/recordset.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/screen.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/bassqlsupport.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columndescriptions.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/datatable/data/refreshrun_p.h"
#include "rok2/foundation/baslocale.h"
#include "rok2/foundation/baszebgrid.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTimer>

#include <cmath>
#include <optional>
#include <utility>

namespace CorvaneVm2 {

namespace {

constexpr std::int32_t errCannotOpen = std::int32_t(0x80040209u);
const QString crlf = QStringLiteral("\r\n");

QString sourceOf(const RecordsetPtr &rs) {
    if (!rs)
        return QString();
    const vb::Variant source = rs->Source();
    return source.isString() ? source.stringRef() : QString();
}

[[noreturn]] void raiseLibraryError(std::int32_t number, const QString &description) {
    vb::raiseError(number, description, basZebGrid::ProductName());
}

} // namespace

void dvw::setConnection(const ado::ConnectionPtr &connection) {
    if (connection == mConnection)
        return;
    mConnection = connection;
    // The editor and any edit belong to the recordset that goes.
    vb::resumeNext([&] { CancelEdit(); });
    vb::Err().Clear();
    disconnectRecordsetEvents();
    mrec.reset();
}

void dvw::setRecordset(const RecordsetPtr &recordset) {
    AttachRecordset(recordset, true);
}

void dvw::requireIdleConnection() const {
    // Work of another window runs on the connection in the background:
    // nothing of the table changes (an edit stays as typed), and the caller
    // hears why at once instead of the program waiting for that work.
    if (mConnection && mConnection->refusesCalls())
        vb::raiseError(ado::adErrStillExecuting, basLocale::LoadLocalString(2746),
                       basZebGrid::ProductName());
}

void dvw::AttachRecordset(RecordsetPtr recordset, bool fromProperty) {
    vb::resumeNext([&] { CancelEdit(); });
    if (mfKeepRecordCount)
        mfKeepRecordCount = false;
    else
        mvarRecordCount = vb::Variant();
    mfLoading = true;

    if (recordset) {
        vb::resumeNext([&] { recordset->setCacheSize(1); });
        if (recordset->State() == ado::adStateClosed) {
            const QString source = sourceOf(recordset);
            bool opened = true;
            if (!source.isEmpty() && !recordset->activeConnection()) {
                RecordsetPtr fresh = ado::Recordset::create();
                opened = vb::resumeNext([&] {
                    fresh->Open(source, vb::Variant(mConnection), recordset->CursorType(),
                                recordset->LockType(), ado::adAsyncFetch);
                });
                if (opened)
                    recordset = fresh;
            } else {
                opened = vb::resumeNext([&] {
                    recordset->Open(vb::Variant::missing(), vb::Variant::missing(),
                                    ado::adOpenUnspecified, ado::adLockUnspecified,
                                    ado::adAsyncFetch);
                });
            }
            if (!opened) {
                vb::Err().Clear();
                disconnectRecordsetEvents();
                mrec = recordset;
                mConnection = recordset->activeConnection();
                mfLoading = false;
                if (fromProperty)
                    vb::resumeNext([&] { setRecordSource(source); });
                vb::Err().Clear();
                raiseLibraryError(errCannotOpen, basLocale::LoadLocalString(2701) + crlf + source);
            }
        }
    }

    disconnectRecordsetEvents();
    mrec = recordset;
    connectRecordsetEvents();
    vb::resumeNext([&] {
        if (mrec)
            mrec->Properties()->Item(vb::Variant(QStringLiteral("Update Resync")))->setValue(15);
    });
    vb::resumeNext([&] {
        if (mrec && mrec->State() != ado::adStateClosed)
            mConnection = mrec->activeConnection();
    });
    if (fromProperty && mrec)
        vb::resumeNext([&] { setRecordSource(sourceOf(mrec)); });
    if (mrec) {
        // The range starts again; the value it clamps is no scroll of the
        // user's (the columns are not bound yet).
        const bool byCode = mfScrollByCode;
        mfScrollByCode = true;
        vsc->setMaximum(1);
        mfScrollByCode = byCode;
        mfGridBusy = true;
        mfLoading = true;
    } else {
        mfGridBusy = false;
        mfLoading = false;
    }
    mrecNav.reset();
    mfControlsBound = false;
    if (mfDisplayAll)
        vb::resumeNext([&] { columnsFromFields(); });
    vb::resumeNext([&] {
        if (mrec) {
            mrecNav = mrec->Clone(ado::adLockReadOnly);
            // A clone starts unfiltered and unsorted; setting the defaults
            // again would wait for the whole fetch.
            const vb::Variant filter = mrec->Filter();
            if (!(filter.isNumeric() && vb::CLng(filter) == ado::adFilterNone))
                mrecNav->setFilter(filter);
            if (!mrec->Sort().isEmpty())
                mrecNav->setSort(mrec->Sort());
        }
    });
    vb::resumeNext([&] {
        fgd1->setRows(1);
        fgd1->setTextMatrix(0, 0, QString());
    });
    std::fill(malngRowMarks.begin(), malngRowMarks.end(), 0);
    vb::resumeNext([&] {
        for (const ColumnPtr &c : mColumns->NewEnum())
            c->BindFields(mrec, mrecNav);
    });
    mfLoading = false;
    mfNewRowCounted = false;
    vb::resumeNext([&] {
        if (mrec && !mrec->BOF())
            mrec->MoveFirst();
    });
    if (!mfControlsBound)
        vb::resumeNext([&] { BindFormControls(); });
    bool ok = true;
    AfterRequery.raise(ok);
    mfRequeryReported = true;
    if (mfPainted)
        vb::resumeNext([&] { FinishAttach(); });
    vb::Err().Clear();
}

void dvw::fitCaption(Column &column) {
    // A column made for a field starts at the standard width; with the
    // grid's font a longer caption would show cut, so the column grows to
    // show it whole (text margins and the grid line included).
    const int pixels = QFontMetrics(fgd1->font()).horizontalAdvance(column.Caption()) + 2 * 2 + 2;
    const auto twips = std::int32_t(std::ceil(pixels * forms::Screen().TwipsPerPixelX()));
    if (twips > column.Width())
        column.fitWidth(twips);
}

void dvw::FitColumnsToValues() {
    // The columns made for the fields open wide enough for the values of the
    // first window of records, up to a width that leaves room for the other
    // columns; a value still wider shows cut visibly. Once fitted, a column
    // keeps its width: the user's and the host's widths are never undone.
    constexpr std::int32_t MaxFitTwips = 3600;
    const QFontMetrics metrics(fgd1->font());
    const double twipsPerPixel = forms::Screen().TwipsPerPixelX();
    for (const ColumnPtr &c : mColumns->NewEnum()) {
        if (!c->FitsToValues())
            continue;
        c->setFitsToValues(false);
        const int col = c->Index();
        if (!c->Visible() || col < 1 || col >= fgd1->Cols() || c->IsCheckBoxColumn())
            continue;
        int widest = 0;
        for (int r = fgd1->FixedRows(); r < fgd1->Rows(); ++r)
            widest = std::max(widest, metrics.horizontalAdvance(fgd1->TextMatrix(r, col)));
        // The text margins on both sides and the grid line.
        const auto twips =
            std::min(MaxFitTwips, std::int32_t(std::ceil((widest + 2 * 2 + 2) * twipsPerPixel)));
        if (twips > c->Width())
            c->fitWidth(twips);
    }
}

void dvw::columnsFromFields() {
    std::int32_t n = mintDesignedColumns + 1;
    if (mrec) {
        int ordinal = -1;
        for (const ado::FieldPtr &field : *mrec->Fields()) {
            ++ordinal;
            const QString name = field->Name();
            if (mColumns->Exists(name) && mColumns->Item(name)->Index() <= mintDesignedColumns)
                continue;
            if (name.startsWith(QLatin1String("_$"))) {
                vb::resumeNext([&] {
                    ColumnPtr target = mColumns->Item(name.mid(2));
                    target->setDisplayFieldName(name);
                    target->setReadOnly(true);
                });
                continue;
            }
            const bool made = !mColumns->Exists(n);
            if (made) {
                ColumnPtr fresh = std::make_shared<Column>();
                mColumns->Add(fresh, {}, name);
                fresh->setWidth(-1);
            }
            ColumnPtr column = mColumns->Item(n);
            column->setFieldName(name);
            column->setFieldOrdinal(ordinal);
            column->setCaption(QString());
            column->setDisplayFieldName(QString());
            if (made) {
                vb::resumeNext([&] { fitCaption(*column); });
                column->setFitsToValues(true);
            }
            ++n;
        }
    }
    while (mColumns->Count() >= n)
        mColumns->Remove(n);
}

void dvw::FinishAttach() {
    if (!mrec)
        return;
    vb::resumeNext([&] {
        for (const ColumnPtr &c : mColumns->NewEnum())
            c->LoadAlignment();
    });
    // The columns' descriptions are only tool tips, and reading them costs
    // a schema rowset per table: they come once the rows are shown (or when
    // a tool tip is asked for before that).
    // A refresh that ran in the background read them in its job already;
    // one that did not get to them (stopped, or refused and showing the
    // rows it had again) leaves them to be read when a tool tip is asked
    // for, as reading them here could wait for a server that does not
    // answer.
    std::shared_ptr<ColumnDescriptions> read;
    if (m_readDescriptionsOf.lock() == mrec)
        read = std::exchange(m_readDescriptions, nullptr);
    m_readDescriptionsOf.reset();
    if (!read && m_refresh && m_refresh->background())
        read = std::make_shared<ColumnDescriptions>(nullptr);
    QTimer::singleShot(0, this, [this, attached = std::weak_ptr<ado::Recordset>(mrec), read] {
        if (!mrec || attached.lock() != mrec)
            return;
        const vb::ErrInfo before = vb::Err().info();
        vb::resumeNext([&] {
            std::optional<ColumnDescriptions> here;
            ColumnDescriptions &descriptions =
                read ? *read : here.emplace(mrec->activeConnection());
            for (const ColumnPtr &c : mColumns->NewEnum())
                c->LoadSchemaInfo(&descriptions, !read);
        });
        vb::Err().set(before);
    });
    vb::resumeNext([&] { StartGrid(); });
    vb::resumeNext([&] { ComputeVisibleLines(); });
    mlngTopPosition = 1;
    mfScrollByCode = true;
    vb::resumeNext([&] { vsc->setValue(1); });
    mfScrollByCode = false;
    vb::resumeNext([&] { setRecordCount(RecordCount()); });
    vb::resumeNext([&] { SetDataLocked(false); });
    vb::resumeNext([&] { RefreshDisplayValues(); });
    mintCurrentGridRow = -1;
    vb::resumeNext([&] { FillGrid(true); });
    vb::resumeNext([&] { FitColumnsToValues(); });
    vb::resumeNext([&] { ShowCurrentRecord(); });
    vb::resumeNext([&] { PushControls(); });
    PropertyChanged(QStringLiteral("Recordset"));
    vb::Err().Clear();
}

void dvw::Sync(const vb::Variant &id, const QString &strColumn) {
    bool dirty = false;
    vb::resumeNext([&] { dirty = Dirty(); });
    if (dirty) {
        QApplication::beep();
        vb::Err().Clear();
        return;
    }
    vb::resumeNext([&] { SwitchCellEditor(false); });
    if (!id.isMissing() && mrec)
        vb::resumeNext([&] {
            mrec->Find(basSqlSupport::BuildEqualsCondition(strColumn, id, QString()), 0,
                       ado::adSearchForward, vb::Variant(std::int32_t(ado::adBookmarkFirst)));
        });
    vb::resumeNext([&] { ShowCurrentRecord(); });
    vb::resumeNext([&] {
        if (QWidget *top = window())
            top->show();
    });
    vb::Err().Clear();
}

} // namespace CorvaneVm2
