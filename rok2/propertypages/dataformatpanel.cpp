/*
 * Edits a data format object in a panel laid over a page. Open fills the controls from the object,
 * typeClick shows just those that belong to the chosen entry, and Close writes them back and tells
 * whether anything changed. The entry in the type box governs all three, and several entries share
 * one type number, so the format text has to tell them apart. The three checkbox values go by
 * index throughout: 0 false, 1 true, 2 null.
 */
#include "rok2/propertypages/dataformatpanel.h"

#include "platform/com/stddataformat.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/foundation/outsidehelpers.h"
#include "rok2/propertypages/formatoptions.h"
#include "rok2/propertypages/grd.h"
#include "rok2/propertypages/pagegeometry.h"

#include <QComboBox>
#include <QLineEdit>

namespace rok2 {

namespace {

// Notes a difference and hands back the new value.
template <class T> T track(const T &old, const T &now, bool &changed) {
    // Only ever sets the flag, so one flag can gather the differences of several fields.
    if (!(old == now))
        changed = true;
    return now;
}

} // namespace

DataFormatPanel::DataFormatPanel(QWidget *parent) : QWidget(parent) {
    resize(273, 185); // 4095 x 2775 twips
    setAutoFillBackground(true);
    m_type = new QComboBox(this);
    m_type->setGeometry(pageRect(120, 120, 1815, 315));
    // The text and the type number stored with it. Code elsewhere in the class compares the
    // position in this list with Custom, Checkbox, DateTime and Options, so the order matters.
    // Custom has to stand before the other entries numbered 1, because findData gives the first
    // match.
    const std::pair<const char *, int> entries[] = {
        {"None", 0}, {"Custom", 1}, {"Checkbox", 5}, {"Date/Time", 1}, {"Options", 1}};
    for (const auto &[text, number] : entries)
        m_type->addItem(QString::fromLatin1(text), number);
    m_listCount = new QLineEdit(QStringLiteral("1"), this);
    m_listCount->setGeometry(pageRect(2040, 120, 1215, 315));
    m_listCount->setPlaceholderText(QStringLiteral("ListCount"));
    m_options = new grd(this);
    m_options->setGeometry(pageRect(120, 600, 3855, 2055));
    formatOptions::setUpGrid(*m_options);
    m_dateTime = new QComboBox(this);
    // The date list, the format line and the options grid start at the same spot; typeClick shows
    // at most one of them.
    m_dateTime->setGeometry(pageRect(120, 600, 3375, 315));
    for (const char *name : formatOptions::DateTimeNames)
        m_dateTime->addItem(QString::fromLatin1(name));
    m_format = new QLineEdit(this);
    m_format->setGeometry(pageRect(120, 600, 3375, 315));
    m_format->setPlaceholderText(QStringLiteral("Format"));
    // The index follows the order false, true, null, while the tops place the true row above the
    // false one.
    const int tops[] = {960, 600, 1320}; // false, true, null
    const char *captions[] = {"False", "True", "Null"};
    for (int i = 0; i < 3; ++i) {
        m_bool[std::size_t(i)] = new QLineEdit(this);
        m_bool[std::size_t(i)]->setGeometry(pageRect(120, tops[i], 2175, 315));
        m_bool[std::size_t(i)]->setPlaceholderText(QString::fromLatin1(captions[i]));
        auto *types = new QComboBox(this);
        types->setGeometry(pageRect(2400, tops[i], 1095, 315));
        const std::pair<const char *, int> kinds[] = {
            {"Bool", vb::vbBoolean}, {"Date", vb::vbDate},     {"Empty", vb::vbEmpty},
            {"Null", vb::vbNull},    {"Number", vb::vbDouble}, {"String", vb::vbString}};
        for (const auto &[text, number] : kinds)
            types->addItem(QString::fromLatin1(text), number);
        m_boolType[std::size_t(i)] = types;
    }
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { typeClick(); });
    connect(m_listCount, &QLineEdit::textChanged, this, [this] {
        bool ok = false;
        const int rows = m_listCount->text().trimmed().toInt(&ok);
        // Text that is no number, or a negative one, leaves the rows as they are, so a half-typed
        // count does no harm to the list.
        if (ok && rows >= 0)
            m_options->setRows(rows);
    });
    m_options->Change.connect(
        [this] { vb::resumeNext([&] { formatOptions::normalizeValueCell(*m_options); }); });
    // Filling the type box chose its first entry before the signal was connected, so the first
    // layout has to be asked for here.
    typeClick();
}

void DataFormatPanel::typeClick() {
    const int entry = m_type->currentIndex();
    // No entry is chosen when Open meets a type number that isn't in the list; the controls then
    // stay as they were.
    if (entry < 0)
        return;
    m_format->setVisible(entry == Custom);
    m_dateTime->setVisible(entry == DateTime);
    m_listCount->setVisible(entry == Options);
    m_options->setVisible(entry == Options);
    const int number = m_type->itemData(entry).toInt();
    for (int i = 0; i < 3; ++i) {
        m_bool[std::size_t(i)]->setVisible(number == 4 || number == 5);
        m_boolType[std::size_t(i)]->setVisible(number == 4 || number == 5);
    }
}

void DataFormatPanel::Open(const com::StdDataFormat &f) {
    // Type 1 first lands on Custom here; the block below moves on to Date/Time or Options when the
    // format text calls for it.
    m_type->setCurrentIndex(m_type->findData(f.Type()));
    m_format->setText(f.Format());
    if (f.Type() == 1) {
        if (formatOptions::isDateTimeName(f.Format())) {
            m_type->setCurrentIndex(DateTime);
            m_dateTime->setCurrentText(f.Format());
        } else if (f.Format() == QLatin1String("Options")) {
            m_type->setCurrentIndex(Options);
            // Rows left from an earlier opening go before the stored list is shown.
            m_options->setRows(0);
            vb::resumeNext([&] { formatOptions::showJoined(*m_options, f.TrueValue()); });
            // Setting the count sends it back to the grid through textChanged, with the number of
            // rows it already has.
            m_listCount->setText(QString::number(m_options->Rows()));
        }
    }
    const vb::Variant values[] = {f.FalseValue(), f.TrueValue(), f.NullValue()};
    for (int i = 0; i < 3; ++i) {
        QComboBox *types = m_boolType[std::size_t(i)];
        types->setCurrentIndex(types->findData(int(values[i].varType())));
        // Null and Empty both show as blank text; the type box beside the line tells them apart.
        m_bool[std::size_t(i)]->setText(
            values[i].isNull() || values[i].isEmpty() ? QString() : vb::CStr(values[i]));
    }
    show();
    raise();
}

// Turns one line's text into a value of the kind chosen beside it: "1.5" becomes a number under
// Number and stays text under String. Empty and Null ignore what was typed. Close calls this
// inside vb::resumeNext, as the conversions work on free text.
vb::Variant DataFormatPanel::boolValue(int i) const {
    const QString text = m_bool[std::size_t(i)]->text();
    switch (m_boolType[std::size_t(i)]->currentData().toInt()) {
    case vb::vbBoolean:
        return vb::CBool(vb::Variant(text));
    case vb::vbDate:
        return vb::CDate(vb::Variant(text));
    case vb::vbEmpty:
        return {};
    case vb::vbNull:
        return vb::Variant(vb::NullTag{});
    case vb::vbDouble:
        return vb::CDbl(vb::Variant(text));
    default:
        return text;
    }
}

// Reads and converts the options list before it touches the format object, so a refused list
// returns with the object unchanged and the panel still showing. After that it stores the type,
// then the fields of the chosen entry, and hides the panel.
DataFormatPanel::Closed DataFormatPanel::Close(com::StdDataFormat &f) {
    bool changed = false;
    const int entry = m_type->currentIndex();
    vb::Variant list;
    if (entry == Options) {
        m_options->EndEdit();
        try {
            // With no rows the list stays an empty Variant and goes to JoinArray as such.
            if (m_options->Rows() > 0) {
                list = m_options->Value();
                for (std::int32_t i = list.lBound(); i <= list.uBound(); ++i) {
                    QString text = vb::CStr(list.at(i).at(2)).trimmed();
                    // Replaces the typed text at index 2 of the row by the value it stands for;
                    // this works on the local list, not on the grid.
                    list.at(i).at(2) = valueUtility().FromLiteral(text);
                }
            }
        } catch (const vb::VbError &e) {
            // The panel keeps what was typed so the value can be mended.
            rok2::formatOptions::reportRefusedList(e, QStringLiteral("Format"));
            return Closed::Refused;
        }
    }
    if (entry >= 0)
        vb::resumeNext([&] { f.setType(track(f.Type(), m_type->currentData().toInt(), changed)); });
    switch (entry) {
    case Custom:
        f.setFormat(track(f.Format(), m_format->text(), changed));
        break;
    case Checkbox:
        // boolValue runs before track, so a conversion that throws leaves the flag as it was. Each
        // value has a block of its own, apart from the other two.
        vb::resumeNext([&] { f.setTrueValue(track(f.TrueValue(), boolValue(1), changed)); });
        vb::resumeNext([&] { f.setFalseValue(track(f.FalseValue(), boolValue(0), changed)); });
        vb::resumeNext([&] { f.setNullValue(track(f.NullValue(), boolValue(2), changed)); });
        break;
    case DateTime:
        f.setFormat(track(f.Format(), m_dateTime->currentText(), changed));
        break;
    case Options:
        vb::resumeNext([&] {
            // This text is the mark by which Open knows an options list again; the list itself
            // travels in the true value.
            f.setFormat(QStringLiteral("Options"));
            f.setTrueValue(valueUtility().JoinArray(list));
        });
        // A list isn't compared with the old one: closing on Options reports a change each time,
        // even when nothing was edited.
        changed = true;
        break;
    default:
        break;
    }
    hide();
    return changed ? Closed::Changed : Closed::Unchanged;
}

} // namespace rok2
