// The recordset's job forms: the engine's part of an open, a requery, a
// save or a delete as one job of its connection, and the recordset's part
// (its rows, position and events) on its own thread when the job has ended.
#include "platform/ado/recordset.h"
#include "platform/ado/recordset_p.h"

#include "platform/ado/comparingupdate.h"

#include <QCoreApplication>
#include <QPointer>

#include <numeric>

namespace ado {

namespace {

// Gives an empty function when there is no context, which callers read as "always run" (`!alive ||
// alive()`). With a context, the QPointer turns null when the object is destroyed, so the test
// never touches a dead object.
std::function<bool()> contextAlive(const QObject *context) {
    if (!context)
        return {};
    return [guard = QPointer<const QObject>(context)] { return !guard.isNull(); };
}

// The end of a job form that needed no job: from the event loop all the
// same, as a job's would be.
void endWithoutJob(Recordset::Done done, const QObject *context) {
    const std::function<bool()> alive = contextAlive(context);
    // Without an application object there is no event loop to post to, so `done` runs right here,
    // before the job form returns to its caller.
    QCoreApplication *const app = QCoreApplication::instance();
    if (!app) {
        if (done)
            done(nullptr);
        return;
    }
    QMetaObject::invokeMethod(
        app,
        [done = std::move(done), alive] {
            // The context is tested on delivery, not when the call is posted: it may be destroyed
            // while the call waits in the queue.
            if (done && (!alive || alive()))
                done(nullptr);
        },
        Qt::QueuedConnection);
}

// Rethrows to get the type back: a VbError keeps its number, description and source, anything else
// becomes E_FAIL with a general text. The pointer must not be null, so callers come here only
// after testing the error.
ErrorPtr jobErrorOf(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const vb::VbError &e) {
        return std::make_shared<Error>(
            ErrorRecord{e.number(), e.description(), e.info().source, 0, {}, {}, 0});
    } catch (...) {
        return std::make_shared<Error>(
            ErrorRecord{hr::E_FAIL, QStringLiteral("The job failed."), {}, 0, {}, {}, 0});
    }
}

// Raises and catches at once to get the error as an exception_ptr, so that a continuation can hand
// it to `done` instead of throwing into the event loop.
std::exception_ptr illegalOperation() {
    try {
        raiseAdoError(adErrIllegalOperation);
    } catch (...) {
        return std::current_exception();
    }
}

// Reads back what the engine made of a row it wrote; the values written
// when that cannot be read (a cancel that came after the write).
Row readBack(const ConnectionPtr &connection, Rowset &rowset, const RowKey &key, Row written) {
    // The row is read into a local, so a read that fails or finds no row leaves `written` whole. A
    // VbError is swallowed because the write has already happened: letting it out would report a
    // saved row as failed.
    try {
        connection->call([&] {
            Row fresh;
            if (rowset.readRow(key, fresh))
                written = std::move(fresh);
        });
    } catch (const vb::VbError &) {
    }
    return written;
}

} // namespace

// Common frame of the job forms. `work` runs on the job's thread; on the recordset's thread then
// follow jobEnded, `finish` and `done`, in that order. `finish` takes the error by reference and
// may set it, and `done` gets what it left there. The continuation holds only a weak pointer, so a
// running job does not keep the recordset alive.
template <class Finish>
JobPtr Recordset::startJob(std::function<void()> work, Finish finish, Done done,
                           const QObject *context, int flags) {
    const ConnectionPtr connection = m_connection;
    const std::weak_ptr<Recordset> weak = self();
    const std::function<bool()> alive = contextAlive(context);
    // Counted before the start, so that a Close during the job is put off until it ends. Each
    // increment is matched once: by jobEnded in the continuation, or by the catch below when the
    // job could not be started.
    ++m_engineBusy;
    try {
        // The recordset's part runs whoever started the job, as long as the
        // recordset lives; the caller's only while its context does.
        return connection->start(
            std::move(work),
            [weak, finish = std::move(finish), done = std::move(done),
             alive](std::exception_ptr error) mutable {
                // When jobEnded returns false the recordset has been closed and `finish` is
                // skipped, but `done` still runs, with the error jobEnded put in place.
                if (const RecordsetPtr me = weak.lock())
                    if (me->jobEnded(error))
                        finish(*me, error);
                if (done && (!alive || alive()))
                    done(error);
            },
            static_cast<const QObject *>(nullptr), flags);
    } catch (...) {
        --m_engineBusy;
        throw;
    }
}

// Must run once for each started job, before anything else touches the recordset, as it undoes the
// count startJob made. A recordset without a connection passes as long as no Close was asked.
bool Recordset::jobEnded(std::exception_ptr &error) {
    --m_engineBusy;
    if (!m_closeRequested && (!m_connection || m_connection->State() != adStateClosed))
        return true;
    // Closed while the job ran (the recordset or its connection): the job
    // was cancelled, and what it used goes now.
    m_closeRequested = false;
    // `finish`, which otherwise clears this flag, is skipped on this path; left set, it would go
    // on refusing changes and moves after the recordset is opened again.
    m_saving = false;
    // After an OpenJob the recordset may not be open yet, as its rows are adopted only in
    // `finish`; then there is nothing to close.
    if (m_open)
        closeNow();
    // Replaces whatever the job reported, success included, since its result is not taken into the
    // recordset.
    try {
        raiseProviderError(adErrOperationCancelled, adoErrorText(adErrOperationCancelled),
                           QStringLiteral("ADODB.Recordset"));
    } catch (...) {
        error = std::current_exception();
    }
    return false;
}

JobPtr Recordset::OpenJob(const vb::Variant &source, const vb::Variant &activeConnection,
                          int cursorType, int lockType, int options, Done done,
                          const QObject *context, Reach reach) {
    CommandRequest request;
    // beginOpen raises bad arguments or state directly to the caller; only what happens from the
    // job on reaches `done`.
    if (!beginOpen(source, activeConnection, cursorType, lockType, options, request)) {
        endWithoutJob(std::move(done), context);
        return nullptr;
    }
    // Settings and request are copied here, so the job's thread reads nothing of the recordset.
    // `prepared` is the one thing both sides share: the job fills it and the continuation empties
    // it after the job has ended.
    const StoreSettings settings = storeSettings(options, reach);
    const auto prepared = std::make_shared<Prepared>();
    return startJob([prepared, request, settings] { *prepared = openRows(request, settings); },
                    [prepared, connection = m_connection, text = request.text,
                     cursorType = m_cursorType, lockType = m_lockType, location = m_cursorLocation,
                     options](Recordset &r, std::exception_ptr &error) {
                        // A command that gave no rows leaves the recordset
                        // closed, as Open does.
                        if (error || !prepared->store)
                            return;
                        // The store is moved out of `prepared`. Connection, types and location are
                        // the values copied at the start, so the rows are opened with the settings
                        // they were read with.
                        r.openOnPrepared(std::move(*prepared), connection, text, cursorType,
                                         lockType, location, options);
                    },
                    std::move(done), context,
                    // A statement that writes has done so once the engine
                    // ended it: a cancel that comes later does not undo it.
                    Connection::commandMayWrite(request) ? JobWrites : JobReads);
}

JobPtr Recordset::RequeryJob(int options, Done done, const QObject *context, Reach reach) {
    beginRequery();
    // A negative value means "as opened": with the default of -1, a recordset opened with
    // adAsyncFetch is requeried with adAsyncFetch too.
    const StoreSettings settings = storeSettings(options < 0 ? m_openOptions : options, reach);
    const auto prepared = std::make_shared<Prepared>();
    return startJob(
        [prepared, request = m_request, settings] { *prepared = openRows(request, settings); },
        [prepared](Recordset &r, std::exception_ptr &error) {
            // Failed or cancelled: the rows of before stay.
            if (error)
                return;
            if (!prepared->store) {
                // Set through the reference, so `done` hears of it although the job itself
                // succeeded; the store of before is still in place.
                error = illegalOperation();
                return;
            }
            // The new store goes in before the event, so that handlers of RecordsetChangeComplete
            // already see the new rows.
            r.adoptStore(std::move(*prepared));
            RecordsetPtr me = r.self();
            EventReasonEnum reason = adRsnRequery;
            EventStatusEnum status = adStatusOK;
            ErrorPtr none;
            r.RecordsetChangeComplete.raise(reason, none, status, me);
        },
        std::move(done), context, JobReads);
}

// Saves in three steps: checks and WillChangeRecord on this thread, the write and read back on the
// job's thread over a copy of the pending change, then the store, position and
// RecordChangeComplete in `finish`. Refusals before the job starts are raised to the caller; later
// failures go to `done`.
JobPtr Recordset::UpdateJob(Done done, const QObject *context) {
    requireOpen();
    requireNoSave();
    if (m_editMode == adEditNone || !m_connection) {
        // Nothing to save, or nothing but memory to save it in.
        Update();
        endWithoutJob(std::move(done), context);
        return nullptr;
    }
    // These checks come before WillChangeRecord, so a save refused here is not announced to
    // handlers.
    m_connection->requireWrite();
    m_connection->requireIdle();
    m_connection->check([&] { m_store->requireUsable(); });
    RecordsetPtr me = self();
    EventReasonEnum reason = adRsnUpdate;
    std::int32_t records = 1;
    EventStatusEnum status = adStatusOK;
    WillChangeRecord.raise(reason, records, status, me);
    // Nothing has been changed yet, so a handler that cancels leaves the edit pending as it was.
    raiseIfCancelled(status);
    const std::vector<int> columns = changedColumns(m_changed);
    const bool resync = updateResyncWanted(*m_properties);
    const bool adding = m_editMode == adEditAdd;
    // A new row has no stored slot yet, so 0 is only a placeholder here; `finish` replaces it with
    // the provisional row's slot or the one appendRow gives.
    const std::uint32_t slot = adding ? 0 : currentSlot();
    // What the save sends: read here, so that the job's thread reads
    // nothing of the recordset.
    struct Save {
        std::shared_ptr<RowStore> store;
        std::vector<int> columns;
        Row values;
        Row read; // an edit's row as read, which the engine's must still hold
        RowKey key;
        bool adding = false;
        bool resync = true;
        // Found by the job.
        RowKey savedKey;
        Row savedRow;
        bool goneMeanwhile = false;
    };
    const auto save = std::make_shared<Save>();
    save->store = m_store;
    save->columns = columns;
    save->values = m_buffer;
    save->adding = adding;
    save->resync = resync;
    // Only an edit has a stored row to address and compare with; a new row gets its key from
    // insertRow.
    if (!adding) {
        save->key = m_store->key(slot);
        save->read = currentRow();
    }
    const ConnectionPtr connection = m_connection;
    const auto work = [save, connection] {
        Rowset &rowset = save->store->rowset();
        if (save->adding) {
            save->savedKey =
                connection->call([&] { return rowset.insertRow(save->columns, save->values); });
            // Reached only when the insert did not raise, and placed before the read back, whose
            // failure no longer affects the save.
            connection->jobWrote();
            save->savedRow = save->resync
                                 ? readBack(connection, rowset, save->savedKey, save->values)
                                 : save->values;
            return;
        }
        try {
            // The row as read goes along with the new values, so a row that someone else changed
            // since raises a concurrency violation instead of being overwritten.
            connection->call([&] {
                updateRowIfUnchanged(rowset, save->key, save->columns, save->values, save->read);
            });
        } catch (const vb::VbError &e) {
            // The violation does not tell a changed row from a deleted one, so the row is looked
            // up again by its old key: not found means deleted. If that lookup fails too,
            // `goneMeanwhile` stays false.
            if (e.number() == hr::DB_E_CONCURRENCYVIOLATION) {
                try {
                    Row now;
                    save->goneMeanwhile =
                        !connection->call([&] { return rowset.readRow(save->key, now); });
                } catch (const vb::VbError &) {
                }
            }
            // Rethrows the violation or other error of the update, not one from the lookup, which
            // was handled inside.
            throw;
        }
        connection->jobWrote();
        // A changed key column changes the address of the row: if the key went from 5 to 7, the
        // row must be read back and stored under 7, as 5 no longer finds it.
        save->savedKey = rowset.keyAfterUpdate(save->key, save->columns, save->values);
        save->savedRow = save->resync ? readBack(connection, rowset, save->savedKey, save->values)
                                      : save->values;
    };
    const auto finish = [save, slot, reason, records](Recordset &r, std::exception_ptr &error) {
        // Cleared before any event is raised, so that handlers and `done` may change, save or move
        // the recordset again.
        r.m_saving = false;
        RecordsetPtr me = r.self();
        EventReasonEnum why = reason;
        std::int32_t count = records;
        if (error) {
            // The change stays pending, so that the caller can mend or
            // cancel it.
            if (save->goneMeanwhile)
                r.m_store->setStatus(slot, adRecDBDeleted);
            ErrorPtr e = jobErrorOf(error);
            EventStatusEnum failed = adStatusErrorsOccurred;
            r.RecordChangeComplete.raise(why, count, e, failed, me);
            return;
        }
        std::uint32_t at = slot;
        if (save->adding) {
            r.leaveEdit();
            // With a provisional row already shown, its slot is filled in place with the real key
            // and values; appending as well would show the record twice. Otherwise the row gets a
            // new slot.
            if (r.m_addSlot) {
                at = *r.m_addSlot;
                r.m_addSlot.reset();
                r.m_store->setKey(at, save->savedKey);
                r.m_store->setRow(at, std::move(save->savedRow));
            } else {
                at = r.m_store->appendRow(save->savedKey, std::move(save->savedRow));
            }
            r.m_store->setStatus(at, adRecNew);
            r.m_affected.push_back(at);
            // The new row becomes the current one if the view holds it. If not, the position is
            // past the end: with 10 rows in view, numbered from 0, m_position becomes 10 and m_at
            // End.
            const auto position = r.positionOfSlot(at);
            r.m_at = position ? At::Row : At::End;
            r.m_position = position.value_or(r.viewSize());
            r.m_onRemoved = false;
        } else {
            r.m_store->setKey(at, save->savedKey);
            r.leaveEdit();
            r.m_store->setRow(at, std::move(save->savedRow));
            r.m_store->setStatus(at, adRecModified);
            r.m_affected.push_back(at);
        }
        ErrorPtr none;
        EventStatusEnum ok = adStatusOK;
        r.RecordChangeComplete.raise(why, count, none, ok, me);
    };
    // Set only once the handlers have agreed and the copy is taken. If the start throws, `finish`
    // never runs, so the catch must clear the flag or the recordset would stay locked.
    m_saving = true;
    try {
        return startJob(work, finish, std::move(done), context, JobWrites);
    } catch (...) {
        m_saving = false;
        throw;
    }
}

// Deletes in the engine first and takes the row out of the store only in `finish`, so a failed or
// cancelled delete leaves the record in place.
JobPtr Recordset::DeleteJob(Done done, const QObject *context) {
    requireNoSave();
    if (!m_connection || m_editMode == adEditAdd) {
        // A record not saved yet goes without the engine.
        Delete();
        endWithoutJob(std::move(done), context);
        return nullptr;
    }
    requireUpdatable(DBPROPVAL_UP_DELETE);
    requireRecord();
    m_connection->requireWrite();
    m_connection->requireIdle();
    m_connection->check([&] { m_store->requireUsable(); });
    RecordsetPtr me = self();
    EventReasonEnum reason = adRsnDelete;
    std::int32_t records = 1;
    EventStatusEnum status = adStatusOK;
    WillChangeRecord.raise(reason, records, status, me);
    raiseIfCancelled(status);
    // A pending edit is given up only after the handlers had their chance to cancel the delete.
    leaveEdit();
    const std::uint32_t slot = currentSlot();
    // Key, store and connection are copied for the job, which keeps them alive and spares its
    // thread from reading the recordset.
    const RowKey key = m_store->key(slot);
    const std::shared_ptr<RowStore> store = m_store;
    const ConnectionPtr connection = m_connection;
    const auto work = [store, key, connection] {
        connection->call([&] { store->rowset().deleteRow(key); });
        connection->jobWrote();
    };
    const auto finish = [slot, reason, records](Recordset &r, std::exception_ptr &error) {
        r.m_saving = false;
        RecordsetPtr me = r.self();
        EventReasonEnum why = reason;
        std::int32_t count = records;
        if (error) {
            ErrorPtr e = jobErrorOf(error);
            EventStatusEnum failed = adStatusErrorsOccurred;
            r.RecordChangeComplete.raise(why, count, e, failed, me);
            return;
        }
        r.m_store->removeRow(slot);
        // The recordset stays where the deleted row was, with no current row under it, until the
        // caller moves.
        r.m_onRemoved = true;
        ErrorPtr none;
        EventStatusEnum ok = adStatusOK;
        r.RecordChangeComplete.raise(why, count, none, ok, me);
    };
    m_saving = true;
    try {
        return startJob(work, finish, std::move(done), context, JobWrites);
    } catch (...) {
        m_saving = false;
        throw;
    }
}

JobPtr Recordset::ResyncCurrentJob(Done done, const QObject *context) {
    requireOpen();
    requireNoSave();
    // The row is read again by its key, so a source without one, or a cursor that keeps only the
    // current row, cannot do this.
    if (!m_store->keyed() || m_store->mode() == RowStore::Mode::ForwardOnly)
        raiseAdoError(adErrFeatureNotAvailable,
                      QStringLiteral("Insufficient key column information for updating or "
                                     "refreshing."));
    requireRecord();
    if (m_editMode == adEditAdd || !m_connection) {
        // Nothing stored to read back.
        endWithoutJob(std::move(done), context);
        return nullptr;
    }
    m_connection->requireIdle();
    m_connection->check([&] { m_store->requireUsable(); });
    RecordsetPtr me = self();
    EventReasonEnum reason = adRsnResynch;
    EventStatusEnum status = adStatusOK;
    WillChangeRecordset.raise(reason, status, me);
    raiseIfCancelled(status);
    const std::uint32_t slot = currentSlot();
    struct Read {
        std::shared_ptr<RowStore> store;
        RowKey key;
        Row row;
        bool found = false;
    };
    const auto read = std::make_shared<Read>();
    read->store = m_store;
    read->key = m_store->key(slot);
    const ConnectionPtr connection = m_connection;
    const auto work = [read, connection] {
        // `found` false is not an error: the read worked and the row is gone, which `finish`
        // records while `done` gets a null error.
        read->found =
            connection->call([&] { return read->store->rowset().readRow(read->key, read->row); });
    };
    const auto finish = [read, slot, reason](Recordset &r, std::exception_ptr &error) {
        r.m_saving = false;
        RecordsetPtr me = r.self();
        EventReasonEnum why = reason;
        if (error) {
            ErrorPtr e = jobErrorOf(error);
            EventStatusEnum failed = adStatusErrorsOccurred;
            r.RecordsetChangeComplete.raise(why, e, failed, me);
            return;
        }
        // The store may have been read again meanwhile: the row read goes
        // only where it was read from.
        if (r.m_store == read->store) {
            if (read->found) {
                // Only the stored row is replaced. m_buffer and m_changed are not touched, which
                // is how the values typed survive.
                r.m_store->setRow(slot, std::move(read->row));
            } else {
                // A row gone from the source keeps its slot, so the positions of the other rows do
                // not shift; its values become Null, one for each column, and its status tells
                // why.
                r.m_store->setRow(slot, Row(r.m_store->columns().size(), vb::Variant(vb::Null)));
                r.m_store->setStatus(slot, adRecDBDeleted);
            }
        }
        ErrorPtr none;
        EventStatusEnum ok = adStatusOK;
        r.RecordsetChangeComplete.raise(why, none, ok, me);
    };
    // Although this job only reads, the flag is needed: moves and changes are refused until the
    // row read has been put in its slot.
    m_saving = true;
    try {
        return startJob(work, finish, std::move(done), context, JobReads);
    } catch (...) {
        m_saving = false;
        throw;
    }
}

namespace {

// The slots of the positions asked for, as far as the records are read.
template <class SlotAt>
std::vector<std::uint32_t> slotsOf(std::int32_t first, std::int32_t count, std::size_t size,
                                   SlotAt slotAt) {
    std::vector<std::uint32_t> list;
    // Turns positions from 1 into positions from 0 and cuts them to the rows there are. With first
    // 11, count 5 and size 13, `from` is 10 and `to` is 13, giving positions 10, 11 and 12. A
    // first below 1 counts as 1; a negative count or a first past the end gives an empty list.
    // Adding in size_t keeps large values from overflowing.
    const std::size_t from = std::size_t(std::max<std::int32_t>(first, 1) - 1);
    const std::size_t to = std::min(size, from + std::size_t(std::max<std::int32_t>(count, 0)));
    for (std::size_t p = from; p < to; ++p)
        list.push_back(slotAt(p));
    return list;
}

} // namespace

bool Recordset::RowsAtHand(std::int32_t first, std::int32_t count) const {
    if (!m_open || !m_store || m_store->mode() != RowStore::Mode::Keyset)
        return true;
    // takeRead gives null when none of these slots needs reading. Positions beyond the records
    // read so far are left out by slotsOf, not waited for.
    const std::shared_ptr<RowStore::TakenRead> read = m_store->takeRead(
        slotsOf(first, count, viewSize(), [this](std::size_t p) { return slotAt(p); }));
    if (!read)
        return true;
    // A server may keep its caller waiting for any row; a file database
    // gives a row by key at once, and waits only when it runs a query again
    // to reach the rows.
    if (!m_connection || m_connection->OverNetwork())
        return false;
    return !m_store->readRunsQuery(*read);
}

bool Recordset::AllRowsAtHand() const {
    if (!m_open || !m_store || m_store->mode() == RowStore::Mode::ForwardOnly)
        return true;
    if (!m_store->complete())
        return false;
    if (m_store->mode() != RowStore::Mode::Keyset)
        return true;
    // Takes every slot of the store (0, 1, 2, 3 for a size of 4), not just the positions in view,
    // so a Filter does not hide unread rows. Unlike RowsAtHand, rows a file database could still
    // give by key count as not at hand here.
    std::vector<std::uint32_t> all(m_store->size());
    std::iota(all.begin(), all.end(), std::uint32_t(0));
    return !m_store->takeRead(all);
}

JobPtr Recordset::ReadRowsJob(std::int32_t first, std::int32_t count, Done done,
                              const QObject *context) {
    requireOpen();
    // Only a keyset cursor with a connection can have rows left to read by key; for the others
    // `read` is null and no job is started.
    const std::shared_ptr<RowStore::TakenRead> read =
        m_store->mode() == RowStore::Mode::Keyset && m_connection
            ? m_store->takeRead(
                  slotsOf(first, count, viewSize(), [this](std::size_t p) { return slotAt(p); }))
            : nullptr;
    if (!read) {
        endWithoutJob(std::move(done), context);
        return nullptr;
    }
    m_connection->requireIdle();
    m_connection->check([&] { m_store->requireUsable(); });
    const std::shared_ptr<RowStore> store = m_store;
    const ConnectionPtr connection = m_connection;
    // The job fills only `read`; the store's rows are changed by putRead in `finish`, on the
    // recordset's thread. m_saving is not set here, so the recordset may move or be read again
    // while the job runs, which is why `finish` compares the stores.
    const auto work = [read, store, connection] {
        connection->call([&] { RowStore::readTaken(store->rowset(), *read); });
    };
    const auto finish = [read, store](Recordset &r, std::exception_ptr &error) {
        // The store may have been read again meanwhile: the rows read go
        // only where they were read from.
        if (!error && r.m_store == store)
            store->putRead(*read);
    };
    return startJob(work, finish, std::move(done), context, JobReads);
}

} // namespace ado
