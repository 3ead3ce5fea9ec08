/*
 * Checks a connection through its whole life: opening, reporting its properties, running
 * statements, nesting transactions, failing and closing. Most tests make a fresh sample database,
 * act through the connection and then read the file separately to see what was really stored.
 * Failures are examined from two sides, as the error raised to the caller and as the entry left in
 * Errors. The connection string parser and the choice of provider are tested here too, since Open
 * depends on both.
 */
#include "adotestdb.h"

#include "platform/ado/connectionstring.h"
#include "platform/ado/recordset.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace ado;
using namespace adotest;
using vb::Variant;

TEST(AdoConnection, OpensAndReportsItself) {
    ShopDb db;
    auto c = std::make_shared<Connection>();
    EXPECT_EQ(c->State(), adStateClosed);
    // The string names no provider. The connection fills in SQLite and puts it in front when it
    // reports the string back.
    c->Open(QStringLiteral("Data Source=%1").arg(db.path));
    EXPECT_EQ(c->State(), adStateOpen);
    EXPECT_EQ(c->Provider(), QStringLiteral("SQLite")) << "the embedded default";
    EXPECT_TRUE(c->ConnectionString().startsWith(QStringLiteral("Provider=SQLite;Data Source=")));
    // The mode is masked because only the two access bits matter here; other bits may be set.
    EXPECT_EQ(c->Mode() & adModeReadWrite, adModeReadWrite);

    struct Case {
        const char *name;
        Variant value;
    } cases[] = {
        {"DBMS Name", Variant("SQLite")},
        {"DBMS Version", Variant(QString::fromLatin1(sqlite3_libversion()))},
        {"Data Source", Variant(db.path)},
        {"Identifier Case Sensitivity", Variant(std::int32_t(8))},
        {"Jet OLEDB:Engine Type", Variant(std::int32_t(5))},
        {"Read-Only Data Source", Variant(false)},
        {"Schema Usage", Variant(std::int32_t(0))},
        {"Driver Name", Variant("")},
    };
    for (const Case &k : cases)
        EXPECT_EQ(c->Properties()->Item(QString::fromLatin1(k.name))->Value(), k.value) << k.name;
    EXPECT_EQ(c->Properties()->Item("jet oledb:engine type")->Value(), Variant(std::int32_t(5)))
        << "property names ignore case";
    // An unknown name is an error, not an empty value.
    EXPECT_EQ(errorOf([&] { c->Properties()->Item("No Such Property"); }), adErrItemNotFound);
    // A connection that is open must be closed before it can be opened again. After Close, running
    // a statement is refused as well.
    EXPECT_EQ(errorOf([&] { c->Open(connectionString(db.path)); }), adErrObjectOpen);
    c->Close();
    EXPECT_EQ(c->State(), adStateClosed);
    EXPECT_EQ(errorOf([&] { c->Execute("SELECT 1"); }), adErrInvalidConnection);
}

// Runs the cases one after another on the same database, so their order counts: the notes begin
// with two rows, gain one, lose none and then gain two, which makes the 5 checked below.
TEST(AdoConnection, ExecuteCountsChangedRowsAndBindsValues) {
    ShopDb db;
    auto c = open(db.path);
    // A count of 0 says that a change matched no row, while -1 says that the statement does not
    // count rows at all, as with CREATE TABLE. Two statements in one text share the parameter list
    // in order, "a" for the first and "b" for the second, and their counts are added up.
    struct Case {
        const char *sql;
        std::vector<Variant> parameters;
        std::int32_t affected;
    } cases[] = {
        {"UPDATE people SET city = 'Bergen' WHERE city = 'Oslo'", {}, 2},
        {"INSERT INTO notes VALUES ('third')", {}, 1},
        {"DELETE FROM notes WHERE body = 'nothing'", {}, 0},
        {"CREATE TABLE extra (x INTEGER)", {}, -1},
        {"UPDATE people SET city = ? WHERE id = ?",
         {Variant("x'); DROP TABLE people; --"), Variant(2)},
         1},
        {"INSERT INTO notes VALUES (?); INSERT INTO notes VALUES (?)",
         {Variant("a"), Variant("b")},
         2},
    };
    for (const Case &k : cases) {
        // Starts at a number that no case expects, so a call that leaves the count unwritten fails
        // the check.
        std::int32_t affected = 99;
        c->Execute(QString::fromLatin1(k.sql), k.parameters, &affected);
        EXPECT_EQ(affected, k.affected) << k.sql;
    }
    EXPECT_EQ(scalar(db.path, "SELECT city FROM people WHERE id = 2"),
              QStringLiteral("x'); DROP TABLE people; --"))
        << "values are bound, never pasted";
    EXPECT_EQ(scalar(db.path, "SELECT count(*) FROM notes"), QStringLiteral("5"));

    RecordsetPtr rs = c->Execute("SELECT id, name FROM people ORDER BY id");
    ASSERT_EQ(rs->State(), adStateOpen);
    EXPECT_EQ(rs->CursorType(), adOpenForwardOnly);
    EXPECT_EQ(rs->RecordCount(), -1) << "unknown on a forward-only cursor";
    EXPECT_EQ(rs->Fields()->Item("name")->Value(), Variant("Ann"));
    // The setting is picked up by recordsets the connection makes from here on. Rows held on the
    // client can be counted, so the cursor becomes static and RecordCount is 5 instead of -1.
    c->setCursorLocation(adUseClient);
    RecordsetPtr client = c->Execute("SELECT id FROM people");
    EXPECT_EQ(client->CursorType(), adOpenStatic);
    EXPECT_EQ(client->RecordCount(), 5) << "a client-side connection gives counted rows";
    // The condition 0 is false for each row: nothing is deleted, and the closed recordset shows
    // that the statement gave no rows.
    RecordsetPtr none = c->Execute("DELETE FROM notes WHERE 0");
    EXPECT_EQ(none->State(), adStateClosed);
}

// BeginTrans returns the depth it has reached. A rollback undoes only the innermost level, and the
// outer commit then writes what is left.
TEST(AdoConnection, TransactionsNestAndRollBack) {
    ShopDb db;
    auto c = open(db.path);
    EXPECT_EQ(c->BeginTrans(), 1);
    c->Execute("UPDATE people SET city = 'A' WHERE id = 1");
    EXPECT_EQ(c->BeginTrans(), 2);
    c->Execute("UPDATE people SET city = 'B' WHERE id = 2");
    // Undoes the change to id 2 alone. The change to id 1 belongs to the outer level and is kept
    // by the CommitTrans that follows.
    c->RollbackTrans();
    c->CommitTrans();
    EXPECT_EQ(scalar(db.path, "SELECT city FROM people WHERE id = 1"), QStringLiteral("A"));
    EXPECT_EQ(scalar(db.path, "SELECT city FROM people WHERE id = 2"), QStringLiteral("Rome"));
    c->BeginTrans();
    c->Execute("DELETE FROM orders");
    c->RollbackTrans();
    EXPECT_EQ(scalar(db.path, "SELECT count(*) FROM orders"), QStringLiteral("3"));
    // Both levels and the later transaction are finished by now, so there is nothing left to
    // commit, and the refusal leaves one entry in Errors.
    EXPECT_EQ(errorOf([&] { c->CommitTrans(); }), hr::XACT_E_NOTRANSACTION);
    EXPECT_EQ(c->Errors()->Count(), 1);
}

// Every bad input reaches the caller as an error with the engine's text, is
// kept in Errors, and leaves the database as it was.
TEST(AdoConnection, BadInputGivesClearErrorsAndLosesNothing) {
    ShopDb db;
    const QString garbage = db.dir.filePath("garbage.db");
    {
        // The inner block closes the file at its end, so the bytes are on disk before a connection
        // looks at them.
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    const QString unreadable = db.dir.filePath("unreadable.db");
    QFile::copy(db.path, unreadable);
    // Takes away all permissions, which makes a file that exists but can't be read. The next copy
    // keeps read permission only and serves as the read-only database further down.
    QFile::setPermissions(unreadable, QFileDevice::Permissions());
    const QString readOnly = db.dir.filePath("readonly.db");
    QFile::copy(db.path, readOnly);
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup);

    // Each case gives the raised error, a piece of its text and the engine's own code. The native
    // code is 0 for the unknown provider, since the engine is never reached.
    struct OpenCase {
        const char *what;
        QString connection;
        std::int32_t error;
        const char *text;
        std::int32_t native;
    } opens[] = {
        {"missing file", connectionString(db.dir.filePath("missing.db")), hr::E_FAIL,
         "unable to open database file", SQLITE_CANTOPEN},
        {"a folder", connectionString(db.dir.path()), hr::E_FAIL, "unable to open database file",
         SQLITE_CANTOPEN},
        {"not a database", connectionString(garbage), hr::E_FAIL, "file is not a database",
         SQLITE_NOTADB},
        {"unreadable file", connectionString(unreadable), hr::E_FAIL, "not readable",
         SQLITE_CANTOPEN},
        {"no data source", QStringLiteral("Provider=SQLite"), hr::E_FAIL, "Data Source",
         SQLITE_CANTOPEN},
        {"unknown provider", QStringLiteral("Provider=Nowhere.1;Data Source=x"),
         adErrProviderNotFound, "Provider cannot be found", 0},
    };
    // Taken before the attempts, to show that a failed open doesn't change the file it was pointed
    // at.
    const QByteArray garbageHash = fileHash(garbage);
    for (const OpenCase &k : opens) {
        // A new connection for each case keeps the Errors of one from being counted in the next.
        auto c = std::make_shared<Connection>();
        QString text;
        EXPECT_EQ(errorOf([&] { c->Open(k.connection); }, &text), k.error) << k.what;
        EXPECT_TRUE(text.contains(QLatin1String(k.text))) << k.what << ": " << text.toStdString();
        EXPECT_EQ(c->State(), adStateClosed) << k.what;
        // Stops the test if the entry is missing, because the lines below read the first one.
        ASSERT_EQ(c->Errors()->Count(), 1) << k.what;
        EXPECT_EQ(c->Errors()->Item(0)->Number(), k.error) << k.what;
        EXPECT_EQ(c->Errors()->Item(0)->NativeError(), k.native) << k.what;
        EXPECT_EQ(c->Errors()->Item(0)->Description(), text) << k.what;
    }
    EXPECT_FALSE(QFile::exists(db.dir.filePath("missing.db"))) << "opening creates nothing";
    EXPECT_EQ(fileHash(garbage), garbageHash);

    // Statements refused on an open database.
    const QByteArray before = fileHash(db.path);
    // A second connection made directly with SQLite, idle for now. It takes the write lock after
    // the table of statements has run.
    sqlite3 *holder = nullptr;
    sqlite3_open(db.path.toUtf8().constData(), &holder);
    // The short timeout keeps the wait on the locked database to 50 milliseconds.
    auto c = open(db.path, QStringLiteral(";Busy Timeout=50"));
    auto ro = open(readOnly);
    // The file itself is writable here; only the requested mode forbids changes. The connection
    // named ro is the opposite case, where no mode is asked for and the file's permissions decide.
    auto asked = std::make_shared<Connection>();
    asked->setMode(adModeRead);
    asked->Open(connectionString(db.path));
    EXPECT_EQ(ro->Mode(), adModeRead) << "a read-only file opens for reading";
    EXPECT_EQ(ro->Properties()->Item("Read-Only Data Source")->Value(), Variant(true));
    EXPECT_EQ(asked->Mode(), adModeRead);

    // The connection is part of the case, because the same kind of statement is refused for
    // different reasons on different connections. The SQL state sorts the errors by class: 42000
    // for statements that can't be prepared, 23000 for broken constraints.
    struct StatementCase {
        const char *what;
        ConnectionPtr connection;
        const char *sql;
        std::int32_t error;
        const char *text;
        const char *sqlState;
    } statements[] = {
        {"syntax error", c, "SELEKT * FROM people", hr::DB_E_ERRORSINCOMMAND, "syntax error",
         "42000"},
        {"unknown table", c, "SELECT * FROM nowhere", hr::DB_E_ERRORSINCOMMAND, "no such table",
         "42000"},
        {"duplicate key", c, "INSERT INTO people (id, name) VALUES (1, 'Zed')",
         hr::DB_E_INTEGRITYVIOLATION, "UNIQUE constraint failed", "23000"},
        {"missing parent", c, "INSERT INTO orders VALUES (42, 1, 1, NULL)",
         hr::DB_E_INTEGRITYVIOLATION, "FOREIGN KEY constraint failed", "23000"},
        {"read-only file", ro, "UPDATE people SET city = 'X'", hr::E_FAIL,
         "attempt to write a readonly database", "25006"},
        {"read-only mode", asked, "DELETE FROM people", hr::E_FAIL,
         "attempt to write a readonly database", "25006"},
        {"missing parameter", c, "UPDATE people SET city = ? WHERE id = ?",
         hr::DB_E_PARAMNOTOPTIONAL, "No value given", "07002"},
    };
    for (const StatementCase &k : statements) {
        QString text;
        EXPECT_EQ(errorOf([&] { k.connection->Execute(QString::fromLatin1(k.sql)); }, &text),
                  k.error)
            << k.what;
        EXPECT_TRUE(text.contains(QLatin1String(k.text))) << k.what << ": " << text.toStdString();
        // Asks for at least one entry before the first is read.
        ASSERT_GE(k.connection->Errors()->Count(), 1) << k.what;
        EXPECT_EQ(k.connection->Errors()->Item(0)->SQLState(), QLatin1String(k.sqlState)) << k.what;
        EXPECT_EQ(k.connection->Errors()->Item(0)->Source(), QStringLiteral("SQLite")) << k.what;
    }

    // A database another connection is writing to: the wait is short and the
    // change is refused whole.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE; UPDATE notes SET body = 'held'", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    QString text;
    EXPECT_EQ(errorOf([&] { c->Execute("UPDATE people SET city = 'Locked'"); }, &text), hr::E_FAIL);
    EXPECT_EQ(text, QStringLiteral("database is locked"));
    // SQLite may give an extended result code, which keeps the primary code in its lowest byte.
    // The mask makes the comparison hold for either form.
    EXPECT_EQ(c->Errors()->Item(0)->NativeError() & 0xff, SQLITE_BUSY);
    // The held change has to be rolled back and the connection closed before the hash is taken, or
    // the notes would differ.
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);

    c->Close();
    ro->Close();
    asked->Close();
    EXPECT_EQ(fileHash(db.path), before) << "nothing of the refused statements was written";
    // Errors remain readable after Close and go away only when cleared here.
    c->Errors()->Clear();
    EXPECT_EQ(c->Errors()->Count(), 0);
}

// Parses a string, writes it out and parses the result again. The second round must change
// nothing, so a string that has been written once is stable.
TEST(AdoConnection, ConnectionStringsRoundTrip) {
    // A bare key and a key with an empty value give the same pair but are written differently: "B"
    // stays bare, while "A=" keeps its sign. Repeated keys are matched without case and merge into
    // one entry, where the first spelling stays and the last value wins, so "A=1;a" ends as a bare
    // "A". A value holding a semicolon is quoted again when written.
    struct Case {
        const char *text;
        const char *written; // what toString gives
        QList<QPair<QString, QString>> pairs;
    } cases[] = {
        {"Provider=SQLite;Data Source=a.db",
         "Provider=SQLite;Data Source=a.db",
         {{"Provider", "SQLite"}, {"Data Source", "a.db"}}},
        {"Provider=SQLite;Persist",
         "Provider=SQLite;Persist",
         {{"Provider", "SQLite"}, {"Persist", ""}}},
        {"Provider=SQLite;Persist;",
         "Provider=SQLite;Persist",
         {{"Provider", "SQLite"}, {"Persist", ""}}},
        {"Persist;Provider=SQLite",
         "Persist;Provider=SQLite",
         {{"Persist", ""}, {"Provider", "SQLite"}}},
        {"A;a", "A", {{"A", ""}}},
        {"A=1;a", "A", {{"A", ""}}},
        {"A=;B", "A=;B", {{"A", ""}, {"B", ""}}},
        {"PWD=\"x;y\";Trusted", "PWD=\"x;y\";Trusted", {{"PWD", "x;y"}, {"Trusted", ""}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const ConnectionString parsed(QString::fromUtf8(c.text));
        EXPECT_EQ(parsed.pairs(), c.pairs);
        EXPECT_EQ(parsed.toString(), QString::fromUtf8(c.written));
        const ConnectionString again(parsed.toString());
        EXPECT_EQ(again.pairs(), c.pairs);
        EXPECT_EQ(again.toString(), parsed.toString());
    }
    ConnectionString set(QStringLiteral("Provider=SQLite;Persist"));
    // Finds the bare key despite the different case, keeps its spelling and adds the equals sign
    // along with the value.
    set.set(QStringLiteral("persist"), QStringLiteral("1"));
    EXPECT_EQ(set.toString(), QStringLiteral("Provider=SQLite;Persist=1"));
}

TEST(AdoConnection, ProviderTakesOnlyTheNameOfAProvider) {
    ShopDb db;
    // Case and a version suffix don't matter for a known provider, and the name is reported back
    // just as it was given. Text with a semicolon is taken as one name and refused, so it can't
    // bring a second setting into the string.
    struct Case {
        const char *name;
        int error;
    } cases[] = {
        {"SQLite", 0},
        {"sqlite.1", 0},
        {"MSDASQL", 0},
        {"NoSuchProvider", adErrProviderNotFound},
        {"SQLite;Data Source=x", adErrProviderNotFound},
    };
    for (const Case &k : cases) {
        auto c = std::make_shared<Connection>();
        c->setConnectionString(connectionString(db.path));
        EXPECT_EQ(errorOf([&] { c->setProvider(QString::fromLatin1(k.name)); }), k.error) << k.name;
        EXPECT_EQ(c->Provider(), k.error ? QStringLiteral("SQLite") : QString::fromLatin1(k.name))
            << "a refused name leaves the provider before";
        // Only the refused names go on from here. Opening with the string set earlier shows that
        // the failed assignment did no harm to it.
        if (!k.error)
            continue;
        c->Open();
        EXPECT_EQ(c->State(), adStateOpen) << k.name;
    }
}
