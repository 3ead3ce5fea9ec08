/*
 * Checks calls made by name or id on a small class with a table of its members, and events whose
 * handlers get their arguments by reference. Such a call ends in the function the table holds for
 * the member, which turns the loose arguments into typed ones and puts changed values back into
 * the list. A handler's changes travel through references too, back to the method that raised the
 * event.
 */
#include "platform/com/dispatch.h"
#include "platform/com/event.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <gtest/gtest.h>

using namespace com;
using vb::Variant;

namespace {

class Counter : public Object {
public:
    int value = 0;
    Event<int &, bool &> Changed;

    // The new value is raised before it is final: a handler may set cancel, and the amount is then
    // taken off again. The caller gets the resulting value back in amount, so a cancelled 20 on
    // top of 4 gives 4.
    void Add(int &amount) {
        value += amount;
        bool cancel = false;
        Changed.raise(value, cancel);
        if (cancel)
            value -= amount;
        amount = value;
    }

    const DispatchTable *dispatchTable() const override {
        // One table serves every Counter, so its functions capture nothing and get the object as a
        // parameter.
        static const DispatchTable table{
            {QStringLiteral("Value"), 0, InvokePropertyGet | InvokePropertyPut,
             [](Object &o, InvokeKind k, Arguments &a) -> Variant {
                 auto &self = static_cast<Counter &>(o);
                 if (k == InvokePropertyGet)
                     return self.value;
                 self.value = vb::CLng(argument(a, 0));
                 return {};
             }},
            {QStringLiteral("Add"), 0x60030000, InvokeMethod,
             [](Object &o, InvokeKind, Arguments &a) -> Variant {
                 int amount = vb::CLng(argument(a, 0));
                 static_cast<Counter &>(o).Add(amount);
                 // The typed call worked on a local int, so its result has to be put into the list
                 // for the caller to see it.
                 a[0] = amount;
                 return {};
             }},
        };
        return &table;
    }
};

} // namespace

TEST(Dispatch, CallsByNameOrIdAndWritesBackByReference) {
    auto counter = std::make_shared<Counter>();
    ObjectPtr obj = counter;
    callByName(obj, u"value", InvokePropertyPut, {Variant(5)});
    Arguments args{Variant(3)};
    invoke(obj, 0x60030000, InvokeMethod, args);
    EXPECT_EQ(counter->value, 8);
    EXPECT_EQ(args[0], Variant(8)) << "by-reference argument written back";
    EXPECT_EQ(callByName(obj, u"Value", InvokeMethod), Variant(8))
        << "a property get may be called like a method";
    EXPECT_EQ(idOfName(obj, u"ADD"), 0x60030000);
}

TEST(Dispatch, FailuresRaiseTheLateBindingErrors) {
    ObjectPtr obj = std::make_shared<Counter>();
    EXPECT_EQ(errorOf([&] { callByName(obj, u"Nope", InvokeMethod); }), 438);
    // Add exists, but not as a property to be set, which fails with the same number as an unknown
    // name.
    EXPECT_EQ(errorOf([&] { callByName(obj, u"Add", InvokePropertyPut, {Variant(1)}); }), 438);
    EXPECT_EQ(errorOf([&] { callByName(obj, u"Add", InvokeMethod); }), 449);
    EXPECT_EQ(errorOf([&] { callByName(nullptr, u"Add", InvokeMethod); }), 91);
    EXPECT_EQ(errorOf([&] { callByName(std::make_shared<Object>(), u"X", InvokeMethod); }), 438);
}

TEST(Event, HandlersRunInOrderAndSeeEachOthersChanges) {
    Counter c;
    std::vector<int> seen;
    const int first = c.Changed.connect([&](int &v, bool &) { seen.push_back(v); });
    c.Changed.connect([&](int &v, bool &cancel) {
        seen.push_back(-v);
        cancel = v > 10;
    });
    int amount = 4;
    c.Add(amount);
    amount = 20;
    c.Add(amount);
    // The second handler negates what it records, which tells the two apart. Both see 4 + 20 = 24,
    // since the cancel takes effect only after the handlers have run.
    EXPECT_EQ(seen, (std::vector<int>{4, -4, 24, -24}));
    EXPECT_EQ(c.value, 4) << "the handler's cancel came back by reference";
    c.Changed.disconnect(first);
    seen.clear();
    amount = 1;
    c.Add(amount);
    EXPECT_EQ(seen, (std::vector<int>{-5}));
}
