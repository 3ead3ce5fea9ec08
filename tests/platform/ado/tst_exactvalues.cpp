// Values read and saved again through recordsets stay as they were stored.
#include "adotestdb.h"

#include "platform/ado/field.h"
#include "platform/ado/recordset.h"
#include "platform/vb/conversions.h"
#include "platform/vb/datetime.h"

#include <gtest/gtest.h>

using namespace ado;
using namespace adotest;
using vb::Variant;

namespace {

RecordsetPtr openKeyset(const ConnectionPtr &c, const QString &source) {
    auto rs = Recordset::create();
    rs->Open(source, c, adOpenKeyset, adLockOptimistic);
    return rs;
}

// The double the engine holds, read beside the data layer.
double storedDouble(const QString &path, const QString &sql) {
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr);
    double v = -1;
    if (s && sqlite3_step(s) == SQLITE_ROW)
        v = sqlite3_column_double(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return v;
}

Variant at(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
    return vb::Date{vb::DateSerial(y, m, d).days + vb::TimeSerial(h, n, s).days};
}

struct DateCase {
    const char *what;
    const char *column; // of table t
    const char *stored; // the text in the row before the edit; nullptr for NULL
    Variant newValue;
    const char *expected;
};

class DateTextForms : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateTextForms, AChangedDateKeepsTheFormOfItsColumn) {
    const DateCase &k = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dates.db"));
    exec(path, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, stamp DATETIME, day DATE, "
                              "clock TIME);"
                              "INSERT INTO t (id, %1) VALUES (1, %2);")
                   .arg(QLatin1String(k.column),
                        k.stored ? QStringLiteral("'%1'").arg(QLatin1String(k.stored))
                                 : QStringLiteral("NULL")));
    auto c = open(path);
    RecordsetPtr rs = openKeyset(c, QStringLiteral("t"));
    rs->Fields()->Item(k.column)->setValue(k.newValue);
    rs->Update();
    EXPECT_EQ(scalar(path, QStringLiteral("SELECT %1 FROM t").arg(QLatin1String(k.column))),
              QLatin1String(k.expected));
    rs->Requery();
    EXPECT_EQ(rs->Fields()->Item(k.column)->Value(), k.newValue);
}

INSTANTIATE_TEST_SUITE_P(
    Sqlite, DateTextForms,
    ::testing::Values(
        DateCase{"FullFormStaysFull", "stamp", "2021-01-02 00:00:00", at(2021, 1, 3),
                 "2021-01-03 00:00:00"},
        DateCase{"DateAloneStaysAlone", "stamp", "2021-01-02", at(2021, 1, 3), "2021-01-03"},
        DateCase{"DateAloneGainsATimeItNeeds", "stamp", "2021-01-02", at(2021, 1, 3, 10, 30),
                 "2021-01-03 10:30:00"},
        DateCase{"SeparatorTAndNoSecondsKept", "stamp", "2021-01-02T08:00", at(2021, 1, 3, 9, 15),
                 "2021-01-03T09:15"},
        DateCase{"SecondsAddedWhenNeeded", "stamp", "2021-01-02T08:00", at(2021, 1, 3, 9, 15, 7),
                 "2021-01-03T09:15:07"},
        DateCase{"MillisecondsKept", "stamp", "2021-01-02 08:00:00.000", at(2021, 1, 3, 9),
                 "2021-01-03 09:00:00.000"},
        DateCase{"TimeAloneStaysAlone", "clock", "08:00:00", at(1899, 12, 30, 9, 15), "09:15:00"},
        DateCase{"NullTakesTheFullForm", "stamp", nullptr, at(2021, 1, 3), "2021-01-03 00:00:00"},
        DateCase{"NullDateColumnTakesTheDate", "day", nullptr, at(2021, 1, 3), "2021-01-03"}),
    [](const auto &info) { return std::string(info.param.what); });

TEST(AdoExactValues, ANewRowTakesTheFullDateFormOfItsColumn) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dates.db"));
    exec(path, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, stamp DATETIME, day DATE)"));
    auto c = open(path);
    RecordsetPtr rs = openKeyset(c, QStringLiteral("t"));
    rs->AddNew();
    rs->Fields()->Item("stamp")->setValue(at(2021, 1, 2));
    rs->Fields()->Item("day")->setValue(at(2021, 1, 2));
    rs->Update();
    EXPECT_EQ(scalar(path, QStringLiteral("SELECT stamp FROM t")),
              QStringLiteral("2021-01-02 00:00:00"));
    EXPECT_EQ(scalar(path, QStringLiteral("SELECT day FROM t")), QStringLiteral("2021-01-02"));
}

TEST(AdoExactValues, RealsInNumericColumnsReadAndSaveExactly) {
    const double values[] = {3.14159265358979,      1e-13, 0.1 + 0.2, -2.5,
                             123456789012.34567,    1e30,  1e-30,     5e-324,
                             1.7976931348623157e308};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reals.db"));
    exec(path, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, n NUMERIC(18,4), "
                              "d DECIMAL, other TEXT)"));
    auto c = open(path);
    int id = 0;
    for (const double v : values) {
        c->Execute(QStringLiteral("INSERT INTO t (id, n, d) VALUES (%1, %2, %2)")
                       .arg(++id)
                       .arg(QString::number(v, 'g', 17)));
    }
    RecordsetPtr rs = openKeyset(c, QStringLiteral("SELECT * FROM t ORDER BY id"));
    id = 0;
    for (const double v : values) {
        SCOPED_TRACE(QString::number(v, 'g', 17).toStdString());
        ++id;
        ASSERT_EQ(storedDouble(path, QStringLiteral("SELECT n FROM t WHERE id = %1").arg(id)), v);
        for (const char *field : {"n", "d"}) {
            const Variant read = rs->Fields()->Item(field)->Value();
            EXPECT_TRUE(read.isNumeric());
            EXPECT_EQ(read.numericValue(), v) << field;
            rs->Fields()->Item(field)->setValue(read);
        }
        rs->Fields()->Item("other")->setValue(Variant("saved"));
        rs->Update();
        EXPECT_EQ(scalar(path, QStringLiteral("SELECT other FROM t WHERE id = %1").arg(id)),
                  QStringLiteral("saved"));
        EXPECT_EQ(storedDouble(path, QStringLiteral("SELECT n FROM t WHERE id = %1").arg(id)), v);
        EXPECT_EQ(storedDouble(path, QStringLiteral("SELECT d FROM t WHERE id = %1").arg(id)), v);
        rs->MoveNext();
    }
}

// A declared type that reads its values as a narrower kind (a currency's
// four digits, a Single, a Boolean, a date to the millisecond) takes that
// kind only where it holds the stored value exactly; any other value reads
// as it is stored. Read, written back unchanged and saved with another
// field, every value keeps its storage kind and bytes.
struct NarrowCase {
    const char *what;
    const char *column; // of table t
    const char *stored; // SQL literal
    vb::VbVarType readAs;
    const char *shown; // the value read, as text; nullptr: not compared
};

class NarrowKinds : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(NarrowKinds, ReadOnlyWhatTheyHoldExactlyAndSaveBackUnchanged) {
    const NarrowCase &k = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("narrow.db"));
    exec(path, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, amount MONEY, ratio SINGLE, "
                              "flag BOOLEAN, stamp DATETIME, other TEXT);"
                              "INSERT INTO t (id, %1) VALUES (1, %2);")
                   .arg(QLatin1String(k.column), QLatin1String(k.stored)));
    const QString storage =
        QStringLiteral("SELECT typeof(%1) || ':' || hex(%1) FROM t").arg(QLatin1String(k.column));
    const QString before = scalar(path, storage);
    auto c = open(path);
    RecordsetPtr rs = openKeyset(c, QStringLiteral("t"));
    const Variant read = rs->Fields()->Item(k.column)->Value();
    EXPECT_EQ(read.varType(), k.readAs);
    if (k.shown) {
        EXPECT_EQ(vb::CStr(read), QLatin1String(k.shown));
    }
    // Another field saved: the value is not written.
    rs->Fields()->Item("other")->setValue(Variant("first"));
    rs->Update();
    EXPECT_EQ(scalar(path, storage), before);
    // The value itself written back as read: stored as it was.
    rs->Fields()->Item(k.column)->setValue(read);
    rs->Fields()->Item("other")->setValue(Variant("second"));
    rs->Update();
    EXPECT_EQ(scalar(path, storage), before);
    EXPECT_EQ(scalar(path, QStringLiteral("SELECT other FROM t")), QStringLiteral("second"));
}

INSTANTIATE_TEST_SUITE_P(
    Sqlite, NarrowKinds,
    ::testing::Values(
        NarrowCase{"CurrencyWithinFourDigits", "amount", "1.5", vb::vbCurrency, "1.5"},
        NarrowCase{"CurrencyWhole", "amount", "7", vb::vbCurrency, "7"},
        NarrowCase{"MoreDigitsThanACurrency", "amount", "1.23456", vb::vbDouble, "1.23456"},
        NarrowCase{"BeyondACurrency", "amount", "9000000000000000000", vb::vbDecimal,
                   "9000000000000000000"},
        NarrowCase{"SingleThatHoldsIt", "ratio", "0.1", vb::vbSingle, "0.1"},
        NarrowCase{"MoreDigitsThanASingle", "ratio", "1.00000001", vb::vbDouble, "1.00000001"},
        NarrowCase{"BooleanTrue", "flag", "1", vb::vbBoolean, "True"},
        NarrowCase{"BooleanFalse", "flag", "0", vb::vbBoolean, "False"},
        NarrowCase{"NumberInABooleanColumn", "flag", "5", vb::vbLong, "5"},
        NarrowCase{"TextInABooleanColumn", "flag", "'yes'", vb::vbString, "yes"},
        NarrowCase{"DateToTheSecond", "stamp", "'2020-01-02 03:04:05'", vb::vbDate, nullptr},
        NarrowCase{"DateToTheMicrosecond", "stamp", "'2020-01-02 03:04:05.123456'", vb::vbString,
                   "2020-01-02 03:04:05.123456"}),
    [](const auto &info) { return std::string(info.param.what); });

TEST(AdoExactValues, AFilterOnASingleColumnComparesAsSingles) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("singles.db"));
    exec(path,
         QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, x SINGLE);"
                        "INSERT INTO t VALUES (1, 0.1), (2, 0.2), (3, 0.1), (4, 1.00000001)"));
    auto c = open(path);
    struct Case {
        const char *criterion;
        int count;
    } cases[] = {{"x = 0.1", 2}, {"x <> 0.1", 2}, {"x = 1", 1}, {"x > 0.1", 2}, {"x <= 0.2", 3}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.criterion);
        RecordsetPtr rs = Recordset::create();
        rs->setCursorLocation(adUseClient);
        rs->Open(QStringLiteral("SELECT * FROM t ORDER BY id"), c, adOpenStatic, adLockReadOnly);
        EXPECT_EQ(rs->Fields()->Item("x")->Value().varType(), vb::vbSingle);
        rs->setFilter(Variant(QLatin1String(k.criterion)));
        EXPECT_EQ(rs->RecordCount(), k.count);
    }
}

// An exact number of more digits than a double keeps, in a column declared
// DECIMAL_BLOB (no affinity): stored as its digits, read back as the same
// decimal with the column's precision and scale, and saved again unchanged;
// values a double holds stay numbers the engine sorts and compares as such.
// NUMERIC keeps rounding them to the nearest double, as every existing file
// has them.
struct WideDecimalCase {
    const char *what;
    const char *value;   // written as a Decimal, or as a text where no Decimal holds it
    const char *stored;  // typeof() and the stored value, of the DECIMAL_BLOB column
    const char *numeric; // typeof() of the NUMERIC column beside it
};

class WideDecimals : public ::testing::TestWithParam<WideDecimalCase> {};

TEST_P(WideDecimals, KeepEveryDigitAndSaveBackUnchanged) {
    const WideDecimalCase &k = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.db"));
    exec(path, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, d DECIMAL_BLOB(65,30), "
                              "n NUMERIC(38,10), other TEXT)"));
    auto c = open(path);
    const QString digits = QLatin1String(k.value);
    const std::optional<vb::Decimal> decimal = vb::parseDecimalText(digits);
    const Variant value = decimal ? Variant(*decimal) : Variant(digits);
    if (decimal) {
        RecordsetPtr rs = openKeyset(c, QStringLiteral("t"));
        rs->AddNew();
        rs->Fields()->Item("d")->setValue(value);
        rs->Fields()->Item("n")->setValue(value);
        rs->Update();
    } else {
        // A number no Decimal holds is written as its text, as a copy does.
        c->Execute(QStringLiteral("INSERT INTO t (d, n) VALUES (?, ?)"), {value, value});
    }
    const QString storage = QStringLiteral("SELECT typeof(d) || ':' || d FROM t");
    EXPECT_EQ(scalar(path, storage), QLatin1String(k.stored));
    EXPECT_EQ(scalar(path, QStringLiteral("SELECT typeof(n) FROM t")), QLatin1String(k.numeric));

    RecordsetPtr rs = openKeyset(c, QStringLiteral("t"));
    const ado::FieldPtr d = rs->Fields()->Item("d");
    EXPECT_EQ(d->Type(), adNumeric);
    EXPECT_EQ(int(d->Precision()), 65);
    EXPECT_EQ(int(d->NumericScale()), 30);
    const Variant read = d->Value();
    EXPECT_EQ(read.varType(), value.varType());
    EXPECT_EQ(vb::CStr(read), vb::CStr(value));
    if (decimal)
        d->setValue(read);
    rs->Fields()->Item("other")->setValue(Variant("saved"));
    rs->Update();
    EXPECT_EQ(scalar(path, storage), QLatin1String(k.stored));
    EXPECT_EQ(scalar(path, QStringLiteral("SELECT other FROM t")), QStringLiteral("saved"));
}

INSTANTIATE_TEST_SUITE_P(
    Sqlite, WideDecimals,
    ::testing::Values(
        WideDecimalCase{"ThirtyDigits", "12345678901234567890.1234567890",
                        "text:12345678901234567890.1234567890", "real"},
        WideDecimalCase{"UnsignedSixtyFourBits", "18446744073709551615",
                        "text:18446744073709551615", "real"},
        WideDecimalCase{"TrailingZerosOfItsScale", "98765432109876543210.0000000000",
                        "text:98765432109876543210.0000000000", "real"},
        WideDecimalCase{"NegativeThirtyEightDigits", "-1234567890123456789012345678.0123456789",
                        "text:-1234567890123456789012345678.0123456789", "real"},
        WideDecimalCase{
            "BeyondADecimal", "12345678901234567890123456789012345.123456789012345678901234567890",
            "text:12345678901234567890123456789012345.123456789012345678901234567890", "real"},
        WideDecimalCase{"ADoubleHoldsIt", "0.25", "real:0.25", "real"},
        WideDecimalCase{"WholeWithinSixtyFourBits", "-9223372036854775808",
                        "integer:-9223372036854775808", "integer"}),
    [](const auto &info) { return std::string(info.param.what); });

// Texts in such a column that are no decimal written as a decimal writes
// itself (a sign, blanks, an exponent, digits a double holds) stay texts,
// and stay as they were when the record is saved.
TEST(AdoExactValues, OtherTextsInADecimalBlobColumnStayTexts) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("texts.db"));
    exec(path, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, d DECIMAL_BLOB(38,10), "
                              "other TEXT);"
                              "INSERT INTO t (id, d) VALUES (1, '+12345678901234567890.5'), "
                              "(2, ' 12345678901234567890.5'), (3, '1.5e40'), (4, 'n/a'), "
                              "(5, '0.5')"));
    const QString storage =
        QStringLiteral("SELECT group_concat(v, '|') FROM (SELECT typeof(d) || ':' || d AS v FROM "
                       "t ORDER BY id)");
    const QString before = scalar(path, storage);
    auto c = open(path);
    RecordsetPtr rs = openKeyset(c, QStringLiteral("SELECT * FROM t ORDER BY id"));
    for (; !rs->EOF_(); rs->MoveNext()) {
        const Variant read = rs->Fields()->Item("d")->Value();
        EXPECT_EQ(read.varType(), vb::vbString) << vb::CStr(read).toStdString();
        rs->Fields()->Item("other")->setValue(Variant("saved"));
        rs->Update();
    }
    EXPECT_EQ(scalar(path, storage), before);
}

} // namespace

// A whole number past 64 bits fits no integer column: written to a field of
// one it is refused with the number in the reason, and nothing is stored
// (SQLite would have kept a REAL near it). One inside goes in whole.
TEST(AdoExactValues, AWholeNumberPast64BitsIsRefusedByAnIntegerField) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("whole.db"));
    exec(path, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, i INTEGER, b BIGINT, "
                              "u UNSIGNED BIG INT)"));
    exec(path, QStringLiteral("INSERT INTO t (id) VALUES (1)"));
    auto c = open(path);
    RecordsetPtr rs = openKeyset(c, QStringLiteral("t"));
    const auto whole = [](const char *digits) {
        return *vb::parseDecimalText(QString::fromLatin1(digits));
    };
    const struct {
        const char *field;
        const char *digits;
        bool refused;
    } cases[] = {
        {"i", "9223372036854775808", true},  {"b", "9223372036854775808", true},
        {"b", "-9223372036854775809", true}, {"u", "18446744073709551616", true},
        {"i", "9223372036854775807", false}, {"u", "18446744073709551615", false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.field) + " = " + k.digits);
        bool refused = false;
        try {
            rs->Fields()
                ->Item(QString::fromLatin1(k.field))
                ->setValue(vb::Variant(whole(k.digits)));
        } catch (const vb::VbError &e) {
            refused = true;
            EXPECT_TRUE(e.info().description.contains(QLatin1String(k.digits)))
                << e.info().description.toStdString();
        }
        EXPECT_EQ(refused, k.refused);
        rs->CancelUpdate();
    }
    EXPECT_EQ(scalar(path, QStringLiteral("SELECT typeof(i) || typeof(b) || typeof(u) FROM t")),
              QStringLiteral("nullnullnull"));
}
