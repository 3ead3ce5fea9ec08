/*
 * Checks a format object's defaults, its properties reached by name and id, and the values it
 * refuses. The properties are set by name and read back by id, and some are read once more through
 * the typed getters, so the ways in must meet in the same state. A refused value raises an error
 * and changes nothing.
 */
#include "platform/com/dispatch.h"
#include "platform/com/stddataformat.h"
#include "platform/vb/err.h"

#include <gtest/gtest.h>

using namespace com;
using vb::Variant;

namespace {} // namespace

TEST(StdDataFormat, DefaultsAndTypeName) {
    StdDataFormat f;
    EXPECT_EQ(f.Type(), StdDataFormat::fmtGeneral);
    EXPECT_EQ(f.Format(), QString());
    EXPECT_EQ(f.TrueValue(), Variant(true));
    EXPECT_EQ(f.FalseValue(), Variant(false));
    EXPECT_TRUE(f.NullValue().isEmpty());
    EXPECT_EQ(f.FirstDayOfWeek(), 1);
    EXPECT_EQ(f.FirstWeekOfYear(), 1);
    EXPECT_EQ(vb::typeName(Variant(std::make_shared<StdDataFormat>())), "StdDataFormat");
}

TEST(StdDataFormat, MembersByNameAndId) {
    auto format = std::make_shared<StdDataFormat>();
    ObjectPtr obj = format;
    struct Case {
        const char *name;
        DispId id;
        // Chosen to differ from the defaults, so that a put which did nothing would show in the
        // value read back, as with 2 for a first day of the week that starts as 1.
        Variant value;
    } cases[] = {
        {"Type", StdDataFormat::DispIdType, std::int32_t(4)},
        {"Format", StdDataFormat::DispIdFormat, "Options(\"Yes\",-1,\"No\",0)"},
        {"TrueValue", StdDataFormat::DispIdTrueValue, std::int32_t(-1)},
        {"FalseValue", StdDataFormat::DispIdFalseValue, "N"},
        {"NullValue", StdDataFormat::DispIdNullValue, Variant(vb::Null)},
        {"FirstDayOfWeek", StdDataFormat::DispIdFirstDayOfWeek, std::int32_t(2)},
        {"FirstWeekOfYear", StdDataFormat::DispIdFirstWeekOfYear, std::int32_t(3)},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        // The name in capitals must give the same id, as names are matched without regard to case.
        EXPECT_EQ(idOfName(obj, name.toUpper()), c.id) << c.name;
        callByName(obj, name, InvokePropertyPut, {c.value});
        Arguments none;
        EXPECT_EQ(invoke(obj, c.id, InvokePropertyGet, none), c.value) << c.name;
    }
    EXPECT_EQ(format->Type(), StdDataFormat::fmtCheckbox);
    EXPECT_EQ(format->FalseValue(), Variant("N"));
    EXPECT_EQ(format->FirstWeekOfYear(), 3);
    // A property that takes any value also takes an object.
    auto other = std::make_shared<StdDataFormat>();
    // An object is set with the by-reference kind of put, and the same object comes back, not a
    // copy.
    callByName(obj, u"NullValue", InvokePropertyPutRef, {Variant(other)});
    EXPECT_EQ(format->NullValue().object(), other);
    // Numbers given as text are converted.
    callByName(obj, u"Type", InvokePropertyPut, {Variant("1")});
    EXPECT_EQ(format->Type(), StdDataFormat::fmtCustom);
}

TEST(StdDataFormat, RefusesValuesOutOfRange) {
    StdDataFormat f;
    struct Case {
        std::function<void()> set;
    } cases[] = {
        {[&] { f.setType(7); }},
        {[&] { f.setType(-1); }},
        {[&] { f.setFirstDayOfWeek(8); }},
        {[&] { f.setFirstDayOfWeek(-1); }},
        {[&] { f.setFirstWeekOfYear(4); }},
    };
    // The cases share one object, which the check after the loop relies on: both refused types
    // must have left it at its default.
    for (const Case &c : cases)
        EXPECT_EQ(errorOf(c.set), 380);
    EXPECT_EQ(f.Type(), 0) << "a refused value leaves the property as it was";
    ObjectPtr obj = std::make_shared<StdDataFormat>();
    EXPECT_EQ(errorOf([&] { callByName(obj, u"Type", InvokePropertyPut, {Variant(9)}); }), 380);
    // A number out of range gives 380, while text that is no number already fails in the
    // conversion, with 13.
    EXPECT_EQ(errorOf([&] { callByName(obj, u"Type", InvokePropertyPut, {Variant("x")}); }), 13);
    EXPECT_EQ(errorOf([&] { callByName(obj, u"Nope", InvokePropertyGet); }), 438);
}
