/*
 * Checks a collection whose entries are reached by a key or by a position, first through its typed
 * methods and then through dispatch by name and id. Text is taken as a key and a number as a
 * position, and positions shift as entries come and go. Failures are compared by the number of the
 * error raised.
 */
#include "platform/com/collection.h"
#include "platform/com/dispatch.h"
#include "platform/vb/err.h"

#include <gtest/gtest.h>

using namespace com;
using vb::Variant;

namespace {

std::vector<Variant> items(const Collection &c) {
    return {c.begin(), c.end()};
}

} // namespace

TEST(Collection, KeysIgnoreCaseAndPositionsStartAtOne) {
    Collection c;
    c.Add("first", QStringLiteral("Key"));
    c.Add("second");
    c.Add("empty-key", QString());
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(c.Item("KEY"), Variant("first"));
    EXPECT_EQ(c.Item(""), Variant("empty-key")) << "the empty key is a key";
    EXPECT_EQ(c.Item(2), Variant("second"));
    EXPECT_EQ(c.Item(2.0), Variant("second"));
    c.Remove("key");
    // With the first entry gone, the later ones move down by one.
    EXPECT_EQ(c.Item(1), Variant("second"));
}

TEST(Collection, BeforeAndAfterPlaceTheEntry) {
    Collection c;
    c.Add("b", QStringLiteral("b"));
    // The third argument places the entry before another, the fourth after one, which may be given
    // by key or by position. The list grows as b, then a b, a b c and a b c d.
    c.Add("a", QStringLiteral("a"), Variant(1));
    c.Add("c", QStringLiteral("c"), {}, Variant("b"));
    c.Add("d", std::nullopt, {}, Variant(3));
    EXPECT_EQ(items(c), (std::vector<Variant>{"a", "b", "c", "d"}));
}

TEST(Collection, ErrorsAreTheRunTimeOnes) {
    Collection c;
    c.Add(1, QStringLiteral("k"));
    // The collection holds one entry throughout, so position 2 is already past the end. A call
    // that got through would upset the cases after it.
    struct Case {
        const char *what;
        std::function<void()> call;
        int error;
    } cases[] = {
        {"duplicate key, other case", [&] { c.Add(2, QStringLiteral("K")); }, 457},
        {"unknown key", [&] { (void)c.Item("nope"); }, 5},
        {"position 0", [&] { (void)c.Item(0); }, 9},
        {"position past the end", [&] { (void)c.Item(2); }, 9},
        {"remove past the end", [&] { c.Remove(5); }, 9},
        {"remove unknown key", [&] { c.Remove("x"); }, 5},
        {"before and after", [&] { c.Add(3, std::nullopt, 1, 1); }, 5},
    };
    for (const Case &k : cases)
        EXPECT_EQ(errorOf(k.call), k.error) << k.what;
    EXPECT_EQ(c.Count(), 1) << "failed calls change nothing";
}

TEST(Collection, AnswersLateBoundCalls) {
    auto c = std::make_shared<Collection>();
    ObjectPtr o = c;
    com::callByName(o, u"Add", com::InvokeMethod, {Variant("x"), Variant("k")});
    com::Arguments byKey{Variant("K")};
    EXPECT_EQ(com::invoke(o, com::DispIdValue, com::InvokePropertyGet, byKey), Variant("x"));
    EXPECT_EQ(com::callByName(o, u"Count", com::InvokePropertyGet), Variant(1));
    com::callByName(o, u"Remove", com::InvokeMethod, {Variant(1)});
    EXPECT_EQ(c->Count(), 0);
}
