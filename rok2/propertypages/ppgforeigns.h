#pragma once

#include "platform/forms/propertypage.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace forms {
class FlexGrid;
}

namespace CorvaneVm2 {

class dvw;

// The "Foreigns" page of the data table: one row per column with a lookup
// form (the column's position, field, form, data table on it, matching field
// and shown field), edited in place and written back on Apply.
class ppgForeigns : public forms::PropertyPage {
public:
    explicit ppgForeigns(QWidget *parent = nullptr);
    ~ppgForeigns() override;

    void Initialize() override;
    // The page's identity and that of its default interface, under which
    // hosts register and ask for it.
    static constexpr const char *ClassId = "{E98593B0-D866-11D2-AEBE-0080AD00724A}";
    static constexpr const char *InterfaceId = "{CF079B2A-D892-11D2-AEBE-0080AD00724A}";

    void SelectionChanged() override;
    void ApplyChanges() override;

    forms::FlexGrid *grd() const { return m_grid.get(); }
    QLineEdit *txtEdi() const { return m_edit; }
    QComboBox *cboFieldName() const { return m_fieldName; }
    QPushButton *cmdAppend() const { return m_append; }
    QPushButton *cmdInsert() const { return m_insert; }
    QPushButton *cmdDelete() const { return m_delete; }

    // A text dragged from a designer add-in, dropped on a grid cell.
    void DropText(int row, int col, const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void EditCell(bool open);
    void fillFieldNames();
    void resetRows();

    std::shared_ptr<forms::FlexGrid> m_grid;
    QLineEdit *m_edit = nullptr;
    QComboBox *m_fieldName = nullptr;
    QPushButton *m_append = nullptr, *m_insert = nullptr, *m_delete = nullptr;
    QLabel *m_label = nullptr;
    std::weak_ptr<dvw> m_table;
    int m_edCol = 0, m_edRow = 0;
    bool m_editing = false;
};

} // namespace CorvaneVm2
