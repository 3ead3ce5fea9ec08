/*
 * Shows the bar's parts as a row of labels sized from their right edges. setParts rebuilds the
 * labels and layoutParts sizes them and hides them in simple mode, when Qt's message text takes
 * their place. m_labels and m_rightEdges match index for index, which layoutParts relies on.
 */
#include "rok2/foundation/nativestatusbar.h"

namespace rok2 {

namespace {
constexpr int MaxParts = 256;
}

NativeStatusBar::NativeStatusBar(QWidget *parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    setParts({-1});
}

bool NativeStatusBar::setParts(const QList<int> &rightEdges) {
    // Refused before anything changes, so the old parts stay.
    if (rightEdges.size() > MaxParts)
        return false;
    // Texts pass to the new parts by position; going from three parts to two drops the third text.
    QStringList texts;
    for (QLabel *label : std::as_const(m_labels)) {
        texts.append(label->text());
        removeWidget(label);
        delete label;
    }
    m_labels.clear();
    m_rightEdges = rightEdges;
    for (int i = 0; i < rightEdges.size(); ++i) {
        auto *label = new QLabel(i < texts.size() ? texts.at(i) : QString(), this);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        m_labels.append(label);
        addWidget(label, rightEdges.at(i) < 0 ? 1 : 0);
    }
    layoutParts();
    return true;
}

void NativeStatusBar::layoutParts() {
    int left = 0;
    for (int i = 0; i < m_labels.size(); ++i) {
        const int right = m_rightEdges.at(i);
        if (right < 0) {
            m_labels.at(i)->setMinimumWidth(0);
            m_labels.at(i)->setMaximumWidth(QWIDGETSIZE_MAX);
        } else {
            // Edges 100, 250, -1 give widths 100, 150 and the rest. An edge left of the one before
            // gives width 0.
            m_labels.at(i)->setFixedWidth(qMax(0, right - left));
            left = right;
        }
        m_labels.at(i)->setVisible(!m_simple);
    }
}

void NativeStatusBar::setSimple(bool simple) {
    m_simple = simple;
    layoutParts();
    if (simple)
        showMessage(m_simpleText);
    else
        clearMessage();
}

bool NativeStatusBar::setPartText(int part, const QString &text) {
    if (part == SimplePart) {
        // Kept even while the parts show, ready for setSimple.
        m_simpleText = text;
        if (m_simple)
            showMessage(text);
        return true;
    }
    if (part < 0 || part >= m_labels.size())
        return false;
    m_labels.at(part)->setText(text);
    return true;
}

QString NativeStatusBar::partText(int part) const {
    if (part == SimplePart)
        return m_simpleText;
    if (part < 0 || part >= m_labels.size())
        return {};
    return m_labels.at(part)->text();
}

QRect NativeStatusBar::partRect(int part) const {
    if (part < 0 || part >= m_labels.size())
        return {};
    return m_labels.at(part)->geometry();
}

} // namespace rok2
