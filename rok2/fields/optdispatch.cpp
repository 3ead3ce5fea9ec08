// The late-bound members of the choice list, in the order of their slots,
// for its owner that drives it by name.

#include "platform/com/dispatch.h"
#include "platform/vb/conversions.h"
#include "rok2/fields/fieldsupport.h"
#include "rok2/fields/opt.h"

namespace CorvaneVm2 {

namespace {

using namespace com;
using namespace fieldsupport;

// The cast is unchecked, so whatever calls through this table must hand in an opt; another kind of
// Object here is undefined behaviour.
opt &self(Object &o) {
    return static_cast<opt &>(o);
}

// Slot ids count down from the first member; Value is the default member.
constexpr DispId slotId(int slot) {
    // Slot 0 gives 0x68030016 and slot 22, the last, gives 0x68030000. The 22 is tied to the
    // number of slots: a member appended without raising it would get an id below 0x68030000, and
    // raising it shifts every id computed here.
    return 0x68030000 + (22 - slot);
}

// List and ItemData take the entry index first and the new value last.
DispatchMember indexed(const char *name, DispId id, vb::Variant (opt::*get)(std::int16_t) const,
                       void (opt::*set)(std::int16_t, const vb::Variant &)) {
    return {QString::fromLatin1(name), id, InvokePropertyGet | InvokePropertyPut,
            [get, set](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                // Converted ahead of the branch, so an index that fails to convert stops a read
                // and a write alike before an accessor runs.
                const std::int16_t index = vb::CInt(argument(a, 0));
                // The entry is registered for get and put alone, so whatever is not a get is taken
                // as a put, with the new value in argument 1.
                if (k == InvokePropertyGet)
                    return (self(o).*get)(index);
                (self(o).*set)(index, argument(a, 1));
                return {};
            }};
}

} // namespace

// The table is built on the first call and then shared by all instances, which is why its entries
// hold member pointers and receive the object at each call. Value takes DispIdValue in place of
// slotId(4), yet its slot stays counted: Caption goes on with 5, id 0x68030011.
const DispatchTable *opt::dispatchTable() const {
    static const DispatchTable table{
        member("BackColor", slotId(0), &opt::BackColor, &opt::setBackColor, &asLong),
        member("BackStyle", slotId(1), &opt::BackStyle, &opt::setBackStyle, &asLong),
        member("ListCount", slotId(2), &opt::ListCount, &opt::setListCount, &asInteger),
        member("ToolTipText", slotId(3), &opt::ToolTipText, &opt::setToolTipText, &asString),
        member("Value", DispIdValue, &opt::Value, &opt::setValue, &asVariant),
        member("Caption", slotId(5), &opt::Caption, &opt::setCaption, &asString),
        indexed("List", slotId(6), &opt::List, &opt::setList),
        indexed("ItemData", slotId(7), &opt::ItemData, &opt::setItemData),
        member("StandardSize", slotId(8), &opt::StandardSize, &opt::setStandardSize, &asBoolean),
        member("Locked", slotId(9), &opt::Locked, &opt::setLocked, &asBoolean),
        member("LabelWidth", slotId(10), &opt::LabelWidth, &opt::setLabelWidth, &asLong),
        member("LabelAlign", slotId(11), &opt::LabelAlign, &opt::setLabelAlign, &asLong),
        member("LabelBackColor", slotId(12), &opt::LabelBackColor, &opt::setLabelBackColor,
               &asLong),
        member("Text", slotId(13), &opt::Text, &opt::setText, &asString),
        member("ListIndex", slotId(14), &opt::ListIndex, &opt::setListIndex, &asInteger),
        member("Appearance", slotId(15), &opt::Appearance, &opt::setAppearance, &asLong),
        member("BorderStyle", slotId(16), &opt::BorderStyle, &opt::setBorderStyle, &asLong),
        method("Refresh", slotId(17), &opt::Refresh),
        method("NoRefresh", slotId(18), &opt::NoRefresh),
        member("SelStart", slotId(19), &opt::SelStart, &opt::setSelStart, &asLong),
        member("SelLength", slotId(20), &opt::SelLength, &opt::setSelLength, &asLong),
        member("SelText", slotId(21), &opt::SelText, &opt::setSelText, &asString),
        member("FreeEditable", slotId(22), &opt::FreeEditable, &opt::setFreeEditable, &asBoolean),
    };
    return &table;
}

} // namespace CorvaneVm2
