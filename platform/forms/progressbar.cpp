/*
 * Maps fractional Min, Max and Value onto Qt's integer progress bar, whose own range stays fixed
 * while each setter recomputes the position.
 */
#include "platform/forms/progressbar.h"

#include "platform/vb/err.h"

#include <cmath>

namespace forms {

namespace {
constexpr int Steps = 10000; // resolution of the bar
}

ProgressBar::ProgressBar(QWidget *parent) : QProgressBar(parent) {
    setTextVisible(false);
    QProgressBar::setRange(0, Steps);
    apply();
}

void ProgressBar::setMin(double min) {
    // Min must stay below Max, because apply divides by their difference.
    if (min >= m_max)
        vb::raiseError(380);
    m_min = min;
    m_value = std::max(m_value, min);
    apply();
}

void ProgressBar::setMax(double max) {
    if (max <= m_min)
        vb::raiseError(380);
    m_max = max;
    m_value = std::min(m_value, max);
    apply();
}

void ProgressBar::setValue(double value) {
    if (value < m_min || value > m_max)
        vb::raiseError(380);
    m_value = value;
    apply();
}

void ProgressBar::apply() {
    // With 0..100 and a value of 33.333 the bar stands at 3333.
    QProgressBar::setValue(int(std::lround((m_value - m_min) / (m_max - m_min) * Steps)));
}

} // namespace forms
