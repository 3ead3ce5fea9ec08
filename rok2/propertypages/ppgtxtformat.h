#pragma once

#include "platform/forms/propertypage.h"
#include "platform/vb/variant.h"

class QComboBox;
class QLineEdit;

namespace com {
class StdDataFormat;
}

namespace rok2 {
class grd;
}

namespace CorvaneVm2 {

// The "Format" page of the text box: no format, a custom format text, a
// named date or time format, or an option list of texts and values, which
// the page writes as "Options(" text, value, ... ")" into the format text.
class ppgTxtFormat : public forms::PropertyPage {
public:
    explicit ppgTxtFormat(QWidget *parent = nullptr);

    // The page's identity and that of its default interface, under which
    // hosts register and ask for it.
    static constexpr const char *ClassId = "{DC59D0C7-C96A-48F5-B013-71DA70044173}";
    static constexpr const char *InterfaceId = "{658CA0C2-041A-4693-8B67-B47A7FADA3DE}";

    void SelectionChanged() override;
    void ApplyChanges() override;

    // Kept by the host for its callers (member id 0x40030000 of the
    // interface); the page itself does not use it.
    bool fColmNameChanged = false;
    static constexpr int DispIdColmNameChanged = 0x40030000;

    QComboBox *cboFType() const { return m_type; }
    QLineEdit *txtFormat() const { return m_format; }
    QComboBox *cboDateTimeFormat() const { return m_dateTime; }
    QLineEdit *txtListCount() const { return m_listCount; }
    rok2::grd *grdOptList() const { return m_options; }

    // Selects the first entry whose kept number is `value`, else none.
    static void SelectByItemData(QComboBox *combo, int value);
    // The text form of the option list in the grid.
    QString OptionsText() const;

private:
    enum Entry { None = 0, Custom = 1, DateTime = 2, Options = 3 };
    void cboFTypeClick();
    void txtListCountChange();
    void grdOptListChange();
    void readOptionsText(const QString &format);
    void readJoinedOptions(const vb::Variant &joined);
    std::shared_ptr<com::StdDataFormat> selectedFormat() const;

    QComboBox *m_type = nullptr;
    QLineEdit *m_format = nullptr;
    QComboBox *m_dateTime = nullptr;
    QLineEdit *m_listCount = nullptr;
    rok2::grd *m_options = nullptr;
    bool m_loading = false;
};

} // namespace CorvaneVm2
