// The program's dynamic arrays: bounds kept, grown and sorted as callers rely on.
#include "tessary/model/general/arrays.h"

#include "platform/vb/err.h"
#include "tests/support/errorof.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using vb::Variant;

// Walks from the array's own lower bound, as the tests pass arrays that start at 0, 3 and 5. The
// bounds are not part of the result, so a test that cares about them checks them separately.
QStringList textsOf(const Variant &array) {
    QStringList texts;
    for (std::int32_t i = array.lBound(); i <= array.uBound(); ++i)
        texts << array.at(i).stringRef();
    return texts;
}

TEST(Arrays, DimensionedMeansAnArrayWithAnElement) {
    struct Case {
        const char *what;
        Variant value;
        bool dimensioned;
    };
    // Having an array type is not enough: the array without elements counts as not dimensioned,
    // just like an empty value or a plain text. The last case shows that a lower bound other than
    // 0 makes no difference.
    const Case cases[] = {
        {"empty value", Variant(), false},
        {"a text", Variant(QStringLiteral("a")), false},
        {"the empty array of splitting an empty text", Variant::array({}, 0), false},
        {"one element", Variant::array({Variant(1)}, 0), true},
        {"one element from 5", Variant::array({Variant(1)}, 5), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tessary::Global::IsArrayDimensioned(c.value), c.dimensioned);
    }
}

TEST(Arrays, AppendStartsAtOneAndKeepsTheElements) {
    Variant array;
    EXPECT_EQ(tessary::Global::AppendToArray(array, Variant(nullptr)), 1);
    EXPECT_EQ(tessary::Global::AppendToArray(array, Variant(nullptr)), 2);
    EXPECT_EQ(array.lBound(), 1);
    EXPECT_EQ(array.uBound(), 2);
    // Nothing is distinct from an empty value, so this shows that the second append kept the first
    // element rather than leaving a blank slot.
    EXPECT_TRUE(array.at(1).isNothing());
}

TEST(Arrays, SetItemOnAnUndimensionedValueMakesTheSingleIndexAndAppendsAfterIt) {
    Variant array;
    EXPECT_EQ(tessary::Global::SetArrayItem(array, Variant(QStringLiteral("five")), 5), 5);
    EXPECT_EQ(array.lBound(), 5);
    EXPECT_EQ(array.uBound(), 5);
    // AppendIndex stands for the index after the upper bound: with bounds 5 to 5 the text lands at
    // 6.
    EXPECT_EQ(tessary::Global::SetArrayItem(array, Variant(QStringLiteral("six")),
                                            tessary::Global::AppendIndex),
              6);
    EXPECT_EQ(textsOf(array), (QStringList{QStringLiteral("five"), QStringLiteral("six")}));
    EXPECT_EQ(tessary::Global::SetArrayItem(array, Variant(QStringLiteral("nine")), 9), 9);
    EXPECT_EQ(array.at(6).stringRef(), QStringLiteral("six"));
    // Going from upper bound 6 straight to 9 leaves a gap at 7 and 8, which is filled with empty
    // values.
    EXPECT_TRUE(array.at(8).isEmpty());
}

TEST(Arrays, SetItemBelowTheLowerBoundRaisesSubscriptOutOfRange) {
    Variant array = Variant::array({Variant(1)}, 5);
    // An array grows upwards only: index 4 under lower bound 5 raises error 9, and the element at
    // 5 keeps its value.
    EXPECT_EQ(errorOf([&] { tessary::Global::SetArrayItem(array, Variant(2), 4); }), 9);
    EXPECT_EQ(array.at(5), Variant(1));
}

TEST(Arrays, SetItemPastSixteenBitsRaisesOverflow) {
    Variant array;
    // 40000 is above 32767, the largest signed 16-bit number, so error 6 is raised even though the
    // array has no bounds yet.
    EXPECT_EQ(errorOf([&] { tessary::Global::SetArrayItem(array, Variant(2), 40000); }), 6);
}

TEST(Arrays, ToStringArrayKeepsTheBounds) {
    const Variant strings = tessary::Global::ToStringArray(
        Variant::array({Variant(std::int32_t(12)), Variant(true)}, 3));
    EXPECT_EQ(strings.varType(), vb::vbArray | vb::vbString);
    EXPECT_EQ(strings.lBound(), 3);
    EXPECT_EQ(textsOf(strings), (QStringList{QStringLiteral("12"), QStringLiteral("True")}));
}

TEST(Arrays, SortUniqueStringsIgnoresCaseAndEmptiesTheDuplicates) {
    struct Case {
        const char *what;
        QStringList in;
        QStringList out;
    };
    // The element count never changes: a duplicate becomes an empty text, and empty texts sort
    // first. In "b A a c" the A and a are equal, one is emptied, and the result is "", a, b, c. In
    // the mixed-case examples the lower-case spelling is the one that stays.
    const Case cases[] = {
        {"b A a c", {"b", "A", "a", "c"}, {"", "a", "b", "c"}},
        {"sorted", {"a", "b"}, {"a", "b"}},
        {"reversed with three equal", {"z", "Y", "y", "y", "a"}, {"", "", "a", "y", "z"}},
        {"one", {"x"}, {"x"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Variant> items;
        for (const QString &s : c.in)
            items.emplace_back(s);
        Variant array = Variant::array(std::move(items), 0);
        tessary::Global::SortUniqueStrings(array);
        EXPECT_EQ(textsOf(array), c.out);
    }
}

} // namespace
