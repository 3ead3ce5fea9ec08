/*
 * Checks the outside helper objects through their interfaces: values to literal text and back,
 * arrays packed into a storable value, SQL literals, text formatting, type conversion and the
 * listing of field names. The fixture creates the first two helpers by program id before each
 * test, while the last test creates a fresh lister for each case. Most tests walk a table of cases
 * and hand each call to errorOf, where 0 stands for a call that raised nothing. The lister's test
 * builds its own SQLite database and a small late-bound data environment for the lister to query.
 */
#include "interfaces/outside/helpers.h"
#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/com/classfactory.h"
#include "platform/com/dispatch.h"
#include "platform/com/object.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace CorvaneUtil;
using vb::Variant;

namespace {

class Helpers : public ::testing::Test {
protected:
    // The search path must be set before the first CreateObject, since it leads to the library
    // that holds the helpers. The registry variable names a file that should not exist, so that a
    // class list on the machine does not sway the result.
    void SetUp() override {
        qputenv("CORVANE_CLASS_REGISTRY", "/nonexistent/classes.ini");
        com::setServerSearchPath({QFileInfo(QStringLiteral(HELPERS_PATH)).absolutePath()});
        vu = com::query<IValueUtility>(com::CreateObject(QString::fromLatin1(ProgIdValueUtility)));
        tf =
            com::query<ITextFormatter>(com::CreateObject(QString::fromLatin1(ProgIdTextFormatter)));
        // A fatal failure in SetUp keeps the test body from running, so the tests use vu and tf
        // without checking them again.
        ASSERT_TRUE(vu);
        ASSERT_TRUE(tf);
    }
    ValueUtilityPtr vu;
    TextFormatterPtr tf;
};

// Values chosen to be hard to write as text. The date 45321.123456789 falls between two whole
// seconds, so a literal cut to seconds would not read back equal. The string holds quotes, a comma
// and parentheses, which are also marks of the literal syntax. The bytes are given with their
// length of 3 because the first is zero and would otherwise end them at once.
std::vector<Variant> sampleValues() {
    return {Variant(),
            Variant(vb::Null),
            Variant(std::int16_t(-7)),
            Variant(std::int32_t(100000)),
            Variant(1.25f),
            Variant(0.1),
            Variant(-1e300),
            Variant(vb::Currency{-12345}),
            Variant(vb::Decimal{-123456789, 4}),
            Variant(std::uint8_t(255)),
            Variant(vb::Date{45321.5}),
            Variant(vb::Date{45321.123456789}),
            Variant(vb::Date{-1.25}),
            Variant(QStringLiteral("say \"hi\", (then) go")),
            Variant(QString()),
            Variant(true),
            Variant(vb::ErrorValue{5}),
            Variant::fromBytes(QByteArray("\x00\xff\x10", 3))};
}

} // namespace

TEST_F(Helpers, LiteralsReadBackToTheSameKindAndValue) {
    for (const Variant &v : sampleValues()) {
        QString literal = vu->ToLiteral(v);
        EXPECT_EQ(vu->FromLiteral(literal), v) << literal.toStdString();
    }
}

// A number without a suffix takes the smallest kind that fits: 1 becomes 16-bit, while 40000 is
// past 32767 and becomes 32-bit. Blanks around a literal are skipped, and a comma inside quotes
// belongs to the string.
TEST_F(Helpers, BareLiteralsReadLikeLiteralsInCode) {
    struct Case {
        const char *text;
        Variant value;
    } cases[] = {
        {"1", Variant(std::int16_t(1))}, {"40000", Variant(std::int32_t(40000))},
        {"-2.5", Variant(-2.5)},         {" \"x\" ", Variant("x")},
        {"\"a,b\"", Variant("a,b")},
    };
    for (const Case &c : cases) {
        QString s = QString::fromUtf8(c.text);
        EXPECT_EQ(vu->FromLiteral(s), c.value) << c.text;
    }
    // Each of these must raise some error, whichever it is: a bare word, an open quote, two values
    // in one text, no text at all, and a date with month 13.
    for (const char *bad : {"abc", "\"open", "1 2", "", "#2024-13-45 00:00:00#"}) {
        QString s = QString::fromUtf8(bad);
        EXPECT_NE(errorOf([&] { vu->FromLiteral(s); }), 0) << bad;
    }
}

TEST_F(Helpers, HostileLiteralsGiveTheirErrors) {
    // Starts with depth null characters and turns each into an array opening, then closes as many.
    // Depth 2 gives Array<0,12>(Array<0,12>(1%)).
    const auto nestedArrays = [](int depth) {
        return QString(depth, QChar()).replace(QChar(), QStringLiteral("Array<0,12>(")) +
               QStringLiteral("1%") + QString(depth, u')');
    };
    // Pairs on either side of a limit, so that a check that is off by one shows. The largest
    // Decimal is 2^96 - 1. An array's upper bound is its lower bound plus its count less one: from
    // 2147483647, one element still fits in 32 bits, but a second would need 2147483648 and
    // overflows. Nesting is read up to 64 levels; deeper text gets error 28 instead of using up
    // the real stack.
    struct Case {
        const char *what;
        QString text;
        int error; // 0: reads
    } cases[] = {
        {"28 decimal places", "0.1234567890123456789012345678D", 0},
        {"29 decimal places", "0.12345678901234567890123456789D", 6},
        {"the largest Decimal", "79228162514264337593543950335D", 0},
        {"one more than the largest", "79228162514264337593543950336D", 6},
        {"41 digits", "12345678901234567890123456789012345678901D", 6},
        {"Error(1e20)", "Error(1e20)", 6},
        {"Error(-2147483649)", "Error(-2147483649)", 6},
        {"Error(2.5)", "Error(2.5)", 6},
        {"Error(NaN)", "Error(nan)", 13},
        {"a date of NaN days", "#D:nan#", 6},
        {"a date of infinite days", "#D:-inf#", 6},
        {"a date of 1e300 days", "#D:1e300#", 0},
        {"a Single beyond its range", "1e39!", 6},
        {"a negative Single beyond its range", "-3.5e38!", 6},
        {"the largest Single", "3.4028234e38!", 0},
        {"the largest error code", "Error(2147483647)", 0},
        {"lower bound 1e20", "Array<1e20,12>(1%)", 6},
        {"lower bound 2^31", "Array<2147483648,12>(1%)", 6},
        {"upper bound 2^31", "Array<2147483647,12>(1%,2%)", 6},
        {"upper bound 2^31 - 1", "Array<2147483647,12>(1%)", 0},
        {"element kind 1e20", "Array<0,1e20>(1%)", 6},
        {"unknown element kind", "Array<0,99>(1%)", 13},
        {"64 nested arrays", nestedArrays(64), 0},
        {"65 nested arrays", nestedArrays(65), 28},
        {"5,000 nested arrays", nestedArrays(5000), 28},
    };
    for (const Case &c : cases) {
        QString text = c.text;
        EXPECT_EQ(errorOf([&] { vu->FromLiteral(text); }), c.error) << c.what;
        // Of the texts that read, those starting with "A" are the arrays. They must also come back
        // from SplitArray and JoinArray character for character, not just as an equal value.
        if (!c.error && text.startsWith(u'A')) {
            Variant array = vu->SplitArray(text);
            EXPECT_EQ(vu->JoinArray(array), c.text) << c.what << ": reads back as written";
        }
    }
    // A stored array that cannot be read is no array, never a crash.
    Variant empty = Variant::array({});
    // Keeps whatever the stored form puts around the array text and swaps only that text for one
    // 5,000 levels deep, far past the 64 that FromLiteral reads.
    Variant stored(QString(vu->ArrayToStored(empty).stringRef())
                       .replace(QStringLiteral("Array<0,12>()"), nestedArrays(5000)));
    EXPECT_TRUE(vu->ArrayFromStored(stored).isEmpty());
}

TEST_F(Helpers, JoinedAndStoredArraysKeepBoundsOrderKindsAndNesting) {
    // Even places hold strings such as "c,0)", whose comma and parenthesis would split or end the
    // array if quoting failed; odd places hold 16-bit numbers.
    std::vector<Variant> row;
    for (int i = 0; i < 7; ++i)
        row.push_back(i % 2 ? Variant(std::int16_t(i)) : Variant(QStringLiteral("c,%1)").arg(i)));
    // An array with an element type of its own and a negative lower bound: its two items sit at -2
    // and -1. Both facts must survive inside the outer array, as must the lower bound 3 of the
    // empty one beside it.
    vb::SafeArray longs;
    longs.elementType = vb::vbLong;
    longs.lowerBounds = {-2};
    longs.counts = {2};
    longs.items = {Variant(1), Variant(2)};
    Variant a = Variant::array({Variant::array(row, 1), Variant(std::int32_t(7)), Variant("s"),
                                Variant(std::move(longs)), Variant::array({}, 3)},
                               1);
    QString joined = vu->JoinArray(a);
    EXPECT_EQ(vu->SplitArray(joined), a);
    Variant stored = vu->ArrayToStored(a);
    EXPECT_FALSE(stored.isArray()) << "stored as a plain value a bag can hold";
    EXPECT_EQ(vu->ArrayFromStored(stored), a);

    // Values that ArrayToStored did not make give no array, even a string that looks like an array
    // literal. Plain text in a bag is thus not mistaken for a stored array.
    for (Variant other : {Variant(vb::Null), Variant(), Variant("Array<0,12>(1)"), Variant(3)})
        EXPECT_FALSE(vu->ArrayFromStored(other).isArray());
}

TEST_F(Helpers, SqlLiteralsForCriteria) {
    // A quote inside a string is doubled. Day 45321 is 2024-01-30 and its half is noon, so the
    // date is written year first with its time.
    struct Case {
        Variant value;
        const char *literal;
    } cases[] = {
        {Variant("O'Brien"), "'O''Brien'"},
        {Variant(42), "42"},
        {Variant(-1.5), "-1.5"},
        {Variant(true), "True"},
        {Variant(vb::Null), "Null"},
        {Variant(vb::Date{45321.5}), "#2024-01-30 12:00:00#"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vu->SqlLiteral(c.value), QString::fromUtf8(c.literal));
}

// The text ends before the first null character and the rest is dropped; text without one comes
// back whole.
TEST_F(Helpers, CutAtNull) {
    QString withNul = QStringLiteral("Paint");
    withNul += QChar(0);
    withNul += QStringLiteral("junk");
    EXPECT_EQ(vu->CutAtNull(withNul), QStringLiteral("Paint"));
    QString plain = QStringLiteral("plain");
    EXPECT_EQ(vu->CutAtNull(plain), plain);
}

// Markers count from 0, and one may be used more than once. With two arguments, {2} has no value
// and stays as written, as do braces that hold a letter, a blank or nothing, and a brace left
// open.
TEST_F(Helpers, FormatReplacesNumberedMarkersOnly) {
    const Variant args = Variant::array({Variant("Orders"), Variant(3)});
    struct Case {
        const char *templ;
        const char *expected;
    } cases[] = {
        {"Form {0} not found", "Form Orders not found"},
        {"{1}{0}{1}", "3Orders3"},
        {"{2} {x} {} { 0} {", "{2} {x} {} { 0} {"},
        {"no markers", "no markers"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tf->Format(QString::fromUtf8(c.templ), args), QString::fromUtf8(c.expected));
}

TEST_F(Helpers, ConvertToVarTypeKeepsNullAndEmptyAndRaisesWhenAsked) {
    // With keepEmpty, Null and Empty pass through unchanged. Without it Null becomes Empty, while
    // Empty is converted like any value and gives 0. The raise flag decides what a failed
    // conversion does: error 13, or Null as the result.
    const struct {
        const char *what;
        Variant value;
        bool keepEmpty, raise;
        Variant expected; // Variant() with error: a raise
        int error;
    } cases[] = {
        {"Null kept", Variant(vb::Null), true, true, Variant(vb::Null), 0},
        {"Empty kept", Variant(), true, true, Variant(), 0},
        {"a number", Variant(QStringLiteral("42")), true, true, Variant(std::int16_t(42)), 0},
        {"no number raises", Variant(QStringLiteral("x")), true, true, Variant(), 13},
        {"Null to Empty", Variant(vb::Null), false, true, Variant(), 0},
        {"Empty converted", Variant(), false, true, Variant(std::int16_t(0)), 0},
        {"no number gives Null", Variant(QStringLiteral("x")), true, false, Variant(vb::Null), 0},
    };
    for (const auto &c : cases) {
        Variant result;
        const int error = errorOf(
            [&] { result = vu->ConvertToVarType(vb::vbInteger, c.value, c.keepEmpty, c.raise); });
        EXPECT_EQ(error, c.error) << c.what;
        if (!c.error) {
            EXPECT_EQ(result, c.expected) << c.what;
        }
    }
}

namespace {

// A data environment as a bound control's DataSource: its "object" holds the
// members' recordsets by name, and "Connections"(1) is its connection.
struct DataEnvironment : com::Object {
    std::map<QString, ado::RecordsetPtr> recordsets;
    ado::ConnectionPtr connection;

    const com::DispatchTable *dispatchTable() const override {
        using namespace com;
        // One table serves all instances, so its handlers capture nothing and get the object as an
        // argument, which they cast back to this type.
        static const DispatchTable table{
            {QStringLiteral("object"), 1, InvokePropertyGet,
             [](Object &o, InvokeKind, Arguments &) -> Variant {
                 // shared_from_this needs an object already owned by a shared pointer, so create
                 // the environment with make_shared, not on the stack.
                 return Variant(o.shared_from_this());
             }},
            {QStringLiteral("Recordsets"), 2, InvokePropertyGet,
             [](Object &o, InvokeKind, Arguments &a) -> Variant {
                 auto &self = static_cast<DataEnvironment &>(o);
                 // The name must match exactly, case included. An unknown one raises error 9,
                 // which the test expects to come out of setting the lister's DataSource.
                 const auto found = self.recordsets.find(vb::CStr(argument(a, 0)));
                 if (found == self.recordsets.end())
                     vb::raiseError(9);
                 return Variant(com::ObjectPtr(found->second));
             }},
            {QStringLiteral("Connections"), 3, InvokePropertyGet,
             [](Object &o, InvokeKind, Arguments &) -> Variant {
                 // The index asked for is ignored: there is just the one connection.
                 return Variant(com::ObjectPtr(static_cast<DataEnvironment &>(o).connection));
             }},
        };
        return &table;
    }
};

} // namespace

TEST_F(Helpers, FieldNameListerNamesTheFieldsOfAMember) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("albums.sqlite"));
    // Opening for writing creates an empty file, which SQLite takes as an empty database.
    QFile(file).open(QIODevice::WriteOnly);
    auto con = std::make_shared<ado::Connection>();
    con->Open(QStringLiteral("Provider=SQLite;Data Source=") + file);
    con->Execute(QStringLiteral("CREATE TABLE Album (Id INTEGER PRIMARY KEY, Title TEXT, "
                                "\"Year of release\" INTEGER)"));
    con->Execute(QStringLiteral("INSERT INTO Album (Title) VALUES ('Blue')"));

    auto environment = std::make_shared<DataEnvironment>();
    environment->connection = con;
    auto open = ado::Recordset::create();
    // The columns are asked for in another order than the table's, so the test can tell the
    // recordset's own field order from the table's.
    open->Open(QStringLiteral("SELECT Title, Id FROM Album"), Variant(com::ObjectPtr(con)));
    auto closed = ado::Recordset::create();
    // Only the source text is set, with neither a connection nor an Open. The environment's
    // Connections member offers the connection needed to learn its fields.
    closed->setSource(QStringLiteral("SELECT * FROM Album"));
    environment->recordsets[QStringLiteral("rsOpen")] = open;
    environment->recordsets[QStringLiteral("rsClosed")] = closed;
    const QStringList all{"Id", "Title", "Year of release"};

    const struct {
        const char *what;
        QString member;
        com::ObjectPtr source;
        QStringList names;
        int error; // raised when the data source is set
    } cases[] = {
        {"an open member", QStringLiteral("rsOpen"), environment, {"Title", "Id"}, 0},
        {"a member not open yet", QStringLiteral("rsClosed"), environment, all, 0},
        {"a recordset as its own source", QString(), open, {"Title", "Id"}, 0},
        {"a member the source lacks", QStringLiteral("rsNone"), environment, {}, 9},
        {"no source", QStringLiteral("rsOpen"), nullptr, {}, 91},
    };
    for (const auto &c : cases) {
        // A new lister for each case, so that names from the case before cannot hide a failure.
        auto lister = com::query<IFieldNameLister>(
            com::CreateObject(QString::fromLatin1(ProgIdFieldNameLister)));
        ASSERT_TRUE(lister) << c.what;
        // Late-bound, as a caller of the dispatch interface does.
        com::callByName(lister, u"DataMember", com::InvokePropertyPut, {Variant(c.member)});
        // DataMember is set first because setting DataSource does the look-up: a missing member or
        // source raises here, not later when names are read.
        const int error = errorOf([&] {
            com::callByName(lister, u"DataSource", com::InvokePropertyPutRef, {Variant(c.source)});
        });
        EXPECT_EQ(error, c.error) << c.what;
        QStringList names;
        int past = 0;
        // Reads names from 1 until a call raises; the failing call adds nothing to the list. For
        // rsOpen, 1 gives Title, 2 gives Id and 3 raises 9. The bound of 10 ends the loop if no
        // error ever comes, and past then stays 0 and fails the check below.
        for (std::int16_t i = 1; i < 10 && !past; ++i) {
            past = errorOf([&] {
                names << vb::CStr(
                    com::callByName(lister, u"FieldName", com::InvokePropertyGet, {Variant(i)}));
            });
        }
        EXPECT_EQ(names, c.names) << c.what;
        EXPECT_EQ(past, 9) << c.what << ": the end of the list raises";
        EXPECT_EQ(errorOf([&] { lister->FieldName(0); }), 9) << c.what;
    }
    EXPECT_EQ(closed->State(), ado::adStateClosed) << "listing leaves the member as it was";
    // Fatal on purpose: reading the value below needs a current record. The table's single row,
    // Blue, must still be the current one after two cases have listed this recordset's fields.
    ASSERT_FALSE(open->EOF_()) << "and does not move an open one";
    EXPECT_EQ(vb::CStr(open->Fields()->Item(Variant(QStringLiteral("Title")))->Value()), "Blue");
}
