#pragma once

#include "platform/forms/propertypage.h"
#include "platform/vb/variant.h"

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace com {
class StdDataFormat;
}
namespace forms {
class FlexGrid;
}

namespace rok2 {
class DataFormatPanel;
}

namespace CorvaneVm2 {

class dvw;

// The "Columns" page of the data table: one grid row per Column (field,
// display field, caption, width, read-only flag and data format), edited in
// place, with row commands, written back into the Columns on Apply. While
// the page shows a table, that table is in grid view.
class ppgColumns : public forms::PropertyPage {
public:
    explicit ppgColumns(QWidget *parent = nullptr);
    ~ppgColumns() override;

    void Initialize() override;
    // The page's identity and that of its default interface, under which
    // hosts register and ask for it.
    static constexpr const char *ClassId = "{E98593AE-D866-11D2-AEBE-0080AD00724A}";
    static constexpr const char *InterfaceId = "{CF079B29-D892-11D2-AEBE-0080AD00724A}";

    void SelectionChanged() override;
    void ApplyChanges() override;
    void Terminate() override;
    void Paint() override;

    // Kept by the host for its callers (member id 0x40030000 of the
    // interface); the page itself does not use it.
    bool fColmNameChanged = false;
    static constexpr int DispIdColmNameChanged = 0x40030000;

    forms::FlexGrid *grd() const { return m_grid.get(); }
    QLineEdit *txtEdi() const { return m_edit; }
    QComboBox *cboFieldName() const { return m_fieldName; }
    QCheckBox *chkDisplayAll() const { return m_displayAll; }
    rok2::DataFormatPanel *picFormat() const { return m_panel; }
    QPushButton *picClose() const { return m_panelClose; }
    QPushButton *cmdComplete() const { return m_complete; }
    QPushButton *cmdAppend() const { return m_append; }
    QPushButton *cmdInsert() const { return m_insert; }
    QPushButton *cmdDelete() const { return m_delete; }
    QPushButton *cmdUpDown(int index) const { return m_upDown[index]; }
    QPushButton *cmdCopyEnum() const { return m_copyEnum; }
    // The format copy of a data row (from 1).
    std::shared_ptr<com::StdDataFormat> FormatCopy(int row) const;

    // The one-line description of a data format shown in the Format column.
    static QString FormatSummary(const com::StdDataFormat &format);
    static QString FormatLiteral(const vb::Variant &value);
    // A Boolean typed into the ReadOnly cell; nullopt for a word in no list.
    static std::optional<bool> ReadBoolean(const QString &text);

private:
    void EditCell(bool open);
    void fillFieldNames();
    void InsertColumnRow(int row);
    QString NextUnusedFieldName() const;
    void SwapRows(int from, int to);
    void deleteRow();
    void copyEnum();
    void renumber();
    void markRow();
    bool eventFilter(QObject *watched, QEvent *event) override;

    std::shared_ptr<forms::FlexGrid> m_grid;
    QLineEdit *m_edit = nullptr;
    QComboBox *m_fieldName = nullptr;
    QCheckBox *m_displayAll = nullptr;
    rok2::DataFormatPanel *m_panel = nullptr;
    QPushButton *m_panelClose = nullptr;
    QPushButton *m_complete = nullptr, *m_append = nullptr, *m_insert = nullptr,
                *m_delete = nullptr, *m_copyEnum = nullptr;
    QPushButton *m_upDown[2] = {nullptr, nullptr};
    std::weak_ptr<dvw> m_table;
    // Indexed by data row; entry 0 is unused.
    std::vector<std::shared_ptr<com::StdDataFormat>> m_formats;
    int m_edCol = 0, m_edRow = 0, m_edLeftCol = 0, m_edTopRow = 0;
    bool m_editing = false;
    bool m_loading = false;
    QString m_listedMember, m_listedSource;
    bool m_listed = false;
};

} // namespace CorvaneVm2
