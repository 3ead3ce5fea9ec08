// The grid's members as late-bound callers reach them. Indexed properties
// take their indexes first; a put takes the new value after them.
#include "platform/com/dispatch.h"
#include "platform/forms/flexgrid.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

namespace forms {

namespace {

using com::Arguments;
using com::DispatchMember;
using com::InvokeKind;
using vb::Variant;

// The cast is unchecked, so the object must really be a FlexGrid; that holds for calls made
// through the table FlexGrid::dispatchTable hands out. It must stay a static_cast between the two
// class types: com::Object is FlexGrid's second base, and the cast moves the address from that
// base back to the start of the grid.
FlexGrid &gridOf(com::Object &object) {
    return static_cast<FlexGrid &>(object);
}

// Reads the argument at a zero-based position as a 32-bit whole number. Indexes, enum values,
// sizes and colours alike come in through here, so they share one conversion and whatever errors
// it raises.
std::int32_t longArg(const Arguments &args, std::size_t index) {
    return vb::CLng(com::argument(args, index));
}

// Entry for a property without an index. Passing nullptr for put makes it read-only, as MouseRow
// and MouseCol do. The accessors are captured as member pointers rather than bound to a grid,
// because one entry serves each grid that is passed in.
DispatchMember longProperty(const char *name, com::DispId id, int (FlexGrid::*get)() const,
                            void (FlexGrid::*put)(int)) {
    // The kinds are bit flags. With a null put only the get flag remains, and that flag is what
    // keeps a put away from the lambda, which calls put without testing it again.
    const int kinds = com::InvokePropertyGet | (put ? com::InvokePropertyPut : 0);
    return {QString::fromLatin1(name), id, kinds,
            [get, put](com::Object &o, InvokeKind kind, Arguments &a) -> Variant {
                FlexGrid &grid = gridOf(o);
                // Whatever is not a get is handled as a put, so the lambda relies on being invoked
                // only with the kinds listed in its entry.
                if (kind == com::InvokePropertyGet)
                    return std::int32_t((grid.*get)());
                (grid.*put)(longArg(a, 0));
                // A put has no result, so the caller receives a default-constructed Variant.
                return {};
            }};
}

// Like longProperty, but put is used without a null test, so both accessors are required. Colours
// travel as signed 32-bit values: the system colour &H80000005 arrives as -2147483643 and is
// handed to the setter with its bits intact.
DispatchMember colorProperty(const char *name, com::DispId id,
                             std::int32_t (FlexGrid::*get)() const,
                             void (FlexGrid::*put)(std::int32_t)) {
    return {QString::fromLatin1(name), id, com::InvokePropertyGet | com::InvokePropertyPut,
            [get, put](com::Object &o, InvokeKind kind, Arguments &a) -> Variant {
                FlexGrid &grid = gridOf(o);
                if (kind == com::InvokePropertyGet)
                    return (grid.*get)();
                (grid.*put)(longArg(a, 0));
                return {};
            }};
}

// Separate from longProperty so that a get hands the Variant a bool instead of a number, and a put
// converts with CBool instead of CLng. Both accessors are required here too.
DispatchMember boolProperty(const char *name, com::DispId id, bool (FlexGrid::*get)() const,
                            void (FlexGrid::*put)(bool)) {
    return {QString::fromLatin1(name), id, com::InvokePropertyGet | com::InvokePropertyPut,
            [get, put](com::Object &o, InvokeKind kind, Arguments &a) -> Variant {
                FlexGrid &grid = gridOf(o);
                if (kind == com::InvokePropertyGet)
                    return (grid.*get)();
                (grid.*put)(vb::CBool(com::argument(a, 0)));
                return {};
            }};
}

// A property of one row or column: get (index), put (index, value).
template <class Value>
DispatchMember indexedProperty(const char *name, com::DispId id, Value (FlexGrid::*get)(int) const,
                               void (FlexGrid::*put)(int, Value)) {
    return {QString::fromLatin1(name), id, com::InvokePropertyGet | com::InvokePropertyPut,
            [get, put](com::Object &o, InvokeKind kind, Arguments &a) -> Variant {
                FlexGrid &grid = gridOf(o);
                // Get and put both need the index, so it is converted before the branch, and an
                // index that cannot be converted fails before the new value is looked at. Its
                // range is not tested here, which lets -1, meaning all columns or rows for the
                // sizes, reach the setter.
                const int index = longArg(a, 0);
                if (kind == com::InvokePropertyGet)
                    return Variant((grid.*get)(index));
                // The new value sits at position 1, behind the index: for ColWidth(2) = 1500 the
                // arguments are 2 and 1500, giving setColWidth(2, 1500). The conversion is picked
                // at compile time from Value; MergeCol takes the bool branch, the other indexed
                // properties the number branch.
                if constexpr (std::is_same_v<Value, bool>)
                    (grid.*put)(index, vb::CBool(com::argument(a, 1)));
                else
                    (grid.*put)(index, longArg(a, 1));
                return {};
            }};
}

// Read-only entry for the current cell's place and size. These getters are not const because
// reading them may scroll the grid, so they do not fit longProperty, which takes const getters.
DispatchMember cellGeometry(const char *name, com::DispId id, int (FlexGrid::*get)()) {
    return {QString::fromLatin1(name), id, com::InvokePropertyGet,
            [get](com::Object &o, InvokeKind, Arguments &) -> Variant {
                return std::int32_t((gridOf(o).*get)());
            }};
}

// Wraps a callable as a method entry. The body is copied into the lambda, so it lives as long as
// the entry does; it receives the grid already cast and picks its own arguments.
DispatchMember method(const char *name, com::DispId id,
                      std::function<Variant(FlexGrid &, Arguments &)> body) {
    return {QString::fromLatin1(name), id, com::InvokeMethod,
            [body](com::Object &o, InvokeKind, Arguments &a) { return body(gridOf(o), a); }};
}

} // namespace

const com::DispatchTable *FlexGrid::dispatchTable() const {
    // Built on the first call and then shared by all grids, so no entry may hold the state of a
    // particular grid. Each id must be unique, since it identifies the member to callers: 1 to 59
    // are taken, and Text has DispIdValue instead.
    static const com::DispatchTable table{
        longProperty("Rows", 1, &FlexGrid::Rows, &FlexGrid::setRows),
        longProperty("Cols", 2, &FlexGrid::Cols, &FlexGrid::setCols),
        longProperty("FixedRows", 3, &FlexGrid::FixedRows, &FlexGrid::setFixedRows),
        longProperty("FixedCols", 4, &FlexGrid::FixedCols, &FlexGrid::setFixedCols),
        {QStringLiteral("TextMatrix"), 5, com::InvokePropertyGet | com::InvokePropertyPut,
         [](com::Object &o, InvokeKind kind, Arguments &a) -> Variant {
             // Written out because the shared helpers handle one index at most. A put carries
             // three arguments: TextMatrix(2, 1) = "x" arrives as 2, 1, "x", so the text is at
             // position 2.
             FlexGrid &grid = gridOf(o);
             const int row = longArg(a, 0);
             const int col = longArg(a, 1);
             if (kind == com::InvokePropertyGet)
                 return grid.TextMatrix(row, col);
             grid.setTextMatrix(row, col, vb::CStr(com::argument(a, 2)));
             return {};
         }},
        {QStringLiteral("Text"), com::DispIdValue, com::InvokePropertyGet | com::InvokePropertyPut,
         [](com::Object &o, InvokeKind kind, Arguments &a) -> Variant {
             // DispIdValue marks the default member in COM, so a late-bound caller that names the
             // grid without a member reaches this entry.
             FlexGrid &grid = gridOf(o);
             if (kind == com::InvokePropertyGet)
                 return grid.Text();
             grid.setText(vb::CStr(com::argument(a, 0)));
             return {};
         }},
        longProperty("Row", 6, &FlexGrid::Row, &FlexGrid::setRow),
        longProperty("Col", 7, &FlexGrid::Col, &FlexGrid::setCol),
        longProperty("RowSel", 8, &FlexGrid::RowSel, &FlexGrid::setRowSel),
        longProperty("ColSel", 9, &FlexGrid::ColSel, &FlexGrid::setColSel),
        longProperty("TopRow", 10, &FlexGrid::TopRow, &FlexGrid::setTopRow),
        longProperty("LeftCol", 11, &FlexGrid::LeftCol, &FlexGrid::setLeftCol),
        longProperty("MouseRow", 12, &FlexGrid::MouseRow, nullptr),
        longProperty("MouseCol", 13, &FlexGrid::MouseCol, nullptr),
        indexedProperty<int>("ColWidth", 14, &FlexGrid::ColWidth, &FlexGrid::setColWidth),
        indexedProperty<int>("RowHeight", 15, &FlexGrid::RowHeight, &FlexGrid::setRowHeight),
        indexedProperty<int>("ColAlignment", 16, &FlexGrid::ColAlignment,
                             &FlexGrid::setColAlignment),
        indexedProperty<int>("FixedAlignment", 17, &FlexGrid::FixedAlignment,
                             &FlexGrid::setFixedAlignment),
        indexedProperty<std::int32_t>("ColData", 18, &FlexGrid::ColData, &FlexGrid::setColData),
        indexedProperty<std::int32_t>("RowData", 19, &FlexGrid::RowData, &FlexGrid::setRowData),
        indexedProperty<bool>("MergeCol", 20, &FlexGrid::MergeCol, &FlexGrid::setMergeCol),
        {QStringLiteral("RowIsVisible"), 21, com::InvokePropertyGet,
         [](com::Object &o, InvokeKind, Arguments &a) -> Variant {
             // Takes an index but has no setter, whereas indexedProperty registers a put for each
             // of its entries; hence the hand-written get, here and for ColIsVisible.
             return gridOf(o).RowIsVisible(longArg(a, 0));
         }},
        {QStringLiteral("ColIsVisible"), 22, com::InvokePropertyGet,
         [](com::Object &o, InvokeKind, Arguments &a) -> Variant {
             return gridOf(o).ColIsVisible(longArg(a, 0));
         }},
        longProperty("FillStyle", 23, &FlexGrid::FillStyle, &FlexGrid::setFillStyle),
        colorProperty("CellBackColor", 24, &FlexGrid::CellBackColor, &FlexGrid::setCellBackColor),
        colorProperty("CellForeColor", 25, &FlexGrid::CellForeColor, &FlexGrid::setCellForeColor),
        boolProperty("CellFontBold", 26, &FlexGrid::CellFontBold, &FlexGrid::setCellFontBold),
        boolProperty("CellFontItalic", 27, &FlexGrid::CellFontItalic, &FlexGrid::setCellFontItalic),
        boolProperty("CellFontUnderline", 28, &FlexGrid::CellFontUnderline,
                     &FlexGrid::setCellFontUnderline),
        boolProperty("CellFontStrikeThrough", 29, &FlexGrid::CellFontStrikeThrough,
                     &FlexGrid::setCellFontStrikeThrough),
        longProperty("CellAlignment", 30, &FlexGrid::CellAlignment, &FlexGrid::setCellAlignment),
        {QStringLiteral("CellPicture"), 31,
         com::InvokePropertyGet | com::InvokePropertyPut | com::InvokePropertyPutRef,
         [](com::Object &o, InvokeKind kind, Arguments &a) -> Variant {
             FlexGrid &grid = gridOf(o);
             if (kind == com::InvokePropertyGet) {
                 // A cell without a picture yields a Variant made from nullptr, which is distinct
                 // from the default Variant a put returns.
                 if (StdPicturePtr picture = grid.CellPicture())
                     return picture;
                 return nullptr;
             }
             const Variant &value = com::argument(a, 0);
             // Error 13 is Visual Basic's type mismatch. A plain value such as a number or a
             // string is refused here, before it is asked for an object. Put and PutRef both come
             // this way, so assignment with or without Set is treated alike.
             if (!value.isObject())
                 vb::raiseError(13);
             StdPicturePtr picture = value.objectAs<StdPicture>();
             // A null pointer can mean two things here: the caller passed Nothing, or an object
             // that is not a StdPicture. Only the second is an error; Nothing goes on to
             // setCellPicture as a null pointer.
             if (!value.isNothing() && !picture)
                 vb::raiseError(13);
             grid.setCellPicture(picture);
             return {};
         }},
        longProperty("CellPictureAlignment", 32, &FlexGrid::CellPictureAlignment,
                     &FlexGrid::setCellPictureAlignment),
        cellGeometry("CellLeft", 33, &FlexGrid::CellLeft),
        cellGeometry("CellTop", 34, &FlexGrid::CellTop),
        cellGeometry("CellWidth", 35, &FlexGrid::CellWidth),
        cellGeometry("CellHeight", 36, &FlexGrid::CellHeight),
        colorProperty("BackColor", 37, &FlexGrid::BackColor, &FlexGrid::setBackColor),
        colorProperty("ForeColor", 38, &FlexGrid::ForeColor, &FlexGrid::setForeColor),
        colorProperty("BackColorFixed", 39, &FlexGrid::BackColorFixed,
                      &FlexGrid::setBackColorFixed),
        colorProperty("ForeColorFixed", 40, &FlexGrid::ForeColorFixed,
                      &FlexGrid::setForeColorFixed),
        colorProperty("BackColorSel", 41, &FlexGrid::BackColorSel, &FlexGrid::setBackColorSel),
        colorProperty("ForeColorSel", 42, &FlexGrid::ForeColorSel, &FlexGrid::setForeColorSel),
        colorProperty("BackColorBkg", 43, &FlexGrid::BackColorBkg, &FlexGrid::setBackColorBkg),
        colorProperty("GridColor", 44, &FlexGrid::GridColor, &FlexGrid::setGridColor),
        colorProperty("GridColorFixed", 45, &FlexGrid::GridColorFixed,
                      &FlexGrid::setGridColorFixed),
        longProperty("GridLines", 46, &FlexGrid::GridLines, &FlexGrid::setGridLines),
        longProperty("ScrollBars", 47, &FlexGrid::ScrollBars, &FlexGrid::setScrollBars),
        longProperty("SelectionMode", 48, &FlexGrid::SelectionMode, &FlexGrid::setSelectionMode),
        longProperty("HighLight", 49, &FlexGrid::HighLight, &FlexGrid::setHighLight),
        longProperty("FocusRect", 50, &FlexGrid::FocusRect, &FlexGrid::setFocusRect),
        longProperty("AllowUserResizing", 51, &FlexGrid::AllowUserResizing,
                     &FlexGrid::setAllowUserResizing),
        longProperty("MergeCells", 52, &FlexGrid::MergeCells, &FlexGrid::setMergeCells),
        longProperty("BorderStyle", 53, &FlexGrid::BorderStyle, &FlexGrid::setBorderStyle),
        boolProperty("Redraw", 54, &FlexGrid::Redraw, &FlexGrid::setRedraw),
        boolProperty("Enabled", 55, &FlexGrid::Enabled, &FlexGrid::setEnabled),
        method("AddItem", 56,
               [](FlexGrid &grid, Arguments &a) -> Variant {
                   // The index is optional, and being left out must stay distinct from 0: a
                   // missing index becomes nullopt and the row goes at the end, while 0 asks for a
                   // place before row 0.
                   const Variant index = com::optionalArgument(a, 1);
                   // C++ does not fix the order in which the text and the index are converted, so
                   // when both are bad, either error may come first.
                   grid.AddItem(vb::CStr(com::argument(a, 0)),
                                index.isMissing() ? std::nullopt
                                                  : std::optional<int>(vb::CLng(index)));
                   return {};
               }),
        method("RemoveItem", 57,
               [](FlexGrid &grid, Arguments &a) -> Variant {
                   // Unlike in AddItem, the index has no default; it is passed on as given, and
                   // RemoveItem itself refuses a row that cannot go.
                   grid.RemoveItem(longArg(a, 0));
                   return {};
               }),
        method("Clear", 58,
               [](FlexGrid &grid, Arguments &) -> Variant {
                   grid.Clear();
                   return {};
               }),
        method("Refresh", 59,
               [](FlexGrid &grid, Arguments &) -> Variant {
                   grid.Refresh();
                   return {};
               }),
    };
    // The table is static, so the pointer stays valid after the call and is the same for each
    // grid; callers must not delete it.
    return &table;
}

} // namespace forms
