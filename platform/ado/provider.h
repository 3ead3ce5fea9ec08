#pragma once

#include "platform/ado/adoconstants.h"
#include "platform/ado/chunkedvector.h"
#include "platform/ado/idlist.h"
#include "platform/vb/variant.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ado {

class ConnectionString;
struct ErrorRecord;

// The seam between the recordset and connection objects and the engines
// underneath. A provider opens sessions; a session runs commands and hands
// out rowsets; a rowset gives rows in order, and, when it is keyed, reads,
// changes and removes single rows by key. Every failure is thrown as a
// ProviderError carrying the engine's number and text.

using Row = std::vector<vb::Variant>;

// What a result column is and where it comes from.
struct ColumnInfo {
    QString name;
    DataTypeEnum type = adVariant;
    std::int32_t definedSize = 0; // characters or bytes; 0 when unbounded or unknown
    std::uint8_t precision = 0;
    std::uint8_t scale = 0;
    int attributes = 0; // FieldAttributeEnum
    QString declaredType;
    QString baseCatalog;
    QString baseSchema;
    QString baseTable;
    QString baseColumn;
    bool autoIncrement = false;
    bool keyColumn = false;
};

// A row's key: its integer row id, or the values of its key columns.
struct RowKey {
    std::int64_t id = 0;
    std::vector<vb::Variant> values; // empty for an integer key
    bool operator==(const RowKey &) const = default;
};

enum class KeyKind {
    None,    // rows cannot be addressed again: read once, in order
    Integer, // one 64-bit id a row (kept in 8 bytes)
    Values,  // the values of the key columns
};

// Keys read in one go, before they join a KeyList: integer keys plainly
// (and after them, whole blocks already coded), or the values of key
// columns.
struct KeyBatch {
    std::vector<std::int64_t> ids;
    IdList::Coded coded;
    std::vector<std::vector<vb::Variant>> values;
    std::size_t size() const { return ids.size() + coded.keys() + values.size(); }
    bool empty() const { return ids.empty() && coded.empty() && values.empty(); }
    void clear() {
        ids.clear();
        coded.clear();
        values.clear();
    }
};

// Keys kept compactly: integer keys that mostly rise take a bit or a few a
// row (IdList), others 8 bytes; value keys their values.
class KeyList {
public:
    explicit KeyList(KeyKind kind = KeyKind::Integer) : m_kind(kind) {}
    KeyKind kind() const { return m_kind; }
    std::size_t size() const { return m_kind == KeyKind::Integer ? m_ids.size() : m_tuples.size(); }
    RowKey at(std::size_t i) const;
    void append(const RowKey &key);
    void set(std::size_t i, const RowKey &key);
    void appendId(std::int64_t id) { m_ids.push_back(id); }
    void appendValues(std::vector<vb::Variant> values) { m_tuples.push_back(std::move(values)); }
    // Takes the keys of a batch of this list's kind; the batch is left empty.
    void append(KeyBatch &batch);
    std::size_t bytesUsed() const;
    // Keeps the first n keys.
    void truncate(std::size_t n);
    void clear();

private:
    // In blocks, so that a long fetch grows them without ever copying them.
    KeyKind m_kind;
    IdList m_ids;
    ChunkedVector<std::vector<vb::Variant>> m_tuples;
};

class Rowset {
public:
    virtual ~Rowset();
    virtual const std::vector<ColumnInfo> &columns() const = 0;
    virtual KeyKind keyKind() const { return KeyKind::None; }
    // The DBPROPVAL_UP_* flags the rowset allows by key; 0 when read-only.
    virtual int updatability() const { return 0; }
    // The base table changes go to ("" when none).
    virtual QString baseTable() const { return {}; }

    // Sequential reading from the start. nextRow fills the next row (and its
    // key when asked and keyed); false at the end. nextKeys appends the keys
    // of up to max following rows without reading their values; false once
    // the end is reached. A rowset is read by one of the two, not both.
    // Reading may go on in a thread of its own (KeyFetcher), one call at a
    // time with the connection's other users (ConnectionGate).
    virtual bool nextRow(Row &row, RowKey *key) = 0;
    virtual bool nextKeys(std::size_t max, KeyBatch &keys);
    // Asked by a step of nextKeys that may hold the engine for long before
    // its first key (a sort): when it answers true, the step is left
    // unfinished, nextKeys gives no keys and true, and its next call starts
    // that step again. Set by a thread that reads keys while other users
    // wait for the connection (KeyFetcher), for as long as it holds it.
    void setGiveWay(std::function<bool()> giveWay) { m_giveWay = std::move(giveWay); }
    // Stops a running read and frees the engine's resources.
    virtual void close() {}
    // Whether reading the rows of these keys makes the engine run the query
    // (again) a long way to them rather than find them by key: a read that
    // can take as long as the query itself, however near the engine is.
    // Asked through the connection's gate, as any use of the rowset.
    virtual bool readRunsQuery(const std::vector<RowKey> &) const { return false; }

    // Keyed access. readRow is false when the row no longer exists.
    virtual bool readRow(const RowKey &key, Row &row);
    // Writes the given columns of a row; raises when no row was changed.
    virtual void updateRow(const RowKey &key, const std::vector<int> &columns, const Row &values);
    // The key of a row after updateRow wrote the given columns: the same key
    // unless a key column was among them.
    virtual RowKey keyAfterUpdate(const RowKey &key, const std::vector<int> &columns,
                                  const Row &values) const;
    // Inserts a row with the given columns and returns its key (the generated
    // one where the engine made it).
    virtual RowKey insertRow(const std::vector<int> &columns, const Row &values);
    virtual void deleteRow(const RowKey &key);

protected:
    std::function<bool()> m_giveWay;
};
using RowsetPtr = std::shared_ptr<Rowset>;

// A command for a session: SQL text, a table name or a procedure, with its
// positional parameters.
struct CommandRequest {
    QString text;
    int commandType = adCmdText; // adCmdText, adCmdTable, adCmdStoredProc, adCmdUnknown
    std::vector<vb::Variant> parameters;
    // The cursor wants keyed rows (keyset or updatable): the provider gives
    // them where the source has a usable key, else an unkeyed rowset.
    bool wantKeys = false;
    int maxRecords = 0; // 0 for all
};

struct ParameterInfo {
    QString name;
    DataTypeEnum type = adVariant;
    int direction = adParamInput;
    std::int32_t size = 0;
};

struct ProviderProperty {
    QString name;
    vb::Variant value;
    bool writable = false;
};

class Session {
public:
    virtual ~Session();
    virtual void close() = 0;
    // The connection was opened for reading only (asked for, or the file
    // does not allow writing).
    virtual bool readOnly() const = 0;
    // The connection properties this provider answers, with their values.
    virtual std::vector<ProviderProperty> properties() const = 0;
    // A writable connection property was set (the provider may refuse).
    virtual void setProperty(const QString &name, const vb::Variant &value);

    // Runs a command. Returns the rows of a row-returning statement (read
    // sequentially, unkeyed), else nullptr; recordsAffected gets the count of
    // rows changed, or -1 for statements that change none.
    virtual RowsetPtr execute(const CommandRequest &command, std::int64_t &recordsAffected) = 0;
    // Opens the source of a recordset.
    virtual RowsetPtr openRowset(const CommandRequest &command) = 0;
    // The parameters a command takes, as far as the engine tells.
    virtual std::vector<ParameterInfo> describeParameters(const CommandRequest &command);

    // Nested transactions; level 1 is the outermost.
    virtual void beginTransaction(int level) = 0;
    virtual void commitTransaction(int level) = 0;
    virtual void rollbackTransaction(int level) = 0;
    // Asked after a call inside a transaction failed: whether the engine
    // ended the transaction by itself with that failure (rolled it back on
    // a full disk, an I/O error or a deadlock; lost it with the server).
    // Then leaveEndedTransaction settles the session outside any
    // transaction, as it is after a commit.
    virtual bool transactionEnded(const std::vector<ErrorRecord> &failure) const;
    virtual void leaveEndedTransaction() {}
    // Whether the engine holds a transaction open now, whoever began it (a
    // BEGIN among the user's statements included): SQLite's autocommit
    // state, a server's transaction status. False where the engine cannot
    // tell; raises when asking it fails.
    virtual bool transactionOpen() { return false; }

    // A schema rowset with the standard column names and order, filtered by
    // the restrictions (Empty or missing entries do not restrict).
    virtual RowsetPtr schema(int schema, const std::vector<vb::Variant> &restrictions) = 0;

    virtual QString defaultDatabase() const { return {}; }
    virtual void setDefaultDatabase(const QString &name);
    // Whether setDefaultDatabase may switch to another database, as far as
    // the session knows without asking the engine.
    virtual bool switchesDatabases() const { return false; }

    // Whether the server went away under the session: every call fails
    // then, until the session connects again. Connecting again keeps the
    // session and its rowsets; what they had not written is theirs to write
    // again, a transaction that was open is gone.
    virtual bool lost() const { return false; }
    // Where the session is lost because its database file is no longer the
    // one it opened (moved, replaced or deleted): that file's path; empty
    // for a lost server.
    virtual QString lostFile() const { return {}; }
    virtual void reconnect();
    // Stopping a long call from another thread. The thread that makes the
    // call marks its start and end (holding the connection's gate); cancel,
    // safe from any thread at any time and without the gate, makes the
    // engine stop the statement that call runs and the rest of the call
    // fail at once, as the engine reports a cancelled statement. Outside
    // such a call cancel does nothing, so that it never reaches another
    // user's statement. Engines that cannot stop a statement ignore it.
    virtual void beginCancellable() {}
    virtual void endCancellable() {}
    virtual void cancel() {}
};

class Provider {
public:
    virtual ~Provider();
    // The name used as Provider in connection strings.
    virtual QString name() const = 0;
    // Opens a session; mode is a ConnectModeEnum value.
    virtual std::unique_ptr<Session> open(const ConnectionString &options, int mode) = 0;
    // Whether its engine is reached over the network, where a call may wait
    // as long as the server does not answer (a file database answers at
    // once, or within its busy timeout).
    virtual bool overNetwork() const { return false; }
};
using ProviderPtr = std::shared_ptr<Provider>;

// Providers by name, without regard to case. The SQLite provider is there
// from the start and is the default when a connection string names none.
void registerProvider(ProviderPtr provider);
ProviderPtr findProvider(const QString &name); // nullptr when unknown
QString defaultProviderName();

} // namespace ado
