#pragma once

#include "rok2/foundation/nativewindow.h"

#include <QCheckBox>
#include <QColor>
#include <QDateTimeEdit>
#include <QHash>
#include <QPointer>

namespace rok2 {

// The native date-time picker: a date-time editor with a calendar popup, or
// up-down buttons, and with DTS_SHOWNONE a check box that switches to "no
// date". The popup's closing is told to the parent as DTN_CLOSEUP. The
// up-down and show-none styles are chosen when the picker is made; a later
// change of them does not take.
class NativeDatePicker : public QDateTimeEdit, public NativeControl {
    Q_OBJECT
public:
    static constexpr std::int32_t DTS_UPDOWN = 0x0001;
    static constexpr std::int32_t DTS_SHOWNONE = 0x0002;
    static constexpr std::int32_t DTS_SHORTDATEFORMAT = 0x0000;
    static constexpr std::int32_t DTS_LONGDATEFORMAT = 0x0004;
    static constexpr std::int32_t DTS_SHORTDATECENTURYFORMAT = 0x000C;
    static constexpr std::int32_t DTS_TIMEFORMAT = 0x0009;
    static constexpr std::int32_t DTS_RIGHTALIGN = 0x0020;
    // Answers of systemTime and flags of setSystemTime.
    static constexpr int GDT_VALID = 0;
    static constexpr int GDT_NONE = 1;
    static constexpr int GDT_ERROR = -1;
    // Colours of the month calendar.
    static constexpr int MCSC_BACKGROUND = 0;
    static constexpr int MCSC_TEXT = 1;
    static constexpr int MCSC_TITLEBK = 2;
    static constexpr int MCSC_TITLETEXT = 3;
    static constexpr int MCSC_MONTHBK = 4;
    static constexpr int MCSC_TRAILINGTEXT = 5;

    explicit NativeDatePicker(QWidget *parent = nullptr);

    // GDT_VALID with a date and time, or GDT_NONE; false when refused (no
    // date without DTS_SHOWNONE, an invalid date).
    bool setSystemTime(int flag, const QDateTime &value);
    int systemTime(QDateTime &value) const;
    bool isNone() const { return m_none; }
    // A display format in the picker's letters (d, M, y, h, H, m, s, t and
    // quoted text); an empty text goes back to the format of the style.
    bool setFormat(const QString &format);
    // The previous colour (0x00BBGGRR), or -1 for an unknown part.
    std::int32_t setMonthCalColor(int part, std::int32_t color);
    QColor monthCalColor(int part) const;
    QCheckBox *noneBox() const { return m_noneBox; }
    // Drops the calendar down as a click on the picker's arrow does; nothing
    // for an up-down picker.
    void dropDown();

    // The Qt display format for a format in the picker's letters.
    static QString displayFormatFor(const QString &pickerFormat);

protected:
    std::int32_t takeStyle(std::int32_t style) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setNone(bool none);
    void applyFormat();
    void watchPopup();

    bool m_made = false;
    std::int32_t m_styleForFormat = 0;
    bool m_none = false;
    bool m_settingByCode = false;
    QString m_customFormat;
    QPointer<QCheckBox> m_noneBox;
    QPointer<QWidget> m_watchedPopup;
    QHash<int, std::int32_t> m_colors;
};

} // namespace rok2
