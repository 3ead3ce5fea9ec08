// A folder of text files that other programs change while it is open, and
// statements a folder of text files can and cannot carry out: a file
// emptied by another program takes its header again with the first row, a
// folder or file replaced under the connection is found as a replaced
// database file is, a file of two bytes a character is read and written in
// its own form, and what SQL would make that no file can keep is refused
// with the reason instead of vanishing with the connection.
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tests/platform/ado/textfiles/textfolderfixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>

using namespace ado;

namespace {

class TextFolderChanges : public textfoldertest::TextFolderFixture {
protected:
    static RecordsetPtr openTable(const ConnectionPtr &c, const QString &table) {
        auto rs = Recordset::create();
        rs->Open(QStringLiteral("SELECT * FROM [%1]").arg(table), c, adOpenKeyset,
                 adLockOptimistic);
        return rs;
    }
    // A record typed into an open recordset and saved, as a table window
    // saves one.
    static void addRecord(const RecordsetPtr &rs, const vb::Variant &id, const QString &name,
                          const vb::Variant &qty) {
        rs->AddNew();
        rs->Fields()->Item(0)->setValue(id);
        rs->Fields()->Item(1)->setValue(name);
        rs->Fields()->Item(2)->setValue(qty);
        rs->Update();
    }
    static QStringList names(const RecordsetPtr &rs) {
        QStringList out;
        for (int i = 0; i < rs->Fields()->Count(); ++i)
            out << rs->Fields()->Item(i)->Name();
        return out;
    }
    QStringList tablesOf(const ConnectionPtr &c) {
        QStringList names;
        for (RecordsetPtr rs = c->OpenSchema(adSchemaTables); !rs->EOF_(); rs->MoveNext())
            names << vb::CStr(rs->Fields()->Item(QStringLiteral("TABLE_NAME"))->Value());
        names.sort();
        return names;
    }
};

// Another program empties a file with a header row while its table is
// open: the next row saved comes after the header, in the line ends the
// file had, and the file opened again has its columns and the row. So for
// the mark of a file of two bytes a character.
TEST_F(TextFolderChanges, ARowAddedToAFileAnotherProgramEmptiedGetsTheHeaderFirst) {
    const QByteArray ini = "[orders.csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\n"
                           "Col1=Id Long\r\nCol2=Name Text Width 50\r\nCol3=Qty Long\r\n";
    struct Case {
        const char *what;
        QByteArray before;
        QByteArray schemaIni;
        QByteArray after;
    };
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    const QByteArray utf16After = QByteArray("\xFF\xFE", 2) + utf16(u"Id,Name,Qty\r\n1,x,2\r\n");
    const Case cases[] = {
        {"CRLF with its section", "Id,Name,Qty\r\n7,a,1\r\n8,b,2\r\n", ini,
         "Id,Name,Qty\r\n1,x,2\r\n"},
        {"LF with its section", "Id,Name,Qty\n7,a,1\n", ini, "Id,Name,Qty\n1,x,2\n"},
        {"UTF-16 with its mark", QByteArray("\xFF\xFE", 2) + utf16(u"Id,Name,Qty\r\n7,a,1\r\n"),
         ini, utf16After},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeTable(QStringLiteral("orders.csv"), c.before, c.schemaIni);
        auto connection = connect();
        auto rs = openTable(connection, QStringLiteral("orders#csv"));
        ASSERT_EQ(rs->RecordCount(), c.before.count('\n') - 1);
        write(QStringLiteral("orders.csv"), QByteArray());
        rs->Requery();
        EXPECT_EQ(rs->RecordCount(), 0);
        addRecord(rs, std::int32_t(1), QStringLiteral("x"), std::int32_t(2));
        EXPECT_EQ(read(QStringLiteral("orders.csv")), c.after);
        auto again = openTable(connect(), QStringLiteral("orders#csv"));
        EXPECT_EQ(names(again), (QStringList{"Id", "Name", "Qty"}));
        EXPECT_EQ(rows(connect(), QStringLiteral("SELECT * FROM [orders#csv]")),
                  QStringList{QStringLiteral("1|x|2")});
        rs->Close();
        connection->Close();
    }
}

// A file of two bytes a character, marked so at its start, is read as text
// (not refused as a statement the engine cannot read), and a row added
// goes in its own form.
TEST_F(TextFolderChanges, AFileOfTwoBytesACharacterIsReadAndWrittenInItsForm) {
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    const QByteArray before = QByteArray("\xFF\xFE", 2) + utf16(u"Id,Name\r\n1,Mäder\r\n");
    write(QStringLiteral("people.csv"), before);
    auto c = connect();
    EXPECT_EQ(rows(c, QStringLiteral("SELECT * FROM [people#csv]")),
              QStringList{QStringLiteral("1|Mäder")});
    c->Execute(QStringLiteral("INSERT INTO [people#csv] VALUES (2, 'Škoda')"));
    EXPECT_EQ(read(QStringLiteral("people.csv")), before + utf16(u"2,Škoda\r\n"));
    EXPECT_EQ(rows(connect(), QStringLiteral("SELECT * FROM [people#csv] ORDER BY Id")),
              (QStringList{QStringLiteral("1|Mäder"), QStringLiteral("2|Škoda")}));
}

// The folder moved away and another put at its path, or deleted, while a
// table of it is open: the row saved is refused and reaches no file, the
// connection counts as lost with the folder as its file, and the rows read
// stay. Made again, the connection reads the folder there now, and the row
// goes to its file.
TEST_F(TextFolderChanges, AFolderReplacedUnderTheConnectionTakesNoRowUntilOpenedAgain) {
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted" : "replaced");
        QTemporaryDir outer;
        const QString folder = outer.filePath(QStringLiteral("tx6"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(testsupport::writeFileBytes(folder + QStringLiteral("/orders.csv"),
                                                "Id,Name,Qty\n1,a,1\n2,b,1\n3,c,1\n"));
        auto c = std::make_shared<Connection>();
        c->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1/\";Extended Properties=Text")
                    .arg(folder));
        auto rs = openTable(c, QStringLiteral("orders#csv"));
        ASSERT_EQ(rs->RecordCount(), 3);
        const QString old = outer.filePath(QStringLiteral("tx6.old"));
        ASSERT_TRUE(QDir().rename(folder, old));
        if (!deleted) {
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(testsupport::writeFileBytes(folder + QStringLiteral("/orders.csv"),
                                                    "Id,Name,Qty\n8,y,1\n9,z,1\n"));
        }
        const QString why = failureOf(
            [&] { addRecord(rs, std::int32_t(4), QStringLiteral("d"), std::int32_t(1)); });
        EXPECT_TRUE(why.contains(deleted ? QLatin1String("was deleted since it was read")
                                         : QLatin1String("was moved or replaced since it was "
                                                         "read")))
            << why.toStdString();
        EXPECT_TRUE(c->IsLost());
        EXPECT_EQ(c->LostFile(), folder + u'/');
        EXPECT_EQ(testsupport::fileBytes(old + QStringLiteral("/orders.csv")),
                  QByteArray("Id,Name,Qty\n1,a,1\n2,b,1\n3,c,1\n"));
        EXPECT_EQ(rows(c, QStringLiteral("SELECT count(*) FROM [orders#csv]")),
                  QStringList{QStringLiteral("3")})
            << "the rows as they were read";
        rs->CancelUpdate();
        if (deleted) {
            EXPECT_FALSE(QFileInfo::exists(folder));
            EXPECT_FALSE(failureOf([&] { c->Reconnect(); }).isEmpty());
            continue;
        }
        EXPECT_EQ(testsupport::fileBytes(folder + QStringLiteral("/orders.csv")),
                  QByteArray("Id,Name,Qty\n8,y,1\n9,z,1\n"));
        c->Reconnect();
        EXPECT_FALSE(c->IsLost());
        rs->Requery();
        EXPECT_EQ(rs->RecordCount(), 2);
        addRecord(rs, std::int32_t(4), QStringLiteral("d"), std::int32_t(1));
        EXPECT_EQ(testsupport::fileBytes(folder + QStringLiteral("/orders.csv")),
                  QByteArray("Id,Name,Qty\n8,y,1\n9,z,1\n4,d,1\n"));
    }
}

// A file put in the place of the one a table was read from (or removed)
// while the table is open takes no row meant for the one read: the save is
// refused, the connection counts as lost with that file, and the file
// there is left alone.
TEST_F(TextFolderChanges, AFileReplacedUnderAnOpenTableTakesNoRowOfIt) {
    write(QStringLiteral("orders.csv"), "Id,Name,Qty\n1,a,1\n");
    auto c = connect();
    auto rs = openTable(c, QStringLiteral("orders#csv"));
    ASSERT_TRUE(
        QFile::rename(path(QStringLiteral("orders.csv")), path(QStringLiteral("orders.old"))));
    write(QStringLiteral("orders.csv"), "Id,Name,Qty\n8,y,1\n");
    const QString why =
        failureOf([&] { addRecord(rs, std::int32_t(4), QStringLiteral("d"), std::int32_t(1)); });
    EXPECT_TRUE(why.contains(QLatin1String("was moved or replaced"))) << why.toStdString();
    EXPECT_TRUE(c->IsLost());
    EXPECT_EQ(c->LostFile(), path(QStringLiteral("orders.csv")));
    EXPECT_EQ(read(QStringLiteral("orders.csv")), QByteArray("Id,Name,Qty\n8,y,1\n"));
    EXPECT_EQ(read(QStringLiteral("orders.old")), QByteArray("Id,Name,Qty\n1,a,1\n"));
    rs->CancelUpdate();
    c->Reconnect();
    EXPECT_FALSE(c->IsLost());
    rs->Requery();
    addRecord(rs, std::int32_t(4), QStringLiteral("d"), std::int32_t(1));
    EXPECT_EQ(read(QStringLiteral("orders.csv")), QByteArray("Id,Name,Qty\n8,y,1\n4,d,1\n"));
}

// Statements typed as a user types them, run as a recordset is opened (as
// the SQL window runs them) and as a command: a table named after a file
// becomes that file with its section, its rows go to it; what no file can
// keep is refused with the reason and leaves the folder as it was.
TEST_F(TextFolderChanges, StatementsAreCarriedOutOrRefusedWithTheReason) {
    struct Case {
        const char *sql;
        const char *refusal; // nullptr: carried out
    };
    const Case cases[] = {
        {"CREATE TABLE t5 (a INTEGER, b TEXT)", "named after its file"},
        {"CREATE TABLE [t3.csv] (a INTEGER)", "named after its file"},
        {"CREATE TABLE \"t4#csv\" (a INTEGER, b TEXT)", nullptr},
        {"INSERT INTO \"t4#csv\" VALUES (1, 'kept?')", nullptr},
        {"INSERT INTO newt2 VALUES (1, 'kept?')", "no such table"},
        {"CREATE VIEW v AS SELECT * FROM [t4#csv]", "A view cannot be kept"},
        {"CREATE INDEX i ON [t4#csv] (a)", "An index cannot be kept"},
        {"CREATE TRIGGER g AFTER INSERT ON [t4#csv] BEGIN SELECT 1; END",
         "A trigger cannot be kept"},
        {"ALTER TABLE [t4#csv] ADD COLUMN c TEXT", "ALTER TABLE cannot be kept"},
        {"ALTER TABLE [t4#csv] RENAME TO [t6#csv]", "ALTER TABLE cannot be kept"},
        {"ATTACH DATABASE ':memory:' AS other", "ATTACH and DETACH cannot be kept"},
    };
    for (const bool asRecordset : {true, false}) {
        SCOPED_TRACE(asRecordset ? "opened as a recordset" : "run as a command");
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        write(QStringLiteral("Schema.ini"), "[other.csv]\r\nColNameHeader=True\r\n");
        auto c = connect();
        for (const Case &k : cases) {
            SCOPED_TRACE(k.sql);
            const QByteArray ini = read(QStringLiteral("Schema.ini"));
            const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
            const QString why = failureOf([&] {
                if (asRecordset) {
                    auto rs = Recordset::create();
                    rs->Open(QString::fromUtf8(k.sql), c);
                } else {
                    c->Execute(QString::fromUtf8(k.sql));
                }
            });
            if (k.refusal) {
                EXPECT_TRUE(why.contains(QLatin1String(k.refusal))) << why.toStdString();
                EXPECT_EQ(read(QStringLiteral("Schema.ini")), ini);
                EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), files);
            } else {
                EXPECT_EQ(why, QString());
            }
        }
        EXPECT_EQ(tablesOf(c), QStringList{QStringLiteral("t4#csv")});
        EXPECT_EQ(read(QStringLiteral("t4.csv")), QByteArray("a,b\n1,kept?\n"));
        EXPECT_TRUE(read(QStringLiteral("Schema.ini")).contains("[t4.csv]"));
        c->Close();
        auto again = connect();
        EXPECT_EQ(tablesOf(again), QStringList{QStringLiteral("t4#csv")});
        EXPECT_EQ(rows(again, QStringLiteral("SELECT * FROM [t4#csv]")),
                  QStringList{QStringLiteral("1|kept?")});
    }
}

} // namespace
