/*
 * Makes a Qt date-time editor act as a native picker with style bits, formats in the picker's
 * letters and a "no date" state. A style arrives in takeStyle, which builds the fixed parts once
 * and then lets applyFormat choose the display format; applyFormat ends in watchPopup, which
 * follows the calendar's window and colours it. "No date" is kept beside the editor's own date,
 * which stays as it was. m_settingByCode marks changes made by code, so that just the user's edits
 * end that state.
 */
#include "rok2/foundation/nativedatepicker.h"

#include "platform/forms/olecolor.h"
#include "rok2/foundation/windowmessages.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace rok2 {

NativeDatePicker::NativeDatePicker(QWidget *parent) : QDateTimeEdit(parent) {
    setDateTime(QDateTime::currentDateTime());
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        // An edit by the user picks a date again.
        if (!m_settingByCode && m_none)
            setNone(false);
    });
}

std::int32_t NativeDatePicker::takeStyle(std::int32_t style) {
    constexpr std::int32_t fixed = DTS_UPDOWN | DTS_SHOWNONE;
    // Once the picker is made, the two fixed bits come from the stored style. With 0x0002 stored,
    // a request for 0x0025 becomes 0x0024 and then 0x0026.
    if (m_made)
        style = (style & ~fixed) | (nativeStyle() & fixed);
    if (!m_made) {
        m_made = true;
        setCalendarPopup(!(style & DTS_UPDOWN));
        if (style & DTS_SHOWNONE) {
            m_noneBox = new QCheckBox(this);
            // Checked before the connection is made, so this first change does not run setNone.
            m_noneBox->setChecked(true);
            m_noneBox->setFocusPolicy(Qt::NoFocus);
            connect(m_noneBox, &QCheckBox::toggled, this, [this](bool on) { setNone(!on); });
            // The box lies over the line edit, so the text is moved right by the box's width and a
            // gap of 2 pixels.
            lineEdit()->setTextMargins(m_noneBox->sizeHint().width() + 2, 0, 0, 0);
        }
    }
    setAlignment(style & DTS_RIGHTALIGN ? Qt::AlignRight : Qt::AlignLeft);
    // The style is stored after this returns; the format reads it here.
    m_styleForFormat = style;
    applyFormat();
    return style;
}

void NativeDatePicker::applyFormat() {
    // A custom format goes before the style's; the style decides when there is none or it
    // translates to nothing.
    QString format = m_customFormat.isEmpty() ? QString() : displayFormatFor(m_customFormat);
    if (format.isEmpty()) {
        const QLocale locale;
        const std::int32_t kind = m_styleForFormat & 0x000C;
        // The whole mask is compared because its bits are shared: the century format 0x000C also
        // has bit 0x0008, and 0x0001 alone is the up-down style.
        if ((m_styleForFormat & DTS_TIMEFORMAT) == DTS_TIMEFORMAT)
            format = locale.timeFormat(QLocale::ShortFormat);
        else if (kind == DTS_LONGDATEFORMAT)
            format = locale.dateFormat(QLocale::LongFormat);
        else if (kind == DTS_SHORTDATECENTURYFORMAT)
            format = locale.dateFormat(QLocale::ShortFormat)
                         .replace(QLatin1String("yyyy"), QLatin1String("yy"))
                         .replace(QLatin1String("yy"), QLatin1String("yyyy"));
        else
            format = locale.dateFormat(QLocale::ShortFormat);
    }
    // If the new format makes the editor change its value, the flag keeps the handler from ending
    // the "no date" state.
    m_settingByCode = true;
    setDisplayFormat(format);
    m_settingByCode = false;
    // The editor has no calendar while its format shows no date part, so a format change can bring
    // the popup or take it away.
    watchPopup();
}

void NativeDatePicker::watchPopup() {
    QCalendarWidget *calendar = calendarWidget();
    QWidget *popup = calendar ? calendar->window() : nullptr;
    // The same popup is already filtered and coloured. A caller that wants the colours applied
    // again must clear m_watchedPopup first.
    if (popup == m_watchedPopup)
        return;
    if (m_watchedPopup)
        m_watchedPopup->removeEventFilter(this);
    m_watchedPopup = popup;
    if (popup)
        popup->installEventFilter(this);
    if (calendar) {
        for (auto it = m_colors.cbegin(); it != m_colors.cend(); ++it) {
            QPalette palette = calendar->palette();
            // Just the month background and the text reach the palette; colours of other parts are
            // stored and reported by monthCalColor.
            if (it.key() == MCSC_MONTHBK)
                palette.setColor(QPalette::Base, forms::fromOleColor(it.value()));
            else if (it.key() == MCSC_TEXT)
                palette.setColor(QPalette::Text, forms::fromOleColor(it.value()));
            calendar->setPalette(palette);
        }
    }
}

bool NativeDatePicker::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_watchedPopup && event->type() == QEvent::Hide) {
        if (QWidget *owner = parentWidget()) {
            NotifyEvent notify(hwndOf(this), 0, msg::DTN_CLOSEUP);
            QCoreApplication::sendEvent(owner, &notify);
        }
    }
    // The event is passed on after the notice, so the editor still sees its popup close.
    return QDateTimeEdit::eventFilter(watched, event);
}

void NativeDatePicker::dropDown() {
    if (!calendarPopup() || !isEnabled())
        return;
    // The editor opens its calendar only for a press on its arrow: no key
    // of its own does.
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    // The place of the arrow depends on the widget style, so the style is asked for it.
    const QPoint arrow =
        style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this)
            .center();
    QMouseEvent press(QEvent::MouseButtonPress, arrow, mapToGlobal(arrow), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &press);
}

void NativeDatePicker::resizeEvent(QResizeEvent *event) {
    QDateTimeEdit::resizeEvent(event);
    if (m_noneBox) {
        const QSize hint = m_noneBox->sizeHint();
        const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        // Centred by height: a box 16 high in a picker 24 high starts at 4.
        m_noneBox->setGeometry(frame + 1, (height() - hint.height()) / 2, hint.width(),
                               hint.height());
    }
}

// Reached both from the check box and from code. A checked box means there is a date, so box and
// state disagree when isChecked() equals none; the blocker keeps the correction from calling back
// here.
void NativeDatePicker::setNone(bool none) {
    m_none = none;
    if (m_noneBox && m_noneBox->isChecked() == none) {
        const QSignalBlocker blocker(m_noneBox);
        m_noneBox->setChecked(!none);
    }
    QPalette palette = lineEdit()->palette();
    // The date stays in the editor and is merely drawn in the disabled colour until a date counts
    // again.
    palette.setColor(QPalette::Text, none ? palette.color(QPalette::Disabled, QPalette::Text)
                                          : QApplication::palette().color(QPalette::Text));
    lineEdit()->setPalette(palette);
    update();
}

bool NativeDatePicker::setSystemTime(int flag, const QDateTime &value) {
    if (flag == GDT_NONE) {
        if (!(nativeStyle() & DTS_SHOWNONE))
            return false;
        setNone(true);
        return true;
    }
    // The range is tested here because setDateTime gives no answer by which a refusal could be
    // told.
    if (flag != GDT_VALID || !value.isValid() || value < minimumDateTime() ||
        value > maximumDateTime())
        return false;
    m_settingByCode = true;
    setDateTime(value);
    m_settingByCode = false;
    // Called outright, since the handler is held off by the flag and would not run at all for a
    // date equal to the current one.
    setNone(false);
    return true;
}

// With GDT_NONE the caller's value is left untouched.
int NativeDatePicker::systemTime(QDateTime &value) const {
    if (m_none)
        return GDT_NONE;
    value = dateTime();
    return GDT_VALID;
}

bool NativeDatePicker::setFormat(const QString &format) {
    const QString display = displayFormatFor(format);
    // Tested before anything is stored, so a format that translates to nothing leaves the old one
    // in force.
    if (!format.isEmpty() && display.isEmpty())
        return false;
    m_customFormat = format;
    applyFormat();
    // The editor keeps its former format when it cannot use the new one, and the comparison shows
    // which of the two it has.
    return format.isEmpty() || displayFormat() == display;
}

std::int32_t NativeDatePicker::setMonthCalColor(int part, std::int32_t color) {
    if (part < MCSC_BACKGROUND || part > MCSC_TRAILINGTEXT)
        return -1;
    const QColor previousColor = monthCalColor(part);
    // A colour set earlier is returned as it was given; otherwise the default is packed with red
    // lowest, so red 0x11, green 0x22, blue 0x33 gives 0x332211.
    const std::int32_t previous = m_colors.value(
        part, previousColor.red() | (previousColor.green() << 8) | (previousColor.blue() << 16));
    m_colors.insert(part, color);
    // Forgetting the popup makes watchPopup go through its colouring again. Installing the same
    // filter twice does not double it, so DTN_CLOSEUP is still sent once.
    m_watchedPopup = nullptr;
    watchPopup();
    return previous;
}

QColor NativeDatePicker::monthCalColor(int part) const {
    if (m_colors.contains(part))
        return forms::fromOleColor(m_colors.value(part));
    const QPalette palette = QApplication::palette();
    return part == MCSC_TEXT || part == MCSC_TITLETEXT ? palette.color(QPalette::Text)
                                                       : palette.color(QPalette::Base);
}

// Works through runs of equal characters and cuts or stretches each to a length Qt knows:
// "yyy-M-dddddd 'at' HHH tt" becomes "yyyy-M-dddd 'at' HH AP". An empty format gives an empty
// result.
QString NativeDatePicker::displayFormatFor(const QString &pickerFormat) {
    QString out;
    const QString letters = QStringLiteral("dhHmMsty");
    for (int i = 0; i < pickerFormat.size();) {
        const QChar c = pickerFormat.at(i);
        if (c == QLatin1Char('\'')) {
            // Quoted text, '' standing for one quote.
            const int end = pickerFormat.indexOf(QLatin1Char('\''), i + 1);
            // An unclosed quote takes the rest of the text and gets its closing quote added. A
            // doubled quote needs no case of its own: 'o''clock' is copied as two adjoining
            // pieces, which Qt reads as one text.
            const int stop = end < 0 ? pickerFormat.size() : end + 1;
            out += pickerFormat.mid(i, stop - i);
            if (end < 0)
                out += QLatin1Char('\'');
            i = stop;
            continue;
        }
        int run = 1;
        while (i + run < pickerFormat.size() && pickerFormat.at(i + run) == c)
            ++run;
        if (!letters.contains(c)) {
            // Other letters are quoted because Qt would take some of them as fields, as it does z
            // for milliseconds.
            if (c.isLetter())
                out += QLatin1Char('\'') + QString(run, c) + QLatin1Char('\'');
            else
                out += QString(run, c);
            i += run;
            continue;
        }
        switch (c.unicode()) {
        case 'd':
            out += QString(qMin(run, 4), c);
            break;
        case 'M':
            out += QString(qMin(run, 4), c);
            break;
        case 'y':
            // Qt has two-digit and four-digit years only, so one y counts as two and three or more
            // as four.
            out += run == 2 || run == 1 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            break;
        case 'h':
        case 'H':
        case 'm':
        case 's':
            out += QString(qMin(run, 2), c);
            break;
        case 't':
            out += run == 1 ? QStringLiteral("A") : QStringLiteral("AP");
            break;
        }
        i += run;
    }
    return out;
}

} // namespace rok2
