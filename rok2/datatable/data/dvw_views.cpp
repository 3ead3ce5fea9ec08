// The two views of the data table and the switch between them.

#include "platform/ado/recordset.h"
#include "platform/forms/extender.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/toolbar.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/fields/txt.h"
#include "rok2/foundation/tbt.h"

#include <QApplication>
#include <QFrame>
#include <QScrollBar>

namespace CorvaneVm2 {

// Switches the data table between its grid and its form, and lays out the form's controls. Once
// the view is applied in user mode, the Grid tool button tells which view is current; before that,
// and while designing, mlngView does. A switch starts with the buttons already set, so one that
// fails has to set them back. Entering the form pushes values into its controls, and leaving it
// pulls them back before the grid is shown. FlowLayout sizes the form and its scroll bar, and
// FormScrolled places the form according to that bar.
std::int32_t dvw::CurrentView() const {
    return ToolButtonValue(QStringLiteral("Grid")) == 1 ? GridView : FormView;
}

std::int32_t dvw::View() const {
    // The buttons are asked only once the view is applied. If reading them fails, the result is 0,
    // and the caller's Err is put back so that reading this property doesn't disturb it.
    if (UserMode() && mfViewApplied) {
        std::int32_t view = 0;
        const vb::ErrInfo before = vb::Err().info();
        vb::resumeNext([&] { view = CurrentView(); });
        vb::Err().set(before);
        return view;
    }
    return mlngView;
}

void dvw::setView(std::int32_t view) {
    // Views are bits tested against the mask of allowed ones, so 0 or a view outside the mask
    // raises error 5 before anything changes.
    if (!(view & mlngViewsAllowed))
        vb::raiseError(5);
    if (UserMode()) {
        // Before the view is applied, the value is only remembered; no button or window is
        // touched.
        if (mfViewApplied)
            ShowView(view);
        else
            mlngView = view;
        return;
    }
    mlngView = view;
    // While designing, the icons mark which view will be shown at startup. A tool bar failure is
    // dropped, so the property change is still reported.
    vb::resumeNext([&] {
        ToolBar()
            .Buttons()
            .Item(vb::Variant(QStringLiteral("Form")))
            ->setImage(view == FormView ? QStringLiteral("FormAtStartup") : QStringLiteral("Form"));
        ToolBar()
            .Buttons()
            .Item(vb::Variant(QStringLiteral("Grid")))
            ->setImage(view == FormView ? QStringLiteral("Grid") : QStringLiteral("GridAtStartup"));
    });
    vb::Err().Clear();
    PropertyChanged(QStringLiteral("ModeAtStartup"));
}

// The buttons are set before the switch because CurrentView, and with it FlowLayout, reads them
// while the switch runs.
void dvw::ShowView(std::int32_t view) {
    if (view == FormView) {
        SetToolButtonValue(QStringLiteral("Form"), 1);
        SetToolButtonValue(QStringLiteral("Grid"), 0);
        SwitchToFormView();
    } else {
        SetToolButtonValue(QStringLiteral("Grid"), 1);
        SetToolButtonValue(QStringLiteral("Form"), 0);
        SwitchToGridView();
    }
}

void dvw::SwitchToFormView() {
    auto pressGrid = [&] {
        SetToolButtonValue(QStringLiteral("Grid"), 1);
        SetToolButtonValue(QStringLiteral("Form"), 0);
    };
    if (!UserMode()) {
        fgd1->hide();
        cmdRsMark->show();
        MoveContainedOutOfSight(false);
        vb::Err().Clear();
        return;
    }
    mlngView = FormView; // the scroll bar's range follows the form view
    // Cleared here so that the check further down sees only errors from the steps in between.
    vb::Err().Clear();
    vb::resumeNext([&] { setRecordCount(RecordCount()); });
    vb::resumeNext([&] {
        mfScrollByCode = true;
        vsc->setValue(vb::CLng(RecordPosition(mrec)));
    });
    // Reset outside the guarded block, so a failing RecordPosition can't leave the flag set.
    mfScrollByCode = false;
    vb::resumeNext([&] { SwitchCellEditor(false); });
    if (vb::Err().Number() != 0 && !mrec) {
        // Nothing bound: the form view shows empty controls.
        vb::Err().Clear();
    }
    // Nothing has been hidden yet, so restoring the buttons and mlngView is enough to stay in the
    // grid.
    if (vb::Err().Number() != 0) {
        QApplication::beep();
        pressGrid();
        mlngView = GridView;
        vb::Err().Clear();
        return;
    }
    if (!m_formViewShown)
        mfControlsBound = false; // the first showing makes the form view's controls
    vb::resumeNext([&] { PushControls(); });
    fgd1->hide();
    cmdRsMark->show();
    for (const forms::ExtenderPtr &contained : ContainedControls())
        vb::resumeNext([&] { contained->setVisible(fgd1->isEnabled()); });
    if (mlngFormLayout & 1) {
        picForm->show();
        vb::resumeNext([&] { layoutConstituents(); });
    }
    vb::resumeNext([&] {
        if (mActiveColumn)
            if (auto e = std::dynamic_pointer_cast<forms::Extender>(mActiveColumn->BoundExtender()))
                e->SetFocus();
    });
    vb::resumeNext([&] { Site().setTabStop(false); });
    vb::Err().Clear();
}

void dvw::SwitchToGridView() {
    vb::resumeNext([&] { Site().setTabStop(true); });
    if (!UserMode()) {
        MoveContainedOutOfSight(true);
        cmdRsMark->hide();
        fgd1->show();
        vsc->show();
        vb::Err().Clear();
        return;
    }
    // A failed tab stop change above must not be taken for a failure of PullControls.
    vb::Err().Clear();
    // The controls' values are taken over while the form is still showing and mlngView is
    // unchanged, so a failure can simply return.
    vb::resumeNext([&] { PullControls(); });
    if (vb::Err().Number() != 0) {
        // The form view stays, and so do the values in its controls.
        QApplication::beep();
        SetToolButtonValue(QStringLiteral("Form"), 1);
        SetToolButtonValue(QStringLiteral("Grid"), 0);
        vb::Err().Clear();
        return;
    }
    mlngView = GridView;
    // The tool bar's clicks leave the keyboard in the cell's editor again.
    if (tbr1)
        tbr1->setFocusProxy(mEditor.get());
    cmdRsMark->hide();
    picForm->hide();
    hsc->hide();
    vb::resumeNext([&] {
        GotoCurrentRow();
        const std::int16_t row = CurrentGridRow();
        // Row 0 or below, or a row past m_visibleLines - 1, means the current record has no usable
        // line, so the grid is refilled. The row is then read again to find the top: record 57 in
        // row 4 gives 57 - 4 + 1 = 54.
        if (row > m_visibleLines - 1 || row < 1) {
            FillGrid(true);
            mlngTopPosition = vb::CLng(RecordPosition(mrec)) - CurrentGridRow() + 1;
        }
    });
    vb::resumeNext([&] { vsc->setValue(mlngTopPosition); });
    vb::resumeNext([&] {
        std::int16_t row = mintCurrentGridRow;
        PaintGridRow(row);
    });
    fgd1->show();
    vsc->show();
    vb::resumeNext([&] { fgd1->setFocus(); });
    for (const forms::ExtenderPtr &contained : ContainedControls())
        vb::resumeNext([&] { contained->setVisible(false); });
    vb::resumeNext([&] { SwitchCellEditor(true); });
    vb::resumeNext([&] { setRecordCount(RecordCount()); });
    vb::Err().Clear();
}

void dvw::MoveContainedOutOfSight(bool out) {
    // While designed, the form view's controls stay on the control but stand
    // 10000 twips to the left in the grid view, where the designer cannot
    // select them by accident.
    constexpr double offset = 10000;
    for (const forms::ExtenderPtr &contained : ContainedControls()) {
        vb::resumeNext([&] {
            const double left = contained->Left();
            if (out) {
                // Only controls not yet moved are shifted, so a repeated call does no harm: 1200
                // becomes -8800 and then stays there.
                if (left >= 0)
                    contained->setLeft(left - offset);
                return;
            }
            if (left > 0)
                return;
            double moved = left + offset;
            // -8800 comes back to 1200. A result left of the edge or beyond the control's width
            // becomes 0, as with -12000, which would give -2000.
            if (moved < 0 || moved > ScaleWidth())
                moved = 0;
            contained->setLeft(moved);
        });
    }
}

namespace {

// The form view's scroll bar runs from 0 down to a negative maximum; the
// widget's range is its mirror image.
double scrollValue(const QScrollBar &bar) {
    return -double(bar.value());
}

} // namespace

void dvw::FormScrolled() {
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        // The form starts right of the record mark and moves left as the bar advances: a mark 300
        // twips wide and a bar value of 500 give -200.
        const double left = forms::pixelsToTwipsX(cmdRsMark->width()) + scrollValue(*hsc);
        picForm->move(picMain->frameWidth() + forms::twipsToPixelsX(left), picMain->frameWidth());
    });
    vb::Err().set(before);
}

void dvw::FlowLayout(float width, float height) {
    if (!UserMode() || !(mlngFormLayout & 1) || CurrentView() != FormView)
        return;
    const vb::ErrInfo before = vb::Err().info();
    constexpr float gap = 30;
    constexpr float checkBoxHeight = 315;
    const float barHeight = float(forms::pixelsToTwipsY(hsc->sizeHint().height()));
    const float available = height - (hsc->isHidden() ? 0 : barHeight);
    float top = gap, left = gap, right = 0;
    for (const com::ObjectPtr &ctl : mBoundControls) {
        vb::resumeNext([&] {
            auto e = std::dynamic_pointer_cast<forms::Extender>(ctl);
            if (!e)
                vb::raiseError(91);
            // With bit 2 the controls are stacked in columns; without it they stay where they are
            // and only the right edge is measured.
            if (mlngFormLayout & 2) {
                const com::ObjectPtr object = e->object();
                const float controlHeight = object && object->typeName() == QLatin1String("chk")
                                                ? checkBoxHeight
                                                : float(e->Height());
                // With 1000 available and controls 300 high, tops fall at 30, 360 and 690. The
                // fourth would reach 1320, so it starts a new column, one gap right of the widest
                // control so far.
                if (top + controlHeight >= available) {
                    left = right + gap;
                    top = gap;
                    right = left;
                }
                e->Move(left, top);
                top += controlHeight + gap;
            }
            right = std::max(right, float(e->Left() + e->Width()));
        });
        // Showing the bar makes this test false in the nested call, so the layout repeats only
        // once. isHidden is used because it tells the bar's own state even while a parent isn't
        // visible.
        if (hsc->isHidden() && right > width) {
            // The scroll bar takes its height off the area: lay out again.
            hsc->show();
            // Stays in force through the nested call, which places the form by calling
            // FormScrolled directly.
            const QSignalBlocker quiet(hsc);
            hsc->setValue(0);
            vb::Err().set(before);
            FlowLayout(width, height);
            return;
        }
    }
    right += gap;
    if (!hsc->isHidden() && right < width)
        hsc->hide();
    const int frame = picMain->frameWidth();
    const double markWidth = forms::pixelsToTwipsX(cmdRsMark->width());
    // Worked out again because the bar may just have been hidden, which gives its height back to
    // the form.
    const float areaHeight = height - (hsc->isHidden() ? 0 : barHeight);
    picForm->resize(forms::twipsToPixelsX(right), forms::twipsToPixelsY(areaHeight));
    hsc->setGeometry(frame + forms::twipsToPixelsX(markWidth),
                     frame + forms::twipsToPixelsY(areaHeight), forms::twipsToPixelsX(width),
                     hsc->sizeHint().height());
    if (!hsc->isHidden()) {
        vb::resumeNext([&] {
            // Negative when the form is wider than the area: width 5000 and right 8000 give -3000,
            // set on the widget as a maximum of 3000.
            const std::int16_t maximum = vb::CInt(vb::Variant(double(width) - double(right)));
            hsc->setMaximum(-maximum);
        });
        vb::resumeNext([&] { hsc->setPageStep(vb::CInt(vb::Variant(double(right)))); });
        FormScrolled();
    } else {
        picForm->move(frame + forms::twipsToPixelsX(markWidth), frame);
    }
    vb::Err().set(before);
}

} // namespace CorvaneVm2
