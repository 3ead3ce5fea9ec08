#include "tessary/shell/frmfree.h"

#include "tessary/shell/treehostpane.h"

#include "platform/forms/twips.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

namespace tessary {

namespace {

// The size the host is designed at, twips.
constexpr int DesignWidth = 4680;
constexpr int DesignHeight = 3195;

// A tool window's caption: the name on a band, a line below. Presses fall
// through to the host, which moves on them.
class CaptionBar : public QWidget {
public:
    explicit CaptionBar(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const QPalette &pal = palette();
        p.fillRect(rect(), pal.color(QPalette::Button));
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(0, height() - 1, width(), height() - 1);
    }
};

} // namespace

frmFree::frmFree(QWidget *parent) : QDockWidget(QStringLiteral("Connections"), parent) {
    setObjectName(QStringLiteral("frmFree"));
    // Movable and floatable for the user's drag; no dock area takes it on a
    // drop, so a drop never docks it.
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::NoDockWidgetArea);

    m_titleBar = new CaptionBar(this);
    m_titleBar->setObjectName(QStringLiteral("TitleBar"));
    auto *titleLayout = new QHBoxLayout(m_titleBar);
    titleLayout->setContentsMargins(6, 2, 2, 2);
    titleLayout->setSpacing(2);
    m_caption = new QLabel(windowTitle(), m_titleBar);
    m_caption->setObjectName(QStringLiteral("Caption"));
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    titleLayout->addWidget(m_caption, 1);
    m_closeBox = new QToolButton(m_titleBar);
    m_closeBox->setObjectName(QStringLiteral("CloseBox"));
    m_closeBox->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_closeBox->setAutoRaise(true);
    m_closeBox->setIconSize(QSize(10, 10));
    m_closeBox->setToolTip(QStringLiteral("Close"));
    m_closeBox->setFocusPolicy(Qt::NoFocus);
    titleLayout->addWidget(m_closeBox);
    setTitleBarWidget(m_titleBar);
    connect(m_closeBox, &QToolButton::clicked, this, &frmFree::closeRequested);

    m_pane = new TreeHostPane(this);
    setWidget(m_pane);
    resize(forms::twipsToPixelsX(DesignWidth), forms::twipsToPixelsY(DesignHeight));

    // Only a press of the user makes the docked host float in the middle
    // of a drag; the program floats it with no button down.
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        if (floating && m_pressed && !m_dragging) {
            m_dragging = true;
            Q_EMIT dragStarted();
        }
    });
}

QStatusBar *frmFree::StatusBar1() const {
    return m_pane->StatusBar1();
}

bool frmFree::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        // A double click on the caption does not toggle docking.
        return true;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_pressed = true;
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            // The host ends its own drag first; then it is where it lands.
            const bool result = QDockWidget::event(event);
            m_pressed = false;
            if (m_dragging) {
                m_dragging = false;
                Q_EMIT dragEnded();
            }
            return result;
        }
        break;
    default:
        break;
    }
    return QDockWidget::event(event);
}

// The window system's close of a floating host is the user's: the host
// stays, and the main window switches the tree window off. A close the
// program asks for (the end of the session closing every window) goes
// ahead, so that it is never refused.
void frmFree::closeEvent(QCloseEvent *event) {
    if (!event->spontaneous()) {
        QDockWidget::closeEvent(event);
        return;
    }
    event->ignore();
    Q_EMIT closeRequested();
}

} // namespace tessary
