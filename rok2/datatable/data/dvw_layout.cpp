// Layout and behaviour properties: the active column, cell resizing, the
// distances kept to the parent's right and bottom edges and the parent's
// design size.

#include "platform/com/dispatch.h"
#include "platform/forms/extender.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/forms/toolbar.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"

namespace CorvaneVm2 {

namespace {

// Reads a parent property by name, late bound, as a double. ParentForm() hands back null instead
// of raising, so a missing parent first surfaces here, as error 91.
double parentValue(const com::ObjectPtr &parent, const char16_t *name) {
    if (!parent)
        vb::raiseError(91);
    return vb::CDbl(com::callByName(parent, QStringView(name), com::InvokePropertyGet));
}

forms::Extender &extenderOf(const dvw &table) {
    forms::ExtenderPtr extender = table.Extender();
    if (!extender)
        vb::raiseError(91);
    return *extender;
}

} // namespace

// Null means there is no extender or no container: the error that extenderOf() raises is
// swallowed, and the caller's Err state is put back.
com::ObjectPtr dvw::ParentForm() const {
    com::ObjectPtr parent;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] { parent = extenderOf(*this).Container(); });
    vb::Err().set(before);
    return parent;
}

void dvw::setActiveColumn(const ColumnPtr &column) {
    if (!column)
        vb::raiseError(91);
    SetActiveColumn(QString(), column->Index());
}

// Takes only an empty text; any other raises error 5. A negative column carries a second meaning:
// the real column less 10000, to be made active without moving the focus.
void dvw::SetActiveColumn(const QString &text, std::int16_t column) {
    if (!text.isEmpty())
        vb::raiseError(5);
    const vb::ErrInfo before = vb::Err().info();
    bool focus = true;
    if (column < 0) {
        // For example, -9997 selects column 3 and leaves the focus where it is.
        column = std::int16_t(column + 10000);
        focus = false;
    }
    // With no current grid row only the number is kept. Otherwise the grid moves first, so if it
    // refuses the column, mintGridCol keeps its old value and the lookup below still agrees with
    // the grid.
    if (mintCurrentGridRow == -1)
        mintGridCol = column;
    else
        vb::resumeNext([&] {
            fgd1->setCol(column);
            mintGridCol = column;
        });
    vb::resumeNext([&] { mActiveColumn = mColumns->Item(std::int32_t(mintGridCol)); });
    // A click on the tool bar leaves the keyboard in the field's box, as it
    // leaves it in the grid's cell: Undo then acts on what the box holds.
    if (mlngView == FormView && tbr1)
        vb::resumeNext([&] {
            const auto extender =
                mActiveColumn
                    ? std::dynamic_pointer_cast<forms::Extender>(mActiveColumn->BoundExtender())
                    : nullptr;
            if (extender && extender->widget())
                tbr1->setFocusProxy(extender->widget());
        });
    if (mlngView == FormView && focus)
        vb::resumeNext([&] {
            // This leaves only the lambda; Err is still restored below.
            if (!mActiveColumn)
                return;
            auto extender =
                std::dynamic_pointer_cast<forms::Extender>(mActiveColumn->BoundExtender());
            if (extender && extender->widget() && !extender->widget()->hasFocus())
                extender->widget()->setFocus();
        });
    vb::Err().set(before);
}

// Calls come in pairs, hold then release, and do not nest: a second hold overwrites the saved
// column. The flag drops only after the grid has scrolled back, so whatever runs during that
// scroll still sees the column as held.
void dvw::KeepLeftCol(bool hold) {
    if (hold) {
        m_heldLeftCol = std::int16_t(fgd1->LeftCol());
        mfLeftColHeld = true;
    } else {
        fgd1->setLeftCol(m_heldLeftCol);
        mfLeftColHeld = false;
    }
}

void dvw::setAllowCellResizing(std::int32_t axes) {
    mlngAllowCellResizing = axes;
    if (UserMode())
        fgd1->setAllowUserResizing(axes);
}

// Only records the axes; paintEvent() applies the kept distances at its next run.
void dvw::setAutoResize(std::int32_t axes) {
    mlngAutoResize = axes;
    PropertyChanged(QStringLiteral("AutoResize"));
}

// On a kept axis this is the stored distance, not the measured one, so setRight(Right()) makes the
// width follow the parent. With 700 stored and Left at 300, a parent 10000 wide gives a width of
// 9000.
float dvw::Right() const {
    if (mlngAutoResize & Horizontal)
        return msngRight;
    const forms::Extender &e = extenderOf(*this);
    return float(parentValue(ParentForm(), u"ScaleWidth") - e.Left() - e.Width());
}

void dvw::setRight(float right) {
    // Stored before the check: a parent too narrow raises error 380 and leaves the width alone,
    // but the distance is remembered.
    msngRight = right;
    forms::Extender &e = extenderOf(*this);
    const double width = parentValue(ParentForm(), u"ScaleWidth") - right - e.Left();
    if (width < 0)
        vb::raiseError(380);
    e.setWidth(width);
    PropertyChanged(QStringLiteral("Width"));
    PropertyChanged(QStringLiteral("Right"));
}

float dvw::Bottom() const {
    if (mlngAutoResize & Vertical)
        return msngBottom;
    const forms::Extender &e = extenderOf(*this);
    return float(parentValue(ParentForm(), u"ScaleHeight") - e.Top() - e.Height());
}

void dvw::setBottom(float bottom) {
    msngBottom = bottom;
    forms::Extender &e = extenderOf(*this);
    const double height = parentValue(ParentForm(), u"ScaleHeight") - bottom - e.Top();
    if (height < 0)
        vb::raiseError(380);
    e.setHeight(height);
    // Laid out directly, so the parts do not depend on a resize event, which an unchanged height
    // would not bring.
    layoutConstituents();
    PropertyChanged(QStringLiteral("Height"));
    PropertyChanged(QStringLiteral("Bottom"));
}

// An empty stored size means that axis is not kept. The parent must be a form only when an axis is
// kept; otherwise even a null parent passes.
std::int32_t dvw::SizeParent(bool fSizeNow) {
    const std::int32_t axes =
        (mvarParentWidth.isEmpty() ? 0 : Horizontal) + (mvarParentHeight.isEmpty() ? 0 : Vertical);
    if (fSizeNow) {
        const com::ObjectPtr parent = ParentForm();
        if (!std::dynamic_pointer_cast<forms::Form>(parent) && (axes != 0))
            vb::raiseError(13);
        if (!mvarParentWidth.isEmpty())
            com::callByName(parent, u"Width", com::InvokePropertyPut, {mvarParentWidth});
        if (!mvarParentHeight.isEmpty())
            com::callByName(parent, u"Height", com::InvokePropertyPut, {mvarParentHeight});
    }
    return axes;
}

// Captures the parent's size as it is now, for SizeParent(true) to put back later. A cleared axis
// is emptied without reading the parent.
void dvw::setSizeParent(std::int32_t axes) {
    const com::ObjectPtr parent = ParentForm();
    mvarParentWidth =
        (axes & Horizontal) ? vb::Variant(float(parentValue(parent, u"Width"))) : vb::Variant();
    mvarParentHeight =
        (axes & Vertical) ? vb::Variant(float(parentValue(parent, u"Height"))) : vb::Variant();
    PropertyChanged(QStringLiteral("SizeParent"));
}

} // namespace CorvaneVm2
