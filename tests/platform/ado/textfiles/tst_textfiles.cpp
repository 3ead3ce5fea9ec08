// A folder of text files opened as a database: tables from files, layouts
// from schema.ini, appending rows, and files the layer cannot read.
#include "platform/ado/connection.h"
#include "platform/ado/error.h"
#include "platform/ado/recordset.h"
#include "platform/ado/textlayout.h"
#include "platform/vb/conversions.h"
#include "platform/vb/datetime.h"
#include "platform/vb/err.h"
#include "tests/support/filebytes.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

using namespace ado;
using vb::Variant;

namespace {

// Dates the same way under every locale.
QString isoText(vb::Date date) {
    const QDateTime t = vb::toQDateTime(date);
    return t.time() == QTime(0, 0) ? t.date().toString(Qt::ISODate)
                                   : t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

class TextFolder : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString path(const QString &name) const { return dir.filePath(name); }
    void write(const QString &name, const QByteArray &bytes) {
        ASSERT_TRUE(testsupport::writeFileBytes(path(name), bytes));
    }
    QByteArray read(const QString &name) const { return testsupport::fileBytes(path(name)); }
    ConnectionPtr connect(const QString &mode = {}) {
        auto c = std::make_shared<Connection>();
        c->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1/\";Extended Properties=Text%2")
                    .arg(dir.path(), mode.isEmpty() ? QString() : QStringLiteral(";Mode=") + mode));
        return c;
    }
    static RecordsetPtr open(const ConnectionPtr &c, const QString &source,
                             int lock = adLockOptimistic) {
        auto rs = Recordset::create();
        rs->Open(source, c, adOpenKeyset, lock);
        return rs;
    }
    // Every row as "value|value|..." with Null written as <null>.
    static QStringList rows(const RecordsetPtr &rs) {
        QStringList out;
        if (!(rs->BOF() && rs->EOF_()))
            rs->MoveFirst();
        while (!rs->EOF_()) {
            QStringList fields;
            for (int i = 0; i < rs->Fields()->Count(); ++i) {
                const Variant v = rs->Fields()->Item(i)->Value();
                fields << (v.isNull()                  ? QStringLiteral("<null>")
                           : v.varType() == vb::vbDate ? isoText(v.date())
                                                       : vb::CStr(v));
            }
            out << fields.join(QLatin1Char('|'));
            rs->MoveNext();
        }
        return out;
    }
    static QStringList names(const RecordsetPtr &rs) {
        QStringList out;
        for (int i = 0; i < rs->Fields()->Count(); ++i)
            out << rs->Fields()->Item(i)->Name();
        return out;
    }
};

TEST_F(TextFolder, ReadsQuotedFieldsWithDelimitersLineBreaksAndQuotes) {
    write("people.csv", "Id,Name,Note\r\n"
                        "1,\"Ribeiro, Ana\",\"said \"\"hi\"\"\"\r\n"
                        "2,Jonas Weber,\"two\r\nlines\"\r\n"
                        "3,Mia Lindqvist,\r\n");
    auto c = connect();
    auto rs = open(c, QStringLiteral("SELECT * FROM [people#csv]"));
    EXPECT_EQ(names(rs), (QStringList{"Id", "Name", "Note"}));
    EXPECT_EQ(rows(rs), (QStringList{"1|Ribeiro, Ana|said \"hi\"", "2|Jonas Weber|two\r\nlines",
                                     "3|Mia Lindqvist|<null>"}));
    EXPECT_EQ(rs->Fields()->Item("Id")->Type(), adInteger);
}

struct LayoutCase {
    const char *what = "";
    QByteArray file{};
    QByteArray schemaIni{}; // the section for data.txt, empty for none
    QStringList names{};
    QStringList rows{};
    std::vector<DataTypeEnum> types{};
};

void PrintTo(const LayoutCase &c, std::ostream *os) {
    *os << c.what;
}

class Layouts : public TextFolder, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Layouts, ReadAsTheSchemaIniSectionSays) {
    const LayoutCase &c = GetParam();
    write("data.txt", c.file);
    if (!c.schemaIni.isEmpty())
        write("schema.ini", "[data.txt]\r\n" + c.schemaIni);
    auto rs = open(connect(), QStringLiteral("SELECT * FROM [data#txt]"));
    EXPECT_EQ(names(rs), c.names);
    EXPECT_EQ(rows(rs), c.rows);
    for (size_t i = 0; i < c.types.size(); ++i)
        EXPECT_EQ(rs->Fields()->Item(int(i))->Type(), c.types[i]) << "column " << i;
}

INSTANTIATE_TEST_SUITE_P(
    TextFolder, Layouts,
    ::testing::Values(
        LayoutCase{.what = "GuessedTypes",
                   .file = "n,x,d,t\n1,1.5,2024-01-08,a\n22,-3,2024-02-29 10:30:00,b\n",
                   .names = {"n", "x", "d", "t"},
                   .rows = {"1|1.5|2024-01-08|a", "22|-3|2024-02-29 10:30:00|b"},
                   .types = {adInteger, adDouble, adDBTimeStamp, adVarWChar}},
        LayoutCase{.what = "TabsWithoutHeader",
                   .file = "a\tb\nc\td\n",
                   .schemaIni = "Format=TabDelimited\r\nColNameHeader=False\r\n",
                   .names = {"F1", "F2"},
                   .rows = {"a|b", "c|d"}},
        LayoutCase{.what = "CustomDelimiterAndDecimalComma",
                   .file = "Name;Price\nTea;4,50\n",
                   .schemaIni = "Format=Delimited(;)\r\nDecimalSymbol=,\r\n"
                                "Col1=Name Text Width 20\r\nCol2=Price Currency\r\n",
                   .names = {"Name", "Price"},
                   .rows = {"Tea|4.5"},
                   .types = {adVarWChar, adCurrency}},
        LayoutCase{.what = "FixedLength",
                   .file = "0001Apples    2.40\n0002Olives    3.60\n",
                   .schemaIni = "Format=FixedLength\r\nColNameHeader=False\r\n"
                                "Col1=Id Long Width 4\r\nCol2=\"Product name\" Text Width 10\r\n"
                                "Col3=Price Double Width 4\r\n",
                   .names = {"Id", "Product name", "Price"},
                   .rows = {"1|Apples|2.4", "2|Olives|3.6"}},
        LayoutCase{.what = "DatesByPatternAndFieldsThatDoNotRead",
                   .file = "d,n\n31.12.99,x\n01.02.03,7\n",
                   .schemaIni = "Col1=d Date(dd.mm.yy)\r\nCol2=n Long\r\n",
                   .names = {"d", "n"},
                   .rows = {"1999-12-31|<null>", "2003-02-01|7"}},
        LayoutCase{.what = "AnsiCharacterSet",
                   .file = "City\nG\xf6teborg\n",
                   .schemaIni = "CharacterSet=ANSI\r\n",
                   .names = {"City"},
                   .rows = {QString::fromUtf8("Göteborg")}}),
    [](const auto &info) { return std::string(info.param.what); });

TEST_F(TextFolder, EveryTextFileIsATableNamedWithAHashForItsDot) {
    write("orders.csv", "a\n1\n");
    write("notes.txt", "b\n2\n");
    write("readme.md", "not a table\n");
    auto c = connect();
    auto rs = c->OpenSchema(adSchemaTables);
    QStringList tables;
    while (!rs->EOF_()) {
        tables << vb::CStr(rs->Fields()->Item("TABLE_NAME")->Value());
        rs->MoveNext();
    }
    tables.sort();
    EXPECT_EQ(tables, (QStringList{"notes#txt", "orders#csv"}));
}

TEST_F(TextFolder, AddedRecordsAreAppendedToTheFileInItsOwnForm) {
    write("people.csv", "Id,Name,Since\r\n1,Ana,2021-03-14");
    auto c = connect();
    auto rs = open(c, QStringLiteral("SELECT * FROM [people#csv]"));
    rs->AddNew();
    rs->Fields()->Item("Id")->setValue(std::int32_t(2));
    rs->Fields()->Item("Name")->setValue(QStringLiteral("Weber, \"Jo\""));
    rs->Fields()->Item("Since")->setValue(vb::CDate(Variant(QStringLiteral("2020-11-02"))));
    rs->Update();
    // The last line had no line end: the new record still starts a line, and
    // the file's CR LF is kept.
    EXPECT_EQ(read("people.csv"), QByteArray("Id,Name,Since\r\n1,Ana,2021-03-14\r\n"
                                             "2,\"Weber, \"\"Jo\"\"\",2020-11-02\r\n"));
    auto again = open(connect(), QStringLiteral("SELECT * FROM [people#csv]"));
    EXPECT_EQ(rows(again), (QStringList{"1|Ana|2021-03-14", "2|Weber, \"Jo\"|2020-11-02"}));
}

TEST_F(TextFolder, RecordsCannotBeChangedOrDeletedInPlace) {
    write("people.csv", "Id,Name\n1,Ana\n");
    const QByteArray before = read("people.csv");
    auto c = connect();
    auto rs = open(c, QStringLiteral("SELECT * FROM [people#csv]"));
    EXPECT_FALSE(rs->Supports(adUpdate));
    EXPECT_FALSE(rs->Supports(adDelete));
    EXPECT_TRUE(rs->Supports(adAddNew));
    EXPECT_THROW(c->Execute(QStringLiteral("UPDATE [people#csv] SET Name = 'x'")), vb::VbError);
    EXPECT_THROW(c->Execute(QStringLiteral("DELETE FROM [people#csv]")), vb::VbError);
    EXPECT_EQ(read("people.csv"), before);
}

TEST_F(TextFolder, AReadOnlyConnectionWritesNothing) {
    write("people.csv", "Id,Name\n1,Ana\n");
    const QByteArray before = read("people.csv");
    auto c = connect(QStringLiteral("Read"));
    auto rs = open(c, QStringLiteral("SELECT * FROM [people#csv]"));
    EXPECT_FALSE(rs->Supports(adAddNew));
    EXPECT_THROW(c->Execute(QStringLiteral("INSERT INTO [people#csv] VALUES (2, 'Jo')")),
                 vb::VbError);
    EXPECT_EQ(read("people.csv"), before);
}

TEST_F(TextFolder, AChangedSchemaIniIsReadBeforeTheNextQuery) {
    write("data.txt", "1;2\n");
    auto c = connect();
    EXPECT_EQ(rows(open(c, QStringLiteral("SELECT * FROM [data#txt]"))),
              (QStringList{})); // the only line is the header
    // Make sure the new file time differs from the old one.
    QThread::msleep(20);
    write("schema.ini", "[data.txt]\nFormat=Delimited(;)\nColNameHeader=False\n"
                        "Col1=a Long\nCol2=b Text\n");
    auto rs = open(c, QStringLiteral("SELECT * FROM [data#txt]"));
    EXPECT_EQ(names(rs), (QStringList{"a", "b"}));
    EXPECT_EQ(rows(rs), (QStringList{"1|2"}));
}

TEST_F(TextFolder, CreateTableMakesAFileWithItsSectionAndDropTableRemovesThem) {
    auto c = connect();
    c->Execute(QStringLiteral("CREATE TABLE [stock#csv] (Item VARCHAR(30), Qty INTEGER)"));
    EXPECT_EQ(read("stock.csv"), QByteArray("Item,Qty\n"));
    const QByteArray ini = read("Schema.ini");
    EXPECT_TRUE(ini.contains("[stock.csv]"));
    EXPECT_TRUE(ini.contains("Col1=\"Item\" Text Width 30"));
    EXPECT_TRUE(ini.contains("Col2=\"Qty\" Long"));
    c->Execute(QStringLiteral("INSERT INTO [stock#csv] VALUES ('tea', 4)"));
    EXPECT_EQ(read("stock.csv"), QByteArray("Item,Qty\ntea,4\n"));
    EXPECT_EQ(rows(open(connect(), QStringLiteral("SELECT * FROM [stock#csv]"))),
              (QStringList{"tea|4"}));
    c->Execute(QStringLiteral("DROP TABLE [stock#csv]"));
    EXPECT_FALSE(QFile::exists(path("stock.csv")));
    EXPECT_FALSE(read("Schema.ini").contains("[stock.csv]"));
}

TEST_F(TextFolder, AColumnKeyThatCannotBeReadFailsOnlyItsTable) {
    write("bad.txt", "1\n");
    write("good.txt", "a\nx\n");
    write("schema.ini", "[bad.txt]\nCol1=Id Long Width\n");
    auto c = connect();
    try {
        open(c, QStringLiteral("SELECT * FROM [bad#txt]"));
        FAIL() << "a broken layout opened";
    } catch (const vb::VbError &e) {
        EXPECT_TRUE(e.description().contains(QLatin1String("Col1"))) << e.what();
    }
    EXPECT_EQ(rows(open(c, QStringLiteral("SELECT * FROM [good#txt]"))), (QStringList{"x"}));
}

TEST_F(TextFolder, AFolderThatIsNoFolderIsRefusedWithItsPath) {
    auto c = std::make_shared<Connection>();
    const QString missing = dir.filePath(QStringLiteral("nowhere"));
    try {
        c->Open(
            QStringLiteral("Provider=SQLite;Data Source=%1;Extended Properties=Text").arg(missing));
        FAIL() << "a missing folder opened";
    } catch (const vb::VbError &e) {
        EXPECT_TRUE(e.description().contains(missing)) << e.what();
    }
}

TEST_F(TextFolder, BinaryGarbageReadsAsTextWithoutFailing) {
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 37 + 11) % 256));
    write("junk.txt", garbage);
    auto rs = open(connect(), QStringLiteral("SELECT count(*) FROM [junk#txt]"));
    EXPECT_FALSE(rs->EOF_());
}

struct ColumnValueCase {
    const char *value;
    bool readable;
    QString name, type;
    int width;
};

TEST(SchemaIniColumn, ValuesReadAsNameTypeAndWidth) {
    const ColumnValueCase cases[] = {
        {"ID Long", true, "ID", "Long", 0},
        {"\"Order Date\" Date Width 10", true, "Order Date", "Date", 10},
        {"Name Width 30", true, "Name", "", 30},
        {"Name Width", false, "", "", 0},
        {"\"Unclosed Text", false, "", "", 0},
        {"  Solo  ", true, "Solo", "", 0},
    };
    for (const ColumnValueCase &c : cases) {
        SCOPED_TRACE(c.value);
        text::TextColumn column;
        ASSERT_EQ(text::parseColumnValue(QString::fromUtf8(c.value), column), c.readable);
        if (!c.readable)
            continue;
        EXPECT_EQ(column.name, c.name);
        EXPECT_EQ(column.type, c.type);
        EXPECT_EQ(column.width, c.width);
        text::TextColumn back;
        ASSERT_TRUE(text::parseColumnValue(text::columnValueText(column), back));
        EXPECT_EQ(back.name, column.name);
        EXPECT_EQ(back.type, column.type);
        EXPECT_EQ(back.width, column.width);
    }
}

} // namespace
