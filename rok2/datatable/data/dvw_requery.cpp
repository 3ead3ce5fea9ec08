// Refreshing the data table from its record source: one user action from
// its start to its end. A source that may be slow to give its first rows (a
// sorted or filtered one, or any with OpenInBackground) is read by jobs of
// the connection, each step ending in the next on the window's thread, so
// that the window repaints and answers meanwhile; the table's state is set
// once the step has ended.

#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/property.h"
#include "platform/ado/recordset.h"
#include "platform/forms/screen.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columndescriptions.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/datatable/data/refreshrun_p.h"
#include "rok2/foundation/baslocale.h"
#include "rok2/foundation/baszebgrid.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <limits>

namespace CorvaneVm2 {

namespace {

constexpr std::int32_t refreshErrNoConnection = std::int32_t(0x80040208u);
constexpr std::int32_t refreshErrCannotOpen = std::int32_t(0x80040209u);
constexpr std::int32_t refreshErrNoBookmarks = std::int32_t(0x8004020Au);
const QString refreshLineBreak = QStringLiteral("\r\n");

QString requerySourceOf(const RecordsetPtr &rs) {
    if (!rs)
        return QString();
    const vb::Variant source = rs->Source();
    return source.isString() ? source.stringRef() : QString();
}

vb::ErrInfo refreshErrorOf(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const vb::VbError &e) {
        return e.info();
    } catch (const std::exception &e) {
        return vb::ErrInfo{std::int32_t(0x80004005u), QString::fromLocal8Bit(e.what()), {}, {}, 0};
    } catch (...) {
        return vb::ErrInfo{std::int32_t(0x80004005u), QString(), {}, {}, 0};
    }
}

std::exception_ptr refreshCancelled() {
    return std::make_exception_ptr(vb::VbError(
        vb::ErrInfo{ado::adErrOperationCancelled, basLocale::LoadLocalString(2747), {}, {}, 0}));
}

bool isBookmarkable(const RecordsetPtr &rs) {
    bool bookmarkable = false;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        ado::PropertyPtr p = rs->Properties()->find(QStringLiteral("Bookmarkable"));
        bookmarkable = p && p->Value().isNumeric() && vb::CBool(p->Value());
    });
    vb::Err().set(before);
    return bookmarkable;
}

} // namespace

void dvw::Refresh(std::int32_t mode) {
    if (mode == WithRecordSource) {
        // Ended at once (no job was needed): raised to the caller as it
        // always was. Ended later: the host hears it (RefreshEnded).
        struct End {
            bool ended = false;
            bool later = false;
            vb::ErrInfo failure;
        };
        const auto end = std::make_shared<End>();
        const QPointer<dvw> self(this);
        RefreshThen([end, self](const vb::ErrInfo &failure) {
            if (!end->later) {
                end->ended = true;
                end->failure = failure;
                return;
            }
            if (!self)
                return;
            std::int32_t number = failure.number;
            QString description = failure.description;
            self->RefreshEnded.raise(number, description);
        });
        if (!end->ended) {
            end->later = true;
            return;
        }
        if (end->failure.number != 0)
            vb::raiseError(end->failure.number, end->failure.description, end->failure.source);
        return;
    }
    if (mode == DataOfRow && !Refreshing())
        requireIdleConnection();
    const bool editorWasActive = CellEditorActive();
    if (mode != Redraw)
        vb::resumeNext([&] { CancelEdit(); });
    if (mode == 3) {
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

void dvw::RefreshThen(RefreshDone then) {
    // The open under way shows the rows asked for.
    if (Refreshing()) {
        if (then)
            then({});
        return;
    }
    if (mfReadsAllRows && !std::exchange(m_refreshDequeued, false) && mConnection &&
        mConnection->OverNetwork()) {
        queueRefresh(std::move(then));
        return;
    }
    try {
        requireIdleConnection();
    } catch (const vb::VbError &e) {
        vb::Err().Clear();
        if (then)
            then(e.info());
        return;
    }
    const bool editorWasActive = CellEditorActive();
    vb::resumeNext([&] { CancelEdit(); });
    const QPointer<dvw> self(this);
    requery([self, editorWasActive, then = std::move(then)](const vb::ErrInfo &failure) {
        if (!self)
            return;
        dvw &table = *self;
        if (table.m_released) {
            // Its window closed while the open ran: nothing of it is left
            // to show, and the cancel is no news.
            vb::Err().Clear();
            if (then)
                then({});
            return;
        }
        if (failure.number == 0) {
            vb::resumeNext([&] {
                for (const ColumnPtr &c : table.mColumns->NewEnum())
                    c->CloseForeignRecordset();
            });
            vb::resumeNext([&] {
                if (!table.mrec || !(table.mrec->State() & ado::adStateFetching))
                    table.AnimateRefreshButton(0);
            });
            vb::Err().Clear();
            table.SwitchCellEditor(editorWasActive);
        }
        if (then)
            then(failure);
    });
}

void dvw::refreshAndReport(bool mayConnectAgain) {
    const QPointer<dvw> self(this);
    RefreshThen([self, mayConnectAgain](const vb::ErrInfo &failure) {
        if (!self || self->m_released)
            return;
        dvw &table = *self;
        forms::Screen().setMousePointer(0);
        if (failure.number == 0)
            return;
        const QString subject = basLocale::LoadLocalString(2738);
        if (mayConnectAgain && table.mConnection && table.mConnection->IsLost()) {
            // The server went away meanwhile: once it is back the refresh
            // is tried again on a new connection.
            vb::Err().Clear();
            vb::resumeNext([&] { table.mConnection->Errors()->Clear(); });
            // A server that stopped answering is said plainly first.
            const QString givenUp = ado::Connection::givenUpText();
            const bool wasGivenUp =
                failure.description.contains(givenUp) || table.mConnection->IsGivenUp();
            table.connectAgainThen(2743, 2744, 2791, subject, wasGivenUp ? givenUp : QString(),
                                   [self](bool connected) {
                                       forms::Screen().setMousePointer(0);
                                       if (connected && self && !self->m_released)
                                           self->refreshAndReport(false);
                                   });
            return;
        }
        vb::Err().set(failure);
        vb::resumeNext(
            [&] { basZebGrid::ShowErrorAbout(table.mConnection, 0, table.Subject(subject)); });
        vb::Err().Clear();
    });
}

void dvw::requery(RefreshDone then) {
    const auto run = std::make_shared<RefreshRun>(this, std::move(then));
    run->editorWasActive = CellEditorActive();
    run->pointer = forms::Screen().MousePointer();
    run->connection = mConnection;
    m_refresh = run;
    AnimateRefreshButton(1);
    // What cannot be read is said again after a refresh.
    m_readErrorsSaid.clear();
    mvarRecordCount = vb::Variant();
    mfRequeryReported = false;

    bool cancel = false;
    BeforeRequery.raise(cancel);
    if (cancel) {
        finishRequery(std::nullopt, true);
        return;
    }
    mfKeepRecordCount = !mvarRecordCount.isEmpty();
    SaveRestoreView(0);
    mintLeftGridRow = 0;
    run->pointer = forms::Screen().MousePointer();
    forms::Screen().setMousePointer(11); // hourglass
    run->oldSource = requerySourceOf(mrec);

    if (!mConnection && mrec) {
        // The clone way: the recordset filters and sorts itself.
        std::optional<vb::ErrInfo> failure;
        try {
            RecordsetPtr clone = mrec->Clone(ado::adLockUnspecified);
            clone->setFilter(mstrFilter.isEmpty() ? vb::Variant(std::int32_t(0))
                                                  : vb::Variant(mstrFilter));
            clone->setSort(mstrOrderBy);
            AttachRecordset(clone, false);
        } catch (const vb::VbError &e) {
            failure = e.info();
        }
        finishRequery(failure, false);
        return;
    }
    if (mstrRecordSource == run->oldSource && (mrec || mstrRecordSource.isEmpty())) {
        if (!mrec) {
            finishRequery(std::nullopt, false);
            return;
        }
        requerySameSource();
        return;
    }
    if (!mConnection) {
        restoreAfterRefresh();
        failRefresh(refreshErrNoConnection, basLocale::LoadLocalString(2702));
        return;
    }
    RecordsetPtr rs = ado::Recordset::create();
    if (!mrec) {
        rs->setLockType(ado::adLockOptimistic);
        rs->setCursorType(ado::adOpenKeyset);
    } else {
        rs->setLockType(mrec->LockType());
        rs->setCursorType(mrec->CursorType());
    }
    openNewSource(rs);
}

void dvw::refreshStep(
    const std::function<ado::JobPtr(std::function<void(std::exception_ptr)>)> &job,
    const std::function<void()> &here, std::function<void(std::exception_ptr)> next) {
    if (!m_refresh || !m_refresh->background()) {
        std::exception_ptr error;
        try {
            here();
        } catch (...) {
            error = std::current_exception();
        }
        next(error);
        return;
    }
    // One cancel for the whole refresh: a step after it does not start.
    if (m_refresh->cancelled()) {
        next(refreshCancelled());
        return;
    }
    const std::weak_ptr<RefreshRun> run = m_refresh;
    try {
        ado::JobPtr started = job([run, next](std::exception_ptr error) {
            if (const auto r = run.lock())
                r->setJob(nullptr);
            next(std::move(error));
        });
        m_refresh->setJob(std::move(started));
    } catch (...) {
        next(std::current_exception());
    }
}

ado::Reach dvw::shownReach(bool viewShownAgain) const {
    // What the continuation shows reads nothing on the window's thread: the
    // first records (the table attaches at its first record) and, when the
    // view is shown again where it was, the keys down to it and its rows.
    ado::Reach reach;
    if (mfReadsAllRows) {
        // A lookup searches them all from the first: each one is read in
        // the refresh's work, and no search reads any on the window's thread.
        constexpr auto all = std::size_t(std::numeric_limits<std::int32_t>::max());
        reach.upTo = all;
        reach.shown = all;
        return reach;
    }
    const std::size_t lines = std::size_t(std::max<std::int32_t>(0, m_visibleLines)) + 2;
    reach.shown = lines;
    if (viewShownAgain && !m_savedView[3].isEmpty()) {
        const vb::ErrInfo before = vb::Err().info();
        vb::resumeNext([&] {
            const auto top = std::size_t(std::max<std::int32_t>(1, vb::CLng(m_savedView[3])));
            reach.upTo = top + lines;
            reach.shownFrom = top - 1;
        });
        vb::Err().set(before);
    }
    return reach;
}

void dvw::requerySameSource() {
    RefreshRun &run = *m_refresh;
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
    if (mConnection && (mfOpenInBackground || !mstrOrderBy.isEmpty() || !mstrFilter.isEmpty())) {
        run.goBackground();
        mfOpeningInBackground = true;
    }
    const RecordsetPtr requeried = mrec;
    // A recordset that a refresh failed to open before is closed already;
    // one closed by the requery itself was closed under it.
    const bool openBefore = requeried->State() != ado::adStateClosed;
    const ado::Reach reach = shownReach(true);
    refreshStep(
        [this, requeried, reach](std::function<void(std::exception_ptr)> done) {
            return requeried->RequeryJob(ado::adAsyncFetch, std::move(done), this, reach);
        },
        [requeried] { requeried->Requery(ado::adAsyncFetch); },
        [this, requeried, openBefore](std::exception_ptr error) {
            requeryEnded(requeried, openBefore, std::move(error));
        });
}

void dvw::requeryEnded(const RecordsetPtr &requeried, bool openBefore, std::exception_ptr error) {
    RefreshRun &run = *m_refresh;
    mfOpeningInBackground = false;
    if (refreshReleased() || run.closing()) {
        // Closed by the user: the cancel is no error to report.
        forgetRefreshErrors();
        restoreAfterRefresh();
        endRefresh({});
        return;
    }
    if (!error) {
        attachAndFinish(mrec);
        return;
    }
    const vb::ErrInfo failure = refreshErrorOf(error);
    vb::Err().Clear();
    if (requeried->State() != ado::adStateClosed &&
        (failure.number == ado::adErrOperationCancelled ||
         failure.number == ado::adErrStillExecuting)) {
        // Cancelled (or refused: another window's work holds the
        // connection): the recordset kept the rows it had, and the table
        // shows them again where it was; said once.
        forgetRefreshErrors();
        try {
            AttachRecordset(mrec, false);
        } catch (const vb::VbError &) {
        }
        vb::Err().Clear();
        // Its data is shown and can be worked with again.
        vb::resumeNext([&] { SetDataLocked(false); });
        SaveRestoreView(1);
        restoreAfterRefresh();
        failRefresh(failure.number, basLocale::LoadLocalString(
                                        failure.number == ado::adErrStillExecuting ? 2746 : 2747));
        return;
    }
    if (openBefore && requeried->State() == ado::adStateClosed) {
        // Closed under the requery (its connection went): nothing to open
        // again.
        restoreAfterRefresh();
        failRefresh(refreshErrCannotOpen, basLocale::LoadLocalString(2701) + refreshLineBreak +
                                              run.oldSource + refreshLineBreak + refreshLineBreak +
                                              failure.description);
        return;
    }
    const ado::ConnectionPtr active = mrec->activeConnection();
    if (!active) {
        attachAndFinish(mrec);
        return;
    }
    // A recordset that a refresh failed to open before is closed already:
    // it is opened anew all the same.
    const RecordsetPtr rs = mrec;
    auto closeFirst = [rs] {
        if (rs->State() != ado::adStateClosed)
            rs->Close();
    };
    const ado::Reach reach = shownReach(true);
    refreshStep(
        [this, rs, active, closeFirst, reach](std::function<void(std::exception_ptr)> done) {
            closeFirst();
            return rs->OpenJob(rs->Source(), vb::Variant(active), ado::adOpenUnspecified,
                               ado::adLockUnspecified, ado::adAsyncFetch, std::move(done), this,
                               reach);
        },
        [rs, active, closeFirst] {
            closeFirst();
            rs->Open(rs->Source(), vb::Variant(active), ado::adOpenUnspecified,
                     ado::adLockUnspecified, ado::adAsyncFetch);
        },
        [this, rs](std::exception_ptr reopened) {
            if (refreshReleased() || m_refresh->closing()) {
                forgetRefreshErrors();
                restoreAfterRefresh();
                endRefresh({});
                return;
            }
            if (!reopened) {
                attachAndFinish(rs);
                return;
            }
            const QString reason = refreshErrorOf(reopened).description;
            vb::Err().Clear();
            restoreAfterRefresh();
            failRefresh(
                refreshErrCannotOpen,
                basLocale::LoadLocalString(2701) + refreshLineBreak + m_refresh->oldSource +
                    (reason.isEmpty() ? QString() : refreshLineBreak + refreshLineBreak + reason));
        });
}

void dvw::openNewSource(const RecordsetPtr &rs) {
    RefreshRun &run = *m_refresh;
    // The rows shown stay until the new ones are there: a cancelled or
    // failed open leaves the table as it was, its filter and order too.
    run.keptShown = mrec && mrec->State() != ado::adStateClosed;
    if (!run.keptShown) {
        disconnectRecordsetEvents();
        mrec.reset();
    }
    if (mfOpenInBackground || !mstrOrderBy.isEmpty() || !mstrFilter.isEmpty()) {
        run.goBackground();
        mfOpeningInBackground = true;
    }
    openSourceStep(rs, [this, rs](std::exception_ptr error) {
        if (error) {
            openNewSourceFailed(refreshErrorOf(error));
            return;
        }
        openAdditions(rs);
    });
}

void dvw::openSourceStep(const RecordsetPtr &rs, std::function<void(std::exception_ptr)> next) {
    const QString source = mstrRecordSource;
    const ado::ConnectionPtr connection = mConnection;
    const ado::Reach reach = shownReach(false);
    refreshStep(
        [this, rs, source, connection, reach](std::function<void(std::exception_ptr)> done) {
            return rs->OpenJob(source, vb::Variant(connection), ado::adOpenUnspecified,
                               ado::adLockUnspecified, ado::adAsyncFetch, std::move(done), this,
                               reach);
        },
        [rs, source, connection] {
            rs->Open(source, vb::Variant(connection), ado::adOpenUnspecified,
                     ado::adLockUnspecified, ado::adAsyncFetch);
        },
        std::move(next));
}

void dvw::openAdditions(const RecordsetPtr &rs) {
    // Binary fields get their text form as an extra field.
    QString additions;
    const bool read = vb::resumeNext([&] {
        for (const ado::FieldPtr &f : *rs->Fields())
            if (f->Type() == ado::adVarBinary && !(f->Attributes() & ado::adFldRowVersion))
                additions +=
                    QStringLiteral(", ") + f->Name() + QStringLiteral(".ToString() _$") + f->Name();
    });
    if (!read) {
        const vb::ErrInfo failure = vb::Err().info();
        vb::Err().Clear();
        openNewSourceFailed(failure);
        return;
    }
    if (additions.isEmpty()) {
        openChecked(rs, false);
        return;
    }
    const QString plain = mstrSqlSelect;
    setSqlSelect(mstrSqlSelect + additions);
    vb::resumeNext([&] { rs->Close(); });
    vb::Err().Clear();
    openSourceStep(rs, [this, rs, plain](std::exception_ptr error) {
        if (!error) {
            openChecked(rs, false);
            return;
        }
        // Engines that have no text form of binary values refuse the extra
        // fields: the table opens without them rather than not at all.
        vb::Err().Clear();
        setSqlSelect(plain);
        openSourceStep(rs, [this, rs](std::exception_ptr again) {
            if (again)
                openNewSourceFailed(refreshErrorOf(again));
            else
                openChecked(rs, false);
        });
    });
}

void dvw::openChecked(const RecordsetPtr &rs, bool clientTried) {
    if (!isBookmarkable(rs) && !clientTried && rs->CursorLocation() == ado::adUseServer) {
        // A cursor of the client's keeps bookmarks where the engine's cannot.
        vb::resumeNext([&] { rs->Close(); });
        vb::Err().Clear();
        rs->setCursorLocation(ado::adUseClient);
        openSourceStep(rs, [this, rs](std::exception_ptr error) {
            if (error)
                openNewSourceFailed(refreshErrorOf(error));
            else
                openChecked(rs, true);
        });
        return;
    }
    if (!isBookmarkable(rs)) {
        openNewSourceFailed(
            vb::ErrInfo{refreshErrNoBookmarks,
                        basLocale::LoadLocalString(2703) + refreshLineBreak + mstrRecordSource,
                        {},
                        {},
                        0});
        return;
    }
    mfOpeningInBackground = false;
    if (refreshReleased() || m_refresh->closing()) {
        vb::resumeNext([&] { rs->Close(); });
        vb::Err().Clear();
        restoreAfterRefresh();
        endRefresh({});
        return;
    }
    attachAndFinish(rs);
}

void dvw::openNewSourceFailed(const vb::ErrInfo &failure) {
    mfOpeningInBackground = false;
    vb::Err().Clear();
    if (refreshReleased() || m_refresh->closing()) {
        // Closed by the user: the cancel is no error to report.
        forgetRefreshErrors();
        restoreAfterRefresh();
        endRefresh({});
        return;
    }
    // Cancelled (Escape), or refused: the table shows what it showed, under
    // the filter and order it had, and says so once.
    if (m_refresh->keptShown && mrec && mrec->State() != ado::adStateClosed) {
        setFilter(mstrOpenedFilter);
        setOrderBy(mstrOpenedOrderBy);
    }
    restoreAfterRefresh();
    if (failure.number == ado::adErrOperationCancelled ||
        failure.number == ado::adErrStillExecuting) {
        forgetRefreshErrors();
        failRefresh(failure.number, basLocale::LoadLocalString(
                                        failure.number == ado::adErrStillExecuting ? 2746 : 2747));
        return;
    }
    failRefresh(refreshErrCannotOpen, basLocale::LoadLocalString(2701) + refreshLineBreak +
                                          mstrRecordSource + refreshLineBreak + refreshLineBreak +
                                          failure.description);
}

void dvw::attachAndFinish(const RecordsetPtr &rs) {
    readForShow(rs, [this, rs] {
        std::optional<vb::ErrInfo> failure;
        try {
            AttachRecordset(rs, false);
        } catch (const vb::VbError &e) {
            failure = e.info();
        }
        finishRequery(failure, false);
    });
}

void dvw::readForShow(const RecordsetPtr &rs, std::function<void()> then) {
    m_readDescriptions.reset();
    m_readDescriptionsOf.reset();
    const ado::ConnectionPtr connection = rs ? rs->activeConnection() : nullptr;
    const bool background = m_refresh && m_refresh->background();
    if (!connection || !background) {
        // Read here as the table shows them, as it always was; a refresh in
        // the background whose recordset has no connection any more reads
        // nothing here (the host keeps what it showed).
        if (m_showReading && !background) {
            std::function<void()> reading;
            vb::resumeNext([&] { reading = m_showReading(); });
            if (reading)
                vb::resumeNext([&] { reading(); });
            vb::Err().Clear();
        }
        then();
        return;
    }
    // What is to be read is taken here, on the window's thread: the tables
    // of the columns and what the host will read.
    std::vector<std::array<QString, 3>> tables;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        for (const ado::FieldPtr &f : *rs->Fields()) {
            std::array<QString, 3> names;
            const char *keys[3] = {"BASECATALOGNAME", "BASESCHEMANAME", "BASETABLENAME"};
            for (int i = 0; i < 3; ++i)
                vb::resumeNext([&] {
                    const vb::Variant v =
                        f->Properties()->Item(vb::Variant(QString::fromLatin1(keys[i])))->Value();
                    if (!v.isNull())
                        names[std::size_t(i)] = vb::CStr(v);
                });
            if (!names[2].isEmpty() &&
                std::find(tables.begin(), tables.end(), names) == tables.end())
                tables.push_back(names);
        }
    });
    std::function<void()> hostReading;
    if (m_showReading)
        vb::resumeNext([&] { hostReading = m_showReading(); });
    vb::Err().set(before);
    const auto descriptions = std::make_shared<ColumnDescriptions>(connection);
    const auto work = [descriptions, tables, hostReading] {
        for (const auto &t : tables)
            descriptions->read(t[0], t[1], t[2]);
        descriptions->stopReading();
        if (hostReading)
            hostReading();
    };
    refreshStep(
        [this, connection, work](std::function<void(std::exception_ptr)> done) {
            return connection->start(work, std::move(done), this);
        },
        work,
        [this, rs, descriptions, then = std::move(then)](std::exception_ptr error) {
            if (refreshReleased() || m_refresh->closing()) {
                // Closed by the user meanwhile: nothing more is shown.
                if (rs != mrec)
                    vb::resumeNext([&] { rs->Close(); });
                forgetRefreshErrors();
                restoreAfterRefresh();
                endRefresh({});
                return;
            }
            if (error) {
                // The rows are read: they are shown without what this step
                // did not get to (the tool tips are read when asked for).
                forgetRefreshErrors();
            } else {
                m_readDescriptions = descriptions;
                m_readDescriptionsOf = rs;
            }
            then();
        });
}

bool dvw::refreshReleased() const {
    return m_released;
}

void dvw::forgetRefreshErrors() {
    // The connection is the run's: a released table has let go of its own.
    if (m_refresh && m_refresh->connection)
        vb::resumeNext([&] { m_refresh->connection->Errors()->Clear(); });
    vb::Err().Clear();
}

void dvw::restoreAfterRefresh() {
    forms::Screen().setMousePointer(m_refresh->pointer);
    if (refreshReleased())
        return;
    SwitchCellEditor(m_refresh->editorWasActive);
    AnimateRefreshButton(0);
}

void dvw::failRefresh(std::int32_t number, const QString &description) {
    endRefresh(vb::ErrInfo{number, description, basZebGrid::ProductName(), {}, 0});
}

void dvw::finishRequery(std::optional<vb::ErrInfo> failure, bool cancelled) {
    RefreshRun &run = *m_refresh;
    if (!cancelled) {
        if (!failure && requerySourceOf(mrec) == run.oldSource)
            SaveRestoreView(1);
        forms::Screen().setMousePointer(run.pointer);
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
        SwitchCellEditor(run.editorWasActive);
        endRefresh(*failure);
        return;
    }
    if (!cancelled) {
        mstrOpenedFilter = mstrFilter;
        mstrOpenedOrderBy = mstrOrderBy;
    }
    SetDataLocked(false);
    endRefresh({});
}

void dvw::endRefresh(const vb::ErrInfo &failure) {
    const std::shared_ptr<RefreshRun> run = std::exchange(m_refresh, nullptr);
    mfOpeningInBackground = false;
    if (!run)
        return;
    run->ended();
    if (!m_released)
        // The Filter button shows whether the rows shown are filtered.
        vb::resumeNext(
            [&] { SetToolButtonValue(QStringLiteral("Filter"), mstrFilter.isEmpty() ? 0 : 1); });
    vb::Err().Clear();
    const RefreshDone then = std::move(run->then);
    // Taken first: the host may unload the table as it hears of the end.
    const std::vector<std::function<void(bool)>> watchers = std::exchange(m_refreshWatchers, {});
    if (then)
        then(failure);
    for (const auto &watcher : watchers)
        watcher(failure.number == 0);
}

} // namespace CorvaneVm2
