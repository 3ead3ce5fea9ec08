// Records copied from one SQLite file into another with their values as the
// engine stores them: read from a keyset a few at a time, added with
// BatchInsert, and compared with sqlite3 value by value (storage kind and
// bytes).
#include "tests/platform/ado/adotestdb.h"

#include "platform/ado/batchinsert.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/ado/recordsetrows.h"
#include "platform/ado/rowbuffer.h"

#include <functional>

#include <gtest/gtest.h>

using namespace ado;

namespace {

using V = vb::Variant;

// Declared types whose readings the data layer converts (dates, Booleans,
// decimals, currency) beside ones it does not.
const QString oddColumns = QStringLiteral(
    "Id INTEGER PRIMARY KEY, Born DATE, Stamp DATETIME, Flag BOOLEAN, Amount NUMERIC(18,4), "
    "Price CURRENCY, Small SMALLINT, Data BLOB, Memo TEXT, Anything, Big BIGINT");
const QStringList oddNames = {
    QStringLiteral("Id"),       QStringLiteral("Born"),   QStringLiteral("Stamp"),
    QStringLiteral("Flag"),     QStringLiteral("Amount"), QStringLiteral("Price"),
    QStringLiteral("Small"),    QStringLiteral("Data"),   QStringLiteral("Memo"),
    QStringLiteral("Anything"), QStringLiteral("Big")};

// Values of every storage kind in every column: dates in several forms and
// none, texts where numbers are declared, digits beyond a currency's four,
// empty texts and bytes beside NULL, a zero byte inside a text, letters
// beyond the BMP, the extreme integers.
const QString oddRows = QStringLiteral(
    "INSERT INTO Odd VALUES "
    "(1, '2020-01-02', '2020-01-02T03:04:05.678Z', 'yes', 3.25, 1.23456789, 7, x'00ff00', '', "
    "'Grüße 𝄞', 9223372036854775807),"
    "(2, 'not a date', '2020-01-02 03:04', 1, 12.3456, NULL, 40000, x'', NULL, 42, "
    "-9223372036854775808),"
    "(3, NULL, 0.5, 0, '12 apples', -0.0001, 'small', 'text in bytes', 'a' || char(0) || 'b', "
    "x'', NULL),"
    "(4, 45000, '1899-12-30 00:00:00', 'no', 1e300, 922337203685477.5807, NULL, NULL, "
    "'line one' || char(10) || 'line two', 2.5, 1),"
    "(5, '2020-02-30', '24:00', NULL, -7, 0, -32769, x'41', ' ', '', 0)");

// Every value of a table by id, as sqlite3 tells its kind and bytes.
QList<QStringList> storedValues(const QString &path, const QString &table) {
    QStringList parts;
    for (const QString &c : oddNames)
        parts << QStringLiteral("typeof(%1) || ':' || hex(%1)").arg(c);
    QList<QStringList> rows;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    const QByteArray sql =
        QStringLiteral("SELECT %1 FROM %2 ORDER BY Id").arg(parts.join(u", "), table).toUtf8();
    sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr);
    while (s && sqlite3_step(s) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(s); ++c)
            row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, c)));
        rows << row;
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

class StoredCopy : public testing::Test {
protected:
    void SetUp() override {
        source = dir.filePath(QStringLiteral("source.db"));
        destination = dir.filePath(QStringLiteral("destination.db"));
        adotest::exec(source, QStringLiteral("CREATE TABLE Odd (%1); %2").arg(oddColumns, oddRows));
        adotest::exec(destination, QStringLiteral("CREATE TABLE Odd (%1)").arg(oddColumns));
        from = adotest::open(source);
        to = adotest::open(destination);
    }
    RecordsetPtr keyset(const QString &sql) {
        RecordsetPtr rs = Recordset::create();
        rs->Open(V(sql), V(from), adOpenKeyset, adLockOptimistic, adCmdText);
        return rs;
    }
    std::unique_ptr<BatchInsert> inserter() {
        QStringList columns;
        for (const QString &c : oddNames)
            columns << QLatin1Char('"') + c + QLatin1Char('"');
        return std::make_unique<BatchInsert>(to, QStringLiteral("\"Odd\""), columns);
    }
    // Every record of the recordset, step records at a time, into the
    // destination's table in one transaction; the rows added.
    std::size_t copyAll(Recordset &rs, std::size_t step) {
        std::unique_ptr<BatchInsert> insert = inserter();
        EXPECT_TRUE(insert->takesStoredValues());
        RowBuffer rows;
        std::vector<V> bookmarks;
        std::size_t added = 0;
        to->BeginTrans();
        while (readRecords(rs, step, rows, &bookmarks, true) > 0) {
            EXPECT_EQ(bookmarks.size(), rows.rows());
            std::size_t done = 0;
            insert->insert(rows, 0, done);
            added += done;
        }
        to->CommitTrans();
        return added;
    }

    QTemporaryDir dir;
    QString source, destination;
    ConnectionPtr from, to;
};

TEST_F(StoredCopy, EveryValueKeepsItsStorageKindAndBytes) {
    const QList<QStringList> before = storedValues(source, QStringLiteral("Odd"));
    ASSERT_EQ(before.size(), 5);
    RecordsetPtr rs = keyset(QStringLiteral("SELECT * FROM Odd"));
    EXPECT_EQ(copyAll(*rs, 2), 5u);
    EXPECT_EQ(storedValues(destination, QStringLiteral("Odd")), before);
    // The source is as it was.
    EXPECT_EQ(storedValues(source, QStringLiteral("Odd")), before);
}

TEST_F(StoredCopy, TheValuesTravelAsStoredNotAsTheRecordsetShowsThem) {
    RecordsetPtr rs = keyset(QStringLiteral("SELECT * FROM Odd"));
    RowBuffer rows;
    ASSERT_EQ(readRecords(*rs, 10, rows, nullptr, true), 5u);
    ASSERT_EQ(rows.width(), std::size_t(oddNames.size()));
    // Row 1: a date text, a Boolean text, bytes, an empty text.
    EXPECT_EQ(rows.cell(0, 2).kind, RowBuffer::Kind::Text);
    EXPECT_EQ(rows.bytes(rows.cell(0, 2)), "2020-01-02T03:04:05.678Z");
    EXPECT_EQ(rows.cell(0, 3).kind, RowBuffer::Kind::Text);
    EXPECT_EQ(rows.cell(0, 5).kind, RowBuffer::Kind::Real);
    EXPECT_EQ(rows.cell(0, 5).real, 1.23456789);
    EXPECT_EQ(rows.cell(0, 7).kind, RowBuffer::Kind::Blob);
    EXPECT_EQ(rows.bytes(rows.cell(0, 7)), std::string_view("\0\xff\0", 3));
    EXPECT_EQ(rows.cell(0, 8).kind, RowBuffer::Kind::Text);
    EXPECT_EQ(rows.cell(0, 8).size, 0u);
    // Row 2: NULL beside empty bytes; the smallest integer.
    EXPECT_EQ(rows.cell(1, 5).kind, RowBuffer::Kind::Null);
    EXPECT_EQ(rows.cell(1, 7).kind, RowBuffer::Kind::Blob);
    EXPECT_EQ(rows.cell(1, 10).integer, std::numeric_limits<std::int64_t>::min());
    // As Variants for a destination that does not take them as stored.
    EXPECT_EQ(rows.value(0, 9), V(QStringLiteral("Grüße 𝄞")));
    EXPECT_EQ(rows.value(0, 7).bytes(), QByteArray("\0\xff\0", 3));
    EXPECT_TRUE(rows.value(1, 5).isNull());
    EXPECT_EQ(rows.value(1, 9), V(std::int32_t(42)));
    EXPECT_EQ(rows.value(1, 10).varType(), vb::vbDecimal);
    EXPECT_TRUE(rows.value(1, 7).isArray());
    EXPECT_EQ(rows.value(1, 7).bytes(), QByteArray());
}

TEST_F(StoredCopy, ChangedDeletedAndVanishedRecordsAreTakenAsTheRecordsetHasThem) {
    adotest::exec(source, QStringLiteral("CREATE TABLE Plain (Id INTEGER PRIMARY KEY, Name TEXT, "
                                         "Amount REAL); WITH RECURSIVE n(i) AS (SELECT 1 UNION "
                                         "ALL SELECT i + 1 FROM n WHERE i < 10) INSERT INTO Plain "
                                         "SELECT i, 'name ' || i, i * 0.5 FROM n"));
    adotest::exec(destination,
                  QStringLiteral("CREATE TABLE Plain (Id INTEGER PRIMARY KEY, Name TEXT, "
                                 "Amount REAL)"));
    RecordsetPtr rs = keyset(QStringLiteral("SELECT * FROM Plain"));
    // Record 3 changed and saved, record 5 deleted here, row 8 deleted
    // behind the recordset's back.
    rs->Move(2);
    rs->Fields()->Item(V(QStringLiteral("Name")))->setValue(V(QStringLiteral("changed")));
    rs->Update();
    rs->Move(2);
    rs->Delete();
    adotest::exec(source, QStringLiteral("DELETE FROM Plain WHERE Id = 8"));
    rs->MoveFirst();

    BatchInsert insert(to, QStringLiteral("\"Plain\""),
                       {QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("Amount")});
    RowBuffer rows;
    std::vector<V> bookmarks;
    std::vector<V> allBookmarks;
    while (readRecords(*rs, 3, rows, &bookmarks, true) > 0) {
        ASSERT_EQ(bookmarks.size(), rows.rows());
        allBookmarks.insert(allBookmarks.end(), bookmarks.begin(), bookmarks.end());
        std::size_t done = 0;
        insert.insert(rows, 0, done);
        EXPECT_EQ(done, rows.rows());
    }
    // Each bookmark names the record whose values were read.
    QList<double> marks;
    for (const V &b : allBookmarks)
        marks << b.numericValue();
    EXPECT_EQ(marks, (QList<double>{1, 2, 3, 4, 6, 7, 9, 10}));
    const QString all = QStringLiteral("SELECT Id, typeof(Name), Name, typeof(Amount), Amount "
                                       "FROM Plain ORDER BY Id");
    sqlite3 *a = nullptr;
    QList<QStringList> expected, copied;
    for (const auto &[path, list] :
         {std::pair{source, &expected}, std::pair{destination, &copied}}) {
        sqlite3_open_v2(path.toUtf8().constData(), &a, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(a, all.toUtf8().constData(), -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < 5; ++c)
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, c)));
            *list << row;
        }
        sqlite3_finalize(s);
        sqlite3_close(a);
    }
    EXPECT_EQ(copied.size(), 8);
    EXPECT_EQ(copied, expected);
    EXPECT_EQ(copied.at(2).at(2), QStringLiteral("changed"));
}

TEST_F(StoredCopy, ARefusedRowIsFoundAndTheRowsAfterItCanGoOn) {
    adotest::exec(
        destination,
        QStringLiteral("DROP TABLE Odd; CREATE TABLE Odd (%1, CHECK (Id <> 3))").arg(oddColumns));
    RecordsetPtr rs = keyset(QStringLiteral("SELECT * FROM Odd"));
    RowBuffer rows;
    ASSERT_EQ(readRecords(*rs, 10, rows, nullptr, true), 5u);
    std::unique_ptr<BatchInsert> insert = inserter();
    to->BeginTrans();
    std::size_t done = 0;
    EXPECT_THROW(insert->insert(rows, 0, done), vb::VbError);
    EXPECT_EQ(done, 2u);
    // The transaction goes on past the refused row.
    insert->insert(rows, 3, done);
    EXPECT_EQ(done, 2u);
    to->CommitTrans();
    QList<QStringList> expected = storedValues(source, QStringLiteral("Odd"));
    expected.removeAt(2);
    EXPECT_EQ(storedValues(destination, QStringLiteral("Odd")), expected);
}

} // namespace

// The records come in the recordset's order and only those it shows: sorted,
// filtered, and once a filter is cleared again (in any of its forms) all of
// them in key order.
TEST_F(StoredCopy, TheRecordsAreThoseTheRecordsetShowsInItsOrder) {
    const struct {
        const char *name;
        std::function<void(Recordset &)> view;
        QList<std::int64_t> ids;
    } cases[] = {
        {"as read", [](Recordset &) {}, {1, 2, 3, 4, 5}},
        {"sorted", [](Recordset &rs) { rs.setSort(QStringLiteral("Id DESC")); }, {5, 4, 3, 2, 1}},
        {"filtered", [](Recordset &rs) { rs.setFilter(V(QStringLiteral("Id >= 3"))); }, {3, 4, 5}},
        {"filter cleared by an empty text",
         [](Recordset &rs) {
             rs.setFilter(V(QStringLiteral("Id >= 3")));
             rs.setFilter(V(QString()));
         },
         {1, 2, 3, 4, 5}},
        {"filter cleared by adFilterNone",
         [](Recordset &rs) {
             rs.setFilter(V(QStringLiteral("Id = 2")));
             rs.setFilter(V(std::int32_t(adFilterNone)));
         },
         {1, 2, 3, 4, 5}},
    };
    adotest::exec(source, QStringLiteral("CREATE TABLE Plain (Id INTEGER PRIMARY KEY, Name TEXT); "
                                         "INSERT INTO Plain VALUES (1, 'a'), (2, 'b'), (3, 'c'), "
                                         "(4, 'd'), (5, 'e')"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RecordsetPtr rs = keyset(QStringLiteral("SELECT * FROM Plain"));
        c.view(*rs);
        rs->MoveFirst();
        RowBuffer rows;
        QList<std::int64_t> ids;
        while (readRecords(*rs, 2, rows, nullptr, true) > 0)
            for (std::size_t r = 0; r < rows.rows(); ++r)
                ids << std::int64_t(rows.value(r, 0).numericValue());
        EXPECT_EQ(ids, c.ids);
    }
}
