#pragma once

#include "platform/forms/propertypage.h"

#include <array>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;

namespace forms {
class Extender;
}

namespace CorvaneVm2 {

class cbo;
class chk;
class dvw;
class txt;

// The "Bindings" page of the bound field controls: DataMember and DataField,
// and for a combo box ListDataMember, BoundColumn and ListField, chosen from
// the form's data tables and their columns. A label turns red, with the
// reason as its tooltip, when the control cannot be bound as set.
class ppgList : public forms::PropertyPage {
public:
    explicit ppgList(QWidget *parent = nullptr);

    void SelectionChanged() override;
    void ApplyChanges() override;
    void EditProperty(const QString &propertyName) override;
    void Terminate() override;

    // Boxes by index: 0 and 4 data sources (shown only), 1 and 5 members,
    // 2, 6 and 7 fields; 3 is unused.
    QComboBox *Combo(int index) const { return m_combo[std::size_t(index)]; }
    QLineEdit *Text(int index) const { return m_text[std::size_t(index)]; }
    QLabel *Label(int index) const { return m_label[std::size_t(index)]; }
    QLabel *lblErrorHelp() const { return m_errorHelp; }
    bool LabelMarked(int index) const { return m_marked[std::size_t(index)]; }

private:
    static QString StripParentheses(const QString &text);
    // The data source of the group of `index` (0 data, 4 list).
    com::ObjectPtr dataSourceOf(int index) const;
    bool hasSetting(int index) const;
    std::shared_ptr<dvw> FindTargetDvw(int index, QString &message) const;
    void FillBindingBox(int index);
    void comboChange(int index);
    void markLabel(int index);
    void reRegister();

    std::array<QComboBox *, 8> m_combo{};
    std::array<QLineEdit *, 8> m_text{};
    std::array<QLabel *, 8> m_label{};
    std::array<QString, 8> m_message;
    std::array<bool, 8> m_marked{};
    std::array<bool, 8> m_unknown{};
    QLabel *m_errorHelp = nullptr;
    std::shared_ptr<txt> m_txt;
    std::shared_ptr<chk> m_chk;
    std::shared_ptr<cbo> m_cbo;
    std::shared_ptr<forms::Extender> m_extender;
    bool m_filling = false;
    // Whether the data group (0) and the list group (1) have a data source.
    std::array<bool, 2> m_sourceSet{};
};

} // namespace CorvaneVm2
