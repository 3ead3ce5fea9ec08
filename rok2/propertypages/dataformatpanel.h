#pragma once

#include "platform/vb/variant.h"

#include <QWidget>

#include <array>

class QComboBox;
class QLineEdit;

namespace com {
class StdDataFormat;
}

namespace rok2 {

class grd;

// Edits one data format in place: none, a custom format text, check-box
// values, a named date or time format, or an option list of texts and
// values (stored joined in TrueValue with the format text "Options").
// Open shows a format; Close writes back only the settings of the chosen
// kind and tells whether anything differed.
class DataFormatPanel : public QWidget {
public:
    explicit DataFormatPanel(QWidget *parent = nullptr);

    enum class Closed { Unchanged, Changed, Refused };
    void Open(const com::StdDataFormat &format);
    // Refused, with the reason reported and the panel left open, when an
    // option value is no literal; the format is then left as it was.
    Closed Close(com::StdDataFormat &format);

    QComboBox *cboFType() const { return m_type; }
    QLineEdit *txtFormat() const { return m_format; }
    QComboBox *cboDateTimeFormat() const { return m_dateTime; }
    QLineEdit *txtListCount() const { return m_listCount; }
    grd *grdOptList() const { return m_options; }
    // Index 1 true, 0 false, 2 null.
    QLineEdit *txtBool(int i) const { return m_bool[std::size_t(i)]; }
    QComboBox *cboBoolType(int i) const { return m_boolType[std::size_t(i)]; }

    enum Entry { None = 0, Custom = 1, Checkbox = 2, DateTime = 3, Options = 4 };

private:
    void typeClick();
    vb::Variant boolValue(int i) const;

    QComboBox *m_type = nullptr;
    QLineEdit *m_format = nullptr;
    QComboBox *m_dateTime = nullptr;
    QLineEdit *m_listCount = nullptr;
    grd *m_options = nullptr;
    std::array<QLineEdit *, 3> m_bool{};
    std::array<QComboBox *, 3> m_boolType{};
};

} // namespace rok2
