#pragma once

#include "platform/forms/propertypage.h"

#include <cstdint>
#include <map>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace CorvaneVm2 {

// The "Style" page of the data table: resizing axes, auto-resize, parent
// size, updatability and form layout of the first selected dvw.
class ppgStyle : public forms::PropertyPage {
public:
    explicit ppgStyle(QWidget *parent = nullptr);

    void SelectionChanged() override;
    void ApplyChanges() override;

    // The boxes by group and bit, the options by layout value.
    QCheckBox *chkAllowCellResizing(int bit) const { return m_allowCellResizing.at(bit); }
    QCheckBox *chkAutoResize(int bit) const { return m_autoResize.at(bit); }
    QCheckBox *chkSizeParent(int bit) const { return m_sizeParent.at(bit); }
    QCheckBox *chkUpdatability(int bit) const { return m_updatability.at(bit); }
    QRadioButton *optFormLayout(int layout) const { return m_formLayout.at(layout); }
    QLabel *lblFormLayoutTip() const { return m_tip; }
    QPushButton *cmdAbout() const { return m_about; }
    std::int16_t ChosenLayout() const { return m_chosenLayout; }

    // The tip shown for a layout value ("" for a value without an option).
    static QString FormLayoutTip(int layout);

private:
    using Boxes = std::map<int, QCheckBox *>;
    void optFormLayoutClick(int layout);

    Boxes m_allowCellResizing, m_autoResize, m_sizeParent, m_updatability;
    std::map<int, QRadioButton *> m_formLayout;
    QLabel *m_tip = nullptr;
    QPushButton *m_about = nullptr;
    std::int16_t m_chosenLayout = 0;
};

} // namespace CorvaneVm2
