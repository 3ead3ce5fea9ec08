// The catalog over every engine: a table made with keys and an index,
// renamed, a column added and dropped with the rows kept, a column changed.
#include "tests/platform/ado/providers/engines.h"

#include "platform/ado/command.h"
#include "platform/ado/parameters.h"
#include "platform/adox/catalog.h"

using namespace ado;
using namespace adox;
using namespace enginetest;

namespace {

using V = vb::Variant;

// Every test runs once for each engine, with a connection and a catalog of its own. The tests
// change the database through the catalog's objects and check the result with plain SQL or with a
// second catalog, so that they do not just read back what the first one holds in memory.
class Catalogs : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        OPEN_ENGINE_OR_SKIP(db);
        // The tables that refer to ax_parent go first, since an engine may refuse to drop a table
        // that a foreign key still points to. ax_kids is what the rename test makes of ax_child.
        db.tryExecute({QStringLiteral("DROP TABLE ax_child"), QStringLiteral("DROP TABLE ax_kids"),
                       QStringLiteral("DROP TABLE ax_parent")});
        catalog = Catalog::create();
        catalog->setActiveConnection(V(db.connection));
    }
    const Engine &engine() const { return GetParam(); }

    // The column belongs to no table yet, so setting its type, size and properties changes nothing
    // in a database; that happens when the table it is appended to goes into the catalog. A size
    // of 0 is for types without a length, such as adInteger.
    ColumnPtr column(const QString &name, DataTypeEnum type, int size = 0, bool nullable = true) {
        auto c = std::make_shared<Column>();
        c->setName(name);
        c->setType(type);
        c->setDefinedSize(size);
        c->Properties()->Item(V(QStringLiteral("Nullable")))->setValue(V(nullable));
        return c;
    }
    // Every row of a query as "a|b|c", in order.
    QStringList rows(const QString &sql) {
        RecordsetPtr rs = db.connection->Execute(sql);
        QStringList lines;
        // A recordset fresh from Execute stands on its first record, or at EOF when there is none,
        // so neither MoveFirst nor a test for an empty result is needed.
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList values;
            for (int i = 0; i < rs->Fields()->Count(); ++i) {
                const V v = rs->Fields()->Item(V(std::int32_t(i)))->Value();
                // Null gets a mark of its own, as an empty text would look the same in the joined
                // line.
                values << (v.isNull() ? QStringLiteral("<null>") : vb::CStr(v));
            }
            lines << values.join(QLatin1Char('|'));
        }
        return lines;
    }
    // Makes ax_parent with two rows and ax_child with the rows 10|ten and 20|twenty, each pointing
    // to a parent of its own. The parent has to be in the database before the child, whose foreign
    // key names it. It returns nothing because ASSERT_EQ needs a void function, and a failed
    // ASSERT_EQ leaves only this helper, not the test that called it.
    void makeParentAndChild() {
        TablePtr parent = Table::create();
        parent->setName(QStringLiteral("ax_parent"));
        ColumnPtr id = column(QStringLiteral("id"), adInteger, 0, false);
        // Set before the table is made, so that the rows inserted below can leave the id to the
        // engine.
        id->Properties()->Item(V(QStringLiteral("Autoincrement")))->setValue(V(true));
        parent->Columns()->Append(V(id));
        parent->Columns()->Append(V(column(QStringLiteral("name"), adVarWChar, 40, false)));
        parent->Keys()->Append(V(QStringLiteral("pk_ax_parent")), adKeyPrimary,
                               V(QStringLiteral("id")));
        // Here the table is created, with its columns and key in one go; everything before only
        // described it.
        catalog->Tables()->Append(V(parent));

        TablePtr child = Table::create();
        child->setName(QStringLiteral("ax_child"));
        child->Columns()->Append(V(column(QStringLiteral("id"), adInteger, 0, false)));
        child->Columns()->Append(V(column(QStringLiteral("parent_id"), adInteger)));
        child->Columns()->Append(V(column(QStringLiteral("note"), adVarWChar, 50)));
        child->Keys()->Append(V(QStringLiteral("pk_ax_child")), adKeyPrimary,
                              V(QStringLiteral("id")));
        // The arguments are the key's name, its type, the column of this table, the table referred
        // to and the column there.
        child->Keys()->Append(V(QStringLiteral("fk_ax_child_parent")), adKeyForeign,
                              V(QStringLiteral("parent_id")), QStringLiteral("ax_parent"),
                              V(QStringLiteral("id")));
        child->Indexes()->Append(V(QStringLiteral("ix_ax_child_note")), V(QStringLiteral("note")));
        catalog->Tables()->Append(V(child));

        for (const char *name : {"first", "second"})
            db.execute(QStringLiteral("INSERT INTO ax_parent (name) VALUES (?)"),
                       {V(QLatin1String(name))});
        // The ids are read back and not taken to be 1 and 2, as numbering is the engine's
        // business. They arrive as texts and are passed on as such to the integer column
        // parent_id.
        const QStringList parents = rows(QStringLiteral("SELECT id FROM ax_parent ORDER BY id"));
        ASSERT_EQ(parents.size(), 2);
        db.execute(QStringLiteral("INSERT INTO ax_child (id, parent_id, note) VALUES (?, ?, ?)"),
                   {V(std::int32_t(10)), V(parents[0]), V(QStringLiteral("ten"))});
        db.execute(QStringLiteral("INSERT INTO ax_child (id, parent_id, note) VALUES (?, ?, ?)"),
                   {V(std::int32_t(20)), V(parents[1]), V(QStringLiteral("twenty"))});
    }

    // Declared before the catalog, so the catalog, which uses this connection, is destroyed first.
    EngineConnection db{GetParam()};
    CatalogPtr catalog;
};

// Columns, sizes, nullability, index and keys all have to survive the way through the engine's own
// tables, from which a new catalog builds its objects.
TEST_P(Catalogs, TablesMadeWithKeysAndIndexesReadBackAsMade) {
    makeParentAndChild();
    // A catalog of its own reads what the database now holds.
    CatalogPtr fresh = Catalog::create();
    fresh->setActiveConnection(V(db.connection));
    TablePtr child = fresh->Tables()->Item(V(QStringLiteral("ax_child")));
    QStringList columns;
    for (const ColumnPtr &c : *child->Columns())
        columns << c->Name();
    EXPECT_EQ(columns, QStringList({"id", "parent_id", "note"}));
    EXPECT_EQ(child->Columns()->Item(V(QStringLiteral("note")))->DefinedSize(), 50);
    EXPECT_FALSE(child->Columns()->Item(V(QStringLiteral("id")))->nullable());

    const IndexPtr note = child->Indexes()->Item(V(QStringLiteral("ix_ax_child_note")));
    EXPECT_FALSE(note->Unique());
    EXPECT_EQ(note->Columns()->Item(V(std::int32_t(0)))->Name(), QStringLiteral("note"));

    // The keys hold the primary key too, so the foreign one is picked by its type. The assertion
    // after the loop stops the test before a null pointer would be used.
    KeyPtr foreign;
    for (const KeyPtr &k : *child->Keys())
        if (k->Type() == adKeyForeign)
            foreign = k;
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->RelatedTable(), QStringLiteral("ax_parent"));
    EXPECT_EQ(foreign->Columns()->Item(V(std::int32_t(0)))->RelatedColumn(), QStringLiteral("id"));

    // The parent's AutoNumber column reads back as one.
    TablePtr parent = fresh->Tables()->Item(V(QStringLiteral("ax_parent")));
    EXPECT_TRUE(parent->Columns()->Item(V(QStringLiteral("id")))->autoIncrement());
}

// One long sequence in which each step works on what the one before left: rename the table, add a
// column, drop another, then rename the new column and make it refuse Null. The same child object
// is used throughout and has to follow its table under the new name.
TEST_P(Catalogs, RenameAddAndDropColumnsKeepTheRows) {
    makeParentAndChild();
    TablePtr child = catalog->Tables()->Item(V(QStringLiteral("ax_child")));
    // On a table that is already in the catalog a new name takes effect in the database at once,
    // as the query right after it shows.
    child->setName(QStringLiteral("ax_kids"));
    EXPECT_EQ(rows(QStringLiteral("SELECT id, note FROM ax_kids ORDER BY id")),
              QStringList({"10|ten", "20|twenty"}));

    // The column is added to a table with rows, which have no value in it until the UPDATE sets it
    // to 20 and 40.
    child->Columns()->Append(V(QStringLiteral("extra")), adInteger);
    db.execute(QStringLiteral("UPDATE ax_kids SET extra = id * 2"));

    // A column an index needs is refused, with the reason in Errors.
    EXPECT_THROW(child->Columns()->Delete(V(QStringLiteral("note"))), vb::VbError);
    // An assertion, since the next check reads the first error and needs one to be there.
    ASSERT_GE(db.connection->Errors()->Count(), 1);
    EXPECT_TRUE(db.connection->Errors()->Item(0)->Description().contains(
        QStringLiteral("ix_ax_child_note")));

    // With the index gone nothing needs the column any more, so the same Delete that was refused
    // above now succeeds.
    child->Indexes()->Delete(V(QStringLiteral("ix_ax_child_note")));
    child->Columns()->Delete(V(QStringLiteral("note")));
    // SELECT * shows that note is gone and that the rest kept its order: id, parent_id, extra. The
    // parents' ids are looked up, the lowest for row 10 and the highest for row 20; with ids 1 and
    // 2 the rows would be "10|1|20" and "20|2|40".
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM ax_kids ORDER BY id")),
              QStringList({QStringLiteral("10|%1|20")
                               .arg(rows(QStringLiteral("SELECT MIN(id) FROM ax_parent"))[0]),
                           QStringLiteral("20|%1|40")
                               .arg(rows(QStringLiteral("SELECT MAX(id) FROM ax_parent"))[0])}));

    // The foreign key still holds after the change.
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO ax_kids (id, parent_id) VALUES (30, 999)")),
                 vb::VbError);

    // Renaming a column and making it refuse Null.
    ColumnPtr extra = child->Columns()->Item(V(QStringLiteral("extra")));
    extra->setName(QStringLiteral("doubled"));
    // Possible only because both rows have a value here by now; a Null in the column would stand
    // in the way.
    extra->Properties()->Item(V(QStringLiteral("Nullable")))->setValue(V(false));
    // The parent's id is a valid one and 31 is a new key, so the missing value for doubled is the
    // only thing left to refuse.
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO ax_kids (id, parent_id) VALUES (31, ?)"),
                            {V(rows(QStringLiteral("SELECT MIN(id) FROM ax_parent"))[0])}),
                 vb::VbError);
    // Also shows that the refused rows 30 and 31 left nothing behind.
    EXPECT_EQ(rows(QStringLiteral("SELECT id, doubled FROM ax_kids ORDER BY id")),
              QStringList({"10|20", "20|40"}));
}

TEST_P(Catalogs, ChangingAColumnTypeKeepsItsValues) {
    makeParentAndChild();
    TablePtr child = catalog->Tables()->Item(V(QStringLiteral("ax_child")));
    ColumnPtr note = child->Columns()->Item(V(QStringLiteral("note")));
    // Changes the column in the database at once, from 50 to 120 characters, although an index
    // covers it.
    note->setDefinedSize(120);

    CatalogPtr fresh = Catalog::create();
    fresh->setActiveConnection(V(db.connection));
    // Asked of a new catalog, because the old column object would answer 120 from its own memory
    // even if the database had not changed.
    EXPECT_EQ(fresh->Tables()
                  ->Item(V(QStringLiteral("ax_child")))
                  ->Columns()
                  ->Item(V(QStringLiteral("note")))
                  ->DefinedSize(),
              120);
    EXPECT_EQ(rows(QStringLiteral("SELECT note FROM ax_child ORDER BY id")),
              QStringList({"ten", "twenty"}));
    // The index on it is still there.
    EXPECT_TRUE(fresh->Tables()
                    ->Item(V(QStringLiteral("ax_child")))
                    ->Indexes()
                    ->find(QStringLiteral("ix_ax_child_note")));
}

// A view is reachable through two collections, Views and Tables, and has to be handled as a view
// through either.
TEST_P(Catalogs, ViewsAreMadeListedAndDroppedAsViews) {
    makeParentAndChild();
    catalog->Views()->Append(QStringLiteral("ax_names"),
                             QStringLiteral("SELECT name FROM ax_parent"));
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM ax_names ORDER BY name")),
              QStringList({"first", "second"}));
    CatalogPtr fresh = Catalog::create();
    fresh->setActiveConnection(V(db.connection));
    // Looks only for the table's name, since engines may store the text of a view in a rewritten
    // form.
    EXPECT_TRUE(fresh->Views()
                    ->Item(V(QStringLiteral("ax_names")))
                    ->CommandText()
                    .contains(QStringLiteral("ax_parent")));
    // Among the tables a view has the type VIEW, and deleting it there drops the view.
    EXPECT_EQ(fresh->Tables()->Item(V(QStringLiteral("ax_names")))->Type(), QStringLiteral("VIEW"));
    // Deleting through Tables has to notice the type, as engines do not drop a view with DROP
    // TABLE. The checks below make sure that the view is gone and the table under it still has its
    // two rows.
    fresh->Tables()->Delete(V(QStringLiteral("ax_names")));
    EXPECT_THROW(db.execute(QStringLiteral("SELECT * FROM ax_names")), vb::VbError);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM ax_parent")), QStringList({"2"}));
}

TEST_P(Catalogs, UnknownItemsRaise3265AndDuplicates3367) {
    makeParentAndChild();
    // Written with try and catch and not EXPECT_THROW, because the error's number is checked as
    // well.
    try {
        catalog->Tables()->Item(V(QStringLiteral("ax_none")));
        ADD_FAILURE();
    } catch (const vb::VbError &e) {
        EXPECT_EQ(e.info().number, adErrItemNotFound);
    }
    // The same name again, and where the engine folds case the same name in
    // other letters; PostgreSQL takes "NAME" beside name as another column.
    const bool foldsCase = QLatin1String(engine().name) != QLatin1String("PostgreSQL");
    // Both outcomes are checked for each spelling: "name" has to be refused by every engine,
    // "NAME" only where case is folded. "name" goes first, while the table still has its original
    // columns.
    for (const QString &name : {QStringLiteral("name"), QStringLiteral("NAME")}) {
        try {
            catalog->Tables()
                ->Item(V(QStringLiteral("ax_parent")))
                ->Columns()
                ->Append(V(name), adInteger);
            // Reached when the column was accepted, which is right for "NAME" on PostgreSQL alone.
            EXPECT_TRUE(name == QLatin1String("NAME") && !foldsCase) << name.toStdString();
        } catch (const vb::VbError &e) {
            // Reached when it was refused, which is right for "name" anywhere and for "NAME" on an
            // engine that folds case.
            EXPECT_TRUE(name == QLatin1String("name") || foldsCase) << name.toStdString();
            EXPECT_EQ(e.info().number, adErrObjectInCollection);
        }
    }
}

// Names of tables, columns and indexes are found as the engine finds them:
// PostgreSQL keeps names that differ in case apart, and tables of one name
// in several schemas; SQLite folds the case of every name; MariaDB folds
// the case of columns and indexes, and of tables only when the server is
// set to (lower_case_table_names), which the test servers are not.
TEST_P(Catalogs, NamesAreFoundAsTheEngineComparesThem) {
    const QString name = QLatin1String(engine().name);
    const bool postgres = name == QLatin1String("PostgreSQL");
    const bool sqlite = name == QLatin1String("SQLite");
    // The names are quoted because PostgreSQL turns unquoted ones into lower case, which would
    // lose the very difference tested here. MariaDB quotes with backticks by default, the others
    // with double quotes.
    const QChar q = name == QLatin1String("MariaDB") ? u'`' : u'"';
    auto quoted = [&](const char *n) { return q + QLatin1String(n) + q; };
    // Only PostgreSQL can hold "val" beside "Val", so only there the table gets a third column,
    // and the row inserted below a third value, 20.
    db.execute(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, %2 INTEGER%3)")
                   .arg(quoted("ax_mixed"), quoted("Val"),
                        postgres ? QStringLiteral(", %1 INTEGER").arg(quoted("val")) : QString()));
    db.execute(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                   .arg(quoted("IX_Val"), quoted("ax_mixed"), quoted("Val")));
    db.execute(QStringLiteral("INSERT INTO %1 VALUES (1, 10%2)")
                   .arg(quoted("ax_mixed"), postgres ? QStringLiteral(", 20") : QString()));
    // SQLite would refuse this table as one that exists already.
    if (!sqlite) {
        db.execute(QStringLiteral("CREATE TABLE %1 (b INTEGER)").arg(quoted("AX_Mixed")));
        db.execute(QStringLiteral("INSERT INTO %1 VALUES (5)").arg(quoted("AX_Mixed")));
    }

    TablePtr mixed = catalog->Tables()->Item(V(QStringLiteral("ax_mixed")));
    EXPECT_EQ(mixed->Name(), QStringLiteral("ax_mixed"));
    if (sqlite) {
        // Compares the pointers: another spelling has to find the same object, not a second one
        // for the same table.
        EXPECT_EQ(catalog->Tables()->Item(V(QStringLiteral("AX_MIXED"))), mixed);
    } else {
        EXPECT_EQ(catalog->Tables()->Item(V(QStringLiteral("AX_Mixed")))->Name(),
                  QStringLiteral("AX_Mixed"));
        // A third spelling that matches neither table exactly must not fall back to one of them.
        EXPECT_THROW(catalog->Tables()->Item(V(QStringLiteral("AX_MIXED"))), vb::VbError);
    }
    EXPECT_EQ(mixed->Columns()->Item(V(QStringLiteral("Val")))->Name(), QStringLiteral("Val"));
    if (postgres) {
        EXPECT_EQ(mixed->Columns()->Item(V(QStringLiteral("val")))->Name(), QStringLiteral("val"));
        EXPECT_THROW(mixed->Columns()->Item(V(QStringLiteral("VAL"))), vb::VbError);
        EXPECT_THROW(mixed->Indexes()->Item(V(QStringLiteral("ix_val"))), vb::VbError);
        // Dropping val leaves "Val", its index and its values.
        mixed->Columns()->Delete(V(QStringLiteral("val")));
        // The 10 belongs to "Val" and the 20 went with val; had the wrong column been dropped,
        // this would read 1|20.
        EXPECT_EQ(rows(QStringLiteral("SELECT * FROM ax_mixed")), QStringList{"1|10"});
        EXPECT_TRUE(mixed->Indexes()->find(QStringLiteral("IX_Val")));
    } else {
        // The search ignores case, but the name found is the one the column was made with.
        EXPECT_EQ(mixed->Columns()->Item(V(QStringLiteral("VAL")))->Name(), QStringLiteral("Val"));
        EXPECT_EQ(mixed->Indexes()->Item(V(QStringLiteral("ix_val")))->Name(),
                  QStringLiteral("IX_Val"));
    }

    if (postgres) {
        // A table of the same name in another schema is another table.
        db.execute(QStringLiteral("CREATE SCHEMA ax_other"));
        db.execute(QStringLiteral("CREATE TABLE ax_other.ax_mixed (other INTEGER)"));
        CatalogPtr fresh = Catalog::create();
        fresh->setActiveConnection(V(db.connection));
        // The first column tells the two tables apart, id in public and other in ax_other, so
        // columns mixed up between the schemas would fail.
        for (const char *schema : {"public", "ax_other"}) {
            const TablePtr t =
                fresh->Tables()->inSchema(QLatin1String(schema), QStringLiteral("ax_mixed"));
            EXPECT_EQ(t->schemaName(), QLatin1String(schema));
            EXPECT_EQ(t->Columns()->Item(V(std::int32_t(0)))->Name(),
                      QLatin1String(schema) == QLatin1String("public") ? "id" : "other");
        }
        EXPECT_THROW(
            fresh->Tables()->inSchema(QStringLiteral("AX_OTHER"), QStringLiteral("ax_mixed")),
            vb::VbError);
    }
}

// Takes a procedure from its SQL text to a result: found in the catalog, turned into a command,
// its parameters read from the engine, then run with 41 to give 42.
TEST_P(Catalogs, ProceduresRunThroughTheirCommand) {
    // SQLite keeps no procedures; PostgreSQL's are functions, MariaDB's procedures.
    const PerEngine<const char *> create{
        nullptr,
        "CREATE FUNCTION ax_next(n integer) RETURNS integer AS 'SELECT n + 1' LANGUAGE sql",
        "CREATE PROCEDURE ax_next(IN n INT) SELECT n + 1 AS next_value"};
    const PerEngine<QStringList> parameters{{}, {"n"}, {"n"}};
    // A null text marks the engine without procedures. Its collection has to be empty and usable,
    // not raise an error, and the test ends there.
    if (!create.of(engine())) {
        EXPECT_EQ(catalog->Procedures()->Count(), 0);
        return;
    }
    db.execute(QLatin1String(create.of(engine())));
    // The procedure was made with plain SQL and not through the collection, so the collection is
    // told to read again.
    catalog->Procedures()->Refresh();
    ProcedurePtr next = catalog->Procedures()->Item(V(QStringLiteral("ax_next")));
    EXPECT_TRUE(next->CommandText().contains(QStringLiteral("n + 1")));

    CommandPtr command = next->Command();
    // Fills the parameters from what the engine knows of the procedure. Only the input ones are
    // compared, since a function may list its return value among them as well.
    command->Parameters()->Refresh();
    QStringList names;
    for (const ParameterPtr &p : *command->Parameters())
        if (p->Direction() == adParamInput)
            names << p->Name();
    EXPECT_EQ(names, parameters.of(engine()));
    RecordsetPtr rs = command->Execute(nullptr, V(std::int32_t(41)));
    // Asserted before EOF is asked, as a closed recordset has no position to report.
    ASSERT_EQ(rs->State(), adStateOpen);
    ASSERT_FALSE(rs->EOF_());
    // CLng evens out the integer types in which the engines may return the sum.
    EXPECT_EQ(vb::CLng(rs->Fields()->Item(V(std::int32_t(0)))->Value()), 42);
}

// Runs each TEST_P above once for every entry of engines, with engineName supplying the suffix of
// the test's name.
INSTANTIATE_TEST_SUITE_P(Engines, Catalogs, testing::ValuesIn(engines), engineName);

} // namespace
