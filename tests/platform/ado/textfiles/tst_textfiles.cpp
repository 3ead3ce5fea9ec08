// A folder of text files opened as a database: tables from files, layouts
// from schema.ini, appending rows, and files the layer cannot read.
#include "platform/ado/batchinsert.h"
#include "platform/ado/connection.h"
#include "platform/ado/error.h"
#include "platform/ado/recordset.h"
#include "platform/ado/textlayout.h"
#include "platform/vb/conversions.h"
#include "platform/vb/datetime.h"
#include "platform/vb/err.h"
#include "tests/platform/ado/textfiles/textfolderfixture.h"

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
    // A time of midnight is left out, so a pure date reads 2024-01-08, while a value with a time
    // reads 2024-02-29 10:30:00.
    return t.time() == QTime(0, 0) ? t.date().toString(Qt::ISODate)
                                   : t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The tests write files by bytes, connect, work through SQL or a recordset, then read the bytes
// back or connect again to see what the files alone hold. The connect and rows declared here hide
// those of the base class: connect can take a mode, and rows takes an open recordset and writes
// dates by isoText.
class TextFolder : public textfoldertest::TextFolderFixture {
protected:
    // An empty mode leaves the key out of the connection string altogether; "Read" adds
    // ;Mode=Read.
    ConnectionPtr connect(const QString &mode = {}) {
        auto c = std::make_shared<Connection>();
        c->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1/\";Extended Properties=Text%2")
                    .arg(dir.path(), mode.isEmpty() ? QString() : QStringLiteral(";Mode=") + mode));
        return c;
    }
    // The optimistic lock is the default because AddNew needs a recordset that can be written.
    // What such a recordset still refuses is then the doing of the text files and not of the lock.
    static RecordsetPtr open(const ConnectionPtr &c, const QString &source,
                             int lock = adLockOptimistic) {
        auto rs = Recordset::create();
        rs->Open(source, c, adOpenKeyset, lock);
        return rs;
    }
    // Every row as "value|value|..." with Null written as <null>.
    static QStringList rows(const RecordsetPtr &rs) {
        QStringList out;
        // MoveFirst raises an error on a recordset without records, which is the case where BOF
        // and EOF both hold. Otherwise it lets rows start from any current position.
        if (!(rs->BOF() && rs->EOF_()))
            rs->MoveFirst();
        while (!rs->EOF_()) {
            QStringList fields;
            for (int i = 0; i < rs->Fields()->Count(); ++i) {
                const Variant v = rs->Fields()->Item(i)->Value();
                // CStr would write a date in the form of the locale, so dates go through isoText
                // and the expected texts hold on every machine.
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
    // Inside quotes a comma and a CR LF belong to the value and a doubled quote stands for one.
    // The last record ends in a comma, and its empty field reads as Null.
    write("people.csv", "Id,Name,Note\r\n"
                        "1,\"Ribeiro, Ana\",\"said \"\"hi\"\"\"\r\n"
                        "2,Jonas Weber,\"two\r\nlines\"\r\n"
                        "3,Mia Lindqvist,\r\n");
    auto c = connect();
    auto rs = open(c, QStringLiteral("SELECT * FROM [people#csv]"));
    EXPECT_EQ(names(rs), (QStringList{"Id", "Name", "Note"}));
    EXPECT_EQ(rows(rs), (QStringList{"1|Ribeiro, Ana|said \"hi\"", "2|Jonas Weber|two\r\nlines",
                                     "3|Mia Lindqvist|<null>"}));
    // With no Schema.ini in the folder, the integer type comes from the values 1, 2 and 3.
    EXPECT_EQ(rs->Fields()->Item("Id")->Type(), adInteger);
}

// Members left out of a case keep their empty defaults. An empty types list checks no types, and a
// shorter one checks only the leading columns.
struct LayoutCase {
    const char *what = "";
    QByteArray file{};
    QByteArray schemaIni{}; // the section for data.txt, empty for none
    QStringList names{};
    QStringList rows{};
    std::vector<DataTypeEnum> types{};
};

// GoogleTest finds this overload through the argument's type and prints the case's name instead of
// the bytes of the struct.
void PrintTo(const LayoutCase &c, std::ostream *os) {
    *os << c.what;
}

// WithParamInterface adds the parameter to a fixture that already derives from testing::Test;
// TestWithParam would bring in a second Test base.
class Layouts : public TextFolder, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Layouts, ReadAsTheSchemaIniSectionSays) {
    const LayoutCase &c = GetParam();
    write("data.txt", c.file);
    // The test writes the section's heading itself, so a case gives only the keys below it. A case
    // without keys gets no schema.ini, and its layout is guessed from the file.
    if (!c.schemaIni.isEmpty())
        write("schema.ini", "[data.txt]\r\n" + c.schemaIni);
    auto rs = open(connect(), QStringLiteral("SELECT * FROM [data#txt]"));
    EXPECT_EQ(names(rs), c.names);
    EXPECT_EQ(rows(rs), c.rows);
    // The index is checked against the case's list and not the recordset, so the names compared
    // above must already have shown that the columns exist.
    for (size_t i = 0; i < c.types.size(); ++i)
        EXPECT_EQ(rs->Fields()->Item(int(i))->Type(), c.types[i]) << "column " << i;
}

// In GuessedTypes one column holds 1.5 and -3 and becomes Double, and a date beside a date with a
// time makes a timestamp column. FixedLength cuts each line at widths 4, 10 and 4, so 0001Apples
// 2.40 gives 1, Apples and 2.4 without the padding. Under dd.mm.yy, 31.12.99 is in 1999 and
// 01.02.03 is 1 February 2003; the x in a Long column reads as Null and does not fail the row. The
// byte F6 is ö in the ANSI case.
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
    // The extension decides what is a table: this file lies in the same folder and must not be
    // listed.
    write("readme.md", "not a table\n");
    auto c = connect();
    auto rs = c->OpenSchema(adSchemaTables);
    QStringList tables;
    while (!rs->EOF_()) {
        tables << vb::CStr(rs->Fields()->Item("TABLE_NAME")->Value());
        rs->MoveNext();
    }
    // Sorting keeps the test free of the order in which the rowset lists the files.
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
    // The value is set as a real date, so the ISO text found in the file below is the layer's own
    // writing and not the text passed in.
    rs->Fields()->Item("Since")->setValue(vb::CDate(Variant(QStringLiteral("2020-11-02"))));
    rs->Update();
    // The last line had no line end: the new record still starts a line, and
    // the file's CR LF is kept.
    EXPECT_EQ(read("people.csv"), QByteArray("Id,Name,Since\r\n1,Ana,2021-03-14\r\n"
                                             "2,\"Weber, \"\"Jo\"\"\",2020-11-02\r\n"));
    auto again = open(connect(), QStringLiteral("SELECT * FROM [people#csv]"));
    EXPECT_EQ(rows(again), (QStringList{"1|Ana|2021-03-14", "2|Weber, \"Jo\"|2020-11-02"}));
}

// Each kind of file takes a row added by SQL in its own form: the line
// appended is what the file's layout reads back, byte for byte, and the
// folder opened again shows the same rows.
struct AppendCase {
    // The before and after members are whole files, so a comparison also shows whether the
    // existing lines were left alone. The values member is the inside of an SQL VALUES list and
    // may hold expressions such as char(10).
    const char *what = "";
    const char *file = "";
    QByteArray before{};
    QByteArray schemaIni{}; // the whole Schema.ini, empty for none
    const char *values = "";
    QByteArray after{};
    QStringList names{};
    QStringList rows{};
};

void PrintTo(const AppendCase &c, std::ostream *os) {
    *os << c.what;
}

class Appends : public TextFolder, public ::testing::WithParamInterface<AppendCase> {};

// The rows are compared twice: on the connection that inserted them, and after closing it on a new
// one that has only the file to go by. A value written in a form the layout reads differently
// would pass the first and fail the second.
TEST_P(Appends, ARowAddedBySqlIsWrittenAsTheFileIsRead) {
    const AppendCase &c = GetParam();
    const QString file = QString::fromLatin1(c.file);
    const QString table = QString(file).replace(u'.', u'#');
    write(file, c.before);
    if (!c.schemaIni.isEmpty()) {
        write("schema.ini", c.schemaIni);
    }
    auto connection = connect();
    const QString select = QStringLiteral("SELECT * FROM [%1]").arg(table);
    // Reading the names before the insert shows that the layout was understood from the file as it
    // stood, before the new line could affect it.
    EXPECT_EQ(names(open(connection, select)), c.names);
    connection->Execute(
        QStringLiteral("INSERT INTO [%1] VALUES (%2)").arg(table, QString::fromUtf8(c.values)));
    EXPECT_EQ(read(file), c.after);
    EXPECT_EQ(rows(open(connection, select)), c.rows);
    connection->Close();
    auto again = open(connect(), select);
    EXPECT_EQ(names(again), c.names);
    EXPECT_EQ(rows(again), c.rows);
    if (!c.schemaIni.isEmpty()) {
        // Appending a row changes the data file only; the layout file keeps its bytes.
        EXPECT_EQ(read("schema.ini"), c.schemaIni);
    } else {
        // Both spellings are looked for because file names may be case-sensitive. A file whose
        // layout was guessed must not gain a Schema.ini through an insert.
        EXPECT_FALSE(QFile::exists(path("schema.ini")) || QFile::exists(path("Schema.ini")));
    }
}

// Quotes appear only where the layout needs them: 'a,b' stays bare in a tab-delimited file, while
// 'x;y' is quoted where the semicolon delimits. Null becomes an empty field. A line feed inside a
// value stays a lone LF even in a file with CR LF line ends. In fixed widths 4, 10 and 4, the
// values 2, Olives and 3.6 become 0002, Olives with four blanks, and 3.6 with one blank.
INSTANTIATE_TEST_SUITE_P(
    TextFolder, Appends,
    ::testing::Values(
        AppendCase{
            .what = "CsvWithHeader",
            .file = "people.csv",
            .before = "Id,Name,Born,Score\r\n1,Ana,2001-02-03,1.5\r\n",
            .values = "2, 'He said \"hi\", then' || char(10) || 'left', '2020-11-02', NULL",
            .after = "Id,Name,Born,Score\r\n1,Ana,2001-02-03,1.5\r\n"
                     "2,\"He said \"\"hi\"\", then\nleft\",2020-11-02,\r\n",
            .names = {"Id", "Name", "Born", "Score"},
            .rows = {"1|Ana|2001-02-03|1.5", "2|He said \"hi\", then\nleft|2020-11-02|<null>"}},
        AppendCase{.what = "TabsWithoutASection",
                   .file = "cities.txt",
                   .before = "City\tPop\tArea\nZurich\t402762\t87.88\n",
                   .values = "'Bern', 134000, 51.62",
                   .after = "City\tPop\tArea\nZurich\t402762\t87.88\nBern\t134000\t51.62\n",
                   .names = {"City", "Pop", "Area"},
                   .rows = {"Zurich|402762|87.88", "Bern|134000|51.62"}},
        AppendCase{.what = "TabsWithoutASectionValuesNeedingQuotes",
                   .file = "cities.txt",
                   .before = "City\tNote\nZurich\t\"on the Limmat, \"\"big\"\"\"\n",
                   .values = "'Bern' || char(9) || 'Old Town', NULL",
                   .after = "City\tNote\nZurich\t\"on the Limmat, \"\"big\"\"\"\n"
                            "\"Bern\tOld Town\"\t\n",
                   .names = {"City", "Note"},
                   .rows = {"Zurich|on the Limmat, \"big\"", "Bern\tOld Town|<null>"}},
        AppendCase{.what = "TabsWithASection",
                   .file = "data.txt",
                   .before = "1\tfirst\n",
                   .schemaIni = "[data.txt]\r\nFormat=TabDelimited\r\nColNameHeader=False\r\n"
                                "Col1=Id Long\r\nCol2=Note Text\r\n",
                   .values = "2, 'a,b'",
                   .after = "1\tfirst\n2\ta,b\n",
                   .names = {"Id", "Note"},
                   .rows = {"1|first", "2|a,b"}},
        AppendCase{.what = "DatDelimitedWithDatePatternAndDecimalComma",
                   .file = "prices.dat",
                   .before = "31.12.99;2,5;Tea\n",
                   .schemaIni = "[prices.dat]\r\nFormat=Delimited(;)\r\nColNameHeader=False\r\n"
                                "DecimalSymbol=,\r\nCol1=Day Date(dd.mm.yy)\r\n"
                                "Col2=Price Currency\r\nCol3=Name Text\r\n",
                   .values = "'2003-02-01', 4.75, 'x;y'",
                   .after = "31.12.99;2,5;Tea\n01.02.03;4,75;\"x;y\"\n",
                   .names = {"Day", "Price", "Name"},
                   .rows = {"1999-12-31|2.5|Tea", "2003-02-01|4.75|x;y"}},
        AppendCase{.what = "FixedWidthDat",
                   .file = "stock.dat",
                   .before = "0001Apples    2.40\n",
                   .schemaIni = "[stock.dat]\r\nFormat=FixedLength\r\nColNameHeader=False\r\n"
                                "Col1=Id Long Width 4\r\nCol2=Name Text Width 10\r\n"
                                "Col3=Price Double Width 4\r\n",
                   .values = "2, 'Olives', 3.6",
                   .after = "0001Apples    2.40\n0002Olives    3.6 \n",
                   .names = {"Id", "Name", "Price"},
                   .rows = {"1|Apples|2.4", "2|Olives|3.6"}}),
    [](const auto &info) { return std::string(info.param.what); });

// A tab-separated file without a section of its own takes a record from a
// recordset as one line, with as many fields as its columns.
TEST_F(TextFolder, ATabSeparatedFileTakesANewRecordAsOneLine) {
    write("cities.txt", "City\tPop\tArea\r\nZurich\t402762\t87.88\r\n");
    auto c = connect();
    auto rs = open(c, QStringLiteral("SELECT * FROM [cities#txt]"));
    // An assertion that ends the test, because the fields are set by these names next and a
    // wrongly split header would have no such items.
    ASSERT_EQ(names(rs), (QStringList{"City", "Pop", "Area"}));
    rs->AddNew();
    rs->Fields()->Item("City")->setValue(QStringLiteral("Bern"));
    rs->Fields()->Item("Pop")->setValue(std::int32_t(134000));
    rs->Fields()->Item("Area")->setValue(51.62);
    rs->Update();
    EXPECT_EQ(read("cities.txt"),
              QByteArray("City\tPop\tArea\r\nZurich\t402762\t87.88\r\nBern\t134000\t51.62\r\n"));
    // A file whose first line holds more commas than tabs stays comma-separated.
    write("mixed.txt", "Name,Note\nAna,a\tb\n");
    // The file was written after the connection was opened, so this also shows that the folder is
    // looked at again before a query.
    EXPECT_EQ(rows(open(c, QStringLiteral("SELECT * FROM [mixed#txt]"))),
              (QStringList{"Ana|a\tb"}));
}

TEST_F(TextFolder, RecordsCannotBeChangedOrDeletedInPlace) {
    write("people.csv", "Id,Name\n1,Ana\n");
    const QByteArray before = read("people.csv");
    auto c = connect();
    auto rs = open(c, QStringLiteral("SELECT * FROM [people#csv]"));
    // The recordset is opened with the optimistic lock, yet it offers only adding: a line in a
    // text file cannot be replaced or taken out through it.
    EXPECT_FALSE(rs->Supports(adUpdate));
    EXPECT_FALSE(rs->Supports(adDelete));
    EXPECT_TRUE(rs->Supports(adAddNew));
    EXPECT_THROW(c->Execute(QStringLiteral("UPDATE [people#csv] SET Name = 'x'")), vb::VbError);
    EXPECT_THROW(c->Execute(QStringLiteral("DELETE FROM [people#csv]")), vb::VbError);
    // Both refused statements must have left the file's bytes alone, not merely raised an error.
    EXPECT_EQ(read("people.csv"), before);
}

TEST_F(TextFolder, AReadOnlyConnectionWritesNothing) {
    write("people.csv", "Id,Name\n1,Ana\n");
    const QByteArray before = read("people.csv");
    auto c = connect(QStringLiteral("Read"));
    auto rs = open(c, QStringLiteral("SELECT * FROM [people#csv]"));
    // The lock asked for is still optimistic, so it is the connection's mode that takes adding
    // away. The INSERT below checks the same rule on the path without a recordset.
    EXPECT_FALSE(rs->Supports(adAddNew));
    EXPECT_THROW(c->Execute(QStringLiteral("INSERT INTO [people#csv] VALUES (2, 'Jo')")),
                 vb::VbError);
    EXPECT_EQ(read("people.csv"), before);
}

TEST_F(TextFolder, AChangedSchemaIniIsReadBeforeTheNextQuery) {
    write("data.txt", "1;2\n");
    auto c = connect();
    // Without a section the file is read as comma-separated with a header, so "1;2" is the name of
    // a single column and no records follow.
    EXPECT_EQ(rows(open(c, QStringLiteral("SELECT * FROM [data#txt]"))),
              (QStringList{})); // the only line is the header
    // Make sure the new file time differs from the old one.
    QThread::msleep(20);
    write("schema.ini", "[data.txt]\nFormat=Delimited(;)\nColNameHeader=False\n"
                        "Col1=a Long\nCol2=b Text\n");
    // The same connection now reads the same bytes by the new section: ColNameHeader=False turns
    // the only line into a record, and the semicolon splits it in two.
    auto rs = open(c, QStringLiteral("SELECT * FROM [data#txt]"));
    EXPECT_EQ(names(rs), (QStringList{"a", "b"}));
    EXPECT_EQ(rows(rs), (QStringList{"1|2"}));
}

TEST_F(TextFolder, CreateTableMakesAFileWithItsSectionAndDropTableRemovesThem) {
    auto c = connect();
    c->Execute(QStringLiteral("CREATE TABLE [stock#csv] (Item VARCHAR(30), Qty INTEGER)"));
    // The header line is written at creation, before there are any records, and ends in a plain
    // LF.
    EXPECT_EQ(read("stock.csv"), QByteArray("Item,Qty\n"));
    const QByteArray ini = read("Schema.ini");
    // The section carries what the file cannot: VARCHAR(30) becomes Text Width 30 and INTEGER
    // becomes Long, so a later connection need not guess the types.
    EXPECT_TRUE(ini.contains("[stock.csv]"));
    EXPECT_TRUE(ini.contains("Col1=\"Item\" Text Width 30"));
    EXPECT_TRUE(ini.contains("Col2=\"Qty\" Long"));
    c->Execute(QStringLiteral("INSERT INTO [stock#csv] VALUES ('tea', 4)"));
    EXPECT_EQ(read("stock.csv"), QByteArray("Item,Qty\ntea,4\n"));
    // A new connection knows the table only through the file and its section.
    EXPECT_EQ(rows(open(connect(), QStringLiteral("SELECT * FROM [stock#csv]"))),
              (QStringList{"tea|4"}));
    c->Execute(QStringLiteral("DROP TABLE [stock#csv]"));
    EXPECT_FALSE(QFile::exists(path("stock.csv")));
    EXPECT_FALSE(read("Schema.ini").contains("[stock.csv]"));
}

// A column of CREATE TABLE ... AS SELECT that has no declared type (an
// expression) takes the type of the values it brings: numbers stay numbers
// the grid can place, and nothing a type could not hold changes.
TEST_F(TextFolder, AnExpressionColumnOfASelectTakesTheTypeOfItsValues) {
    write("src.csv", "Name,Qty,Price\nTea,12,1.5\nMate,7,4\nRooibos,,0.25\n");
    // Rooibos has no Qty, so arithmetic on it gives Null, and the type comes from the other two
    // rows. 12 * 1000000000 does not fit 32 bits and gives BigInt. 9007199254740993 is 2^53 + 1,
    // which a double cannot hold, so 108086391056891916 comes back exact only if the column stays
    // an integer. A column with nothing but Null falls back to Text.
    const struct {
        const char *expression;
        const char *type; // as the section gives it
        const char *values;
    } cases[] = {
        {"Qty + 1", "Long", "13|8|<null>"},
        {"Qty * Price", "Double", "18|28|<null>"},
        {"CASE Name WHEN 'Tea' THEN 2 ELSE 2.5 END", "Double", "2|2.5|2.5"},
        {"Qty * 1000000000", "BigInt", "12000000000|7000000000|<null>"},
        {"Qty * 9007199254740993", "BigInt", "108086391056891916|63050394783186951|<null>"},
        {"Name || '!'", "Text", "Tea!|Mate!|Rooibos!"},
        {"NULL", "Text", "<null>|<null>|<null>"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expression);
        // Each case makes its own table, made1 and so on, because the files and sections of the
        // earlier cases stay in the folder.
        const QString table = QStringLiteral("made%1").arg(++n);
        auto con = connect();
        con->Execute(QStringLiteral("CREATE TABLE [%1#txt] AS SELECT Name, %2 AS V FROM [src#csv]")
                         .arg(table, QString::fromLatin1(c.expression)));
        con->Close();
        // This cuts out one table's section: the text after its heading, up to the next opening
        // bracket. Without the second cut, a Col2 line of another section could satisfy the check.
        const QString section = QString::fromUtf8(read("Schema.ini"))
                                    .section(QStringLiteral("[%1.txt]").arg(table), 1)
                                    .section(u'[', 0, 0);
        EXPECT_TRUE(section.contains(QStringLiteral("Col2=\"V\" %1").arg(QLatin1String(c.type))))
            << section.toStdString();
        // Reading through a new connection makes the values come from the file by the type in its
        // section, not from what the first connection still held.
        const RecordsetPtr rs =
            open(connect(), QStringLiteral("SELECT V FROM [%1#txt]").arg(table));
        EXPECT_EQ(rows(rs).join(u'|'), QLatin1String(c.values));
    }
}

// CREATE TABLE ... AS SELECT writes the rows it selected into the new file,
// each a line; a row the file cannot hold leaves neither table nor file.
TEST_F(TextFolder, ATableMadeFromASelectHoldsItsRowsInItsFile) {
    write("cities.csv", "City,Pop\nBern,134000\n\"Biel, Bienne\",55000\n");
    auto c = connect();
    c->Execute(QStringLiteral("CREATE TABLE [big#txt] AS SELECT City, Pop FROM [cities#csv] "
                              "WHERE Pop > 100 ORDER BY City"));
    // The name with a comma is quoted again on writing; without that the line would have three
    // fields.
    EXPECT_EQ(read("big.txt"), QByteArray("City,Pop\nBern,134000\n\"Biel, Bienne\",55000\n"));
    c->Execute(QStringLiteral("CREATE TABLE [none#txt] AS SELECT City FROM [cities#csv] "
                              "WHERE Pop < 0"));
    // A select without rows still makes a file, with the header alone, so the table exists for
    // later connections.
    EXPECT_EQ(read("none.txt"), QByteArray("City\n"));
    c->Close();
    EXPECT_EQ(rows(open(connect(), QStringLiteral("SELECT * FROM [big#txt]"))),
              (QStringList{"Bern|134000", "Biel, Bienne|55000"}));

    auto again = connect();
    // Taken before the failing statement, to show below that no section for the refused table
    // stays behind.
    const QByteArray ini = read("Schema.ini");
    try {
        // x'00' is a binary value, which a text file cannot hold, so the error comes from the
        // selected rows and not from a declared column type.
        again->Execute(QStringLiteral("CREATE TABLE [bytes#txt] AS SELECT City, x'00' AS b "
                                      "FROM [cities#csv]"));
        ADD_FAILURE() << "made";
    } catch (const vb::VbError &e) {
        EXPECT_TRUE(e.description().contains(QLatin1String("binary"))) << e.what();
    }
    EXPECT_FALSE(QFile::exists(path("bytes.txt")));
    EXPECT_EQ(read("Schema.ini"), ini);
    // The connection's own list is checked as well as the folder: the refused table must be gone
    // from both. The names are compared unsorted, so the rowset has to give them in alphabetical
    // order.
    auto tables = again->OpenSchema(adSchemaTables);
    QStringList names;
    for (; !tables->EOF_(); tables->MoveNext())
        names << vb::CStr(tables->Fields()->Item(QStringLiteral("TABLE_NAME"))->Value());
    EXPECT_EQ(names, (QStringList{"big#txt", "cities#csv", "none#txt"}));
}

// A table made by SQL holds what its file holds: an AutoNumber of the
// statement is a plain number, and nothing of the engine's own (the
// sqlite_sequence of the AUTOINCREMENT) becomes a file.
TEST_F(TextFolder, ANewTableKeepsNoAutoNumberAndMakesNoFileOfTheEnginesOwn) {
    auto c = connect();
    c->Execute(QStringLiteral("CREATE TABLE [n#txt] (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "name VARCHAR(20))"));
    c->Execute(QStringLiteral("INSERT INTO [n#txt] VALUES (7, 'seven')"));
    // SQLite would give an omitted INTEGER PRIMARY KEY the next number, here 8. The field stays
    // empty instead, and reads back as Null.
    c->Execute(QStringLiteral("INSERT INTO [n#txt] (name) VALUES ('none')"));
    EXPECT_EQ(read("n.txt"), QByteArray("id,name\n7,seven\n,none\n"));
    // IgnoreCase puts n.txt before Schema.ini; sorted by character code the capital S would come
    // first. The full list also shows that no file was made for sqlite_sequence.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase),
              (QStringList{"n.txt", "Schema.ini"}));
    // The key and AUTOINCREMENT leave no trace in the section: id is written as a plain Long.
    EXPECT_EQ(read("Schema.ini"), QByteArray("[n.txt]\nColNameHeader=True\nFormat=CSVDelimited\n"
                                             "Col1=\"id\" Long\nCol2=\"name\" Text Width 20\n"));
    c->Close();
    EXPECT_EQ(rows(open(connect(), QStringLiteral("SELECT * FROM [n#txt]"))),
              (QStringList{"7|seven", "<null>|none"}));
}

// What a text file cannot be is refused before anything is made.
TEST_F(TextFolder, ATableATextFileCannotHoldIsRefusedAndMakesNothing) {
    // The first name has no #txt ending and so names no file; the error has to show the name with
    // it. The second is refused for one column, which the error names.
    const struct {
        const char *sql;
        const char *said;
    } cases[] = {
        {"CREATE TABLE noblob (id INTEGER)", "noblob#txt"},
        {"CREATE TABLE [pics#txt] (id INTEGER, photo BLOB)", "photo"},
    };
    auto c = connect();
    for (const auto &k : cases) {
        SCOPED_TRACE(k.sql);
        try {
            c->Execute(QString::fromLatin1(k.sql));
            ADD_FAILURE() << "made";
        } catch (const vb::VbError &e) {
            EXPECT_TRUE(e.description().contains(QLatin1String(k.said))) << e.what();
        }
        // Checking for no files at all covers Schema.ini too, so a section written ahead of the
        // refusal would be noticed. The tables rowset then shows that the engine kept no table
        // either.
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
        auto tables = c->OpenSchema(adSchemaTables);
        EXPECT_TRUE(tables->EOF_());
    }
}

// A file under a transaction changes only at its commit: a rollback, at
// any level, leaves nothing of its rows in the file, which holds what its
// table shows once the transaction ends.
TEST_F(TextFolder, AFileChangesOnlyWhenItsTransactionCommits) {
    write("people.csv", "Id,Name\n1,Ann\n");
    const QByteArray before = read("people.csv");
    auto c = connect();
    c->BeginTrans();
    c->Execute(QStringLiteral("INSERT INTO [people#csv] VALUES (2, 'Bob')"));
    c->BeginTrans();
    c->Execute(QStringLiteral("INSERT INTO [people#csv] VALUES (3, 'Cyd')"));
    // The file is still untouched while the query below already sees both new rows, so inside a
    // transaction the table and its file differ.
    EXPECT_EQ(read("people.csv"), before);
    EXPECT_EQ(rows(open(c, QStringLiteral("SELECT * FROM [people#csv]"))),
              (QStringList{"1|Ann", "2|Bob", "3|Cyd"}));
    // This ends the inner level only: Cyd is dropped, and Bob waits for the outer commit.
    c->RollbackTrans();
    EXPECT_EQ(read("people.csv"), before);
    c->CommitTrans();
    EXPECT_EQ(read("people.csv"), QByteArray("Id,Name\n1,Ann\n2,Bob\n"));
    // A later transaction starts afresh. Its rollback must take back Dan alone, not the row that
    // was already committed.
    c->BeginTrans();
    c->Execute(QStringLiteral("INSERT INTO [people#csv] VALUES (4, 'Dan')"));
    c->RollbackTrans();
    EXPECT_EQ(read("people.csv"), QByteArray("Id,Name\n1,Ann\n2,Bob\n"));
    EXPECT_EQ(rows(open(c, QStringLiteral("SELECT * FROM [people#csv]"))),
              (QStringList{"1|Ann", "2|Bob"}));
}

// A batch of records of which one does not fit its file goes in up to that
// record, each line once: the batch's own savepoint takes the lines of its
// first try off the file before the records go in one at a time.
TEST_F(TextFolder, ARefusedRecordOfABatchLeavesEachLineBeforeItOnce) {
    write("stock.dat", "0001Apples    \n");
    write("schema.ini", "[stock.dat]\nFormat=FixedLength\nColNameHeader=False\n"
                        "Col1=Id Long Width 4\nCol2=Name Text Width 10\n");
    auto c = connect();
    BatchInsert insert(c, QStringLiteral("[stock#dat]"),
                       {QStringLiteral("Id"), QStringLiteral("Name")});
    // "Much too long" has 13 characters for a column of 10, so the third record is refused.
    // "Dates" would fit but comes after it and must not be written.
    const std::vector<Row> records{{std::int32_t(2), QStringLiteral("Olives")},
                                   {std::int32_t(3), QStringLiteral("Figs")},
                                   {std::int32_t(4), QStringLiteral("Much too long")},
                                   {std::int32_t(5), QStringLiteral("Dates")}};
    c->BeginTrans();
    std::size_t done = 0;
    EXPECT_THROW(insert.insert(records, done), vb::VbError);
    // The count is set even though the call throws, and tells the caller how many records went in
    // before the refused one.
    EXPECT_EQ(done, 2u);
    // The refusal leaves the caller's transaction open with the two good records in it, and this
    // commit brings them to the file.
    c->CommitTrans();
    EXPECT_EQ(read("stock.dat"), QByteArray("0001Apples    \n0002Olives    \n0003Figs      \n"));
    EXPECT_EQ(rows(open(connect(), QStringLiteral("SELECT * FROM [stock#dat]"))),
              (QStringList{"1|Apples", "2|Olives", "3|Figs"}));
}

// A fixed-length line takes no value wider than its column nor one with a
// line break, and no text file takes bytes: the record is refused with the
// column's name and the file stays as it was.
TEST_F(TextFolder, AFixedLengthFileRefusesWhatItsLinesCannotHold) {
    write("stock.dat", "0001Apples    \n");
    write("schema.ini", "[stock.dat]\nFormat=FixedLength\nColNameHeader=False\n"
                        "Col1=Id Long Width 4\nCol2=Name Text Width 10\n");
    const QByteArray before = read("stock.dat");
    auto c = connect();
    // Each case breaks one limit: a line break in a value, 13 characters in a width of 10, five
    // digits in a width of 4, and bytes in place of text.
    const struct {
        const char *values;
        const char *said;
    } cases[] = {{"2, 'two' || char(10) || 'lines'", "Name holds a line break"},
                 {"2, 'Much too long'", "Name is wider than its 10 characters"},
                 {"12345, 'Figs'", "Id is wider than its 4 characters"},
                 {"2, X'0A00FF'", "binary value of the column Name"}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.values);
        try {
            c->Execute(
                QStringLiteral("INSERT INTO [stock#dat] VALUES (%1)").arg(QLatin1String(k.values)));
            ADD_FAILURE() << "taken";
        } catch (const vb::VbError &e) {
            EXPECT_TRUE(e.description().contains(QLatin1String(k.said))) << e.what();
        }
        // Comparing after each case catches a line written in part before its value was refused.
        EXPECT_EQ(read("stock.dat"), before);
    }
    // The table has to agree with the file: a refused record must not stay visible in the engine
    // either.
    EXPECT_EQ(rows(open(c, QStringLiteral("SELECT * FROM [stock#dat]"))),
              (QStringList{"1|Apples"}));
}

// A folder with files the engine cannot hold opens with the others, and
// tells which it skipped.
TEST_F(TextFolder, AFolderWithFilesItCannotHoldOpensAndNamesThem) {
    write("good.csv", "Id\n1\n");
    // SQLite keeps names that begin with sqlite_ for itself, so no table can be made for this
    // file.
    write("sqlite_sequence.txt", "name,seq\nnoblob,3\n");
    write("empty.txt", "");
    QByteArray wide;
    // SQLite takes 2000 columns in a table by default, and this header has more than 2100 fields.
    for (int i = 0; i < 2100; ++i)
        wide += "c" + QByteArray::number(i) + ",";
    write("wide.csv", wide + "\n");
    auto c = connect();
    // Opening raises nothing about these files; this connection property is where a caller learns
    // which were left out.
    const QString skipped = vb::CStr(c->Properties()->Item("Skipped Files")->Value());
    EXPECT_TRUE(skipped.contains(path("sqlite_sequence.txt"))) << skipped.toStdString();
    EXPECT_TRUE(skipped.contains(path("wide.csv"))) << skipped.toStdString();
    EXPECT_FALSE(skipped.contains(QLatin1String("empty.txt"))) << "an empty file is no fault";
    EXPECT_EQ(rows(open(c, QStringLiteral("SELECT * FROM [good#csv]"))), (QStringList{"1"}));
    try {
        // Querying a skipped file gives an error with its full path, so the reason is not lost
        // when the property was not read.
        open(c, QStringLiteral("SELECT * FROM [sqlite_sequence#txt]"));
        ADD_FAILURE() << "a skipped file opened";
    } catch (const vb::VbError &e) {
        EXPECT_TRUE(e.description().contains(path("sqlite_sequence.txt"))) << e.what();
    }
}

TEST_F(TextFolder, AColumnKeyThatCannotBeReadFailsOnlyItsTable) {
    write("bad.txt", "1\n");
    write("good.txt", "a\nx\n");
    // Width has no number after it, which makes the key unreadable. The section belongs to bad.txt
    // alone, and good.txt is read by the default layout.
    write("schema.ini", "[bad.txt]\nCol1=Id Long Width\n");
    auto c = connect();
    try {
        // Connecting has already succeeded: the broken section shows only when its own table is
        // queried, and the error names the key.
        open(c, QStringLiteral("SELECT * FROM [bad#txt]"));
        FAIL() << "a broken layout opened";
    } catch (const vb::VbError &e) {
        EXPECT_TRUE(e.description().contains(QLatin1String("Col1"))) << e.what();
    }
    EXPECT_EQ(rows(open(c, QStringLiteral("SELECT * FROM [good#txt]"))), (QStringList{"x"}));
}

TEST_F(TextFolder, AFolderThatIsNoFolderIsRefusedWithItsPath) {
    auto c = std::make_shared<Connection>();
    // A path inside the temporary folder that nothing creates, so it is sure to be missing on
    // every machine.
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
    // 37 is odd, so i * 37 + 11 runs through all 256 byte values once in every 256 steps, 16 times
    // in all. The file thus holds zero bytes, unclosed quotes, delimiters and line ends in odd
    // places.
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 37 + 11) % 256));
    write("junk.txt", garbage);
    auto rs = open(connect(), QStringLiteral("SELECT count(*) FROM [junk#txt]"));
    // The count itself is not compared; it is enough that the file becomes a table that answers a
    // query.
    EXPECT_FALSE(rs->EOF_());
}

// The name, type and width count only for a readable value. An empty type and a width of 0 mean
// that the value gave none.
struct ColumnValueCase {
    const char *value;
    bool readable;
    QString name, type;
    int width;
};

TEST(SchemaIniColumn, ValuesReadAsNameTypeAndWidth) {
    // Width is taken as a keyword and not as a type, so "Name Width 30" has an empty type. A name
    // with a blank needs quotes, and blanks around an unquoted name are dropped. 2147483648 is one
    // more than a 32-bit int holds.
    const ColumnValueCase cases[] = {
        {"ID Long", true, "ID", "Long", 0},
        {"\"Order Date\" Date Width 10", true, "Order Date", "Date", 10},
        {"Name Width 30", true, "Name", "", 30},
        {"Name Width", false, "", "", 0},
        {"Name Width 0", true, "Name", "", 0},
        // A width that is no count of characters is refused, not read as none.
        {"Name Width -5", false, "", "", 0},
        {"Name Width wide", false, "", "", 0},
        {"Name Width 2147483648", false, "", "", 0},
        {"\"Unclosed Text", false, "", "", 0},
        {"  Solo  ", true, "Solo", "", 0},
    };
    for (const ColumnValueCase &c : cases) {
        SCOPED_TRACE(c.value);
        // A fresh column for each case, so nothing read from the value before can pass for a
        // result of this one.
        text::TextColumn column;
        ASSERT_EQ(text::parseColumnValue(QString::fromUtf8(c.value), column), c.readable);
        if (!c.readable)
            continue;
        EXPECT_EQ(column.name, c.name);
        EXPECT_EQ(column.type, c.type);
        EXPECT_EQ(column.width, c.width);
        text::TextColumn back;
        // Written out and read again, the column must be the same. Order Date shows why the writer
        // has to quote: bare, it would read back as the name Order with the type Date.
        ASSERT_TRUE(text::parseColumnValue(text::columnValueText(column), back));
        EXPECT_EQ(back.name, column.name);
        EXPECT_EQ(back.type, column.type);
        EXPECT_EQ(back.width, column.width);
    }
}

} // namespace
