// What the grid keeps between sessions, and its members for late-bound hosts.
#include "tessary/designer/grd/grd.h"
#include "tessary/designer/grd/grd_p.h"

#include "platform/com/dispatch.h"
#include "platform/forms/propertybag.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/general/outsidehelpers.h"

namespace tessary {

namespace {
constexpr std::int32_t defaultBackColor = std::int32_t(0x80000005);
constexpr std::int32_t defaultForeColor = std::int32_t(0x80000008);

vb::Variant stored(vb::Variant array) {
    return Global::ValueUtility().ArrayToStored(array);
}
vb::Variant fromStored(vb::Variant value) {
    return Global::ValueUtility().ArrayFromStored(value);
}
} // namespace

void grd::InitProperties() {
    vb::resumeNext([&] { setCaptionRow(true); });
    vb::resumeNext([&] { setCaptionCol(false); });
}

void grd::WriteProperties(forms::PropertyBag &bag) {
    vb::resumeNext([&] { bag.WriteProperty(u"BackColor"_qs, BackColor(), defaultBackColor); });
    vb::resumeNext([&] { bag.WriteProperty(u"ForeColor"_qs, ForeColor(), defaultForeColor); });
    vb::resumeNext([&] { bag.WriteProperty(u"Enabled"_qs, Enabled(), true); });
    vb::resumeNext([&] { bag.WriteProperty(u"BorderStyle"_qs, BorderStyle(), 1); });
    vb::resumeNext([&] { bag.WriteProperty(u"ColWidths"_qs, stored(ColWidths()), vb::Null); });
    vb::resumeNext([&] { bag.WriteProperty(u"RowWidths"_qs, stored(RowWidths()), vb::Null); });
    vb::resumeNext([&] { bag.WriteProperty(u"Value"_qs, stored(Value(-2, -2)), vb::Null); });
    vb::resumeNext([&] { bag.WriteProperty(u"Rows"_qs, Rows(), 2); });
    vb::resumeNext([&] { bag.WriteProperty(u"Cols"_qs, Cols(), 1); });
    vb::resumeNext([&] { bag.WriteProperty(u"CaptionRow"_qs, CaptionRow(), true); });
    vb::resumeNext([&] { bag.WriteProperty(u"CaptionCol"_qs, CaptionCol(), false); });
}

void grd::ReadProperties(forms::PropertyBag &bag) {
    forms::FlexGrid &g = *d->grid;
    vb::resumeNext(
        [&] { g.setBackColor(vb::CLng(bag.ReadProperty(u"BackColor"_qs, defaultBackColor))); });
    vb::resumeNext(
        [&] { g.setForeColor(vb::CLng(bag.ReadProperty(u"ForeColor"_qs, defaultForeColor))); });
    vb::resumeNext([&] { g.setEnabled(vb::CBool(bag.ReadProperty(u"Enabled"_qs, true))); });
    vb::resumeNext([&] { g.setBorderStyle(vb::CLng(bag.ReadProperty(u"BorderStyle"_qs, 1))); });
    vb::resumeNext([&] { setCaptionRow(vb::CBool(bag.ReadProperty(u"CaptionRow"_qs, true))); });
    vb::resumeNext([&] { setCaptionCol(vb::CBool(bag.ReadProperty(u"CaptionCol"_qs, false))); });
    vb::resumeNext([&] { setRows(vb::CLng(bag.ReadProperty(u"Rows"_qs, 2))); });
    vb::resumeNext([&] { setCols(vb::CLng(bag.ReadProperty(u"Cols"_qs, 1))); });
    vb::resumeNext([&] { setColWidths(fromStored(bag.ReadProperty(u"ColWidths"_qs, vb::Null))); });
    vb::resumeNext([&] { setRowWidths(fromStored(bag.ReadProperty(u"RowWidths"_qs, vb::Null))); });
    vb::resumeNext([&] {
        const vb::Variant value = fromStored(bag.ReadProperty(u"Value"_qs, vb::Null));
        if (value.isArray())
            setValue(value);
    });
}

const com::DispatchTable *grd::dispatchTable() const {
    using namespace com;
    auto self = [](Object &o) -> grd & { return static_cast<grd &>(o); };
    auto index = [](const Arguments &a, std::size_t i) {
        const vb::Variant v = optionalArgument(a, i, std::int32_t(-1));
        return v.isMissing() ? std::int32_t(-1) : vb::CLng(v);
    };
    const int getLet = InvokePropertyGet | InvokePropertyPut;
    static const DispatchTable table{
        {u"Value"_qs, DispIdValue, getLet,
         [self, index](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             if (k == InvokePropertyGet)
                 return self(o).Value(index(a, 0), index(a, 1));
             // The new value comes last, after the optional indexes.
             const vb::Variant value = a.empty() ? vb::Variant() : a.back();
             const std::size_t n = a.size();
             self(o).setValue(value, n > 1 ? vb::CLng(a[0]) : -1, n > 2 ? vb::CLng(a[1]) : -1);
             return {};
         }},
        {u"Text"_qs, 1, getLet,
         [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             if (k == InvokePropertyGet)
                 return self(o).Text(vb::CLng(argument(a, 0)), vb::CLng(argument(a, 1)));
             self(o).setText(vb::CLng(argument(a, 0)), vb::CLng(argument(a, 1)),
                             vb::CStr(argument(a, 2)));
             return {};
         }},
        {u"Rows"_qs, 2, getLet,
         [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             if (k == InvokePropertyGet)
                 return self(o).Rows();
             self(o).setRows(vb::CLng(argument(a, 0)));
             return {};
         }},
        {u"Cols"_qs, 3, getLet,
         [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             if (k == InvokePropertyGet)
                 return self(o).Cols();
             self(o).setCols(vb::CLng(argument(a, 0)));
             return {};
         }},
        {u"Row"_qs, 4, getLet,
         [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             if (k == InvokePropertyGet)
                 return self(o).Row();
             self(o).setRow(vb::CLng(argument(a, 0)));
             return {};
         }},
        {u"col"_qs, 5, getLet,
         [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             if (k == InvokePropertyGet)
                 return self(o).col();
             self(o).setCol(vb::CLng(argument(a, 0)));
             return {};
         }},
        {u"VarType"_qs, 6, getLet,
         [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             if (k == InvokePropertyGet)
                 return self(o).VarType(vb::CLng(argument(a, 0)));
             self(o).setVarType(vb::CLng(argument(a, 0)), vb::CLng(argument(a, 1)));
             return {};
         }},
        {u"NullAllowed"_qs, 7, getLet,
         [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             if (k == InvokePropertyGet)
                 return self(o).NullAllowed(vb::CLng(argument(a, 0)));
             self(o).setNullAllowed(vb::CLng(argument(a, 0)), vb::CBool(argument(a, 1)));
             return {};
         }},
        {u"ReadOnly"_qs, 8, getLet,
         [self](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             if (k == InvokePropertyGet)
                 return self(o).ReadOnly(vb::CLng(argument(a, 0)));
             self(o).setReadOnly(vb::CLng(argument(a, 0)), vb::CBool(argument(a, 1)));
             return {};
         }},
        {u"DeleteRow"_qs, 9, InvokeMethod,
         [self](Object &o, InvokeKind, Arguments &) -> vb::Variant {
             self(o).DeleteRow();
             return {};
         }},
        {u"AppendRow"_qs, 10, InvokeMethod,
         [self](Object &o, InvokeKind, Arguments &) -> vb::Variant {
             self(o).AppendRow();
             return {};
         }},
        {u"InsertRow"_qs, 11, InvokeMethod,
         [self](Object &o, InvokeKind, Arguments &) -> vb::Variant {
             self(o).InsertRow();
             return {};
         }},
    };
    return &table;
}

} // namespace tessary
