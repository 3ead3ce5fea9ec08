// Changes the file database cannot make in place: the table is rebuilt in
// one transaction, keeping its rows, indexes, triggers, unique constraints,
// the views over it and the rows of tables that refer to it; a failing
// rebuild leaves everything as it was.
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ado/sqliteprovider.h"
#include "platform/adox/catalog.h"
#include "platform/vb/conversions.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ado;
using namespace adox;

namespace {

using V = vb::Variant;

// Each test gets a new database file in its own temporary folder, so what one test rebuilds or
// breaks is not seen by another.
class SqliteRebuilds : public testing::Test {
protected:
    void SetUp() override {
        const QString path = folder.filePath(QStringLiteral("rebuild.db"));
        SqliteProvider::createDatabase(path);
        connection = std::make_shared<Connection>();
        connection->Open(QStringLiteral("Provider=SQLite;Data Source=") + path);
        // The order matters: items must exist before its index, trigger, view and referring table,
        // and its rows before the parts that refer to them. The trigger logs both inserted items,
        // so the log is emptied last and starts each test without rows.
        for (const char *sql : {
                 "CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, "
                 "qty INTEGER DEFAULT 1, UNIQUE (name))",
                 "CREATE INDEX ix_items_qty ON items (qty)",
                 "CREATE TABLE log (what TEXT)",
                 "CREATE TRIGGER items_added AFTER INSERT ON items BEGIN INSERT INTO log (what) "
                 "VALUES ('added ' || NEW.name); END",
                 "CREATE VIEW big_items AS SELECT name FROM items WHERE qty > 5",
                 "CREATE TABLE parts (id INTEGER PRIMARY KEY, item_id INTEGER REFERENCES items "
                 "(id) ON DELETE CASCADE)",
                 "INSERT INTO items (id, name, qty) VALUES (1, 'bolt', 10), (2, 'nut', 3)",
                 "INSERT INTO parts (id, item_id) VALUES (100, 1), (200, 2)",
                 "DELETE FROM log",
             })
            connection->Execute(QString::fromLatin1(sql));
        catalog = Catalog::create();
        catalog->setActiveConnection(V(connection));
    }
    // Gives the first column of the first row as text. No row gives an empty string, which looks
    // the same as an empty value.
    QString scalar(const QString &sql) {
        RecordsetPtr rs = connection->Execute(sql);
        return rs->EOF_() ? QString() : vb::CStr(rs->Fields()->Item(V(std::int32_t(0)))->Value());
    }
    // Writes the whole schema as one text, a type:name:sql entry per object in a fixed order, so
    // two states can be compared as strings. The index behind UNIQUE (name) has no SQL of its own;
    // without coalesce its entry would become Null and group_concat would leave it out.
    QString schemaText() {
        return scalar(QStringLiteral("SELECT group_concat(type || ':' || name || ':' || "
                                     "coalesce(sql, ''), '\n') FROM (SELECT * FROM sqlite_master "
                                     "ORDER BY type, name)"));
    }
    // Looks the column up anew on each call, so a check after a change goes through the catalog
    // and not through an object kept from before.
    ColumnPtr qty() {
        return catalog->Tables()
            ->Item(V(QStringLiteral("items")))
            ->Columns()
            ->Item(V(QStringLiteral("qty")));
    }

    // Members are destroyed in reverse order, so the catalog and the connection let go of the file
    // before the folder is removed.
    QTemporaryDir folder;
    ConnectionPtr connection;
    CatalogPtr catalog;
};

TEST_F(SqliteRebuilds, ChangingATypeKeepsRowsIndexesTriggersViewsAndReferringRows) {
    // Setting the type is all the caller does; the rebuild happens inside this call and is
    // finished when it returns.
    qty()->setType(adDouble);

    // The whole numbers 10 and 3 come back as 10.0 and 3.0, because the copied values take on the
    // new column's type.
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(id || ':' || name || ':' || qty, ',') "
                                    "FROM (SELECT * FROM items ORDER BY id)")),
              QStringLiteral("1:bolt:10.0,2:nut:3.0"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT type FROM pragma_table_info('items') WHERE name = "
                                    "'qty'")),
              QStringLiteral("DOUBLE"));
    // The rows that refer to the table were not deleted with the old table.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM parts")), QStringLiteral("2"));
    // Index, trigger, view, unique constraint and default are all there.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name IN "
                                    "('ix_items_qty', 'items_added', 'big_items')")),
              QStringLiteral("3"));
    // Leaving out qty tests the default, and the insert itself tests the trigger.
    connection->Execute(QStringLiteral("INSERT INTO items (id, name) VALUES (3, 'washer')"));
    // The first log entry must be the washer: had the trigger fired while the rows were copied,
    // entries for bolt and nut would come before it.
    EXPECT_EQ(scalar(QStringLiteral("SELECT what FROM log")), QStringLiteral("added washer"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT qty FROM items WHERE id = 3")), QStringLiteral("1"));
    // Only bolt, with 10, is above the view's limit of 5; nut has 3 and the new washer has the
    // default 1.
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(name) FROM big_items")),
              QStringLiteral("bolt"));
    // The id 4 is free, so only the unique constraint on the name can refuse this row.
    EXPECT_THROW(
        connection->Execute(QStringLiteral("INSERT INTO items (id, name) VALUES (4, 'nut')")),
        vb::VbError);
    // Foreign keys are enforced again, and still refer to the table.
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA foreign_keys")), QStringLiteral("1"));
    // The delete cascades to part 100 and leaves part 200, so the count goes from 2 to 1.
    connection->Execute(QStringLiteral("DELETE FROM items WHERE id = 1"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM parts")), QStringLiteral("1"));
}

TEST_F(SqliteRebuilds, AFailingRebuildLeavesTheDatabaseAsItWas) {
    connection->Execute(
        QStringLiteral("INSERT INTO items (id, name, qty) VALUES (5, 'pin', NULL)"));
    // The schema and the row ids are recorded after the extra row is added, so they describe the
    // exact state the failed change must return to.
    const QString before = schemaText();
    const QString rows = scalar(QStringLiteral("SELECT group_concat(id) FROM items"));

    // A row without a quantity cannot go into a column that refuses Null.
    EXPECT_THROW(qty()->Properties()->Item(V(QStringLiteral("Nullable")))->setValue(V(false)),
                 vb::VbError);
    // Has to stop the test when the list is empty, since the next line reads its first entry.
    ASSERT_GE(connection->Errors()->Count(), 1);
    EXPECT_FALSE(connection->Errors()->Item(0)->Description().isEmpty());
    EXPECT_TRUE(qty()->nullable()) << "the column object keeps the value the database has";
    EXPECT_EQ(schemaText(), before);
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(id) FROM items")), rows);
    // The failing path must leave enforcement switched on too, not only the successful one.
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA foreign_keys")), QStringLiteral("1"));

    // Inside a transaction the rebuild is refused before anything changes.
    connection->BeginTrans();
    EXPECT_THROW(qty()->setType(adDouble), vb::VbError);
    // The refusal leaves the caller's transaction open, and it is still the caller who ends it.
    connection->RollbackTrans();
    EXPECT_EQ(schemaText(), before);
}

TEST_F(SqliteRebuilds, KeysAddedAndDroppedThroughTheRebuild) {
    TablePtr parts = catalog->Tables()->Item(V(QStringLiteral("parts")));
    // The new column is Null in both existing rows. SQLite lets a unique constraint hold several
    // Nulls, so the key can be added before any code is filled in.
    parts->Columns()->Append(V(QStringLiteral("code")), adVarWChar, 10);
    parts->Keys()->Append(V(QStringLiteral("uq_parts_code")), adKeyUnique,
                          V(QStringLiteral("code")));
    // The first 'a' is accepted and the second refused, which shows that the database itself
    // enforces the new key.
    connection->Execute(QStringLiteral("UPDATE parts SET code = 'a' WHERE id = 100"));
    EXPECT_THROW(connection->Execute(QStringLiteral("UPDATE parts SET code = 'a' WHERE id = 200")),
                 vb::VbError);

    KeyPtr foreign;
    // The foreign key was declared without a name in the fixture, so it is found by its type.
    for (const KeyPtr &k : *parts->Keys())
        if (k->Type() == adKeyForeign)
            foreign = k;
    ASSERT_TRUE(foreign);
    parts->Keys()->Delete(V(foreign));
    // There is no item 999, so this insert succeeds only if the constraint has really left the
    // table; it makes the third part.
    connection->Execute(QStringLiteral("INSERT INTO parts (id, item_id) VALUES (300, 999)"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM parts")), QStringLiteral("3"));
}

TEST_F(SqliteRebuilds, AutoNumbersGoOnFromTheLastOneGiven) {
    connection->Execute(QStringLiteral("CREATE TABLE tickets (id INTEGER PRIMARY KEY "
                                       "AUTOINCREMENT, what VARCHAR(10))"));
    for (int i = 0; i < 3; ++i)
        connection->Execute(QStringLiteral("INSERT INTO tickets (what) VALUES ('x')"));
    // With row 3 gone the highest id is 2, so a table that had lost its counter would give 3
    // again. The 4 expected below shows that the rebuild carried the counter over.
    connection->Execute(QStringLiteral("DELETE FROM tickets WHERE id = 3"));
    // The table was made with plain SQL behind the catalog's back, so the collection is read again
    // before the lookup.
    catalog->Tables()->Refresh();
    catalog->Tables()
        ->Item(V(QStringLiteral("tickets")))
        ->Columns()
        ->Item(V(QStringLiteral("what")))
        ->setDefinedSize(40);
    connection->Execute(QStringLiteral("INSERT INTO tickets (what) VALUES ('y')"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT id FROM tickets WHERE what = 'y'")),
              QStringLiteral("4"));
    EXPECT_TRUE(catalog->Tables()
                    ->Item(V(QStringLiteral("tickets")))
                    ->Columns()
                    ->Item(V(QStringLiteral("id")))
                    ->autoIncrement());
}

// A change of one column rebuilds the table, and every other column is
// written again exactly as it was declared: an INTEGER PRIMARY KEY stays the
// row id without AUTOINCREMENT, a column of no type stays of no type (its
// values keep their kinds), comments, collations, checks and keys keep
// their text, and the rows their row ids. Before, the rebuild wrote each
// column from the data layer's reading of it.
TEST_F(SqliteRebuilds, AChangeOfOneColumnLeavesEveryOtherAsDeclared) {
    // Each column carries something that a rewrite from parsed properties could lose: a missing
    // type, comments inside and between columns, a collation, a check, a reference with its
    // options and the original line breaks.
    const QString declared = QStringLiteral(
        "CREATE TABLE alltypes (c_int INTEGER PRIMARY KEY, c_none, c_json JSON, -- a note\n"
        "  c_text TEXT /* kept */ COLLATE NOCASE, c_dec DECIMAL(10,2) DEFAULT NULL CHECK (c_dec "
        ">= 0), c_ref INTEGER REFERENCES items (id) ON DELETE SET NULL NOT DEFERRABLE,\n"
        "  CHECK (c_int > 0))");
    connection->Execute(declared);
    // The typeless column gets an integer, a text, a real and a blob, and the keys 7, 9, 12 and 20
    // have gaps, so converted values or renumbered rows would show.
    connection->Execute(QStringLiteral(
        "INSERT INTO alltypes VALUES (7, 1, '{}', 'a', 1.5, 1), (9, '1', NULL, 'b', NULL, 2), "
        "(12, 1.5, NULL, 'c', NULL, NULL), (20, x'00ff', NULL, 'd', NULL, NULL)"));
    connection->Execute(QStringLiteral("CREATE TABLE plain (v)"));
    // Row ids 5 and 50 are given by hand; a copy that did not carry them over would number the
    // rows 1 and 2.
    connection->Execute(QStringLiteral("INSERT INTO plain (rowid, v) VALUES (5, 'x'), (50, 'y')"));
    const auto storedKinds = [&] {
        return scalar(QStringLiteral("SELECT group_concat(c_int || ':' || typeof(c_none), ',') "
                                     "FROM (SELECT * FROM alltypes ORDER BY c_int)"));
    };
    const QString kinds = storedKinds();
    // Confirms the four kinds before the rebuild; otherwise the later comparison could pass on
    // values that were already converted.
    ASSERT_EQ(kinds, QStringLiteral("7:integer,9:text,12:real,20:blob"));
    catalog->Tables()->Refresh();
    catalog->Tables()
        ->Item(V(QStringLiteral("alltypes")))
        ->Columns()
        ->Item(V(QStringLiteral("c_text")))
        ->Properties()
        ->Item(V(QStringLiteral("Nullable")))
        ->setValue(V(false));

    // The expected text is the declared one with a single insertion, NOT NULL after the collation
    // of c_text. The searched text occurs once, so nothing else may differ, not even a space.
    EXPECT_EQ(scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'alltypes'")),
              QString(declared).replace(QStringLiteral("COLLATE NOCASE,"),
                                        QStringLiteral("COLLATE NOCASE NOT NULL,")));
    EXPECT_EQ(storedKinds(), kinds);
    // SQLite makes this table as soon as a table with AUTOINCREMENT is created, and nothing in
    // this database declares one, so its presence would give the change away.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = "
                                    "'sqlite_sequence'")),
              QStringLiteral("0"))
        << "no AUTOINCREMENT came with the rebuild";
    // The key 30 is free and passes the check for values above 0, so only the new NOT NULL can
    // refuse the row.
    EXPECT_THROW(connection->Execute(
                     QStringLiteral("INSERT INTO alltypes (c_int, c_text) VALUES (30, NULL)")),
                 vb::VbError);

    // A table whose row ids are its own keeps them too.
    catalog->Tables()->Refresh();
    // Adding w first means that the later rebuild has to work from a declaration that was already
    // altered.
    catalog->Tables()
        ->Item(V(QStringLiteral("plain")))
        ->Columns()
        ->Append(V(QStringLiteral("w")), adInteger);
    catalog->Tables()->Refresh();
    catalog->Tables()
        ->Item(V(QStringLiteral("plain")))
        ->Columns()
        ->Item(V(QStringLiteral("v")))
        ->Properties()
        ->Item(V(QStringLiteral("Nullable")))
        ->setValue(V(false));
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(rowid || ':' || v, ',') FROM plain")),
              QStringLiteral("5:x,50:y"));
    // With no type to follow, NOT NULL comes right after the name v, and the added column keeps
    // its quotes.
    EXPECT_EQ(scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'plain'")),
              QStringLiteral("CREATE TABLE plain (v NOT NULL, \"w\" INTEGER)"));
}

// A change of type writes the new type in the old one's place and nothing
// else; a view that reads a dropped column refuses the drop with the rest.
TEST_F(SqliteRebuilds, AChangedTypeTakesTheOldOnesPlaceAndABrokenViewIsRefused) {
    // Only the 20 in VARCHAR(20) may become 40; NOT NULL and the table's unique constraint stay
    // where they were.
    catalog->Tables()
        ->Item(V(QStringLiteral("items")))
        ->Columns()
        ->Item(V(QStringLiteral("name")))
        ->setDefinedSize(40);
    EXPECT_EQ(scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'items'")),
              QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT "
                             "NULL, qty INTEGER DEFAULT 1, UNIQUE (name))"));
    connection->Execute(QStringLiteral("ALTER TABLE items ADD COLUMN note TEXT"));
    // This view would be left reading a column that no longer exists, which is why the drop below
    // has to fail.
    connection->Execute(QStringLiteral("CREATE VIEW notes AS SELECT note FROM items"));
    const QString before = schemaText();
    catalog->Tables()->Refresh();
    EXPECT_THROW(catalog->Tables()
                     ->Item(V(QStringLiteral("items")))
                     ->Columns()
                     ->Delete(V(QStringLiteral("note"))),
                 vb::VbError);
    // The column and the view must both still be there, so the refused drop has left no half-done
    // change.
    EXPECT_EQ(schemaText(), before);
}

TEST(CatalogCreate, MakesNewFileDatabasesOnlyAndNeverOverwrites) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("made.db"));
    const QString text = QStringLiteral("Provider=SQLite;Data Source=") + path;
    CatalogPtr catalog = Catalog::create();
    // Create makes the file, returns an open connection and attaches the catalog to it, so the
    // tables can be counted without setting a connection.
    ConnectionPtr made = catalog->Create(text);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->State(), adStateOpen);
    EXPECT_EQ(catalog->Tables()->Count(), 0);
    // A table needs at least one column.
    EXPECT_THROW(catalog->Tables()->Append(V(QStringLiteral("first"))), vb::VbError);
    TablePtr first = Table::create();
    first->setName(QStringLiteral("first"));
    first->Columns()->Append(V(QStringLiteral("n")), adInteger);
    // The table is appended only once it has its column, and it later marks the file as the
    // original one.
    catalog->Tables()->Append(V(first));
    made->Close();

    // An existing file is never replaced; other providers make no databases.
    CatalogPtr again = Catalog::create();
    EXPECT_THROW(again->Create(text), vb::VbError);
    auto check = std::make_shared<Connection>();
    check->Open(text);
    // A replaced file would have no table named first and the query would raise an error; a count
    // of 0 shows that the table is still there, without rows.
    EXPECT_EQ(vb::CLng(check->Execute(QStringLiteral("SELECT COUNT(*) FROM first"))
                           ->Fields()
                           ->Item(V(std::int32_t(0)))
                           ->Value()),
              0);
    try {
        again->Create(QStringLiteral("Provider=MSDASQL;DSN=anything"));
        // Reached only when Create returns; without it a call that raised nothing would pass
        // unnoticed.
        ADD_FAILURE();
    } catch (const vb::VbError &e) {
        EXPECT_EQ(e.info().number, adErrFeatureNotAvailable);
    }
}

} // namespace
