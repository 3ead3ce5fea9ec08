#include "adotestdb.h"
#include "tests/support/errorof.h"

#include "platform/ado/chunkedvector.h"
#include "platform/ado/connectiongate.h"
#include "platform/ado/idlist.h"
#include "platform/ado/keyfetcher.h"
#include "platform/ado/recordset.h"
#include "platform/ado/rowwindow.h"
#include "platform/vb/conversions.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include <gtest/gtest.h>

using namespace ado;
using namespace adotest;
using vb::Variant;

namespace {

constexpr int Rows = 20000;

struct BigDb {
    QTemporaryDir dir;
    QString path;
    BigDb() {
        path = dir.filePath("big.db");
        exec(path,
             QStringLiteral(
                 "CREATE TABLE big (id INTEGER PRIMARY KEY, label TEXT, n INTEGER);"
                 "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %1)"
                 " INSERT INTO big SELECT i, 'row ' || i, i % 7 FROM k;")
                 .arg(Rows));
    }
};

struct FetchWatch {
    std::vector<std::int32_t> counts; // RecordCount seen at each progress report
    std::vector<std::int32_t> progress;
    int completes = 0;
    EventStatusEnum status = adStatusOK;
    ErrorPtr error;
    void attach(const RecordsetPtr &rs) {
        rs->FetchProgress.connect(
            [this](std::int32_t &p, std::int32_t &max, EventStatusEnum &, RecordsetPtr &r) {
                progress.push_back(max);
                counts.push_back(r->RecordCount());
                (void)p;
            });
        rs->FetchComplete.connect([this](ErrorPtr &e, EventStatusEnum &s, RecordsetPtr &) {
            ++completes;
            status = s;
            error = e;
        });
    }
    // Lets the event loop run until the fetch ends (a guard, not a timing check).
    void wait(const RecordsetPtr &rs) {
        QDeadlineTimer guard(60000);
        while ((rs->State() & adStateFetching) && !guard.hasExpired())
            QCoreApplication::processEvents();
    }
};

} // namespace

TEST(AdoAsyncFetch, OpenReturnsWithTheFirstRowsAndTheRestArrive) {
    BigDb db;
    auto c = open(db.path);
    struct Case {
        const char *what;
        int location;
        int cursor;
    } cases[] = {
        {"server keyset", adUseServer, adOpenKeyset},
        {"client", adUseClient, adOpenStatic},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        auto rs = Recordset::create();
        rs->setCursorLocation(k.location);
        FetchWatch watch;
        watch.attach(rs);
        rs->Open("big", c, k.cursor, adLockOptimistic, adCmdTable | adAsyncFetch);
        EXPECT_EQ(rs->State(), adStateOpen | adStateFetching);
        EXPECT_EQ(rs->RecordCount(), 50) << "the first window only";
        EXPECT_EQ(rs->Fields()->Item("label")->Value(), Variant("row 1"));
        rs->Move(49);
        EXPECT_EQ(rs->Fields()->Item("id")->Value(), Variant(std::int32_t(50)));
        watch.wait(rs);
        EXPECT_EQ(rs->State(), adStateOpen);
        EXPECT_EQ(watch.completes, 1);
        EXPECT_EQ(watch.status, adStatusOK);
        EXPECT_FALSE(watch.error);
        ASSERT_FALSE(watch.counts.empty());
        EXPECT_TRUE(std::is_sorted(watch.counts.begin(), watch.counts.end()))
            << "the count grows while rows arrive";
        EXPECT_EQ(watch.progress, watch.counts) << "MaxProgress is the rows so far";
        EXPECT_EQ(watch.counts.back(), Rows);
        EXPECT_EQ(rs->RecordCount(), Rows);
        EXPECT_EQ(rs->Fields()->Item("id")->Value(), Variant(std::int32_t(50)))
            << "the position stays while rows arrive";
        rs->MoveLast();
        EXPECT_EQ(rs->Fields()->Item("label")->Value(),
                  Variant(QStringLiteral("row %1").arg(Rows)));
    }
}

TEST(AdoAsyncFetch, CancelStopsAndMovingToTheEndCompletes) {
    BigDb db;
    auto c = open(db.path);

    auto rs = Recordset::create();
    FetchWatch watch;
    watch.attach(rs);
    rs->Open("big", c, adOpenKeyset, adLockReadOnly, adCmdTable | adAsyncFetch);
    rs->Cancel();
    EXPECT_EQ(rs->State(), adStateOpen);
    EXPECT_EQ(watch.completes, 1);
    EXPECT_NE(watch.status, adStatusOK);
    ASSERT_TRUE(watch.error);
    EXPECT_EQ(watch.error->Number(), adErrOperationCancelled);
    const std::int32_t kept = rs->RecordCount();
    EXPECT_LT(kept, Rows);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(rs->RecordCount(), kept) << "nothing arrives after Cancel";
    rs->MoveLast();
    EXPECT_EQ(rs->AbsolutePosition(), kept);

    // MoveLast while rows arrive waits for all of them; clones see them too.
    auto other = Recordset::create();
    FetchWatch otherWatch;
    otherWatch.attach(other);
    other->Open("SELECT * FROM big WHERE n = 3", c, adOpenKeyset, adLockOptimistic, adAsyncFetch);
    RecordsetPtr clone = other->Clone();
    other->MoveLast();
    EXPECT_EQ(other->State(), adStateOpen);
    EXPECT_EQ(otherWatch.completes, 1);
    EXPECT_EQ(otherWatch.status, adStatusOK);
    EXPECT_EQ(other->RecordCount(), Rows / 7);
    EXPECT_EQ(clone->RecordCount(), Rows / 7);
    EXPECT_EQ(other->Fields()->Item("n")->Value(), Variant(std::int32_t(3)));
}

TEST(AdoAsyncFetch, KeysetHoldsKeysOnly) {
    BigDb db;
    auto c = open(db.path);
    auto rs = Recordset::create();
    rs->Open("big", c, adOpenKeyset, adLockOptimistic, adCmdTable);
    ASSERT_TRUE(rs->store());
    EXPECT_EQ(rs->store()->mode(), RowStore::Mode::Keyset);
    EXPECT_LE(rs->store()->keyBytes(), std::size_t(Rows) * 16) << "at most 16 bytes a row";
    // Reading the rows by key in windows gives every row in order.
    std::int64_t sum = 0;
    while (!rs->EOF_()) {
        sum += std::int64_t(rs->Fields()->Item("id")->Value().numericValue());
        rs->MoveNext();
    }
    EXPECT_EQ(sum, std::int64_t(Rows) * (Rows + 1) / 2);
    // ... and backwards.
    rs->MoveLast();
    sum = 0;
    while (!rs->BOF()) {
        sum += std::int64_t(rs->Fields()->Item("id")->Value().numericValue());
        rs->MovePrevious();
    }
    EXPECT_EQ(sum, std::int64_t(Rows) * (Rows + 1) / 2);
}

namespace {

// A query's rows as the engine gives them, in its order, each row's values
// joined by "|".
QStringList engineRows(const QString &path, const QString &sql) {
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr);
    QStringList rows;
    while (s && sqlite3_step(s) == SQLITE_ROW) {
        QStringList values;
        for (int i = 0; i < sqlite3_column_count(s); ++i)
            values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i)));
        rows << values.join(QLatin1Char('|'));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

QStringList recordsetRows(const RecordsetPtr &rs) {
    QStringList rows;
    rs->MoveFirst();
    while (!rs->EOF_()) {
        QStringList values;
        for (int i = 0; i < rs->Fields()->Count(); ++i)
            values << vb::CStr(rs->Fields()->Item(i)->Value());
        rows << values.join(QLatin1Char('|'));
        rs->MoveNext();
    }
    return rows;
}

} // namespace

// A keyset cursor over a query reads its keys apart from the rows' values;
// the rows must be the query's rows in the query's order, whatever the key.
TEST(AdoAsyncFetch, KeysetOfAQueryHasTheQueryRowsInItsOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath("order.db");
    // Rows inserted out of key order, and indexes a keys-only scan could
    // prefer to the table, so that a wrong order shows.
    exec(path, QStringLiteral(R"(
CREATE TABLE plain (label TEXT, n INTEGER);
CREATE INDEX plain_n ON plain(n);
CREATE TABLE aliased (id INTEGER PRIMARY KEY, label TEXT, n INTEGER);
CREATE INDEX aliased_label ON aliased(label);
CREATE TABLE composite (a INTEGER, b INTEGER, label TEXT, PRIMARY KEY (a, b));
CREATE TABLE coded (code TEXT PRIMARY KEY, label TEXT, n INTEGER) WITHOUT ROWID;
CREATE VIEW some AS SELECT * FROM aliased WHERE n > 2;
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 300)
  INSERT INTO plain SELECT 'p' || ((i * 37) % 300), (i * 11) % 13 FROM k;
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 300)
  INSERT INTO aliased SELECT (i * 7919) % 1000, 'a' || ((i * 53) % 300), i % 9 FROM k;
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 300)
  INSERT INTO composite SELECT (i * 13) % 17, i, 'c' || i FROM k;
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 300)
  INSERT INTO coded SELECT 'k' || ((i * 31) % 300), 'd' || i, i % 5 FROM k;
)"));
    auto c = open(path);
    struct Case {
        const char *sql;
        int cursor; // what the recordset becomes
    } cases[] = {
        {"SELECT * FROM plain", adOpenKeyset},
        {"SELECT label FROM plain WHERE n > 3", adOpenKeyset},
        {"SELECT * FROM plain ORDER BY n DESC, label", adOpenKeyset},
        {"SELECT * FROM aliased", adOpenKeyset},
        {"select label, id from aliased where n between 2 and 6;", adOpenKeyset},
        {"SELECT n AS label, id FROM aliased ORDER BY label, id DESC", adOpenKeyset},
        {"SELECT id, label FROM aliased ORDER BY 2 DESC", adOpenKeyset},
        {"SELECT * FROM aliased WHERE label > 'a2' -- a comment at the end", adOpenKeyset},
        {"SELECT * FROM aliased WHERE label IN (SELECT label FROM aliased ORDER BY n LIMIT 40)",
         adOpenKeyset},
        {"SELECT * FROM aliased ORDER BY label LIMIT 20 OFFSET 5", adOpenKeyset},
        {"SELECT * FROM composite", adOpenKeyset},
        {"SELECT * FROM composite ORDER BY a, b", adOpenKeyset},
        {"SELECT * FROM coded", adOpenKeyset},
        {"SELECT * FROM coded WHERE n = 2 ORDER BY label DESC", adOpenKeyset},
        {"SELECT * FROM some", adOpenKeyset}, // keyed by the table under the view
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.sql);
        const QStringList expected = engineRows(path, QString::fromUtf8(k.sql));
        ASSERT_FALSE(expected.isEmpty());
        for (int options : {adCmdText, adCmdText | adAsyncFetch}) {
            auto rs = Recordset::create();
            rs->Open(QString::fromUtf8(k.sql), c, adOpenKeyset, adLockOptimistic, options);
            FetchWatch().wait(rs);
            EXPECT_EQ(rs->CursorType(), k.cursor);
            EXPECT_EQ(recordsetRows(rs), expected);
        }
    }
}

// A keyset over a query the engine sorts shows its first window before the
// sort of every row is done (the engine keeps only that window's rows), and
// the rest follows: every row once, in the query's order, also where rows
// tie on the sort at the window's edge, whose order among themselves the
// query leaves open.
TEST(AdoAsyncFetch, SortedKeysetGivesEveryRowOnceInTheSortsOrder) {
    BigDb db;
    exec(db.path, QStringLiteral("ALTER TABLE big ADD COLUMN maybe TEXT;"
                                 "UPDATE big SET maybe = CASE WHEN id % 3 = 0 THEN NULL ELSE "
                                 "'m' || (id % 11) END;"));
    auto c = open(db.path);
    struct Case {
        const char *order; // what the rows are sorted by
        const char *where;
        const char *sortKey; // the value the order compares, to check ties by
    } cases[] = {
        {"label", "", "label"},
        {"label DESC", "WHERE n <> 4", "label"},
        {"n, label", "", "n || label"},
        {"n", "", "n"},         // ties of thousands of rows, 50 of them in the window
        {"n DESC", "", "n"},    // ... from the other end
        {"maybe", "", "maybe"}, // ties among NULLs first
        {"maybe DESC, n", "", "maybe || '-' || n"},
        {"id % 1000", "", "id % 1000"},         // 20 rows a value: the window ends inside a tie
        {"label", "WHERE id <= 30", "label"},   // fewer rows than the window: whole at once
        {"label", "WHERE id > 19990", "label"}, // a window and a few rows after it
    };
    for (const Case &k : cases) {
        const QString sql =
            QStringLiteral("SELECT id, label FROM big %1 ORDER BY %2").arg(k.where, k.order);
        SCOPED_TRACE(sql.toStdString());
        // The sort keys in the engine's order, and each row's.
        QStringList expectedKeys;
        for (const QString &row :
             engineRows(db.path, QStringLiteral("SELECT quote(%1) FROM big %2 ORDER BY %3")
                                     .arg(k.sortKey, k.where, k.order)))
            expectedKeys << row;
        QHash<QString, QString> keyOf;
        for (const QString &row :
             engineRows(db.path, QStringLiteral("SELECT id, quote(%1) FROM big").arg(k.sortKey))) {
            const qsizetype bar = row.indexOf(u'|');
            keyOf.insert(row.left(bar), row.mid(bar + 1));
        }
        const bool noTies =
            QSet<QString>(expectedKeys.begin(), expectedKeys.end()).size() == expectedKeys.size();
        auto rs = Recordset::create();
        FetchWatch watch;
        watch.attach(rs);
        rs->Open(sql, c, adOpenKeyset, adLockOptimistic, adAsyncFetch);
        EXPECT_EQ(rs->RecordCount(), std::min<qsizetype>(50, expectedKeys.size()));
        if (expectedKeys.size() < 50) {
            EXPECT_FALSE(rs->State() & adStateFetching) << "a small result is whole at once";
        }
        watch.wait(rs);
        ASSERT_FALSE(rs->State() & adStateFetching);
        EXPECT_EQ(watch.status, adStatusOK);
        QStringList ids, keys;
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
            ids << vb::CStr(rs->Fields()->Item("id")->Value());
            keys << keyOf.value(ids.back());
        }
        EXPECT_EQ(ids.size(), rs->RecordCount());
        EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size()) << "no row twice";
        EXPECT_TRUE(keys == expectedKeys) << "every row, in the order of the sort";
        if (noTies) {
            EXPECT_EQ(recordsetRows(rs), engineRows(db.path, sql)) << "the engine's rows";
        }
        // A bookmark of the first window still finds its row once the rest
        // has arrived.
        rs->MoveFirst();
        rs->Move(std::min<qsizetype>(40, ids.size() - 1));
        const Variant mark = rs->Bookmark();
        const QString id = vb::CStr(rs->Fields()->Item("id")->Value());
        rs->MoveLast();
        rs->setBookmark(mark);
        EXPECT_EQ(vb::CStr(rs->Fields()->Item("id")->Value()), id);
        rs->Close();
    }
}

// Rows changed, added and removed through the recordset while its keys still
// arrive: each row stays once in the keyset, under its current key.
TEST(AdoAsyncFetch, EditsDuringTheFetchKeepEveryKeyOnce) {
    struct Case {
        const char *source;
        const char *key;
        const char *addedKey; // given to the added row, when the key is not generated
        const char *movedKey; // given to the second row, when the key can change
    } cases[] = {
        {"SELECT * FROM big", "id", nullptr, nullptr},
        {"SELECT label, id, n FROM big ORDER BY id", "id", nullptr, nullptr},
        // Sorted by the engine: the first window's rows are read apart.
        {"SELECT * FROM big ORDER BY label DESC", "id", nullptr, nullptr},
        {"SELECT * FROM coded", "code", "x-added", "x-moved"},
        {"SELECT label, code FROM coded ORDER BY code", "code", "x-added", "x-moved"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.source);
        BigDb db;
        exec(db.path, QStringLiteral("CREATE TABLE coded (code TEXT PRIMARY KEY, label TEXT) "
                                     "WITHOUT ROWID; INSERT INTO coded SELECT printf('k%05d', id),"
                                     " label FROM big;"));
        auto c = open(db.path);
        const QString table = QString::fromUtf8(k.key) == QLatin1String("id") ? "big" : "coded";
        const QString count = QStringLiteral("SELECT COUNT(*) FROM ") + table;
        const QString before = scalar(db.path, count);
        auto rs = Recordset::create();
        rs->Open(k.source, c, adOpenKeyset, adLockOptimistic, adAsyncFetch);
        ASSERT_TRUE(rs->State() & adStateFetching);
        const QString first = vb::CStr(rs->Fields()->Item(k.key)->Value());
        rs->Fields()->Item("label")->setValue(QStringLiteral("changed"));
        rs->Update();
        rs->MoveNext();
        rs->Delete();
        rs->AddNew();
        if (k.addedKey)
            rs->Fields()->Item(k.key)->setValue(QString::fromUtf8(k.addedKey));
        rs->Fields()->Item("label")->setValue(QStringLiteral("added"));
        rs->Update();
        if (k.movedKey) {
            rs->MoveFirst();
            rs->MoveNext();
            rs->Fields()->Item(k.key)->setValue(QString::fromUtf8(k.movedKey));
            rs->Update();
        }
        FetchWatch().wait(rs);
        ASSERT_FALSE(rs->State() & adStateFetching);

        QStringList keys;
        rs->MoveFirst();
        while (!rs->EOF_()) {
            keys << vb::CStr(rs->Fields()->Item(k.key)->Value());
            rs->MoveNext();
        }
        EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size()) << "no row twice";
        EXPECT_EQ(QString::number(keys.size()), before) << "one deleted, one added";
        EXPECT_EQ(keys.size(), rs->RecordCount());
        EXPECT_EQ(keys.front(), first);
        if (k.movedKey) {
            EXPECT_EQ(keys.at(1), QString::fromUtf8(k.movedKey)) << "a changed key keeps its place";
        }
        EXPECT_EQ(scalar(db.path, count), before);
        EXPECT_EQ(scalar(db.path, QStringLiteral("SELECT label FROM %1 WHERE %2 = '%3'")
                                      .arg(table, QString::fromUtf8(k.key), first)),
                  QStringLiteral("changed"));
        EXPECT_EQ(
            scalar(db.path,
                   QStringLiteral("SELECT COUNT(*) FROM %1 WHERE label = 'added'").arg(table)),
            QStringLiteral("1"));
        rs->Close();
    }
}

namespace {

// A rowset that passes every call on and notes, for each, whether the
// calling thread held the connection's gate, and on which thread the keys
// were read.
class WatchedRowset : public Rowset, public RowWindowReader {
public:
    WatchedRowset(RowsetPtr inner, std::shared_ptr<ConnectionGate> gate)
        : m_inner(std::move(inner)), m_gate(std::move(gate)) {}
    const std::vector<ColumnInfo> &columns() const override { return m_inner->columns(); }
    KeyKind keyKind() const override { return m_inner->keyKind(); }
    int updatability() const override { return m_inner->updatability(); }
    QString baseTable() const override { return m_inner->baseTable(); }
    bool nextRow(Row &row, RowKey *key) override {
        check();
        return m_inner->nextRow(row, key);
    }
    bool nextKeys(std::size_t max, KeyBatch &keys) override {
        check();
        {
            std::lock_guard lock(threadsMutex);
            keyThreads.insert(std::this_thread::get_id());
        }
        const bool elsewhere = std::this_thread::get_id() != m_owner;
        const std::size_t before = keys.size();
        if (elsewhere)
            ++readingElsewhere;
        m_inner->setGiveWay(m_giveWay);
        const bool more = m_inner->nextKeys(max, keys);
        m_inner->setGiveWay(nullptr);
        if (elsewhere) {
            keysElsewhere += keys.size() - before;
            if (more && keys.size() == before)
                ++stepsLeft;
            --readingElsewhere;
        }
        return more;
    }
    void close() override {
        check();
        m_inner->close();
    }
    bool readRow(const RowKey &key, Row &row) override {
        check();
        return m_inner->readRow(key, row);
    }
    void readRows(const std::vector<RowKey> &keys, std::vector<Row> &rows,
                  std::vector<bool> &found) override {
        check();
        ado::readRows(*m_inner, keys, rows, found);
    }
    void updateRow(const RowKey &key, const std::vector<int> &columns, const Row &values) override {
        check();
        m_inner->updateRow(key, columns, values);
    }
    RowKey insertRow(const std::vector<int> &columns, const Row &values) override {
        check();
        return m_inner->insertRow(columns, values);
    }
    void deleteRow(const RowKey &key) override {
        check();
        m_inner->deleteRow(key);
    }

    std::atomic<int> calls{0};
    std::atomic<int> unguarded{0};
    std::set<std::thread::id> keyThreads;
    std::mutex threadsMutex;
    // Calls of nextKeys on another thread than the one that made the
    // rowset: under way, the keys they gave, and those that gave none (a
    // step left unfinished).
    std::atomic<int> readingElsewhere{0};
    std::atomic<std::size_t> keysElsewhere{0};
    std::atomic<int> stepsLeft{0};

private:
    void check() {
        ++calls;
        if (!m_gate->heldByCaller())
            ++unguarded;
    }
    RowsetPtr m_inner;
    std::shared_ptr<ConnectionGate> m_gate;
    std::thread::id m_owner = std::this_thread::get_id();
};

// Opens rs as a keyset of the query with asynchronous fetch, on a rowset
// that watches every call.
std::shared_ptr<WatchedRowset> openWatched(const ConnectionPtr &c, const QString &text,
                                           const RecordsetPtr &rs) {
    CommandRequest request;
    request.text = text;
    request.wantKeys = true;
    auto watched = std::make_shared<WatchedRowset>(
        c->call([&] { return c->session().openRowset(request); }), c->gate());
    rs->openOnRowset(watched, c, request.text, adOpenKeyset, adLockOptimistic, adUseServer,
                     adAsyncFetch);
    return watched;
}

// Every row of the tables of KeysAreReadOnAThreadOfTheirOwn, as text, to
// compare whole.
QString tablesOf(const QString &path) {
    return scalar(path,
                  QStringLiteral("SELECT (SELECT group_concat(id || '|' || quote(label) || '|' || "
                                 "quote(n), ';') FROM (SELECT * FROM big ORDER BY id)) || '#' || "
                                 "(SELECT group_concat(code || '|' || quote(label), ';') FROM "
                                 "(SELECT * FROM coded ORDER BY code))"));
}

// A sort key the engine takes its time over, row by row.
const QString SlowSort =
    QStringLiteral("SELECT * FROM big ORDER BY length(hex(zeroblob(8000 + id % 2))), label DESC");

// A keyset of SlowSort's rows on a connection of its own, opened with
// asynchronous fetch on a rowset that watches every call.
struct SortingFetch {
    ConnectionPtr c;
    RecordsetPtr rs = Recordset::create();
    FetchWatch watch;
    std::shared_ptr<WatchedRowset> watched;

    explicit SortingFetch(const QString &path) : c(open(path)) {
        watch.attach(rs);
        watched = openWatched(c, SlowSort, rs);
    }
    // The first turn hands the rest to the fetch thread, which starts the
    // whole sort: waits for that, no key of it read yet.
    void awaitSort() const {
        QDeadlineTimer starting(20000);
        while (watched->readingElsewhere == 0 && !starting.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_EQ(watched->readingElsewhere, 1) << "the fetch thread did not start";
        ASSERT_EQ(watched->keysElsewhere, 0u) << "the sort ended before the test could act";
    }
};

} // namespace

// A keyset's keys are read on a thread of their own while the user works on
// the same connection: reading rows, changing one, running a statement,
// cloning, moving to the end. No call reaches the engine without the
// connection's gate, the keys join the recordset only in its own thread's
// event loop, and every row arrives once.
TEST(AdoAsyncFetch, KeysAreReadOnAThreadOfTheirOwn) {
    BigDb db;
    exec(db.path, QStringLiteral("CREATE TABLE coded (code TEXT PRIMARY KEY, label TEXT) "
                                 "WITHOUT ROWID; INSERT INTO coded SELECT printf('k%05d', id),"
                                 " label FROM big;"));
    // A condition the engine takes its time over: the keys take a while.
    const QString slow =
        QStringLiteral(" WHERE length(hex(zeroblob(3000 + length(label) % 2))) > 0");
    for (const QString &table : {QStringLiteral("big"), QStringLiteral("coded")}) {
        SCOPED_TRACE(table.toStdString());
        // The tables before, to be changed as the user does below and
        // compared whole at the end.
        const QString expected = db.dir.filePath(QStringLiteral("expected.db"));
        QFile::remove(expected);
        ASSERT_TRUE(QFile::copy(db.path, expected));
        auto c = open(db.path);
        auto rs = Recordset::create();
        FetchWatch watch;
        watch.attach(rs);
        const std::shared_ptr<WatchedRowset> watched =
            openWatched(c, QStringLiteral("SELECT * FROM ") + table + slow, rs);
        ASSERT_EQ(rs->RecordCount(), 50);
        // The first slice of the fetch runs in the event loop and hands the
        // rest to the thread.
        QDeadlineTimer starting(10000);
        while (!rs->store()->fetcherRunning() && (rs->State() & adStateFetching) &&
               !starting.hasExpired())
            QCoreApplication::processEvents();
        ASSERT_TRUE(rs->store()->fetcherRunning()) << "the keys arrived too fast for this test";
        // The thread reads on while this one does not turn its event loop;
        // nothing joins meanwhile.
        const std::int32_t joined = rs->RecordCount();
        const auto readElsewhere = [&] {
            std::lock_guard lock(watched->threadsMutex);
            return watched->keyThreads.size() >
                   (watched->keyThreads.contains(std::this_thread::get_id()) ? 1u : 0u);
        };
        QDeadlineTimer reading(10000);
        while (!readElsewhere() && !reading.hasExpired())
            std::this_thread::yield();
        EXPECT_TRUE(readElsewhere()) << "the keys were read on this thread alone";
        EXPECT_EQ(rs->RecordCount(), joined);
        EXPECT_EQ(watch.completes, 0);

        // The user's own work on the connection meanwhile.
        rs->Move(10);
        const QString label = vb::CStr(rs->Fields()->Item("label")->Value());
        rs->Fields()->Item("label")->setValue(label + QStringLiteral(" changed"));
        rs->Update();
        c->Execute(QStringLiteral("UPDATE big SET n = n + 1 WHERE id = 3"));
        RecordsetPtr clone = rs->Clone();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        clone->MoveLast(); // needs every key at once: the clone's thread reads the rest
        watch.wait(rs);
        ASSERT_FALSE(rs->State() & adStateFetching);

        EXPECT_EQ(watched->unguarded, 0) << "a call outside the connection's gate";
        EXPECT_EQ(watch.completes, 1);
        EXPECT_EQ(watch.status, adStatusOK);
        EXPECT_EQ(rs->RecordCount(), Rows);
        EXPECT_EQ(clone->RecordCount(), Rows);
        QSet<QString> seen;
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
            seen.insert(vb::CStr(rs->Fields()->Item(0)->Value()));
        EXPECT_EQ(seen.size(), Rows) << "every row once";
        EXPECT_EQ(scalar(db.path, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE label = '%2'")
                                      .arg(table, label + QStringLiteral(" changed"))),
                  QStringLiteral("1"));
        rs->Close();
        clone->Close();
        c->Close();
        exec(expected, QStringLiteral("UPDATE %1 SET label = label || ' changed' WHERE label = "
                                      "'%2'; UPDATE big SET n = n + 1 WHERE id = 3")
                           .arg(table, QString(label).replace(u'\'', QStringLiteral("''"))));
        const QString after = tablesOf(db.path);
        EXPECT_FALSE(after.isEmpty());
        EXPECT_TRUE(after == tablesOf(expected)) << "a row changed that the user did not change";
    }
}

// Past the open's first rows, the event loop's thread reads no key: a
// condition that few rows meet makes the engine scan far for each key,
// which only the fetch thread waits for. A small table is whole once the
// first turn after the open is over.
TEST(AdoAsyncFetch, PastTheFirstRowsNoKeyIsReadOnTheEventLoopsThread) {
    BigDb db;
    auto c = open(db.path);
    auto rs = Recordset::create();
    FetchWatch watch;
    watch.attach(rs);
    const std::shared_ptr<WatchedRowset> watched =
        openWatched(c, QStringLiteral("SELECT * FROM big WHERE id % 97 = 0"), rs);
    ASSERT_EQ(rs->RecordCount(), 50);
    {
        std::lock_guard lock(watched->threadsMutex);
        watched->keyThreads.clear();
    }
    watch.wait(rs);
    EXPECT_EQ(watch.completes, 1);
    EXPECT_EQ(rs->RecordCount(), Rows / 97);
    std::lock_guard lock(watched->threadsMutex);
    EXPECT_FALSE(watched->keyThreads.contains(std::this_thread::get_id()));
    EXPECT_FALSE(watched->keyThreads.empty());
    rs->Close();

    auto small = Recordset::create();
    small->Open(QStringLiteral("SELECT * FROM big WHERE id <= 120"), c, adOpenKeyset,
                adLockOptimistic, adAsyncFetch);
    EXPECT_TRUE(small->State() & adStateFetching);
    QDeadlineTimer guard(60000);
    // One turn is enough on a quiet machine; a busy one may take more.
    do
        QCoreApplication::processEvents();
    while ((small->State() & adStateFetching) && !guard.hasExpired());
    EXPECT_EQ(small->RecordCount(), 120);
}

// Integer keys with gaps and some out of order, read on the fetch thread
// and coded there in whole blocks, arrive in the engine's order, each once:
// also when a row is added while they arrive, whose key the fetch reads too.
TEST(AdoAsyncFetch, KeysWithGapsArriveAsTheEngineGivesThem) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gaps.db"));
    // One row in 10 deleted, and every 5000th row far out of its place.
    exec(path, QStringLiteral("CREATE TABLE g (id INTEGER PRIMARY KEY, label TEXT, n INTEGER);"
                              "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k "
                              "WHERE i < 150000) INSERT INTO g SELECT CASE WHEN i % 5000 = 0 "
                              "THEN 10000000 + i ELSE i END, 'row ' || i, i % 1000 FROM k "
                              "WHERE i % 10 <> 3;"));
    const QString order = QStringLiteral(" ORDER BY n, id");
    const QString expected = scalar(
        path, QStringLiteral("SELECT group_concat(id, ',') FROM (SELECT id FROM g%1)").arg(order));
    // A condition the engine takes its time over: the thread reads most keys.
    const QString slow =
        QStringLiteral(" WHERE length(hex(zeroblob(2000 + length(label) % 2))) > 0");
    for (const bool adding : {false, true}) {
        SCOPED_TRACE(adding ? "a row added meanwhile" : "read alone");
        auto c = open(path);
        auto rs = Recordset::create();
        rs->Open(QStringLiteral("SELECT * FROM g") + slow + order, c, adOpenKeyset,
                 adLockOptimistic, adAsyncFetch);
        QDeadlineTimer starting(10000);
        while (!rs->store()->fetcherRunning() && (rs->State() & adStateFetching) &&
               !starting.hasExpired())
            QCoreApplication::processEvents();
        EXPECT_TRUE(rs->store()->fetcherRunning()) << "the keys arrived too fast for this test";
        QString added;
        if (adding) {
            rs->AddNew();
            rs->Fields()->Item("label")->setValue(QStringLiteral("added"));
            rs->Fields()->Item("n")->setValue(999);
            rs->Update();
            added = vb::CStr(rs->Fields()->Item("id")->Value());
        }
        FetchWatch().wait(rs);
        ASSERT_FALSE(rs->State() & adStateFetching);
        QStringList ids;
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
            ids << vb::CStr(rs->Fields()->Item("id")->Value());
        EXPECT_EQ(ids.size(), rs->RecordCount());
        if (adding) {
            EXPECT_EQ(ids.count(added), 1) << "the added row once";
            ids.removeAll(added);
        }
        EXPECT_TRUE(ids.join(u',') == expected) << "the engine's keys in its order";
        rs->Close();
        c->Close();
        if (adding)
            exec(path, QStringLiteral("DELETE FROM g WHERE label = 'added'"));
    }
}

// A fetch thread ends with what holds it: the recordset going away, a
// Cancel, a Requery, or the connection closing under a clone that still
// holds the rows read. Nothing arrives afterwards and nothing breaks.
TEST(AdoAsyncFetch, TheFetchThreadEndsWithWhatHoldsIt) {
    BigDb db;
    const QString slow =
        QStringLiteral("SELECT * FROM big WHERE length(hex(zeroblob(3000 + id % 2))) > 0");
    const struct {
        const char *what;
        std::function<void(ConnectionPtr &, RecordsetPtr &, RecordsetPtr &)> end;
    } cases[] = {
        {"the recordsets go",
         [](ConnectionPtr &, RecordsetPtr &rs, RecordsetPtr &clone) { rs.reset(), clone.reset(); }},
        {"Cancel", [](ConnectionPtr &, RecordsetPtr &rs, RecordsetPtr &) { rs->Cancel(); }},
        {"Requery", [](ConnectionPtr &, RecordsetPtr &rs, RecordsetPtr &) { rs->Requery(); }},
        {"the recordset closes",
         [](ConnectionPtr &, RecordsetPtr &rs, RecordsetPtr &) { rs->Close(); }},
        {"the connection closes",
         [](ConnectionPtr &c, RecordsetPtr &, RecordsetPtr &) { c->Close(); }},
        {"the connection goes",
         [](ConnectionPtr &c, RecordsetPtr &rs, RecordsetPtr &) { rs.reset(), c.reset(); }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        ConnectionPtr c = open(db.path);
        RecordsetPtr rs = Recordset::create();
        rs->Open(slow, c, adOpenKeyset, adLockReadOnly, adAsyncFetch);
        RecordsetPtr clone = rs->Clone();
        ASSERT_TRUE(rs->State() & adStateFetching);
        k.end(c, rs, clone);
        const std::int32_t kept = clone ? clone->RecordCount() : 0;
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        if (clone) {
            EXPECT_EQ(clone->RecordCount(), kept) << "nothing arrives afterwards";
        }
        // A requery reads anew, to its end.
        if (rs && rs->State() != adStateClosed) {
            FetchWatch().wait(rs);
            EXPECT_FALSE(rs->State() & adStateFetching);
        }
    }
}

// While the fetch thread waits for the engine to sort every row before its
// first key, what the user does on the connection is not held up by the
// sort: a statement of theirs gets the connection at once (the sort starts
// again after it), and Cancel, Close, dropping the recordset or closing the
// connection end the fetch without waiting for the sort. Each shows in the fetch thread's
// step left with no key given.
TEST(AdoAsyncFetch, WhileTheEngineSortsForTheFetchThreadTheUserIsNotHeldUp) {
    BigDb db;
    const QStringList expected = engineRows(db.path, SlowSort);
    const struct {
        const char *what;
        std::function<void(ConnectionPtr &, RecordsetPtr &)> act;
        bool completes; // the keys all arrive afterwards
    } cases[] = {
        {"a statement of the user's",
         [](ConnectionPtr &c, RecordsetPtr &) {
             c->Execute(QStringLiteral("UPDATE big SET n = n WHERE id = 1"));
         },
         true},
        {"Cancel", [](ConnectionPtr &, RecordsetPtr &rs) { rs->Cancel(); }, false},
        {"the recordset goes", [](ConnectionPtr &, RecordsetPtr &rs) { rs.reset(); }, false},
        {"the recordset closes", [](ConnectionPtr &, RecordsetPtr &rs) { rs->Close(); }, false},
        {"the connection closes", [](ConnectionPtr &c, RecordsetPtr &) { c->Close(); }, false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        SortingFetch f(db.path);
        ConnectionPtr &c = f.c;
        RecordsetPtr &rs = f.rs;
        FetchWatch &watch = f.watch;
        const std::shared_ptr<WatchedRowset> &watched = f.watched;
        ASSERT_EQ(rs->RecordCount(), 50);
        f.awaitSort();
        ASSERT_FALSE(HasFatalFailure());
        k.act(c, rs);
        EXPECT_EQ(watched->keysElsewhere, 0u) << "the action waited for the sort";
        // The fetch thread leaves its step by itself: what ends the fetch
        // does not wait for that either.
        QDeadlineTimer leaving(60000);
        while (watched->stepsLeft < 1 && !leaving.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_GE(watched->stepsLeft, 1);
        EXPECT_EQ(watched->keysElsewhere, 0u) << "the step was not left";
        if (k.completes) {
            watch.wait(rs);
            ASSERT_FALSE(rs->State() & adStateFetching);
            EXPECT_EQ(watch.status, adStatusOK);
            EXPECT_EQ(recordsetRows(rs), expected) << "every row once, in the sort's order";
        } else if (rs && rs->State() != adStateClosed && c->State() != adStateClosed) {
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents();
            EXPECT_EQ(rs->RecordCount(), 50) << "nothing arrives after the end";
            EXPECT_FALSE(rs->State() & adStateFetching);
        }
        EXPECT_EQ(watched->unguarded, 0) << "a call outside the connection's gate";
    }
}

// Once the fetch thread's sort has given way to the user's calls as often
// as it may, it goes on to its end; the next call is refused at once instead
// of waiting for the whole sort, and the keys then arrive whole.
TEST(AdoAsyncFetch, ASortThatHasGivenWayEnoughRefusesTheNextCall) {
    BigDb db;
    const QStringList expected = engineRows(db.path, SlowSort);
    SortingFetch f(db.path);
    ASSERT_EQ(f.rs->RecordCount(), 50);
    f.awaitSort();
    ASSERT_FALSE(HasFatalFailure());
    int served = 0;
    std::int32_t refused = 0;
    const QDeadlineTimer limit(120000);
    for (int call = 0; call < 3 * KeyFetcher::MaxGiveWays && !refused; ++call) {
        // Each call comes once the fetch thread is back in its sort.
        while (f.watched->readingElsewhere == 0 && !limit.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        refused =
            errorOf([&] { f.c->Execute(QStringLiteral("UPDATE big SET n = n WHERE id = 1")); });
        if (!refused)
            ++served;
    }
    EXPECT_EQ(refused, adErrStillExecuting);
    EXPECT_EQ(f.watched->keysElsewhere, 0u) << "the refused call waited for the sort";
    EXPECT_LE(served, KeyFetcher::MaxGiveWays + 1);
    f.watch.wait(f.rs);
    ASSERT_FALSE(f.rs->State() & adStateFetching);
    EXPECT_EQ(f.watch.status, adStatusOK);
    EXPECT_EQ(recordsetRows(f.rs), expected) << "every row once, in the sort's order";
    // Once the sort is over, calls are served again.
    EXPECT_EQ(errorOf([&] { f.c->Execute(QStringLiteral("UPDATE big SET n = n WHERE id = 1")); }),
              0);
}

// Moving through the first window while the fetch thread waits for the
// engine's sort needs no connection: the rows are read, the sort goes on.
// Moving past it waits for the sort to end and reads on from there, rather
// than making the fetch thread begin the sort again; then the rest arrives.
TEST(AdoAsyncFetch, MovingWhileTheEngineSortsForTheFetchThread) {
    BigDb db;
    const QStringList expected = engineRows(db.path, SlowSort);
    for (const bool past : {false, true}) {
        SCOPED_TRACE(past ? "past the first window" : "within the first window");
        SortingFetch f(db.path);
        const RecordsetPtr &rs = f.rs;
        const std::shared_ptr<WatchedRowset> &watched = f.watched;
        ASSERT_EQ(rs->RecordCount(), 50);
        // The first window's rows, read without moving past its last.
        const auto window = [&] {
            QStringList labels;
            rs->MoveFirst();
            for (int i = 0; i < 50; ++i) {
                if (i > 0)
                    rs->MoveNext();
                labels << vb::CStr(rs->Fields()->Item("label")->Value());
            }
            return labels;
        };
        const QStringList shown = window();
        rs->MoveFirst();
        f.awaitSort();
        ASSERT_FALSE(HasFatalFailure());
        if (!past) {
            QStringList again = window();
            rs->Move(-25);
            rs->setAbsolutePosition(10);
            again << vb::CStr(rs->Fields()->Item("label")->Value());
            EXPECT_EQ(again, shown + QStringList{shown.at(9)});
            EXPECT_EQ(watched->stepsLeft, 0) << "the sort was left for rows that were there";
        } else {
            rs->Move(60);
            EXPECT_EQ(watched->stepsLeft, 0) << "the sort was begun again";
            EXPECT_GT(watched->keysElsewhere, 0u) << "the fetch thread's sort was not ended";
            EXPECT_EQ(rs->AbsolutePosition(), 61);
            EXPECT_EQ(vb::CStr(rs->Fields()->Item("id")->Value()),
                      expected.at(60).section(u'|', 0, 0));
        }
        f.watch.wait(rs);
        ASSERT_FALSE(rs->State() & adStateFetching);
        EXPECT_EQ(f.watch.status, adStatusOK);
        EXPECT_EQ(recordsetRows(rs), expected) << "every row once, in the sort's order";
        EXPECT_EQ(watched->unguarded, 0) << "a call outside the connection's gate";
    }
}

// The connection's gate lets one thread at a time use the engine's handle:
// a fetch thread in batches, the callers whenever they ask, never both; a
// fetch thread does not come back while a caller holds it, and ends when
// the gate closes.
TEST(ConnectionGate, OneThreadAtATime) {
    ConnectionGate gate;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<long> batches{0};
    std::atomic<bool> stop{false};
    gate.addFetcher();
    std::thread fetcher([&] {
        while (gate.enterFetch(stop)) {
            for (int step = 0; step < 1000 && !gate.callerWaiting(); ++step) {
                if (inside.fetch_add(1) != 0)
                    ++overlaps;
                inside.fetch_sub(1);
            }
            ++batches;
            gate.leaveFetch();
        }
        gate.removeFetcher();
    });
    QDeadlineTimer guard(10000);
    while (batches < 10 && !guard.hasExpired())
        std::this_thread::yield();
    for (int i = 0; i < 2000; ++i) {
        ConnectionGate::Use use(&gate);
        ConnectionGate::Use nested(&gate);
        if (inside.fetch_add(1) != 0)
            ++overlaps;
        EXPECT_TRUE(gate.heldByCaller());
        inside.fetch_sub(1);
    }
    {
        ConnectionGate::Use held(&gate);
        const long before = batches;
        // The fetch thread has come back for its next batch and waits.
        QDeadlineTimer atMost(60000);
        while (gate.fetchersWaiting() == 0 && !atMost.hasExpired())
            std::this_thread::yield();
        EXPECT_EQ(gate.fetchersWaiting(), 1);
        EXPECT_EQ(batches, before) << "no batch while a caller holds the gate";
    }
    gate.closeFetchers();
    fetcher.join();
    EXPECT_EQ(overlaps, 0);
    EXPECT_GE(batches, 10);
}

// What lets go of something the engine holds waits for a cancel under way
// on another thread (a driver may hold its connection's lock while the
// cancel waits on a server that does not answer), and runs on the cancel's
// thread as it ends; the thread that let go never waits.
TEST(ConnectionGate, LettingGoWaitsForACancelUnderWay) {
    ConnectionGate gate;
    std::atomic<int> ran{0};
    std::thread::id ranOn;
    gate.whenFree([&] { ++ran; });
    EXPECT_EQ(ran, 1) << "with no cancel, at once";
    gate.cancelStarts();
    gate.whenFree([&] {
        ranOn = std::this_thread::get_id();
        ++ran;
    });
    EXPECT_EQ(ran, 1) << "not while the cancel runs";
    std::thread cancel([&] { gate.cancelEnds(); });
    cancel.join();
    EXPECT_EQ(ran, 2);
    EXPECT_NE(ranOn, std::this_thread::get_id());
    // The handle is free again for callers.
    ConnectionGate::Use use(&gate);
    EXPECT_TRUE(gate.usedByThisThread());
}

// The blocks that hold a fetch's keys: values survive growth across the
// block sizes (into blocks backed by huge pages), truncation and a move;
// elements that own memory are made and released as they come and go.
TEST(ChunkedVector, KeepsValuesAcrossBlocks) {
    for (const std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(4096),
                                std::size_t(4097), std::size_t(8193), std::size_t(600000)}) {
        SCOPED_TRACE(n);
        ChunkedVector<std::int64_t> ids;
        ChunkedVector<std::vector<int>> tuples;
        for (std::size_t i = 0; i < n; ++i) {
            ids.push_back(std::int64_t(i) * 3);
            tuples.push_back(std::vector<int>{int(i), 1});
        }
        ASSERT_EQ(ids.size(), n);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(ids[i], std::int64_t(i) * 3) << i;
        EXPECT_LE(ids.bytesUsed(), n * 8 + (n >= 262144 ? 2u << 20 : 4096u) + 1024);

        const std::size_t kept = n / 3;
        ids.truncate(kept);
        tuples.truncate(kept);
        for (std::size_t i = kept; i < n; ++i) {
            ids.push_back(-std::int64_t(i));
            tuples.push_back(std::vector<int>{-int(i)});
        }
        ChunkedVector<std::int64_t> moved(std::move(ids));
        EXPECT_EQ(ids.size(), 0u);
        ASSERT_EQ(moved.size(), n);
        ASSERT_EQ(tuples.size(), n);
        for (std::size_t i = 0; i < n; ++i) {
            const bool early = i < kept;
            ASSERT_EQ(moved[i], early ? std::int64_t(i) * 3 : -std::int64_t(i)) << i;
            ASSERT_EQ(tuples[i].front(), early ? int(i) : -int(i)) << i;
            ASSERT_EQ(tuples[i].size(), early ? 2u : 1u) << i;
        }
        tuples.clear();
        EXPECT_TRUE(tuples.empty());
    }
}

// The keys of a fetch as IdList holds them read back as they were given,
// whether they run on (the usual table in key order), skip deleted rows,
// break their run, run backwards, repeat, wrap past the largest key or come
// in no order at all; and what they cost: next to nothing for a run, a bit
// or a few a key for rising keys with gaps, 8 bytes a key and a little for
// keys in no order.
TEST(IdList, ReadsBackTheKeysGiven) {
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    constexpr double Plain = 8.2; // bytes a key in no order: the key and its part's share
    std::mt19937_64 random(7);
    // Rising keys with a share of the rows deleted, and every so many keys
    // one far out of order.
    const auto withGaps = [](double deleted, std::size_t outOfOrder) {
        return [deleted, outOfOrder, next = std::int64_t(0), gaps = std::mt19937_64(11),
                i = std::size_t(0)](std::size_t) mutable {
            std::bernoulli_distribution gone(deleted);
            do
                ++next;
            while (gone(gaps));
            ++i;
            return outOfOrder && i % outOfOrder == 0 ? next * 1000 : next;
        };
    };
    const struct {
        const char *name;
        std::size_t n;
        std::function<std::int64_t(std::size_t)> key;
        double bytesPerKey; // at most, beside 64 kB for the block being filled
    } cases[] = {
        {"empty", 0, [](std::size_t i) { return std::int64_t(i); }, 0},
        {"one", 1, [](std::size_t) { return std::int64_t(42); }, 0},
        {"a run of one block", 4096, [](std::size_t i) { return std::int64_t(i) + 1; }, 0},
        {"a run into a second block", 4097, [](std::size_t i) { return std::int64_t(i) + 1; }, 0},
        {"a long run", 300000, [](std::size_t i) { return std::int64_t(i) - 5; }, 0.01},
        {"a run broken once", 10000,
         [](std::size_t i) { return std::int64_t(i) + (i >= 5000 ? 10 : 0); }, 0.5},
        {"one row in 1000 deleted", 1000000, withGaps(0.001, 0), 0.2},
        {"one row in 10 deleted", 1000000, withGaps(0.1, 0), 1},
        {"one row in 10 deleted, one key in 10000 out of order", 1000000, withGaps(0.1, 10000),
         1.5},
        {"backwards", 9000, [](std::size_t i) { return 9000 - std::int64_t(i); }, 1.5},
        {"the same key", 5000, [](std::size_t) { return std::int64_t(3); }, 1.5},
        {"past the largest key", 5000,
         [](std::size_t i) { return std::int64_t(std::uint64_t(Max - 2) + i); }, 0},
        {"no order", 20000, [&](std::size_t) { return std::int64_t(random()); }, Plain},
        {"the smallest and the largest key", 9000,
         [](std::size_t i) { return i % 2 ? Max : std::numeric_limits<std::int64_t>::min(); },
         Plain},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int64_t> given;
        IdList ids;
        for (std::size_t i = 0; i < c.n; ++i) {
            // Past the largest key the values wrap around, as the engine's
            // keys never do; what is read back must still be what was given.
            const std::int64_t k = c.key(i);
            given.push_back(k);
            // Keys come one by one and in batches, as a fetch hands them over.
            if (i % 3 == 0) {
                ids.push_back(k);
            } else {
                ids.append(&k, 1);
            }
        }
        ASSERT_EQ(ids.size(), c.n);
        for (std::size_t i = 0; i < c.n; ++i)
            ASSERT_EQ(ids[i], given[i]) << i;
        EXPECT_LE(ids.bytesUsed(), std::size_t(c.bytesPerKey * double(c.n)) + 64 * 1024)
            << double(ids.bytesUsed()) / double(std::max<std::size_t>(c.n, 1)) << " bytes a key";

        // The same keys with whole blocks coded apart, as a fetch thread
        // hands them over: a few plainly up to a block, then blocks, then
        // the rest plainly. Read back alike, in as little room.
        {
            IdList apart;
            const std::size_t head = std::min<std::size_t>(c.n, 100);
            apart.append(given.data(), head);
            const std::size_t toBlock = std::min(c.n, IdList::BlockSize) - head;
            apart.append(given.data() + head, toBlock);
            std::size_t at = head + toBlock;
            IdList::Coded coded;
            for (int round = 0; round < 2; ++round) {
                for (int b = 0; b < 3 && at + IdList::BlockSize <= c.n; ++b) {
                    coded.code(given.data() + at);
                    at += IdList::BlockSize;
                }
                apart.append(coded);
                EXPECT_TRUE(coded.empty());
            }
            apart.append(given.data() + at, c.n - at);
            ASSERT_EQ(apart.size(), c.n);
            for (std::size_t i = 0; i < c.n; ++i)
                ASSERT_EQ(apart[i], given[i]) << i;
            EXPECT_LE(apart.bytesUsed(), ids.bytesUsed() + 64 * 1024);

            // Adopted blocks changed in place, then cut back into and grown
            // again: read back alike.
            std::vector<std::int64_t> expected = given;
            if (c.n > 0) {
                for (const std::size_t i : {c.n / 2, c.n - 1}) {
                    expected[i] = std::int64_t(i) * 3 + 1;
                    apart.set(i, expected[i]);
                }
            }
            for (const std::size_t cut : {c.n * 2 / 3, c.n / 5}) {
                apart.truncate(cut);
                expected.resize(std::min(cut, expected.size()));
                for (std::size_t i = 0; i < 5000; ++i) {
                    const auto k = std::int64_t(i % 5 == 0 ? i * 7 : i + cut);
                    apart.push_back(k);
                    expected.push_back(k);
                }
                ASSERT_EQ(apart.size(), expected.size());
                for (std::size_t i = 0; i < expected.size(); ++i)
                    ASSERT_EQ(apart[i], expected[i]) << i;
            }

            // Blocks coded for a list that got a key of its own meanwhile.
            if (c.n >= 2 * IdList::BlockSize) {
                IdList shifted;
                shifted.push_back(-7);
                coded.code(given.data());
                coded.code(given.data() + IdList::BlockSize);
                shifted.append(coded);
                shifted.push_back(-8);
                ASSERT_EQ(shifted.size(), 2 * IdList::BlockSize + 2);
                EXPECT_EQ(shifted[0], -7);
                for (std::size_t i = 0; i < 2 * IdList::BlockSize; ++i)
                    ASSERT_EQ(shifted[i + 1], given[i]) << i;
                EXPECT_EQ(shifted[2 * IdList::BlockSize + 1], -8);
            }
        }

        // A key changed in place, in a run or not; the same key changes nothing.
        if (c.n > 0) {
            for (const std::size_t i : {std::size_t(0), c.n / 2, c.n - 1}) {
                ids.set(i, given[i]);
                given[i] = -std::int64_t(i) - 1000;
                ids.set(i, given[i]);
            }
            for (std::size_t i = 0; i < c.n; ++i)
                ASSERT_EQ(ids[i], given[i]) << i;
        }

        // Kept in part, then grown by other keys.
        const std::size_t kept = c.n / 3 + (c.n > 10 ? 1 : 0);
        ids.truncate(kept);
        given.resize(std::min(kept, given.size()));
        std::vector<std::int64_t> more;
        for (std::size_t i = given.size(); i < c.n + 100; ++i)
            more.push_back(i % 7 == 0 ? std::int64_t(i) * 11 : std::int64_t(i) + 1);
        given.insert(given.end(), more.begin(), more.end());
        ids.append(more.data(), more.size());
        ASSERT_EQ(ids.size(), given.size());
        for (std::size_t i = 0; i < given.size(); ++i)
            ASSERT_EQ(ids[i], given[i]) << i;
        ids.clear();
        EXPECT_TRUE(ids.empty());
    }
}
