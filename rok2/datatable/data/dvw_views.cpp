// The two views of the data table and the switch between them.

#include "platform/ado/recordset.h"
#include "platform/forms/extender.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/toolbar.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/foundation/tbt.h"

#include <QApplication>
#include <QScrollBar>

namespace CorvaneVm2 {

std::int32_t dvw::CurrentView() const {
    return ToolButtonValue(QStringLiteral("Grid")) == 1 ? GridView : FormView;
}

std::int32_t dvw::View() const {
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
    if (!(view & mlngViewsAllowed))
        vb::raiseError(5);
    if (UserMode()) {
        if (mfViewApplied)
            ShowView(view);
        else
            mlngView = view;
        return;
    }
    mlngView = view;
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
        return;
    }
    mlngView = FormView; // the scroll bar's range follows the form view
    vb::Err().Clear();
    vb::resumeNext([&] { setRecordCount(RecordCount()); });
    vb::resumeNext([&] {
        mfScrollByCode = true;
        vsc->setValue(vb::CLng(RecordPosition(mrec)));
    });
    mfScrollByCode = false;
    vb::resumeNext([&] { SwitchCellEditor(false); });
    if (vb::Err().Number() != 0 && !mrec) {
        // Nothing bound: the form view shows empty controls.
        vb::Err().Clear();
    }
    if (vb::Err().Number() != 0) {
        QApplication::beep();
        pressGrid();
        mlngView = GridView;
        vb::Err().Clear();
        return;
    }
    vb::resumeNext([&] { PushControls(); });
    fgd1->hide();
    cmdRsMark->show();
    for (const forms::ExtenderPtr &contained : ContainedControls())
        vb::resumeNext([&] { contained->setVisible(fgd1->isEnabled()); });
    vb::resumeNext([&] {
        if (mActiveColumn)
            if (auto e = std::dynamic_pointer_cast<forms::Extender>(mActiveColumn->BoundExtender()))
                e->SetFocus();
    });
    vb::resumeNext([&] { Extender()->setTabStop(false); });
    vb::Err().Clear();
}

void dvw::SwitchToGridView() {
    vb::resumeNext([&] { Extender()->setTabStop(true); });
    if (!UserMode()) {
        cmdRsMark->hide();
        fgd1->show();
        vsc->show();
        vb::Err().Clear();
        return;
    }
    vb::Err().Clear();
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
    cmdRsMark->hide();
    vb::resumeNext([&] {
        GotoCurrentRow();
        const std::int16_t row = CurrentGridRow();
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

} // namespace CorvaneVm2
