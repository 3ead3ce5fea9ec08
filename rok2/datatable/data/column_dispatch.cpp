// The late-bound members of a column, by their member ids.

#include "platform/ado/field.h"
#include "platform/com/dispatch.h"
#include "platform/com/stddataformat.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/dvw.h"

namespace CorvaneVm2 {

namespace {

using namespace com;

// The cast is unchecked, so the table below must be used with an Object that really is a Column.
// Column::dispatchTable() hands it out for its own kind, which keeps that rule.
Column &self(Object &o) {
    return static_cast<Column &>(o);
}

// Builds the table entry of a text property from two member pointers. A null set leaves
// InvokePropertyPut out of the flags, which is how Name becomes read-only for late-bound callers.
DispatchMember textProperty(const char *name, DispId id, QString (Column::*get)() const,
                            void (Column::*set)(const QString &)) {
    return {QString::fromLatin1(name), id, InvokePropertyGet | (set ? InvokePropertyPut : 0),
            [get, set](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                // What is not a get is taken as a put, so an entry's flags must name no further
                // kinds. With a null set the flags declare the get alone, and the line that calls
                // the setter must not be reached.
                if (k == InvokePropertyGet)
                    return (self(o).*get)();
                (self(o).*set)(vb::CStr(argument(a, 0)));
                return {};
            }};
}

} // namespace

const DispatchTable *Column::dispatchTable() const {
    // Built at the first call and then shared by every column. The handlers therefore get their
    // column as an argument and must not capture one.
    static const DispatchTable table{
        textProperty("Name", 0x68030017, &Column::Name, nullptr),
        {QStringLiteral("Visible"), 0x68030016, InvokePropertyGet | InvokePropertyPut,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             if (k == InvokePropertyGet)
                 return self(o).Visible();
             // Late-bound callers may pass a value of another type. The conversion turns a number
             // such as -1 into True before the typed setter sees it.
             self(o).setVisible(vb::CBool(argument(a, 0)));
             return {};
         }},
        {QStringLiteral("Width"), 0x68030015, InvokePropertyGet | InvokePropertyPut,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             if (k == InvokePropertyGet)
                 return self(o).Width();
             // This goes through setWidth, the setter for a width somebody asked for, and not
             // through fitWidth, which is for widths the data table chose itself.
             self(o).setWidth(vb::CLng(argument(a, 0)));
             return {};
         }},
        textProperty("FieldName", 0x68030014, &Column::FieldName, &Column::setFieldName),
        textProperty("DisplayFieldName", 0x68030013, &Column::DisplayFieldName,
                     &Column::setDisplayFieldName),
        {QStringLiteral("Index"), 0x68030011, InvokePropertyGet,
         [](Object &o, InvokeKind, Arguments &) -> vb::Variant { return self(o).Index(); }},
        textProperty("Caption", 0x68030010, &Column::Caption, &Column::setCaption),
        {QStringLiteral("dvw"), 0x6803000F, InvokePropertyGet,
         [](Object &o, InvokeKind, Arguments &) -> vb::Variant {
             // Owner() is a raw pointer. Locking the weak pointer gives the Variant a share in the
             // table, so a late-bound caller can hold it; a column with no owner answers with a
             // null object.
             dvw *owner = self(o).Owner();
             return owner ? vb::Variant(owner->weak_from_this().lock()) : vb::Variant(nullptr);
         }},
        textProperty("ForeignFormName", 0x6803000D, &Column::ForeignFormName,
                     &Column::setForeignFormName),
        textProperty("ForeignDvwName", 0x6803000C, &Column::ForeignDvwName,
                     &Column::setForeignDvwName),
        textProperty("ForeignFieldName", 0x6803000B, &Column::ForeignFieldName,
                     &Column::setForeignFieldName),
        textProperty("ForeignDisplayFieldName", 0x6803000A, &Column::ForeignDisplayFieldName,
                     &Column::setForeignDisplayFieldName),
        {QStringLiteral("ReadOnly"), 0x68030009, InvokePropertyGet | InvokePropertyPut,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             if (k == InvokePropertyGet)
                 return self(o).ReadOnly();
             self(o).setReadOnly(vb::CBool(argument(a, 0)));
             return {};
         }},
        {QStringLiteral("Field"), 0x68030008, InvokePropertyGet,
         [](Object &o, InvokeKind, Arguments &) -> vb::Variant {
             // This is the value field (kind 0) of the bound recordset, not the one of the
             // navigation clone. An unbound column gives a null object here instead of an error.
             return vb::Variant(self(o).Field());
         }},
        {QStringLiteral("DisplayField"), 0x68030007, InvokePropertyGet,
         [](Object &o, InvokeKind, Arguments &) -> vb::Variant {
             return vb::Variant(self(o).DisplayField());
         }},
        {QStringLiteral("DisplayValue"), 0x68030006, InvokePropertyGet | InvokePropertyPut,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             if (k == InvokePropertyGet)
                 return self(o).DisplayValue();
             // The argument goes in unconverted, as a display value may be of any type. The setter
             // named here may look up a key and write to the field, while SetDisplayValue, which
             // differs by its first letter, just stores.
             self(o).setDisplayValue(argument(a, 0));
             return {};
         }},
        {QStringLiteral("Value"), DispIdValue, InvokePropertyGet | InvokePropertyPut,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             // DispIdValue marks the default member, so late-bound code that uses a column without
             // naming a member gets its Value.
             if (k == InvokePropertyGet)
                 return self(o).Value();
             // Passed on unconverted because setValue also takes an array that registers a
             // control, and a conversion would lose it.
             self(o).setValue(argument(a, 0));
             return {};
         }},
        {QStringLiteral("ShowForeignForm"), 0x60030018, InvokeMethod,
         [](Object &o, InvokeKind, Arguments &) -> vb::Variant {
             self(o).ShowForeignForm();
             return {};
         }},
        {QStringLiteral("Dirty"), 0x68030001, InvokePropertyGet | InvokePropertyPut,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             if (k == InvokePropertyGet)
                 return self(o).Dirty();
             // Dirty is no stored flag: putting True takes over what the bound control holds, and
             // putting False writes the original value back.
             self(o).setDirty(vb::CBool(argument(a, 0)));
             return {};
         }},
        {QStringLiteral("Aux"), 0x60030024, InvokeMethod,
         [](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             // A call without the argument passes an empty Variant in its place. Aux ignores what
             // it gets and answers Empty.
             return self(o).Aux(optionalArgument(a, 0, vb::Variant()));
         }},
        {QStringLiteral("DataFormat"), 0x6803001B, InvokePropertyGet | InvokePropertyPutRef,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             if (k == InvokePropertyGet)
                 return vb::Variant(self(o).DataFormat());
             // The format is an object, so it is put by reference (InvokePropertyPutRef) and the
             // column shares it with the caller instead of copying its settings.
             self(o).setDataFormat(argument(a, 0).objectAs<com::StdDataFormat>());
             return {};
         }},
        {QStringLiteral("ToolTipText"), 0x68030019, InvokePropertyGet | InvokePropertyPut,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             // The getter is not const, so it does not fit the pointer type textProperty takes,
             // and this entry is written out by hand.
             if (k == InvokePropertyGet)
                 return self(o).ToolTipText();
             self(o).setToolTipText(vb::CStr(argument(a, 0)));
             return {};
         }},
    };
    // The pointer is to the static table and stays valid for all columns; the caller must not free
    // it.
    return &table;
}

} // namespace CorvaneVm2
