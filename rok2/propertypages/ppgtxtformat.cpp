/*
 * Edits the data format of a text field: no format, a free format text, a named date or time
 * format, or a list of value pairs. SelectionChanged reads the format object, finds the matching
 * entry of the type box and fills that entry's controls, with m_loading set so that this does not
 * count as an edit. cboFTypeClick shows only the controls of the chosen entry. ApplyChanges goes
 * the other way and turns an option grid into one "Options(...)" text, which readOptionsText can
 * take apart again.
 */
#include "rok2/propertypages/ppgtxtformat.h"

#include "platform/com/stddataformat.h"
#include "platform/forms/flexgrid.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/fields/txt.h"
#include "rok2/foundation/baszebgrid.h"
#include "rok2/foundation/outsidehelpers.h"
#include "rok2/propertypages/formatoptions.h"
#include "rok2/propertypages/grd.h"
#include "rok2/propertypages/pagegeometry.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace CorvaneVm2 {

namespace {

QString literalOf(const vb::Variant &v) {
    return rok2::valueUtility().ToLiteral(v);
}

// Blanks around a literal do not count, so a list written with spaces after its commas can be read
// too.
vb::Variant valueOf(QString literal) {
    literal = literal.trimmed();
    return rok2::valueUtility().FromLiteral(literal);
}

using rok2::pageRect;

} // namespace

ppgTxtFormat::ppgTxtFormat(QWidget *parent) : forms::PropertyPage(parent) {
    setCaption(QStringLiteral("Format"));
    setDesignSize(QSize(320, 240)); // 4800 x 3600 twips
    m_type = new QComboBox(this);
    m_type->setGeometry(pageRect(120, 120, 1815, 315));
    // The number is the format's type. Three entries share type 1, so the type alone cannot tell
    // them apart; SelectionChanged decides by the format text. The order matters as well, because
    // the code compares the box's index with Custom, DateTime and Options.
    const std::pair<const char *, int> entries[] = {
        {"None", 0}, {"Custom", 1}, {"Date/Time", 1}, {"Options", 1}};
    for (const auto &[text, number] : entries)
        m_type->addItem(QString::fromLatin1(text), number);

    auto *countLabel = new QLabel(QStringLiteral("ListCount"), this);
    countLabel->setGeometry(pageRect(2040, 120, 700, 315));
    // The caption takes the room its text needs; the box follows it.
    countLabel->resize(std::max(countLabel->width(), countLabel->sizeHint().width()),
                       countLabel->height());
    m_listCount = new QLineEdit(QStringLiteral("1"), this);
    m_listCount->setGeometry(pageRect(2740, 120, 515, 315));
    // If the caption grew, the box moves right to stay clear of it.
    m_listCount->move(std::max(m_listCount->x(), countLabel->geometry().right() + 4),
                      m_listCount->y());
    // The buddy link is also what cboFTypeClick uses to hide a caption together with its box.
    countLabel->setBuddy(m_listCount);

    m_options = new rok2::grd(this);
    m_options->setGeometry(pageRect(120, 600, 3855, 2055));
    rok2::formatOptions::setUpGrid(*m_options);
    m_options->setColWidths(
        vb::Variant::array({vb::Variant(std::int32_t(2715)), vb::Variant(std::int32_t(750))}, 1));

    m_dateTime = new QComboBox(this);
    m_dateTime->setGeometry(pageRect(120, 600, 3375, 315));
    for (const char *name : rok2::formatOptions::DateTimeNames)
        m_dateTime->addItem(QString::fromLatin1(name));

    auto *formatLabel = new QLabel(QStringLiteral("Format"), this);
    formatLabel->setGeometry(pageRect(120, 600, 660, 315));
    m_format = new QLineEdit(this);
    m_format->setGeometry(pageRect(780, 600, 2715, 315));
    formatLabel->setBuddy(m_format);

    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { cboFTypeClick(); });
    connect(m_format, &QLineEdit::textChanged, this, [this] {
        if (!m_loading)
            setChanged(true);
    });
    // A date or time name is part of the format too: choosing another one is
    // an edit that Apply must write.
    connect(m_dateTime, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            setChanged(true);
    });
    connect(m_listCount, &QLineEdit::textChanged, this, [this] { txtListCountChange(); });
    m_options->Change.connect([this] { grdOptListChange(); });
    // Typing in a cell is an edit already, so Apply commits the open cell.
    connect(m_options->txtEdi(), &QLineEdit::textEdited, this, [this] { setChanged(true); });
    // The first entry was selected before the signals were connected, so the matching controls are
    // shown by hand once.
    cboFTypeClick();
}

// A value that no entry carries gives index -1, which clears the selection. Type 1 finds the first
// entry with that number, Custom.
void ppgTxtFormat::SelectByItemData(QComboBox *combo, int value) {
    combo->setCurrentIndex(combo->findData(value));
}

void ppgTxtFormat::cboFTypeClick() {
    const int entry = m_type->currentIndex();
    if (entry < 0)
        return;
    // These calls come before the captions are handled, which copy the state of their boxes. They
    // ask isHidden, since isVisible is false for every child while the page itself is not shown.
    m_format->setVisible(entry == Custom);
    m_dateTime->setVisible(entry == DateTime);
    m_listCount->setVisible(entry == Options);
    m_options->setVisible(entry == Options);
    // A caption shows with its box.
    for (QLabel *label : findChildren<QLabel *>())
        if (label->buddy())
            label->setVisible(!label->buddy()->isHidden());
    if (!m_loading)
        setChanged(true);
}

// Only a whole number from 0 up resizes the grid. With an empty or unreadable text the grid keeps
// its rows, and it is those rows, not this text, that OptionsText writes.
void ppgTxtFormat::txtListCountChange() {
    bool ok = false;
    const int rows = m_listCount->text().trimmed().toInt(&ok);
    if (ok && rows >= 0)
        m_options->setRows(rows);
    if (!m_loading)
        setChanged(true);
}

void ppgTxtFormat::grdOptListChange() {
    // A value cell is kept as a literal in its standard form.
    vb::resumeNext([&] { rok2::formatOptions::normalizeValueCell(*m_options); });
    if (!m_loading)
        setChanged(true);
}

// Null covers both no selected txt and a txt without a format object; SelectionChanged then
// disables the page and ApplyChanges writes nothing.
std::shared_ptr<com::StdDataFormat> ppgTxtFormat::selectedFormat() const {
    const std::shared_ptr<txt> box = SelectedControl<txt>();
    return box ? box->DataFormatObject() : nullptr;
}

void ppgTxtFormat::readJoinedOptions(const vb::Variant &joined) {
    rok2::formatOptions::showJoined(*m_options, joined);
}

// Fills the grid from a text beginning with "Options(", whose 8 characters are skipped.
// "Options(1,10,2,20)" leaves "1,10,2,20", four items and so two rows: 1 with 10 and 2 with 20.
void ppgTxtFormat::readOptionsText(const QString &format) {
    QString inner = format.mid(8);
    // The last parenthesis closes the list, so one inside an item is kept; without any, the rest
    // of the text is read to its end.
    const qsizetype close = inner.lastIndexOf(QLatin1Char(')'));
    if (close >= 0)
        inner.truncate(close);
    const QStringList items = inner.split(QLatin1Char(','));
    // Items count in pairs, and an odd one at the end is dropped: three items make one row.
    const int rows = inner.isEmpty() ? 0 : int(items.size() / 2);
    m_options->setRows(rows);
    for (int i = 1; i <= rows; ++i) {
        // Grid rows count from 1 and items from 0, so row 2 takes items 2 and 3.
        m_options->setValue(valueOf(items[2 * i - 2]), i, 1);
        // The value cell shows its literal, so that texts and dates keep
        // their kind when the page is applied again.
        m_options->setValue(literalOf(valueOf(items[2 * i - 1])), i, 2);
    }
}

void ppgTxtFormat::SelectionChanged() {
    m_loading = true;
    const std::shared_ptr<com::StdDataFormat> f = selectedFormat();
    setEnabled(f != nullptr);
    if (f) {
        // A format that cannot be read is reported; Retry reads it again.
        vb::runStep(
            [&] {
                // Type 1 selects Custom at first; the tests below move on to a closer entry if the
                // text fits one, and any other text stays Custom.
                SelectByItemData(m_type, f->Type());
                m_format->setText(f->Format());
                if (f->Type() == 1) {
                    if (rok2::formatOptions::isDateTimeName(f->Format())) {
                        m_type->setCurrentIndex(DateTime);
                        m_dateTime->setCurrentText(f->Format());
                    } else if (f->Format() == QLatin1String("Options")) {
                        m_type->setCurrentIndex(Options);
                        // The bare word "Options" carries no items; here they come from the
                        // format's TrueValue.
                        readJoinedOptions(f->TrueValue());
                        m_listCount->setText(QString::number(m_options->Rows()));
                    } else if (f->Format().startsWith(QLatin1String("Options("))) {
                        m_type->setCurrentIndex(Options);
                        readOptionsText(f->Format());
                        // The count follows the rows just read. Its change handler sets the grid
                        // to the same number again.
                        m_listCount->setText(QString::number(m_options->Rows()));
                    }
                }
            },
            basZebGrid::ReportingHandler(nullptr, {}));
    }
    m_loading = false;
    setChanged(false);
}

// Builds the list text row by row: rows 1 with 10 and 2 with 20 give "Options(1,10,2,20)". The
// second column holds literals as text, so each is read and written out again; one that cannot be
// read raises an error, which ApplyChanges catches.
QString ppgTxtFormat::OptionsText() const {
    QStringList items;
    for (int r = 1; r <= m_options->Rows(); ++r) {
        items << literalOf(m_options->Value(r, 1));
        items << literalOf(valueOf(vb::CStr(m_options->Value(r, 2))));
    }
    return QStringLiteral("Options(") + items.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Writes the chosen entry into the format object, the type first and then the text. For a list the
// text is built ahead of both, as that step can still fail.
void ppgTxtFormat::ApplyChanges() {
    const std::shared_ptr<com::StdDataFormat> f = selectedFormat();
    if (!f) {
        setChanged(false);
        return;
    }
    const int entry = m_type->currentIndex();
    QString optionsText;
    if (entry == Options) {
        // A cell still being edited counts.
        m_type->setFocus();
        // The open cell must be committed before OptionsText reads the grid.
        m_options->EndEdit();
        try {
            optionsText = OptionsText();
        } catch (const vb::VbError &e) {
            // A value that is no literal is refused before anything is
            // written; the page keeps the edits so the user can mend them.
            rok2::formatOptions::reportRefusedList(e, Caption());
            return;
        }
    }
    // No entry is selected if the format's type matched none; the type is then left alone, and so
    // is the text.
    if (entry >= 0)
        vb::resumeNext([&] { f->setType(m_type->itemData(entry).toInt()); });
    switch (entry) {
    case Custom:
        f->setFormat(m_format->text());
        break;
    case DateTime:
        f->setFormat(m_dateTime->currentText());
        break;
    case Options:
        f->setFormat(optionsText);
        break;
    // None sets the type only; no format text is written for it.
    default:
        break;
    }
    // The field is asked to redraw with the new format; a failure here does not undo what was
    // written.
    if (const std::shared_ptr<txt> box = SelectedControl<txt>())
        vb::resumeNext([&] { box->Refresh(); });
    setChanged(false);
}

} // namespace CorvaneVm2
