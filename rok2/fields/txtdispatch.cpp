/*
 * Builds the table through which late-bound callers reach a text field's members by name or
 * dispatch id. An entry joins a name, an id, the kinds of call it accepts and a handler, either
 * written out as a lambda or made by the member and method helpers. Handlers receive the object
 * along with the call, so a single table serves all txt instances. Two lists of entries go to
 * withLibraryMembers together, and the result is kept for the life of the program. Value has id 0,
 * which COM treats as the default member.
 */
#include "platform/com/dispatch.h"
#include "platform/forms/extender.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/fields/fieldsupport.h"
#include "rok2/fields/txt.h"

namespace CorvaneVm2 {

const com::DispatchTable *txt::dispatchTable() const {
    using namespace com;
    using namespace fieldsupport;
    // Properties marked with this accept reading and assignment through one handler, which tells
    // the two apart by its InvokeKind.
    const int getLet = InvokePropertyGet | InvokePropertyPut;
    // The cast is not checked, so the handlers must be given txt objects alone. The lambda
    // captures nothing, which lets the handlers keep a copy of it after this function has
    // returned.
    auto self = [](Object &o) -> txt & { return static_cast<txt &>(o); };
    // A local static is built on the first call and reused by later ones, so a handler must not
    // capture this or anything else that belongs to one field.
    static const DispatchTable table{fieldsupport::withLibraryMembers<txt>(
        {
            {QStringLiteral("Appearance"), -520, getLet,
             [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                 // Whatever is not a get falls through to the setter: an InvokePropertyPut skips
                 // this test, has its argument converted and assigns it.
                 if (k == InvokePropertyGet)
                     return self(o).Appearance();
                 // CLng runs before the setter, so an argument it refuses leaves the property as
                 // it was.
                 self(o).setAppearance(vb::CLng(argument(a, 0)));
                 // An assignment has nothing to hand back, so the caller gets a default Variant.
                 return {};
             }},
            {QStringLiteral("BackColor"), -501, getLet,
             [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                 if (k == InvokePropertyGet)
                     return self(o).BackColor();
                 self(o).setBackColor(vb::CLng(argument(a, 0)));
                 return {};
             }},
            {QStringLiteral("ForeColor"), -513, getLet,
             [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                 if (k == InvokePropertyGet)
                     return self(o).ForeColor();
                 self(o).setForeColor(vb::CLng(argument(a, 0)));
                 return {};
             }},
            member("Enabled", 0x68030012, &txt::Enabled, &txt::setEnabled, &asBoolean),
            {QStringLiteral("BackStyle"), -502, getLet,
             [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                 if (k == InvokePropertyGet)
                     return self(o).BackStyle();
                 self(o).setBackStyle(vb::CLng(argument(a, 0)));
                 return {};
             }},
            {QStringLiteral("BorderStyle"), -504, getLet,
             [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                 if (k == InvokePropertyGet)
                     return self(o).BorderStyle();
                 self(o).setBorderStyle(vb::CLng(argument(a, 0)));
                 return {};
             }},
            member("Locked", 0x68030010, &txt::Locked, &txt::setLocked, &asBoolean),
            member("PasswordChar", 0x6803000F, &txt::PasswordChar, &txt::setPasswordChar,
                   &asString),
            member("UseMnemonic", 0x6803000E, &txt::UseMnemonic, &txt::setUseMnemonic, &asBoolean),
            member("Caption", 0x6803000D, &txt::Caption, &txt::setCaption, &asString),
            member("LabelAlign", 0x6803000C, &txt::LabelAlign, &txt::setLabelAlign, &asLong),
            member("LabelWidth", 0x6803000B, &txt::LabelWidth, &txt::setLabelWidth, &asLong),
            member("SelStart", 0x6803000A, &txt::SelStart, &txt::setSelStart, &asLong),
            member("SelLength", 0x68030009, &txt::SelLength, &txt::setSelLength, &asLong),
            member("SelText", 0x68030008, &txt::SelText, &txt::setSelText, &asString),
            member("StandardSize", 0x68030007, &txt::StandardSize, &txt::setStandardSize,
                   &asBoolean),
            member("Text", 0x68030006, &txt::Text, &txt::setText, &asString),
            member("ToolTipText", 0x68030005, &txt::ToolTipText, &txt::setToolTipText, &asString),
            member("WhatsThisHelpID", 0x68030004, &txt::WhatsThisHelpID, &txt::setWhatsThisHelpID,
                   &asLong),
            member("MultiLine", 0x68030003, &txt::MultiLine, &txt::setMultiLine, &asBoolean),
            member("NullAllowed", 0x68030016, &txt::NullAllowed, &txt::setNullAllowed, &asBoolean),
            member("Value", 0, &txt::Value, &txt::LetValue, &asVariant),
            member("VarType", 0x68030001, &txt::VarType, &txt::setVarType, &asLong),
            member("Alignment", 0x68030002, &txt::Alignment, &txt::setAlignment, &asLong),
            {QStringLiteral("Aux"), 0x60030019, InvokeMethod | InvokePropertyGet,
             [self](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
                 // The kind is ignored because a method call and an indexed read mean the same
                 // here; the argument goes on without conversion.
                 return self(o).Aux(argument(a, 0));
             }},
            fontMember<txt>(),
            method("Refresh", 0x60030013, &txt::Refresh),
            method("AboutBox", DispIdAboutBox, &txt::AboutBox),
        },
        {
            member("EntryValue", 0x60030104, &txt::EntryValue, &txt::setEntryValue, &asVariant),
            {QStringLiteral("CanZoom"), 0x60030105, InvokePropertyGet,
             [self](Object &o, InvokeKind, Arguments &) -> vb::Variant {
                 // The entry accepts a get alone, so there is no kind to test and no argument to
                 // read.
                 return self(o).CanZoom();
             }},
        })};
    // The table stays owned by this function; callers must not delete it.
    return &table;
}

} // namespace CorvaneVm2
