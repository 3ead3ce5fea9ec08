/*
 * Shows a row of sunken cells in a Qt status bar, each cell a QLabel driven by a Panel object.
 * Panel setters store a value and push it to the label, through refresh for what it shows and
 * applyLayout for how wide it is. Changes to the row itself go to StatusBar::layoutPanels, which
 * rebuilds it in collection order and runs a one-second clock while a time or date panel is
 * present. Mouse presses are matched to a panel by position and raised as events.
 */
#include "platform/forms/statusbar.h"

#include "platform/forms/scale.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QTimer>

#include <cmath>

namespace forms {

namespace {

// Rounds to the nearest pixel: 1440 twips are one inch, so 96 pixels at 96 dpi.
int pixelsX(double twips) {
    return int(std::lround(convertScaleX(twips, vbTwips, vbPixels)));
}

} // namespace

Panel::Panel(StatusBar *bar, QLabel *label, const QString &key)
    : m_bar(bar), m_label(label), m_key(key) {}

// If Qt has already deleted the label along with the bar, the QPointer is null and this delete
// does nothing.
Panel::~Panel() {
    delete m_label.data();
}

// Searched for on each call, so it follows insertions and removals; 0 once the panel has been
// detached.
int Panel::Index() const {
    return m_bar ? m_bar->Panels().positionOf(this) : 0;
}

void Panel::setText(const QString &text) {
    m_text = text;
    refresh();
    // Must follow refresh: a panel sized to its contents is measured from the text the label now
    // holds.
    applyLayout();
}

void Panel::setStyle(int style) {
    if (style < sbrText || style > sbrKana)
        vb::raiseError(380);
    m_style = style;
    refresh();
}

void Panel::setAutoSize(int autoSize) {
    if (autoSize < sbrNoAutoSize || autoSize > sbrContents)
        vb::raiseError(380);
    m_autoSize = autoSize;
    if (m_bar)
        m_bar->layoutPanels();
}

void Panel::setAlignment(int alignment) {
    if (alignment < sbrLeft || alignment > sbrRight)
        vb::raiseError(380);
    m_alignment = alignment;
    // Indexed by the constant itself, so the range check has to come first and the order must stay
    // left, center, right.
    static const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    if (m_label)
        m_label->setAlignment(aligns[alignment] | Qt::AlignVCenter);
}

// An auto-sized panel on screen reports the width the layout gave its label; otherwise, also while
// hidden, the width last set is returned.
double Panel::Width() const {
    if (m_autoSize != sbrNoAutoSize && m_label && m_label->isVisible())
        return convertScaleX(m_label->width(), vbPixels, vbTwips);
    return m_width;
}

void Panel::setWidth(double twips) {
    if (twips < 0)
        vb::raiseError(380);
    m_width = twips;
    applyLayout();
}

void Panel::setMinWidth(double twips) {
    if (twips < 0)
        vb::raiseError(380);
    m_minWidth = twips;
    applyLayout();
}

void Panel::setVisible(bool visible) {
    m_visible = visible;
    if (m_bar)
        m_bar->layoutPanels();
}

bool Panel::Enabled() const {
    return m_label && m_label->isEnabled();
}

void Panel::setEnabled(bool enabled) {
    if (m_label)
        m_label->setEnabled(enabled);
}

QString Panel::ToolTipText() const {
    return m_label ? m_label->toolTip() : QString();
}

void Panel::setToolTipText(const QString &text) {
    if (m_label)
        m_label->setToolTip(text);
}

void Panel::setPicture(const StdPicturePtr &picture) {
    m_picture = picture;
    refresh();
}

void Panel::refresh() {
    if (!m_label)
        return;
    QString text = m_text;
    switch (m_style) {
    case sbrCaps:
        text = QStringLiteral("CAPS");
        break;
    case sbrNum:
        text = QStringLiteral("NUM");
        break;
    case sbrIns:
        text = QStringLiteral("INS");
        break;
    case sbrScrl:
        text = QStringLiteral("SCRL");
        break;
    case sbrKana:
        text = QStringLiteral("KANA");
        break;
    case sbrTime:
        // Read anew on each call, so a tick of the bar's clock that calls refresh is enough to
        // move the time on.
        text = QLocale().toString(QTime::currentTime(), QLocale::ShortFormat);
        break;
    case sbrDate:
        text = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
        break;
    default:
        break;
    }
    // Text wins over the picture. A QLabel holds one or the other, so setting either replaces what
    // was there.
    if (m_picture && !m_picture->isNull() && text.isEmpty())
        m_label->setPixmap(m_picture->pixmap());
    else
        m_label->setText(text);
}

void Panel::applyLayout() {
    if (!m_label)
        return;
    switch (m_autoSize) {
    case sbrNoAutoSize:
        m_label->setMinimumWidth(0);
        m_label->setFixedWidth(pixelsX(m_width));
        break;
    case sbrSpring:
        m_label->setMinimumWidth(pixelsX(m_minWidth));
        // Lifts the limit that setFixedWidth leaves behind when the panel had a fixed width
        // before; with it the panel could not stretch.
        m_label->setMaximumWidth(QWIDGETSIZE_MAX);
        break;
    case sbrContents:
        m_label->setMaximumWidth(QWIDGETSIZE_MAX);
        // The larger of the two widths wins: with a minimum of 96 pixels, a text needing 130 gives
        // 130 and one needing 40 gives 96.
        m_label->setMinimumWidth(std::max(pixelsX(m_minWidth), m_label->sizeHint().width()));
        break;
    }
}

PanelPtr Panels::Item(const vb::Variant &index) const {
    return m_items.Item(index).objectAs<Panel>();
}

PanelPtr Panels::Add(const vb::Variant &index, const QString &key, const QString &text, int style) {
    const std::optional<QString> k = key.isEmpty() ? std::nullopt : std::optional(key);
    // Key and position are checked before the label exists, so a refused call leaves nothing
    // behind in the bar.
    if (k && m_items.containsKey(*k))
        vb::raiseError(457);
    vb::Variant before;
    if (!index.isEmpty() && !index.isMissing()) {
        const int position = vb::CLng(index);
        // With three panels, 1 to 3 insert before that panel, 4 appends as if no index were given,
        // and 0 or 5 raise 9.
        if (position < 1 || position > Count() + 1)
            vb::raiseError(9);
        if (position <= Count())
            before = std::int32_t(position);
    }
    auto *label = new QLabel(m_bar);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    auto panel = std::make_shared<Panel>(m_bar, label, key);
    m_items.Add(panel, k, before);
    panel->setStyle(style);
    panel->setText(text);
    m_bar->layoutPanels();
    return panel;
}

// The local pointer keeps the panel alive after it leaves the collection. Its label is deleted
// before the row is rebuilt, and a caller still holding the panel finds it without bar or label.
void Panels::Remove(const vb::Variant &index) {
    const PanelPtr panel = Item(index);
    m_items.Remove(index);
    delete panel->label();
    panel->detach();
    m_bar->layoutPanels();
}

void Panels::Clear() {
    // Positions move down after each removal, so the first panel is taken until none is left.
    while (Count())
        Remove(1);
}

int Panels::positionOf(const Panel *panel) const {
    int position = 0;
    for (const vb::Variant &v : m_items) {
        ++position;
        if (v.objectAs<Panel>().get() == panel)
            return position;
    }
    return 0;
}

StatusBar::StatusBar(QWidget *parent)
    : QStatusBar(parent), m_panels(std::make_shared<forms::Panels>(this)),
      m_simple(new QLabel(this)), m_clock(new QTimer(this)) {
    m_simple->setObjectName(QStringLiteral("simpleText"));
    m_simple->hide();
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, [this] { refreshPanels(); });
}

// Callers may hold panels longer than the bar lives; detaching clears their pointer to it, so
// later setters skip the layout.
StatusBar::~StatusBar() {
    for (const vb::Variant &v : *m_panels)
        v.objectAs<Panel>()->detach();
}

void StatusBar::setStyle(int style) {
    if (style != sbrNormal && style != sbrSimple)
        vb::raiseError(380);
    m_style = style;
    layoutPanels();
}

QString StatusBar::SimpleText() const {
    return m_simple->text();
}

void StatusBar::setSimpleText(const QString &text) {
    m_simple->setText(text);
}

void StatusBar::layoutPanels() {
    // Take every label out and put them back in panel order.
    removeWidget(m_simple);
    for (const vb::Variant &v : *m_panels)
        if (QLabel *label = v.objectAs<Panel>()->label())
            removeWidget(label);
    bool clock = false;
    if (m_style == sbrSimple) {
        addWidget(m_simple, 1);
        m_simple->show();
    } else {
        m_simple->hide();
    }
    for (const vb::Variant &v : *m_panels) {
        auto panel = v.objectAs<Panel>();
        QLabel *label = panel->label();
        if (!label)
            continue;
        // Spring panels share the spare width equally through stretch 1; the others keep their own
        // width with stretch 0.
        addWidget(label, panel->AutoSize() == sbrSpring ? 1 : 0);
        panel->applyLayout();
        // Needed even for a panel that was showing before, because removeWidget hides the widget
        // it takes out.
        label->setVisible(m_style == sbrNormal && panel->Visible());
        clock = clock || panel->Style() == sbrTime || panel->Style() == sbrDate;
    }
    // Calling start on a running timer would begin its second again, so frequent layouts could
    // hold back the tick.
    if (clock && !m_clock->isActive())
        m_clock->start();
    else if (!clock)
        m_clock->stop();
}

void StatusBar::refreshPanels() {
    for (const vb::Variant &v : *m_panels)
        v.objectAs<Panel>()->refresh();
}

// Labels are children of the bar, so their geometry and the mouse position share the same
// coordinates. Null means the press hit no visible panel, or the bar shows its simple text.
PanelPtr StatusBar::panelAt(const QPoint &pos) const {
    if (m_style != sbrNormal)
        return nullptr;
    for (const vb::Variant &v : *m_panels) {
        auto panel = v.objectAs<Panel>();
        if (panel->label() && panel->label()->isVisible() &&
            panel->label()->geometry().contains(pos))
            return panel;
    }
    return nullptr;
}

void StatusBar::mousePressEvent(QMouseEvent *event) {
    QStatusBar::mousePressEvent(event);
    // The local pointer keeps the panel alive while handlers run, even if one of them removes it.
    if (PanelPtr panel = panelAt(event->position().toPoint()))
        PanelClick.raise(panel);
}

void StatusBar::mouseDoubleClickEvent(QMouseEvent *event) {
    // The default handler in QWidget calls mousePressEvent, so PanelClick is raised here before
    // PanelDblClick.
    QStatusBar::mouseDoubleClickEvent(event);
    if (PanelPtr panel = panelAt(event->position().toPoint()))
        PanelDblClick.raise(panel);
}

} // namespace forms
