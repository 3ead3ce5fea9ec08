// Reading a folder of text files in bounded memory and time: columns from
// a bounded sample, a large file's rows read when a command first needs
// them (with progress, and cancelled on request), a field too long for a
// cell refused with the file and line; and values at the edges of what the
// other engines hold kept to the last digit.
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ado/textsession.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tests/platform/ado/textfiles/textfolderfixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>

using namespace ado;
using text::TextSession;

namespace {

class TextReads : public textfoldertest::TextFolderFixture {
protected:
    void SetUp() override { saved = TextSession::limits(); }
    void TearDown() override {
        TextSession::limits() = saved;
        TextSession::setReadProgress({});
    }

    // A file of n records "i,Name i".
    static QByteArray numbered(int n) {
        QByteArray bytes = "Id,Name\n";
        for (int i = 1; i <= n; ++i)
            bytes += QByteArray::number(i) + ",Name " + QByteArray::number(i) + "\n";
        return bytes;
    }

    TextSession::Limits saved;
};

// A field longer than a cell takes is refused with the file and the line
// of its record, in a file read with the folder and in a file of one line
// that never ends; the other files of the folder open as ever.
TEST_F(TextReads, AFieldTooLongForACellIsRefusedWithItsFileAndLine) {
    TextSession::limits().maxFieldChars = 1000;
    TextSession::limits().sampleBytes = 256;
    TextSession::limits().pieceBytes = 512;
    write(QStringLiteral("notes.csv"),
          "Id,Note\n1,short\n2,\"" + QByteArray(2000, 'x') + "\"\n3,after\n");
    write(QStringLiteral("oneline.csv"), QByteArray(5000, '7'));
    write(QStringLiteral("good.csv"), "Id\n1\n");
    auto c = connect();
    const QString skipped = vb::CStr(c->Properties()->Item("Skipped Files")->Value());
    EXPECT_TRUE(skipped.contains(path(QStringLiteral("notes.csv")) + QStringLiteral("' cannot be "
                                                                                    "read: the "
                                                                                    "record of "
                                                                                    "its line 3")))
        << skipped.toStdString();
    EXPECT_TRUE(skipped.contains(path(QStringLiteral("oneline.csv")) +
                                 QStringLiteral("' was skipped: the record of its line 1")))
        << skipped.toStdString();
    EXPECT_TRUE(skipped.contains(QStringLiteral("more than 1000 characters")));
    const QString why = failureOf([&] { c->Execute(QStringLiteral("SELECT * FROM [notes#csv]")); });
    EXPECT_TRUE(why.contains(QStringLiteral("line 3"))) << why.toStdString();
    EXPECT_EQ(rows(c, QStringLiteral("SELECT * FROM [good#csv]")), QStringList{"1"});
}

// A file larger than the folder reads at once shows its columns, guessed
// from a sample of its first records, and its rows are read when a command
// first names its table: the reading tells its progress to the end.
TEST_F(TextReads, ALargeFilesRowsAreReadWhenACommandFirstNamesIt) {
    TextSession::limits().readWithFolderBytes = 1000;
    TextSession::limits().sampleBytes = 200;
    TextSession::limits().pieceBytes = 4096;
    write(QStringLiteral("big.csv"), numbered(3000));
    write(QStringLiteral("small.csv"), "Id\n1\n");
    const qint64 size = QFileInfo(path(QStringLiteral("big.csv"))).size();
    std::mutex mutex;
    std::vector<std::pair<qint64, qint64>> told;
    TextSession::setReadProgress([&](const QString &file, qint64 done, qint64 total) {
        if (file == path(QStringLiteral("big.csv"))) {
            std::lock_guard lock(mutex);
            told.emplace_back(done, total);
        }
    });
    auto c = connect();
    EXPECT_TRUE(told.empty()) << "read with the folder";
    RecordsetPtr columns = c->OpenSchema(adSchemaColumns);
    QStringList found;
    for (; !columns->EOF_(); columns->MoveNext())
        if (vb::CStr(columns->Fields()->Item(QStringLiteral("TABLE_NAME"))->Value()) ==
            QLatin1String("big#csv"))
            found << vb::CStr(columns->Fields()->Item(QStringLiteral("COLUMN_NAME"))->Value());
    EXPECT_EQ(found, (QStringList{"Id", "Name"}));
    EXPECT_EQ(rows(c, QStringLiteral("SELECT * FROM [small#csv]")), QStringList{"1"});
    EXPECT_TRUE(told.empty()) << "read for another table";
    EXPECT_EQ(rows(c, QStringLiteral("SELECT count(*), max(Id), max(Name) FROM [big#csv]")),
              QStringList{"3000|3000|Name 999"});
    ASSERT_GE(told.size(), 5u);
    for (size_t i = 1; i < told.size(); ++i)
        EXPECT_GT(told[i].first, told[i - 1].first);
    EXPECT_EQ(told.back(), (std::pair<qint64, qint64>{size, size}));
    // Read once: the next command reads nothing again.
    told.clear();
    EXPECT_EQ(rows(c, QStringLiteral("SELECT count(*) FROM [big#csv]")), QStringList{"3000"});
    EXPECT_TRUE(told.empty());
}

// Reading a large file off the window's thread is cancelled like any
// statement: the command fails as cancelled, nothing of the file's rows is
// left half read, and the next command reads them all.
TEST_F(TextReads, ACancelledReadLeavesNoRowsAndTheNextReadsThemAll) {
    TextSession::limits().readWithFolderBytes = 1000;
    TextSession::limits().pieceBytes = 4096;
    write(QStringLiteral("big.csv"), numbered(3000));
    const QByteArray before = read(QStringLiteral("big.csv"));
    auto c = connect();
    std::atomic<int> pieces{0};
    TextSession::setReadProgress([&](const QString &, qint64, qint64) {
        if (++pieces == 2)
            c->Cancel();
    });
    std::int32_t number = 0;
    try {
        c->runInBackground([&] { c->Execute(QStringLiteral("SELECT count(*) FROM [big#csv]")); });
    } catch (const vb::VbError &e) {
        number = e.number();
    }
    EXPECT_EQ(number, adErrOperationCancelled);
    // The cancel is asked from a thread of its own, so the read may take a
    // piece more before it hears it.
    EXPECT_GE(pieces.load(), 2);
    TextSession::setReadProgress({});
    EXPECT_EQ(rows(c, QStringLiteral("SELECT count(*), count(DISTINCT Id) FROM [big#csv]")),
              QStringList{"3000|3000"});
    EXPECT_EQ(read(QStringLiteral("big.csv")), before);
}

// A large file whose bytes turn out to be no UTF-8 past its sample is read
// again, whole, as Latin-1, as a small one is.
TEST_F(TextReads, ALargeFileThatIsNoUtf8PastItsSampleReadsAsLatin1) {
    TextSession::limits().readWithFolderBytes = 1000;
    TextSession::limits().sampleBytes = 100;
    TextSession::limits().pieceBytes = 1024;
    QByteArray bytes = numbered(500);
    bytes += "501,G\xf6teborg\n";
    write(QStringLiteral("cities.csv"), bytes);
    auto c = connect();
    EXPECT_EQ(rows(c, QStringLiteral("SELECT count(*) FROM [cities#csv]")), QStringList{"501"});
    EXPECT_EQ(rows(c, QStringLiteral("SELECT Name FROM [cities#csv] WHERE Id = 501")),
              QStringList{QString::fromUtf8("Göteborg")});
}

// The type guess reads no long field as a number: a field of digits
// longer than any number is a memo, kept whole, as is a memo of digits
// with leading zeros.
TEST_F(TextReads, TheTypeGuessReadsNoLongFieldAsANumber) {
    const QByteArray digits(100000, '9');
    write(QStringLiteral("wide.csv"), "Id,Digits\n1," + digits + "\n2,007\n");
    auto c = connect();
    RecordsetPtr rs = c->Execute(QStringLiteral("SELECT Digits FROM [wide#csv] ORDER BY Id"));
    EXPECT_EQ(rs->Fields()->Item(0)->Type(), adLongVarWChar);
    EXPECT_EQ(vb::CStr(rs->Fields()->Item(0)->Value()), QString::fromLatin1(digits));
    rs->MoveNext();
    EXPECT_EQ(vb::CStr(rs->Fields()->Item(0)->Value()), QStringLiteral("007"));
}

// Numbers of more digits than a double keeps are guessed as exact numbers,
// wide enough for the widest seen, and read on all their digits; 64-bit
// whole numbers as BigInt.
TEST_F(TextReads, NumbersOfManyDigitsAreGuessedAsExactNumbers) {
    write(QStringLiteral("n.csv"), "exact,whole,plain\n12345678901234567890.12,9007199254740993,"
                                   "1.5\n-1.125,-9223372036854775808,2\n");
    auto c = connect();
    RecordsetPtr rs = c->Execute(QStringLiteral("SELECT * FROM [n#csv]"));
    const FieldPtr exact = rs->Fields()->Item(0);
    EXPECT_EQ(exact->Type(), adNumeric);
    EXPECT_EQ(exact->Precision(), 23);
    EXPECT_EQ(exact->NumericScale(), 3);
    EXPECT_EQ(rs->Fields()->Item(1)->Type(), adBigInt);
    EXPECT_EQ(rs->Fields()->Item(2)->Type(), adDouble);
    EXPECT_EQ(
        rows(c, QStringLiteral("SELECT exact, whole FROM [n#csv] ORDER BY exact")),
        (QStringList{"-1.125|-9223372036854775808", "12345678901234567890.12|9007199254740993"}));
}

// A new table declared with the types of the other engines gets the types
// that hold their values: 64-bit and exact numbers on all their digits,
// the text of a uuid, dates and times.
TEST_F(TextReads, ANewTableGetsTypesThatHoldTheOtherEnginesValues) {
    auto c = connect();
    c->Execute(QStringLiteral(
        "CREATE TABLE [edges#csv] (id BIGINT, num NUMERIC(38,10), wide NUMERIC(65,30), "
        "u GUID, ts DATETIME, t TIME, n INTEGER, small SMALLINT, flag BOOLEAN, "
        "uns UNSIGNED BIG INT)"));
    const QByteArray ini = read(QStringLiteral("Schema.ini"));
    for (const char *column :
         {"Col1=\"id\" BigInt\n", "Col2=\"num\" Decimal(38,10)\n", "Col3=\"wide\" Decimal(65,30)\n",
          "Col4=\"u\" Text Width 38\n", "Col5=\"ts\" DateTime\n", "Col6=\"t\" DateTime\n",
          "Col7=\"n\" Long\n", "Col8=\"small\" Short\n", "Col9=\"flag\" Bit\n",
          "Col10=\"uns\" Decimal(20,0)\n"})
        EXPECT_TRUE(ini.contains(column)) << column << "\n" << ini.toStdString();
}

// Values at the edges of each type, bound as the data layer carries them
// (exact decimals, 64-bit numbers, texts of digits and of times finer than
// a millisecond or before year 100), reach the file and come back on all
// their digits.
TEST_F(TextReads, ValuesAtTheEdgesOfTheirTypesKeepEveryDigit) {
    write(QStringLiteral("Schema.ini"),
          "[edges.csv]\nColNameHeader=True\nFormat=CSVDelimited\nCol1=\"id\" BigInt\n"
          "Col2=\"num\" Decimal(38,10)\nCol3=\"wide\" Decimal(65,30)\nCol4=\"u\" Text Width 38\n"
          "Col5=\"ts\" DateTime\nCol6=\"t\" DateTime\n");
    write(QStringLiteral("edges.csv"), "id,num,wide,u,ts,t\n");
    vb::Decimal low;
    low.mantissa = std::numeric_limits<std::int64_t>::min();
    vb::Decimal fine; // 1234567890123456789.1234567890, a decimal of 29 digits
    fine.mantissa = vb::Decimal::Int128(1234567890123456789) * 10000000000 + 1234567890;
    fine.scale = 10;
    const struct {
        const char *what;
        std::vector<vb::Variant> values;
        QByteArray line;
    } cases[] = {
        {"highest",
         {vb::Variant(QStringLiteral("9223372036854775807")),
          vb::Variant(QStringLiteral("12345678901234567890.1234567890")),
          vb::Variant(
              QStringLiteral("12345678901234567890123456789012345.123456789012345678901234567891")),
          vb::Variant(QStringLiteral("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11")),
          vb::Variant(QStringLiteral("9999-12-31 23:59:59.999999")),
          vb::Variant(QStringLiteral("23:59:59.999999"))},
         "9223372036854775807,12345678901234567890.1234567890,"
         "12345678901234567890123456789012345.123456789012345678901234567891,"
         "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11,9999-12-31 23:59:59.999999,23:59:59.999999\n"},
        {"lowest",
         {vb::Variant(low), vb::Variant(fine),
          vb::Variant(QStringLiteral("-0.000000000000000000000000000001")),
          vb::Variant(QStringLiteral("{A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11}")),
          vb::Variant(QStringLiteral("0001-01-01 00:00:00")),
          vb::Variant(QStringLiteral("00:00:00.000001"))},
         "-9223372036854775808,1234567890123456789.1234567890,"
         "-0.000000000000000000000000000001,{A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11},"
         "0001-01-01 00:00:00,00:00:00.000001\n"},
    };
    QByteArray expected = read(QStringLiteral("edges.csv"));
    auto c = connect();
    QStringList shown;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        c->Execute(QStringLiteral("INSERT INTO [edges#csv] VALUES (?, ?, ?, ?, ?, ?)"), k.values);
        expected += k.line;
        EXPECT_EQ(read(QStringLiteral("edges.csv")), expected);
        shown << QString::fromUtf8(k.line).trimmed().replace(u',', u'|');
    }
    // Read again from the file, every value as it was written (the exact
    // numbers and the times as the texts the engine holds, the zeros at
    // the end of a scale too).
    EXPECT_EQ(rows(connect(), QStringLiteral("SELECT id, num || '', wide, u, ts || '', t || '' "
                                             "FROM [edges#csv] ORDER BY id DESC")),
              shown);
    // The number itself is the decimal of its column's scale.
    const ado::RecordsetPtr rs = connect()->Execute(
        QStringLiteral("SELECT num FROM [edges#csv] WHERE id = 9223372036854775807"));
    const vb::Variant num = rs->Fields()->Item(0)->Value();
    ASSERT_EQ(num.varType(), vb::vbDecimal);
    EXPECT_EQ(num.decimal().toString(), QStringLiteral("12345678901234567890.1234567890"));
}

// A value its column cannot hold is refused with the column, its type
// and the value, and the file stays as it was.
TEST_F(TextReads, AValueItsColumnCannotHoldIsRefusedWithColumnAndValue) {
    write(QStringLiteral("Schema.ini"), "[n.csv]\nColNameHeader=True\nCol1=\"id\" Long\n"
                                        "Col2=\"small\" Short\nCol3=\"d\" Date(dd.mm.yy)\n");
    write(QStringLiteral("n.csv"), "id,small,d\n");
    const QByteArray before = read(QStringLiteral("n.csv"));
    auto c = connect();
    const struct {
        const char *values;
        const char *said;
    } cases[] = {
        {"2147483648, 1, NULL",
         "The column id (Long) cannot hold the value 2147483648: it holds whole numbers from "
         "-2147483648 to 2147483647"},
        {"1, 40000, NULL",
         "The column small (Short) cannot hold the value 40000: it holds whole numbers from "
         "-32768 to 32767"},
        {"1.5, 1, NULL", "The column id (Long) cannot hold the value 1.5"},
        {"1, 1, '2024-03-15 14:05:05.123456'",
         "The column d (Date(dd.mm.yy)) cannot hold the value 2024-03-15 14:05:05.123456"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.values);
        const QString why = failureOf([&] {
            c->Execute(
                QStringLiteral("INSERT INTO [n#csv] VALUES (%1)").arg(QLatin1String(k.values)));
        });
        EXPECT_TRUE(why.contains(QLatin1String(k.said))) << why.toStdString();
        EXPECT_EQ(read(QStringLiteral("n.csv")), before);
    }
}

// Exact numbers kept as their digits are compared as the numbers they are.
TEST_F(TextReads, ExactNumbersSortAndCompareAsNumbers) {
    write(QStringLiteral("Schema.ini"), "[n.csv]\nColNameHeader=True\nCol1=\"v\" Decimal(38,10)\n");
    write(QStringLiteral("n.csv"), "v\n10\n9.5\n-2\n100.25\n0.001\n-10.5\n+7\n");
    auto c = connect();
    EXPECT_EQ(rows(c, QStringLiteral("SELECT v FROM [n#csv] ORDER BY v")),
              (QStringList{"-10.5", "-2", "0.001", "7", "9.5", "10", "100.25"}));
    EXPECT_EQ(rows(c, QStringLiteral("SELECT v FROM [n#csv] WHERE v > 9.75 ORDER BY v")),
              (QStringList{"10", "100.25"}));
    EXPECT_EQ(rows(c, QStringLiteral("SELECT v FROM [n#csv] WHERE v = 10.000")),
              (QStringList{"10"}));
}

// The engine's own tables (sqlite_sequence of an AutoNumber) are no
// tables of the folder: they are not listed, and no file is made of them.
TEST_F(TextReads, AnAutoNumberLeavesNoEngineTableInTheList) {
    auto c = connect();
    c->Execute(QStringLiteral("CREATE TABLE [n#txt] (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "name VARCHAR(20))"));
    QStringList names;
    for (RecordsetPtr rs = c->OpenSchema(adSchemaTables); !rs->EOF_(); rs->MoveNext())
        names << vb::CStr(rs->Fields()->Item(QStringLiteral("TABLE_NAME"))->Value());
    EXPECT_EQ(names, QStringList{"n#txt"});
    for (RecordsetPtr rs = c->OpenSchema(adSchemaColumns); !rs->EOF_(); rs->MoveNext())
        EXPECT_EQ(vb::CStr(rs->Fields()->Item(QStringLiteral("TABLE_NAME"))->Value()),
                  QStringLiteral("n#txt"));
}

// A fixed-length file's own lines say how its numbers stand in their
// widths: a line appended places them the same way.
TEST_F(TextReads, AppendedNumbersStandInTheirWidthsAsTheFilesOwnLines) {
    write(QStringLiteral("Schema.ini"),
          "[right.dat]\nFormat=FixedLength\nColNameHeader=False\nCol1=Id Long Width 4\n"
          "Col2=Name Text Width 6\nCol3=Price Double Width 6\n"
          "[left.dat]\nFormat=FixedLength\nColNameHeader=False\nCol1=Id Long Width 4\n"
          "Col2=Name Text Width 6\nCol3=Price Double Width 6\n");
    write(QStringLiteral("right.dat"), "   1Figs    2.40\n  12Dates  13.50\n");
    write(QStringLiteral("left.dat"), "1   Figs  2.40  \n12  Dates 13.50 \n");
    auto c = connect();
    c->Execute(QStringLiteral("INSERT INTO [right#dat] VALUES (3, 'Kiwi', 1.25)"));
    c->Execute(QStringLiteral("INSERT INTO [left#dat] VALUES (3, 'Kiwi', 1.25)"));
    EXPECT_EQ(read(QStringLiteral("right.dat")),
              QByteArray("   1Figs    2.40\n  12Dates  13.50\n   3Kiwi    1.25\n"));
    EXPECT_EQ(read(QStringLiteral("left.dat")),
              QByteArray("1   Figs  2.40  \n12  Dates 13.50 \n3   Kiwi  1.25  \n"));
}

} // namespace
