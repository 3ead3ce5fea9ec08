#include "tessary/shell/treehostpane.h"

#include "platform/forms/twips.h"

#include <QMouseEvent>
#include <QStatusBar>
#include <QVBoxLayout>

namespace tessary {

namespace {

// The host's status bar is 240 twips high.
constexpr int StatusBarHeight = 240;

} // namespace

TreeHostPane::TreeHostPane(QWidget *parent) : QWidget(parent) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    // A grip would resize the host where a click is meant to dock it.
    m_statusBar->setSizeGripEnabled(false);
    m_statusBar->setFixedHeight(forms::twipsToPixelsY(StatusBarHeight));
    m_statusBar->setToolTip(QStringLiteral("Click to dock the Connections window"));
    m_statusBar->installEventFilter(this);
    m_layout->addWidget(m_statusBar);
}

void TreeHostPane::setTreeWindow(QWidget *treeWindow) {
    if (holds(treeWindow))
        return;
    // Leaving its previous pane drops it from that pane's layout.
    m_layout->insertWidget(0, treeWindow, 1);
    treeWindow->show();
}

bool TreeHostPane::holds(const QWidget *treeWindow) const {
    return treeWindow && treeWindow->parentWidget() == this && m_layout->indexOf(treeWindow) >= 0;
}

bool TreeHostPane::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_statusBar && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton &&
            m_statusBar->rect().contains(mouse->position().toPoint()))
            Q_EMIT statusBarClicked();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tessary
