#pragma once

#include "platform/ado/adoconstants.h"
#include "platform/ado/connection.h"
#include "platform/ado/criteria.h"
#include "platform/ado/error.h"
#include "platform/ado/fields.h"
#include "platform/ado/property.h"
#include "platform/ado/rowstore.h"
#include "platform/com/event.h"

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace ado {

class Command;
using CommandPtr = std::shared_ptr<Command>;

class Recordset;
using RecordsetPtr = std::shared_ptr<Recordset>;

// How far a job form reads beyond the first rows, so that what its caller
// shows next needs nothing of the engine on the caller's thread: keys (or
// rows) up to `upTo` at least, and, where a keyset cursor would read them
// by key as they are first shown, the values of the first `shown` rows and
// of the `shown` rows from position `shownFrom` (from 0) on (a window of
// the cursor's at least, as it reads them).
struct Reach {
    std::size_t upTo = 0;
    std::size_t shownFrom = 0;
    std::size_t shown = 0;
};

// A cursor over the rows of a source.
//  - Server keyset cursors hold the key of each row and read rows by key in
//    windows of CacheSize rows (at least 50); static and client cursors hold
//    the rows; forward-only cursors hold the current row.
//  - A bookmark names a row for the recordset and all its clones.
//  - Changes go to the source row by row, addressed by key with bound
//    parameters; a source without a usable key is read-only.
//  - With adAsyncFetch, Open returns once the first rows are there and the
//    rest arrive from the event loop (FetchProgress, then FetchComplete).
//  - With adAsyncExecute, Open runs the statement and reads the first rows
//    as one job of the connection (Connection::runInBackground) and returns
//    when they are there; Connection::Cancel stops the statement meanwhile.
//  - The job forms (OpenJob, RequeryJob, UpdateJob, DeleteJob) return at
//    once: the engine's part runs as one job of the connection, and what the
//    recordset and its events do happens on the calling thread in the
//    continuation, before `done`.
//  - Moving to rows not read yet needs the engine: while a job of another
//    thread holds the connection it is refused at once (adErrStillExecuting).
class Recordset : public com::Object, public RowStoreObserver {
public:
    static RecordsetPtr create();
    ~Recordset() override;

    // The job forms. `done` runs on the calling thread once the job has ended
    // (null error when it did what it was asked), unless context is gone by
    // then; the recordset's own part of the ending is done all the same.
    //  - OpenJob: Open's statement, its first rows and what `reach` asks
    //    for, in one job.
    //  - RequeryJob: Requery's (and `reach`), in one job; one that fails or
    //    is cancelled keeps the rows of before, as Requery does.
    //  - UpdateJob: saves the pending change (Update); a failure or a cancel
    //    keeps it pending. Until the job ends, changing, saving and moving
    //    the recordset are refused (adErrStillExecuting).
    //  - DeleteJob: deletes the current record (Delete), likewise.
    // Each returns the job, or null when no engine is needed (a recordset
    // in memory, nothing to save): `done` then follows from the event loop.
    using Done = std::function<void(std::exception_ptr)>;
    JobPtr OpenJob(const vb::Variant &source, const vb::Variant &activeConnection, int cursorType,
                   int lockType, int options, Done done, const QObject *context = nullptr,
                   Reach reach = {});
    JobPtr RequeryJob(int options, Done done, const QObject *context = nullptr, Reach reach = {});
    JobPtr UpdateJob(Done done, const QObject *context = nullptr);
    JobPtr DeleteJob(Done done, const QObject *context = nullptr);
    // Resync of the current record's stored values (adAffectCurrent,
    // adResyncUnderlyingValues) as a job: a pending edit keeps the values
    // typed and is compared with the row read from then on. Changing,
    // saving and moving are refused until it ends, as for UpdateJob.
    JobPtr ResyncCurrentJob(Done done, const QObject *context = nullptr);
    // Whether the rows at the positions first .. first + count - 1 (from 1,
    // in the recordset's order, as far as its records are read) are at hand
    // without a wait for the engine: moving there and showing them reads
    // nothing, or (on a file database) reads them by key. Rows a file
    // database reaches only by running a query again (a result without a
    // key, read by its rows' places) are not at hand. Raises when another
    // thread's work holds the connection.
    bool RowsAtHand(std::int32_t first, std::int32_t count) const;
    // Reads those rows as a job, so that moving there and showing them then
    // reads nothing on the caller's thread; null (and `done` from the event
    // loop) when they are at hand. Rows the engine cannot read are left to
    // raise why when they are moved to.
    JobPtr ReadRowsJob(std::int32_t first, std::int32_t count, Done done,
                       const QObject *context = nullptr);
    // Whether every row of the source is read and at hand: going through
    // all of them (a Find from the first record) reads nothing, also for a
    // clone, which shares them.
    bool AllRowsAtHand() const;

    // Source: SQL text, a table name or a Command. ActiveConnection: a
    // Connection or a connection string. -1 takes the current setting.
    void Open(const vb::Variant &source = vb::Variant::missing(),
              const vb::Variant &activeConnection = vb::Variant::missing(), int cursorType = -1,
              int lockType = -1, int options = -1);
    void Close();
    void Requery(int options = -1);
    // The statement Requery (and RequeryJob) runs from now on instead of
    // the text the recordset was opened with: of a script, the one
    // statement that gave the rows. Source stays as it was.
    void setRequeryText(const QString &text);
    void Resync(int affectRecords = adAffectAll, int resyncValues = adResyncAllValues);
    void Cancel();
    RecordsetPtr Clone(int lockType = adLockUnspecified);

    void Move(std::int32_t numRecords, const vb::Variant &start = vb::Variant(std::int32_t(0)));
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    // Moves to the next row meeting the criterion, from the current row or
    // start (adBookmarkFirst, adBookmarkLast or a bookmark) after skipping
    // skipRecords rows; to EOF (forward) or BOF (backward) when none does.
    void Find(const QString &criteria, std::int32_t skipRecords = 0,
              int searchDirection = adSearchForward,
              const vb::Variant &start = vb::Variant::missing());

    void AddNew(const vb::Variant &fieldList = vb::Variant::missing(),
                const vb::Variant &values = vb::Variant::missing());
    void Update(const vb::Variant &fields = vb::Variant::missing(),
                const vb::Variant &values = vb::Variant::missing());
    void CancelUpdate();
    void Delete(int affectRecords = adAffectCurrent);
    bool Supports(int cursorOptions) const;
    int CompareBookmarks(const vb::Variant &a, const vb::Variant &b) const;

    // Properties.
    vb::Variant ActiveConnection() const;
    void setActiveConnection(const vb::Variant &connection);
    ConnectionPtr activeConnection() const { return m_connection; }
    CommandPtr ActiveCommand() const { return m_command; }
    vb::Variant Source() const;
    void setSource(const vb::Variant &source);
    int CursorType() const { return m_cursorType; }
    void setCursorType(int type);
    int LockType() const { return m_lockType; }
    void setLockType(int type);
    int CursorLocation() const { return m_cursorLocation; }
    void setCursorLocation(int location);
    std::int32_t CacheSize() const { return m_cacheSize; }
    void setCacheSize(std::int32_t rows);
    std::int32_t MaxRecords() const { return m_maxRecords; }
    void setMaxRecords(std::int32_t rows);
    int State() const;
    bool BOF() const;
    // EOF: named with a trailing underscore, as the C library owns EOF.
    bool EOF_() const;
    vb::Variant Bookmark() const;
    void setBookmark(const vb::Variant &bookmark);
    std::int32_t AbsolutePosition() const;
    void setAbsolutePosition(std::int32_t position);
    std::int32_t RecordCount() const;
    // Raises 3704 on a closed recordset and 3021 without a current record.
    int EditMode() const;
    int Status() const;
    vb::Variant Filter() const { return m_filter; }
    void setFilter(const vb::Variant &filter);
    QString Sort() const { return m_sort; }
    void setSort(const QString &sort);
    FieldsPtr Fields() const { return m_fields; }
    PropertiesPtr Properties() const { return m_properties; }

    QString typeName() const override { return QStringLiteral("Recordset"); }
    // The members callable by name, for late-bound callers.
    const com::DispatchTable *dispatchTable() const override;

    // Events, with the arguments in their usual order; a Will... handler may
    // set the status to adStatusCancel to stop the operation (3712).
    com::Event<std::int32_t, vb::Variant, EventStatusEnum, RecordsetPtr> WillChangeField;
    com::Event<std::int32_t, vb::Variant, ErrorPtr, EventStatusEnum, RecordsetPtr>
        FieldChangeComplete;
    com::Event<EventReasonEnum, std::int32_t, EventStatusEnum, RecordsetPtr> WillChangeRecord;
    com::Event<EventReasonEnum, std::int32_t, ErrorPtr, EventStatusEnum, RecordsetPtr>
        RecordChangeComplete;
    com::Event<EventReasonEnum, EventStatusEnum, RecordsetPtr> WillChangeRecordset;
    com::Event<EventReasonEnum, ErrorPtr, EventStatusEnum, RecordsetPtr> RecordsetChangeComplete;
    com::Event<EventReasonEnum, EventStatusEnum, RecordsetPtr> WillMove;
    com::Event<EventReasonEnum, ErrorPtr, EventStatusEnum, RecordsetPtr> MoveComplete;
    com::Event<bool, EventStatusEnum, RecordsetPtr> EndOfRecordset;
    com::Event<std::int32_t, std::int32_t, EventStatusEnum, RecordsetPtr> FetchProgress;
    com::Event<ErrorPtr, EventStatusEnum, RecordsetPtr> FetchComplete;

    // For the layer (fields, connection, command). The value stays valid
    // until the recordset moves, reads or changes a value again.
    const vb::Variant &fieldValue(int index) const;
    void setFieldValue(int index, const vb::Variant &value);
    vb::Variant originalValue(int index) const;
    vb::Variant underlyingValue(int index) const;
    // An id of the current record for per-record state of fields (-1 none).
    std::int64_t recordId() const;
    // The edit mode as it stands, also where EditMode raises.
    int editModeUnchecked() const { return m_editMode; }
    void openOnRowset(RowsetPtr rowset, const ConnectionPtr &connection, const QString &source,
                      int cursorType, int lockType, int cursorLocation, int options = -1);
    const RowStore *store() const { return m_store.get(); }
    // The rows were read on a connection given up since (a server that
    // stopped answering): they are never asked for through the connection
    // made again, so a pending change is written only once the recordset is
    // opened again.
    bool readOnGivenUpConnection() const { return m_store && m_store->givenUp(); }

    // An open in two parts, for a job: the engine's part (prepareRows: the
    // store over a rowset with its first rows read) on the job's thread, and
    // the recordset's (openOnPrepared) on the recordset's.
    struct StoreSettings {
        ConnectionPtr connection; // whose gate the store reads through
        int cursorType = adOpenForwardOnly;
        int cursorLocation = adUseServer;
        std::size_t maxRecords = 0;
        std::size_t cacheSize = 1;
        int options = -1;
        Reach reach; // what to read beyond the first rows
    };
    struct Prepared {
        std::shared_ptr<RowStore> store;
        int cursorType = adOpenForwardOnly;
        bool async = false;
    };
    static Prepared prepareRows(const StoreSettings &settings, RowsetPtr rowset);
    void openOnPrepared(Prepared prepared, const ConnectionPtr &connection, const QString &source,
                        int cursorType, int lockType, int cursorLocation, int options = -1);

    void rowsAppended(std::uint32_t first, std::uint32_t last) override;
    void rowRemoved(std::uint32_t slot) override;

protected:
    Recordset();

private:
    enum class At { Begin, Row, End };

    RecordsetPtr self() const;
    void requireOpen() const;
    void requireClosed() const;
    void requireRecord() const;
    void requireUpdatable(int flag) const;
    template <class F> decltype(auto) provider(F &&f) const;
    // Work of the layer alone, its failures recorded in the connection's
    // Errors as a provider call's are.
    template <class F> decltype(auto) recorded(F &&f) const;
    // Runs the engine's part of an open: with adAsyncExecute among the
    // options on a thread of its own while the event loop goes on
    // (Connection::runInBackground), so that a long statement holds no
    // window and Connection::Cancel stops it.
    // A Close asked meanwhile is finished once the work has ended, and the
    // work then raises adErrOperationCancelled.
    void engineWork(int options, const std::function<void()> &work);
    void closeNow();
    void raiseIfCancelled(EventStatusEnum status) const;
    // While UpdateJob or DeleteJob runs: raises adErrStillExecuting.
    void requireNoSave() const;
    // Open's part before the engine: false when it opened already (in
    // memory), else the request to run.
    bool beginOpen(const vb::Variant &source, const vb::Variant &activeConnection, int cursorType,
                   int lockType, int options, CommandRequest &request);
    // Requery's part before the engine.
    void beginRequery();
    StoreSettings storeSettings(int options, Reach reach = {}) const;
    // The engine's part of an open or requery: the rowset and its first rows.
    static Prepared openRows(const CommandRequest &request, const StoreSettings &settings);
    // A job's end on the recordset's thread: false when the recordset was
    // closed meanwhile (the error then says it was cancelled).
    bool jobEnded(std::exception_ptr &error);
    template <class Finish>
    JobPtr startJob(std::function<void()> work, Finish finish, Done done, const QObject *context,
                    int flags);

    void adoptStore(Prepared prepared);
    // The fetch thread of a store this recordset lets go of: stopped and
    // waited for only when clones keep reading the store.
    void releaseFetcher();
    void reset();
    std::size_t viewSize() const;
    std::uint32_t slotAt(std::size_t position) const;
    std::optional<std::size_t> positionOfSlot(std::uint32_t slot) const;
    void materializeView();
    std::uint32_t currentSlot() const;
    const Row &rowAt(std::size_t position) const;
    const Row &currentRow() const;
    std::uint32_t slotOfBookmark(const vb::Variant &bookmark) const;
    bool updatable() const;
    int supportedOptions() const;
    void updateProperties();

    // Moves with WillMove/MoveComplete around the change.
    void navigate(EventReasonEnum reason, const std::function<void()> &change);
    void goTo(std::int64_t position); // below 0: BOF, past the end: EOF
    void buildView();
    void startFetching();
    // Hands the rest of a keyset's keys to a thread of their own; false when
    // the store cannot read them that way (the slices of fetchStep go on).
    bool startFetchThread();
    void fetchStep();
    // Takes the keys the fetch thread read, with FetchProgress and, at the
    // end, FetchComplete.
    void takeFetched();
    void finishFetching(const ErrorPtr &error, EventStatusEnum status);
    void completeFetch();
    int positionOfField(const QString &name) const;
    // A Filter or Find criterion, parsed and bound to the fields.
    Criteria criteriaOf(const QString &text) const;
    void beginEdit();
    void leaveEdit();
    void dropProvisionalRow();

    ConnectionPtr m_connection;
    CommandPtr m_command;
    vb::Variant m_source;
    CommandRequest m_request;
    int m_openOptions = -1;
    int m_cursorType = adOpenForwardOnly;
    int m_lockType = adLockReadOnly;
    int m_cursorLocation = adUseServer;
    bool m_locationSet = false;
    std::int32_t m_cacheSize = 1;
    std::int32_t m_maxRecords = 0;
    bool m_open = false;
    bool m_memory = false; // made with Fields.Append

    std::shared_ptr<RowStore> m_store;
    bool m_identity = true;
    std::vector<std::uint32_t> m_slots;
    At m_at = At::Begin;
    std::size_t m_position = 0;
    bool m_onRemoved = false;
    bool m_forward = true;

    int m_editMode = adEditNone;
    Row m_buffer;
    std::vector<bool> m_changed;
    // A client cursor shows a new row at once, in the recordset and its
    // clones, until the change is sent or cancelled: this is its slot.
    std::optional<std::uint32_t> m_addSlot;
    std::size_t m_positionBeforeAdd = 0;
    At m_atBeforeAdd = At::Begin;

    vb::Variant m_filter = vb::Variant(std::int32_t(adFilterNone));
    std::optional<Criteria> m_criteria;
    QString m_sort;
    std::vector<std::uint32_t> m_affected;

    FieldsPtr m_fields;
    PropertiesPtr m_properties;
    std::unique_ptr<QTimer> m_fetchTimer;
    bool m_fetching = false;
    // The engine's part of an open or requery runs in the background now; a
    // Close asked meanwhile waits for its end.
    int m_engineBusy = 0;
    bool m_closeRequested = false;
    // UpdateJob or DeleteJob runs.
    bool m_saving = false;
};

} // namespace ado
