#include "tessary/shell/tippanel.h"

#include "platform/forms/twips.h"

#include <QAction>
#include <QFile>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>

namespace tessary {

namespace {

// The strip of grip pixels above the tip window that the user drags.
constexpr int edge = 4;

} // namespace

int TipPanel::minimumPanelHeight() {
    return forms::twipsToPixelsY(360);
}

TipPanel::TipPanel(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("picTip"));
    setCursor(Qt::SizeVerCursor);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, edge, 0, 0);
    layout->setSpacing(0);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("tipWindow"));
    m_browser->setOpenExternalLinks(true);
    m_browser->viewport()->setCursor(Qt::IBeamCursor);
    layout->addWidget(m_browser, 1);

    m_toolStrip = new QWidget(this);
    m_toolStrip->setObjectName(QStringLiteral("picTipTool"));
    m_toolStrip->setCursor(Qt::ArrowCursor);
    auto *stripLayout = new QHBoxLayout(m_toolStrip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    m_tools = new QToolBar(m_toolStrip);
    m_tools->setObjectName(QStringLiteral("tbrTip"));
    // The two buttons stand one above the other.
    m_tools->setOrientation(Qt::Vertical);
    m_tools->setIconSize(QSize(12, 12));
    // Tight, so that both buttons fit the panel at its default height: a
    // button the bar has no room for would go behind its overflow arrow.
    m_tools->setStyleSheet(QStringLiteral("QToolBar { border: 0px; padding: 0px; spacing: 0px; }"
                                          "QToolButton { padding: 1px; border: 0px; }"));
    QAction *close =
        m_tools->addAction(style()->standardIcon(QStyle::SP_TitleBarCloseButton), QString());
    close->setObjectName(QStringLiteral("tbrTipClose"));
    close->setToolTip(QStringLiteral("Close Tip window"));
    QAction *next = m_tools->addAction(style()->standardIcon(QStyle::SP_ArrowRight), QString());
    next->setObjectName(QStringLiteral("tbrTipNext"));
    next->setToolTip(QStringLiteral("Show next tip"));
    connect(close, &QAction::triggered, this, &TipPanel::closeClicked);
    connect(next, &QAction::triggered, this, &TipPanel::nextClicked);
    stripLayout->addWidget(m_tools, 0, Qt::AlignTop);
    layout->addWidget(m_toolStrip);

    setPanelHeight(forms::twipsToPixelsY(645));
}

void TipPanel::setPanelHeight(int pixels) {
    setFixedHeight(std::max(pixels, minimumPanelHeight()));
}

void TipPanel::mousePressEvent(QMouseEvent *event) {
    event->accept();
}

// Dragging the top edge: the panel's bottom stays where it is, the panel
// never gets lower than its lowest, and the area above keeps its own.
void TipPanel::mouseMoveEvent(QMouseEvent *event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const int y = int(event->position().y());
    if (y < 0 && mayShrinkAbove && !mayShrinkAbove(-y))
        return;
    setPanelHeight(height() - y);
}

QStringList TipPanel::tipsOf(const QString &tipPage) {
    QFile file(tipPage);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString html = QString::fromUtf8(file.readAll());
    static const QRegularExpression body(QStringLiteral("<body[^>]*>(.*)</body>"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
    if (const QRegularExpressionMatch match = body.match(html); match.hasMatch())
        html = match.captured(1);
    static const QRegularExpression rule(QStringLiteral("<hr\\s*/?>"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList tips;
    for (const QString &part : html.split(rule)) {
        if (!part.trimmed().isEmpty())
            tips << part.trimmed();
    }
    return tips;
}

} // namespace tessary
