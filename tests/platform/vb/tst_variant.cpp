/*
 * Checks the Variant type itself: its kind codes, arrays, equality, ordering and conversions. Two
 * comparisons are kept apart: operator== asks whether two Variants are the same kind and value,
 * which other tests rely on, while compareVariants orders them by the run-time rules across kinds.
 * Array tests cover bounds, copying and the limits of a Long, and errors are read through errorOf.
 */
#include "platform/com/object.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "platform/vb/regional.h"
#include "platform/vb/variant.h"

#include <gtest/gtest.h>

using namespace vb;

namespace {} // namespace

// Array codes are the element code plus 8192: 8209 is 8192 + 17 for bytes and 8204 is 8192 + 12
// for Variants. A null object pointer keeps the object code 9 but is named Nothing.
TEST(Variant, KindsCarryTheirOriginalCodes) {
    struct Case {
        Variant value;
        int code;
        const char *name;
    } cases[] = {
        {Variant(), 0, "Empty"},
        {Variant(Null), 1, "Null"},
        {Variant(std::int16_t(1)), 2, "Integer"},
        {Variant(std::int32_t(1)), 3, "Long"},
        {Variant(1.5f), 4, "Single"},
        {Variant(1.5), 5, "Double"},
        {Variant(Currency{15000}), 6, "Currency"},
        {Variant(Date{2.0}), 7, "Date"},
        {Variant("x"), 8, "String"},
        {Variant(nullptr), 9, "Nothing"},
        {Variant(ErrorValue{5}), 10, "Error"},
        {Variant(true), 11, "Boolean"},
        {Variant(Decimal{15, 1}), 14, "Decimal"},
        {Variant(std::uint8_t(7)), 17, "Byte"},
        {Variant::fromBytes("ab"), 8209, "Byte()"},
        {Variant::array({1, 2}), 8204, "Variant()"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.value.varType(), c.code) << c.name;
        EXPECT_EQ(typeName(c.value), QString::fromLatin1(c.name));
    }
    EXPECT_EQ(Variant(true).numericValue(), -1.0);
}

TEST(Variant, ArraysKeepTheirLowerBoundsAndCopyAsValues) {
    // The second argument is the lower bound, so three items run from 5 to 7, and at takes these
    // indices, not offsets from 0. The nested array keeps a bound of its own.
    Variant a = Variant::array({Variant("a"), Variant(2), Variant::array({1, 2}, 1)}, 5);
    EXPECT_EQ(a.lBound(), 5);
    EXPECT_EQ(a.uBound(), 7);
    EXPECT_EQ(a.at(5), Variant("a"));
    EXPECT_EQ(a.at(7).lBound(), 1); // nested
    EXPECT_EQ(errorOf([&] { (void)a.at(4); }), 9);
    // Asking for a second dimension of a one-dimensional array is the same error as an index out
    // of range.
    EXPECT_EQ(errorOf([&] { (void)a.uBound(2); }), 9);

    Variant b = a;
    // at returns a reference into b, so the write would show in a if the two shared their storage.
    b.at(6) = Variant("changed");
    EXPECT_EQ(a.at(6), Variant(2)) << "an array assigned is a copy";
    // The argument is the new upper bound, not a count: 5 to 7 becomes 5 to 8, old items stay and
    // the added one is Empty.
    b.redimPreserve(8);
    EXPECT_EQ(b.uBound(), 8);
    EXPECT_TRUE(b.at(8).isEmpty());
    EXPECT_EQ(b.at(5), Variant("a"));

    Variant bytes = Variant::fromBytes(QByteArray("\x01\x02\x03", 3));
    EXPECT_EQ(bytes.lBound(), 0);
    EXPECT_EQ(bytes.uBound(), 2);
}

// The upper bound is lower + count - 1 and must fit a Long. From INT32_MAX - 9, 20 items would end
// 10 past the limit, so the sum has to be checked before it is narrowed.
TEST(Variant, UpperBoundsPastALongOverflow) {
    struct Case {
        std::int32_t lower;
        std::int32_t count;
        std::int32_t upper; // 0 with error
        int error;
    } cases[] = {
        {INT32_MAX, 1, INT32_MAX, 0},
        {INT32_MAX, 2, 0, 6},
        {INT32_MAX - 9, 20, 0, 6},
        {INT32_MIN, 1, INT32_MIN, 0},
        {INT32_MIN, 0, 0, 6}, // an empty array's upper bound is one below its lower
        {-1, 0, -2, 0},
    };
    for (const Case &c : cases) {
        // Filled by hand to reach extreme bounds; items must have as many elements as the counts
        // say.
        SafeArray a;
        a.lowerBounds = {c.lower};
        a.counts = {c.count};
        a.items.resize(std::size_t(c.count));
        const Variant v(std::move(a));
        std::int32_t upper = 0;
        EXPECT_EQ(errorOf([&] { upper = v.uBound(); }), c.error) << c.lower << " + " << c.count;
        // After an error upper still holds its initial 0, so it is compared only on success.
        if (!c.error) {
            EXPECT_EQ(upper, c.upper) << c.lower << " + " << c.count;
        }
    }
}

TEST(Variant, IdentityEqualityDistinguishesKinds) {
    EXPECT_NE(Variant(std::int16_t(1)), Variant(std::int32_t(1)));
    EXPECT_NE(Variant("A"), Variant("a"));
    EXPECT_EQ(Variant(Decimal{150, 2}), Variant(Decimal{15, 1}));
    auto o = std::make_shared<com::Object>();
    EXPECT_EQ(Variant(o), Variant(o));
    EXPECT_NE(Variant(o), Variant(std::make_shared<com::Object>()));
    EXPECT_EQ(Variant(Null), Variant(Null));
}

TEST(Variant, ComparisonFollowsTheRunTimeRules) {
    struct Case {
        Variant a, b;
        // No value means the comparison is undecided, which happens as soon as one side is Null;
        // otherwise the sign gives the order.
        std::optional<int> binary;
        std::optional<int> text;
    } cases[] = {
        {Variant(std::int16_t(3)), Variant(3.0), 0, 0}, // across widths
        {Variant(true), Variant(-1), 0, 0},             // Boolean as a number
        {Variant(Date{1.5}), Variant(1.5), 0, 0},       // a date as its double
        {Variant(1), Variant("1"), -1, -1},             // a number ranks below a text
        {Variant("abc"), Variant("ABC"), 1, 0},         // case in binary mode only
        {Variant(Null), Variant(Null), std::nullopt, std::nullopt},
        {Variant(1), Variant(Null), std::nullopt, std::nullopt},
        {Variant(), Variant(0), 0, 0},
        {Variant(), Variant(""), 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(compareVariants(c.a, c.b, false), c.binary)
            << typeName(c.a).toStdString() << " vs " << typeName(c.b).toStdString();
        EXPECT_EQ(compareVariants(c.a, c.b, true), c.text);
    }
}

TEST(Variant, ConversionsRaiseTheRunTimeErrors) {
    // Fixes the decimal separator, since the text of 2.5 depends on the locale.
    ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(CStr(Variant(true)), QStringLiteral("True"));
    EXPECT_EQ(CStr(Variant(2.5)), QStringLiteral("2.5"));
    EXPECT_EQ(CStr(Variant()), QString());
    EXPECT_EQ(CLng(Variant(2.5)), 2) << "rounds half to even";
    EXPECT_EQ(CLng(Variant(3.5)), 4);
    EXPECT_EQ(CLng(Variant(" 42 ")), 42);
    EXPECT_EQ(CLng(Variant("&H1F")), 31);
    EXPECT_TRUE(CBool(Variant("true")));
    EXPECT_FALSE(CBool(Variant(0)));

    // The number tells the cause: 94 for Null, 13 for a value that cannot be read as the target
    // kind, 6 for one out of range, as 40000 is above the Integer limit of 32767.
    EXPECT_EQ(errorOf([] { CStr(Variant(Null)); }), 94);
    EXPECT_EQ(errorOf([] { CLng(Variant("abc")); }), 13);
    EXPECT_EQ(errorOf([] { CInt(Variant(40000)); }), 6);
    EXPECT_EQ(errorOf([] { CLng(Variant(std::make_shared<com::Object>())); }), 13);
}
