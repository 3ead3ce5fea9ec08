#pragma once

#include "platform/ado/comparingupdate.h"
#include "platform/ado/provider.h"
#include "platform/ado/rowwindow.h"
#include "platform/ado/sqlitestatement.h"
#include "platform/ado/sqlitetypes.h"
#include "platform/ado/storedrowreader.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <optional>

namespace ado::sqlite {

class SqliteSession;

// The rows of one statement. When every column comes from one table and
// the rows can be told apart by the row id or the primary key, the rowset
// is keyed: single rows are read, changed and removed by key with bound
// parameters.
class SqliteRowset : public Rowset,
                     public RowWindowReader,
                     public StoredRowReader,
                     public ComparingUpdater {
public:
    static RowsetPtr createUnkeyed(const SqliteSession &session, DatabasePtr database,
                                   Statement statement);
    // text and parameters: the statement again, should the row id have to be
    // asked for; table: the source table when the source is a table name.
    static RowsetPtr create(const SqliteSession &session, DatabasePtr database, Statement statement,
                            const QString &text, const std::vector<vb::Variant> &parameters,
                            const QString &table);
    // The rows of a query that has no key of its own (a join, expressions)
    // keyed by their place in the query's order: the keys are counted by
    // running the query without reading its values, and the rows a window
    // needs are read by running it again to their place. So a result of
    // any size is held as a few rows, however far the user goes; going back
    // runs the query again from its start. Read-only. Null when the query
    // cannot be prepared again.
    static RowsetPtr createPositional(const SqliteSession &session, DatabasePtr database,
                                      const QString &text,
                                      const std::vector<vb::Variant> &parameters);

    const std::vector<ColumnInfo> &columns() const override { return m_columns; }
    KeyKind keyKind() const override { return m_keyKind; }
    int updatability() const override { return m_updatability; }
    QString baseTable() const override { return m_table; }

    bool nextRow(Row &row, RowKey *key) override;
    bool nextKeys(std::size_t max, KeyBatch &keys) override;
    void close() override;
    bool readRow(const RowKey &key, Row &row) override;
    void readRows(const std::vector<RowKey> &keys, std::vector<Row> &rows,
                  std::vector<bool> &found) override;
    void readStoredRows(const std::vector<RowKey> &keys, RowBuffer &rows,
                        std::vector<bool> &found) override;
    void updateRow(const RowKey &key, const std::vector<int> &columns, const Row &values) override;
    void updateRowIfUnchanged(const RowKey &key, const std::vector<int> &columns, const Row &values,
                              const Row &original) override;
    RowKey keyAfterUpdate(const RowKey &key, const std::vector<int> &columns,
                          const Row &values) const override;
    RowKey insertRow(const std::vector<int> &columns, const Row &values) override;
    void deleteRow(const RowKey &key) override;
    // A result keyed by its rows' places runs its query again from its
    // start to a place before the one it stands on, and on to a place far
    // after it; what the engine took for that so far tells whether the
    // read keeps its caller waiting.
    bool readRunsQuery(const std::vector<RowKey> &keys) const override;

private:
    explicit SqliteRowset(DatabasePtr database)
        : m_database(std::move(database)), m_generation(m_database->generation) {}
    // The session opened its file again (Database::generation): the
    // statements of the old handle go, to be prepared again on the new one
    // as they are next needed. A reading in progress cannot go on there:
    // followReopenedFileReading raises from then on, before the next row.
    void followReopenedFile();
    void followReopenedFileReading();
    void describeColumns(const SqliteSession &session);
    sqlite3 *db() const;
    Statement prepare(const QString &sql) const;
    QString keyCondition(int firstParameter) const;
    bool isKeyColumn(const QString &base) const;
    // Writes the columns of the row by key, and where original is given only
    // while they hold the values read; false when no row was changed.
    bool writeRow(const RowKey &key, const std::vector<int> &columns, const Row &values,
                  const Row *original);
    int bindKey(sqlite3_stmt *statement, int firstParameter, const RowKey &key) const;
    RowKey keyOfMain() const;
    // Reads the rows of integer keys a window at a time; each row read is
    // given, the statement standing on it, with the place of its key (twice
    // for a key asked for twice).
    template <class F>
    void readWindows(const std::vector<RowKey> &keys, std::vector<bool> &found, F &&each);
    // The date text form each changed column is written in: the form of the
    // stored text for dates, the column type's full form otherwise.
    std::vector<DateTextForm> storedDateForms(const RowKey &key, const std::vector<int> &columns,
                                              const Row &values) const;
    Statement keysOfQuery(const QString &text, const std::vector<vb::Variant> &parameters);
    Statement prepareKeys(const QString &sql, const std::vector<vb::Variant> &parameters) const;
    // The keys of a sorted query's first window (max keys), by the query
    // limited to them; false when they are all its keys.
    bool firstWindow(std::size_t max, KeyBatch &keys);
    // Steps the keys' statement the first time, giving way when m_giveWay
    // asks (left: the step was left, to be begun again).
    int firstStep(sqlite3_stmt *statement, bool &left);
    // Adds the key of the statement's row, unless the first window gave it.
    bool takeKey(sqlite3_stmt *statement, KeyBatch &keys);
    QString queryPlan(const QString &sql) const;
    [[noreturn]] void fail(int rc) const;
    // The end of the keys' statement, or its failure (raised): a damaged
    // page of a table's keys is stepped over (skipDamage), and the end then
    // says what could not be read (finishKeys).
    bool endOfKeys(sqlite3_stmt *statement, int rc, const KeyBatch &keys);
    // The keys' statement failed on a damaged page: the first key past it
    // that the engine can reach by key is looked for, the keys that may
    // have stood on it are kept to be given as keys of records that cannot
    // be read, and the statement goes on from there. False where the keys
    // cannot be asked for by key.
    bool skipDamage(const KeyBatch &keys);
    // Whether the first key at or after `from` can be reached; its key in
    // found (nullopt past the last).
    bool reachable(std::int64_t from, std::optional<std::int64_t> &found);
    // Gives the keys of the records that cannot be read, up to max.
    std::size_t giveLostKeys(std::size_t max, KeyBatch &keys);
    [[noreturn]] void finishKeys();

    DatabasePtr m_database;
    Statement m_main;
    int m_offset = 0; // hidden leading columns of m_main (the row id)
    std::vector<ColumnInfo> m_columns;
    KeyKind m_keyKind = KeyKind::None;
    std::vector<int> m_keyPositions; // in m_main's result
    QString m_table;
    QString m_integerKey;              // the row id or its alias column
    std::vector<QString> m_keyColumns; // for value keys
    bool m_tableHasRowid = false;
    Statement m_keys;           // the keys alone, for table sources
    bool m_keysStarted = false; // their statement gave its first row
    // A sorted query's keys: their statement's text and parameters, for its
    // first window apart.
    QString m_keysText;
    std::vector<vb::Variant> m_keysParameters;
    bool m_windowAsked = false;
    // Keys the first window gave that the whole query has not given again
    // yet, in order of value.
    std::vector<std::int64_t> m_windowKeys;
    bool m_done = false;
    // A whole table's keys from a key on, and the first of them alone: the
    // way past a damaged page (empty where the keys have no order of their
    // own to go on in).
    QString m_keysFromText;
    std::vector<vb::Variant> m_keysFromParameters;
    Statement m_keyProbe;
    std::int64_t m_lastKey = 0; // the last key given
    bool m_anyKeyGiven = false;
    // Past damaged pages: what the engine said, the keys that stood there
    // (given as those of records that cannot be read), and the ranges.
    QString m_damage;
    std::deque<std::int64_t> m_lostKeys;
    struct LostRange {
        std::optional<std::int64_t> first; // nullopt: from the table's start
        std::int64_t last = 0;
        bool marked = false; // each key given
    };
    std::vector<LostRange> m_lostRanges;
    bool m_keysEnded = false; // the statement ended; lost keys may still wait
    Statement m_read;
    Statement m_readWindow; // the rows of ReadWindow integer keys at once
    Statement m_readRange;  // the rows of a range of integer keys
    Statement m_delete;
    std::map<QString, Statement> m_changes; // UPDATE and INSERT statements by column set
    int m_updatability = 0;
    std::uint64_t m_generation; // of the handle the statements were prepared on
    bool m_readingCut = false;  // the file was opened again in the middle of the reading
    // Keyed by place (createPositional): m_main counts the keys, m_atPlace
    // reads rows, standing on the row of place m_at (0: before the first).
    bool m_positional = false;
    QString m_positionText;
    std::int64_t m_counted = 0;
    Statement m_atPlace;
    std::int64_t m_at = 0;
    // Puts m_atPlace on the row of the place; false when the query has no
    // such row (any more).
    bool goToPlace(std::int64_t place, std::int64_t keepFrom);
    // The first step of m_atPlace's run; on the window's thread it never
    // waits for a lock another connection holds on the file: refused then.
    int firstStepAtPlace(sqlite3_stmt *statement);
    void readPlaces(const std::vector<RowKey> &keys, std::vector<Row> &rows,
                    std::vector<bool> &found);
    // The first rows' values, read as their places are counted: a small
    // result (or a slow one's first window) is never run again to show
    // them.
    std::map<std::int64_t, Row> m_early;
    std::size_t m_earlyBytes = 0;
    // The rows just before the last place read (read as the statement
    // passed them), so that going back a few pages (PgUp, the scroll bar
    // drawn up a little) never runs the query again from its start.
    std::map<std::int64_t, std::pair<Row, std::size_t>> m_behind; // with its bytes
    std::size_t m_behindBytes = 0;
    void keepBehind(std::int64_t place, Row row, std::size_t bytes);
    // What running the query took the engine, for readRunsQuery: the
    // longest first step (a sorted query gives its first row only once it
    // has sorted every row) and the steps after it. Kept as m_main counts
    // the places and as m_atPlace reads rows (StepClock).
    std::chrono::nanoseconds m_firstStepTime{-1};
    std::chrono::nanoseconds m_stepsTime{0};
    std::int64_t m_stepsTimed = 0;
    class StepClock;
    // The values of the row m_atPlace stands on; bytes gets what it holds.
    Row rowAtPlace(std::size_t *bytes = nullptr) const;
    void keepEarly(sqlite3_stmt *statement, std::int64_t place);
};

// Times one run of steps of m_main or m_atPlace: its first step apart, and
// the steps after it as the run ends (also by a failure).
class SqliteRowset::StepClock {
public:
    explicit StepClock(SqliteRowset &rowset)
        : m_rowset(rowset), m_from(std::chrono::steady_clock::now()) {}
    ~StepClock() {
        if (m_steps == 0)
            return;
        m_rowset.m_stepsTime += std::chrono::steady_clock::now() - m_from;
        m_rowset.m_stepsTimed += m_steps;
    }
    StepClock(const StepClock &) = delete;
    StepClock &operator=(const StepClock &) = delete;

    void firstStepEnded() {
        const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
        m_rowset.m_firstStepTime =
            std::max<std::chrono::nanoseconds>(m_rowset.m_firstStepTime, now - m_from);
        m_from = now;
    }
    void stepped() { ++m_steps; }

private:
    SqliteRowset &m_rowset;
    std::chrono::steady_clock::time_point m_from;
    std::int64_t m_steps = 0;
};

} // namespace ado::sqlite
