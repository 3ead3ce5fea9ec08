/*
 * Keeps a cursor over rows that several recordsets may share: position, view, filter and pending
 * edit belong to the recordset, while rows, keys and statuses belong to a RowStore. Open and
 * Requery fill a store apart (openRows, prepareRows) and then take it over in adoptStore, so a
 * failure before that leaves the old state. Positions index a view, which is either the store's
 * slots as they are or a list of them. Moves pass through navigate, which saves a pending edit and
 * raises the events around the move. Update and Delete write to the engine first and change the
 * store once it has answered.
 */
#include "platform/ado/recordset.h"

#include "platform/ado/comparingupdate.h"
#include "platform/ado/recordset_p.h"

#include "platform/ado/command.h"
#include "platform/ado/memoryrowset.h"
#include "platform/ado/sqlitetypes.h"
#include "platform/ado/threadpost.h"
#include "platform/vb/conversions.h"
#include "platform/vb/datetime.h"
#include "platform/vb/numberdigits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

namespace ado {

namespace {

// The smallest number of rows read ahead at a time. The store gets the larger of this and
// CacheSize, so a CacheSize of 1 still gives a window of 50, and one of 200 a window of 200.
constexpr std::size_t MinimumWindow = 50;
// The asynchronous fetch reads rows in batches until a slice of the event
// loop's time is used up.
constexpr std::size_t FetchBatch = 2048;
// Four milliseconds. fetchStep looks at the clock between batches, so a slice can run over by the
// time its last batch takes.
constexpr qint64 SliceNanoseconds = 4'000'000;
// How long the event loop's first turn after an open waits for a fetch
// thread to read a small table whole.
constexpr std::chrono::nanoseconds SmallTableWait = std::chrono::milliseconds(1);
// Keys read by a fetch thread join the recordset in turns this short: a
// turn that overruns its share of the processor on a busy machine waits for
// every other process's share before the event loop runs again.
constexpr std::chrono::nanoseconds TakeBudget = std::chrono::milliseconds(1);
// Raised with "Bookmark is invalid." where a bookmark names no row of the recordset. The number is
// negative as a signed 32-bit value, hence the conversion from the unsigned literal.
constexpr std::int32_t BadBookmark = std::int32_t(0x80040E0Eu);

vb::Variant arrayOf(std::vector<vb::Variant> items) {
    return vb::Variant::array(std::move(items));
}

// A failure as the Error an event hands to its handlers.
ErrorPtr errorOf(const vb::VbError &e) {
    return std::make_shared<Error>(
        ErrorRecord{e.number(), e.description(), e.info().source, 0, {}, {}, 0});
}

// Tells the handlers of FetchProgress how many rows the store holds; true
// once it holds them all.
bool reportFetchProgress(Recordset &recordset, const RowStore &store, RecordsetPtr &me) {
    // The total is not known before the end, so the rows held so far stand for both numbers.
    // Completeness is asked after the handlers have run: a handler that goes to the last row
    // completes the store, and this then returns true.
    std::int32_t progress = std::int32_t(store.size());
    std::int32_t maxProgress = progress;
    EventStatusEnum status = adStatusOK;
    recordset.FetchProgress.raise(progress, maxProgress, status, me);
    return store.complete();
}

// Lets Update take one field or a list of them. A single value becomes a list of one, a missing or
// Empty one an empty list. An array of bytes is one value, the content of a binary field, and is
// not taken apart. The loop runs from the array's own lower bound, so arrays that start at 1 work
// too.
std::vector<vb::Variant> listOf(const vb::Variant &v) {
    std::vector<vb::Variant> items;
    if (v.isArray() && v.varType() != (vb::vbArray | vb::vbByte)) {
        for (std::int32_t i = v.lBound(); i <= v.uBound(); ++i)
            items.push_back(v.at(i));
    } else if (!v.isMissing() && !v.isEmpty()) {
        items.push_back(v);
    }
    return items;
}

// Goes by the kind of the value and not by its amount: a Double of 5 is no whole number here, and
// neither is a Boolean. A decimal counts when it has no digits after the point.
bool isWholeNumber(const vb::Variant &v) {
    switch (v.varType()) {
    case vb::vbByte:
    case vb::vbInteger:
    case vb::vbLong:
        return true;
    case vb::vbDecimal:
        return v.decimal().scale == 0;
    default:
        return false;
    }
}

// A whole number past the 64 bits of the largest integer columns: signed
// ones, or unsigned ones up to 18446744073709551615.
bool beyond64Bits(const vb::Decimal &whole, bool isUnsigned) {
    // Compares the mantissa as it is, so the caller must have made sure that the scale is 0.
    // 9223372036854775808, one more than the largest signed number, is beyond a signed column and
    // fits an unsigned one.
    const vb::Decimal::Int128 largest =
        isUnsigned ? vb::Decimal::Int128(std::numeric_limits<std::uint64_t>::max())
                   : vb::Decimal::Int128(std::numeric_limits<std::int64_t>::max());
    return whole.mantissa > largest || whole.mantissa < std::numeric_limits<std::int64_t>::min();
}

// Words the reason for a refusal. A value that CStr cannot turn into text leaves its place empty,
// so that this failure does not take the place of the refusal being made.
QString beyondWhy(const vb::Variant &value) {
    QString text;
    try {
        text = vb::CStr(value);
    } catch (const vb::VbError &) {
    }
    return QStringLiteral("%1 is beyond the whole numbers of 64 bits").arg(text);
}

// A value in the kind its field holds, as an assignment converts it; a
// value that does not convert, or a text longer than its field, is refused.
vb::Variant coerceToField(const ColumnInfo &column, const vb::Variant &value) {
    // Null fits a field of whatever type, and a missing argument counts as Null. A variant column
    // takes other values as they are, Empty included, so this test has to stand before the one
    // that turns Empty into Null.
    if (value.isNull() || value.isMissing() || column.type == adVariant)
        return value.isMissing() ? vb::Variant(vb::Null) : value;
    if (value.isEmpty())
        return vb::Variant(vb::Null);
    // Raises the error and does not come back. The Variant as its result type lets a case write
    // "return refuse(...)" and use it in a conditional expression beside a value.
    const auto refuse = [&](const QString &why) -> vb::Variant {
        raiseProviderError(hr::DB_E_ERRORSOCCURRED,
                           QStringLiteral("Multiple-step operation generated errors. Check each "
                                          "status value. (%1: %2)")
                               .arg(column.name, why));
    };
    try {
        switch (column.type) {
        case adSmallInt:
            return vb::Variant(vb::CInt(value));
        case adTinyInt:
        case adUnsignedTinyInt:
        case adUnsignedSmallInt:
        case adInteger: {
            // A whole number past a Long goes to the engine as it is: SQLite
            // keeps 64 bits in any integer column, another engine refuses it
            // in its own words.
            if (column.type == adInteger && value.varType() == vb::vbDecimal &&
                value.decimal().scale == 0 &&
                (value.decimal().mantissa > std::numeric_limits<std::int32_t>::max() ||
                 value.decimal().mantissa < std::numeric_limits<std::int32_t>::min()))
                return beyond64Bits(value.decimal(), false) ? refuse(beyondWhy(value)) : value;
            // These types share one conversion and differ in their range: 200 fits
            // adUnsignedTinyInt and is refused for adTinyInt, which ends at 127, and 70000 is
            // refused for adUnsignedSmallInt. An adInteger needs no further test, as the result is
            // a 32-bit number already.
            const std::int32_t n = vb::CLng(value);
            if ((column.type == adUnsignedTinyInt && (n < 0 || n > 255)) ||
                (column.type == adTinyInt && (n < -128 || n > 127)) ||
                (column.type == adUnsignedSmallInt && (n < 0 || n > 65535)))
                return refuse(QStringLiteral("out of range"));
            return vb::Variant(n);
        }
        case adBigInt:
        case adUnsignedBigInt:
        case adUnsignedInt: {
            // No engine's integer column holds more than 64 bits; SQLite
            // would keep such a number as an approximate REAL.
            const bool isUnsigned = column.type != adBigInt;
            // A whole decimal is passed on without a conversion, so 9223372036854775807 keeps all
            // its digits.
            if (value.varType() == vb::vbDecimal && value.decimal().scale == 0)
                return beyond64Bits(value.decimal(), isUnsigned) ? refuse(beyondWhy(value)) : value;
            // A text on all its digits: a double holds 53 bits of 64.
            if (value.isString())
                if (const std::optional<vb::Decimal> exact =
                        vb::parseDecimalText(value.stringRef());
                    exact && exact->scale == 0)
                    return coerceToField(column, vb::Variant(*exact));
            // Left here are doubles, the smaller integers, Booleans, decimals with a fraction, and
            // texts that are no whole number. A text of whole digits has gone through the call
            // above, which is one level deep: the decimal it passes on meets the first test of
            // this case.
            const double d = vb::CDbl(value);
            // The bound is one less than it could seem, because CLng rounds: 2147483646.6 becomes
            // 2147483647, which is still a Long. A number from 2147483647.0 on goes on as a
            // decimal.
            if (std::fabs(d) < 2147483647.0)
                return vb::Variant(vb::CLng(value));
            // The upper bounds, 2 to the power of 64 or 63, are themselves excluded, and both are
            // exact as doubles. The test is written as a negation so that a NaN, for which each
            // comparison is false, is refused as well.
            if (!(d < (isUnsigned ? 18446744073709551616.0 : 9223372036854775808.0) &&
                  d >= -9223372036854775808.0))
                return refuse(beyondWhy(value));
            vb::Decimal big;
            big.mantissa = std::llround(d);
            return vb::Variant(big);
        }
        // A number that the field's narrower kind would round or cut, as a
        // field of a file database reads one its type does not hold, is
        // written back as it is.
        case adBoolean: {
            // A 5 stays 5, where CBool would make it True and the saved number would change. 0, 1
            // and -1 lose nothing as a Boolean and go on to the conversion.
            if (isWholeNumber(value) && value.numericValue() != 0 &&
                std::fabs(value.numericValue()) != 1)
                return value;
            // A text that is no Boolean ("yes") goes to the engine as it is.
            if (value.isString()) {
                try {
                    return vb::Variant(vb::CBool(value));
                } catch (const vb::VbError &) {
                    return value;
                }
            }
            // Values other than texts are converted outside the inner try: if one does not
            // convert, the handler at the end refuses it, while a text is passed on.
            return vb::Variant(vb::CBool(value));
        }
        case adSingle:
            if (value.varType() == vb::vbDouble && !sqlite::exactSingle(value.numericValue()))
                return value;
            return vb::Variant(vb::CSng(value));
        case adDouble:
            return vb::Variant(vb::CDbl(value));
        case adCurrency:
            // A Currency ends at 922337203685477.5807. A whole decimal above the bound here goes
            // to the engine as it is, where CCur would overflow. So does a double that would lose
            // digits after the fourth.
            if ((value.varType() == vb::vbDouble && !sqlite::exactCurrency(value.numericValue())) ||
                (value.varType() == vb::vbDecimal && value.decimal().scale == 0 &&
                 std::fabs(value.numericValue()) > 922337203685477.0))
                return value;
            return vb::Variant(vb::CCur(value));
        case adNumeric:
        case adDecimal:
        case adVarNumeric:
            // Numbers keep the kind they came in, so a decimal is not rounded to a double. A
            // Boolean is excepted and becomes the number CDbl makes of it, -1 for True.
            if (value.isNumeric() && value.varType() != vb::vbBoolean)
                return value;
            // A text of more digits than a decimal value holds goes to the
            // engine as it stands; a double would keep 15 of them.
            if (value.isString() && vb::isNumberBeyondDecimal(value.stringRef()))
                return value;
            return vb::Variant(vb::CDbl(value));
        case adDate:
        case adDBDate:
        case adDBTime:
        case adDBTimeStamp: {
            // An ISO text that a date would not write back as it stands
            // (digits beyond milliseconds) is kept as the text.
            vb::Date d;
            if (value.isString() && sqlite::exactDateOfText(value.stringRef(), d) &&
                vb::isValidDate(d))
                return vb::Variant(d);
            if (value.isString() && sqlite::dateOfIsoText(value.stringRef(), d))
                return value;
            // So is one that no date holds: a negative time, one of a day and
            // more, a year before 100.
            if (value.isString() && vb::isEngineTimeText(value.stringRef()))
                return value;
            // Dates, numbers and texts in other forms end up here. What CDate cannot read raises
            // an error that the handler below turns into a refusal.
            return vb::Variant(vb::CDate(value));
        }
        case adChar:
        case adWChar:
        case adVarChar:
        case adVarWChar:
        case adLongVarChar:
        case adLongVarWChar:
        case adBSTR: {
            // The length is measured after the conversion, so a number put into a text field is
            // held to the limit too. A text that is too long is refused and not cut. QString
            // counts UTF-16 units, so a character outside the basic plane counts as two. Long
            // columns, and those with no defined size, have no limit here.
            const QString text = value.isString() ? value.stringRef() : vb::CStr(value);
            if (!(column.attributes & adFldLong) && column.definedSize > 0 &&
                text.size() > column.definedSize)
                return refuse(QStringLiteral("longer than %1 characters").arg(column.definedSize));
            return vb::Variant(text);
        }
        // The other kinds, binary data among them, are neither converted nor checked here.
        default:
            return value;
        }
    } catch (const ProviderError &) {
        // A refusal made inside the switch already names the column and its reason, so it goes on
        // unchanged. The clause below is for conversions that failed.
        throw;
    } catch (const vb::VbError &e) {
        return refuse(e.description());
    }
}

} // namespace

// Made in two steps because the fields are given a shared pointer to their recordset, which does
// not exist before the constructor has returned. A Recordset built without this function would
// have no m_fields.
RecordsetPtr Recordset::create() {
    RecordsetPtr r(new Recordset);
    r->m_fields = std::make_shared<ado::Fields>(r);
    return r;
}

Recordset::Recordset() : m_properties(std::make_shared<ado::Properties>()) {}

// The store can outlive this recordset, for instance in a clone, and it was given a plain pointer
// as its observer. That pointer has to be taken back before the object goes.
Recordset::~Recordset() {
    if (m_store)
        m_store->removeObserver(this);
}

// Gives the events the non-const pointer they pass to their handlers, also from a const method.
// The recordset must be held by a shared pointer already, so this cannot be called in the
// constructor or the destructor.
RecordsetPtr Recordset::self() const {
    return std::static_pointer_cast<Recordset>(
        std::const_pointer_cast<com::Object>(shared_from_this()));
}

// Runs work directly, or through the connection's background run when adAsyncExecute is set; the
// callers use its result right after this returns. A negative options means that none were named.
// As -1 has every bit set, the sign has to be tested before the flag.
void Recordset::engineWork(int options, const std::function<void()> &work) {
    if (!m_connection || options < 0 || !(options & adAsyncExecute)) {
        work();
        return;
    }
    // Whoever held the recordset may let go of it while the work runs.
    const RecordsetPtr keep = self();
    const ConnectionPtr connection = m_connection;
    const auto ended = [&] {
        // Called after success and after failure. When the recordset or its connection was closed
        // meanwhile, the throw at the end replaces the work's own result or error, so the caller
        // hears of a cancelled operation. Otherwise it returns, and a failure goes on as it was.
        --m_engineBusy;
        if (!m_closeRequested && connection->State() != adStateClosed)
            return;
        // Closed while the work ran (the recordset or its connection): the
        // work was cancelled, and what it used goes now.
        m_closeRequested = false;
        // In a first Open there is nothing to close yet. In a requery the recordset still holds
        // the rows of before, and they go here.
        if (m_open)
            closeNow();
        const ErrorRecord r{adErrOperationCancelled,
                            adoErrorText(adErrOperationCancelled),
                            QStringLiteral("ADODB.Recordset"),
                            0,
                            QString(),
                            {},
                            0};
        throw ProviderError(r);
    };
    ++m_engineBusy;
    try {
        connection->runInBackground(work);
    } catch (...) {
        ended();
        throw;
    }
    ended();
}

// Runs a call to the engine through the connection, or directly when there is none, as with rows
// made in memory. The decltype(auto) result keeps a reference a reference: rowAt returns the
// store's own row through here, and a copy would be gone by the time the caller looked at it.
template <class F> decltype(auto) Recordset::provider(F &&f) const {
    if (m_connection) {
        // Rows read on a connection that was given up since are not asked
        // for through the connection made again: they belong to the engine
        // handle the given-up work may still hold.
        if (m_store)
            m_connection->call([&] { m_store->requireUsable(); });
        return m_connection->call(std::forward<F>(f));
    }
    return std::forward<F>(f)();
}

// Work of the layer alone, its failures recorded in the connection's
// Errors as a provider call's are. The row store takes the connection's gate
// itself for what it reads of the engine (RowStore::fetch): not held around
// it, so that a fetch thread in a long step (the engine sorting every row)
// ends that step for the store rather than leaving it to begin again, and
// nothing waits for the gate when the keys asked for are there already.
template <class F> decltype(auto) Recordset::recorded(F &&f) const {
    try {
        return std::forward<F>(f)();
    } catch (const ProviderError &e) {
        if (m_connection)
            m_connection->recordErrors(e.records());
        throw;
    }
}

// m_open stays true while background work runs on after a Close, as its store is still in place.
// For callers the recordset is closed from the moment the close was asked for.
void Recordset::requireOpen() const {
    if (!m_open || m_closeRequested)
        raiseAdoError(adErrObjectClosed);
}

void Recordset::requireClosed() const {
    if (m_open)
        raiseAdoError(adErrObjectOpen);
}

// A new record lives in the edit buffer and needs no position, so it passes first. After a delete
// m_at is still Row, but m_position names the row that followed; m_onRemoved keeps that row from
// being read or changed in place of the deleted one until the cursor has moved.
void Recordset::requireRecord() const {
    requireOpen();
    if (m_editMode == adEditAdd)
        return;
    if (m_at != At::Row)
        raiseAdoError(adErrNoCurrentRecord);
    if (m_onRemoved)
        raiseProviderError(hr::DB_E_DELETEDROW,
                           QStringLiteral("Row handle referred to a deleted row or a row marked "
                                          "for deletion."));
}

// Four things are needed: a lock that allows writing, keys to find the record again, a cursor that
// is not forward-only, and a rowset that allows at least one kind of change. Which kind it is,
// requireUpdatable tests with its flag.
bool Recordset::updatable() const {
    return m_open && m_lockType != adLockReadOnly && m_store && m_store->keyed() &&
           m_store->mode() != RowStore::Mode::ForwardOnly && m_store->rowset().updatability() != 0;
}

void Recordset::requireUpdatable(int flag) const {
    requireOpen();
    if (!updatable() || !(m_store->rowset().updatability() & flag))
        raiseAdoError(adErrFeatureNotAvailable);
}

void Recordset::raiseIfCancelled(EventStatusEnum status) const {
    if (status == adStatusCancel)
        raiseAdoError(adErrOperationCancelled);
}

void Recordset::requireNoSave() const {
    // The change being saved is the one typed: nothing changes it, nor the
    // record it belongs to, until the engine has answered.
    if (m_saving)
        vb::raiseError(adErrStillExecuting, adoErrorText(adErrStillExecuting),
                       QStringLiteral("ADODB.Recordset"));
}

// ---- properties ------------------------------------------------------------

vb::Variant Recordset::ActiveConnection() const {
    return m_connection ? vb::Variant(m_connection) : vb::Variant(nullptr);
}

// A text opens a connection of the recordset's own. An object must be a Connection, or Nothing,
// which takes the present connection away. A missing or Empty argument keeps the connection as it
// is, and other values are refused.
void Recordset::setActiveConnection(const vb::Variant &connection) {
    if (connection.isString()) {
        auto c = std::make_shared<Connection>();
        c->Open(connection.stringRef());
        m_connection = c;
    } else if (connection.isObject()) {
        m_connection = connection.objectAs<Connection>();
        if (!connection.isNothing() && !m_connection)
            raiseAdoError(adErrInvalidConnection);
    } else if (!connection.isMissing() && !connection.isEmpty()) {
        raiseAdoError(adErrInvalidConnection);
    }
}

vb::Variant Recordset::Source() const {
    return m_source;
}

void Recordset::setSource(const vb::Variant &source) {
    requireClosed();
    m_source = source;
}

void Recordset::setCursorType(int type) {
    requireClosed();
    m_cursorType = type;
}

void Recordset::setLockType(int type) {
    if (type < adLockReadOnly || type > adLockBatchOptimistic)
        raiseAdoError(adErrInvalidArgument);
    requireClosed();
    m_lockType = type;
}

void Recordset::setCursorLocation(int location) {
    requireClosed();
    m_cursorLocation = location;
    // Tells beginOpen that the location was chosen for this recordset. Without the mark an open
    // takes over the location of the connection.
    m_locationSet = true;
}

void Recordset::setCacheSize(std::int32_t rows) {
    if (rows < 1)
        raiseAdoError(adErrInvalidArgument);
    m_cacheSize = rows;
    // Takes effect at once on an open recordset. The window belongs to the store, so clones that
    // share it read with the new size as well.
    if (m_store)
        m_store->setWindowSize(std::max<std::size_t>(std::size_t(rows), MinimumWindow));
}

void Recordset::setMaxRecords(std::int32_t rows) {
    requireClosed();
    if (rows < 0)
        raiseAdoError(adErrInvalidArgument);
    m_maxRecords = rows;
}

// While an asynchronous fetch runs, the state has the bits of open and fetching together, so
// callers should test it with & and not for equality.
int Recordset::State() const {
    if (!m_open || m_closeRequested)
        return adStateClosed;
    return adStateOpen | (m_fetching ? adStateFetching : 0);
}

bool Recordset::BOF() const {
    requireOpen();
    if (m_editMode == adEditAdd)
        return false;
    // An empty view is BOF and EOF at once, but not before the store is complete: until then rows
    // may still arrive. A new record being typed is neither.
    return m_at == At::Begin || (viewSize() == 0 && m_store->complete());
}

bool Recordset::EOF_() const {
    requireOpen();
    if (m_editMode == adEditAdd)
        return false;
    return m_at == At::End || (viewSize() == 0 && m_store->complete());
}

int Recordset::EditMode() const {
    requireOpen();
    // With no current record there is no record to be editing either.
    if (m_editMode == adEditNone && m_at != At::Row)
        raiseAdoError(adErrNoCurrentRecord);
    return m_editMode;
}

int Recordset::Status() const {
    requireOpen();
    if (m_editMode == adEditAdd)
        return adRecNew;
    if (m_at != At::Row)
        return adRecOK;
    if (m_onRemoved)
        return adRecDeleted;
    int status = m_store->status(currentSlot());
    // While an edit is pending its own flags take the place of the stored ones. adRecDBDeleted is
    // kept, because Update sets it when a save finds the record gone, and the edit stays pending
    // after that.
    if (m_editMode == adEditInProgress)
        status = adRecModified | adRecPendingChanges | (status & adRecDBDeleted);
    return status;
}

// Counts the view, so a filter lowers the number, and during an asynchronous fetch it grows with
// the rows read so far. A forward-only cursor does not know how many rows will come and answers
// -1.
std::int32_t Recordset::RecordCount() const {
    requireOpen();
    if (m_store->mode() == RowStore::Mode::ForwardOnly)
        return -1;
    return std::int32_t(viewSize());
}

int Recordset::supportedOptions() const {
    if (!m_open)
        return 0;
    int options = adFind | adNotify;
    if (m_store->mode() != RowStore::Mode::ForwardOnly)
        options |= adHoldRecords | adMovePrevious | adBookmark | adApproxPosition;
    if (updatable()) {
        const int up = m_store->rowset().updatability();
        if (up & DBPROPVAL_UP_INSERT)
            options |= adAddNew;
        if (up & DBPROPVAL_UP_DELETE)
            options |= adDelete;
        if (up & DBPROPVAL_UP_CHANGE)
            options |= adUpdate;
    }
    if (m_store->keyed() && m_store->mode() != RowStore::Mode::ForwardOnly)
        options |= adResync;
    return options;
}

// Each bit asked for must be there: adAddNew | adDelete is false on a rowset that allows inserts
// alone. On a closed recordset there are no options, so a question with any bit set is false.
bool Recordset::Supports(int cursorOptions) const {
    return (supportedOptions() & cursorOptions) == cursorOptions;
}

void Recordset::updateProperties() {
    const bool bookmarkable = m_store && m_store->mode() != RowStore::Mode::ForwardOnly;
    const int updatability = updatable() ? m_store->rowset().updatability() : 0;
    const QString table = m_store ? m_store->rowset().baseTable() : QString();
    auto &p = *m_properties;
    p.set(QStringLiteral("Bookmarkable"), bookmarkable);
    p.set(QStringLiteral("Updatability"), std::int32_t(updatability));
    // Given a default when it is absent and otherwise left alone, so a value set by the program
    // outlives a requery. The four properties after it are written anew each time a store is taken
    // over.
    if (!p.find(QStringLiteral("Update Resync")))
        p.set(QStringLiteral("Update Resync"), std::int32_t(adResyncAll), true);
    p.set(QStringLiteral("Unique Table"), table, true);
    p.set(QStringLiteral("Unique Schema"), QString(), true);
    p.set(QStringLiteral("Unique Catalog"), QString(), true);
    p.set(QStringLiteral("Resync Command"), QString(), true);
    p.set(QStringLiteral("Maximum Rows"), m_maxRecords);
    p.set(QStringLiteral("Asynchronous Rowset Processing"),
          std::int32_t(m_openOptions >= 0 && (m_openOptions & adAsyncFetch) ? 16 : 0));
    p.set(QStringLiteral("Others' Changes Visible"), m_cursorType == adOpenKeyset);
    p.set(QStringLiteral("Own Changes Visible"), true);
}

// ---- the view: the recordset's own order over the shared rows ---------------

std::size_t Recordset::viewSize() const {
    // With m_identity set, position p is slot p and m_slots is empty, so a large table needs no
    // list. That holds as long as no slot is removed and no filter or sort is in force;
    // rowRemoved, materializeView and buildView change over to m_slots. Code that needs a slot for
    // a position should go through slotAt.
    return m_identity ? m_store->size() : m_slots.size();
}

std::uint32_t Recordset::slotAt(std::size_t position) const {
    return m_identity ? std::uint32_t(position) : m_slots[position];
}

// The way back from a slot to its place. Nothing is returned for a removed row or one that the
// filter leaves out. With a list the search is linear, so a loop over many slots costs their
// number times the size of the view.
std::optional<std::size_t> Recordset::positionOfSlot(std::uint32_t slot) const {
    if (m_store->isRemoved(slot))
        return std::nullopt;
    if (m_identity)
        return slot < m_store->size() ? std::optional<std::size_t>(slot) : std::nullopt;
    const auto it = std::find(m_slots.begin(), m_slots.end(), slot);
    if (it == m_slots.end())
        return std::nullopt;
    return std::size_t(it - m_slots.begin());
}

// Turns the implied order into a list without the removed slots: of slots 0 to 3 with 1 removed,
// the list is 0, 2, 3. A view that is a list already is left alone.
void Recordset::materializeView() {
    if (!m_identity)
        return;
    m_slots.clear();
    m_slots.reserve(m_store->size());
    for (std::uint32_t s = 0; s < m_store->size(); ++s)
        if (!m_store->isRemoved(s))
            m_slots.push_back(s);
    m_identity = false;
}

// Both ends are included. An identity view grows with the store by itself. A list takes the new
// slots at its end, without testing them against the filter or putting them in sorted order; that
// happens at the next buildView.
void Recordset::rowsAppended(std::uint32_t first, std::uint32_t last) {
    if (m_identity)
        return;
    for (std::uint32_t s = first; s <= last; ++s)
        m_slots.push_back(s);
}

// The slot is marked as removed by now, yet the list built from an identity view has to include
// it, so that m_position still counts the same rows when the slot is erased. With slots 0 to 4,
// the cursor on 3 and slot 1 removed, the list becomes 0, 2, 3, 4 and the position 2, which is
// slot 3 again.
void Recordset::rowRemoved(std::uint32_t slot) {
    if (m_identity) {
        m_identity = false;
        m_slots.clear();
        m_slots.reserve(m_store->size());
        for (std::uint32_t s = 0; s < m_store->size(); ++s)
            if (s == slot || !m_store->isRemoved(s))
                m_slots.push_back(s);
    }
    const auto it = std::find(m_slots.begin(), m_slots.end(), slot);
    if (it == m_slots.end())
        return;
    const auto position = std::size_t(it - m_slots.begin());
    m_slots.erase(it);
    if (m_at == At::Row) {
        if (position < m_position)
            --m_position;
        else if (position == m_position)
            m_onRemoved = true;
    }
}

std::uint32_t Recordset::currentSlot() const {
    return slotAt(m_position);
}

const Row &Recordset::rowAt(std::size_t position) const {
    const std::uint32_t slot = slotAt(position);
    // A row read already is taken as it is, without the connection: every
    // field of every row shown comes here, also while a fetch thread holds
    // the connection for long (the engine sorting every row).
    if (m_store->mode() == RowStore::Mode::Keyset)
        if (const Row *cached = m_store->cachedRow(slot))
            return *cached;
    // Forward through the store's own order the store reads the window
    // itself; otherwise the window below is read once per miss.
    if (m_store->mode() == RowStore::Mode::Keyset && !(m_identity && m_forward)) {
        // Read a window of rows in the direction of travel.
        const std::size_t window = m_store->windowSize();
        // From position 100 with a window of 50, travel forward asks for positions 100 to 149, and
        // travel backward for 100 down to 51. Near the start the backward window ends at 0. The
        // positions are turned into slots first, as a sorted view has its neighbours far apart in
        // the store.
        std::vector<std::uint32_t> slotList;
        if (m_forward) {
            const std::size_t end = std::min(viewSize(), position + window);
            for (std::size_t p = position; p < end; ++p)
                slotList.push_back(slotAt(p));
        } else {
            const std::size_t begin = position + 1 > window ? position + 1 - window : 0;
            for (std::size_t p = position + 1; p-- > begin;)
                slotList.push_back(slotAt(p));
        }
        provider([&] { m_store->prefetch(slotList); });
    }
    return provider([&]() -> const Row & { return m_store->row(slot); });
}

const Row &Recordset::currentRow() const {
    return rowAt(m_position);
}

// Identifies the current record by its slot, which stays the same when sorting, filtering or a
// delete changes its position. A requery brings a new store and with it new numbers. -1 means no
// record, or a new one that is not saved.
std::int64_t Recordset::recordId() const {
    if (!m_open || m_at != At::Row || m_editMode == adEditAdd)
        return -1;
    return currentSlot();
}

// ---- field values -------------------------------------------------------------

const vb::Variant &Recordset::fieldValue(int index) const {
    // A changed field comes from the edit buffer and an untouched one from the stored row, so a
    // resync that keeps the edit shows in the fields not typed in. A new record has the buffer
    // alone. The result refers into the buffer or the row and must not be kept across an Update, a
    // CancelUpdate or a move.
    requireRecord();
    if (m_editMode != adEditNone && m_changed[std::size_t(index)])
        return m_buffer[std::size_t(index)];
    if (m_editMode == adEditAdd)
        return m_buffer[std::size_t(index)];
    return currentRow()[std::size_t(index)];
}

vb::Variant Recordset::originalValue(int index) const {
    requireRecord();
    if (m_editMode == adEditAdd)
        return vb::Variant(vb::Null);
    return currentRow()[std::size_t(index)];
}

// Asks the engine for the record as it is now, by its key, and returns Null if it is gone. What is
// read is not put into the store, so the field goes on showing its old value, and each call reads
// a whole row. Rows without keys, and rows made in memory, answer with the stored value.
vb::Variant Recordset::underlyingValue(int index) const {
    requireRecord();
    if (m_editMode == adEditAdd)
        return vb::Variant(vb::Null);
    if (!m_store->keyed() || m_memory)
        return currentRow()[std::size_t(index)];
    Row row;
    const RowKey key = m_store->key(currentSlot());
    if (!provider([&] { return m_store->rowset().readRow(key, row); }))
        return vb::Variant(vb::Null);
    return row[std::size_t(index)];
}

// Copies the whole row, so that the buffer is complete when Update hands it on. m_changed marks
// the columns that were really assigned, and Update writes just those.
void Recordset::beginEdit() {
    m_buffer = currentRow();
    m_changed.assign(m_buffer.size(), false);
    m_editMode = adEditInProgress;
}

// m_addSlot is set with a client cursor, where AddNew puts the unsaved record into the store at
// once. Clones see that row too, so it has to be taken out of the store and not merely out of this
// view.
void Recordset::dropProvisionalRow() {
    if (!m_addSlot)
        return;
    const std::uint32_t slot = *m_addSlot;
    m_addSlot.reset();
    if (m_store)
        m_store->removeRow(slot);
}

void Recordset::leaveEdit() {
    m_editMode = adEditNone;
    m_buffer.clear();
    m_changed.clear();
}

// Nothing is changed before the value has converted and the handlers have agreed, so a refusal at
// any of these steps leaves the record and a running edit as they were. The value goes into the
// buffer; the engine gets it with Update.
void Recordset::setFieldValue(int index, const vb::Variant &value) {
    requireNoSave();
    requireRecord();
    requireUpdatable(m_editMode == adEditAdd ? DBPROPVAL_UP_INSERT : DBPROPVAL_UP_CHANGE);
    const ColumnInfo &column = m_store->columns()[std::size_t(index)];
    // Only the value's conversion: no engine is asked, so that an edit is
    // kept also while work of another window holds the connection (its save
    // is what is refused then).
    const vb::Variant converted = recorded([&] {
        if (!(column.attributes & (adFldUpdatable | adFldUnknownUpdatable)))
            raiseProviderError(hr::DB_E_ERRORSOCCURRED,
                               QStringLiteral("Field '%1' cannot be updated.").arg(column.name));
        return coerceToField(column, value);
    });
    RecordsetPtr me = self();
    std::int32_t count = 1;
    vb::Variant fields = arrayOf({vb::Variant(m_fields->Item(index))});
    EventStatusEnum status = adStatusOK;
    WillChangeField.raise(count, fields, status, me);
    raiseIfCancelled(status);
    // The first field assigned turns the record into an edited one, and the record's pair of
    // events is raised inside the field's pair. Further fields of the same edit, and those of a
    // new record, skip this.
    if (m_editMode == adEditNone) {
        EventReasonEnum reason = adRsnFirstChange;
        std::int32_t records = 1;
        EventStatusEnum recordStatus = adStatusOK;
        WillChangeRecord.raise(reason, records, recordStatus, me);
        raiseIfCancelled(recordStatus);
        beginEdit();
        ErrorPtr none;
        RecordChangeComplete.raise(reason, records, none, recordStatus, me);
    }
    m_buffer[std::size_t(index)] = converted;
    m_changed[std::size_t(index)] = true;
    ErrorPtr none;
    FieldChangeComplete.raise(count, fields, none, status, me);
}

int Recordset::positionOfField(const QString &name) const {
    return m_fields->indexOf(name);
}

// The criteria are matched against rows alone, so names are resolved to column positions here.
// They fit the columns of the present store; reset drops a kept filter when another store takes
// its place.
Criteria Recordset::criteriaOf(const QString &text) const {
    Criteria c = Criteria::parse(text);
    c.resolve([this](const QString &name) { return positionOfField(name); },
              [this](int position) { return m_store->columns()[std::size_t(position)].type; });
    return c;
}

// ---- opening and closing --------------------------------------------------------

void Recordset::Open(const vb::Variant &source, const vb::Variant &activeConnection, int cursorType,
                     int lockType, int options) {
    // Three stages: settle the arguments, read the rows aside, take them over. m_open is set in
    // the last one, so an open that fails or is cancelled earlier leaves the recordset closed.
    CommandRequest request;
    if (!beginOpen(source, activeConnection, cursorType, lockType, options, request))
        return;
    const StoreSettings settings = storeSettings(options);
    // The rowset and its first rows in one go: a cancel between the two is
    // heard like one during either. What the job fills is its own, not this
    // frame's: a program that quits meanwhile leaves the job to end alone.
    const auto prepared = std::make_shared<Prepared>();
    engineWork(options, [prepared, request, settings] { *prepared = openRows(request, settings); });
    if (!prepared->store)
        return; // the command gave no rows: the recordset stays closed
    openOnPrepared(std::move(*prepared), m_connection, request.text, m_cursorType, m_lockType,
                   m_cursorLocation, options);
}

// Settles source, connection, cursor and lock, and fills request. True means that the caller still
// has to run the request. False means that the recordset is open already, on rows made in memory
// from its appended fields.
bool Recordset::beginOpen(const vb::Variant &source, const vb::Variant &activeConnection,
                          int cursorType, int lockType, int options, CommandRequest &request) {
    requireClosed();
    if (!source.isMissing() && !source.isEmpty())
        m_source = source;
    if (!activeConnection.isMissing())
        setActiveConnection(activeConnection);
    // An argument of -1 leaves what was set through the properties. If that is unspecified too,
    // the cursor becomes forward-only and the lock read-only.
    if (cursorType != -1)
        m_cursorType = cursorType;
    if (lockType != -1)
        m_lockType = lockType;
    if (m_cursorType == adOpenUnspecified)
        m_cursorType = adOpenForwardOnly;
    if (m_lockType == adLockUnspecified)
        m_lockType = adLockReadOnly;

    // A Command as the source brings its own request. Its connection is used when the recordset
    // has none; one given to the recordset comes first.
    CommandPtr command = m_source.isObject() ? m_source.objectAs<Command>() : nullptr;
    if (command) {
        m_command = command;
        if (!m_connection)
            m_connection = command->ActiveConnection();
    }
    const bool noSource = !command && (!m_source.isString() || m_source.stringRef().isEmpty());
    if (noSource && !m_connection) {
        // A recordset made in memory from its appended fields.
        if (m_fields->Count() == 0)
            raiseAdoError(adErrInvalidConnection);
        std::vector<ColumnInfo> columns = m_fields->columns();
        // Compares the whole value, so it has to run before the next loop adds the updatable flag.
        // A field appended without attributes becomes nullable; one with attributes keeps them and
        // gains the flag.
        for (ColumnInfo &c : columns)
            if (c.attributes == adFldUnspecified)
                c.attributes = adFldIsNullable | adFldMayBeNull;
        for (ColumnInfo &c : columns)
            c.attributes |= adFldUpdatable;
        m_memory = true;
        m_cursorLocation = adUseClient;
        m_cursorType = adOpenStatic;
        // A read-only lock that was not passed in this call gives way to a writable one. With it
        // updatable would be false, and AddNew could not fill the recordset.
        if (m_lockType == adLockReadOnly && lockType == -1)
            m_lockType = adLockBatchOptimistic;
        auto rowset = std::make_shared<MemoryRowset>(std::move(columns), true);
        openOnRowset(rowset, nullptr, QString(), m_cursorType, m_lockType, adUseClient, options);
        return false;
    }
    if (!m_connection)
        raiseAdoError(adErrInvalidConnection);
    if (noSource)
        raiseAdoError(adErrInvalidArgument);
    if (!m_locationSet)
        m_cursorLocation = m_connection->CursorLocation();

    if (command) {
        request = command->request();
    } else {
        request.text = m_source.stringRef();
        // The mask keeps the bits of the command type and drops the asynchronous flags that share
        // the argument. For adCmdText | adAsyncFetch, which is 0x21, the result is 0x01,
        // adCmdText. Flags without a type give 0, which is taken as unknown.
        const int type = options < 0 ? adCmdUnknown : (options & 0x30F);
        request.commandType = type == 0 ? adCmdUnknown : type;
    }
    // Keys cost the engine extra work, so they are asked for when something may use them:
    // scrolling, changes or a client cursor. A forward-only, read-only server cursor does without.
    request.wantKeys = m_cursorType != adOpenForwardOnly || m_lockType != adLockReadOnly ||
                       m_cursorLocation == adUseClient;
    request.maxRecords = m_maxRecords;
    m_request = request;
    m_connection->requireWrite(request);
    return true;
}

// Copies what the reading needs. openRows and prepareRows work from this copy and not from the
// recordset's members, since they may run in the background while the recordset is closed or let
// go.
Recordset::StoreSettings Recordset::storeSettings(int options, Reach reach) const {
    StoreSettings s;
    s.connection = m_connection;
    s.cursorType = m_cursorType;
    s.cursorLocation = m_cursorLocation;
    s.maxRecords = std::size_t(m_maxRecords);
    s.cacheSize = std::size_t(m_cacheSize);
    s.options = options;
    s.reach = reach;
    return s;
}

// The part of an open that may run as a background job. A command that gives no rows returns an
// empty Prepared: Open then leaves the recordset closed, and Requery raises an error and keeps the
// old rows.
Recordset::Prepared Recordset::openRows(const CommandRequest &request,
                                        const StoreSettings &settings) {
    const ConnectionPtr &c = settings.connection;
    RowsetPtr rowset = c->call([&] { return c->session().openRowset(request); });
    if (!rowset)
        return {};
    return prepareRows(settings, std::move(rowset));
}

// The way in for a rowset that exists already, as the one made from appended fields. Just the
// reading and the taking over remain, and both happen before this returns.
void Recordset::openOnRowset(RowsetPtr rowset, const ConnectionPtr &connection,
                             const QString &source, int cursorType, int lockType,
                             int cursorLocation, int options) {
    StoreSettings settings;
    settings.connection = connection;
    settings.cursorType = cursorType;
    settings.cursorLocation = cursorLocation;
    settings.maxRecords = std::size_t(m_maxRecords);
    settings.cacheSize = std::size_t(m_cacheSize);
    settings.options = options;
    openOnPrepared(prepareRows(settings, std::move(rowset)), connection, source, cursorType,
                   lockType, cursorLocation, options);
}

void Recordset::openOnPrepared(Prepared prepared, const ConnectionPtr &connection,
                               const QString &source, int cursorType, int lockType,
                               int cursorLocation, int options) {
    m_connection = connection;
    if (!m_source.isObject() && !source.isEmpty())
        m_source = source;
    // These have to be set before adoptStore, which works out the properties from the lock and the
    // options. It then puts the cursor type the rows really got in place of the one asked for.
    m_cursorType = cursorType;
    m_lockType = lockType;
    m_cursorLocation = cursorLocation;
    m_openOptions = options;
    adoptStore(std::move(prepared));
    if (m_connection)
        m_connection->attach(self());
}

// Chooses the store's mode from the cursor asked for and the keys the rowset has. A client cursor
// is static whatever was asked. On a server cursor adOpenKeyset and adOpenDynamic both become a
// keyset when there are keys, and static when there are none. The caller learns the type chosen
// from the result.
Recordset::Prepared Recordset::prepareRows(const StoreSettings &settings, RowsetPtr rowset) {
    RowStore::Mode mode = RowStore::Mode::Static;
    int cursorType = settings.cursorType;
    const bool keyed = rowset->keyKind() != KeyKind::None;
    if (settings.cursorLocation == adUseClient) {
        cursorType = adOpenStatic;
    } else if (cursorType == adOpenForwardOnly) {
        mode = RowStore::Mode::ForwardOnly;
    } else if (cursorType == adOpenKeyset || cursorType == adOpenDynamic) {
        if (keyed) {
            mode = RowStore::Mode::Keyset;
            cursorType = adOpenKeyset;
        } else {
            cursorType = adOpenStatic;
        }
    }
    const ConnectionPtr &c = settings.connection;
    auto store = std::make_shared<RowStore>(std::move(rowset), mode, settings.maxRecords,
                                            c ? c->gate() : nullptr);
    store->setWindowSize(std::max<std::size_t>(settings.cacheSize, MinimumWindow));
    const int options = settings.options;
    // Decides how much is read below. An asynchronous open reads a first window and leaves the
    // rest to startFetching, a forward-only one reads a row to learn whether there is any, and
    // others read to the end. A forward-only cursor reads on as it moves, so the asynchronous
    // flags do nothing for it.
    const bool async = options >= 0 && (options & (adAsyncFetch | adAsyncFetchNonBlocking)) &&
                       mode != RowStore::Mode::ForwardOnly;
    const auto engine = [&](const std::function<void()> &f) {
        if (c)
            c->call(f);
        else
            f();
    };
    // The first rows are read before they replace what the recordset holds:
    // a requery that fails or is cancelled leaves the rows of before.
    if (async)
        engine([&] { store->fetch(store->windowSize()); });
    else if (mode == RowStore::Mode::ForwardOnly)
        engine([&] { store->ensure(1); });
    else
        engine([&] { store->fetchAll(); });
    // The rows the caller goes to next (the place a refresh shows again) are
    // read here too, not after.
    const Reach &reach = settings.reach;
    // With shownFrom 200 and shown 40, 240 rows are needed. A shown of 0 names no place, and
    // shownFrom is then ignored.
    const std::size_t upTo = std::max(reach.upTo, reach.shown ? reach.shownFrom + reach.shown : 0);
    if (upTo > store->size() && !store->complete())
        engine([&] { store->ensure(upTo); });
    // And the values of the rows it shows first: a keyset holds only keys and
    // reads them by key, which would otherwise be the caller's first paint,
    // on its thread (a server may stop answering just then). An open that
    // runs as a job reads its first window also when the caller named none.
    if (mode == RowStore::Mode::Keyset && (reach.shown || async) && store->size() > 0) {
        const std::size_t count = std::max(reach.shown, store->windowSize());
        const auto read = [&](std::size_t from, std::size_t end) {
            std::vector<std::uint32_t> shown;
            for (std::size_t slot = from; slot < std::min(store->size(), end); ++slot)
                shown.push_back(std::uint32_t(slot));
            if (shown.empty())
                return;
            try {
                engine([&] { store->prefetch(shown); });
            } catch (const vb::VbError &e) {
                // A row the engine cannot read is said where it is shown,
                // as before; a cancel or a server given up ends the work.
                if (e.number() == adErrOperationCancelled || store->givenUp())
                    throw;
            }
        };
        read(0, count);
        // The first window is read in any case, then the place named. With a window of 50, shown
        // 40 and shownFrom 200, slots 0 to 49 and 200 to 249 are read. With shownFrom 20 the
        // second part is 50 to 69, as the slots before it are there already.
        if (reach.shown)
            read(std::max(reach.shownFrom, count), reach.shownFrom + count);
    }
    return {std::move(store), cursorType, async};
}

void Recordset::releaseFetcher() {
    // Clones read on from where the store got to: its fetch thread is
    // stopped at a step's end. Otherwise the store goes, and its thread ends
    // by itself, also inside an engine that does not answer.
    if (m_store.use_count() > 1)
        m_store->stopFetcher();
}

// Gives the recordset its first store or replaces the one it has. The old fetch is ended and this
// recordset leaves the old store's observers first, so that rows arriving there no longer reach
// this view.
void Recordset::adoptStore(Prepared prepared) {
    if (m_fetchTimer)
        m_fetchTimer->stop();
    if (m_store) {
        if (m_fetching)
            releaseFetcher();
        m_store->removeObserver(this);
    }
    m_fetching = false;
    m_cursorType = prepared.cursorType;
    m_store = std::move(prepared.store);
    m_store->addObserver(this);
    m_fields->reset(m_store->columns());
    // Has to come before m_at is set: viewSize depends on m_identity, which reset turns on for the
    // new store, and reset itself leaves the cursor before the first row. Filter, sort and pending
    // edit end here too.
    reset();
    m_open = true;
    // An asynchronous open may have no row yet and stands at End for now; finishFetching makes the
    // first row current if rows have come by then.
    m_at = viewSize() > 0 ? At::Row : At::End;
    m_position = 0;
    updateProperties();
    if (prepared.async && !m_store->complete())
        startFetching();
}

void Recordset::reset() {
    m_identity = true;
    m_slots.clear();
    m_at = At::Begin;
    m_position = 0;
    m_onRemoved = false;
    m_forward = true;
    leaveEdit();
    m_filter = vb::Variant(std::int32_t(adFilterNone));
    m_criteria.reset();
    m_sort.clear();
    m_affected.clear();
}

void Recordset::Close() {
    if (m_engineBusy > 0) {
        // Its open or requery runs in the background: cancelled, and closed
        // for every caller from now on; the store the work uses goes once it
        // has ended (engineWork).
        if (!m_closeRequested) {
            // Set before Cancel, so that the request is there when the cancelled work returns to
            // engineWork. Another Close in the meantime changes nothing and raises no error.
            m_closeRequested = true;
            if (m_fetchTimer)
                m_fetchTimer->stop();
            if (m_connection)
                m_connection->Cancel();
        }
        return;
    }
    requireOpen();
    closeNow();
}

void Recordset::closeNow() {
    if (m_fetchTimer)
        m_fetchTimer->stop();
    // Clones keep the rows so far, and read on where they were when asked.
    if (m_fetching)
        releaseFetcher();
    m_fetching = false;
    // Done while the store is still held: clones share it, and would otherwise keep a record that
    // was not saved.
    dropProvisionalRow();
    leaveEdit();
    m_store->removeObserver(this);
    m_store.reset();
    m_open = false;
    reset();
    // The fields of a source go with it; those appended in memory stay for
    // the next Open.
    if (m_memory)
        m_fields->reset(m_fields->columns());
    else
        m_fields->detach();
}

// Makes a second cursor over the same store. Rows, keys and statuses are shared, so a change saved
// in one shows in the other. Position, filter, sort and pending edit are the clone's own and start
// afresh.
RecordsetPtr Recordset::Clone(int lockType) {
    requireOpen();
    if (m_store->mode() == RowStore::Mode::ForwardOnly)
        raiseAdoError(adErrFeatureNotAvailable,
                      QStringLiteral("A forward-only recordset cannot be cloned."));
    RecordsetPtr clone = create();
    clone->m_connection = m_connection;
    clone->m_command = m_command;
    clone->m_source = m_source;
    clone->m_request = m_request;
    clone->m_cursorType = m_cursorType;
    clone->m_lockType = lockType == adLockUnspecified ? m_lockType : lockType;
    clone->m_cursorLocation = m_cursorLocation;
    clone->m_cacheSize = m_cacheSize;
    clone->m_maxRecords = m_maxRecords;
    clone->m_memory = m_memory;
    clone->m_store = m_store;
    clone->m_store->addObserver(clone.get());
    clone->m_fields->reset(m_store->columns());
    clone->m_open = true;
    clone->m_identity = true;
    // Once a slot is removed, position p is no longer slot p, so the clone cannot begin with an
    // identity view as a fresh recordset does.
    if (m_store->hasRemoved())
        clone->materializeView();
    clone->m_at = clone->viewSize() > 0 ? At::Row : At::End;
    clone->updateProperties();
    return clone;
}

void Recordset::Requery(int options) {
    beginRequery();
    // Without options the rows are fetched in the way of the open. Whether the query itself runs
    // in the background is up to the argument alone, which engineWork gets as it came.
    const StoreSettings settings = storeSettings(options < 0 ? m_openOptions : options);
    const auto prepared = std::make_shared<Prepared>();
    engineWork(options, [prepared, request = m_request, settings] {
        *prepared = openRows(request, settings);
    });
    // The rows of before are still in place, since adoptStore has not been reached.
    if (!prepared->store)
        raiseAdoError(adErrIllegalOperation);
    adoptStore(std::move(*prepared));
    RecordsetPtr me = self();
    EventReasonEnum reason = adRsnRequery;
    EventStatusEnum status = adStatusOK;
    ErrorPtr none;
    RecordsetChangeComplete.raise(reason, none, status, me);
}

// Changes what the next Requery asks and leaves the present rows alone. Refused with a Command,
// whose own request beginRequery would put in place of this text.
void Recordset::setRequeryText(const QString &text) {
    requireOpen();
    if (m_command)
        raiseAdoError(adErrIllegalOperation);
    m_request.text = text;
    m_request.commandType = adCmdText;
}

void Recordset::beginRequery() {
    requireOpen();
    requireNoSave();
    if (m_memory || !m_connection)
        raiseAdoError(adErrFeatureNotAvailable,
                      QStringLiteral("The recordset has no source to query again."));
    // The new rows would replace the record being edited, and reset would drop what was typed. The
    // caller has to save or cancel first.
    if (m_editMode != adEditNone)
        raiseAdoError(adErrIllegalOperation);
    RecordsetPtr me = self();
    EventReasonEnum reason = adRsnRequery;
    EventStatusEnum status = adStatusOK;
    WillChangeRecordset.raise(reason, status, me);
    raiseIfCancelled(status);
    if (m_command)
        m_request = m_command->request();
}

// ---- asynchronous fetch -------------------------------------------------------

void Recordset::startFetching() {
    m_fetching = true;
    if (!m_fetchTimer) {
        m_fetchTimer = std::make_unique<QTimer>();
        // With an interval of 0 the timer fires once in each turn of the event loop, after the
        // events waiting there, so input and painting come in between the slices.
        m_fetchTimer->setInterval(0);
        // The recordset owns the timer, so a strong pointer in the handler would keep both alive
        // for good. Locking it in the handler holds the recordset for the length of a step.
        std::weak_ptr<Recordset> weak = self();
        QObject::connect(m_fetchTimer.get(), &QTimer::timeout, [weak] {
            if (RecordsetPtr r = weak.lock())
                r->fetchStep();
        });
    }
    m_fetchTimer->start();
}

// False makes fetchStep read in slices itself: either there is no application whose event loop
// could take the keys, or the store has not started a thread.
bool Recordset::startFetchThread() {
    if (!QCoreApplication::instance())
        return false;
    // The keys join the recordset here, when the event loop takes them.
    std::weak_ptr<Recordset> weak = self();
    // Made here, on the application's thread, before any fetch thread posts.
    ThreadPost *const post = applicationPost();
    // The outer function is called on the fetch thread, and the weak pointer is not locked before
    // the posted one runs. So neither the work on the recordset nor the release of a last
    // reference to it happens on the fetch thread.
    return m_store->startFetcher([weak, post] {
        // Also called by a fetch thread that ends as the program does.
        post->post([weak] {
            if (RecordsetPtr r = weak.lock())
                r->takeFetched();
        });
    });
}

void Recordset::fetchStep() {
    if (!m_fetching || !m_store)
        return;
    // A handler of FetchProgress may close the recordset or let go of it. The recordset and the
    // store are held here until the step is over.
    RecordsetPtr me = self();
    std::shared_ptr<RowStore> store = m_store;
    // A keyset's keys are read by a thread of its own from the start: the
    // engine may scan a long way for a few keys (a filter that few rows
    // meet), and no slice of the event loop can be cut short inside a read.
    if (store->mayFetchOnThread() && startFetchThread()) {
        // From here on the thread posts takeFetched whenever keys are ready, and the timer has
        // nothing left to drive.
        m_fetchTimer->stop();
        // A small table is read whole at once: its keys join in this turn,
        // and it is complete as soon as the open's first turn is over.
        if (store->waitForFetcher(SmallTableWait))
            takeFetched();
        return;
    }
    // Work of another caller holds the connection: the fetch goes on once it
    // has ended, and the event loop does not turn for it meanwhile.
    if (m_connection && m_connection->refusesCalls()) {
        m_fetchTimer->stop();
        std::weak_ptr<Recordset> weak = me;
        // The fetch may have been cancelled or completed by the time the connection is idle, so
        // the function looks at m_fetching before it starts the timer again.
        m_connection->whenIdle([weak] {
            if (RecordsetPtr r = weak.lock())
                if (r->m_fetching && r->m_fetchTimer)
                    r->m_fetchTimer->start();
        });
        return;
    }
    QElapsedTimer clock;
    clock.start();
    try {
        // Slices short enough that the slice, the handlers of FetchProgress
        // and a repaint fit in one frame of the user interface, also when the
        // first slice follows at once on the open and the first paint of the
        // table that shows the rows.
        while (clock.nsecsElapsed() < SliceNanoseconds &&
               provider([&] { return store->fetch(FetchBatch); })) {
        }
    } catch (const vb::VbError &e) {
        finishFetching(errorOf(e), adStatusErrorsOccurred);
        return;
    }
    // The recordset was closed or requeried during the slice. The rows read belong to a store it
    // no longer holds, and there is no progress to report for them.
    if (store != m_store)
        return;
    if (reportFetchProgress(*this, *store, me))
        finishFetching(nullptr, adStatusOK);
}

void Recordset::takeFetched() {
    // A posted call can arrive after the fetch was cancelled, completed or closed, and then finds
    // nothing to do.
    if (!m_fetching || !m_store)
        return;
    RecordsetPtr me = self();
    std::shared_ptr<RowStore> store = m_store;
    bool grew = false;
    try {
        // Not through the gate: taking keys from the queue needs no engine,
        // and must not wait for a fetch thread the system keeps from running.
        try {
            grew = store->takeFetched(TakeBudget);
        } catch (const ProviderError &e) {
            if (m_connection)
                m_connection->recordErrors(e.records());
            throw;
        }
    } catch (const vb::VbError &e) {
        finishFetching(errorOf(e), adStatusErrorsOccurred);
        return;
    }
    // The store may also have been completed by a clone that needed its end.
    if (store != m_store || (!grew && !store->complete()))
        return;
    if (reportFetchProgress(*this, *store, me))
        finishFetching(nullptr, adStatusOK);
}

void Recordset::finishFetching(const ErrorPtr &error, EventStatusEnum status) {
    if (m_fetchTimer)
        m_fetchTimer->stop();
    // The fetch has ended already, for instance because a FetchProgress handler went to the last
    // row. FetchComplete must not be raised again for it.
    if (!m_fetching)
        return;
    m_fetching = false;
    // Position 0 at End means that the view was empty when the cursor got there, as after an
    // asynchronous open that had no row yet. Rows have come since, so the first becomes current. A
    // cursor moved past the last of 10 rows is at position 10 and stays.
    if (m_at == At::End && m_position == 0 && viewSize() > 0)
        m_at = At::Row;
    RecordsetPtr me = self();
    ErrorPtr e = error;
    FetchComplete.raise(e, status, me);
}

// Reads all remaining rows now, and returns when that is done, for callers that need the last row
// or the whole set. If an asynchronous fetch was running it ends with this, and FetchComplete is
// raised with its result.
void Recordset::completeFetch() {
    if (!m_store || m_store->complete())
        return;
    // Refused (another thread's job holds the connection): the fetch goes
    // on as it was.
    recorded([&] { m_store->requireEngine(); });
    try {
        recorded([&] { m_store->fetchAll(); });
    } catch (const vb::VbError &e) {
        finishFetching(errorOf(e), adStatusErrorsOccurred);
        throw;
    }
    if (m_fetching)
        finishFetching(nullptr, adStatusOK);
}

void Recordset::Cancel() {
    // The open or requery itself runs in the background: it stops there.
    if (m_engineBusy > 0 && m_connection)
        m_connection->Cancel();
    if (!m_open || !m_fetching || m_closeRequested)
        return;
    // Ends the fetch and not the recordset: it stays open with the rows read so far, and handlers
    // hear of the cancel through FetchComplete.
    m_store->stopFetching();
    finishFetching(std::make_shared<Error>(ErrorRecord{adErrOperationCancelled,
                                                       adoErrorText(adErrOperationCancelled),
                                                       QString(),
                                                       0,
                                                       {},
                                                       {},
                                                       0}),
                   adStatusErrorsOccurred);
}

// ---- moving ------------------------------------------------------------------

void Recordset::navigate(EventReasonEnum reason, const std::function<void()> &change) {
    requireOpen();
    requireNoSave();
    // Leaving a record saves it. If that fails, the error leaves from here: the cursor stays, no
    // move event is raised and the edit is still pending.
    if (m_editMode != adEditNone)
        Update();
    RecordsetPtr me = self();
    EventReasonEnum r = reason;
    EventStatusEnum status = adStatusOK;
    WillMove.raise(r, status, me);
    // MoveComplete is raised for a refused move as well, with the error in it, before the caller
    // gets that error. The position has not been touched, but an edit saved above stays saved.
    if (status == adStatusCancel) {
        ErrorPtr cancelled = std::make_shared<Error>(ErrorRecord{
            adErrOperationCancelled, adoErrorText(adErrOperationCancelled), {}, 0, {}, {}, 0});
        EventStatusEnum failed = adStatusErrorsOccurred;
        MoveComplete.raise(r, cancelled, failed, me);
        raiseAdoError(adErrOperationCancelled);
    }
    change();
    ErrorPtr none;
    status = adStatusOK;
    MoveComplete.raise(r, none, status, me);
}

// Places the cursor without events; the callers run it inside navigate. A target before the first
// row becomes Begin, one past the last becomes End: with 10 rows, 12 gives End and position 10,
// the place Move counts back from.
void Recordset::goTo(std::int64_t position) {
    m_onRemoved = false;
    if (position < 0) {
        m_at = At::Begin;
        m_position = 0;
        return;
    }
    // Positions count from 0 and ensure wants a number of rows, hence the 1: going to position 0
    // needs one row. An identity view grows along with what the store reads.
    if (m_identity)
        recorded([&] { m_store->ensure(std::size_t(position) + 1); });
    if (std::size_t(position) >= viewSize()) {
        m_at = At::End;
        m_position = viewSize();
        return;
    }
    if (m_store->mode() == RowStore::Mode::ForwardOnly && m_at == At::Row &&
        std::size_t(position) < m_position)
        raiseProviderError(std::int32_t(0x80040E24u),
                           QStringLiteral("Rowset does not support fetching backward."));
    m_at = At::Row;
    m_position = std::size_t(position);
}

void Recordset::MoveFirst() {
    requireOpen();
    // A forward-only cursor may go to the first row while it stands there or while no second row
    // was read. So MoveFirst right after an Open works, and fails once the cursor has gone on.
    if (m_store->mode() == RowStore::Mode::ForwardOnly && !(m_at == At::Row && m_position == 0) &&
        m_store->size() > 1)
        raiseProviderError(std::int32_t(0x80040E24u),
                           QStringLiteral("Rowset does not support fetching backward."));
    navigate(adRsnMoveFirst, [&] {
        m_forward = true;
        goTo(0);
    });
}

void Recordset::MoveLast() {
    requireOpen();
    if (m_store->mode() == RowStore::Mode::ForwardOnly)
        raiseProviderError(std::int32_t(0x80040E24u),
                           QStringLiteral("Rowset does not support fetching backward."));
    navigate(adRsnMoveLast, [&] {
        completeFetch();
        // The window then reaches back from the last row, so that the rows before it are read
        // together with it.
        m_forward = false;
        goTo(std::int64_t(viewSize()) - 1);
        // With no rows the target is -1, which goTo turns into Begin. An empty recordset is left
        // at End, as after an open.
        if (viewSize() == 0)
            m_at = At::End;
    });
}

void Recordset::MoveNext() {
    requireOpen();
    if (m_editMode == adEditNone && m_at == At::End)
        raiseAdoError(adErrNoCurrentRecord);
    navigate(adRsnMoveNext, [&] {
        m_forward = true;
        // Worked out in here, after navigate has saved a pending edit, because saving a new record
        // moves the cursor onto it. On a deleted row the position does not advance: of rows A, B,
        // C with B deleted, position 1 is C already.
        std::int64_t target = 0;
        if (m_at == At::Begin)
            target = 0;
        else if (m_onRemoved)
            target = std::int64_t(m_position);
        else
            target = std::int64_t(m_position) + 1;
        goTo(target);
        if (m_at == At::End) {
            RecordsetPtr me = self();
            bool moreData = false;
            EventStatusEnum status = adStatusOK;
            EndOfRecordset.raise(moreData, status, me);
        }
    });
}

void Recordset::MovePrevious() {
    requireOpen();
    if (m_store->mode() == RowStore::Mode::ForwardOnly)
        raiseProviderError(std::int32_t(0x80040E24u),
                           QStringLiteral("Rowset does not support fetching backward."));
    if (m_editMode == adEditNone && m_at == At::Begin)
        raiseAdoError(adErrNoCurrentRecord);
    navigate(adRsnMovePrevious, [&] {
        m_forward = false;
        // The last row is not known until the store is complete, so the rest is read first. From
        // any other place the row before is there already; this holds on a deleted row too, whose
        // position minus one is the row that preceded it.
        if (m_at == At::End) {
            completeFetch();
            goTo(std::int64_t(viewSize()) - 1);
        } else {
            goTo(std::int64_t(m_position) - 1);
        }
    });
}

void Recordset::Move(std::int32_t numRecords, const vb::Variant &start) {
    requireOpen();
    std::int64_t from = 0;
    // The kind of start tells the constants from bookmarks, which are doubles: the integer 1 is
    // adBookmarkFirst, while the double 1 is the bookmark of slot 0. Without a start, or with 0,
    // the move counts from the current place.
    if (start.isMissing() || start.isEmpty() ||
        (start.varType() != vb::vbDouble && start.isNumeric() && start.numericValue() == 0)) {
        if (m_editMode == adEditNone && m_at != At::Row && numRecords != 0)
            if ((m_at == At::Begin && numRecords < 0) || (m_at == At::End && numRecords > 0))
                raiseAdoError(adErrNoCurrentRecord);
        // Begin counts as -1 and End as the number of rows, so that a step from there lands on the
        // first or the last row: -1 + 1 is 0, and 10 - 1 is 9 with 10 rows.
        from = m_at == At::Begin ? -1
               : m_at == At::End ? std::int64_t(viewSize())
                                 : std::int64_t(m_position);
        // The position names the row after the deleted one already. With position 3, Move 1 gives
        // 2 + 1 = 3, that following row; going back needs no correction.
        if (m_onRemoved && numRecords > 0)
            from -= 1;
    } else if (start.varType() != vb::vbDouble && start.isNumeric() &&
               start.numericValue() == double(adBookmarkFirst)) {
        from = 0;
    } else if (start.varType() != vb::vbDouble && start.isNumeric() &&
               start.numericValue() == double(adBookmarkLast)) {
        completeFetch();
        from = std::int64_t(viewSize()) - 1;
    } else {
        const auto position = positionOfSlot(slotOfBookmark(start));
        if (!position)
            raiseProviderError(BadBookmark, QStringLiteral("Bookmark is invalid."));
        from = std::int64_t(*position);
    }
    if (m_store->mode() == RowStore::Mode::ForwardOnly && numRecords < 0)
        raiseProviderError(std::int32_t(0x80040E24u),
                           QStringLiteral("Rowset does not support fetching backward."));
    navigate(adRsnMove, [&] {
        m_forward = numRecords >= 0;
        goTo(from + numRecords);
    });
}

// ---- bookmarks and positions ----------------------------------------------------

vb::Variant Recordset::Bookmark() const {
    requireRecord();
    if (m_store->mode() == RowStore::Mode::ForwardOnly)
        raiseAdoError(adErrFeatureNotAvailable,
                      QStringLiteral("The recordset does not support bookmarks."));
    // With a server cursor a new record has no slot before it is saved, and so nothing a bookmark
    // could name.
    if (m_editMode == adEditAdd && !m_addSlot)
        raiseAdoError(adErrNoCurrentRecord);
    // The slot plus 1, as a double: slot 0 gives 1. Slots do not follow the order of the view, so
    // a bookmark outlasts sorting and filtering, and is good in clones, which share the store.
    // After a requery it may name another row.
    return vb::Variant(double(currentSlot()) + 1);
}

// The reverse of Bookmark: a whole number from 1 to the size of the store, so 0, 2.5 and a NaN are
// refused. It does not tell whether the row was removed or is hidden by the filter; callers ask
// positionOfSlot for that.
std::uint32_t Recordset::slotOfBookmark(const vb::Variant &bookmark) const {
    // A value of no kind a bookmark has is a wrong argument; a number that
    // names no row is a bookmark the provider does not know.
    if (!bookmark.isNumeric())
        raiseAdoError(adErrInvalidArgument);
    if (bookmark.varType() == vb::vbBoolean)
        raiseProviderError(BadBookmark, QStringLiteral("Bookmark is invalid."));
    const double value = bookmark.numericValue();
    if (value < 1 || value != std::floor(value) || value > double(m_store->size()))
        raiseProviderError(BadBookmark, QStringLiteral("Bookmark is invalid."));
    return std::uint32_t(value - 1);
}

void Recordset::setBookmark(const vb::Variant &bookmark) {
    requireOpen();
    if (m_store->mode() == RowStore::Mode::ForwardOnly)
        raiseAdoError(adErrFeatureNotAvailable,
                      QStringLiteral("The recordset does not support bookmarks."));
    // Both checks come before navigate, so that a wrong bookmark neither saves a pending edit nor
    // raises a move event.
    const std::uint32_t slot = slotOfBookmark(bookmark);
    const auto position = positionOfSlot(slot);
    if (!position)
        raiseProviderError(BadBookmark, QStringLiteral("Bookmark is invalid."));
    navigate(adRsnMove, [&] {
        m_forward = true;
        goTo(std::int64_t(*position));
    });
}

// Compares places in this view and not the slots: under a descending sort a lower bookmark can be
// the greater one. Rows that were removed or filtered out have no place and are not comparable.
int Recordset::CompareBookmarks(const vb::Variant &a, const vb::Variant &b) const {
    requireOpen();
    const auto pa = positionOfSlot(slotOfBookmark(a));
    const auto pb = positionOfSlot(slotOfBookmark(b));
    if (!pa || !pb)
        return adCompareNotComparable;
    return *pa < *pb ? adCompareLessThan : (*pa > *pb ? adCompareGreaterThan : adCompareEqual);
}

std::int32_t Recordset::AbsolutePosition() const {
    requireOpen();
    // A new record has a place once it is in the store, which with a client cursor is at once and
    // otherwise after it is saved.
    if (m_editMode == adEditAdd && !m_addSlot)
        return adPosUnknown;
    if (m_store->mode() == RowStore::Mode::ForwardOnly)
        return adPosUnknown;
    if (viewSize() == 0 && m_store->complete())
        return adPosUnknown;
    if (m_at == At::Begin)
        return adPosBOF;
    if (m_at == At::End)
        return adPosEOF;
    return std::int32_t(m_position) + 1;
}

// Counts from 1. Unlike Move, which stops at End, a position past the last row is an error. It is
// found before navigate, so nothing is saved or raised for it.
void Recordset::setAbsolutePosition(std::int32_t position) {
    requireOpen();
    if (position < 1)
        raiseAdoError(adErrInvalidArgument);
    if (m_identity)
        recorded([&] { m_store->ensure(std::size_t(position)); });
    if (std::size_t(position) > viewSize())
        raiseAdoError(adErrInvalidArgument);
    navigate(adRsnMove, [&] {
        m_forward = true;
        goTo(position - 1);
    });
}

// ---- filter, sort, find -----------------------------------------------------

void Recordset::buildView() {
    // Makes the view anew from filter and sort, and makes its first row current. Both need every
    // row, so the rest of a fetch is read first. The slots are chosen by criteria, bookmarks or
    // group, then sorted, then taken over.
    completeFetch();
    std::vector<std::uint32_t> slotList;
    bool identity = true;
    if (m_criteria) {
        identity = false;
        const std::size_t window = m_store->windowSize() * 4;
        std::vector<std::uint32_t> batch;
        // A batch is read in one go and its rows are tested after that, which spares a keyset one
        // query for each row. With the smallest window of 50 a batch is 200 rows. The call after
        // the loop handles what is left over.
        const auto flush = [&] {
            provider([&] { m_store->prefetch(batch); });
            for (std::uint32_t s : batch)
                if (m_criteria->matches(provider([&]() -> const Row & { return m_store->row(s); })))
                    slotList.push_back(s);
            batch.clear();
        };
        for (std::uint32_t s = 0; s < m_store->size(); ++s) {
            if (m_store->isRemoved(s))
                continue;
            batch.push_back(s);
            if (batch.size() == window)
                flush();
        }
        flush();
    } else if (m_filter.isArray()) {
        // The rows appear in the order the bookmarks were given: an array of 3 and 1 shows slot 2
        // before slot 0, unless a sort follows. Rows deleted since are left out.
        identity = false;
        for (const vb::Variant &b : listOf(m_filter)) {
            const std::uint32_t s = slotOfBookmark(b);
            if (!m_store->isRemoved(s))
                slotList.push_back(s);
        }
    } else if (m_filter.isNumeric()) {
        const int group = int(m_filter.numericValue());
        if (group == adFilterAffectedRecords) {
            identity = false;
            // The slots that Update has saved since this store was taken over.
            for (std::uint32_t s : m_affected)
                if (!m_store->isRemoved(s))
                    slotList.push_back(s);
        } else if (group == adFilterPendingRecords || group == adFilterConflictingRecords) {
            identity = false; // changes go to the source at once: none are pending
        }
    }
    if (identity) {
        for (std::uint32_t s = 0; s < m_store->size(); ++s)
            if (!m_store->isRemoved(s))
                slotList.push_back(s);
        // If no slot was left out the list is just 0, 1, 2 and so on, and the view can do without
        // it.
        identity = slotList.size() == m_store->size();
    }
    if (!m_sort.trimmed().isEmpty()) {
        identity = false;
        struct Key {
            int column;
            bool descending;
        };
        std::vector<Key> keys;
        // "[Last Name] DESC, City" gives two keys, Last Name descending and City ascending. The
        // direction is cut off before the brackets, since it stands outside them. The first key
        // decides, later ones settle ties.
        for (const QString &part : m_sort.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            QString name = part.trimmed();
            bool descending = false;
            if (name.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
                descending = true;
                name.chop(5);
            } else if (name.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive)) {
                name.chop(4);
            }
            name = name.trimmed();
            if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
                name = name.mid(1, name.size() - 2);
            const int column = positionOfField(name);
            if (column < 0)
                raiseAdoError(adErrItemNotFound);
            keys.push_back({column, descending});
        }
        // Holds each slot with copies of its sort values. The sort then needs neither the engine
        // nor rows that the store may have dropped from its cache since.
        std::vector<std::pair<std::uint32_t, Row>> rows;
        rows.reserve(slotList.size());
        const std::size_t window = m_store->windowSize() * 4;
        for (std::size_t i = 0; i < slotList.size(); i += window) {
            std::vector<std::uint32_t> batch(
                slotList.begin() + std::ptrdiff_t(i),
                slotList.begin() + std::ptrdiff_t(std::min(slotList.size(), i + window)));
            provider([&] { m_store->prefetch(batch); });
            for (std::uint32_t s : batch) {
                const Row &row = provider([&]() -> const Row & { return m_store->row(s); });
                Row values;
                for (const Key &k : keys)
                    values.push_back(row[std::size_t(k.column)]);
                rows.emplace_back(s, std::move(values));
            }
        }
        // Null is lower than other values, so it comes first ascending and last descending. Values
        // that cannot be compared count as equal. The sort is stable: rows with equal keys keep
        // the order they had before it.
        std::stable_sort(rows.begin(), rows.end(), [&](const auto &a, const auto &b) {
            for (std::size_t k = 0; k < keys.size(); ++k) {
                const vb::Variant &va = a.second[k];
                const vb::Variant &vb_ = b.second[k];
                int c = 0;
                if (va.isNull() || vb_.isNull())
                    c = va.isNull() == vb_.isNull() ? 0 : (va.isNull() ? -1 : 1);
                else
                    c = vb::compareVariants(va, vb_, true).value_or(0);
                if (c != 0)
                    return keys[k].descending ? c > 0 : c < 0;
            }
            return false;
        });
        slotList.clear();
        for (const auto &r : rows)
            slotList.push_back(r.first);
    }
    m_identity = identity;
    m_slots = identity ? std::vector<std::uint32_t>{} : std::move(slotList);
    m_onRemoved = false;
    m_forward = true;
    m_position = 0;
    m_at = viewSize() > 0 ? At::Row : At::End;
}

void Recordset::setFilter(const vb::Variant &filter) {
    // Empty clears the filter of an open recordset; a closed one has none to
    // clear.
    if (!m_open && filter.isEmpty())
        raiseAdoError(adErrInvalidArgument);
    requireOpen();
    if (m_store->mode() == RowStore::Mode::ForwardOnly)
        raiseAdoError(adErrFeatureNotAvailable,
                      QStringLiteral("A forward-only recordset cannot be filtered."));
    if (m_editMode != adEditNone)
        Update();
    // The new filter is parsed and checked in full before the old one is replaced, so a wrong
    // text, group or bookmark leaves the view as it is.
    std::optional<Criteria> criteria;
    vb::Variant value = filter;
    if (filter.isString()) {
        if (filter.stringRef().trimmed().isEmpty()) {
            value = vb::Variant(std::int32_t(adFilterNone));
        } else {
            criteria = criteriaOf(filter.stringRef());
        }
    } else if (filter.isNumeric()) {
        const int group = int(filter.numericValue());
        // adFilterPredicate lies inside the range but names no group of records that buildView
        // could choose, so it is refused by itself.
        if (group < adFilterNone || group > adFilterConflictingRecords ||
            group == adFilterPredicate)
            raiseAdoError(adErrInvalidArgument);
        value = vb::Variant(std::int32_t(group));
    } else if (filter.isArray()) {
        // Called for its checks alone: a wrong bookmark raises its error here, before anything has
        // changed.
        for (const vb::Variant &b : listOf(filter))
            slotOfBookmark(b);
    } else if (!filter.isEmpty()) {
        raiseAdoError(adErrInvalidArgument);
    } else {
        value = vb::Variant(std::int32_t(adFilterNone));
    }
    RecordsetPtr me = self();
    EventReasonEnum reason = adRsnMove;
    EventStatusEnum status = adStatusOK;
    WillMove.raise(reason, status, me);
    raiseIfCancelled(status);
    // The sort is not touched, and buildView applies it to the rows the new filter leaves.
    m_filter = value;
    m_criteria = std::move(criteria);
    buildView();
    ErrorPtr none;
    MoveComplete.raise(reason, none, status, me);
}

void Recordset::setSort(const QString &sort) {
    requireOpen();
    if (m_store->mode() == RowStore::Mode::ForwardOnly)
        raiseAdoError(adErrFeatureNotAvailable,
                      QStringLiteral("A forward-only recordset cannot be sorted."));
    if (m_editMode != adEditNone)
        Update();
    // A sort naming an unknown column fails inside buildView. The order of before is then put back
    // and the view built again, so the recordset stays usable; its first row is current after
    // that.
    const QString previous = m_sort;
    m_sort = sort;
    try {
        buildView();
    } catch (...) {
        m_sort = previous;
        buildView();
        throw;
    }
    RecordsetPtr me = self();
    EventReasonEnum reason = adRsnMove;
    ErrorPtr none;
    EventStatusEnum status = adStatusOK;
    MoveComplete.raise(reason, none, status, me);
}

void Recordset::Find(const QString &criteria, std::int32_t skipRecords, int searchDirection,
                     const vb::Variant &start) {
    requireOpen();
    const Criteria c = criteriaOf(criteria);
    const bool forward = searchDirection != adSearchBackward;
    std::int64_t from = 0;
    // Tells the constants from bookmarks by kind, as Move does. A missing start means the current
    // row.
    const bool constant = start.isMissing() || start.isEmpty() ||
                          (start.isNumeric() && start.varType() != vb::vbDouble);
    if (constant) {
        const int which =
            start.isMissing() || start.isEmpty() ? adBookmarkCurrent : int(start.numericValue());
        if (which == adBookmarkFirst) {
            from = 0;
        } else if (which == adBookmarkLast) {
            completeFetch();
            from = std::int64_t(viewSize()) - 1;
        } else {
            if (m_editMode == adEditNone && m_at != At::Row)
                raiseAdoError(adErrNoCurrentRecord);
            // After a delete the position already names the following row.
            from = std::int64_t(m_position);
            if (m_onRemoved && !forward)
                from -= 1;
        }
    } else {
        const auto position = positionOfSlot(slotOfBookmark(start));
        if (!position)
            raiseProviderError(BadBookmark, QStringLiteral("Bookmark is invalid."));
        from = std::int64_t(*position);
    }
    if (!forward && m_store->mode() == RowStore::Mode::ForwardOnly)
        raiseProviderError(std::int32_t(0x80040E24u),
                           QStringLiteral("Rowset does not support fetching backward."));
    navigate(adRsnMove, [&] {
        m_forward = forward;
        // The row at the start is tested too: after a match at position 4 the same Find stays
        // there, and a skipRecords of 1 begins at 5. The skip counts in the direction of the
        // search, so 2 from position 5 gives 7 forward and 3 backward.
        std::int64_t p = from + (forward ? skipRecords : -skipRecords);
        if (forward) {
            if (m_store->mode() == RowStore::Mode::ForwardOnly) {
                // A forward-only store cannot be looked at ahead of the cursor, so the cursor
                // itself walks on until a row matches or the end is reached.
                for (;; ++p) {
                    goTo(p);
                    if (m_at != At::Row || c.matches(currentRow()))
                        return;
                }
            }
            completeFetch();
            for (; p >= 0 && p < std::int64_t(viewSize()); ++p)
                if (c.matches(rowAt(std::size_t(p)))) {
                    goTo(p);
                    return;
                }
            // Finding nothing is no error: the cursor ends at End, or at Begin after a backward
            // search, and the caller tests EOF or BOF. Until here the rows were tested without
            // moving it.
            goTo(std::int64_t(viewSize()));
        } else {
            for (; p >= 0 && p < std::int64_t(viewSize()); --p)
                if (c.matches(rowAt(std::size_t(p)))) {
                    goTo(p);
                    return;
                }
            goTo(-1);
        }
    });
}

// ---- changes -------------------------------------------------------------------

void Recordset::AddNew(const vb::Variant &fieldList, const vb::Variant &values) {
    requireNoSave();
    requireUpdatable(DBPROPVAL_UP_INSERT);
    if (m_editMode != adEditNone)
        Update();
    RecordsetPtr me = self();
    EventReasonEnum moveReason = adRsnMove;
    EventStatusEnum status = adStatusOK;
    WillMove.raise(moveReason, status, me);
    raiseIfCancelled(status);
    EventReasonEnum reason = adRsnAddNew;
    std::int32_t records = 1;
    WillChangeRecord.raise(reason, records, status, me);
    raiseIfCancelled(status);
    // The place CancelUpdate goes back to.
    m_positionBeforeAdd = m_position;
    m_atBeforeAdd = m_at;
    // Fields start as Null and unmarked. Update passes on the marked columns, so that the engine
    // can fill the others with its defaults.
    m_buffer.assign(m_store->columns().size(), vb::Variant(vb::Null));
    m_changed.assign(m_buffer.size(), false);
    m_editMode = adEditAdd;
    // With a client cursor the unsaved record becomes a row of the store at once, with an empty
    // key, and the cursor moves onto it. With a server cursor it exists in the buffer alone, and
    // the position stays where it was until Update.
    if (m_cursorLocation == adUseClient) {
        const std::uint32_t slot = m_store->appendRow(RowKey{}, m_buffer);
        m_store->setStatus(slot, adRecNew | adRecPendingChanges);
        m_addSlot = slot;
        if (const auto position = positionOfSlot(slot)) {
            m_at = At::Row;
            m_position = *position;
            m_onRemoved = false;
        }
    }
    ErrorPtr none;
    RecordChangeComplete.raise(reason, records, none, status, me);
    MoveComplete.raise(moveReason, none, status, me);
    // With fields given, Update assigns the values and saves the record in the same call.
    if (!fieldList.isMissing() && !fieldList.isEmpty())
        Update(fieldList, values);
}

void Recordset::Update(const vb::Variant &fields, const vb::Variant &values) {
    requireOpen();
    requireNoSave();
    if (!fields.isMissing() && !fields.isEmpty()) {
        const auto names = listOf(fields);
        const auto items = listOf(values);
        if (names.size() != items.size())
            raiseAdoError(adErrInvalidArgument);
        // Goes through setFieldValue, which starts the edit if there is none and converts each
        // value. If one is refused, those before it stay in the pending edit and nothing is saved.
        for (std::size_t i = 0; i < names.size(); ++i) {
            const FieldPtr f = m_fields->Item(names[i]);
            setFieldValue(f->index(), items[i]);
        }
    }
    if (m_editMode == adEditNone) {
        // Nothing pending: there must be a record that could have been.
        if (m_at != At::Row)
            raiseAdoError(adErrNoCurrentRecord);
        return;
    }
    if (m_connection)
        m_connection->requireWrite();
    RecordsetPtr me = self();
    EventReasonEnum reason = adRsnUpdate;
    std::int32_t records = 1;
    EventStatusEnum status = adStatusOK;
    WillChangeRecord.raise(reason, records, status, me);
    raiseIfCancelled(status);
    const std::vector<int> columns = changedColumns(m_changed);
    const bool resync = updateResyncWanted(*m_properties);
    try {
        Rowset &rowset = m_store->rowset();
        if (m_editMode == adEditAdd) {
            const RowKey key = provider([&] { return rowset.insertRow(columns, m_buffer); });
            // Kept as the row's values when nothing is read back. It has to be a copy, as
            // leaveEdit below empties m_buffer.
            Row row = m_buffer;
            // Read back what the engine made of the row: generated key, defaults.
            if (resync || m_memory)
                provider([&] {
                    Row fresh;
                    if (rowset.readRow(key, fresh))
                        row = std::move(fresh);
                });
            leaveEdit();
            std::uint32_t slot = 0;
            // A provisional row gets its real key and values in the slot it has, so its place and
            // bookmark stay the same. Otherwise the record enters the store now, at its end.
            if (m_addSlot) {
                slot = *m_addSlot;
                m_addSlot.reset();
                m_store->setKey(slot, key);
                m_store->setRow(slot, std::move(row));
            } else {
                slot = m_store->appendRow(key, std::move(row));
            }
            m_store->setStatus(slot, adRecNew);
            m_affected.push_back(slot);
            const auto position = positionOfSlot(slot);
            m_at = position ? At::Row : At::End;
            m_position = position.value_or(viewSize());
            m_onRemoved = false;
        } else {
            const std::uint32_t slot = currentSlot();
            RowKey key = m_store->key(slot);
            // The columns written must still hold what the record was read
            // with, so that another user's change is not written over.
            const Row read = currentRow();
            try {
                provider([&] { updateRowIfUnchanged(rowset, key, columns, m_buffer, read); });
            } catch (const vb::VbError &e) {
                // A record another user deleted is marked so (Status), as
                // its edit can no longer be saved.
                if (e.number() == hr::DB_E_CONCURRENCYVIOLATION) {
                    Row now;
                    // The engine's answer does not tell a changed record from a deleted one, so
                    // the record is looked up once more. If that read fails too, it counts as
                    // still there, and the first error is the one passed on.
                    bool there = true;
                    try {
                        there = provider([&] { return rowset.readRow(key, now); });
                    } catch (const vb::VbError &) {
                    }
                    if (!there)
                        m_store->setStatus(slot, adRecDBDeleted);
                }
                throw;
            }
            // Writing to a key column changes the key. The store needs the new one before the row
            // is read back, as the old one would no longer find it.
            key = rowset.keyAfterUpdate(key, columns, m_buffer);
            m_store->setKey(slot, key);
            Row row = m_buffer;
            if (resync && !m_memory)
                provider([&] {
                    Row fresh;
                    if (rowset.readRow(key, fresh))
                        row = std::move(fresh);
                });
            leaveEdit();
            m_store->setRow(slot, std::move(row));
            m_store->setStatus(slot, adRecModified);
            m_affected.push_back(slot);
        }
    } catch (const vb::VbError &e) {
        // The change stays pending, so that the caller can mend or cancel it.
        ErrorPtr error = errorOf(e);
        EventStatusEnum failed = adStatusErrorsOccurred;
        RecordChangeComplete.raise(reason, records, error, failed, me);
        throw;
    }
    ErrorPtr none;
    RecordChangeComplete.raise(reason, records, none, status, me);
}

void Recordset::CancelUpdate() {
    requireOpen();
    requireNoSave();
    if (m_editMode == adEditNone) {
        if (m_at != At::Row)
            raiseAdoError(adErrNoCurrentRecord);
        return;
    }
    RecordsetPtr me = self();
    EventReasonEnum reason = m_editMode == adEditAdd ? adRsnUndoAddNew : adRsnUndoUpdate;
    std::int32_t records = 1;
    EventStatusEnum status = adStatusOK;
    WillChangeRecord.raise(reason, records, status, me);
    raiseIfCancelled(status);
    if (m_editMode == adEditAdd) {
        // Removing the provisional row reaches rowRemoved, which finds it current and sets
        // m_onRemoved. So the place from before AddNew is put back after it, and by then viewSize
        // no longer counts the row.
        dropProvisionalRow();
        m_position = m_atBeforeAdd == At::End ? viewSize() : m_positionBeforeAdd;
        m_at = m_atBeforeAdd;
        m_onRemoved = false;
    }
    leaveEdit();
    ErrorPtr none;
    RecordChangeComplete.raise(reason, records, none, status, me);
}

void Recordset::Delete(int affectRecords) {
    requireNoSave();
    requireUpdatable(DBPROPVAL_UP_DELETE);
    if (affectRecords != adAffectCurrent)
        raiseAdoError(adErrFeatureNotAvailable,
                      QStringLiteral("Only the current record can be deleted."));
    // A record not saved yet is unknown to the engine, so deleting it means giving it up.
    if (m_editMode == adEditAdd) {
        CancelUpdate();
        return;
    }
    requireRecord();
    if (m_connection)
        m_connection->requireWrite();
    RecordsetPtr me = self();
    EventReasonEnum reason = adRsnDelete;
    std::int32_t records = 1;
    EventStatusEnum status = adStatusOK;
    WillChangeRecord.raise(reason, records, status, me);
    raiseIfCancelled(status);
    // What was typed into the record is dropped and not saved first.
    leaveEdit();
    const std::uint32_t slot = currentSlot();
    try {
        const RowKey key = m_store->key(slot);
        provider([&] { m_store->rowset().deleteRow(key); });
    } catch (const vb::VbError &e) {
        ErrorPtr error = errorOf(e);
        EventStatusEnum failed = adStatusErrorsOccurred;
        RecordChangeComplete.raise(reason, records, error, failed, me);
        throw;
    }
    // Reached once the engine has deleted the row; after a failure the store still has it. Clones
    // sharing the store lose the row as well. The cursor does not move: the record counts as
    // deleted until the next move.
    m_store->removeRow(slot);
    m_onRemoved = true;
    ErrorPtr none;
    RecordChangeComplete.raise(reason, records, none, status, me);
}

void Recordset::Resync(int affectRecords, int resyncValues) {
    requireOpen();
    if (!m_store->keyed() || m_store->mode() == RowStore::Mode::ForwardOnly)
        raiseAdoError(adErrFeatureNotAvailable,
                      QStringLiteral("Insufficient key column information for updating or "
                                     "refreshing."));
    if (affectRecords == adAffectCurrent)
        requireRecord();
    RecordsetPtr me = self();
    EventReasonEnum reason = adRsnResynch;
    EventStatusEnum status = adStatusOK;
    WillChangeRecordset.raise(reason, status, me);
    raiseIfCancelled(status);
    // Reading all values again gives up what was typed into the record; another kind of resync
    // keeps the edit.
    if (resyncValues == adResyncAllValues && m_editMode == adEditInProgress)
        leaveEdit();
    std::vector<std::uint32_t> slotList;
    if (affectRecords == adAffectCurrent) {
        if (m_editMode != adEditAdd)
            slotList.push_back(currentSlot());
    } else if (m_store->mode() == RowStore::Mode::Keyset) {
        // A keyset holds no rows: forgetting the cached ones is enough.
        m_store->dropCache();
    } else {
        // Reads again the rows this view shows, one call to the engine for each, so a filter makes
        // it cheaper. An unsaved new record is left out, as it has no key to be found by.
        for (std::size_t p = 0; p < viewSize(); ++p)
            if (slotAt(p) != m_addSlot)
                slotList.push_back(slotAt(p));
    }
    Rowset &rowset = m_store->rowset();
    for (std::uint32_t s : slotList) {
        Row row;
        const RowKey key = m_store->key(s);
        if (provider([&] { return rowset.readRow(key, row); })) {
            m_store->setRow(s, std::move(row));
        } else {
            // A record that is gone keeps its slot, with Null in each field and a status that says
            // so. Positions and bookmarks of the other rows therefore do not shift.
            m_store->setRow(s, Row(m_store->columns().size(), vb::Variant(vb::Null)));
            m_store->setStatus(s, adRecDBDeleted);
        }
    }
    ErrorPtr none;
    RecordsetChangeComplete.raise(reason, none, status, me);
}

} // namespace ado
