#include "platform/forms/propertypage.h"

#include <QLayout>

namespace forms {

PropertyPage::PropertyPage(QWidget *parent) : QWidget(parent) {}

PropertyPage::~PropertyPage() = default;

com::ObjectPtr PropertyPage::SelectedControls(std::size_t index) const {
    return index < m_selected.size() ? m_selected[index] : nullptr;
}

void PropertyPage::setChanged(bool changed) {
    if (m_changed == changed)
        return;
    m_changed = changed;
    if (onChangedChanged)
        onChangedChanged(changed);
}

void PropertyPage::setDesignSize(const QSize &size) {
    m_designSize = size;
    resize(size);
    updateGeometry();
}

QSize PropertyPage::sizeHint() const {
    if (layout() || !m_designSize.isValid())
        return QWidget::sizeHint();
    // Controls placed past the designed edge (a button grown to its text)
    // widen the page rather than being cut off; a small margin keeps them
    // off the sheet's frame.
    const QRect used = childrenRect();
    const int margin = 4;
    return m_designSize.expandedTo(QSize(used.right() + 1 + margin, used.bottom() + 1 + margin));
}

QSize PropertyPage::minimumSizeHint() const {
    if (layout() || !m_designSize.isValid())
        return QWidget::minimumSizeHint();
    return sizeHint();
}

void PropertyPage::setSelectedControls(std::vector<com::ObjectPtr> controls) {
    m_selected = std::move(controls);
    SelectionChanged();
}

void PropertyPage::paintEvent(QPaintEvent *event) {
    QWidget::paintEvent(event);
    Paint();
}

} // namespace forms
