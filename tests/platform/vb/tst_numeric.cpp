/*
 * Checks Int, Fix, Round, Abs and Sgn for their values and for the kind of Variant they return.
 * Variant equality tells kinds apart, so expected results are written with exact types: an Integer
 * 1 would not match a Long 1. The first test sends one table through the five functions, the
 * second covers Round with a number of decimals and the errors for unusable arguments.
 */
#include "platform/vb/err.h"
#include "platform/vb/numeric.h"

#include <gtest/gtest.h>

using namespace vb;

namespace {

// The results are Variants so that a right number of the wrong kind still fails.
struct Case {
    const char *what;
    Variant value;
    Variant intResult, fixResult, roundResult, absResult, sgnResult;
};

const Variant null(Null);

} // namespace

TEST(Numeric, IntFixRoundAbsSgnKeepTheKindOfTheirArgument) {
    // Int goes down and Fix goes towards zero, so -2.5 gives -3 and -2; Round sends halves to the
    // even neighbour. Sgn returns an Integer for each kind listed. Currency{-25000} is -2.5 in
    // ten-thousandths, and Decimal{-255, 2} is -2.55. Booleans turn into Integers except under
    // Round, and text becomes a Double.
    const Case cases[] = {
        {"Double 2.5", 2.5, 2.0, 2.0, 2.0, 2.5, std::int16_t(1)},
        {"Double 3.5", 3.5, 3.0, 3.0, 4.0, 3.5, std::int16_t(1)},
        {"Double -2.5", -2.5, -3.0, -2.0, -2.0, 2.5, std::int16_t(-1)},
        {"Double -2.7", -2.7, -3.0, -2.0, -3.0, 2.7, std::int16_t(-1)},
        {"Single 1.5", 1.5f, 1.0f, 1.0f, 2.0f, 1.5f, std::int16_t(1)},
        {"Integer", std::int16_t(-7), std::int16_t(-7), std::int16_t(-7), std::int16_t(-7),
         std::int16_t(7), std::int16_t(-1)},
        {"Integer -32768 grows to a Long", std::int16_t(-32768), std::int16_t(-32768),
         std::int16_t(-32768), std::int16_t(-32768), std::int32_t(32768), std::int16_t(-1)},
        {"Long", std::int32_t(100000), std::int32_t(100000), std::int32_t(100000),
         std::int32_t(100000), std::int32_t(100000), std::int16_t(1)},
        {"Currency -2.5", Currency{-25000}, Currency{-30000}, Currency{-20000}, Currency{-20000},
         Currency{25000}, std::int16_t(-1)},
        {"Decimal -2.55", Decimal{-255, 2}, Decimal{-3, 0}, Decimal{-2, 0}, Decimal{-3, 0},
         Decimal{255, 2}, std::int16_t(-1)},
        {"Decimal 2.5", Decimal{25, 1}, Decimal{2, 0}, Decimal{2, 0}, Decimal{2, 0}, Decimal{25, 1},
         std::int16_t(1)},
        {"Boolean True", true, std::int16_t(-1), std::int16_t(-1), true, std::int16_t(1),
         std::int16_t(-1)},
        {"Boolean False", false, std::int16_t(0), std::int16_t(0), false, std::int16_t(0),
         std::int16_t(0)},
        {"Empty", Variant(), std::int16_t(0), std::int16_t(0), std::int16_t(0), std::int16_t(0),
         std::int16_t(0)},
        {"Text", "-1.5", -2.0, -1.0, -2.0, 1.5, std::int16_t(-1)},
        {"Null", null, null, null, null, null, Variant()}, // Sgn raises 94
        {"Date noon", Date{2.5}, Date{2}, Date{2}, Date{2}, Date{2.5}, std::int16_t(1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Int(c.value), c.intResult);
        EXPECT_EQ(Fix(c.value), c.fixResult);
        EXPECT_EQ(Round(c.value), c.roundResult);
        EXPECT_EQ(Abs(c.value), c.absResult);
        // The other four hand Null on, so this row's last column is not compared.
        if (c.value.isNull())
            EXPECT_EQ(errorOf([&] { Sgn(c.value); }), 94) << "a sign needs a number";
        else
            EXPECT_EQ(Sgn(c.value), c.sgnResult);
    }
}

// A half is judged on the digits as written: 1.005 lies between 1.00 and 1.01 and goes to the even
// 1.00, while 0.135 goes to 0.14. Currency{12345} is 1.2345, which becomes 1.234, stored as 12340.
// More decimals than the value has leave it unchanged.
TEST(Numeric, RoundGoesToTheEvenNeighbourOnTheDecimalDigits) {
    struct RoundCase {
        Variant value;
        int decimals;
        Variant expected;
    } cases[] = {
        {0.125, 2, 0.12},
        {0.135, 2, 0.14},
        {2.675, 2, 2.68}, // as the digits read, not as the binary value lies
        {1.005, 2, 1.0},
        {-0.125, 2, -0.12},
        {1234.5678, 2, 1234.57},
        {0.5, 0, 0.0},
        {1.5, 0, 2.0},
        {3.14159, 10, 3.14159},
        {Currency{12345}, 3, Currency{12340}},
        {Currency{12355}, 3, Currency{12360}},
        {Decimal{12345, 4}, 3, Decimal{1234, 3}},
        {"2.45", 1, 2.4},
        {0.1 + 0.2, 2, 0.3},
    };
    for (const RoundCase &c : cases)
        EXPECT_EQ(Round(c.value, c.decimals), c.expected) << c.decimals;
    // A negative number of decimals is a bad argument (5), whereas text that is no number and an
    // object reference are wrong kinds (13).
    EXPECT_EQ(errorOf([] { Round(1.5, -1); }), 5);
    EXPECT_EQ(errorOf([] { Round(Variant("abc")); }), 13);
    EXPECT_EQ(errorOf([] { Abs(Variant(nullptr)); }), 13);
}
