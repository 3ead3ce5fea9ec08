// The control's layout on every resize: the main area with the grid and the
// form view's area, the record scroll bar and record mark beside it, and the
// toolbar with its size grip along the bottom edge.

#include "platform/forms/extender.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/forms/toolbar.h"
#include "platform/forms/twips.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/foundation/tbt.h"
#include "rok2/foundation/windowhandle.h"

#include <QFrame>
#include <QLineEdit>
#include <QScrollBar>

namespace CorvaneVm2 {

bool dvw::SizeGripShown() const {
    // A maximised window cannot be resized by a grip.
    QWidget *watched = rok2::widgetFromHwnd(mhwndDesigner);
    if (!watched)
        watched = window();
    if (watched && watched->isMaximized())
        return false;
    switch (mlngGripMode) {
    case 0:
        return mlngAutoResize == Both && msngBottom <= 0 && msngRight <= 0;
    case 2:
        return true;
    default:
        return false;
    }
}

void dvw::layoutConstituents() {
    if (!tbr1 || !fgd1 || !vsc || !picMain)
        return;
    const vb::ErrInfo before = vb::Err().info();
    const int w = width();
    const int h = height();
    const int bw = picMain->frameWidth();
    const int bh = bw;
    const int toolHeight = tbr1->sizeHint().height();

    bool grip = false;
    vb::resumeNext([&] { grip = SizeGripShown(); });
    tbtGrip->setVisible(grip);
    if (grip)
        tbtGrip->move(w - tbtGrip->width(), toolHeight - tbtGrip->height());

    const int vscWidth = vsc->sizeHint().width();
    const int gridWidth = std::max(0, w - bw - vscWidth);
    // With the grip the toolbar sits on the bottom edge, without it 2 pixels higher.
    const int p2 = 2;
    const int toolTop = std::max(0, h - toolHeight - (grip ? 0 : p2));
    tbr1->setGeometry(0, toolTop, w, toolHeight);
    const int mainHeight = std::max(0, toolTop - bh);
    picMain->setGeometry(0, 0, w, mainHeight);
    const int innerHeight = std::max(0, mainHeight - 2 * bh);
    pic1->setGeometry(bw, mainHeight - bh, std::max(0, w - bw), toolHeight + 2 * bh + p2);
    vb::resumeNext([&] {
        FlowLayout(float(forms::pixelsToTwipsX(gridWidth - cmdRsMark->width())),
                   float(forms::pixelsToTwipsY(innerHeight)));
    });
    fgd1->setGeometry(bw, bh, gridWidth, innerHeight);
    vsc->setGeometry(bw + gridWidth, bh, vscWidth, innerHeight);
    cmdRsMark->resize(cmdRsMark->width(), innerHeight);
    const int hintWidth = std::min(w, 240);
    txtDesignTime->setGeometry(std::max(0, w - hintWidth - (grip ? tbtGrip->width() : 0)), 0,
                               hintWidth, toolHeight);
    vb::Err().set(before);
}

} // namespace CorvaneVm2
