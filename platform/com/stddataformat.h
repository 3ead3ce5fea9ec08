#pragma once

#include "platform/com/object.h"
#include "platform/vb/variant.h"

#include <QString>

namespace com {

// The standard data format object that a bound column or text box carries:
// how its value is shown and how typed text maps back to a value.
class StdDataFormat : public Object {
public:
    enum FormatType : int {
        fmtGeneral = 0,
        fmtCustom = 1,
        fmtPicture = 2,
        fmtObject = 3,
        fmtCheckbox = 4,
        fmtBoolean = 5,
        fmtBytes = 6,
    };

    // Member ids of the late-bound members.
    enum : std::int32_t {
        DispIdType = 1,
        DispIdFormat = 2,
        DispIdTrueValue = 3,
        DispIdFalseValue = 4,
        DispIdNullValue = 5,
        DispIdFirstDayOfWeek = 6,
        DispIdFirstWeekOfYear = 7,
    };

    // 0..6; another value raises 380.
    int Type() const { return m_type; }
    void setType(int type);
    const QString &Format() const { return m_format; }
    void setFormat(const QString &format) { m_format = format; }
    // The values that stand for the checked, unchecked and undetermined states.
    const vb::Variant &TrueValue() const { return m_trueValue; }
    void setTrueValue(const vb::Variant &value) { m_trueValue = value; }
    const vb::Variant &FalseValue() const { return m_falseValue; }
    void setFalseValue(const vb::Variant &value) { m_falseValue = value; }
    const vb::Variant &NullValue() const { return m_nullValue; }
    void setNullValue(const vb::Variant &value) { m_nullValue = value; }
    // 0 (the locale's) or 1 Sunday .. 7 Saturday; another value raises 380.
    int FirstDayOfWeek() const { return m_firstDayOfWeek; }
    void setFirstDayOfWeek(int day);
    // 0 (the locale's), 1 week of 1 January, 2 first four-day week, 3 first
    // full week; another value raises 380.
    int FirstWeekOfYear() const { return m_firstWeekOfYear; }
    void setFirstWeekOfYear(int rule);

    const DispatchTable *dispatchTable() const override;
    QString typeName() const override { return QStringLiteral("StdDataFormat"); }

private:
    int m_type = fmtGeneral;
    QString m_format;
    vb::Variant m_trueValue = vb::Variant(true);
    vb::Variant m_falseValue = vb::Variant(false);
    vb::Variant m_nullValue;
    int m_firstDayOfWeek = 1;
    int m_firstWeekOfYear = 1;
};

} // namespace com
