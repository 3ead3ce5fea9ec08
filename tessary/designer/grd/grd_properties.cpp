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
// Saves the grid's properties to a property bag, restores them from it, and answers calls made by
// member name. WriteProperties and ReadProperties are mirror images that share names and defaults,
// and arrays pass through stored on the way out and fromStored on the way back. Each property is
// handled in its own resumeNext block, so that one that fails does not stop those after it.
// Late-bound calls go through the table of dispatchTable, whose handlers unpack the arguments,
// convert them and call the matching grd member.
constexpr std::int32_t defaultBackColor = std::int32_t(0x80000005);
// The literal has its top bit set and so is unsigned; the cast turns it into the negative 32-bit
// number -2147483640.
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

// The last argument is the property's default and must stay equal to the one ReadProperties gives
// for the same name: a value left out of the bag for being the default would otherwise come back
// changed.
void grd::WriteProperties(forms::PropertyBag &bag) {
    vb::resumeNext([&] { bag.WriteProperty(u"BackColor"_qs, BackColor(), defaultBackColor); });
    vb::resumeNext([&] { bag.WriteProperty(u"ForeColor"_qs, ForeColor(), defaultForeColor); });
    vb::resumeNext([&] { bag.WriteProperty(u"Enabled"_qs, Enabled(), true); });
    // The default is the container's font and not a fixed one, and both fonts are compared in the
    // text form that ReadProperties hands to fromString.
    vb::resumeNext(
        [&] { bag.WriteProperty(u"Font"_qs, Font().toString(), Ambient().Font().toString()); });
    vb::resumeNext([&] { bag.WriteProperty(u"BorderStyle"_qs, BorderStyle(), 1); });
    vb::resumeNext([&] { bag.WriteProperty(u"ColWidths"_qs, stored(ColWidths()), vb::Null); });
    vb::resumeNext([&] { bag.WriteProperty(u"RowWidths"_qs, stored(RowWidths()), vb::Null); });
    vb::resumeNext([&] { bag.WriteProperty(u"Value"_qs, stored(Value(-2, -2)), vb::Null); });
    vb::resumeNext([&] { bag.WriteProperty(u"Rows"_qs, Rows(), 2); });
    vb::resumeNext([&] { bag.WriteProperty(u"Cols"_qs, Cols(), 1); });
    vb::resumeNext([&] { bag.WriteProperty(u"CaptionRow"_qs, CaptionRow(), true); });
    vb::resumeNext([&] { bag.WriteProperty(u"CaptionCol"_qs, CaptionCol(), false); });
}

// The order counts from the captions on: they decide the row and column offsets (0 with a caption,
// 1 without), Rows and Cols then give the grid its size, and the widths and cell values come last
// because they need that size.
void grd::ReadProperties(forms::PropertyBag &bag) {
    forms::FlexGrid &g = *d->grid;
    vb::resumeNext(
        [&] { g.setBackColor(vb::CLng(bag.ReadProperty(u"BackColor"_qs, defaultBackColor))); });
    vb::resumeNext(
        [&] { g.setForeColor(vb::CLng(bag.ReadProperty(u"ForeColor"_qs, defaultForeColor))); });
    vb::resumeNext([&] { g.setEnabled(vb::CBool(bag.ReadProperty(u"Enabled"_qs, true))); });
    vb::resumeNext([&] {
        const QFont ambient = Ambient().Font();
        QFont font = ambient;
        // Text that does not describe a font makes fromString return false, and the grid then
        // takes the container's font.
        if (!font.fromString(vb::CStr(bag.ReadProperty(u"Font"_qs, ambient.toString()))))
            font = ambient;
        g.setFont(font);
    });
    vb::resumeNext([&] { g.setBorderStyle(vb::CLng(bag.ReadProperty(u"BorderStyle"_qs, 1))); });
    vb::resumeNext([&] { setCaptionRow(vb::CBool(bag.ReadProperty(u"CaptionRow"_qs, true))); });
    vb::resumeNext([&] { setCaptionCol(vb::CBool(bag.ReadProperty(u"CaptionCol"_qs, false))); });
    vb::resumeNext([&] { setRows(vb::CLng(bag.ReadProperty(u"Rows"_qs, 2))); });
    vb::resumeNext([&] { setCols(vb::CLng(bag.ReadProperty(u"Cols"_qs, 1))); });
    vb::resumeNext([&] { setColWidths(fromStored(bag.ReadProperty(u"ColWidths"_qs, vb::Null))); });
    vb::resumeNext([&] { setRowWidths(fromStored(bag.ReadProperty(u"RowWidths"_qs, vb::Null))); });
    vb::resumeNext([&] {
        const vb::Variant value = fromStored(bag.ReadProperty(u"Value"_qs, vb::Null));
        // A bag without cell values gives Null, which is no array, and the cells are left as they
        // are.
        if (value.isArray())
            setValue(value);
    });
}

namespace {

using com::Arguments;
using com::InvokeKind;
using com::Object;
constexpr int getLet = com::InvokePropertyGet | com::InvokePropertyPut;

// The cast is not checked at run time: it relies on the handlers being reached through the table
// of grd::dispatchTable, where o is a grd.
grd &self(Object &o) {
    return static_cast<grd &>(o);
}

// A property of the whole grid, read and written as a 32-bit number.
com::DispatchMember count(const char16_t *name, com::DispId id, std::int32_t (grd::*get)() const,
                          void (grd::*set)(std::int32_t)) {
    return {QString::fromUtf16(name), id, getLet,
            [get, set](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                if (k == com::InvokePropertyGet)
                    return (self(o).*get)();
                (self(o).*set)(vb::CLng(com::argument(a, 0)));
                return {};
            }};
}

// A per-column setting: the column first, the new value after it.
template <class T, class S = T>
com::DispatchMember perColumn(const char16_t *name, com::DispId id,
                              T (grd::*get)(std::int32_t) const, void (grd::*set)(std::int32_t, S),
                              T (*convert)(const vb::Variant &)) {
    // The PutRef flag admits assignment by Set, which DataFormat needs because its value is an
    // object.
    return {QString::fromUtf16(name), id, getLet | com::InvokePropertyPutRef,
            [get, set, convert](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                // For VarType(3) = 2 the arguments are 3 and 2: the column is converted first, and
                // a get stops there without looking for a value.
                const std::int32_t col = vb::CLng(com::argument(a, 0));
                if (k == com::InvokePropertyGet)
                    return (self(o).*get)(col);
                (self(o).*set)(col, convert(com::argument(a, 1)));
                return {};
            }};
}

com::DispatchMember method(const char16_t *name, com::DispId id, void (grd::*call)()) {
    return {QString::fromUtf16(name), id, com::InvokeMethod,
            [call](Object &o, InvokeKind, Arguments &) -> vb::Variant {
                (self(o).*call)();
                return {};
            }};
}

std::int32_t toLong(const vb::Variant &v) {
    return vb::CLng(v);
}
bool toBool(const vb::Variant &v) {
    return vb::CBool(v);
}
std::int16_t toInteger(const vb::Variant &v) {
    return vb::CInt(v);
}
// Anything but an object becomes a null pointer and raises no error.
com::ObjectPtr toObject(const vb::Variant &v) {
    return v.isObject() ? v.object() : com::ObjectPtr();
}

} // namespace

// The table is static, built on the first call and shared by the grids; its handlers therefore get
// their grid as the argument o and capture no this.
const com::DispatchTable *grd::dispatchTable() const {
    using namespace com;
    // An index left out, at the end or as a missing argument, becomes -1, the same number the put
    // of Value passes for it.
    auto index = [](const Arguments &a, std::size_t i) {
        const vb::Variant v = optionalArgument(a, i, std::int32_t(-1));
        return v.isMissing() ? std::int32_t(-1) : vb::CLng(v);
    };
    static const DispatchTable table{
        {u"Value"_qs, DispIdValue, getLet,
         [index](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             if (k == InvokePropertyGet)
                 return self(o).Value(index(a, 0), index(a, 1));
             // The new value comes last, after the optional indexes.
             const vb::Variant value = a.empty() ? vb::Variant() : a.back();
             // The count includes the new value: Value = x gives n = 1 and both indexes -1,
             // Value(2) = x gives n = 2 and row 2, and Value(2, 3) = x gives n = 3 and both
             // indexes.
             const std::size_t n = a.size();
             self(o).setValue(value, n > 1 ? vb::CLng(a[0]) : -1, n > 2 ? vb::CLng(a[1]) : -1);
             return {};
         }},
        {u"Text"_qs, 1, getLet,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             if (k == InvokePropertyGet)
                 return self(o).Text(vb::CLng(argument(a, 0)), vb::CLng(argument(a, 1)));
             self(o).setText(vb::CLng(argument(a, 0)), vb::CLng(argument(a, 1)),
                             vb::CStr(argument(a, 2)));
             return {};
         }},
        count(u"Rows", 2, &grd::Rows, &grd::setRows),
        count(u"Cols", 3, &grd::Cols, &grd::setCols),
        count(u"Row", 4, &grd::Row, &grd::setRow),
        count(u"col", 5, &grd::col, &grd::setCol),
        perColumn<std::int32_t>(u"VarType", 6, &grd::VarType, &grd::setVarType, &toLong),
        perColumn<bool>(u"NullAllowed", 7, &grd::NullAllowed, &grd::setNullAllowed, &toBool),
        perColumn<bool>(u"ReadOnly", 8, &grd::ReadOnly, &grd::setReadOnly, &toBool),
        perColumn<std::int16_t>(u"ColAlignment", 14, &grd::ColAlignment, &grd::setColAlignment,
                                &toInteger),
        perColumn<com::ObjectPtr, const com::ObjectPtr &>(u"DataFormat", 15, &grd::DataFormat,
                                                          &grd::setDataFormat, &toObject),
        method(u"DeleteRow", 9, &grd::DeleteRow),
        method(u"AppendRow", 10, &grd::AppendRow),
        method(u"InsertRow", 11, &grd::InsertRow),
        method(u"Clear", 12, &grd::Clear),
        method(u"Refresh", 13, &grd::Refresh),
    };
    return &table;
}

} // namespace tessary
