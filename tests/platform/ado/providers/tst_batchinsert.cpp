// Many rows into a table over every engine: read with readRecords,
// added with BatchInsert, and compared with what the engine then holds.
#include "tests/platform/ado/providers/engines.h"

#include "platform/ado/batchinsert.h"
#include "platform/ado/recordsetrows.h"
#include "platform/vb/datetime.h"

#include <cmath>
#include <ctime>
#include <limits>
#include <span>

using namespace ado;
using namespace enginetest;

namespace {

using V = vb::Variant;

// The fixture opens the engine's connection before each test. Its helpers read back through plain
// queries on db.connection and never through readRecords or BatchInsert, so a mistake in those two
// cannot hide itself in the check. Each test names its own tables, and makeTable drops a leftover
// one first.
class BatchInserts : public EngineTest {
protected:
    // Meant for queries that give exactly one number, such as COUNT(*) or a SUM over rows that
    // exist; scalar gives Null when the query has no row.
    long count(const QString &sql) { return long(vb::CLng(db.scalar(sql))); }
    // The tests need more than reading forward: they move back, find, delete, update, sort and set
    // bookmarks. That is why the recordset is a keyset with optimistic locking instead of what
    // Execute returns.
    RecordsetPtr keyset(const QString &sql) {
        RecordsetPtr rs = Recordset::create();
        rs->Open(V(sql), V(db.connection), adOpenKeyset, adLockOptimistic, adCmdText);
        return rs;
    }
    // A table of n records (id 1 to n, name "n<id>") open in a keyset.
    RecordsetPtr numbered(const QString &table, int n) {
        // The table is made before BeginTrans because MariaDB commits an open transaction by
        // itself at every CREATE or DROP TABLE, which would leave the inserts outside it.
        makeTable(table, QStringLiteral("id INTEGER PRIMARY KEY, name VARCHAR(40)"));
        // One transaction around the inserts spares a commit for each of the n rows.
        db.connection->BeginTrans();
        for (int i = 1; i <= n; ++i)
            db.execute(QStringLiteral("INSERT INTO %1 (id, name) VALUES (?, ?)").arg(table),
                       {V(std::int32_t(i)), V(QStringLiteral("n%1").arg(i))});
        db.connection->CommitTrans();
        // ORDER BY matters to the callers: with no row deleted, the record at position p has id p,
        // and the tests compute the ids they expect from that.
        return keyset(QStringLiteral("SELECT id, name FROM %1 ORDER BY id").arg(table));
    }
    // Every row of a query, each value with its type, read field by field.
    std::vector<Row> rowsOf(const QString &sql) {
        std::vector<Row> rows;
        // EOF_ is tested before the first row is touched, so a query without rows gives an empty
        // vector.
        for (RecordsetPtr rs = db.connection->Execute(sql); !rs->EOF_(); rs->MoveNext()) {
            Row row;
            for (std::int32_t i = 0; i < rs->Fields()->Count(); ++i)
                row.push_back(rs->Fields()->Item(V(i))->Value());
            rows.push_back(row);
        }
        return rows;
    }
};

// Turns a value into text so that two values can be compared and a mismatch can be read in the
// test's output. Plain values carry their type number in front: a Long 5 gives "3:5" and the text
// "5" gives "8:5", so a value that came back with another type does not pass as equal.
QString describe(const V &v) {
    if (v.isNull())
        return QStringLiteral("<null>");
    // Arrays and dates are handled before the general case, which goes through CStr. Binary is
    // shown as hex, byte by byte, and dates are shown to the millisecond, so that a lost fraction
    // of a second is seen.
    if (v.isArray())
        return QString::fromLatin1(v.bytes().toHex(' '));
    if (v.varType() == vb::vbDate)
        return vb::toQDateTime(v.date()).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    return QStringLiteral("%1:%2").arg(int(v.varType())).arg(vb::CStr(v));
}

// The columns of the type round trip, declared per engine.
struct Column {
    const char *name;
    // The SQL type as each engine spells it, pasted unchanged into CREATE TABLE.
    PerEngine<const char *> declared;
};

// The order is tied to typeRow: its value c belongs to typeColumns[c - 1], since value 0 is the
// key. A column added here needs a value at the same place there, or the INSERT has the wrong
// number of parameters.
const Column typeColumns[] = {
    {"n_int", {"INTEGER", "INTEGER", "INT"}},
    {"n_big", {"BIGINT", "BIGINT", "BIGINT"}},
    {"n_double", {"DOUBLE", "DOUBLE PRECISION", "DOUBLE"}},
    {"n_numeric", {"NUMERIC(18,4)", "NUMERIC(18,4)", "DECIMAL(18,4)"}},
    {"t_text", {"VARCHAR(80)", "VARCHAR(80)", "VARCHAR(80)"}},
    {"t_memo", {"TEXT", "TEXT", "LONGTEXT"}},
    {"d_day", {"DATE", "DATE", "DATE"}},
    {"d_stamp", {"DATETIME", "TIMESTAMP(3)", "DATETIME(3)"}},
    {"b_flag", {"BOOLEAN", "BOOLEAN", "BOOL"}},
    {"x_bytes", {"BLOB", "BYTEA", "LONGBLOB"}},
};

// The values of row i: every column empty now and then, texts that need
// care, binary with zero bytes, dates with milliseconds.
Row typeRow(int i) {
    const QString texts[] = {QStringLiteral("O'Hara's \"tea\""), QStringLiteral("tab\there"),
                             QStringLiteral("line one\nline two\r\nthree"),
                             QStringLiteral("Jökulsárlón ÆØÅ 茶 €"), QStringLiteral("?, ?); --")};
    // The stamp moves on by i seconds from 29 February 2024, and the d_stamp value below adds i %
    // 1000 milliseconds. Row 499 is therefore 00:08:19.499 on that day.
    const double stamp = vb::DateSerial(2024, 2, 29).days + (i % 86400) / 86400.0;
    // All values follow from i alone, so a test can call typeRow again later to learn what was
    // written. Row 1 has 923 in n_int (before the Nulls are set), 3001 times the letter b in
    // t_memo and 1901-02-02 in d_day. The day stays within 1 to 28, so it exists in each month.
    Row row{V(std::int32_t(i)),
            V(std::int32_t(i * 1000 - 77)),
            V(std::int32_t(2000000000 - i)),
            V(i * 0.1 + 1e-9),
            V(vb::Decimal{std::int64_t(i) * 12345 - 99999, 4}),
            V(texts[i % 5] + QString::number(i)),
            V(QString(3000 + i, QChar(u'a' + i % 26))),
            V(vb::DateSerial(1900 + i % 200, 1 + i % 12, 1 + i % 28)),
            V(vb::Date{stamp + (i % 1000) / 86400000.0}),
            V(i % 2 == 0),
            V::fromBytes(QByteArray::fromHex("00ff00") + QByteArray::number(i))};
    // Each column but the key has no value in some rows, in different rows.
    for (std::size_t c = 1; c < row.size(); ++c)
        if (i % 11 == int(c))
            row[c] = V(vb::Null);
    return row;
}

// The declarations of an integer key "id" and the columns on the engine;
// names gets the columns' names.
QString declarations(std::span<const Column> columns, const Engine &engine, QStringList &names) {
    // The key is declared here but its name is not added to names. The names are appended to what
    // the list already holds, so a caller that wants "id" among them puts it in before the call.
    QStringList declared{QStringLiteral("id INTEGER PRIMARY KEY")};
    for (const Column &c : columns) {
        declared << QStringLiteral("%1 %2").arg(QLatin1String(c.name),
                                                QLatin1String(c.declared.of(engine)));
        names << QLatin1String(c.name);
    }
    return declared.join(QStringLiteral(", "));
}

TEST_P(BatchInserts, EveryTypeIsCopiedExactlyFromOneTableToAnother) {
    QStringList names;
    const QString columns = declarations(typeColumns, engine(), names);
    makeTable(QStringLiteral("bi_source"), columns);
    makeTable(QStringLiteral("bi_copy"), columns);
    // One column list serves the INSERT, the SELECTs and the EXCEPT, so value c means the same
    // column everywhere in this test.
    const QString all = QStringLiteral("id, ") + names.join(QStringLiteral(", "));

    // The source is written a row at a time, the usual way.
    const int rows = 530; // more than one statement's rows
    db.connection->BeginTrans();
    // names holds the ten columns without the key, so "?" and ten times ", ?" make the eleven
    // placeholders for the eleven values of typeRow.
    for (int i = 1; i <= rows; ++i)
        db.execute(QStringLiteral("INSERT INTO bi_source (%1) VALUES (?%2)")
                       .arg(all, QStringLiteral(", ?").repeated(names.size())),
                   typeRow(i));
    db.connection->CommitTrans();

    // Read in steps and added in batches, inside one transaction.
    RecordsetPtr source = keyset(QStringLiteral("SELECT %1 FROM bi_source ORDER BY id").arg(all));
    // Rows carry no column names; BatchInsert can only match them by position. The target list
    // must therefore follow the order of the SELECT that source was opened with.
    QStringList target{QStringLiteral("id")};
    target << names;
    BatchInsert insert(db.connection, QStringLiteral("bi_copy"), target);
    db.connection->BeginTrans();
    std::vector<Row> step;
    std::size_t read = 0;
    // The 530 rows come in steps of 201, 201 and 128, and a fourth call that returns 0 ends the
    // loop. readRecords must refill step and not append to it: rows left from the step before
    // would be added twice and break the primary key.
    while (readRecords(*source, 201, step) > 0) {
        std::size_t done = 0;
        insert.insert(step, done);
        // done must be the count for this call alone, not a running total over the steps.
        EXPECT_EQ(done, step.size());
        read += step.size();
    }
    db.connection->CommitTrans();
    EXPECT_EQ(read, std::size_t(rows));
    EXPECT_TRUE(source->EOF_());

    // The engine finds no row of one table that the other lacks...
    for (const auto &[a, b] :
         {std::pair{"bi_source", "bi_copy"}, std::pair{"bi_copy", "bi_source"}})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM (SELECT %1 FROM %2 EXCEPT SELECT %1 "
                                       "FROM %3) AS d")
                            .arg(all, QLatin1String(a), QLatin1String(b))),
                  0)
            << a << " has rows " << b << " lacks";
    // ...and every value reads back as it was written, of the same type.
    const std::vector<Row> original =
        rowsOf(QStringLiteral("SELECT %1 FROM bi_source ORDER BY id").arg(all));
    const std::vector<Row> copied =
        rowsOf(QStringLiteral("SELECT %1 FROM bi_copy ORDER BY id").arg(all));
    // The loop below indexes by the copied rows, so a wrong count has to end the test here; with
    // no rows copied the loop would compare nothing and pass.
    ASSERT_EQ(copied.size(), std::size_t(rows));
    for (std::size_t r = 0; r < copied.size(); ++r)
        for (std::size_t c = 0; c < copied[r].size(); ++c)
            ASSERT_EQ(describe(copied[r][c]), describe(original[r][c]))
                << "row " << r + 1 << " column " << c;
    // The values are the ones written, milliseconds and all.
    for (int i : {1, 11, 22, 499})
        for (std::size_t c = 0; c < std::size(typeColumns) + 1; ++c) {
            // The four rows are picked for their Nulls, which typeRow puts in column i % 11. Row 1
            // has one in column 1 and row 499 in column 4, while rows 11 and 22 have remainder 0
            // and so a value in every column.
            const V written = typeRow(i)[c];
            // Ids start at 1 and the query is ordered by id, so row i is at index i - 1.
            const V read = original[std::size_t(i - 1)][c];
            // Just dates, binary and Nulls are compared with what was written. For the others
            // describe puts the type number first, and a column can hand back another type than
            // the one that was bound; those are covered by comparing the two tables above.
            if (written.varType() == vb::vbDate || written.isArray() || written.isNull()) {
                EXPECT_EQ(describe(read), describe(written)) << "row " << i << " column " << c;
            }
        }
}

// One round of the refusal test. The name is there for SCOPED_TRACE, which adds it to the message
// of a failure inside the loop.
struct RefusalCase {
    const char *name;
    bool inTransaction;
};

TEST_P(BatchInserts, ARefusedRowInTheMiddleOfABatchIsFoundAndTheRestCanGoOn) {
    for (const RefusalCase &c :
         {RefusalCase{"in a transaction", true}, RefusalCase{"without a transaction", false}}) {
        SCOPED_TRACE(c.name);
        makeTable(QStringLiteral("bi_shelf"),
                  QStringLiteral("id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL"));
        // Ten rows whose seventh has Null in a NOT NULL column: six good rows stand before the
        // refused one and three after it.
        std::vector<Row> rows;
        for (int i = 1; i <= 10; ++i)
            rows.push_back(
                {V(std::int32_t(i)), i == 7 ? V(vb::Null) : V(QStringLiteral("n%1").arg(i))});
        // Made anew in each round, after makeTable has dropped and recreated the table it writes
        // to.
        BatchInsert insert(db.connection, QStringLiteral("bi_shelf"),
                           {QStringLiteral("id"), QStringLiteral("name")});
        if (c.inTransaction)
            db.connection->BeginTrans();
        // Whatever insert opens to find the refused row, it must close again on the way out with
        // the error. The level is compared afterwards so that a transaction left open, or the
        // caller's ended, is noticed.
        const int level = db.connection->transactionLevel();
        // A number that cannot result from ten rows, so the check for 6 fails if insert throws
        // without setting done.
        std::size_t done = 99;
        bool refused = false;
        try {
            insert.insert(rows, done);
        } catch (const vb::VbError &) {
            refused = true;
        }
        EXPECT_TRUE(refused);
        EXPECT_EQ(done, 6u) << "the rows before the refused one are in";
        EXPECT_GT(db.connection->Errors()->Count(), 0);
        EXPECT_EQ(db.connection->transactionLevel(), level);
        // Counts in the table itself, as done is only what insert claims.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bi_shelf")), 6);
        // The transaction is usable: the rows after the refused one go in.
        insert.insert(std::span<const Row>(rows).subspan(7), done);
        // The span starts at index 7, which is id 8, and so leaves ids 8, 9 and 10. done starts
        // over with each call: it is 3 and not 6 + 3.
        EXPECT_EQ(done, 3u);
        if (c.inTransaction)
            db.connection->CommitTrans();
        // Checked after the commit: the 6 rows from the failed call and the 3 from the next one
        // must both outlast the transaction.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bi_shelf")), 9);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bi_shelf WHERE id = 7")), 0);
    }
}

TEST_P(BatchInserts, ThePreparedStatementsAreReusedForEveryBatch) {
    makeTable(QStringLiteral("bi_many"),
              QStringLiteral("id INTEGER PRIMARY KEY, name VARCHAR(20)"));
    BatchInsert insert(db.connection, QStringLiteral("bi_many"),
                       {QStringLiteral("id"), QStringLiteral("name")});
    // Two columns leave room for the largest number of rows a statement may have. This is what
    // lets a batch of 201 rows go in as one statement below.
    EXPECT_EQ(insert.rowsPerStatement(), BatchInsert::MaxRows);
    std::vector<Row> batch;
    int id = 0;
    // id is not reset between batches, so the six batches use the keys 0 to 1205 without a clash.
    for (int b = 0; b < 6; ++b) {
        batch.clear();
        for (int i = 0; i < 201; ++i, ++id)
            batch.push_back({V(std::int32_t(id)), V(QStringLiteral("row %1").arg(id))});
        std::size_t done = 0;
        insert.insert(batch, done);
        EXPECT_EQ(done, batch.size());
    }
    std::size_t done = 0;
    // An empty span is a valid call that adds nothing. It must not cost a statement either: the
    // counts below are still those of the six batches.
    insert.insert(std::span<const Row>(batch).first(0), done);
    EXPECT_EQ(done, 0u);
    // PostgreSQL takes each batch in one statement of its own bulk path.
    if (PerEngine<bool>{false, true, false}.of(engine())) {
        // One bulk statement for each of the six batches, and nothing prepared beside them. A
        // fallback to ordinary statements would still fill the table correctly, so only these
        // counters reveal it.
        EXPECT_EQ(insert.bulkStatements(), 6u);
        EXPECT_EQ(insert.statementsPrepared(), 0u);
    } else {
        EXPECT_EQ(insert.bulkStatements(), 0u);
        EXPECT_EQ(insert.statementsPrepared(), 1u) << "one statement of 201 rows, run six times";
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bi_many")), 6 * 201);
    // The text "row <id>" built by the engine itself. MariaDB needs CONCAT, since || is a logical
    // OR there by default.
    const PerEngine<const char *> rowName{"'row ' || id", "'row ' || id", "CONCAT('row ', id)"};
    // The plain count above would also be right if names had slipped to a neighbouring row. This
    // one counts a row only if its name belongs to its own id.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bi_many WHERE name = %1")
                        .arg(QLatin1String(rowName.of(engine())))),
              6 * 201);
}

TEST_P(BatchInserts, ReadRecordsGoesOnFromTheCurrentRecordAndSkipsDeletedOnes) {
    RecordsetPtr rs = numbered(QStringLiteral("bi_read"), 300);
    rs->Move(9); // on id 10
    // Deleted through the recordset, and behind its back.
    rs->Find(QStringLiteral("id = 20"));
    rs->Delete();
    db.execute(QStringLiteral("DELETE FROM bi_read WHERE id = 150"));
    // Find and Delete have moved the recordset, so it is placed again. Both deleted ids lie after
    // id 10, and the ninth move from the first record still ends on it.
    rs->MoveFirst();
    rs->Move(9);
    std::vector<Row> rows;
    std::vector<V> bookmarks;
    // 200 records: the two deleted ones are passed by.
    EXPECT_EQ(readRecords(*rs, 200, rows, &bookmarks), 200u);
    ASSERT_EQ(rows.size(), 200u);
    // One bookmark per row returned, at the same index; the deleted records leave no gap in either
    // list.
    ASSERT_EQ(bookmarks.size(), 200u);
    for (const Row &r : rows)
        EXPECT_TRUE(vb::CLng(r[0]) != 20 && vb::CLng(r[0]) != 150);
    EXPECT_EQ(vb::CLng(rows.front()[0]), 10);
    EXPECT_EQ(vb::CStr(rows.front()[1]), QStringLiteral("n10"));
    // Ids 10 to 211 are 202 numbers; without 20 and 150 they are the 200 records asked for.
    EXPECT_EQ(vb::CLng(rows.back()[0]), 211);
    // Standing on the record after the last one read.
    EXPECT_EQ(vb::CLng(rs->Fields()->Item(V(0))->Value()), 212);
    // A bookmark leads back to its record.
    rs->setBookmark(bookmarks[150]);
    // Index 150 is id 162: ten because reading began at id 10, and two more for the deleted ids
    // passed on the way. A bookmark that counted the deleted records differently would land beside
    // it.
    EXPECT_EQ(vb::CLng(rs->Fields()->Item(V(0))->Value()), vb::CLng(rows[150][0]));
    // From the last record only one is left, so a request for 100 gives 1 and ends at EOF. Asking
    // again at EOF gives 0 and no error, which is what the reading loops rely on to stop.
    rs->MoveLast();
    EXPECT_EQ(readRecords(*rs, 100, rows), 1u);
    EXPECT_TRUE(rs->EOF_());
    EXPECT_EQ(readRecords(*rs, 100, rows), 0u);

    // A forward-only recordset is read the same way, without bookmarks.
    RecordsetPtr forward =
        db.connection->Execute(QStringLiteral("SELECT id FROM bi_read ORDER BY id"));
    std::size_t total = 0;
    // Zero is below the first id. Each row is compared with the last id of the step before, so a
    // record read twice at the border between two steps is caught.
    long last = 0;
    while (readRecords(*forward, 64, rows) > 0) {
        for (const Row &r : rows)
            EXPECT_LT(last, vb::CLng(r[0]));
        last = vb::CLng(rows.back()[0]);
        total += rows.size();
    }
    // 300 records less the two deleted, read as four steps of 64 and one of 42.
    EXPECT_EQ(total, 298u);
}

TEST_P(BatchInserts, ReadRecordsGivesTheValuesTheRecordsetShowsInItsOwnOrder) {
    RecordsetPtr rs = numbered(QStringLiteral("bi_shown"), 120);
    // Changed through the recordset, and behind its back after its row was read.
    rs->Find(QStringLiteral("id = 5"));
    // This text goes through the recordset's own Update, so the non-ASCII characters and the
    // quotes have to survive that way as well as the reading.
    rs->Fields()->Item(V(1))->setValue(V(QStringLiteral("Jökulsárlón 茶 'five'")));
    rs->Update();
    rs->Find(QStringLiteral("id = 9"));
    // Reading the name first makes the recordset hold the row with its old value before the UPDATE
    // below changes it past the recordset.
    EXPECT_EQ(vb::CStr(rs->Fields()->Item(V(1))->Value()), QStringLiteral("n9"));
    db.execute(QStringLiteral("UPDATE bi_shown SET name = ? WHERE id = 9"),
               {V(QStringLiteral("nine, later"))});
    rs->MoveFirst();
    std::vector<Row> rows;
    std::vector<V> bookmarks;
    // Asking for 200 of 120 records gives them all and ends at EOF. It is an ASSERT because the
    // lines below index up to rows[119].
    ASSERT_EQ(readRecords(*rs, 200, rows, &bookmarks), 120u);
    EXPECT_EQ(vb::CStr(rows[4][1]), QStringLiteral("Jökulsárlón 茶 'five'"));
    // Index 8 is id 9. The value held since the earlier read was "n9", so readRecords must have
    // fetched the row again.
    EXPECT_EQ(vb::CStr(rows[8][1]), QStringLiteral("nine, later"));
    EXPECT_EQ(vb::CStr(rows[119][1]), QStringLiteral("n120"));
    EXPECT_TRUE(rs->EOF_());

    // Sorted the other way: the records in the order the recordset shows them.
    rs->setSort(QStringLiteral("id DESC"));
    // The first record is now id 120, and row i of the result is id 120 - i.
    rs->MoveFirst();
    ASSERT_EQ(readRecords(*rs, 50, rows, &bookmarks), 50u);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(vb::CLng(rows[i][0]), 120 - std::int32_t(i));
    rs->setBookmark(bookmarks[10]);
    // Bookmarks taken in the sorted order lead back in that order too: index 10 is 120 - 10 = 110.
    EXPECT_EQ(vb::CLng(rs->Fields()->Item(V(0))->Value()), 110);
}

TEST_P(BatchInserts, ReadRecordsStopsOnTheFirstRecordItCannotRead) {
    if (QLatin1String(engine().name) != QLatin1String("SQLite"))
        GTEST_SKIP() << "a server holds the table while its rows are being read";
    RecordsetPtr rs = numbered(QStringLiteral("bi_gone"), 300);
    rs->Move(5); // on id 6: the records around it are read
    // Reading the field before the table is dropped gives the id that the first row below has to
    // have, which is 6.
    const long standing = vb::CLng(rs->Fields()->Item(V(0))->Value());
    db.execute(QStringLiteral("DROP TABLE bi_gone"));
    std::vector<Row> rows;
    std::vector<V> bookmarks;
    // The error must not take the rows with it: those read before it stay in the vector, so that a
    // caller can still use them.
    EXPECT_THROW(readRecords(*rs, 200, rows, &bookmarks), vb::VbError);
    // The records read before it were the ones the recordset still held,
    // from the one it stood on, and it stands on the first it could not read.
    ASSERT_FALSE(rs->EOF_());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(vb::CLng(rows.front()[0]), standing);
    // No record was deleted, so position and id are the same number here. If k rows were read from
    // id 6 on, they end at id 5 + k and the recordset stands at 6 + k.
    EXPECT_EQ(long(rs->AbsolutePosition()), standing + long(rows.size()));
}

// A value as it was read, to the last bit of a number.
QString exactly(const V &v) {
    // 17 significant digits tell any two different doubles apart; 0.1 becomes 0.10000000000000001.
    // Comparing as text also lets a NaN match a NaN, which as numbers are never equal.
    if (v.varType() == vb::vbDouble || v.varType() == vb::vbSingle)
        return QStringLiteral("%1:%2").arg(int(v.varType())).arg(v.numericValue(), 0, 'g', 17);
    return describe(v);
}

// Texts an array or a list of values could take for their own marks.
const QString nastyTexts[] = {
    QStringLiteral("NULL"),
    QStringLiteral("null"),
    QString(),
    QStringLiteral(" "),
    QStringLiteral("  two blanks  "),
    QStringLiteral("a,b"),
    QStringLiteral("{x}"),
    QStringLiteral("}{"),
    QStringLiteral("\""),
    QStringLiteral("\"quoted\""),
    QStringLiteral("\\"),
    QStringLiteral("back\\slash"),
    QStringLiteral("\\x41"),
    QStringLiteral("ends\\"),
    QStringLiteral("tab\there"),
    QStringLiteral("line\nbreak\r\n"),
    QStringLiteral("Jökulsárlón ÆØÅ 茶 €"),
    QStringLiteral("😀 beyond the first plane"),
    QStringLiteral("O'Hara"),
    QStringLiteral("?, ?); --"),
    QStringLiteral("$1::text"),
    QStringLiteral("{\"a\":[1,2]}"),
    QStringLiteral("NaN"),
};

// Bound by position to nastyRow, as typeColumns is to typeRow. With "id" at index 0 of the test's
// names, index c there is also value c of a row: 3 is n_double, 5 is n_big and 11 is x_bytes.
const Column nastyColumns[] = {
    {"t_text", {"TEXT", "TEXT", "LONGTEXT"}},
    {"t_short", {"VARCHAR(200)", "VARCHAR(200)", "VARCHAR(200)"}},
    {"n_double", {"DOUBLE", "DOUBLE PRECISION", "DOUBLE"}},
    {"n_real", {"REAL", "REAL", "FLOAT"}},
    {"n_big", {"BIGINT", "BIGINT", "BIGINT"}},
    {"n_numeric", {"NUMERIC(38,10)", "NUMERIC(38,10)", "DECIMAL(38,10)"}},
    {"n_small", {"SMALLINT", "SMALLINT", "SMALLINT"}},
    {"d_stamp", {"DATETIME", "TIMESTAMP(3)", "DATETIME(3)"}},
    {"d_day", {"DATE", "DATE", "DATE"}},
    {"b_flag", {"BOOLEAN", "BOOLEAN", "BOOL"}},
    {"x_bytes", {"BLOB", "BYTEA", "LONGBLOB"}},
    {"t_mixed", {"VARCHAR(100)", "VARCHAR(100)", "VARCHAR(100)"}},
    {"t_fixed", {"CHAR(12)", "CHAR(12)", "CHAR(12)"}},
    {"d_time", {"TIME", "TIME(3)", "TIME(3)"}},
    {"d_zoned", {"DATETIME", "TIMESTAMPTZ(3)", "DATETIME(3)"}},
    {"u_key", {"VARCHAR(36)", "UUID", "CHAR(36)"}},
    {"j_doc", {"TEXT", "JSONB", "LONGTEXT"}},
};

// A whole 64-bit number as a Decimal. Passing it as a Double would round values beyond 2^53.
vb::Decimal bigInteger(std::int64_t v) {
    vb::Decimal d;
    d.mantissa = v;
    return d;
}

// Row i of values that need care in every column; specials: the values
// only some engines store (not-a-number and the infinities).
Row nastyRow(int i, bool specials) {
    // The second text column joins two entries, the first of them at i * 7 % 23. Row 1 gets
    // entries 7 and 1, which make "}{null", so marks also appear in the middle of a longer text.
    const std::size_t texts = std::size(nastyTexts);
    std::vector<double> doubles{0.1,
                                1.0 / 3,
                                1e-300,
                                1.7976931348623157e308,
                                -123456789.123456789,
                                2.2250738585072014e-308,
                                i * 0.1 + 1e-9};
    // Three more entries also change which row gets which number: row 8 takes index 1 of seven,
    // 1/3, but index 8 of ten, which is infinity. Rows from the two settings must not be compared
    // with each other.
    if (specials)
        doubles.insert(doubles.end(), {std::nan(""), HUGE_VAL, -HUGE_VAL});
    // 16777217 is 2^24 + 1, which a float cannot hold; the literal is already 16777216 here.
    const float reals[] = {0.1f, 3.4028235e38f, -1.17549435e-38f, 16777217.0f, float(i) / 7};
    // Both ends of the 64-bit range, and -9007199254740993, whose size is 2^53 + 1: the smallest
    // whole number that a Double has to round. Any detour through a Double changes it.
    const std::int64_t bigs[] = {std::numeric_limits<std::int64_t>::max(),
                                 std::numeric_limits<std::int64_t>::min(), 1, -9007199254740993LL,
                                 std::int64_t(i) << 40};
    // The first has 28 digits, ten of them after the point: 123456789012345678.9987654321. That is
    // too many for a 64-bit mantissa, hence Int128.
    const vb::Decimal numerics[] = {
        vb::Decimal{vb::Decimal::Int128(1234567890123456789LL) * 1000000000 + 987654321, 10},
        vb::Decimal{-1, 10}, vb::Decimal{0, 0}, vb::Decimal{std::int64_t(i) * 7919, 3}};
    const QByteArray bytes[] = {QByteArray::fromHex("00ff5c227b7d2c20"), QByteArray(),
                                QByteArray("\\x00"), QByteArray(1000, char(i))};
    // The text column takes values of every kind, as their text.
    const V mixed[] = {V(true),
                       V(false),
                       V(std::int32_t(-i)),
                       V(vb::DateSerial(2001, 2, 3)),
                       V(vb::Date{vb::DateSerial(2024, 2, 29).days + 0.5 + 123 / 86400000.0}),
                       V(vb::Decimal{std::int64_t(i) * 12345, 4}),
                       V(0.5),
                       V(nastyTexts[std::size_t(i) % texts])};
    // The value pools have different lengths, so the same values do not keep meeting in one row.
    // Row 1 has 1754-02-02 00:00:00.997 in d_stamp, 7.919 seconds past midnight on day 0 in
    // d_time, and 01:00:00.250 on 31 March 2024 in d_zoned.
    Row row{
        V(std::int32_t(i)),
        V(nastyTexts[std::size_t(i) % texts]),
        V(nastyTexts[std::size_t(i * 7) % texts] + nastyTexts[std::size_t(i) % texts]),
        V(doubles[std::size_t(i) % doubles.size()]),
        V(reals[i % 5]),
        V(bigInteger(bigs[i % 5])),
        V(numerics[i % 4]),
        V(std::int16_t(i % 2 ? -32768 : 32767)),
        V(vb::Date{vb::DateSerial(1753 + i % 300, 1 + i % 12, 1 + i % 28).days +
                   (i * 997 % 86400000) / 86400000.0}),
        V(vb::DateSerial(1900 + i % 200, 12, 31)),
        V(i % 3 == 0),
        V::fromBytes(bytes[i % 4]),
        mixed[i % std::size(mixed)],
        V(QStringLiteral("a, \"b\"").left(i % 7)),
        V(vb::Date{(i * 7919 % 86400000) / 86400000.0}),
        V(vb::Date{vb::DateSerial(2024, 3, 31).days + (i % 24) / 24.0 + 0.25 / 86400}),
        V(QStringLiteral("6f1c%1-0e2a-4b7d-9c3e-5a8b7c6d5e4f").arg(i % 10000, 4, 10, QChar(u'0'))),
        V(QStringLiteral("{\"name\": \"%1\", \"n\": [%2, null]}")
              .arg(QStringLiteral("Jökulsárlón \\\\ 茶"))
              .arg(i))};
    // Two remainders put up to two Nulls in a row: row 14 has them in columns 1 and 14, row 221
    // has none. Neither remainder reaches 17, so j_doc has a value in every row.
    for (std::size_t c = 1; c < row.size(); ++c)
        if (i % 13 == int(c) || i % 17 == int(c))
            row[c] = V(vb::Null);
    return row;
}

TEST_P(BatchInserts, NastyValuesGoInExactlyAsSingleRowsWouldPutThem) {
    const bool postgres = PerEngine<bool>{false, true, false}.of(engine());
    // "id" goes in first and declarations appends the others, so names is the complete column list
    // here, unlike in the type test above.
    QStringList names{QStringLiteral("id")};
    const QString columns = declarations(nastyColumns, engine(), names);
    makeTable(QStringLiteral("bi_single"), columns);
    makeTable(QStringLiteral("bi_bulk"), columns);
    const QString all = names.join(QStringLiteral(", "));
    std::vector<Row> rows;
    // 460 rows make steps of 201, 201 and 58, so a short last batch is covered too. NaN and the
    // infinities are asked for on PostgreSQL alone.
    for (int i = 1; i <= 460; ++i)
        rows.push_back(nastyRow(i, postgres));

    // One row at a time, each value bound, as rows always went in.
    db.connection->BeginTrans();
    // names includes the key, so one placeholder is taken off the repeat: "?" and 17 times ", ?"
    // for 18 values.
    for (const Row &row : rows)
        db.execute(QStringLiteral("INSERT INTO bi_single (%1) VALUES (?%2)")
                       .arg(all, QStringLiteral(", ?").repeated(names.size() - 1)),
                   row);
    db.connection->CommitTrans();

    // In the steps of a record copy.
    BatchInsert insert(db.connection, QStringLiteral("bi_bulk"), names);
    db.connection->BeginTrans();
    for (std::size_t first = 0; first < rows.size(); first += 201) {
        const auto step = std::span<const Row>(rows).subspan(
            first, std::min<std::size_t>(201, rows.size() - first));
        std::size_t done = 0;
        insert.insert(step, done);
        EXPECT_EQ(done, step.size());
    }
    db.connection->CommitTrans();
    // Proves which way the rows went. Without it the comparison on PostgreSQL could pass with the
    // bulk path never used.
    EXPECT_EQ(insert.bulkStatements() > 0, postgres);

    const std::vector<Row> single =
        rowsOf(QStringLiteral("SELECT %1 FROM bi_single ORDER BY id").arg(all));
    const std::vector<Row> bulk =
        rowsOf(QStringLiteral("SELECT %1 FROM bi_bulk ORDER BY id").arg(all));
    ASSERT_EQ(bulk.size(), rows.size());
    ASSERT_EQ(single.size(), rows.size());
    // The single rows are the measure, not the values written: an engine may change a value as it
    // stores it, as PostgreSQL pads CHAR(12) with blanks and rewrites JSONB. Whatever it does,
    // both ways in must end the same.
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < std::size_t(names.size()); ++c)
            ASSERT_EQ(exactly(bulk[r][c]), exactly(single[r][c]))
                << "row " << r + 1 << " column " << qPrintable(names[qsizetype(c)]);
    // And what was written is what is read: texts to the character, Null
    // apart from the text "NULL", binary to the byte, numbers to the bit.
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c : {1u, 2u, 3u, 5u, 11u}) {
            // Only columns expected to give back exactly what went in are checked here: the two
            // texts, the double, the 64-bit number and the binary.
            const V &written = rows[r][c];
            const V &read = bulk[r][c];
            if (written.isString() && written.stringRef().isEmpty() && !postgres)
                continue; // some engines keep no empty texts apart from Null
            // NaN is unequal even to itself, so for it the check is only that it was not stored as
            // Null. isNull comes first so that numericValue is not asked of a Null. The 64-bit
            // number is compared by its digits, as it was bound as a Decimal and may be read as
            // another type.
            if (c == 3 && (written.isNull() || std::isnan(written.numericValue())))
                EXPECT_EQ(read.isNull(), written.isNull()) << "row " << r + 1;
            else if (c == 3)
                EXPECT_EQ(read.numericValue(), written.numericValue()) << "row " << r + 1;
            else if (c == 5 && !written.isNull())
                EXPECT_EQ(vb::CStr(read), written.decimal().toString()) << "row " << r + 1;
            else
                EXPECT_EQ(exactly(read), exactly(written)) << "row " << r + 1 << " column " << c;
        }
}

// One kind of refused value. refusedBy decides whether the case runs on an engine at all; where it
// is false the value is not tried.
struct BulkRefusal {
    const char *name;
    PerEngine<bool> refusedBy; // the engines that refuse the value
    V value;                   // put in the refused row's column
    // One of "id", "name" and "amount". It selects the place in the row that value replaces, and
    // "id" also makes the test put in a row to clash with.
    const char *column;
};

TEST_P(BatchInserts, ARefusedRowInTheMiddleOfALargeBatchIsTheOneReported) {
    // In the first case key 5 is taken by the batch itself: its fifth row has it, so the later row
    // is refused only because the earlier one is already there.
    const BulkRefusal refusals[] = {
        {"a key taken", {true, true, true}, V(std::int32_t(5)), "id"},
        {"no value where one is needed", {true, true, true}, V(vb::Null), "name"},
        {"a value its check refuses", {true, true, true}, V(std::int32_t(-1)), "amount"},
        {"a text that is no number", {false, true, false}, V(QStringLiteral("12abc")), "amount"},
        {"a text too long", {false, true, false}, V(QStringLiteral("far too long a text")), "name"},
    };
    // PostgreSQL's driver undoes a failed statement in a transaction by
    // itself, unless told to undo nothing: then the batch needs a savepoint.
    std::vector<std::pair<std::string, ConnectionPtr>> connections{{"", db.connection}};
    if (PerEngine<bool>{false, true, false}.of(engine())) {
        auto undoesNothing = std::make_shared<Connection>();
        // connectionString already names the test's own database, so this connection works on the
        // tables that db makes.
        undoesNothing->Open(db.connectionString() + QStringLiteral(";Protocol=7.4-0"));
        connections.emplace_back(", a driver that undoes nothing", undoesNothing);
    }
    for (const BulkRefusal &refusal : refusals) {
        if (!refusal.refusedBy.of(engine()))
            continue;
        for (const auto &[driver, connection] : connections)
            for (const bool inTransaction : {true, false}) {
                SCOPED_TRACE(std::string(refusal.name) +
                             (inTransaction ? ", in a transaction" : "") + driver);
                makeTable(
                    QStringLiteral("bi_refuse"),
                    QStringLiteral("id INTEGER PRIMARY KEY, name VARCHAR(12) NOT NULL, amount "
                                   "INTEGER CHECK (amount >= 0)"));
                std::vector<Row> rows;
                for (int i = 1; i <= 201; ++i)
                    rows.push_back({V(std::int32_t(i)), V(QStringLiteral("n%1").arg(i)),
                                    V(std::int32_t(i * 3))});
                // An index, so the refused row is the 138th, with 137 rows before it and 63 after
                // it. Unless its id is the value replaced, it has id 138.
                const std::size_t refused = 137;
                // A reference into rows: the value set through it is part of the batch, and the
                // same row is used on its own below.
                Row &bad = rows[refused];
                bad[refusal.column == QLatin1String("id")     ? 0
                    : refusal.column == QLatin1String("name") ? 1
                                                              : 2] = refusal.value;
                const QStringList names{QStringLiteral("id"), QStringLiteral("name"),
                                        QStringLiteral("amount")};

                // The error the refused row gets on its own, after the ones before it.
                QString expected;
                // The table is empty at this point, so a row with key 5 is needed for the single
                // insert to fail the way it will in the batch.
                if (refusal.column == QLatin1String("id"))
                    db.execute(QStringLiteral("INSERT INTO bi_refuse VALUES (5, 'n5', 15)"));
                try {
                    db.execute(QStringLiteral("INSERT INTO bi_refuse VALUES (?, ?, ?)"), bad);
                    ADD_FAILURE() << "the row went in";
                } catch (const vb::VbError &) {
                    // Taken at once, before another statement on the connection can replace the
                    // error.
                    expected = db.connection->Errors()->Item(0)->Description();
                }
                // Removes the row with key 5, which would otherwise make the batch fail at its
                // fifth row instead of the 138th.
                db.execute(QStringLiteral("DELETE FROM bi_refuse"));

                BatchInsert insert(connection, QStringLiteral("bi_refuse"), names);
                if (inTransaction)
                    connection->BeginTrans();
                std::size_t done = 0;
                EXPECT_THROW(insert.insert(rows, done), vb::VbError);
                EXPECT_EQ(done, refused);
                ASSERT_GT(connection->Errors()->Count(), 0);
                // The caller must see the refused row's own error, in the same words as for a
                // single insert, and not one that arose while insert was looking for the row or
                // undoing the batch.
                EXPECT_EQ(connection->Errors()->Item(0)->Description(), expected);
                // The rows after it still go in, the bulk way where there is one.
                insert.insert(std::span<const Row>(rows).subspan(refused + 1), done);
                EXPECT_EQ(done, rows.size() - refused - 1);
                // The commit must come before the counts, which go over db.connection and would
                // not see another connection's uncommitted rows. It also releases the table, which
                // the next round's makeTable has to drop over db.connection.
                if (inTransaction)
                    connection->CommitTrans();
                const bool bulk = insert.bulkStatements() > 0;
                EXPECT_EQ(bulk, (PerEngine<bool>{false, true, false}.of(engine())));
                // 137 rows before the refused one and 63 after it.
                EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bi_refuse")), 200);
                EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bi_refuse WHERE id = %1")
                                    .arg(refused + 1)),
                          0);
                // With amount = 3 * id the full sum is 3 * 20301 = 60903; less 3 * 138 = 414 it is
                // 60489. A row that is missing or doubled elsewhere changes the sum even when the
                // count fits.
                EXPECT_EQ(count(QStringLiteral("SELECT SUM(amount) FROM bi_refuse")),
                          3 * (201 * 202 / 2) - 3 * long(refused + 1));
            }
    }
}

TEST_P(BatchInserts, NamesThatNeedQuotesAndTypesTheBulkPathLeavesAloneStillWork) {
    const bool postgres = PerEngine<bool>{false, true, false}.of(engine());
    const PerEngine<const char *> quote{"\"", "\"", "`"};
    const QString q = QLatin1String(quote.of(engine()));
    // Quotes a name and doubles the quote character inside it. The table's name contains both
    // kinds of quote, so each engine has one to double: on PostgreSQL it becomes "bi odd ""table""
    // `x`".
    const auto decorate = [&](const QString &name) {
        return q + QString(name).replace(q, q + q) + q;
    };
    const QString table = decorate(QStringLiteral("bi odd \"table\" `x`"));
    // BatchInsert is given the names already quoted, as they would stand in a statement. The
    // second one contains a comma and a blank, which would break any splitting of a name list.
    const QStringList names{decorate(QStringLiteral("select")),
                            decorate(QStringLiteral("a \"quoted\", name"))};
    // An interval column is no type the bulk path writes: plain rows take it.
    const QString other = postgres ? QStringLiteral("INTERVAL") : QStringLiteral("VARCHAR(20)");
    for (const bool bulkable : {true, false}) {
        SCOPED_TRACE(bulkable ? "every type carried" : "one type left alone");
        makeTable(table,
                  QStringLiteral("%1 INTEGER PRIMARY KEY, %2 %3")
                      .arg(names[0], names[1], bulkable ? QStringLiteral("VARCHAR(20)") : other));
        std::vector<Row> rows;
        // "1 day" is a valid text for a VARCHAR column and also a valid INTERVAL on PostgreSQL, so
        // the same rows serve both rounds.
        for (int i = 1; i <= 50; ++i)
            rows.push_back({V(std::int32_t(i)), V(QStringLiteral("1 day"))});
        BatchInsert insert(db.connection, table, names);
        std::size_t done = 0;
        insert.insert(rows, done);
        EXPECT_EQ(done, rows.size());
        // On PostgreSQL the interval column must turn the bulk path off for the table, while all
        // 50 rows still arrive. The other engines have no bulk path in either round.
        EXPECT_EQ(insert.bulkStatements() > 0, postgres && bulkable);
        EXPECT_EQ(
            count(
                QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = '1 day'").arg(table, names[1])),
            50);
    }
}

// The process's local clock for a while.
struct LocalClock {
    // The old setting is read in the initializers, before the body replaces it. The change holds
    // for the whole process, so the object must live exactly as long as the code that needs the
    // zone.
    explicit LocalClock(const char *zone)
        : kept(qgetenv("TZ")), had(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        // The C library takes up a new TZ value only when tzset is called, here and again after
        // the old one is put back.
        tzset();
    }
    // A destructor, so that the zone is also restored when an ASSERT leaves the test early.
    ~LocalClock() {
        if (had)
            qputenv("TZ", kept);
        else
            qunsetenv("TZ");
        tzset();
    }
    QByteArray kept;
    // Needed beside kept, because qgetenv gives an empty array both for an unset variable and for
    // an empty one, and an empty TZ is not the same as none.
    bool had;
};

// Milliseconds from day 0, for comparing dates as whole numbers. linearDays comes first because a
// date before day 0 stores its time of day as a fraction counted away from zero: -1.25 means 06:00
// on the day before day 0, which is -0.75 on a straight line. Rounding removes the last-bit noise
// of a day fraction.
std::int64_t millisecondsOf(const V &v) {
    return std::llround(vb::linearDays(v.date()) * 86400000.0);
}

TEST_P(BatchInserts, DatesKeepEveryPartWhateverTheLocalClockSkipsOrRepeats) {
    const LocalClock clock("Europe/Berlin");
    makeTable(
        QStringLiteral("bi_clock"),
        QStringLiteral("id INTEGER PRIMARY KEY, d %1")
            .arg(QLatin1String(
                PerEngine<const char *>{"DATETIME", "TIMESTAMP(3)", "DATETIME(3)"}.of(engine()))));
    // Builds a date without any local-clock function, so the skipped hour can be written at all.
    // 02:30:00.250 is 9000250 milliseconds, added as a fraction of a day on the straight line;
    // dateFromLinear then restores the form used before day 0, which the 1850 row needs.
    const auto at = [](int y, int m, int d, int h, int n, int s, int ms) {
        return V(vb::dateFromLinear(vb::linearDays(vb::DateSerial(y, m, d)) +
                                    (((h * 60 + n) * 60 + s) * 1000 + ms) / 86400000.0));
    };
    // The last two rows sit at the edges: one millisecond before a new year, where rounding up
    // would change every part of the date, and one millisecond after day 0, where rounding down
    // would leave nothing.
    const std::vector<Row> rows{
        {V(std::int32_t(1)), at(2024, 3, 31, 2, 30, 0, 250)},  // skipped by the clock
        {V(std::int32_t(2)), at(2024, 10, 27, 2, 30, 0, 0)},   // the clock's repeated hour
        {V(std::int32_t(3)), at(1850, 6, 1, 13, 45, 10, 500)}, // before day 0
        {V(std::int32_t(4)), at(2099, 12, 31, 23, 59, 59, 999)},
        {V(std::int32_t(5)), at(1899, 12, 30, 0, 0, 0, 1)},
    };
    BatchInsert insert(db.connection, QStringLiteral("bi_clock"),
                       {QStringLiteral("id"), QStringLiteral("d")});
    std::size_t done = 0;
    insert.insert(rows, done);
    ASSERT_EQ(done, rows.size());
    const std::vector<Row> read = rowsOf(QStringLiteral("SELECT id, d FROM bi_clock ORDER BY id"));
    ASSERT_EQ(read.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Has to stop the test if it fails, since millisecondsOf reads the value as a date.
        ASSERT_EQ(read[i][1].varType(), vb::vbDate) << "row " << i + 1;
        EXPECT_EQ(millisecondsOf(read[i][1]), millisecondsOf(rows[i][1])) << "row " << i + 1;
    }
}

// Runs each test above once per entry of engines, with the engine's name at the end of the test's
// name. A server that is not configured shows up as skipped tests and not as missing ones.
INSTANTIATE_TEST_SUITE_P(Engines, BatchInserts, testing::ValuesIn(engines), engineName);

} // namespace
