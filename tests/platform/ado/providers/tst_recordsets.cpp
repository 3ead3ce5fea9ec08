// Recordsets over every engine: one body per behaviour, the engines as
// parameters, and what really differs between them written in the data.
#include "tests/platform/ado/providers/engines.h"

#include "platform/vb/datetime.h"
#include "tests/support/errorof.h"

#include <QScopeGuard>

using namespace ado;
using namespace enginetest;

namespace {

using V = vb::Variant;

// Each test builds its own table through the fixture, works on it through a Recordset or the
// connection, and then asks the database itself with db.scalar or a second recordset what was
// really stored. Where engines differ, a PerEngine list holds one entry for each, in the order
// SQLite, PostgreSQL, MariaDB, and of(engine()) picks the one for the current run. An entry in the
// wrong place therefore tests one engine against another's expectations.
class Recordsets : public EngineTest {};

// One column of the table under test: how each engine declares it, the value bound to it, and what
// must come back.
struct TypeCase {
    const char *column;
    PerEngine<const char *> declared;
    V written;
    PerEngine<int> type;         // DataTypeEnum as the engine reports it
    PerEngine<QString> readBack; // CStr of the value read back
};

// All cases become columns of one table with a single row, so one INSERT binds every kind of value
// at once and one recordset reads them all back.
TEST_P(Recordsets, ValuesKeepTheirTypesThroughBoundParameters) {
    // The reported type follows the column, not the value bound: n_big gets a 32-bit integer and
    // still reads as adBigInt. Decimal{1234, 2} is 12.34, and half a day added to 29 February 2024
    // gives 12:00:00. The byte array is given its length of 4 because its first byte is zero and
    // would end a plain C string.
    const TypeCase cases[] = {
        {"n_int",
         {"INTEGER", "INTEGER", "INT"},
         V(std::int32_t(42)),
         {adInteger, adInteger, adInteger},
         {"42", "42", "42"}},
        {"n_small",
         {"SMALLINT", "SMALLINT", "SMALLINT"},
         V(std::int16_t(-7)),
         {adSmallInt, adSmallInt, adSmallInt},
         {"-7", "-7", "-7"}},
        {"n_big",
         {"BIGINT", "BIGINT", "BIGINT"},
         V(std::int32_t(2000000000)),
         {adBigInt, adBigInt, adBigInt},
         {"2000000000", "2000000000", "2000000000"}},
        {"n_double",
         {"DOUBLE", "DOUBLE PRECISION", "DOUBLE"},
         V(2.5),
         {adDouble, adDouble, adDouble},
         {"2.5", "2.5", "2.5"}},
        {"n_numeric",
         {"NUMERIC(10,2)", "NUMERIC(10,2)", "DECIMAL(10,2)"},
         V(vb::Decimal{1234, 2}),
         {adNumeric, adNumeric, adNumeric},
         {"12.34", "12.34", "12.34"}},
        {"t_text",
         {"VARCHAR(40)", "VARCHAR(40)", "VARCHAR(40)"},
         V(QStringLiteral("Grüße, 'quoted'")),
         {adVarWChar, adVarWChar, adVarWChar},
         {"Grüße, 'quoted'", "Grüße, 'quoted'", "Grüße, 'quoted'"}},
        {"t_memo",
         {"TEXT", "TEXT", "LONGTEXT"},
         V(QString(5000, QLatin1Char('m'))),
         {adLongVarWChar, adLongVarWChar, adLongVarWChar},
         {QString(5000, QLatin1Char('m')), QString(5000, QLatin1Char('m')),
          QString(5000, QLatin1Char('m'))}},
        {"d_stamp",
         {"DATETIME", "TIMESTAMP", "DATETIME"},
         V(vb::Date{vb::DateSerial(2024, 2, 29).days + 0.5}),
         {adDBTimeStamp, adDBTimeStamp, adDBTimeStamp},
         {"2024-02-29 12:00:00", "2024-02-29 12:00:00", "2024-02-29 12:00:00"}},
        {"b_flag",
         {"BOOLEAN", "BOOLEAN", "BOOL"},
         V(true),
         // MariaDB's BOOL is a one-digit TINYINT.
         {adBoolean, adBoolean, adTinyInt},
         {"True", "True", "1"}},
        {"d_day",
         {"DATE", "DATE", "DATE"},
         V(vb::DateSerial(1999, 12, 31)),
         {adDBDate, adDBDate, adDBDate},
         {"1999-12-31 00:00:00", "1999-12-31 00:00:00", "1999-12-31 00:00:00"}},
        {"x_bytes",
         {"BLOB", "BYTEA", "LONGBLOB"},
         V::fromBytes(QByteArray("\x00\x01\xfe\xff", 4)),
         {adLongVarBinary, adLongVarBinary, adLongVarBinary},
         {"00 01 FE FF", "00 01 FE FF", "00 01 FE FF"}},
        {"t_null",
         {"VARCHAR(10)", "VARCHAR(10)", "VARCHAR(10)"},
         V(vb::Null),
         {adVarWChar, adVarWChar, adVarWChar},
         {"<null>", "<null>", "<null>"}},
    };
    // columns, names, marks and values grow in the order of the cases; the INSERT pairs them by
    // position only, so they must stay in step.
    QStringList columns{QStringLiteral("id INTEGER PRIMARY KEY")};
    QStringList names, marks;
    std::vector<V> values;
    for (const TypeCase &c : cases) {
        columns << QStringLiteral("%1 %2").arg(QLatin1String(c.column),
                                               QLatin1String(c.declared.of(engine())));
        names << QLatin1String(c.column);
        marks << QStringLiteral("?");
        values.push_back(c.written);
    }
    makeTable(QStringLiteral("rs_types"), columns.join(QStringLiteral(", ")));
    // The id is put in front because the statement names it first: with twelve cases there are
    // thirteen marks and thirteen values.
    values.insert(values.begin(), V(std::int32_t(1)));
    db.execute(QStringLiteral("INSERT INTO rs_types (id, %1) VALUES (?, %2)")
                   .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
               values);

    RecordsetPtr rs = Recordset::create();
    rs->Open(V(QStringLiteral("rs_types")), V(db.connection), adOpenKeyset, adLockOptimistic,
             adCmdTable);
    ASSERT_FALSE(rs->EOF_());
    for (const TypeCase &c : cases) {
        SCOPED_TRACE(c.column);
        FieldPtr f = rs->Fields()->Item(V(QLatin1String(c.column)));
        EXPECT_EQ(f->Type(), c.type.of(engine()));
        const V v = f->Value();
        // Null is sorted out first so that CStr never gets it. Dates are written in a fixed
        // pattern, and bytes as hex pairs, so 00 01 FE FF can be compared as text.
        const QString text =
            v.isNull() ? QStringLiteral("<null>")
            : v.varType() == vb::vbDate
                ? vb::toQDateTime(v.date()).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
            : v.isArray() ? QString::fromLatin1(v.bytes().toHex(' ').toUpper())
                          : vb::CStr(v);
        EXPECT_EQ(text, c.readBack.of(engine()));
    }
}

struct KeyCase {
    PerEngine<const char *> autoKey; // the declaration of a generated key column
};

TEST_P(Recordsets, KeysetCursorAddsChangesAndDeletesRowsByKey) {
    const PerEngine<const char *> autoKey{"INTEGER PRIMARY KEY AUTOINCREMENT", "SERIAL PRIMARY KEY",
                                          "INT AUTO_INCREMENT PRIMARY KEY"};
    makeTable(QStringLiteral("rs_people"),
              QStringLiteral("id %1, name VARCHAR(30) NOT NULL, age INTEGER")
                  .arg(QLatin1String(autoKey.of(engine()))));
    // The ages come from the length of the name: Ann and Bob get 23, Cy gets 22. No id is given,
    // so the engine generates the keys that the recordset later finds its rows by.
    for (const char *name : {"Ann", "Bob", "Cy"})
        db.execute(QStringLiteral("INSERT INTO rs_people (name, age) VALUES (?, ?)"),
                   {V(QLatin1String(name)), V(std::int32_t(20 + int(qstrlen(name))))});

    RecordsetPtr rs = Recordset::create();
    rs->Open(V(QStringLiteral("SELECT id, name, age FROM rs_people ORDER BY id")), V(db.connection),
             adOpenKeyset, adLockOptimistic, adCmdText);
    EXPECT_TRUE(rs->Supports(adAddNew));
    EXPECT_TRUE(rs->Supports(adUpdate));
    EXPECT_TRUE(rs->Supports(adDelete));
    EXPECT_EQ(rs->RecordCount(), 3);

    rs->AddNew();
    rs->Fields()->Item(V(QStringLiteral("name")))->setValue(V(QStringLiteral("Dee")));
    rs->Fields()->Item(V(QStringLiteral("age")))->setValue(V(std::int32_t(41)));
    rs->Update();
    // The id was never set here; the engine made it during Update. It is kept to look up Dee's row
    // after the recordset is closed.
    const V newId = rs->Fields()->Item(V(QStringLiteral("id")))->Value();
    EXPECT_FALSE(newId.isNull()) << "the generated key is known after Update";

    // Find searches onward from the current record, which is the new row after AddNew, so each
    // search first goes back to the start.
    rs->MoveFirst();
    rs->Find(QStringLiteral("name = 'Bob'"));
    ASSERT_FALSE(rs->EOF_());
    rs->Fields()->Item(V(QStringLiteral("age")))->setValue(V(std::int32_t(99)));
    rs->Update();
    rs->MoveFirst();
    rs->Find(QStringLiteral("name = 'Cy'"));
    ASSERT_FALSE(rs->EOF_());
    // Delete takes effect at once, without an Update.
    rs->Delete();
    rs->Close();

    EXPECT_EQ(vb::CStr(db.scalar(QStringLiteral("SELECT age FROM rs_people WHERE name = ?"),
                                 {V(QStringLiteral("Bob"))})),
              QStringLiteral("99"));
    EXPECT_EQ(
        vb::CStr(db.scalar(QStringLiteral("SELECT name FROM rs_people WHERE id = ?"), {newId})),
        QStringLiteral("Dee"));
    // Three rows, one added and one deleted, leave three. Bob's 99 and Dee's name above show that
    // the right rows were touched.
    EXPECT_EQ(vb::CLng(db.scalar(QStringLiteral("SELECT COUNT(*) FROM rs_people"))), 3);
}

// Reads every number, writes the value read back into its own field and compares the table before
// and after. A detour through a floating-point type on either way would show as a changed digit.
TEST_P(Recordsets, NumbersReadAndSavedAgainStayExactly) {
    const PerEngine<const char *> exact{"NUMERIC", "NUMERIC(38,18)", "DECIMAL(38,18)"};
    const PerEngine<const char *> money{"MONEY", "NUMERIC(19,4)", "DECIMAL(19,4)"};
    makeTable(QStringLiteral("rs_exact"),
              QStringLiteral("id INTEGER PRIMARY KEY, n %1, money %2, note VARCHAR(10)")
                  .arg(QLatin1String(exact.of(engine())), QLatin1String(money.of(engine()))));
    // The fourth number uses all 18 decimal places of the server columns and has 28 digits in all,
    // more than a double can hold. The last has 17 decimals and is easily rounded to 0.3.
    const char *numbers[] = {"3.14159265358979", "0.0000000000001", "-2.5",
                             "1234567890.123456789012345678", "0.30000000000000004"};
    int id = 0;
    // The numbers are put into the SQL as literals, not bound, so the starting values do not
    // depend on the parameter conversion under test.
    for (const char *n : numbers)
        db.execute(QStringLiteral("INSERT INTO rs_exact (id, n, money) VALUES (%1, %2, "
                                  "123456789.1234)")
                       .arg(++id)
                       .arg(QLatin1String(n)));
    // Opens a new read-only recordset each time, so the texts come from the table and not from the
    // record buffer of the recordset that saved them.
    auto read = [&] {
        RecordsetPtr rs = Recordset::create();
        rs->Open(V(QStringLiteral("SELECT id, n, money FROM rs_exact ORDER BY id")),
                 V(db.connection), adOpenStatic, adLockReadOnly, adCmdText);
        QStringList texts;
        for (; !rs->EOF_(); rs->MoveNext())
            texts << vb::CStr(rs->Fields()->Item(V(QStringLiteral("n")))->Value()) + u'|' +
                         vb::CStr(rs->Fields()->Item(V(QStringLiteral("money")))->Value());
        return texts;
    };
    const QStringList before = read();
    RecordsetPtr rs = Recordset::create();
    rs->Open(V(QStringLiteral("SELECT id, n, money, note FROM rs_exact ORDER BY id")),
             V(db.connection), adOpenKeyset, adLockOptimistic, adCmdText);
    for (; !rs->EOF_(); rs->MoveNext()) {
        for (const char *field : {"n", "money"}) {
            const FieldPtr f = rs->Fields()->Item(V(QLatin1String(field)));
            f->setValue(f->Value());
        }
        // The note really changes in every row, so each Update has something to write even if
        // setting a number to itself counts as no change.
        rs->Fields()->Item(V(QStringLiteral("note")))->setValue(V(QStringLiteral("saved")));
        rs->Update();
    }
    rs->Close();
    EXPECT_EQ(read(), before);
    // id was counted up once for each number and stands at 5, so this proves that all five rows
    // were saved and the comparison above was not between untouched rows.
    EXPECT_EQ(
        vb::CLng(db.scalar(QStringLiteral("SELECT COUNT(*) FROM rs_exact WHERE note = 'saved'"))),
        id);
    // SQLite may keep such a literal as a floating-point number, so the exact text is only asked
    // of the decimal columns of the servers. The 18 declared places do not appear as trailing
    // zeros: 3.14159265358979 comes back as it was written.
    if (QLatin1String(engine().name) != QLatin1String("SQLite")) {
        EXPECT_EQ(before.at(0), QStringLiteral("3.14159265358979|123456789.1234"));
    }
}

TEST_P(Recordsets, ForwardOnlyCursorCountsNoRowsAndReadsInOrder) {
    makeTable(QStringLiteral("rs_forward"), QStringLiteral("n INTEGER"));
    for (int i = 1; i <= 5; ++i)
        db.execute(QStringLiteral("INSERT INTO rs_forward (n) VALUES (?)"), {V(std::int32_t(i))});
    RecordsetPtr rs = Recordset::create();
    rs->Open(V(QStringLiteral("SELECT n FROM rs_forward ORDER BY n DESC")), V(db.connection),
             adOpenForwardOnly, adLockReadOnly, adCmdText);
    // A forward-only cursor does not know how many rows will follow, and -1 says so; code that
    // needs the count has to open another kind of cursor.
    EXPECT_EQ(rs->RecordCount(), -1);
    QStringList seen;
    for (; !rs->EOF_(); rs->MoveNext())
        seen << vb::CStr(rs->Fields()->Item(V(std::int32_t(0)))->Value());
    // The rows went in as 1 to 5 and are asked for in descending order, so the result shows the
    // order of the query and not that of insertion.
    EXPECT_EQ(seen.join(QLatin1Char(',')), QStringLiteral("5,4,3,2,1"));
}

// Checks the same refusal twice: as the exception thrown to the caller and as the entry left in
// the connection's Errors.
TEST_P(Recordsets, RefusedStatementsReachErrorsWithTheEngineState) {
    struct ErrorCase {
        QString sql;
        PerEngine<const char *> sqlState;
        PerEngine<std::int32_t> number;
    };
    // For a missing table SQLite has only the general state 42000, while the servers have one of
    // their own. Only MariaDB's 42S02 is expected to become DB_E_NOTABLE; the others stay with the
    // general command error.
    const ErrorCase cases[] = {
        {QStringLiteral("SELECT * FROM rs_no_such_table"),
         {"42000", "42P01", "42S02"},
         {hr::DB_E_ERRORSINCOMMAND, hr::DB_E_ERRORSINCOMMAND, hr::DB_E_NOTABLE}},
        {QStringLiteral("SELEC nonsense"),
         {"42000", "42601", "42000"},
         {hr::DB_E_ERRORSINCOMMAND, hr::DB_E_ERRORSINCOMMAND, hr::DB_E_ERRORSINCOMMAND}},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        try {
            db.connection->Execute(c.sql);
            // Without this a statement that went through would skip the catch and its check of the
            // number.
            ADD_FAILURE() << "the statement was accepted";
        } catch (const vb::VbError &e) {
            EXPECT_EQ(e.info().number, c.number.of(engine()));
        }
        // An assertion that ends the test, because Item(0) below needs at least one entry.
        ASSERT_GE(db.connection->Errors()->Count(), 1);
        ErrorPtr first = db.connection->Errors()->Item(0);
        EXPECT_EQ(first->SQLState(), QLatin1String(c.sqlState.of(engine())));
        EXPECT_FALSE(first->Description().isEmpty());
    }
    // The connection is still usable afterwards.
    EXPECT_EQ(vb::CLng(db.scalar(QStringLiteral("SELECT 1"))), 1);
}

// The first transaction is rolled back whole. The second holds a nested one, whose rollback must
// take only the 3 with it and leave the outer 2 to be committed.
TEST_P(Recordsets, RolledBackChangesAreGoneAndCommittedOnesStay) {
    makeTable(QStringLiteral("rs_tx"), QStringLiteral("n INTEGER"));
    db.connection->BeginTrans();
    db.execute(QStringLiteral("INSERT INTO rs_tx (n) VALUES (1)"));
    db.connection->RollbackTrans();
    db.connection->BeginTrans();
    db.execute(QStringLiteral("INSERT INTO rs_tx (n) VALUES (2)"));
    db.connection->BeginTrans();
    db.execute(QStringLiteral("INSERT INTO rs_tx (n) VALUES (3)"));
    db.connection->RollbackTrans();
    db.connection->CommitTrans();
    // The sum tells which step went wrong: 3 would mean that the first rollback was lost, 5 that
    // the nested one was, and Null that the outer commit kept nothing.
    EXPECT_EQ(vb::CStr(db.scalar(QStringLiteral("SELECT SUM(n) FROM rs_tx"))), QStringLiteral("2"));
}

TEST_P(Recordsets, DefaultDatabaseSwitchesWhereTheEngineHasCatalogs) {
    // SQLite has no catalogs; PostgreSQL reaches one database a connection;
    // MariaDB switches with the connection open.
    const PerEngine<bool> switches{false, false, true};
    EXPECT_EQ(db.connection->DefaultDatabase(), db.database());
    db.connection->setDefaultDatabase(db.connection->DefaultDatabase()); // itself: no change
    try {
        // On MariaDB this switch has to succeed, so the server must already have a database of
        // this name; nothing here creates it. The other two engines must end in the catch.
        db.connection->setDefaultDatabase(QStringLiteral("corvane_other"));
        EXPECT_TRUE(switches.of(engine())) << "switched where the engine cannot";
        EXPECT_EQ(db.connection->DefaultDatabase(), QStringLiteral("corvane_other"));
    } catch (const vb::VbError &e) {
        EXPECT_FALSE(switches.of(engine())) << e.info().description.toStdString();
        EXPECT_TRUE(e.info().description.contains(QStringLiteral("Cannot switch to Database")));
    }
}

// A database chosen without waiting for the engine (a tree node of another
// database used) is switched to by the next call. One that does not exist,
// or that another session dropped since, fails that call with the words the
// tree gives and the engine's, and the connection stays where it was; a name
// of any characters reaches the engine as a name, never as SQL. Engines
// without databases to switch between refuse another one at once.
TEST_P(Recordsets, AChosenDatabaseIsSwitchedToByTheNextCall) {
    const PerEngine<bool> switches{false, false, true};
    makeTable(QStringLiteral("rs_home"), QStringLiteral("id INTEGER NOT NULL PRIMARY KEY"));
    db.execute(QStringLiteral("INSERT INTO rs_home (id) VALUES (1)"));
    const QString home = db.connection->DefaultDatabase();
    db.connection->useDatabase(home); // itself: nothing to do
    // An empty name leaves the current choice alone too.
    db.connection->useDatabase(QString());
    EXPECT_EQ(db.connection->DefaultDatabase(), home);
    const auto homeRows = [&] {
        return vb::CStr(db.scalar(QStringLiteral("SELECT COUNT(*) FROM rs_home")));
    };
    // One plain name that does not exist, then names that would end a quoted string or identifier
    // early in each of the quoting styles, then control characters. rs_home is the witness: had
    // one of them run as SQL, the table would be gone.
    const QString refused[] = {
        db.database() + QStringLiteral("_none"),
        QStringLiteral("x'; DROP TABLE rs_home; --"),
        QStringLiteral("x`; DROP TABLE rs_home; --"),
        QStringLiteral("x\"; DROP TABLE rs_home; --"),
        QStringLiteral("line\nbreak"),
        QStringLiteral("bell\a and\x01"),
    };
    for (const QString &name : refused) {
        SCOPED_TRACE(name.toStdString());
        QString description;
        // Engines that cannot switch fail in useDatabase itself, so there is no later call to look
        // at.
        if (!switches.of(engine())) {
            EXPECT_NE(errorOf([&] { db.connection->useDatabase(name); }, &description), 0);
            EXPECT_TRUE(description.contains(QStringLiteral("Cannot switch to Database")))
                << description.toStdString();
            EXPECT_EQ(db.connection->DefaultDatabase(), home);
            continue;
        }
        // Nothing fails yet on MariaDB: the name is only noted, and DefaultDatabase already
        // reports it although no such database exists.
        db.connection->useDatabase(name);
        EXPECT_EQ(db.connection->DefaultDatabase(), name);
        // The count is the first call after the choice, so it carries the switch and fails with
        // it.
        EXPECT_NE(errorOf([&] { (void)homeRows(); }, &description), 0);
        // The fixed sentence ends with a line break and the engine's own message follows, which is
        // why the whole text must be longer than this part.
        const QString words = QStringLiteral("Cannot switch to Database \"%1\".\r\n").arg(name);
        EXPECT_TRUE(description.startsWith(words)) << description.toStdString();
        EXPECT_GT(description.size(), words.size()) << "without the engine's words";
        ASSERT_GT(db.connection->Errors()->Count(), 0);
        EXPECT_EQ(db.connection->Errors()->Item(std::int32_t(0))->Description(), description);
        // The failed choice is dropped, not tried again: the name is back to home, and the next
        // count works and finds its one row.
        EXPECT_EQ(db.connection->DefaultDatabase(), home);
        EXPECT_EQ(homeRows(), QStringLiteral("1"));
    }
    EXPECT_EQ(homeRows(), QStringLiteral("1"));
    if (!switches.of(engine()))
        return;
    // A database whose name has quotes of both kinds: switched to as named.
    const QString odd = db.database() + QStringLiteral("_o'd\"d");
    // Backticks quote the name for MariaDB. The part added to it holds both other kinds of quote
    // but no backtick, so nothing has to be doubled.
    const QString quoted = QLatin1Char('`') + odd + QLatin1Char('`');
    db.execute(QStringLiteral("CREATE DATABASE ") + quoted);
    // Drops the database even when an assertion leaves the test early. IF EXISTS is needed because
    // the test itself drops it near the end. It stands after quoted, which it refers to, and so
    // runs before that is destroyed.
    const auto dropOdd =
        qScopeGuard([&] { db.tryExecute({QStringLiteral("DROP DATABASE IF EXISTS ") + quoted}); });
    // The table is made and filled by its qualified name, so the connection stays in home until
    // useDatabase below.
    db.execute(
        QStringLiteral("CREATE TABLE %1.rs_far (id INTEGER NOT NULL PRIMARY KEY)").arg(quoted));
    db.execute(QStringLiteral("INSERT INTO %1.rs_far (id) VALUES (7)").arg(quoted));
    db.connection->useDatabase(odd);
    // rs_far is named without its database and exists only in the odd one, so the 7 proves that
    // the switch came before the query.
    EXPECT_EQ(vb::CStr(db.scalar(QStringLiteral("SELECT id FROM rs_far"))), QStringLiteral("7"));
    // Asks the server where the session is; the next line asks the connection. Both must agree on
    // the name with its quotes.
    EXPECT_EQ(vb::CStr(db.scalar(QStringLiteral("SELECT DATABASE()"))), odd);
    EXPECT_EQ(db.connection->DefaultDatabase(), odd);
    // Back home; then the odd one chosen again and dropped by another
    // session before the next call.
    db.connection->useDatabase(home);
    // This call carries out the switch home. Without it the session would still be in the odd
    // database, and choosing that again would not be a new switch.
    EXPECT_EQ(homeRows(), QStringLiteral("1"));
    db.connection->useDatabase(odd);
    // The drop needs a session of its own: run on db.connection, it would itself be the next call
    // and carry out the pending switch.
    auto other = std::make_shared<Connection>();
    other->Open(db.connectionString());
    other->Execute(QStringLiteral("DROP DATABASE ") + quoted);
    QString description;
    EXPECT_NE(errorOf([&] { (void)homeRows(); }, &description), 0);
    EXPECT_TRUE(
        description.startsWith(QStringLiteral("Cannot switch to Database \"%1\".").arg(odd)))
        << description.toStdString();
    EXPECT_EQ(db.connection->DefaultDatabase(), home);
    EXPECT_EQ(homeRows(), QStringLiteral("1"));
}

// Follows one open keyset recordset while a second connection changes and deletes rows beneath it.
TEST_P(Recordsets, ChangesFromAnotherConnectionAreReadByKeyAndConflictsAreRefused) {
    makeTable(QStringLiteral("rs_shared"),
              QStringLiteral("id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(20)"));
    for (int i = 1; i <= 3; ++i)
        db.execute(QStringLiteral("INSERT INTO rs_shared (id, name) VALUES (?, ?)"),
                   {V(std::int32_t(i)), V(QStringLiteral("n%1").arg(i))});
    RecordsetPtr rs = Recordset::create();
    rs->Open(V(QStringLiteral("rs_shared")), V(db.connection), adOpenKeyset, adLockOptimistic,
             adCmdTable);
    // All three rows are in the recordset before the other connection touches them; the later
    // steps depend on that order.
    ASSERT_EQ(rs->RecordCount(), 3);

    // Another connection to the same database changes row 2 and deletes row 3.
    auto other = std::make_shared<Connection>();
    other->Open(db.connectionString());
    other->Execute(QStringLiteral("UPDATE rs_shared SET name = ? WHERE id = 2"),
                   {V(QStringLiteral("changed"))});
    other->Execute(QStringLiteral("DELETE FROM rs_shared WHERE id = 3"));

    rs->Find(QStringLiteral("id = 2"));
    ASSERT_FALSE(rs->EOF_());
    // UnderlyingValue gives what the database holds now, so the other connection's text shows
    // before any Resync; Resync then brings it into Value.
    EXPECT_EQ(vb::CStr(rs->Fields()->Item(V(QStringLiteral("name")))->UnderlyingValue()),
              QStringLiteral("changed"));
    rs->Resync(adAffectCurrent);
    EXPECT_EQ(vb::CStr(rs->Fields()->Item(V(QStringLiteral("name")))->Value()),
              QStringLiteral("changed"));

    // The deleted row is not found again.
    rs->MoveFirst();
    // Row 3 was counted when the recordset was opened, yet the search passes over it and runs to
    // the end.
    rs->Find(QStringLiteral("id = 3"));
    EXPECT_TRUE(rs->EOF_());

    // A row deleted after it was read cannot be changed; nothing else changes.
    rs->MoveFirst();
    // The recordset already stands on row 1, so the delete hits a record that has been read and is
    // about to be edited.
    other->Execute(QStringLiteral("DELETE FROM rs_shared WHERE id = 1"));
    // Setting the value and saving it stand in one block, since the refusal may come from either.
    EXPECT_THROW(
        {
            rs->Fields()->Item(V(QStringLiteral("name")))->setValue(V(QStringLiteral("late")));
            rs->Update();
        },
        vb::VbError);
    // A refused save can leave the edit pending, and it is given up here before going on.
    if (rs->EditMode() != adEditNone)
        rs->CancelUpdate();
    EXPECT_EQ(vb::CStr(db.scalar(QStringLiteral("SELECT name FROM rs_shared WHERE id = 2"))),
              QStringLiteral("changed"));
    // Rows 1 and 3 were deleted by the other connection. A count of 2 would mean that the late
    // save had put row 1 back.
    EXPECT_EQ(vb::CLng(db.scalar(QStringLiteral("SELECT COUNT(*) FROM rs_shared"))), 1);
    other->Close();
}

TEST_P(Recordsets, ATableWithoutAKeyIsUpdatableOnlyWhereTheEngineHasRowIds) {
    // SQLite addresses rows by their row id; the servers have nothing to
    // find a row of a table without a key by.
    const PerEngine<bool> updatable{true, false, false};
    makeTable(QStringLiteral("rs_nokey"), QStringLiteral("name VARCHAR(10)"));
    db.execute(QStringLiteral("INSERT INTO rs_nokey (name) VALUES ('a')"));
    RecordsetPtr rs = Recordset::create();
    rs->Open(V(QStringLiteral("rs_nokey")), V(db.connection), adOpenKeyset, adLockOptimistic,
             adCmdTable);
    // The recordset opens on every engine even though an updatable one was asked for; Supports is
    // how a caller learns whether it can save.
    EXPECT_EQ(rs->Supports(adUpdate), updatable.of(engine()));
    ASSERT_FALSE(rs->EOF_());
    EXPECT_EQ(vb::CStr(rs->Fields()->Item(V(std::int32_t(0)))->Value()), QStringLiteral("a"));
    // Reading works everywhere, but on the servers an attempt to change the row must raise an
    // error and leave the a in place, not be dropped in silence.
    if (!updatable.of(engine())) {
        EXPECT_THROW(
            {
                rs->Fields()->Item(V(std::int32_t(0)))->setValue(V(QStringLiteral("b")));
                rs->Update();
            },
            vb::VbError);
        EXPECT_EQ(vb::CStr(db.scalar(QStringLiteral("SELECT name FROM rs_nokey"))),
                  QStringLiteral("a"));
    }
}

// Runs every TEST_P above once for each entry of engines and names the runs with engineName. The
// parameterised bodies do not run without it.
INSTANTIATE_TEST_SUITE_P(Engines, Recordsets, testing::ValuesIn(engines), engineName);

} // namespace
