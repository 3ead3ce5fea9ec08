#include "platform/com/dispatch.h"
#include "platform/forms/extender.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/fields/fieldsupport.h"
#include "rok2/fields/txt.h"

namespace CorvaneVm2 {

const com::DispatchTable *txt::dispatchTable() const {
    using namespace com;
    const int getLet = InvokePropertyGet | InvokePropertyPut;
    auto self = [](Object &o) -> txt & { return static_cast<txt &>(o); };
    static const DispatchTable table{fieldsupport::withLibraryMembers<txt>(
        {
            {QStringLiteral("Appearance"), -520, getLet,
             [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                 if (k == InvokePropertyGet)
                     return self(o).Appearance();
                 self(o).setAppearance(vb::CLng(argument(a, 0)));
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
            {QStringLiteral("Enabled"), 0x68030012, getLet,
             [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                 if (k == InvokePropertyGet)
                     return self(o).Enabled();
                 self(o).setEnabled(vb::CBool(argument(a, 0)));
                 return {};
             }},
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
            {QStringLiteral("Locked"), 0x68030010, getLet,
             [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                 if (k == InvokePropertyGet)
                     return self(o).Locked();
                 self(o).setLocked(vb::CBool(argument(a, 0)));
                 return {};
             }},
            {QStringLiteral("PasswordChar"), 0x6803000F, getLet,
             [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                 if (k == InvokePropertyGet)
                     return self(o).PasswordChar();
                 self(o).setPasswordChar(vb::CStr(argument(a, 0)));
                 return {};
             }},
            {QStringLiteral("UseMnemonic"), 0x6803000E, getLet,
             [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                 if (k == InvokePropertyGet)
                     return self(o).UseMnemonic();
                 self(o).setUseMnemonic(vb::CBool(argument(a, 0)));
                 return {};
             }},
            {QStringLiteral("Caption"), 0x6803000D, getLet,
             [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                 if (k == InvokePropertyGet)
                     return self(o).Caption();
                 self(o).setCaption(vb::CStr(argument(a, 0)));
                 return {};
             }},
            {QStringLiteral("LabelAlign"), 0x6803000C, getLet,
             [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                 if (k == InvokePropertyGet)
                     return self(o).LabelAlign();
                 self(o).setLabelAlign(vb::CLng(argument(a, 0)));
                 return {};
             }},
            {QStringLiteral("LabelWidth"), 0x6803000B, getLet,
             [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                 if (k == InvokePropertyGet)
                     return self(o).LabelWidth();
                 self(o).setLabelWidth(vb::CLng(argument(a, 0)));
                 return {};
             }},
            {QStringLiteral("SelStart"), 0x6803000A, getLet,
             [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                 if (k == InvokePropertyGet)
                     return self(o).SelStart();
                 self(o).setSelStart(vb::CLng(argument(a, 0)));
                 return {};
             }},
            {QStringLiteral("SelLength"), 0x68030009, getLet,
             [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                 if (k == InvokePropertyGet)
                     return self(o).SelLength();
                 self(o).setSelLength(vb::CLng(argument(a, 0)));
                 return {};
             }},
            {QStringLiteral("SelText"), 0x68030008, getLet,
             [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                 if (k == InvokePropertyGet)
                     return self(o).SelText();
                 self(o).setSelText(vb::CStr(argument(a, 0)));
                 return {};
             }},
            {QStringLiteral("StandardSize"), 0x68030007, getLet,
             [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                 if (k == InvokePropertyGet)
                     return self(o).StandardSize();
                 self(o).setStandardSize(vb::CBool(argument(a, 0)));
                 return {};
             }},
            {QStringLiteral("Text"), 0x68030006, getLet,
             [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                 if (k == InvokePropertyGet)
                     return self(o).Text();
                 self(o).setText(vb::CStr(argument(a, 0)));
                 return {};
             }},
            {QStringLiteral("ToolTipText"), 0x68030005, getLet,
             [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                 if (k == InvokePropertyGet)
                     return self(o).ToolTipText();
                 self(o).setToolTipText(vb::CStr(argument(a, 0)));
                 return {};
             }},
            {QStringLiteral("WhatsThisHelpID"), 0x68030004, getLet,
             [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                 if (k == InvokePropertyGet)
                     return self(o).WhatsThisHelpID();
                 self(o).setWhatsThisHelpID(vb::CLng(argument(a, 0)));
                 return {};
             }},
            {QStringLiteral("MultiLine"), 0x68030003, getLet,
             [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                 if (k == InvokePropertyGet)
                     return self(o).MultiLine();
                 self(o).setMultiLine(vb::CBool(argument(a, 0)));
                 return {};
             }},
            {QStringLiteral("NullAllowed"), 0x68030016, getLet,
             [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                 if (k == InvokePropertyGet)
                     return self(o).NullAllowed();
                 self(o).setNullAllowed(vb::CBool(argument(a, 0)));
                 return {};
             }},
            {QStringLiteral("Value"), 0, getLet,
             [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                 if (k == InvokePropertyGet)
                     return self(o).Value();
                 self(o).LetValue(argument(a, 0));
                 return {};
             }},
            {QStringLiteral("VarType"), 0x68030001, getLet,
             [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                 if (k == InvokePropertyGet)
                     return self(o).VarType();
                 self(o).setVarType(vb::CLng(argument(a, 0)));
                 return {};
             }},
            {QStringLiteral("Alignment"), 0x68030002, getLet,
             [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                 if (k == InvokePropertyGet)
                     return self(o).Alignment();
                 self(o).setAlignment(vb::CLng(argument(a, 0)));
                 return {};
             }},
            {QStringLiteral("Aux"), 0x60030019, InvokeMethod | InvokePropertyGet,
             [self](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
                 return self(o).Aux(argument(a, 0));
             }},
            // A font travels late bound as its description text.
            {QStringLiteral("Font"), -512, getLet | InvokePropertyPutRef,
             [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                 if (k == InvokePropertyGet)
                     return self(o).Font().toString();
                 QFont font;
                 if (!font.fromString(vb::CStr(argument(a, 0))))
                     vb::raiseError(380);
                 self(o).setFont(font);
                 return {};
             }},
            {QStringLiteral("Refresh"), 0x60030013, InvokeMethod,
             [self](Object &o, InvokeKind, Arguments &) -> vb::Variant {
                 self(o).Refresh();
                 return {};
             }},
            {QStringLiteral("AboutBox"), DispIdAboutBox, InvokeMethod,
             [self](Object &o, InvokeKind, Arguments &) -> vb::Variant {
                 self(o).AboutBox();
                 return {};
             }},
        },
        {
            {QStringLiteral("EntryValue"), 0x60030104, getLet,
             [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                 if (k == InvokePropertyGet)
                     return self(o).EntryValue();
                 self(o).setEntryValue(argument(a, 0));
                 return {};
             }},
            {QStringLiteral("CanZoom"), 0x60030105, InvokePropertyGet,
             [self](Object &o, InvokeKind, Arguments &) -> vb::Variant {
                 return self(o).CanZoom();
             }},
        })};
    return &table;
}

} // namespace CorvaneVm2
