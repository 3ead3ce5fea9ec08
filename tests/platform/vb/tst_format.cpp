/*
 * Checks the text that Format and its relatives produce for dates, numbers and strings, mostly as
 * tables of value, pattern and expected result. Tables usually go through check, which sets a
 * locale, formats each row and compares; tests that need week settings, option arguments or errors
 * open a ScopedLocale themselves and call the functions directly. The locale in force is shared
 * state, so an expected text holds only inside the scope it was written for. Failures are compared
 * as run-time error numbers through errorOf: 5 for an argument out of range, 13 for a value of the
 * wrong kind.
 */
#include "platform/vb/conversions.h"
#include "platform/vb/datetime.h"
#include "platform/vb/err.h"
#include "platform/vb/format.h"
#include "platform/vb/regional.h"

#include <gtest/gtest.h>

using namespace vb;

namespace {

// Language and country both matter to the expected texts: the same day is 12/31/1999 here and
// 31.12.1999 in the German locale.
const QLocale english(QLocale::English, QLocale::UnitedStates);
const QLocale german(QLocale::German, QLocale::Germany);

// A date is a count of days with the time as its fraction, so the two parts simply add: 31
// December 1999 is 36525 and 13:30 is 0.5625, together 36525.5625. This holds from day 0 (30
// December 1899) on; for earlier days the fraction of the negative number still counts forward
// from midnight, so adding would give another time.
Variant at(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
    return Date{DateSerial(y, m, d).days + TimeSerial(h, n, s).days};
}

// Both texts are read as UTF-8, which the euro sign in some expected results needs.
struct Case {
    Variant value;
    const char *pattern;
    const char *expected;
};

void check(const QLocale &locale, std::initializer_list<Case> cases) {
    // Lives until the function returns, so one test can check several locales in turn.
    ScopedLocale scope(locale);
    // EXPECT_EQ lets the remaining rows run after a mismatch, and the message names the locale and
    // pattern because the reported line is the same for each row.
    for (const Case &c : cases)
        EXPECT_EQ(FormatText(c.value, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.expected))
            << locale.name().toStdString() << " pattern \"" << c.pattern << '"';
}

} // namespace

TEST(Format, DatesByNamedFormatsFollowTheLocale) {
    // An afternoon time tells 12-hour from 24-hour output, the one-digit second shows padding, and
    // month 12 cannot be mistaken for minute 30.
    const Variant eve = at(1999, 12, 31, 13, 30, 5);
    // General Date leaves out a part that is zero: a whole day shows no time, 0.5625 shows no
    // date, and 0, where both are zero, shows midnight. A plain number is taken as a day count, a
    // text is used if it reads as a date and otherwise comes back unchanged. Names match in either
    // case.
    check(english, {
                       {eve, "General Date", "12/31/1999 1:30:05 PM"},
                       {eve, "Long Date", "Friday, December 31, 1999"},
                       {eve, "Medium Date", "31-Dec-99"},
                       {eve, "Short Date", "12/31/1999"},
                       {eve, "Long Time", "1:30:05 PM"},
                       {eve, "Medium Time", "01:30 PM"},
                       {eve, "Short Time", "13:30"},
                       {eve, "general date", "12/31/1999 1:30:05 PM"},
                       {at(1999, 12, 31), "General Date", "12/31/1999"},
                       {Date{0.5625}, "General Date", "1:30:00 PM"},
                       {Date{0}, "General Date", "12:00:00 AM"},
                       {36525.5625, "General Date", "12/31/1999 1:30:00 PM"},
                       {"12/31/1999 13:30", "Long Date", "Friday, December 31, 1999"},
                       {"no date", "Long Date", "no date"},
                   });
    // The German time uses 24 hours with a padded hour, so day 0 gives 00:00:00 where English
    // gives 12:00:00 AM.
    check(german, {
                      {eve, "General Date", "31.12.1999 13:30:05"},
                      {eve, "Long Date", "Freitag, 31. Dezember 1999"},
                      {eve, "Short Date", "31.12.1999"},
                      {eve, "Long Time", "13:30:05"},
                      {eve, "Short Time", "13:30"},
                      {Date{0}, "General Date", "00:00:00"},
                  });
}

// The code m has two meanings: after an hour code it is the minute, elsewhere the month.
// "YYYY-MM-DD hh:mm" uses both, giving 12 for the first and 30 for the second, while n is the
// minute in either place. An AM/PM code anywhere in the pattern turns the hour to the 12-hour
// clock, so 17 becomes 05.
TEST(Format, DatePatterns) {
    const Variant eve = at(1999, 12, 31, 13, 30, 5);
    // Day 0 falls in month 12, so an m wrongly read as the month would show 12 instead of minute
    // 4.
    const Variant fiveAfterFive = at(1899, 12, 30, 17, 4, 23);
    // In "q y w ww", 31 December 1999 is in quarter 4, is day 365, is a Friday and so day 6
    // counted from Sunday, and lies in week 53 counted from the week of 1 January. Hour 0 shows as
    // 12 AM and hour 12 as 12 PM. Date{-1.25} is one day before day 0, with a quarter day counted
    // forward: 06:00.
    check(english, {
                       {fiveAfterFive, "h:m:s", "17:4:23"},
                       {fiveAfterFive, "hh:mm:ss AMPM", "05:04:23 PM"},
                       {at(1993, 1, 27), "dddd, mmm d yyyy", "Wednesday, Jan 27 1993"},
                       {eve, "yyyy-mm-dd hh:nn:ss", "1999-12-31 13:30:05"},
                       {eve, "yyyy-mm-dd Hh:Nn:Ss", "1999-12-31 13:30:05"},
                       {eve, "YYYY-MM-DD hh:mm", "1999-12-31 13:30"},
                       {eve, "d/m/yy", "31/12/99"},
                       {eve, "ddd dd mmmm", "Fri 31 December"},
                       {eve, "h:nn AM/PM", "1:30 PM"},
                       {eve, "h:nn am/pm", "1:30 pm"},
                       {eve, "h:nn A/P", "1:30 P"},
                       {eve, "h:nn a/p", "1:30 p"},
                       {at(2000, 1, 1, 0, 15), "h:nn AM/PM", "12:15 AM"},
                       {at(2000, 1, 1, 12, 15), "hh:nn AMPM", "12:15 PM"},
                       {eve, "q y w ww", "4 365 6 53"},
                       {eve, "ddddd", "12/31/1999"},
                       {eve, "dddddd", "Friday, December 31, 1999"},
                       {eve, "ttttt", "1:30:05 PM"},
                       {eve, "c", "12/31/1999 1:30:05 PM"},
                       {eve, "\\Y\\e\\a\\r: yyyy", "Year: 1999"},
                       {eve, "\"Q\"q yyyy", "Q4 1999"},
                       {eve, "mmm-yy", "Dec-99"},
                       {36525.5625, "yyyy-mm-dd hh:nn", "1999-12-31 13:30"},
                       {"31 Dec 1999", "yyyymmdd", "19991231"},
                       {Date{-1.25}, "yyyy-mm-dd hh:nn", "1899-12-29 06:00"},
                   });
    // A slash in a pattern stands for the date separator of the locale, so "dd/mm/yyyy" comes out
    // with points. Month and weekday names are translated too.
    check(german, {
                      {eve, "dd/mm/yyyy", "31.12.1999"},
                      {eve, "dddd, d. mmmm yyyy", "Freitag, 31. Dezember 1999"},
                      {eve, "hh:nn", "13:30"},
                      {eve, "mmmm", "Dezember"},
                  });
}

TEST(Format, WeekCodesFollowTheWeekSettings) {
    ScopedLocale scope(english);
    // The rule decides which year owns the week. By default the week holding 1 January is week 1.
    // Under vbFirstFourDays the Monday week from 27 December has just two days in 2000, so it
    // stays week 52 of 1999; under vbFirstFullWeek the Sunday week from 26 December is not wholly
    // in 2000 and stays 52 as well. The weekday number moves from 7 to 6 when counting starts on
    // Monday.
    const Variant newYear = at(2000, 1, 1); // a Saturday
    EXPECT_EQ(FormatText(newYear, "w ww"), "7 1");
    EXPECT_EQ(FormatText(newYear, "w ww", vbMonday, vbFirstFourDays), "6 52");
    EXPECT_EQ(FormatText(newYear, "w ww", vbSunday, vbFirstFullWeek), "7 52");
}

// Halves round away from zero, so 0.5 under "0" gives 1. An empty section falls back to the first
// one: "#,##0.00;;;Nil" still writes -5.00 and 0.00. A filled negative section supplies its own
// sign, hence ($5) without a minus. A percent sign multiplies by 100. E+ writes the sign of the
// exponent in both directions, E- just for negative exponents.
TEST(Format, NumberPatternsKnownResults) {
    // Each pattern applied to 5, -5, 0.5 and 0.
    struct Row {
        const char *pattern;
        // Entry i belongs to values[i] below, so the two orders must change together.
        const char *results[4];
    } rows[] = {
        {"", {"5", "-5", "0.5", "0"}},
        {"0", {"5", "-5", "1", "0"}},
        {"0.00", {"5.00", "-5.00", "0.50", "0.00"}},
        {"#,##0", {"5", "-5", "1", "0"}},
        {"#,##0.00;;;Nil", {"5.00", "-5.00", "0.50", "0.00"}},
        {"$#,##0;($#,##0)", {"$5", "($5)", "$1", "$0"}},
        {"$#,##0.00;($#,##0.00)", {"$5.00", "($5.00)", "$0.50", "$0.00"}},
        {"0%", {"500%", "-500%", "50%", "0%"}},
        {"0.00%", {"500.00%", "-500.00%", "50.00%", "0.00%"}},
        {"0.00E+00", {"5.00E+00", "-5.00E+00", "5.00E-01", "0.00E+00"}},
        {"0.00E-00", {"5.00E00", "-5.00E00", "5.00E-01", "0.00E00"}},
    };
    ScopedLocale scope(english);
    const Variant values[4] = {5, -5, 0.5, 0};
    for (const Row &row : rows)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(FormatText(values[i], QString::fromLatin1(row.pattern)),
                      QString::fromLatin1(row.results[i]))
                << "pattern \"" << row.pattern << "\" value " << i;
    // The fourth section answers Null; a zero did not reach it in the table above.
    EXPECT_EQ(FormatText(Variant(Null), "#,##0.00;;;Nil"), "Nil");
}

// Rounding looks at the decimal digits and sends halves away from zero: 1.005 gives 1.01 although
// its binary value lies slightly lower, and 2.5 gives 3 where Round would give 2. A value that
// rounds to zero loses its minus sign, as -0.001 does under "0.00".
TEST(Format, NumberPatterns) {
    // A comma after the last digit code divides by a thousand, so "0,," turns 1234567890 into
    // 1234.56789 and then 1235. With "0.0E+00", 99999 is 9.9999 before rounding; that would become
    // 10.0, so the exponent moves up to give 1.0E+05. Currency counts ten-thousandths, making
    // 123456789 the amount 12345.6789, and Decimal{12345, 2} is 123.45. A text that is no number
    // is returned as it is.
    check(english, {
                       {5459.4, "##,##0.00", "5,459.40"},
                       {334.9, "###0.00", "334.90"},
                       {1234567.891, "#,##0.00", "1,234,567.89"},
                       {1234567, "#,##0,", "1,235"},
                       {1234567890, "0,,", "1235"},
                       {1.005, "0.00", "1.01"},
                       {2.5, "0", "3"},
                       {-2.5, "0", "-3"},
                       {-0.001, "0.00", "0.00"},
                       {0, "#.##", "."},
                       {0.5, "#.##", ".5"},
                       {1.5, "0.0#", "1.5"},
                       {1.256, "0.0#", "1.26"},
                       {12.5, ".00", "12.50"},
                       {5551234567.0, "(###) ###-####", "(555) 123-4567"},
                       {0, "0;-0;\\Z\\e\\r\\o", "Zero"},
                       {-3, "0;(0)", "(3)"},
                       {0, "0;(0)", "0"},
                       {-3, "0;;\\z", "-3"},
                       {5, "\\$0.00", "$5.00"},
                       {5, "\"Total: \"0", "Total: 5"},
                       {1234.5, "0.00e+00", "1.23e+03"},
                       {99999, "0.0E+00", "1.0E+05"},
                       {0.000123, "0.00E+00", "1.23E-04"},
                       {7, "000", "007"},
                       {Currency{123456789}, "#,##0.0000", "12,345.6789"},
                       {Decimal{12345, 2}, "0.0", "123.5"},
                       {true, "0", "-1"},
                       {"12.5", "0.00", "12.50"},
                       {"abc", "0.00", "abc"},
                       {at(2000, 1, 1), "0.00", "36526.00"},
                   });
    // Point and comma in a pattern name the roles of decimal and thousands separator, not the
    // characters written. Text input is read by the locale too: "1.234,5" is 1234.5 here.
    check(german, {
                      {1234.5, "#,##0.00", "1.234,50"},
                      {1234.5, "0.00", "1234,50"},
                      {0.125, "0.0%", "12,5%"},
                      {"1.234,5", "0.0", "1234,5"},
                  });
}

TEST(Format, NamedNumberFormats) {
    // The long Currency value has nineteen digits, more than a double can hold, so it keeps its
    // last digits only if it is not converted through one. In the Yes/No family, nonzero counts as
    // true, even 0.5.
    check(english, {
                       {1234.5, "General Number", "1234.5"},
                       {Currency{1234567890123451234LL}, "General Number", "123456789012345.1234"},
                       {true, "General Number", "-1"},
                       {at(2000, 1, 1, 12), "General Number", "36526.5"},
                       {1234.5, "Currency", "$1,234.50"},
                       {-1234.5, "Currency", "($1,234.50)"},
                       {1234.567, "Fixed", "1234.57"},
                       {1234.5, "Standard", "1,234.50"},
                       {0.125, "Percent", "12.50%"},
                       {12345.678, "Scientific", "1.23E+04"},
                       {0, "Yes/No", "No"},
                       {7, "Yes/No", "Yes"},
                       {0, "True/False", "False"},
                       {-1, "True/False", "True"},
                       {0.5, "On/Off", "On"},
                       {"abc", "Fixed", "abc"},
                       {"3", "Fixed", "3.00"},
                   });
    // Symbol position and the form of a negative amount come from the locale: a minus sign here,
    // parentheses in English.
    check(german, {
                      {1234.5, "General Number", "1234,5"},
                      {1234.5, "Currency", "1.234,50 €"},
                      {-1234.5, "Currency", "-1.234,50 €"},
                      {1234.5, "Standard", "1.234,50"},
                      {0.125, "Percent", "12,50%"},
                      {12345.678, "Scientific", "1,23E+04"},
                  });
}

// Characters fill the placeholders from the right, so "1234" in "@@@-@@" gives " 12-34"; @ writes
// a blank where no character is left and & writes nothing. A leading ! fills from the left. < and
// > change the case of the characters placed after them, not of literals, and the surplus of a
// long text takes the case in force at the last placeholder. The second section serves both Null
// and the empty text. Letters such as m and h are plain text here, not date codes.
TEST(Format, TextPatterns) {
    check(english, {
                       {"HELLO", "<", "hello"},
                       {"This is it", ">", "THIS IS IT"},
                       {"abc", "@@@@@", "  abc"},
                       {"abc", "!@@@@@", "abc  "},
                       {"abc", "&&&&&", "abc"},
                       {"12345", "@@@-@@", "123-45"},
                       {"1234", "@@@-@@", " 12-34"},
                       // A longer text fills from the left, the rest after the last.
                       {"123456", "@@@-@@", "123-456"},
                       {"testing", "\\x@\\x@", "xtxesting"},
                       {"testing", "@\\x", "testingx"},
                       {"abcdef", "!@@@", "abcdef"},
                       {"", "@;\\e\\m\\p\\t\\y", "empty"},
                       {Variant(Null), "@;\"(none)\"", "(none)"},
                       {12, "@@@@", "  12"},
                       {"abcdef", "@@@>@@@", "abcDEF"},
                       {"ABCDEF", ">@@@<@@@", "ABCdef"},
                       {"abc", ">\"x\"@@@", "xABC"},
                       {"ABC", "<\"X\"@@@", "Xabc"},
                       {"abcdefgh", "@@@>@@@", "abcDEFGH"},
                       {"testing", "<&>&", "tESTING"},
                       {"TESTING", ">&<&", "Testing"},
                       {"abcdefgh", "!@@@>@@@", "abcDEFGH"},
                       {"12345", "@@ m @@@", "12 m 345"},
                       {"1234", "@@ h @@@", " 1 h 234"},
                       {"123456", "(@@@) @@@", "(123) 456"},
                   });
}

// Blanks are literals at fixed places counted from the right, and surplus digits go in front of
// the first code: "# ### ###" turns 1234567890 into "1234 567 890". In "#,# ###" the comma adds no
// grouping, so just the blank separates digits.
TEST(Format, ThousandsWithBlanksBetweenGroups) {
    check(english, {
                       {1234567, "# ### ###", "1 234 567"},
                       {1234567890, "# ### ###", "1234 567 890"},
                       {1234567, "#,##0", "1,234,567"},
                       // A comma with text before the next digit code is text.
                       {123456789, "###, ###, ###", "123, 456, 789"},
                       {1234567, "#,# ###", "1234 567"},
                   });
    const QLocale french(QLocale::French, QLocale::France);
    ScopedLocale scope(french);
    // The separator is asked of QLocale because French groups with a special space whose exact
    // character depends on the locale data.
    EXPECT_EQ(FormatText(1234567.5, "#,##0.00"),
              QStringLiteral("1") + french.groupSeparator() + QStringLiteral("234") +
                  french.groupSeparator() + QStringLiteral("567,50"));
}

// The week arguments are checked before the value or pattern matters, so a bad one fails even for
// a Boolean, a number or Null with a pattern that has no week code.
TEST(Format, ArgumentsAreCheckedWhateverThePattern) {
    ScopedLocale scope(english);
    EXPECT_EQ(FormatText(true, ""), "True");
    EXPECT_EQ(FormatText(false), "False");
    // Weekdays run from 0 (system setting) to 7, which puts 8 and -1 just outside; week rules end
    // at 3, which puts 4 outside.
    EXPECT_EQ(errorOf([] { Format(true, "", 8); }), 5);
    EXPECT_EQ(errorOf([] { Format(true, "", -1); }), 5);
    EXPECT_EQ(errorOf([] { Format(5, "0", vbSunday, 4); }), 5);
    EXPECT_EQ(errorOf([] { Format(Variant(Null), "", 8); }), 5);
    // The same Friday is day 6 counted from Sunday, the system choice under this locale, and day 5
    // counted from Monday.
    EXPECT_EQ(FormatText(at(1999, 12, 31), "w", vbUseSystemDayOfWeek), "6");
    EXPECT_EQ(FormatText(at(1999, 12, 31), "w", vbMonday), "5");
    // Unlike Format, which hands Null on, FormatDateTime refuses it.
    EXPECT_EQ(errorOf([] { FormatDateTime(Variant(Null)); }), 13);
    EXPECT_EQ(errorOf([] { FormatDateTime(Variant(Null), vbLongDate); }), 13);
}

// Pattern length must not be a limit: work that recursed or copied the text once per placeholder
// would exhaust the stack or crawl at this size.
TEST(Format, ThousandsOfDigitPlaceholders) {
    ScopedLocale scope(english);
    const int n = 100000;
    const QString zeros = FormatText(5, QString(n, u'0'));
    ASSERT_EQ(zeros.size(), n);
    EXPECT_EQ(zeros.count(u'0'), n - 1);
    EXPECT_TRUE(zeros.endsWith(u'5'));
    // Unused # codes write nothing, whether after the point or, as in the next case, before it.
    const QString fraction = FormatText(0.5, QStringLiteral("0.") + QString(n, u'#'));
    EXPECT_EQ(fraction, QStringLiteral("0.5"));
    const QString grouped = FormatText(1234, QStringLiteral("#,") + QString(n, u'#'));
    EXPECT_EQ(grouped, QStringLiteral("1,234"));
}

TEST(Format, NullEmptyAndPlainValues) {
    ScopedLocale scope(english);
    // Without a section for it, Null passes through Format as Null, whatever the pattern;
    // FormatText turns that into an empty text.
    EXPECT_TRUE(Format(Variant(Null), "0.00").isNull());
    EXPECT_TRUE(Format(Variant(Null)).isNull());
    EXPECT_TRUE(Format(Variant(Null), "Short Date").isNull());
    EXPECT_EQ(FormatText(Variant(Null), "0.00"), QString());
    // Empty is no text without a pattern but counts as 0 under a number pattern.
    EXPECT_EQ(FormatText(Variant()), QString());
    EXPECT_EQ(FormatText(Variant(), "0.00"), "0.00");
    EXPECT_EQ(FormatText(Variant(true)), "True");
    EXPECT_EQ(FormatText(Variant(2.5)), "2.5");
    EXPECT_EQ(FormatText(Variant("text")), "text");
    EXPECT_EQ(errorOf([] { Format(Variant(nullptr), "0"); }), 13);
}

// The optional arguments are digits, leading zero, parentheses for negatives, and grouping. For
// the last three, -1 is yes, 0 is no and -2 leaves it to the locale. For digits, -1 is the locale
// default, so -2 is an error there.
TEST(Format, CurrencyNumberPercentAndDateTimeFunctions) {
    {
        ScopedLocale scope(english);
        EXPECT_EQ(FormatCurrency(1234.5), "$1,234.50");
        EXPECT_EQ(FormatCurrency(-1234.5), "($1,234.50)");
        EXPECT_EQ(FormatCurrency(-1234.5, -1, -2, 0), "-$1,234.50");
        EXPECT_EQ(FormatCurrency(0.5, 0), "$1");
        EXPECT_EQ(FormatCurrency(0.5, 2, 0), "$.50");
        EXPECT_EQ(FormatCurrency(1234.5, -1, -2, -2, 0), "$1234.50");
        EXPECT_EQ(FormatCurrency("1,234.5"), "$1,234.50");
        // Currency{-5} is -0.0005; it rounds to zero and loses its parentheses.
        EXPECT_EQ(FormatCurrency(Currency{-5}), "$0.00");
        EXPECT_EQ(FormatNumber(1234.567), "1,234.57");
        EXPECT_EQ(FormatNumber(-1234.567, 1, -2, -1), "(1,234.6)");
        EXPECT_EQ(FormatNumber(0.25, 3, 0, -2, 0), ".250");
        EXPECT_EQ(FormatPercent(0.1234), "12.34%");
        EXPECT_EQ(FormatPercent(-0.5, 0), "-50%");
        const Variant eve = at(1999, 12, 31, 13, 30, 5);
        EXPECT_EQ(FormatDateTime(eve), "12/31/1999 1:30:05 PM");
        EXPECT_EQ(FormatDateTime(eve, vbLongDate), "Friday, December 31, 1999");
        EXPECT_EQ(FormatDateTime(eve, vbShortDate), "12/31/1999");
        EXPECT_EQ(FormatDateTime(eve, vbLongTime), "1:30:05 PM");
        EXPECT_EQ(FormatDateTime(eve, vbShortTime), "13:30");
        EXPECT_EQ(errorOf([] { FormatCurrency(Variant(Null)); }), 13);
        // Where Format returns such a text unchanged, these functions need a number and raise 13.
        EXPECT_EQ(errorOf([] { FormatNumber("abc"); }), 13);
        EXPECT_EQ(errorOf([&] { FormatDateTime(eve, 9); }), 5);
        EXPECT_EQ(errorOf([] { FormatNumber(1, -2); }), 5);
    }
    {
        ScopedLocale scope(german);
        EXPECT_EQ(FormatCurrency(1234.5), "1.234,50 €");
        EXPECT_EQ(FormatCurrency(-1234.5), "-1.234,50 €");
        // Asking for parentheses overrides the German minus sign and encloses the euro sign too.
        EXPECT_EQ(FormatCurrency(-1234.5, -1, -2, -1), "(1.234,50 €)");
        EXPECT_EQ(FormatNumber(1234.567), "1.234,57");
        EXPECT_EQ(FormatDateTime(at(1999, 12, 31, 13, 30, 5)), "31.12.1999 13:30:05");
    }
}

TEST(Format, CurrencyFollowsTheCurrencyDigitsOfTheLocale) {
    // The yen has no decimals, so the default digit count is 0 and 1234.5 rounds up to 1,235; a
    // fixed default of 2 would fail here.
    ScopedLocale scope(QLocale(QLocale::Japanese, QLocale::Japan));
    EXPECT_EQ(FormatCurrency(1234.5), QString::fromUtf8("￥1,235"));
}

// The General Date text to the millisecond: whole seconds as CStr writes
// them, the milliseconds after the seconds when there are any (never
// rounded into the next second), and read back as the same date.
TEST(Format, GeneralDateToTheMillisecondShowsTheFractionAndReadsBack) {
    // A day has 86400000 milliseconds. Even in the year 9999 a double resolves about 0.04 ms on
    // the day count, so a single millisecond survives the addition.
    const auto withMs = [](int y, int m, int d, int h, int n, int s, int ms) {
        return Date{DateSerial(y, m, d).days + TimeSerial(h, n, s).days + ms / 86400000.0};
    };
    // The date is left out on day 0 and the time at exact midnight, but half a second past
    // midnight already brings the time back. The milliseconds follow a point in German as well,
    // not the decimal comma.
    const struct {
        const char *what;
        Date date;
        const char *english;
        const char *german;
    } cases[] = {
        {"whole seconds", withMs(2024, 3, 15, 14, 5, 0, 0), "3/15/2024 2:05:00 PM",
         "15.03.2024 14:05:00"},
        {"milliseconds", withMs(2024, 3, 15, 14, 5, 0, 123), "3/15/2024 2:05:00.123 PM",
         "15.03.2024 14:05:00.123"},
        {"the last millisecond", withMs(9999, 12, 31, 23, 59, 59, 999),
         "12/31/9999 11:59:59.999 PM", "31.12.9999 23:59:59.999"},
        {"half a second after midnight", withMs(2024, 12, 31, 0, 0, 0, 500),
         "12/31/2024 12:00:00.500 AM", "31.12.2024 00:00:00.500"},
        {"a time alone", withMs(1899, 12, 30, 0, 0, 0, 5), "12:00:00.005 AM", "00:00:00.005"},
        {"a midnight", withMs(2024, 12, 31, 0, 0, 0, 0), "12/31/2024", "31.12.2024"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            ScopedLocale scope(english);
            const QString text = generalDateTextToTheMillisecond(c.date);
            EXPECT_EQ(text, QLatin1String(c.english));
            // Reading back under the same locale shows that CDate accepts milliseconds in front of
            // AM or PM.
            EXPECT_EQ(CDate(Variant(text)), Variant(c.date)) << text.toStdString();
        }
        {
            ScopedLocale scope(german);
            EXPECT_EQ(generalDateTextToTheMillisecond(c.date), QLatin1String(c.german));
        }
    }
}
