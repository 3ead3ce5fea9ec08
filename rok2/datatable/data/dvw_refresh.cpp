// Opening the record source, attaching any recordset to the control, and
// following a key with Sync.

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
#include "rok2/foundation/baslocale.h"
#include "rok2/foundation/baszebgrid.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <cmath>
#include <optional>

namespace CorvaneVm2 {

namespace {

constexpr std::int32_t errNoConnection = std::int32_t(0x80040208u);
constexpr std::int32_t errCannotOpen = std::int32_t(0x80040209u);
constexpr std::int32_t errNoBookmarks = std::int32_t(0x8004020Au);
const QString crlf = QStringLiteral("\r\n");

// While a sorted or filtered source opens, the engine may scan the whole
// table before it gives a first row: the open runs in the background and
// the program goes on. Meanwhile Escape in the data table's window cancels
// the open, and a window that holds the data table closes only once the
// open has ended (it is cancelled first), so that nothing the open still
// uses goes from under it.
class BackgroundOpen : public QObject {
public:
    BackgroundOpen(QWidget *table, ado::ConnectionPtr connection)
        : m_table(table), m_connection(std::move(connection)) {
        // A table whose window is not shown (opened hidden, for a lookup)
        // takes Escape only in the window the user asked from.
        if (!table->window()->isVisible())
            m_asking = QApplication::activeWindow();
        qApp->installEventFilter(this);
    }
    ~BackgroundOpen() override {
        qApp->removeEventFilter(this);
        for (const QPointer<QWidget> &w : m_closeAfter)
            if (w)
                QTimer::singleShot(0, w, [w] {
                    if (w)
                        w->close();
                });
    }
    bool cancelled() const { return m_cancelled; }
    bool closing() const { return !m_closeAfter.empty(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !m_table)
            return false;
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            // In the table's window, or in a dialog of it (the filter's). A
            // window not shown (a table window opened hidden, for a lookup)
            // has only the busy pointer to tell of its open: Escape in the
            // window the user asked from cancels it, and no other window or
            // dialog loses its Escape.
            if (static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape)
                return false;
            if (m_table->window()->isVisible() ? !holds(m_table->window(), widget)
                                               : (!m_asking || widget->window() != m_asking))
                return false;
            if (event->type() == QEvent::KeyPress)
                cancel();
            event->accept();
            return true;
        case QEvent::Close:
            if (!holds(widget, m_table))
                return false;
            cancel();
            m_closeAfter.emplace_back(widget);
            event->ignore();
            return true;
        default:
            return false;
        }
    }

private:
    // outer is inner or one of its parents, across windows.
    static bool holds(const QWidget *outer, const QWidget *inner) {
        for (const QWidget *w = inner; w; w = w->parentWidget())
            if (w == outer)
                return true;
        return false;
    }
    void cancel() {
        m_cancelled = true;
        m_connection->Cancel();
    }

    QPointer<QWidget> m_table;
    QPointer<QWidget> m_asking;
    ado::ConnectionPtr m_connection;
    std::vector<QPointer<QWidget>> m_closeAfter;
    bool m_cancelled = false;
};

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

void dvw::Refresh(std::int32_t mode) {
    if ((mode == WithRecordSource || mode == DataOfRow) && !mfOpeningInBackground)
        requireIdleConnection();
    const bool editorWasActive = CellEditorActive();
    if (mode != Redraw)
        vb::resumeNext([&] { CancelEdit(); });
    if (mode == WithRecordSource) {
        const QPointer<dvw> self(this);
        requery(); // raises what must reach the caller
        // Its window closed while the open ran: nothing of it is left to show.
        if (!self || m_released) {
            vb::Err().Clear();
            return;
        }
    } else if (mode == 3) {
        vb::resumeNext([&] {
            if (!Dirty()) {
                RefreshDisplayValues();
                if (CellEditorActive() && mActiveColumn)
                    SwitchCellEditor(true);
            }
            FillGrid(false);
        });
    } else if (mode == Redraw) {
        if (height() > 0 && width() > 0)
            update();
        else
            repaint();
    }
    if (mode != Redraw) {
        vb::resumeNext([&] {
            if (TryEditMode() == ado::adEditNone && mode == DataOfRow)
                RefreshRow();
        });
        vb::resumeNext([&] {
            for (const ColumnPtr &c : mColumns->NewEnum())
                c->CloseForeignRecordset();
        });
    }
    vb::resumeNext([&] {
        if (!mrec || !(mrec->State() & ado::adStateFetching))
            AnimateRefreshButton(0);
    });
    vb::Err().Clear();
    SwitchCellEditor(editorWasActive);
}

void dvw::requery() {
    // The open under way shows the rows asked for.
    if (mfOpeningInBackground)
        return;
    const bool editorWasActive = CellEditorActive();
    AnimateRefreshButton(1);
    // What cannot be read is said again after a refresh.
    m_readErrorsSaid.clear();
    mvarRecordCount = vb::Variant();
    mfRequeryReported = false;

    // The window may close while an open runs in the background: the table
    // is then released (its connection and recordset let go) and may be
    // gone by the time the open returns.
    const QPointer<dvw> table(this);
    auto released = [&] { return !table || m_released; };
    auto restore = [&](int pointer) {
        forms::Screen().setMousePointer(pointer);
        if (released())
            return;
        SwitchCellEditor(editorWasActive);
        AnimateRefreshButton(0);
    };
    // The errors of an open the user stopped are no news; the connection
    // is held here, as the table lets go of its own when it is released.
    const ado::ConnectionPtr connection = mConnection;
    auto forgetErrors = [&] {
        if (connection)
            vb::resumeNext([&] { connection->Errors()->Clear(); });
        vb::Err().Clear();
    };

    bool cancel = false;
    BeforeRequery.raise(cancel);
    std::optional<vb::VbError> failure;
    if (!cancel) {
        mfKeepRecordCount = !mvarRecordCount.isEmpty();
        SaveRestoreView(0);
        mintLeftGridRow = 0;
        const int pointer = forms::Screen().MousePointer();
        forms::Screen().setMousePointer(11); // hourglass
        const QString oldSource = sourceOf(mrec);

        if (!mConnection && mrec) {
            // The clone way: the recordset filters and sorts itself.
            RecordsetPtr clone = mrec->Clone(ado::adLockUnspecified);
            clone->setFilter(mstrFilter.isEmpty() ? vb::Variant(std::int32_t(0))
                                                  : vb::Variant(mstrFilter));
            clone->setSort(mstrOrderBy);
            try {
                AttachRecordset(clone, false);
            } catch (const vb::VbError &e) {
                failure = e;
            }
        } else if (mstrRecordSource == oldSource && (mrec || mstrRecordSource.isEmpty())) {
            if (mrec) {
                vb::resumeNext([&] {
                    if (mrec->State() & ado::adStateFetching)
                        mrec->Cancel();
                });
                vb::resumeNext([&] { CancelEdit(); });
                vb::resumeNext([&] {
                    if (mrecNav) {
                        mrecNav->Cancel();
                        mrecNav->Close();
                    }
                });
                mrecNav.reset();
                vb::resumeNext([&] { mColumns->UnbindColumns(); });
                vb::Err().Clear();
                const bool background =
                    mConnection &&
                    (mfOpenInBackground || !mstrOrderBy.isEmpty() || !mstrFilter.isEmpty());
                std::optional<BackgroundOpen> inBackground;
                if (background) {
                    inBackground.emplace(this, mConnection);
                    mfOpeningInBackground = true;
                }
                const RecordsetPtr requeried = mrec;
                // A recordset that a refresh failed to open before is closed
                // already; one closed by the requery itself was closed under it.
                const bool openBefore = requeried->State() != ado::adStateClosed;
                QString description;
                const bool requeriedOk = vb::resumeNext([&] {
                    try {
                        requeried->Requery(ado::adAsyncFetch |
                                           (background ? ado::adAsyncExecute : 0));
                    } catch (const vb::VbError &e) {
                        description = e.description();
                        throw;
                    }
                });
                if (!table) {
                    forms::Screen().setMousePointer(pointer);
                    return;
                }
                mfOpeningInBackground = false;
                if (released() || (!requeriedOk && inBackground && inBackground->closing())) {
                    // Closed by the user: the cancel is no error to report.
                    vb::Err().Clear();
                    forgetErrors();
                    restore(pointer);
                    return;
                }
                if (!requeriedOk && requeried->State() != ado::adStateClosed &&
                    (vb::Err().Number() == ado::adErrOperationCancelled ||
                     vb::Err().Number() == ado::adErrStillExecuting)) {
                    // Cancelled (or refused: another window's work holds the
                    // connection): the recordset kept the rows it had, and the
                    // table shows them again where it was; said once.
                    const std::int32_t number = vb::Err().Number();
                    vb::Err().Clear();
                    forgetErrors();
                    try {
                        AttachRecordset(mrec, false);
                    } catch (const vb::VbError &) {
                    }
                    vb::Err().Clear();
                    SaveRestoreView(1);
                    restore(pointer);
                    vb::raiseError(number,
                                   basLocale::LoadLocalString(
                                       number == ado::adErrStillExecuting ? 2746 : 2747),
                                   basZebGrid::ProductName());
                }
                if (inBackground && inBackground->closing()) {
                    restore(pointer);
                    return;
                }
                if (!requeriedOk && openBefore && requeried->State() == ado::adStateClosed) {
                    // Closed under the requery (its connection went): nothing
                    // to open again.
                    vb::Err().Clear();
                    restore(pointer);
                    raiseLibraryError(errCannotOpen, basLocale::LoadLocalString(2701) + crlf +
                                                         oldSource + crlf + crlf + description);
                }
                if (!requeriedOk) {
                    vb::Err().Clear();
                    if (ado::ConnectionPtr active = mrec->activeConnection()) {
                        // A recordset that a refresh failed to open before
                        // is closed already: it is opened anew all the same.
                        if (!vb::resumeNext([&] {
                                if (mrec->State() != ado::adStateClosed)
                                    mrec->Close();
                                mrec->Open(mrec->Source(), vb::Variant(active),
                                           ado::adOpenUnspecified, ado::adLockUnspecified,
                                           ado::adAsyncFetch);
                            })) {
                            const QString reason = vb::Err().Description();
                            vb::Err().Clear();
                            restore(pointer);
                            raiseLibraryError(
                                errCannotOpen,
                                basLocale::LoadLocalString(2701) + crlf + oldSource +
                                    (reason.isEmpty() ? QString() : crlf + crlf + reason));
                        }
                    }
                }
                try {
                    AttachRecordset(mrec, false);
                } catch (const vb::VbError &e) {
                    failure = e;
                }
            }
        } else if (!mConnection) {
            restore(pointer);
            raiseLibraryError(errNoConnection, basLocale::LoadLocalString(2702));
        } else {
            RecordsetPtr rs = ado::Recordset::create();
            if (!mrec) {
                rs->setLockType(ado::adLockOptimistic);
                rs->setCursorType(ado::adOpenKeyset);
            } else {
                rs->setLockType(mrec->LockType());
                rs->setCursorType(mrec->CursorType());
            }
            // The rows shown stay until the new ones are there: a cancelled or
            // failed open leaves the table as it was, its filter and order too.
            const bool keptShown = mrec && mrec->State() != ado::adStateClosed;
            if (!keptShown) {
                disconnectRecordsetEvents();
                mrec.reset();
            }
            const bool background =
                mfOpenInBackground || !mstrOrderBy.isEmpty() || !mstrFilter.isEmpty();
            std::optional<BackgroundOpen> inBackground;
            if (background) {
                inBackground.emplace(this, mConnection);
                mfOpeningInBackground = true;
            }
            const int options = ado::adAsyncFetch | (background ? ado::adAsyncExecute : 0);
            auto open = [&] {
                rs->Open(mstrRecordSource, vb::Variant(mConnection), ado::adOpenUnspecified,
                         ado::adLockUnspecified, options);
                // The table went while the open ran: nothing more of it.
                if (!table)
                    vb::raiseError(errCannotOpen, QString());
            };
            // The window closes once the open has ended, the table gone with it.
            auto ended = [&] {
                if (!table)
                    return false;
                mfOpeningInBackground = false;
                return !(inBackground && inBackground->closing());
            };
            QString description;
            std::int32_t failedWith = 0;
            try {
                open();
                // Binary fields get their text form as an extra field.
                QString additions;
                for (const ado::FieldPtr &f : *rs->Fields())
                    if (f->Type() == ado::adVarBinary && !(f->Attributes() & ado::adFldRowVersion))
                        additions += QStringLiteral(", ") + f->Name() +
                                     QStringLiteral(".ToString() _$") + f->Name();
                if (!additions.isEmpty()) {
                    const QString plain = mstrSqlSelect;
                    setSqlSelect(mstrSqlSelect + additions);
                    rs->Close();
                    try {
                        open();
                    } catch (const vb::VbError &) {
                        // Engines that have no text form of binary values
                        // refuse the extra fields: the table opens without
                        // them rather than not at all.
                        vb::Err().Clear();
                        setSqlSelect(plain);
                        open();
                    }
                }
                auto bookmarkable = [&] {
                    ado::PropertyPtr p = rs->Properties()->find(QStringLiteral("Bookmarkable"));
                    return p && p->Value().isNumeric() && vb::CBool(p->Value());
                };
                if (!bookmarkable() && rs->CursorLocation() == ado::adUseServer) {
                    rs->Close();
                    vb::Err().Clear();
                    rs->setCursorLocation(ado::adUseClient);
                    open();
                }
                if (!bookmarkable())
                    vb::raiseError(errNoBookmarks,
                                   basLocale::LoadLocalString(2703) + crlf + mstrRecordSource);
            } catch (const vb::VbError &e) {
                description = e.description();
                failedWith = e.number();
                vb::Err().Clear();
                if (!ended() || released()) {
                    // Closed by the user: the cancel is no error to report.
                    vb::Err().Clear();
                    forgetErrors();
                    restore(pointer);
                    return;
                }
                // Cancelled (Escape), or refused: the table shows what it
                // showed, under the filter and order it had, and says so once.
                if (keptShown && mrec && mrec->State() != ado::adStateClosed) {
                    setFilter(mstrOpenedFilter);
                    setOrderBy(mstrOpenedOrderBy);
                }
                restore(pointer);
                if (failedWith == ado::adErrOperationCancelled ||
                    failedWith == ado::adErrStillExecuting) {
                    forgetErrors();
                    vb::raiseError(failedWith,
                                   basLocale::LoadLocalString(
                                       failedWith == ado::adErrStillExecuting ? 2746 : 2747),
                                   basZebGrid::ProductName());
                }
                raiseLibraryError(errCannotOpen, basLocale::LoadLocalString(2701) + crlf +
                                                     mstrRecordSource + crlf + crlf + description);
            }
            if (!ended() || released()) {
                vb::resumeNext([&] { rs->Close(); });
                vb::Err().Clear();
                restore(pointer);
                return;
            }
            try {
                AttachRecordset(rs, false);
            } catch (const vb::VbError &e) {
                failure = e;
            }
        }
        if (!failure && sourceOf(mrec) == oldSource)
            SaveRestoreView(1);
        forms::Screen().setMousePointer(pointer);
    }
    if (!mfRequeryReported) {
        bool ok = !failure;
        AfterRequery.raise(ok);
    }
    SwitchCellEditor(true);
    vb::resumeNext([&] {
        if (!mrec || !(mrec->State() & ado::adStateFetching))
            AnimateRefreshButton(0);
    });
    if (failure) {
        SwitchCellEditor(editorWasActive);
        throw *failure;
    }
    if (!cancel) {
        mstrOpenedFilter = mstrFilter;
        mstrOpenedOrderBy = mstrOrderBy;
    }
    SetDataLocked(false);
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
    QTimer::singleShot(0, this, [this, attached = std::weak_ptr<ado::Recordset>(mrec)] {
        if (!mrec || attached.lock() != mrec)
            return;
        const vb::ErrInfo before = vb::Err().info();
        vb::resumeNext([&] {
            ColumnDescriptions descriptions(mrec->activeConnection());
            for (const ColumnPtr &c : mColumns->NewEnum())
                c->LoadSchemaInfo(&descriptions);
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
