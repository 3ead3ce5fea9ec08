/*
 * Checks how displayed or typed text is turned back into a value. ParseFormattedInput reads text
 * against a Visual Basic format pattern as a date, number or string and raises an error that marks
 * where reading stopped; ValueFromDisplay first decides, from a StdDataFormat, the field type and
 * a kind, whether to map the value or to parse it. The tests are mainly tables of input, pattern
 * and expected result. They run under US English, since month names, the decimal point and the
 * order of a date depend on the locale.
 */
#include "platform/com/classfactory.h"
#include "platform/com/stddataformat.h"
#include "platform/vb/datetime.h"
#include "platform/vb/err.h"
#include "platform/vb/regional.h"
#include "rok2/foundation/formattedinput.h"

#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

using namespace basZebGrid;
using vb::Variant;

namespace {

// With year, month and day all 0 the date part stays 0 and only the time counts. DateSerial would
// not give 0 there, because it rolls month 0 and day 0 back into earlier dates. The time is a
// fraction of a day: 13:45 adds about 0.573.
Variant date(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
    double days = (y || m || d) ? vb::DateSerial(y, m, d).days : 0;
    return vb::Date{days + vb::TimeSerial(h, n, s).days};
}

Variant time(int h, int n, int s = 0) {
    return vb::TimeSerial(h, n, s);
}

// Returns the description of the raised error and checks that its number is 4. Input that parses
// without error gives an empty string, which then fails the comparison with the expected message.
QString failureOf(const QString &input, const QString &pattern, std::int32_t kind) {
    try {
        ParseFormattedInput(input, pattern, kind, false);
    } catch (const vb::VbError &e) {
        EXPECT_EQ(e.number(), 4);
        return e.description();
    }
    return QString();
}

// The locale is a member, so it is in force before SetUp runs and until the fixture object of that
// test is destroyed.
class FormattedInput : public ::testing::Test {
protected:
    void SetUp() override { testsupport::useServersIn(SERVER_FOLDER); }
    vb::ScopedLocale english{QLocale(QLocale::English, QLocale::UnitedStates)};
};

} // namespace

// February 2024 has 29 days, so the 31st runs two days over and becomes 2 March. 12:30 AM is half
// past midnight, and text left over after the full date pattern is ignored.
TEST_F(FormattedInput, DatesByPattern) {
    struct Case {
        const char *input, *pattern;
        Variant expected;
    } cases[] = {
        {"5.3.2024", "d.m.yyyy", date(2024, 3, 5)},
        {"15.11.2024", "d.m.yyyy", date(2024, 11, 15)},
        {"31.02.2024", "dd.mm.yyyy", date(2024, 3, 2)}, // rolls over
        {"15.03", "dd.mm", date(2000, 3, 15)},          // year 0 in the window
        {"13:45", "hh:nn", time(13, 45)},
        {"00:00", "hh:nn", Variant(vb::Date{0})},
        {"12:30 PM", "hh:nn AM/PM", time(12, 30)},
        {"12:30 AM", "hh:nn AM/PM", time(0, 30)},
        {"01:15 PM", "hh:nn am/pm", time(13, 15)},
        {"15.03.2024 trailing text", "dd.mm.yyyy", date(2024, 3, 15)},
        {"Friday, March 15, 2024", "dddd, mmmm d, yyyy", date(2024, 3, 15)},
        {"15-Mar-24", "dd-mmm-yy", date(2024, 3, 15)},
        {"on 15/03/2024", "\"on \"dd/mm/yyyy", date(2024, 3, 15)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            ParseFormattedInput(QString::fromUtf8(c.input), QString::fromUtf8(c.pattern), 0, false),
            c.expected)
            << c.input << " / " << c.pattern;
}

// With kind 0 the pattern decides the type of the result. Literals in a text pattern are checked
// but not returned, so "123-45" gives "12345", and the blanks filling unused places are dropped.
// Currency is stored in ten-thousandths: 12.5 is 125000.
TEST_F(FormattedInput, NumbersTextsAndEmptyInput) {
    struct Case {
        const char *input, *pattern;
        std::int32_t kind;
        bool emptyGivesNull;
        Variant expected;
    } cases[] = {
        {"1234.5", "#,##0.00", 0, false, 1234.5},
        {"42 apples", "0", 0, false, 42.0},           // the word after the digits is ignored
        {"Yes", "0", 0, false, Variant()},            // no digits and no truth word: error below
        {"True", "0", 0, false, true},                // a truth word after the pattern failed
        {"12.5", "0.00", 4, false, 12.5},             // currency with a number code: a double
        {"12.5", "", 4, false, vb::Currency{125000}}, // currency without pattern
        {"", "", 4, false, QString()},
        {"", "@@@", 2, false, QString()},
        {"", "dd.mm.yyyy", 0, true, Variant(vb::Null)},
        {"123-45", "@@@-@@", 0, false, "12345"},
        {"abcde", "!&&&@@", 0, false, "abcde"},
        {"ab  ", "!&&&@@", 0, false, "ab"},
        {"hello", "", 2, false, "hello"},
    };
    for (const Case &c : cases) {
        // An empty expected value marks input that must fail; the test of the failure messages
        // covers it.
        if (c.expected.isEmpty())
            continue;
        EXPECT_EQ(ParseFormattedInput(QString::fromUtf8(c.input), QString::fromUtf8(c.pattern),
                                      c.kind, c.emptyGivesNull),
                  c.expected)
            << c.input << " / " << c.pattern;
    }
}

// The » stands where reading stopped. For "1123-45" the three @ take 112, then the pattern wants
// "-" but finds 3, so the mark falls between them. When the text as a whole cannot be converted,
// it stands at the start.
TEST_F(FormattedInput, FailuresNameReasonPatternAndPlace) {
    struct Case {
        const char *input, *pattern;
        std::int32_t kind;
        const char *message;
    } cases[] = {
        {"", "dd.mm.yyyy", 0,
         "Illegal input: Empty input not allowed\nFormat: dd.mm.yyyy (Date type)\nInput: »"},
        {"12:30 pm x", "hh:nn AM/PM", 0,
         "Illegal input: Illegal AM/PM\nFormat: hh:nn AM/PM (Date type)\nInput: 12:30 »pm x"},
        {"Yes", "0", 0, "Illegal input: Type mismatch\nFormat: 0 (Num type)\nInput: »Yes"},
        {"1123-45", "@@@-@@", 0,
         "Illegal input: Literal not found\nFormat: @@@-@@ (String type)\nInput: 112»3-45"},
        {"ab x", "!&&&@@", 0,
         "Illegal input: Space expected\nFormat: !&&&@@ (String type)\nInput: ab» x"},
        {"xx.03.2024 nonsense", "dd.mm.yyyy", 0,
         "Illegal input: Type mismatch\nFormat: dd.mm.yyyy (Date type)\nInput: »xx.03.2024 "
         "nonsense"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(failureOf(QString::fromUtf8(c.input), QString::fromUtf8(c.pattern), c.kind),
                  QString::fromUtf8(c.message))
            << c.input;
}

TEST_F(FormattedInput, GermanLocaleNamedFormats) {
    // Hides the fixture's English until the end of this test, so that the named formats resolve to
    // the German day.month.year order.
    vb::ScopedLocale german{QLocale(QLocale::German, QLocale::Germany)};
    EXPECT_EQ(
        ParseFormattedInput(QStringLiteral("15.03.2024"), QStringLiteral("Short Date"), 0, false),
        date(2024, 3, 15));
    EXPECT_EQ(ParseFormattedInput(QStringLiteral("15.03.2024 13:05:09"),
                                  QStringLiteral("General Date"), 0, false),
              date(2024, 3, 15, 13, 5, 9));
    EXPECT_EQ(
        ParseFormattedInput(QStringLiteral("15.03.2024"), QStringLiteral("General Date"), 0, false),
        date(2024, 3, 15))
        << "a date alone fails the pattern and is read by the run-time's conversion";
}

// Type 4 maps true, false and Null to the values set in the format, without parsing. The later
// steps change the same format object, so their order matters.
TEST_F(FormattedInput, ValueFromDisplayChoosesTheWay) {
    com::StdDataFormat format;
    format.setType(4);
    format.setTrueValue(QStringLiteral("J"));
    format.setFalseValue(QStringLiteral("N"));
    format.setNullValue(vb::Null);
    EXPECT_EQ(ValueFromDisplay(true, format, 0, false, vb::vbString), Variant("J"));
    EXPECT_EQ(ValueFromDisplay(false, format, 0, false, vb::vbString), Variant("N"));
    EXPECT_EQ(ValueFromDisplay(Variant(vb::Null), format, 0, false, vb::vbString),
              Variant(vb::Null));

    format.setType(0);
    format.setFormat(QStringLiteral("Options(\"a\",1)"));
    EXPECT_EQ(ValueFromDisplay("a", format, 0, false, vb::vbString), Variant("a"))
        << "Options under a general format is no choice list";
    // Under type 1 the same format is a choice list: the shown "a" becomes its stored 1. The
    // result keeps the list's 16-bit type although the field is a Long.
    format.setType(1);
    EXPECT_EQ(ValueFromDisplay("a", format, 0, false, vb::vbLong), Variant(std::int16_t(1)));

    // With kind 0 the field type date outweighs the number pattern, and 3/15/2024 is read in US
    // order.
    format.setFormat(QStringLiteral("0"));
    EXPECT_EQ(ValueFromDisplay("3/15/2024", format, 0, false, vb::vbDate), date(2024, 3, 15))
        << "a date field reads as a date even under a number pattern";
    EXPECT_EQ(ValueFromDisplay(Variant(vb::Null), format, 2, false, vb::vbDate), Variant(QString()))
        << "a kind given by the caller wins; Null reads as an empty text";
}
