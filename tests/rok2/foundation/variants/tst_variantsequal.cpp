/*
 * Checks the comparison of two variants and two small helpers of basZebGrid. One table of value
 * pairs runs through VariantsEqual, and after each pair the shared error object must hold no
 * number. Several pairs appear in both orders, because the kind of the first value picks the rule
 * and swapping the values can change the result.
 */
#include "platform/com/object.h"
#include "platform/vb/err.h"
#include "rok2/foundation/variantcompare.h"

#include <gtest/gtest.h>

using basZebGrid::VariantsEqual;
using vb::Variant;

// An Empty first value does not match the zero date, yet a zero date first does match Empty. Null
// equals Null on its own but not as an array element, and objects are equal only when they are the
// same instance.
TEST(VariantsEqual, RulesByTheKindOfTheFirstValue) {
    auto object = std::make_shared<com::Object>();
    // About 0.0000116 of a day, over twenty times the 0.0000005 that still counts as equal.
    const double oneSecond = 1.0 / 86400.0;
    struct Case {
        const char *what;
        Variant first, second;
        bool equal;
    } cases[] = {
        {"Empty and Empty", Variant(), Variant(), true},
        {"a number and Empty", Variant(0), Variant(), false},
        {"Empty and a number", Variant(), Variant(0), false},
        {"a text and Empty", Variant(""), Variant(), false},
        {"Null and Null", Variant(vb::Null), Variant(vb::Null), true},
        {"a value and Null", Variant(1), Variant(vb::Null), false},
        {"Null and a value", Variant(vb::Null), Variant(1), false},
        {"dates within a millionth of a day", Variant(vb::Date{100.25}),
         Variant(vb::Date{100.25 + 0.0000005}), true},
        {"dates a second apart", Variant(vb::Date{100.25}), Variant(vb::Date{100.25 + oneSecond}),
         false},
        {"a date and a number", Variant(vb::Date{2.5}), Variant(2.5), true},
        {"the zero date and Empty", Variant(vb::Date{0}), Variant(), true},
        {"Empty and the zero date", Variant(), Variant(vb::Date{0}), false},
        {"digits and their number", Variant("12"), Variant(12), false},
        {"a number and its digits", Variant(12), Variant("12"), false},
        {"texts in other case", Variant("abc"), Variant("ABC"), false},
        {"equal texts", Variant("abc"), Variant("abc"), true},
        {"numbers across widths", Variant(std::int16_t(5)), Variant(5.0), true},
        {"True and -1", Variant(true), Variant(-1), true},
        {"currency and double", Variant(vb::Currency{15000}), Variant(1.5), true},
        {"one object twice", Variant(object), Variant(object), true},
        {"two equal objects", Variant(object), Variant(std::make_shared<com::Object>()), false},
        {"two Nothings", Variant(nullptr), Variant(nullptr), true},
        {"an object and a number", Variant(object), Variant(1), false},
        {"a number and an object", Variant(1), Variant(object), false},
        {"equal arrays", Variant::array({1, "a"}, 1), Variant::array({1, "a"}, 1), true},
        {"arrays with other lower bounds", Variant::array({1, "a"}, 0), Variant::array({1, "a"}, 1),
         false},
        {"arrays with one other element", Variant::array({1, "a"}), Variant::array({1, "b"}),
         false},
        {"arrays holding Null", Variant::array({Variant(vb::Null)}),
         Variant::array({Variant(vb::Null)}), false},
        {"empty arrays", Variant::array({}), Variant::array({}), true},
        {"an array and a value", Variant::array({1}), Variant(1), false},
    };
    for (const Case &c : cases) {
        // Cleared for each row, so a number left by one comparison is not blamed on the next.
        vb::Err().Clear();
        EXPECT_EQ(VariantsEqual(c.first, c.second), c.equal) << c.what;
        EXPECT_EQ(vb::Err().Number(), 0) << c.what << ": no error pending afterwards";
    }
}

TEST(VariantsEqual, MakeLongAndIsEmptyOrNull) {
    // The first argument is added with its sign to the second times 65536: 65536 - 1 = 65535.
    EXPECT_EQ(basZebGrid::MakeLong(-1, 1), 65535);
    EXPECT_EQ(basZebGrid::MakeLong(5, 0), 5);
    // -32768 * 65536 - 1 is one below the 32-bit minimum and wraps to the maximum.
    EXPECT_EQ(basZebGrid::MakeLong(-1, -32768), std::int32_t(0x7FFFFFFF)) << "wraps in 32 bits";
    EXPECT_TRUE(basZebGrid::IsEmptyOrNull(Variant()));
    EXPECT_TRUE(basZebGrid::IsEmptyOrNull(Variant(vb::Null)));
    // An empty text is a value, neither Empty nor Null.
    EXPECT_FALSE(basZebGrid::IsEmptyOrNull(Variant("")));
}
