#include "tessary/shell/frmmdichild.h"

#include "tessary/shell/treehostpane.h"

#include "platform/forms/twips.h"

#include <QCloseEvent>

namespace tessary {

namespace {

// The size the host is designed at, twips.
constexpr int DesignWidth = 6330;
constexpr int DesignHeight = 4695;

} // namespace

frmMdiChild::frmMdiChild(QWidget *parent) : QMdiSubWindow(parent) {
    setObjectName(QStringLiteral("frmMdiChild"));
    setWindowTitle(QStringLiteral("Connections"));
    m_pane = new TreeHostPane(this);
    setWidget(m_pane);
    resize(forms::twipsToPixelsX(DesignWidth), forms::twipsToPixelsY(DesignHeight));
}

QStatusBar *frmMdiChild::StatusBar1() const {
    return m_pane->StatusBar1();
}

// The host is never closed: the user's close switches the tree window off,
// and the main window takes the host out of its area when it goes.
void frmMdiChild::closeEvent(QCloseEvent *event) {
    event->ignore();
    Q_EMIT closeRequested();
}

} // namespace tessary
