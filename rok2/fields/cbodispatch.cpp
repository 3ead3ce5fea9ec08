// The late-bound members of the lookup combo box, in the order of their
// slots, for hosts and for the data table that drive it by name.

#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/forms/extender.h"
#include "platform/vb/conversions.h"
#include "rok2/fields/cbo.h"
#include "rok2/fields/fieldsupport.h"

namespace CorvaneVm2 {

namespace {

using namespace com;
using namespace fieldsupport;

// The cast is unchecked. It relies on the handlers below being reached through cbo::dispatchTable,
// so that the object passed in is a cbo.
cbo &self(Object &o) {
    return static_cast<cbo &>(o);
}

// An object property: get, and set by reference.
template <class Get, class Set>
DispatchMember reference(const char *name, DispId id, Get get, Set set) {
    // One entry serves both directions, and the flags admit a get or a set by reference, not a
    // plain let. The accessor pointers are captured by value because the entry lives on in the
    // static table after this call has returned.
    return {QString::fromLatin1(name), id, InvokePropertyGet | InvokePropertyPutRef,
            [get, set](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                if (k == InvokePropertyGet)
                    return vb::Variant(com::ObjectPtr((self(o).*get)()));
                using Target = typename std::invoke_result_t<Get, cbo &>::element_type;
                // Target is taken from the getter's shared pointer, so getter and setter must
                // agree on the class. The new object arrives as argument 0.
                const vb::Variant &given = argument(a, 0);
                std::shared_ptr<Target> object;
                // Nothing leaves object null, and so does a value that is not an object; the
                // setter then receives a null pointer. Error 13, type mismatch, is kept for an
                // object that is there but is not a Target.
                if (given.isObject() && !given.isNothing()) {
                    object = given.objectAs<Target>();
                    if (!object)
                        vb::raiseError(13);
                }
                (self(o).*set)(object);
                return {};
            }};
}

} // namespace

// The table is built on the first call and then shared by all instances. Its entries therefore
// must not hold on to a particular cbo: each handler gets the object anew with every call.
const DispatchTable *cbo::dispatchTable() const {
    static const DispatchTable table{fieldsupport::withLibraryMembers<cbo>(
        {
            member("BoundColumn", 0x68030017, &cbo::BoundColumn, &cbo::setBoundColumn, &asString),
            member("LabelAlign", 0x68030016, &cbo::LabelAlign, &cbo::setLabelAlign, &asLong),
            member("LabelWidth", 0x68030015, &cbo::LabelWidth, &cbo::setLabelWidth, &asLong),
            member("ListField", 0x68030014, &cbo::ListField, &cbo::setListField, &asString),
            member("RecordSource", 0x68030013, &cbo::RecordSource, &cbo::setRecordSource,
                   &asString),
            method("Refresh", 0x6003001F, &cbo::Refresh),
            member("BoundText", 0x68030012, &cbo::BoundText, &cbo::setBoundText, &asString),
            member("Caption", 0x68030011, &cbo::Caption, &cbo::setCaption, &asString),
            member("Text", 0x68030010, &cbo::Text, &cbo::setText, &asString),
            member("Appearance", 0x6803000F, &cbo::Appearance, &cbo::setAppearance, &asInteger),
            reference("Recordset", 0x6803000E, &cbo::Recordset, &cbo::setRecordset),
            {QStringLiteral("SelectedItem"), 0x6803000D, InvokePropertyGet,
             [](Object &o, InvokeKind, Arguments &) -> vb::Variant {
                 // SelectedItem is returned as the getter gives it, whereas Parent below is
                 // wrapped in a Variant explicitly. Both entries carry only the get flag, so their
                 // handlers need not look at the invoke kind.
                 return self(o).SelectedItem();
             }},
            reference("DataSource", 0x6803000C, &cbo::DataSource, &cbo::setDataSource),
            member("DataField", 0x6803000B, &cbo::DataField, &cbo::setDataField, &asString),
            member("DataMember", 0x6803000A, &cbo::DataMember, &cbo::setDataMember, &asString),
            reference("ListDataSource", 0x68030009, &cbo::ListDataSource, &cbo::setListDataSource),
            member("ListDataMember", 0x68030008, &cbo::ListDataMember, &cbo::setListDataMember,
                   &asString),
            {QStringLiteral("Parent"), 0x68030007, InvokePropertyGet,
             [](Object &o, InvokeKind, Arguments &) -> vb::Variant {
                 return vb::Variant(self(o).Parent());
             }},
            member("Value", DispIdValue, &cbo::Value, &cbo::setValue, &asVariant),
            member("VarType", 0x68030004, &cbo::VarType, &cbo::setVarType, &asLong),
            member("ForeignFormButton", 0x68030003, &cbo::ForeignFormButton,
                   &cbo::setForeignFormButton, &asBoolean),
            member("DisplayValue", 0x68030001, &cbo::DisplayValue, &cbo::setDisplayValue,
                   &asVariant),
            member("Locked", 0x68030000, &cbo::Locked, &cbo::setLocked, &asBoolean),
            method("AboutBox", DispIdAboutBox, &cbo::AboutBox),
        },
        {
            {QStringLiteral("SetToolTips"), 0x60030104, InvokeMethod,
             [](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
                 // The argument goes through CStr, so a caller may also pass a number: 12 arrives
                 // as "12".
                 self(o).SetToolTips(vb::CStr(argument(a, 0)));
                 return {};
             }},
        })};
    // The address stays valid until the program ends, so callers neither own nor free the table.
    return &table;
}

} // namespace CorvaneVm2
