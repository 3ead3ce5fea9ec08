/*
 * Checks how Variant values become texts, numbers, dates, truth values and Decimals, and how two
 * of them compare. The tests are mostly tables whose rows hold an input and the expected result or
 * error number. The locale is state shared by the conversions, so tests that depend on it open a
 * ScopedLocale, which restores the former one at the end of its block. Errors are checked by
 * number through errorOf, which gives 0 when nothing is raised: 6 is an overflow, 13 a type
 * mismatch, 91 the use of Nothing and 94 that of Null.
 */
#include "platform/com/dispatch.h"
#include "platform/com/object.h"
#include "platform/vb/conversions.h"
#include "platform/vb/datetime.h"
#include "platform/vb/err.h"
#include "platform/vb/format.h"
#include "platform/vb/regional.h"
#include "tests/support/withdefault.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace vb;

namespace {

// Both locales are fixed, so the expected texts do not depend on the machine's settings.
const QLocale english(QLocale::English, QLocale::UnitedStates);
const QLocale german(QLocale::German, QLocale::Germany);

// Dates count days from 30 December 1899, with the time as a fraction, so the parts simply add up.
// Pass a time only for that day or later: in a negative date the fraction still counts forward
// within the day, so adding it would give another moment.
Date at(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
    return Date{DateSerial(y, m, d).days + TimeSerial(h, n, s).days};
}

// An object callable by name that has no default member.
class Unboxed : public com::Object {
public:
    // The table is static, so the returned pointer stays valid. Its one member has id 1; in COM
    // the default member has id 0, so asking this object for its default value finds nothing,
    // which ends in error 438 below.
    const com::DispatchTable *dispatchTable() const override {
        static const com::DispatchTable table{
            {QStringLiteral("Name"), 1, com::InvokePropertyGet,
             [](com::Object &, com::InvokeKind, com::Arguments &) { return Variant("x"); }}};
        return &table;
    }
};

} // namespace

TEST(Conversions, CStrFollowsTheLocale) {
    // The type decides the digits kept: 15 for a Double, so 1/3 shows fifteen threes, and 7 for a
    // Single, so 12345678 becomes 1.234568E+07. A tie goes away from zero: 654322.25 as a Single
    // gives 654322.3, and 100000000000000.5 ends in 1. Decimal and Currency show all their digits.
    struct Case {
        Variant value;
        const char *english;
        const char *german;
    } cases[] = {
        {2.5, "2.5", "2,5"},
        {-0.5, "-0.5", "-0,5"},
        {1.0 / 3.0, "0.333333333333333", "0,333333333333333"},
        {123456789012345.0, "123456789012345", "123456789012345"},
        {1e15, "1E+15", "1E+15"},
        {1.5e-7, "0.00000015", "0,00000015"},
        {0.0001, "0.0001", "0,0001"},
        {0.00001, "0.00001", "0,00001"},
        {0.00005, "0.00005", "0,00005"},
        {1e-11, "0.00000000001", "0,00000000001"},
        {1.5e-12, "1.5E-12", "1,5E-12"},
        {-2.5e-300, "-2.5E-300", "-2,5E-300"},
        {654322.25f, "654322.3", "654322,3"},
        {-654322.25f, "-654322.3", "-654322,3"},
        {0.1f, "0.1", "0,1"},
        {100000000000000.5, "100000000000001", "100000000000001"},
        {Decimal{15, 20}, "0.00000000000000000015", "0,00000000000000000015"},
        {1.1f, "1.1", "1,1"},
        {12345678.0f, "1.234568E+07", "1,234568E+07"},
        {std::int32_t(-42), "-42", "-42"},
        {std::int16_t(7), "7", "7"},
        {std::uint8_t(255), "255", "255"},
        {Currency{15000}, "1.5", "1,5"},
        {Currency{12345678}, "1234.5678", "1234,5678"},
        {Decimal{Decimal::Int128(1234567890123456789LL) * 1000000000 + 12, 2},
         "12345678901234567890000000.12", "12345678901234567890000000,12"},
        {true, "True", "True"},
        {false, "False", "False"},
        {Variant(), "", ""},
        {at(1999, 12, 31, 13, 30, 5), "12/31/1999 1:30:05 PM", "31.12.1999 13:30:05"},
        {at(1999, 12, 31), "12/31/1999", "31.12.1999"},
        {Date{0.5625}, "1:30:00 PM", "13:30:00"},
        {Date{0}, "12:00:00 AM", "00:00:00"},
        {Date{-1.25}, "12/29/1899 6:00:00 AM", "29.12.1899 06:00:00"},
        {at(100, 1, 1), "1/1/100", "01.01.100"},
        {Date{MinDateDays}, "1/1/100", "01.01.100"},
        {at(999, 12, 31), "12/31/999", "31.12.999"},
    };
    // A date at midnight shows no time, and day 0 shows no date: 0.5625 of a day is 13.5 hours,
    // hence 1:30:00 PM. Day 0 at midnight shows the time, as there is nothing else to show. For
    // -1.25 the day is 29 December and the quarter counts forward to 6:00.
    for (const Case &c : cases) {
        {
            ScopedLocale scope(english);
            EXPECT_EQ(CStr(c.value), QString::fromUtf8(c.english)) << c.english;
        }
        {
            ScopedLocale scope(german);
            EXPECT_EQ(CStr(c.value), QString::fromUtf8(c.german)) << c.german;
        }
    }
    // Null has no text and raises 94, unlike the empty Variant in the table, which gives "".
    EXPECT_EQ(errorOf([] { CStr(Variant(Null)); }), 94);
}

TEST(Conversions, CStrOfDatesInARowGivesEachItsOwnText) {
    // A column of dates, as a grid fills it: the same date again and again,
    // then others, and the same date again once the locale changed.
    const Date first = at(2020, 1, 1);
    // Only one second later than the first date, so a text kept from the call before must not be
    // given out for it.
    const Date second = at(2020, 1, 1, 0, 0, 1);
    // Compares equal to 0.0 but has other bits, so it tells whether both zeros end in the same
    // text.
    const Date negativeZero{-0.0};
    const struct {
        Date date;
        const QLocale &locale;
        const char *text;
    } column[] = {
        {first, english, "1/1/2020"},
        {first, english, "1/1/2020"},
        {second, english, "1/1/2020 12:00:01 AM"},
        {first, english, "1/1/2020"},
        {first, german, "01.01.2020"},
        {first, german, "01.01.2020"},
        {Date{0}, german, "00:00:00"},
        {negativeZero, german, "00:00:00"},
        {first, english, "1/1/2020"},
    };
    for (const auto &cell : column) {
        ScopedLocale scope(cell.locale);
        EXPECT_EQ(CStr(Variant(cell.date)), QString::fromUtf8(cell.text)) << cell.text;
    }
}

TEST(Conversions, NumbersFromTextsByLocale) {
    // Group separators are dropped without counting digits between them: "1,5" is 15 in English
    // and "1.2.3" is 123 in German. They may not lead or follow the decimal separator, so German
    // refuses ".5" and "1,234.5". Hex texts of up to four digits are signed 16-bit numbers, so
    // &HFFFF is -1, while &H10000 is 65536 and a trailing "&" makes &HFFFF& 65535.
    struct Case {
        const char *text;
        double english; // NAN: no number
        double german;
    } cases[] = {
        {"42", 42, 42},
        {" 42 ", 42, 42},
        {"1,234.5", 1234.5, NAN},
        {"1.234,5", NAN, 1234.5},
        {"1,5", 15, 1.5},
        {"1.5", 1.5, 15},
        {"-3.25", -3.25, -325},
        {"+7", 7, 7},
        {"5-", -5, -5},
        {"(5)", -5, -5},
        {"$1,234.50", 1234.5, NAN},
        {"1.234,50 €", NAN, 1234.5},
        {"-1.234,50 €", NAN, -1234.5},
        {"1e3", 1000, 1000},
        {"2.5E-2", 0.025, 0.25},
        {"&HFF", 255, 255},
        {"&HFFFF", -1, -1},
        {"&H8000", -32768, -32768},
        {"&H10000", 65536, 65536},
        {"&HFFFF&", 65535, 65535},
        {"&O17", 15, 15},
        {".5", 0.5, NAN},
        {",5", NAN, 0.5},
        {"abc", NAN, NAN},
        {"", NAN, NAN},
        {"1.2.3", NAN, 123},
        {"12abc", NAN, NAN},
        {"-", NAN, NAN},
        {"1e", NAN, NAN},
    };
    for (const Case &c : cases) {
        for (int pass = 0; pass < 2; ++pass) {
            ScopedLocale scope(pass == 0 ? english : german);
            const double expected = pass == 0 ? c.english : c.german;
            const Variant text(c.text);
            // NAN is unequal even to itself, so the mark for "no number" has to be tested with
            // isnan.
            if (std::isnan(expected)) {
                EXPECT_FALSE(IsNumeric(text)) << c.text << " pass " << pass;
                EXPECT_EQ(errorOf([&] { CDbl(text); }), 13) << c.text << " pass " << pass;
            } else {
                EXPECT_TRUE(IsNumeric(text)) << c.text << " pass " << pass;
                EXPECT_DOUBLE_EQ(CDbl(text), expected) << c.text << " pass " << pass;
            }
        }
    }
}

TEST(Conversions, NumericKindsAndErrors) {
    ScopedLocale scope(english);
    // IsNumeric is narrower than CDbl: it refuses a date, which CDbl turns into its days further
    // down. An empty Variant counts as a number and converts to 0.
    EXPECT_TRUE(IsNumeric(Variant()));
    EXPECT_TRUE(IsNumeric(Variant(true)));
    EXPECT_TRUE(IsNumeric(Variant(Currency{1})));
    EXPECT_FALSE(IsNumeric(Variant(Null)));
    EXPECT_FALSE(IsNumeric(Variant(Date{1})));
    EXPECT_FALSE(IsNumeric(Variant(nullptr)));
    EXPECT_FALSE(IsNumeric(Variant("1e400")));
    EXPECT_EQ(CDbl(Variant(true)), -1);
    EXPECT_EQ(CDbl(Variant(Date{36525.5})), 36525.5);
    EXPECT_EQ(CDbl(Variant()), 0);
    EXPECT_EQ(errorOf([] { CDbl(Variant(Null)); }), 94);
    // The text has the form of a number but is too large for a Double, so it raises 6, not the 13
    // of a text like "abc", though IsNumeric is false for both.
    EXPECT_EQ(errorOf([] { CDbl(Variant("1e400")); }), 6);
    EXPECT_EQ(errorOf([] { CDbl(Variant(std::make_shared<com::Object>())); }), 13);

    EXPECT_EQ(CLng(Variant("2.5")), 2) << "rounds half to even";
    EXPECT_EQ(CInt(Variant("3.5")), 4);
    EXPECT_EQ(CSng(Variant("1.5")), 1.5f);
    EXPECT_EQ(errorOf([] { CSng(Variant(1e39)); }), 6);
    // Currency holds ten-thousandths: 1.23456 is 12345.6 of them and rounds to 12346, while
    // 0.00005 is half of one and goes to the even 0. 1e16 would need 1e20 of them, more than 64
    // bits hold.
    EXPECT_EQ(CCur(Variant("1.23456")).scaled, 12346);
    EXPECT_EQ(CCur(Variant(0.00005)).scaled, 0) << "half to even";
    EXPECT_EQ(CCur(Variant(Currency{7})).scaled, 7);
    EXPECT_EQ(errorOf([] { CCur(Variant(1e16)); }), 6);
    {
        // Covers the English scope until the block ends; the same point that is decimal outside
        // now separates groups, so "1.234" is 1234.
        ScopedLocale de(german);
        EXPECT_EQ(CCur(Variant("1.234,5")).scaled, 12345000);
        EXPECT_EQ(CLng(Variant("1.234")), 1234);
    }
}

TEST(Conversions, TruthWords) {
    // One number serves two purposes: 0 and 1 are truth values, anything larger is the error
    // expected. Texts may be words, words between "#" signs or numbers, with outer blanks ignored
    // but blanks inside the signs refused. An empty text raises 13, whereas an empty Variant is
    // False.
    struct Case {
        Variant value;
        int expected; // 1 true, 0 false, otherwise the error
    } cases[] = {
        {"True", 1},         {"true", 1},    {" FALSE ", 0}, {"0", 0},
        {"-1", 1},           {"2.5", 1},     {0, 0},         {0.1, 1},
        {"yes", 13},         {"", 13},       {"#TRUE#", 1},  {"#false#", 0},
        {" #FALSE# ", 0},    {"#TRUE", 13},  {"TRUE#", 13},  {"# TRUE #", 13},
        {Variant(Null), 94}, {Variant(), 0},
    };
    ScopedLocale scope(english);
    for (const Case &c : cases) {
        if (c.expected > 1)
            EXPECT_EQ(errorOf([&] { CBool(c.value); }), c.expected);
        else
            EXPECT_EQ(CBool(c.value), c.expected == 1);
    }
}

TEST(Conversions, ValReadsTheLeadingNumberWithAPoint) {
    // Val skips blanks, tabs and line ends even between digits, so "1 2 3" is 123, and stops at
    // the first character that does not fit: "12.5.3" gives 12.5 and "1e" gives 1. D works as an
    // exponent sign like E. Where no number begins the result is 0, not an error.
    struct Case {
        const char *text;
        double value;
    } cases[] = {
        {"  -1.5e2xyz", -150},
        {"1 2 3", 123},
        {"\t4\n2", 42},
        {"&HFFFF", -1},
        {"&H10000", 65536},
        {"&O17", 15},
        {"1,5", 1},
        {"abc", 0},
        {"", 0},
        {".5", 0.5},
        {"12.5.3", 12.5},
        {"1D2", 100},
        {"10.101 Width", 10.101},
        {"1e", 1},
        {"+3", 3},
        {"-", 0},
    };
    // The same values are expected under both locales, since Val takes only the point as decimal
    // sign: "1,5" is 1 even in German.
    for (const QLocale &l : {english, german}) {
        ScopedLocale scope(l);
        for (const Case &c : cases)
            EXPECT_DOUBLE_EQ(Val(QString::fromLatin1(c.text)), c.value) << c.text;
    }
}

TEST(Conversions, DatesFromTextsByLocale) {
    // Texts without a year, such as "3/4", are read in the current year, so the expected dates
    // must be built from it.
    const int year = QDate::currentDate().year();
    // Two-digit years from 00 to 29 belong to the 2000s and from 30 to 99 to the 1900s. The
    // locale's order is tried first, and another one where it makes no date: English "3/4" is 4
    // March, but "31/12/1999" has no month 31 and is read with the day first. The mark -1e9 lies
    // far below the earliest date.
    struct Case {
        const QLocale &locale;
        const char *text;
        Date expected; // days -1e9: no date
    } cases[] = {
        {english, "12/31/1999", at(1999, 12, 31)},
        {english, "12/31/99", at(1999, 12, 31)},
        {english, "1/1/29", at(2029, 1, 1)},
        {english, "1/1/30", at(1930, 1, 1)},
        {english, "12/31/2029", at(2029, 12, 31)},
        {english, "December 31, 1999", at(1999, 12, 31)},
        {english, "31 Dec 1999", at(1999, 12, 31)},
        {english, "Friday, December 31, 1999", at(1999, 12, 31)},
        {english, "31-Dec-99", at(1999, 12, 31)},
        {english, "1999-12-31", at(1999, 12, 31)},
        {english, "31/12/1999", at(1999, 12, 31)},
        {english, "3/4", at(year, 3, 4)},
        {english, "13:30", at(1899, 12, 30, 13, 30)},
        {english, "1:30 PM", at(1899, 12, 30, 13, 30)},
        {english, "12:00 AM", Date{0}},
        {english, "12:30:15 pm", at(1899, 12, 30, 12, 30, 15)},
        {english, "12/31/1999 1:30:05 PM", at(1999, 12, 31, 13, 30, 5)},
        {english, "1999-12-31 13:30:05", at(1999, 12, 31, 13, 30, 5)},
        {english, "1999-12-31 13:30:05.250", Date{at(1999, 12, 31, 13, 30, 5).days + 0.25 / 86400}},
        {english, "2/30/2000", Date{-1e9}},
        {english, "2/29/2000", at(2000, 2, 29)},
        {english, "25:00", Date{-1e9}},
        {english, "13:30 PM", Date{-1e9}},
        {english, "abc", Date{-1e9}},
        {english, "", Date{-1e9}},
        {english, "2.5", at(1899, 12, 30, 2, 5)},
        {english, "1999-12-31 10.30", at(1999, 12, 31, 10, 30)},
        {english, "2.5 PM", at(1899, 12, 30, 14, 5)},
        // Where the point separates no dates, numbers joined by points are a
        // time, and no date when they make none.
        {english, "0.1.0", at(1899, 12, 30, 0, 1, 0)},
        {english, "1.5.2", at(1899, 12, 30, 1, 5, 2)},
        {english, "2.5.2003", Date{-1e9}},
        {english, "12.2020", Date{-1e9}},
        {english, "02.01.1970", Date{-1e9}},
        {english, "1.2.3 4.5", Date{-1e9}},
        {english, "1.2.3.4", Date{-1e9}},
        {english, "-1.1", Date{-1e9}},
        {english, "1.1-", Date{-1e9}},
        {english, "1 2 am 3", Date{-1e9}},
        {english, "2 am 1 3", at(year, 1, 3, 2)},
        {english, "2013-05-14 02:04:12.017", Date{at(2013, 5, 14, 2, 4, 12).days + 0.017 / 86400}},
        {english, "2013-05-14 02:04:12.017000000", Date{-1e9}},
        // Two numbers that make no day this year are a month and a year (30
        // falls into the two-digit-year window, 1930 to 2029).
        {english, "30 2", at(1930, 2, 1)},
        {english, "2 30", at(1930, 2, 1)},
        {english, "2/30", at(1930, 2, 1)},
        {english, "2 29", at(2029, 2, 1)},
        {english, "13 30", Date{-1e9}},
        {english, "14 2 3", at(2014, 2, 3)},
        {english, "99/12/31", at(1999, 12, 31)},
        {english, "13/12/1999", at(1999, 12, 13)},
        {english, "13:00 AM", Date{-1e9}},
        {english, "0:30 PM", at(1899, 12, 30, 12, 30)},
        {english, "12/31/1999 foo", Date{-1e9}},
        {german, "31.12.1999", at(1999, 12, 31)},
        {german, "31.12.99", at(1999, 12, 31)},
        {german, "1.1.29", at(2029, 1, 1)},
        {german, "1.1.30", at(1930, 1, 1)},
        {german, "31. Dezember 1999", at(1999, 12, 31)},
        {german, "Freitag, 31. Dezember 1999", at(1999, 12, 31)},
        {german, "31. Dez. 1999", at(1999, 12, 31)},
        {german, "31.12.1999 13:30:05", at(1999, 12, 31, 13, 30, 5)},
        {german, "15.03", at(year, 3, 15)},
        {german, "12/31/1999", at(1999, 12, 31)},
        {german, "31.02.2024", Date{-1e9}},
        {german, "2.5", at(year, 5, 2)},
        {german, "02.01.1970", at(1970, 1, 2)},
        {german, "24.12.", at(year, 12, 24)},
        {german, "30 2", at(1930, 2, 1)},
        {german, "-24.12.", Date{-1e9}},
    };
    for (const Case &c : cases) {
        ScopedLocale scope(c.locale);
        const Variant text(c.text);
        if (c.expected.days == -1e9) {
            EXPECT_FALSE(IsDate(text)) << c.text;
            // No date text; CDate still reads a number text ("-1.1") as the
            // date of its number, where there is one.
            const auto number = parseNumberText(c.text);
            // In English "-1.1" is no date text, but its number lies in the range of dates, so
            // CDate gives -1.1 days. "abc" has no number at all, so the other branch expects 13.
            if (number && *number >= MinDateDays && *number <= MaxDateDays)
                EXPECT_EQ(CDate(text).days, *number) << c.text;
            else
                EXPECT_EQ(errorOf([&] { CDate(text); }), 13) << c.text;
        } else {
            EXPECT_TRUE(IsDate(text)) << c.text;
            // Times are sums of binary fractions, so a small tolerance is allowed: 1e-9 days is
            // under a tenth of a millisecond, fine enough to notice a lost .017 of a second.
            EXPECT_NEAR(CDate(text).days, c.expected.days, 1e-9) << c.text;
        }
    }
}

TEST(Conversions, CDateOfANumberTextReadsTheNumber) {
    ScopedLocale scope(english);
    struct Case {
        const char *text;
        double days;
    } cases[] = {{"36525", 36525}, {"36525.5", 36525.5}, {"-1", -1}, {"0", 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(CDate(Variant(c.text)).days, c.days) << c.text;
        EXPECT_FALSE(IsDate(Variant(c.text))) << c.text << " is a number, not a date text";
    }
    // A text outside the range of dates raises 13, whereas the number 1e10 itself raises 6, as
    // DatesFromOtherKinds checks.
    EXPECT_EQ(errorOf([] { CDate(Variant("1e10")); }), 13) << "no date at all";
}

TEST(Conversions, ComparisonInThePrecisionOfTheNarrowerNumber) {
    // Built as 10^10 times 10^18 plus 1, because 10^28 does not fit a 64-bit literal. The scale of
    // 28 then puts the 1 into the last decimal place.
    const Decimal tiny{Decimal::Int128(10000000000LL) * 1000000000000000000LL + 1, 28}; // 1 + 1E-28
    // Against a Single the other side is rounded to Single first: 1.00000001 becomes 1 and is
    // equal, while 1.0001 stays larger. Two Doubles are not rounded, so 0.1 is below the widened
    // 0.1f. A Decimal is not cut down to a Double, which would lose the 1E-28. Stored values carry
    // scales: Decimal{-5, 1} is -0.5 and Currency{-4000} is -0.4.
    struct Case {
        const char *what;
        Variant a, b;
        int expected;
    } cases[] = {
        {"Single 1 = Double 1.00000001", 1.0f, 1.00000001, 0},
        {"Single 1 = Date 1.00000001", 1.0f, Date{1.00000001}, 0},
        {"Single 1 below Date 1.0001", 1.0f, Date{1.0001}, -1},
        {"Double 0.1 = Single 0.1", 0.1, 0.1f, 0},
        {"Single below Double", 1.0f, 1.0001, -1},
        {"Doubles keep their own precision", 0.1, double(0.1f), -1},
        {"Decimal 1+1E-28 above Long 1", tiny, std::int32_t(1), 1},
        {"Decimal 1+1E-28 above Decimal 1", tiny, Decimal{1, 0}, 1},
        {"Decimal equal at another scale", Decimal{100, 2}, Decimal{1, 0}, 0},
        {"Decimal below Currency", Decimal{-5, 1}, Currency{-4000}, -1},
        {"Decimal 0.1 = Double 0.1", Decimal{1, 1}, 0.1, 0},
        {"Decimal 1+1E-28 above Double 1", tiny, 1.0, 1},
        {"negative Decimals by their fractions", Decimal{-15, 1}, Decimal{-12, 1}, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(compareVariants(c.a, c.b), c.expected) << c.what;
        // Swapping the sides must only flip the sign, so the rounding may not depend on which side
        // the narrower number is on.
        EXPECT_EQ(compareVariants(c.b, c.a), -c.expected) << c.what << " (reversed)";
    }
}

TEST(Conversions, CByteRoundsHalfToEvenWithinABtye) {
    // Rounding comes before the range check: 255.4 becomes 255 and fits, 255.5 becomes 256 and
    // overflows, and -0.4 becomes 0. True gives 255 although the number -1 overflows.
    struct Case {
        Variant value;
        int expected; // -1: overflow
    } cases[] = {{2.5, 2},    {3.5, 4}, {255.4, 255}, {"7", 7},  {-0.4, 0},
                 {255.5, -1}, {-1, -1}, {true, 255},  {false, 0}};
    for (const Case &c : cases) {
        if (c.expected < 0)
            EXPECT_EQ(errorOf([&] { CByte(c.value); }), 6);
        else
            EXPECT_EQ(CByte(c.value), c.expected);
    }
    EXPECT_EQ(errorOf([] { CByte(Variant(Null)); }), 94);
}

TEST(Conversions, DatesFromOtherKinds) {
    EXPECT_EQ(CDate(Variant(36525.5)).days, 36525.5);
    EXPECT_EQ(CDate(Variant(true)).days, -1);
    EXPECT_EQ(CDate(Variant()).days, 0);
    EXPECT_EQ(errorOf([] { CDate(Variant(1e10)); }), 6);
    EXPECT_EQ(errorOf([] { CDate(Variant(Null)); }), 94);
    EXPECT_TRUE(IsDate(Variant(Date{1})));
    // CDate accepts this number, but IsDate is true only for dates and date texts.
    EXPECT_FALSE(IsDate(Variant(36525)));
    EXPECT_FALSE(IsDate(Variant(Null)));
}

TEST(Conversions, LocaleCanBeChosenAndRestored) {
    const QLocale before = vb::locale();
    {
        ScopedLocale outer(german);
        EXPECT_EQ(vb::locale(), german);
        {
            // On leaving the block the inner scope must bring back German, the locale it found,
            // and not the default; the comma expected below shows that.
            ScopedLocale inner(english);
            EXPECT_EQ(CStr(Variant(0.5)), "0.5");
        }
        EXPECT_EQ(CStr(Variant(0.5)), "0,5");
    }
    EXPECT_EQ(vb::locale(), before);
    // Unlike a scope, this setter restores nothing by itself, so without the reset below German
    // would stay in force for later tests.
    setLocale(german);
    EXPECT_EQ(regionalSettings()->dateSeparator, ".");
    resetLocale();
    EXPECT_EQ(vb::locale(), environmentLocale());
    if (QLocale::system().language() == QLocale::C)
        EXPECT_EQ(environmentLocale(), english) << "no conventions in C: the run-time's default";
    else
        EXPECT_EQ(environmentLocale(), QLocale::system());
}

TEST(Conversions, RegionalPicturesUseTheirOwnNotation) {
    ScopedLocale scope(english);
    const auto r = regionalSettings();
    // The pictures are written with "tt" for the AM/PM mark, where Qt's own formats use "AP", so
    // they cannot be passed to Qt as they are.
    EXPECT_EQ(r->shortDatePicture, "M/d/yyyy");
    EXPECT_EQ(r->longDatePicture, "dddd, MMMM d, yyyy");
    EXPECT_EQ(r->timePicture, "h:mm:ss tt");
    EXPECT_EQ(r->dateOrder, DateOrder::MonthDayYear);
    ScopedLocale de(german);
    const auto g = regionalSettings();
    EXPECT_EQ(g->shortDatePicture, "dd.MM.yyyy");
    EXPECT_EQ(g->timePicture, "HH:mm:ss");
    EXPECT_EQ(g->dateOrder, DateOrder::DayMonthYear);
    EXPECT_EQ(g->firstDayOfWeek, vbMonday);
}

TEST(Conversions, ComparisonOfErrorsNullAndObjects) {
    const auto object = std::make_shared<com::Object>();
    const Variant nothing(nullptr);
    struct Case {
        const char *what;
        Variant a, b;
        // An empty order together with error 0 means that the comparison runs but has no answer,
        // as with Null and a number.
        std::optional<int> order; // when it compares
        int error;                // when it raises
    } cases[] = {
        {"two error values", ErrorValue{1}, ErrorValue{2}, 0, 0},
        {"an error value and a number", ErrorValue{1}, 1, std::nullopt, 13},
        {"Null and a number", Variant(Null), 1, std::nullopt, 0},
        {"Null and an error value", Variant(Null), ErrorValue{1}, std::nullopt, 13},
        {"Null and an object", Variant(Null), Variant(object), std::nullopt, 13},
        {"Null and Nothing", Variant(Null), nothing, std::nullopt, 13},
        {"two Nothing objects", nothing, nothing, std::nullopt, 91},
        {"Nothing and an object", nothing, Variant(object), std::nullopt, 91},
        {"an object and itself", Variant(object), Variant(object), 0, 0},
        {"an object and a number", Variant(object), 1, std::nullopt, 13},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both orders are tried, so an error may not depend on which operand is looked at first.
        for (const bool reversed : {false, true}) {
            const Variant &first = reversed ? c.b : c.a;
            const Variant &second = reversed ? c.a : c.b;
            EXPECT_EQ(errorOf([&] { compareVariants(first, second); }), c.error);
            // Rows with an error are left out here, because a second call would throw out of the
            // test.
            if (!c.error) {
                EXPECT_EQ(compareVariants(first, second),
                          c.order ? std::optional<int>(reversed ? -*c.order : *c.order)
                                  : std::nullopt);
            }
        }
    }
}

TEST(Conversions, ObjectsConvertByTheirDefaultValue) {
    ScopedLocale scope(english);
    // Default values are followed until a plain value is reached, so an object whose default is an
    // object holding 7 converts as 7.
    struct Case {
        const char *what;
        Variant object;
        double number; // what CDbl, CSng, CCur give; CInt and CLng round it
        bool truth;
    } cases[] = {
        {.what = "a text", .object = withDefault("2.5"), .number = 2.5, .truth = true},
        {.what = "a Boolean", .object = withDefault(true), .number = -1, .truth = true},
        {.what = "an object's object",
         .object = withDefault(withDefault(7)),
         .number = 7,
         .truth = true},
        {.what = "zero", .object = withDefault(0.0), .number = 0, .truth = false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CDbl(c.object), c.number);
        EXPECT_EQ(CSng(c.object), float(c.number));
        EXPECT_EQ(CCur(c.object).toDouble(), c.number);
        // nearbyint rounds halves to even in the usual rounding mode, as CLng and CInt do: the
        // text "2.5" gives 2.
        EXPECT_EQ(CLng(c.object), std::int32_t(std::nearbyint(c.number)));
        EXPECT_EQ(CInt(c.object), std::int16_t(std::nearbyint(c.number)));
        EXPECT_EQ(CBool(c.object), c.truth);
    }
    EXPECT_FALSE(CBool(withDefault("#FALSE#")));
    EXPECT_EQ(CByte(withDefault(true)), 255);

    // The number tells why there is no value: 91 for Nothing, 438 for an object that has members
    // but no default one, 13 for a bare object or a default that is no number, and 94 for a Null
    // found inside.
    struct Refusal {
        const char *what;
        Variant object;
        int error;
    } refusals[] = {
        {.what = "Nothing", .object = Variant(nullptr), .error = 91},
        {.what = "an object without members",
         .object = Variant(std::make_shared<com::Object>()),
         .error = 13},
        {.what = "no default member", .object = Variant(std::make_shared<Unboxed>()), .error = 438},
        {.what = "a Null inside", .object = withDefault(Variant(Null)), .error = 94},
        {.what = "no number inside", .object = withDefault("pear"), .error = 13},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(errorOf([&] { CDbl(r.object); }), r.error);
        EXPECT_EQ(errorOf([&] { CSng(r.object); }), r.error);
        EXPECT_EQ(errorOf([&] { CCur(r.object); }), r.error);
        EXPECT_EQ(errorOf([&] { CLng(r.object); }), r.error);
        EXPECT_EQ(errorOf([&] { CInt(r.object); }), r.error);
        EXPECT_EQ(errorOf([&] { CBool(r.object); }), r.error);
    }
}

namespace {

TEST(Conversions, ADecimalTextKeepsEveryDigit) {
    // The first row is 2^53 + 1, which a Double cannot hold, so the digits may not pass through
    // one. Zeros at the end are kept, as in "12345.50", and an exponent only moves the point. The
    // longest accepted text has exactly 38 digits; the refused ones have 39 digits or 29 decimals.
    struct Case {
        QLocale locale;
        const char *text;
        const char *expected; // Decimal::toString(); nullptr for no number
    } cases[] = {
        {english, "9007199254740993", "9007199254740993"},
        {english, "-9223372036854775808", "-9223372036854775808"},
        {english, "18446744073709551615", "18446744073709551615"},
        {english, "98765432109876543210.0123456789", "98765432109876543210.0123456789"},
        {english, "1234567890123456789012345678.0123456789",
         "1234567890123456789012345678.0123456789"},
        {english, "12,345.50", "12345.50"},
        {english, "(1.5)", "-1.5"},
        {english, "1.5E3", "1500"},
        {english, "2.5e-3", "0.0025"},
        {english, "0.000", "0.000"},
        {german, "1.234,5", "1234.5"},
        // More digits than a numeric(38) holds, more decimals than 28, or no
        // number at all.
        {english, "123456789012345678901234567890123456789", nullptr},
        {english, "0.12345678901234567890123456789", nullptr},
        {english, "&HFF", nullptr},
        {english, "12x", nullptr},
        {english, "", nullptr},
    };
    for (const Case &c : cases) {
        ScopedLocale scope(c.locale);
        const std::optional<Decimal> d = parseDecimalText(QString::fromLatin1(c.text));
        if (!c.expected) {
            EXPECT_FALSE(d) << c.text;
            continue;
        }
        // Fatal, because the next line reads through the optional and must not do so when it is
        // empty.
        ASSERT_TRUE(d) << c.text;
        EXPECT_EQ(d->toString(), QLatin1String(c.expected)) << c.text;
    }
}

TEST(Conversions, ANumberTextKeepsEveryDigitInAFormat) {
    ScopedLocale scope(english);
    // The first text has 35 digits before the point and 30 after it, more than a Decimal takes, so
    // the digits must come from the text itself. Rounding happens once: 1.00499 gives 1.00, where
    // going by way of 1.005 could end at 1.01. Halves go away from zero, so -0.0025 becomes
    // -0.003, unlike the rounding to even in CLng.
    struct Case {
        const char *text;
        const char *format;
        const char *expected;
    } cases[] = {
        {"12345678901234567890123456789012345.123456789012345678901234567890",
         "0.000000000000000000000000000000",
         "12345678901234567890123456789012345.123456789012345678901234567890"},
        {"98765432109876543210.0123456789", "0.00", "98765432109876543210.01"},
        {"1.00499", "0.00", "1.00"},
        {"-0.0025", "0.000", "-0.003"},
        {"1.5E3", "0", "1500"},
        {"&H10", "0", "16"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatText(Variant(c.text), QLatin1String(c.format)), QLatin1String(c.expected))
            << c.text;
}

} // namespace
