// The record-number box: it follows the record scroll bar's thumb while it
// is dragged, and takes the focus (scroll bar focus or Ctrl+G) so that the
// user can type a record number and go there.

#include "platform/ado/recordset.h"
#include "platform/forms/extender.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/datatable/view/frmvscpos.h"
#include "rok2/foundation/bassubclassing.h"
#include "rok2/foundation/windowhandle.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>

namespace CorvaneVm2 {

namespace {

frmVscPos *box(const QPointer<QWidget> &form) {
    return static_cast<frmVscPos *>(form.data());
}

} // namespace

bool dvw::IsActiveControl() const {
    bool active = false;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        const std::shared_ptr<forms::Form> form = Site().Parent();
        if (!form) {
            active = mfHasFocus;
            return;
        }
        const forms::ExtenderPtr current = form->ActiveControl();
        active = current && current->widget() == this;
    });
    vb::Err().set(before);
    return active;
}

void dvw::ShowRecordNumberBox() {
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        if (mfrmVscPos)
            return;
        auto *form = new frmVscPos();
        form->Done.connect([this, form] {
            bool accepted = form->Accepted;
            vb::resumeNext([&] { GotoRecordNumber(accepted); });
            vb::Err().Clear();
        });
        mfrmVscPos = form;
    });
    frmVscPos *form = box(mfrmVscPos);
    if (!form) {
        vb::Err().set(before);
        return;
    }
    form->Accepted = false;
    // While the thumb is dragged its place is not yet the bar's value.
    const std::int32_t value = vsc->sliderPosition();
    vb::resumeNext([&] {
        const double top = forms::pixelsToTwipsY(vsc->y()) + 300 +
                           (forms::pixelsToTwipsY(vsc->height()) - 600) * double(value) /
                               (double(vsc->maximum()) + vsc->pageStep());
        const double left =
            forms::pixelsToTwipsX(vsc->x()) - forms::pixelsToTwipsX(form->width()) - 40;
        form->move(forms::twipsToPixelsX(left), forms::twipsToPixelsY(top));
    });
    vb::resumeNext([&] {
        if (value < vsc->maximum())
            form->setValue(vb::Variant(value));
        else if (mfGridAtEnd)
            form->setValue(vb::Variant(QString::number(value) + QStringLiteral(" - ") +
                                       vb::CStr(RecordCount())));
        else
            form->setValue(vb::Variant(QString::number(value) + QStringLiteral(" - End")));
    });
    vb::resumeNext(
        [&] { rok2::basSubclassing::SetParentWindow(rok2::hwndOf(form), HostHandle()); });
    vb::resumeNext([&] {
        form->show();
        form->raise();
    });
    vb::Err().set(before);
}

void dvw::GotoRecordNumber(bool &fMove) {
    // A record of the grid whose window is not read yet: the box closes, and
    // the window goes there once the records are read (readRowsFirst).
    if (fMove && mfrmVscPos && CurrentView() == GridView) {
        std::int32_t n = 0;
        const vb::ErrInfo before = vb::Err().info();
        const bool number = vb::resumeNext([&] {
            const vb::Variant typed = box(mfrmVscPos)->Value();
            n = typed.isEmpty() ? 0 : vb::CLng(typed);
        });
        vb::Err().set(before);
        const QPointer<dvw> self(this);
        if (number && n >= vsc->minimum() && n <= vsc->maximum() &&
            readRowsFirst(n, std::max<std::int32_t>(m_visibleLines, 1) + 1,
                          [self, n] {
                              if (!self)
                                  return;
                              vb::resumeNext([&] { self->vsc->setValue(n); });
                              self->GotoWindowRecord(n);
                              vb::resumeNext([&] { self->SwitchCellEditor(true); });
                          },
                          {})) {
            bool closeOnly = false;
            GotoRecordNumber(closeOnly);
            return;
        }
    }
    // The record typed, which becomes the current one.
    std::int32_t target = 0;
    // A number that cannot be taken ends here with the box still open.
    if (fMove && mfrmVscPos) {
        const vb::Variant typed = box(mfrmVscPos)->Value();
        const std::int32_t n = typed.isEmpty() ? 0 : vb::CLng(typed);
        target = std::max(n, std::int32_t(vsc->minimum()));
        if (n < vsc->minimum()) {
            vsc->setValue(vsc->minimum());
            QApplication::beep();
        } else if (n > vsc->maximum()) {
            // Look ahead a page beyond the number, so that the range grows
            // to the records that are there.
            const vb::Variant kept = mrecNav->Bookmark();
            vb::resumeNext([&] { mrecNav->setAbsolutePosition(n + vsc->pageStep()); });
            vb::Err().Clear();
            if (mrecNav->EOF_())
                mrecNav->MoveLast();
            const std::int32_t reached = vb::CLng(RecordPosition(mrecNav));
            if (reached > vb::CLng(RecordCount()))
                setRecordCount(vb::Variant(reached));
            mrecNav->setBookmark(kept);
            vsc->setValue(n > vsc->maximum() ? vsc->maximum() : n);
        } else {
            vsc->setValue(n);
        }
    }
    mfScrollPassFocus = false;
    // Asked before the box goes, which may hold the focus inside the control.
    const bool active = IsActiveControl();
    if (frmVscPos *form = box(mfrmVscPos)) {
        mfrmVscPos = nullptr;
        // Unloaded (unhooked and hidden) before it is detached: the focus it
        // loses must not come back as another Escape, and detached while
        // shown it would stand as a window of its own for a moment.
        form->Unload();
        vb::resumeNext([&] { rok2::basSubclassing::SetParentWindow(rok2::hwndOf(form), 0); });
    }
    if (active) {
        // The control takes the focus back, as its grid when that shows.
        QWidget *focus = QApplication::focusWidget();
        if (!focus || focus == this || !focus->isVisible() || !isAncestorOf(focus))
            fgd1->isVisible() ? fgd1->setFocus() : setFocus();
        if (CurrentView() == GridView) {
            if (target > 0)
                GotoWindowRecord(target);
            vb::resumeNext([&] { SwitchCellEditor(true); });
        }
        vb::Err().Clear();
    } else if (target > 0 && CurrentView() == GridView) {
        GotoWindowRecord(target);
    }
}

void dvw::RecordScrollFocus() {
    const vb::ErrInfo before = vb::Err().info();
    if (mfScrollPassFocus) {
        bool fMove = false;
        vb::resumeNext([&] { GotoRecordNumber(fMove); });
        // The focus goes back to where it came from.
        auto origin = std::dynamic_pointer_cast<forms::Extender>(mPrevFocusControl.lock());
        vb::resumeNext([&] {
            if (CurrentView() == FormView) {
                if (origin)
                    origin->SetFocus();
            } else if (CellEditorActive()) {
                if (origin)
                    origin->SetFocus();
            } else {
                fgd1->setFocus();
            }
        });
    } else {
        vb::resumeNext([&] { ShowRecordNumberBox(); });
        vb::resumeNext([&] {
            frmVscPos *form = box(mfrmVscPos);
            form->txtVscPos->setSelection(0, 32767);
            form->activateWindow();
            form->txtVscPos->setFocus();
        });
        mfScrollPassFocus = true;
    }
    vb::Err().set(before);
}

void dvw::RecordScrollBarScrolled() {
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] { picMain->setFocus(); });
    vb::resumeNext([&] { ShowRecordNumberBox(); });
    mfScrollDragged = true;
    vb::Err().set(before);
}

} // namespace CorvaneVm2
