// The form view's bound controls: each offers itself to its column through
// the control interface; values go into the controls and come back.

#include "interfaces/rokint20/irokcontrol.h"
#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/forms/extender.h"
#include "platform/forms/form.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/foundation/arrayhelpers.h"
#include "rok2/foundation/baszebgrid.h"

#include <algorithm>

namespace CorvaneVm2 {

QString dvw::ExtenderName() const {
    forms::ExtenderPtr e = Extender();
    return e ? e->Name() : objectName();
}

void dvw::RegisterControl(const com::ObjectPtr &ctl) {
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        auto extender = std::dynamic_pointer_cast<forms::Extender>(ctl);
        com::ObjectPtr object = extender ? extender->object() : ctl;
        auto control = std::dynamic_pointer_cast<RokInterface::IRokControl>(object);
        if (!control)
            return;
        std::int16_t index = -1;
        com::ObjectPtr self = weak_from_this().lock();
        control->Register(self, index);
        if (index < 0)
            return;
        ColumnPtr column = mColumns->Item(std::int32_t(index));
        column->setBoundExtender(ctl);
        column->setBoundControl(control);
    });
    vb::Err().set(before);
}

void dvw::BindFormControls() {
    const vb::ErrInfo before = vb::Err().info();
    std::vector<forms::ExtenderPtr> list;
    if (UserMode()) {
        std::shared_ptr<forms::Form> form;
        vb::resumeNext([&] { form = Extender()->Parent(); });
        if (form) {
            for (const forms::ExtenderPtr &control : form->Controls()) {
                vb::resumeNext([&] {
                    if (!std::dynamic_pointer_cast<RokInterface::IRokControl>(control->object()))
                        return;
                    if (basZebGrid::FindBoundDvw(control, false).get() == this)
                        RegisterControl(control);
                });
            }
        }
        if (mlngFormLayout & 1)
            vb::resumeNext([&] {
                for (const forms::ExtenderPtr &contained : ContainedControls())
                    list.push_back(contained);
            });
        if (mlngFormLayout & 4) {
            for (const ColumnPtr &column : mColumns->NewEnum()) {
                if (column->BoundExtender() || !column->Visible())
                    continue;
                vb::resumeNext([&] {
                    if (CreateAutoControl(column, false))
                        if (auto e =
                                std::dynamic_pointer_cast<forms::Extender>(column->BoundExtender()))
                            list.push_back(e);
                });
            }
        }
        mBoundControls.clear();
        std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
            return a->TabIndex() < b->TabIndex();
        });
        for (const forms::ExtenderPtr &e : list)
            mBoundControls.push_back(e);
    }
    mfControlsBound = true;
    vb::Err().set(before);
    PushControls();
}

void dvw::PushControls() {
    if (!mfControlsBound) {
        BindFormControls();
        return;
    }
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        for (const ColumnPtr &column : mColumns->NewEnum())
            column->PushToControl();
    });
    if (mHostCallback)
        vb::resumeNext([&] { com::callByName(mHostCallback, u"OnPushData", com::InvokeMethod); });
    vb::Err().set(before);
}

void dvw::PullControls() {
    // The first two failures in a row go to the caller silently; from the
    // third on the user is asked.
    auto step = [&](const std::function<void()> &f) {
        for (;;) {
            try {
                f();
                return;
            } catch (const vb::VbError &e) {
                ++mintPullFailures;
                if (mintPullFailures < 3)
                    throw;
                vb::Err().set(e.info());
                const std::int32_t answer = ReportError(QStringLiteral("Saving Controls"));
                if (answer == 4)
                    continue;
                if (answer == 5)
                    return;
                vb::raiseError(e.number());
            }
        }
    };
    if (mHostCallback)
        step([&] { com::callByName(mHostCallback, u"OnPullData", com::InvokeMethod); });
    const int failuresBefore = mintPullFailures;
    if (mrec) {
        std::int32_t position = 0;
        vb::resumeNext([&] { position = vb::CLng(RecordPosition(mrec)); });
        vb::Err().Clear();
        if (position > 0)
            for (const ColumnPtr &column : mColumns->NewEnum())
                step([&] { column->setDirty(true); });
    }
    if (mintPullFailures == failuresBefore)
        mintPullFailures = 0;
}

bool dvw::CreateAutoControl(const ColumnPtr &column, bool replace) {
    const vb::ErrInfo before = vb::Err().info();
    std::shared_ptr<forms::Form> form;
    vb::resumeNext([&] { form = Extender()->Parent(); });
    if (!form) {
        vb::Err().set(before);
        return false;
    }
    int tabIndex = 0;
    if (replace)
        vb::resumeNext([&] {
            auto old = std::dynamic_pointer_cast<forms::Extender>(column->BoundExtender());
            tabIndex = old->TabIndex();
            std::erase(mBoundControls, com::ObjectPtr(old));
            form->Controls().Remove(old->Name());
        });
    const QString kind = column->ForeignDvw()         ? QStringLiteral("cbo")
                         : column->IsCheckBoxColumn() ? QStringLiteral("chk")
                                                      : QStringLiteral("txt");
    forms::ExtenderPtr ctl;
    vb::Err().Clear();
    vb::resumeNext([&] {
        ctl = form->Controls().Add(QStringLiteral("CorvaneVm2.") + kind,
                                   ExtenderName() + QStringLiteral("_Auto_") +
                                       QString::number(column->Index()),
                                   weak_from_this().lock());
    });
    if (vb::Err().Number() != 0 || !ctl) {
        if (vb::Err().Number() == 50153)
            forms::MsgBox(vb::Err().Description(), forms::vbCritical, basZebGrid::ProductName());
        vb::Err().set(before);
        return false;
    }
    vb::resumeNext([&] { ctl->setDataField(column->Name()); });
    if (kind == QLatin1String("txt"))
        vb::resumeNext([&] { ctl->setHeight(315); });
    vb::resumeNext([&] {
        com::callByName(ctl, u"Caption", com::InvokePropertyPut, {vb::Variant(column->Caption())});
    });
    vb::resumeNext([&] { ctl->setVisible(true); });
    column->setHasAutoControl(true);
    RegisterControl(ctl);
    if (replace) {
        vb::resumeNext([&] { ctl->setTabIndex(tabIndex); });
        mBoundControls.push_back(ctl);
    }
    vb::Err().set(before);
    return true;
}

} // namespace CorvaneVm2
