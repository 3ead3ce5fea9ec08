/*
 * Implements a check box control that can be bound to a column: a label, the platform's check box
 * and a dotted focus mark, laid out in twips. Register finds the column in a data table and takes
 * the null rule and, for Boolean data, the True/False pair from it. setValue turns a value into a
 * box state; stateChanged turns a box state back into a value and marks the column dirty. Layout
 * code changes the twip fields first, then placeConstituents moves the widgets. Many methods run
 * their steps under vb::resumeNext and restore vb::Err at the end, so callers do not see errors
 * from skipped steps.
 */
#include "rok2/fields/chk.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/field.h"
#include "platform/com/dispatch.h"
#include "platform/com/stddataformat.h"
#include "platform/forms/extender.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/forms/olecolor.h"
#include "platform/forms/propertybag.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/fields/fieldsupport.h"
#include "rok2/foundation/arrayhelpers.h"
#include "rok2/foundation/frmabout.h"
#include "rok2/foundation/variantcompare.h"
#include "rok2/server.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <functional>

namespace CorvaneVm2 {

namespace {

const rok2::ClassRegistrar chkRegistrar{ProgIdChk, ClsidChk,
                                     []() -> com::ObjectPtr { return forms::makeControl<chk>(); }};

constexpr std::int32_t ChkYellow = 0xFFFF;
// The literal is too large for a signed 32-bit number, hence the cast. An OLE colour with the high
// bit set names a system colour, so it has to go through forms::fromOleColor before use.
constexpr std::int32_t ChkButtonFace = std::int32_t(0x8000000F);

// The box's states as the control counts them.
enum BoxState : int { Unchecked = 0, Checked = 1, Grayed = 2 };

// The platform's check box with the control's click rule: with nulls
// allowed a click runs unchecked -> checked -> grayed -> unchecked,
// otherwise it toggles (a grayed box unchecks). The next state is taken from
// what the box shows, so a state set by a value pushed in before nulls were
// allowed cannot put the cycle out of step.
class CheckBox final : public QCheckBox {
public:
    using QCheckBox::QCheckBox;
    // Asked anew at every click, so a later change of the null rule needs no call to the box. An
    // empty function counts as nulls not allowed.
    std::function<bool()> nullAllowed;

protected:
    // Qt's own three-state order is unchecked, partially checked, checked. Replacing this hook
    // gives the control its different order while clicks and the space key still arrive the usual
    // way.
    void nextCheckState() override {
        const Qt::CheckState now = checkState();
        if (nullAllowed && nullAllowed()) {
            setCheckState(now == Qt::Unchecked ? Qt::Checked
                          : now == Qt::Checked ? Qt::PartiallyChecked
                                               : Qt::Unchecked);
        } else {
            setCheckState(now == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
        }
    }
};

// The dotted rectangle drawn round the box while it has the focus.
class FocusMark final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        QPen pen(palette().color(QPalette::WindowText));
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        // A one-pixel outline reaches one pixel past the rectangle's width and height. For a 20 by
        // 20 widget the rectangle is cut to 19 by 19, so the right and bottom lines fall on pixel
        // 19 and stay visible.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Equality as the run-time's `=` gives it on two values: numbers by value
// (True is -1), texts by exact codes, a number never equals a text, Empty
// equals 0 and "", Null equals nothing. Objects and arrays equal nothing.
bool sameValue(const vb::Variant &a, const vb::Variant &b) {
    if (a.isObject() || b.isObject() || a.isArray() || b.isArray())
        return false;
    // A text against a number is turned away here, before the comparison could convert one of
    // them: "1" and 1 are unequal. Empty is let through, since it may equal either kind.
    if (a.isString() != b.isString() && !a.isEmpty() && !b.isEmpty())
        return false;
    try {
        // A comparison without an order counts as unequal, and so does one that throws. Callers
        // such as setValue can therefore use the result without a guard of their own.
        const std::optional<int> order = vb::compareVariants(a, b, false);
        return order && *order == 0;
    } catch (...) {
        return false;
    }
}

// How TrueValue and FalseValue are kept: Boolean-like values as Booleans,
// numbers and number texts as Doubles, anything else as given. Texts are
// read with "." as the decimal point whatever the locale, so that a stored
// "0.5" means the same everywhere; numbers are taken as they are.
vb::Variant coerced(const vb::Variant &v) {
    // Booleans are tested first because in VB they count as numeric too; the next test would turn
    // True into -1.0 and lose its type.
    if (basZebGrid::IsBooleanValue(v))
        return vb::CBool(v);
    if (vb::IsNumeric(v))
        return v.isString() ? vb::Val(v.stringRef()) : vb::CDbl(v);
    return v;
}

// Writes value, or nothing when it equals the default by the run-time's `=`
// (so a FalseValue of False or 0.0 against the default 0 is not stored).
void writeUnlessDefault(forms::PropertyBag &bag, const QString &name, const vb::Variant &value,
                        const vb::Variant &defaultValue) {
    // Passing the default itself as the value makes the two arguments identical, even where the
    // types differed, as with False and 0. The isString test concerns Empty, which sameValue finds
    // equal to "": against a text default it is written as it is.
    if (sameValue(value, defaultValue) && value.isString() == defaultValue.isString())
        bag.WriteProperty(name, defaultValue, defaultValue);
    else
        bag.WriteProperty(name, value, defaultValue);
}

// Any number other than Checked or Grayed becomes unchecked, so callers that must refuse bad
// states check the range first.
Qt::CheckState toQt(int state) {
    return state == Checked ? Qt::Checked : state == Grayed ? Qt::PartiallyChecked : Qt::Unchecked;
}

} // namespace

chk::chk(QWidget *parent) : forms::UserControl(parent) {
    setObjectName(QStringLiteral("chk"));
    lbl1 = new QLabel(QStringLiteral("Caption"), this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setAlignment(Qt::AlignRight | Qt::AlignTop);
    shpMark = new FocusMark(this);
    shpMark->setObjectName(QStringLiteral("shpMark"));
    // The mark starts 30 twips outside the box, so it must let mouse events through to what lies
    // beneath it.
    shpMark->setAttribute(Qt::WA_TransparentForMouseEvents);
    shpMark->hide();
    auto *box = new CheckBox(this);
    box->nullAllowed = [this] { return mfNullAllowed; };
    chk1 = box;
    chk1->setObjectName(QStringLiteral("chk1"));
    // The filter feeds eventFilter, which raises the key and mouse events and shows the focus
    // mark. Together with the focus proxy, focus given to the control arrives at the box and
    // passes through the filter as well.
    chk1->installEventFilter(this);
    setFocusProxy(chk1);
    lbl1->setBuddy(chk1);
    // Qt emits this signal only when the state really changes. Setting the state the box already
    // has therefore does not run stateChanged.
    connect(chk1, &QCheckBox::stateChanged, this, [this] { stateChanged(); });
    resize(forms::twipsToPixelsX(3000), forms::twipsToPixelsY(360));
    applyLabelColors();
    applyBoxColors();
    placeConstituents();
}

chk::~chk() = default;

// ---- Properties ----

void chk::AboutBox() {
    vb::resumeNext([] { rok2::frmAbout::ShowAboutBox(); });
}

void chk::setBackColor(std::int32_t color) {
    m_backColor = color;
    applyBoxColors();
    PropertyChanged(QStringLiteral("BackColor"));
}

void chk::setForeColor(std::int32_t color) {
    m_foreColor = color;
    applyBoxColors();
    PropertyChanged(QStringLiteral("ForeColor"));
}

bool chk::Enabled() const {
    // Asks for the box's own flag up to this control. A disabled form does not make the property
    // read False, and WriteProperties does not store such a passing state.
    return chk1->isEnabledTo(this);
}

void chk::setEnabled(bool enabled) {
    // Only the inner box is disabled; the label keeps its normal look. The tab stop follows, so
    // the keyboard skips a box that cannot be used.
    chk1->setEnabled(enabled);
    if (auto site = Extender())
        site->setTabStop(enabled);
    PropertyChanged(QStringLiteral("Enabled"));
}

QFont chk::Font() const {
    return chk1->font();
}

void chk::setFont(const QFont &font) {
    chk1->setFont(font);
    PropertyChanged(QStringLiteral("Font"));
}

void chk::setBackStyle(std::int16_t style) {
    // Refused before anything is stored, so error 380 leaves the old style in force. Style 1 fills
    // the label's background and 0 leaves it unfilled.
    if (style != 0 && style != 1)
        vb::raiseError(380);
    m_backStyle = style;
    applyLabelColors();
    PropertyChanged(QStringLiteral("BackStyle"));
}

void chk::Refresh() {
    chk1->repaint();
}

void chk::setUseMnemonic(bool use) {
    m_useMnemonic = use;
    // A label shows "&" as a mnemonic only while it has a buddy.
    lbl1->setBuddy(use ? chk1 : nullptr);
    lbl1->setText(m_caption);
    PropertyChanged(QStringLiteral("UseMnemonic"));
}

QString chk::Caption() const {
    return m_caption;
}

void chk::setCaption(const QString &caption) {
    m_caption = caption;
    lbl1->setText(caption);
    PropertyChanged(QStringLiteral("Caption"));
}

// Sets the label and box positions for one of the two layouts. With AlignLeft and a label width of
// 1000 the box starts at 1050; with AlignTop it starts at 30, below the label. Another value
// raises 380 before any field has changed.
void chk::setLabelAlign(std::int32_t align) {
    if (align == AlignTop) {
        m_labelLeft = 0;
        m_labelTop = 0;
        lbl1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_boxLeft = 30;
        m_boxTop = m_labelHeight + 30;
    } else if (align == AlignLeft) {
        m_labelLeft = 0;
        m_labelTop = 50;
        lbl1->setAlignment(Qt::AlignRight | Qt::AlignTop);
        m_boxLeft = m_labelWidth + 50;
        m_boxTop = 30;
    } else {
        vb::raiseError(380);
    }
    // Must be stored before layoutControls runs, because that method picks its height rule from
    // this field.
    mlngLabelAlign = align;
    placeConstituents();
    layoutControls();
    PropertyChanged(QStringLiteral("LabelAlign"));
}

std::int32_t chk::LabelWidth() const {
    // The width is kept as a double, since dragging or pixel conversion can leave a fraction. Only
    // this property rounds it: 1000.5 reads as 1001, while WriteProperties stores the unrounded
    // width.
    return std::int32_t(std::lround(m_labelWidth));
}

// Sets the width without moving the box or announcing a change. ReadProperties uses it because the
// setLabelAlign call that follows there works out the box position.
void chk::setLabelWidthTwips(double width) {
    if (width < 0)
        vb::raiseError(380);
    m_labelWidth = width;
    placeConstituents();
}

void chk::setLabelWidth(std::int32_t width) {
    // The checked setter comes first: a negative width raises 380 there, and the box position
    // below is not touched.
    setLabelWidthTwips(width);
    m_boxLeft = m_labelWidth + 50;
    placeConstituents();
    layoutControls();
    PropertyChanged(QStringLiteral("LabelWidth"));
}

QString chk::ToolTipText() const {
    return chk1->toolTip();
}

void chk::setToolTipText(const QString &text) {
    // The text goes to the site, the box and the label, so the tip shows over either part. The
    // getter reads it back from the box alone.
    if (auto site = Extender())
        site->setToolTipText(text);
    chk1->setToolTip(text);
    lbl1->setToolTip(text);
    PropertyChanged(QStringLiteral("ToolTipText"));
}

std::int32_t chk::WhatsThisHelpID() const {
    // The id is kept as a dynamic property of the box. While none has been set, the invalid
    // variant converts to 0.
    return chk1->property(basZebGrid::WhatsThisHelpIdProperty).toInt();
}

void chk::setWhatsThisHelpID(std::int32_t id) {
    chk1->setProperty(basZebGrid::WhatsThisHelpIdProperty, id);
    PropertyChanged(QStringLiteral("WhatsThisHelpID"));
}

bool chk::WordWrap() const {
    return lbl1->wordWrap();
}

void chk::setWordWrap(bool wrap) {
    lbl1->setWordWrap(wrap);
    PropertyChanged(QStringLiteral("WordWrap"));
}

void chk::setFalseValue(const vb::Variant &value) {
    // Neither the box nor mvarValue is worked out again here. The new value counts from the next
    // setValue or the next change of the box.
    mvarFalseValue = coerced(value);
    PropertyChanged(QStringLiteral("FalseValue"));
}

void chk::setTrueValue(const vb::Variant &value) {
    mvarTrueValue = coerced(value);
    PropertyChanged(QStringLiteral("TrueValue"));
}

// ---- Value and the box ----

int chk::boxState() const {
    switch (chk1->checkState()) {
    case Qt::Checked:
        return Checked;
    case Qt::PartiallyChecked:
        return Grayed;
    default:
        return Unchecked;
    }
}

void chk::setBoxState(int state) {
    chk1->setCheckState(toQt(state));
}

void chk::setValue(const vb::Variant &value) {
    // The false value is tested first and so wins if a value equals both. With the pair False and
    // True, 0 and Empty give unchecked, -1 gives checked, and 1 or Null gives grayed.
    const int state = sameValue(mvarFalseValue, value)  ? Unchecked
                      : sameValue(mvarTrueValue, value) ? Checked
                                                        : Grayed;
    // If the box changes, stateChanged runs inside this call and overwrites mvarValue with one of
    // the control's own values. The assignment below must therefore come second: with the pair
    // False and True, a value of 5 grays the box but is still read back as 5.
    setBoxState(state);
    // The value itself is kept, also when the box can only show it grayed.
    mvarValue = value;
    PropertyChanged(QStringLiteral("Value"));
}

// Runs once for every change of the box, whether a click or the control
// made it.
void chk::stateChanged() {
    const vb::ErrInfo before = vb::Err().info();
    const int state = boxState();
    // This has to be done before the column is marked dirty, because the column reads the value
    // back during that call.
    mvarValue = state == Unchecked ? mvarFalseValue
                : state == Checked ? mvarTrueValue
                                   : mvarNullValue;
    // The column reads the value back and has it validated; a refusal (or the
    // column still pushing values in) leaves the value to the next try.
    vb::resumeNext([&] {
        // A disabled or unbound box leaves the column alone, but Click and the change notice below
        // still go out.
        if (!chk1->isEnabledTo(this) || !mfRegistered)
            return;
        const std::shared_ptr<dvw> table = basZebGrid::FindBoundDvw(Extender(), false);
        if (!table)
            vb::raiseError(91);
        // The column is found by the index that Register stored, so the control has to be
        // registered again if that index no longer fits.
        table->Columns()->Item(vb::Variant(std::int32_t(mintCol)))->setDirty(true);
    });
    // Click also follows a state set by code, not just a mouse click. It has its own block so that
    // a failing handler does not hold back the change notice.
    vb::resumeNext([&] { Click.raise(); });
    vb::resumeNext([&] { PropertyChanged(QStringLiteral("Value")); });
    vb::Err().set(before);
}

// ---- Binding ----

void chk::Register(com::ObjectPtr &objdvw, std::int16_t &intCol) {
    // Binds the control to its column in objdvw and hands the column's index back through intCol.
    // The lookup decides success; the steps after it are independent, so a column without a field
    // or format still passes on its read-only state.
    const vb::ErrInfo before = vb::Err().info();
    ColumnPtr column;
    // True only if the whole lookup ran without an error, which is why column may be used without
    // a null check further down.
    mfRegistered = vb::resumeNext([&] {
        const forms::ExtenderPtr site = Extender();
        if (!site)
            vb::raiseError(91);
        // An empty DataField falls back to the control's own name, so a control named like its
        // column needs no further setting.
        QString key = site->DataField();
        if (key.isEmpty())
            key = site->Name();
        const std::shared_ptr<dvw> table = basZebGrid::AsDvw(objdvw);
        if (!table)
            vb::raiseError(13);
        column = table->Columns()->Item(vb::Variant(key));
        mintCol = column->Index();
    });
    if (mfRegistered) {
        // intCol is written on success only; after a failed lookup the caller's variable keeps
        // what it held.
        intCol = mintCol;
        FieldPtr field;
        // Without a field this step ends in error 91 and mfNullAllowed keeps its former value. The
        // step below then finds field null and does nothing.
        vb::resumeNext([&] {
            field = column->Field();
            if (!field)
                vb::raiseError(91);
            mfNullAllowed = (field->Attributes() & ado::adFldIsNullable) != 0;
        });
        vb::resumeNext([&] {
            if (!field || field->Type() != ado::adBoolean)
                return;
            // A Boolean field overrides whatever pair was stored with the control. The null value
            // follows the null rule: a grayed box gives Null if the field takes it, otherwise
            // False.
            setFalseValue(false);
            setTrueValue(true);
            mvarNullValue = mfNullAllowed ? vb::Variant(vb::Null) : vb::Variant(false);
        });
        // Runs after the field's step on purpose, so that a Boolean format has the last word on
        // nulls. If its FalseValue and NullValue are both 0, a null could not be told from False
        // and the box gets only two states.
        vb::resumeNext([&] {
            const std::shared_ptr<com::StdDataFormat> format = column->DataFormat();
            if (!format || format->Type() != com::StdDataFormat::fmtBoolean)
                return;
            mfNullAllowed = !basZebGrid::VariantsEqual(format->FalseValue(), format->NullValue());
            // The column hands the box its display values, which the format has
            // already turned into True, False or Null, and turns them back into
            // the format's own values; the box speaks the column's language.
            setFalseValue(false);
            setTrueValue(true);
            mvarNullValue = mfNullAllowed ? vb::Variant(vb::Null) : vb::Variant(false);
        });
        // Goes through setEnabled rather than straight to the box, so that the tab stop of a
        // read-only column is switched off too.
        vb::resumeNext([&] { setEnabled(!column->ReadOnly()); });
        vb::resumeNext([&] {
            // At run time the column supplies the tool tip; at design time the label is coloured
            // instead, to show that a column was found.
            if (Ambient().UserMode())
                setToolTipText(column->ToolTipText());
            else
                MarkConnected(true);
        });
    }
    vb::Err().set(before);
}

rok2::Hwnd chk::hWnd() const {
    return rok2::hwndOf(this);
}

void chk::ReRegister() {
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        // Works at design time only. Register takes both arguments by reference and so needs
        // locals; the index it finds is not lost, since it is also kept in mintCol.
        if (Ambient().UserMode())
            return;
        com::ObjectPtr table = DesignDvw();
        std::int16_t column = 0;
        Register(table, column);
    });
    vb::Err().set(before);
}

void chk::MarkConnected(bool flag) {
    // Only the colour field changes here, and applyLabelColors paints it. With BackStyle 0 the
    // label is not filled, so the mark does not show.
    m_labelBackColor = flag ? ChkYellow : ChkButtonFace;
    applyLabelColors();
}

std::shared_ptr<dvw> chk::DesignDvw() const {
    const vb::ErrInfo before = vb::Err().info();
    std::shared_ptr<dvw> found;
    vb::resumeNext([&] {
        const forms::ExtenderPtr site = Extender();
        if (!site)
            return;
        com::ObjectPtr candidate;
        // A DataMember names the table among the controls of the parent form. Without one, the
        // control is taken to sit inside the table, and its container is tried.
        if (!site->DataMember().isEmpty()) {
            if (const std::shared_ptr<forms::Form> form = site->Parent())
                candidate = form->Controls().find(site->DataMember());
        } else {
            candidate = site->Container();
        }
        found = basZebGrid::AsDvw(candidate);
    });
    vb::Err().set(before);
    // Null if there is no site, nothing was found or a step failed.
    return found;
}

// ---- Life cycle ----

void chk::InitProperties() {
    const vb::ErrInfo before = vb::Err().info();
    // The width comes second because setLabelWidth puts the box at its final place, 1050 for a
    // width of 1000.
    vb::resumeNext([&] { setLabelAlign(AlignLeft); });
    vb::resumeNext([&] { setLabelWidth(1000); });
    vb::Err().set(before);
}

// Each property is read in a block of its own, so a bad stored value costs only that property and
// the rest still load. The defaults must match those in WriteProperties, since a value equal to
// its default need not be in the bag.
void chk::ReadProperties(forms::PropertyBag &bag) {
    const vb::ErrInfo before = vb::Err().info();
    auto read = [&](const char *name, const vb::Variant &defaultValue) {
        return bag.ReadProperty(QString::fromLatin1(name), defaultValue);
    };
    vb::resumeNext([&] {
        m_backColor = vb::CLng(read("BackColor", ChkButtonFace));
        applyBoxColors();
    });
    vb::resumeNext([&] {
        m_foreColor = vb::CLng(read("ForeColor", std::int32_t(0x80000008)));
        applyBoxColors();
    });
    vb::resumeNext([&] { chk1->setEnabled(vb::CBool(read("Enabled", true))); });
    vb::resumeNext([&] {
        const QFont ambient = Ambient().Font();
        QFont font;
        const QString stored = vb::CStr(read("Font", ambient.toString()));
        // A font text that cannot be parsed ends the block here, and the box keeps the font it
        // has.
        if (!font.fromString(stored))
            vb::raiseError(380);
        setFont(font);
    });
    vb::resumeNext([&] {
        m_backStyle = vb::CInt(read("BackStyle", std::int16_t(1)));
        applyLabelColors();
    });
    vb::resumeNext([&] {
        m_useMnemonic = vb::CBool(read("UseMnemonic", true));
        lbl1->setBuddy(m_useMnemonic ? chk1 : nullptr);
    });
    vb::resumeNext([&] {
        m_caption = vb::CStr(read("Caption", QStringLiteral("Caption")));
        lbl1->setText(m_caption);
    });
    // The width has to be read before LabelAlign, whose setter places the box from it: a stored
    // 1500 puts the box at 1550 in the left layout.
    vb::resumeNext([&] { setLabelWidthTwips(vb::CSng(read("LabelWidth", std::int16_t(1000)))); });
    vb::resumeNext([&] { chk1->setToolTip(vb::CStr(read("ToolTipText", QString()))); });
    vb::resumeNext([&] {
        chk1->setProperty(basZebGrid::WhatsThisHelpIdProperty,
                          vb::CLng(read("WhatsThisHelpID", std::int16_t(0))));
    });
    vb::resumeNext([&] { lbl1->setWordWrap(vb::CBool(read("WordWrap", false))); });
    vb::resumeNext([&] { setLabelAlign(vb::CLng(read("LabelAlign", std::int32_t(AlignLeft)))); });
    vb::resumeNext([&] {
        // The bag holds the box's state, 0 to 2, not the bound value. A 2 gives a grayed box; a 3
        // raises 380 and leaves the box as it was.
        const std::int16_t state = vb::CInt(read("Value", std::int16_t(0)));
        if (state < Unchecked || state > Grayed)
            vb::raiseError(380);
        setBoxState(state);
    });
    vb::resumeNext([&] { setFalseValue(read("FalseValue", std::int16_t(0))); });
    vb::resumeNext([&] { setTrueValue(read("TrueValue", std::int16_t(1))); });
    vb::Err().set(before);
}

void chk::WriteProperties(forms::PropertyBag &bag) {
    const vb::ErrInfo before = vb::Err().info();
    auto write = [&](const char *name, const vb::Variant &value, const vb::Variant &defaultValue) {
        // A property that fails to write is skipped, and those after it are still stored.
        vb::resumeNext(
            [&] { writeUnlessDefault(bag, QString::fromLatin1(name), value, defaultValue); });
    };
    write("BackColor", m_backColor, ChkButtonFace);
    write("ForeColor", m_foreColor, std::int32_t(0x80000008));
    write("Enabled", chk1->isEnabledTo(this), true);
    // The ambient font is the default, so a control that uses its container's font does not pin
    // that font in the bag.
    write("Font", chk1->font().toString(), Ambient().Font().toString());
    write("BackStyle", m_backStyle, std::int16_t(1));
    write("UseMnemonic", m_useMnemonic, true);
    write("Caption", m_caption, QStringLiteral("Caption"));
    write("LabelWidth", float(m_labelWidth), float(1000));
    write("ToolTipText", chk1->toolTip(), QString());
    write("WhatsThisHelpID", WhatsThisHelpID(), std::int32_t(0));
    write("WordWrap", lbl1->wordWrap(), false);
    write("LabelAlign", mlngLabelAlign, std::int32_t(AlignLeft));
    write("Value", std::int16_t(boxState()), std::int16_t(0));
    // Values never set stay unset: stored as Empty they would read back
    // as 0 and make a checked box unchecked.
    if (!mvarFalseValue.isEmpty())
        write("FalseValue", mvarFalseValue, std::int16_t(0));
    if (!mvarTrueValue.isEmpty())
        write("TrueValue", mvarTrueValue, std::int16_t(1));
    vb::Err().set(before);
}

void chk::Show() {
    // Registering comes first because it can set the design-time mark. The site's tool tip is then
    // copied by setToolTipText, which also reaches the label that ReadProperties leaves without
    // one.
    ReRegister();
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        if (const forms::ExtenderPtr site = Extender())
            setToolTipText(site->ToolTipText());
    });
    vb::Err().set(before);
}

void chk::AmbientChanged(const QString &name) {
    // The control's name can serve as the column key in Register, so a new name may lead to
    // another column.
    if (name.compare(QLatin1String("DisplayName"), Qt::CaseInsensitive) == 0)
        ReRegister();
}

void chk::EnterFocus() {
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] { basZebGrid::InheritHelpIds(Extender(), this); });
    vb::resumeNext([&] {
        if (!mfRegistered)
            return;
        const std::shared_ptr<dvw> table = basZebGrid::FindBoundDvw(Extender(), false);
        if (!table)
            vb::raiseError(91);
        // The offset tells the table that the column's own control has the
        // focus already.
        table->SetActiveColumn(QString(), std::int16_t(mintCol - 10000));
    });
    vb::Err().set(before);
}

bool chk::eventFilter(QObject *watched, QEvent *event) {
    if (watched != chk1)
        return forms::UserControl::eventFilter(watched, event);
    // Stays false if a handler fails before its result is looked at, so the box then still gets
    // the event.
    bool swallow = false;
    vb::resumeNext([&] {
        switch (event->type()) {
        case QEvent::FocusIn:
            shpMark->show();
            break;
        case QEvent::FocusOut:
            shpMark->hide();
            break;
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            std::int16_t code = forms::FlexGrid::keyCodeOf(key);
            std::int16_t shift = forms::FlexGrid::shiftOf(key->modifiers());
            KeyDown.raise(code, shift);
            // A code of 0 after KeyDown drops the key: KeyPress is not raised and the box never
            // sees it.
            if (code == 0) {
                swallow = true;
                break;
            }
            // Keys without text, such as the arrows, raise KeyDown but no KeyPress. Where there is
            // text, its first UTF-16 unit is passed, and a 0 left by the handler swallows the key.
            if (!key->text().isEmpty()) {
                std::int16_t ascii = std::int16_t(key->text().at(0).unicode());
                KeyPress.raise(ascii);
                swallow = ascii == 0;
            }
            break;
        }
        case QEvent::KeyRelease: {
            auto *key = static_cast<QKeyEvent *>(event);
            std::int16_t code = forms::FlexGrid::keyCodeOf(key);
            std::int16_t shift = forms::FlexGrid::shiftOf(key->modifiers());
            KeyUp.raise(code, shift);
            swallow = code == 0;
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QPointF at = mouse->position();
            // Qt reports no single button for a move, so the set of buttons held down is used
            // there; a press or release names the button that caused it.
            std::int16_t button = forms::FlexGrid::buttonOf(
                event->type() == QEvent::MouseMove ? mouse->buttons() : mouse->button());
            std::int16_t shift = forms::FlexGrid::shiftOf(mouse->modifiers());
            // The position is relative to the box, not to the whole control, and is converted from
            // pixels to twips.
            float x = float(forms::pixelsToTwipsX(at.x()));
            float y = float(forms::pixelsToTwipsY(at.y()));
            if (event->type() == QEvent::MouseButtonPress)
                MouseDown.raise(button, shift, x, y);
            else if (event->type() == QEvent::MouseButtonRelease)
                MouseUp.raise(button, shift, x, y);
            else
                MouseMove.raise(button, shift, x, y);
            break;
        }
        default:
            break;
        }
    });
    // A swallowed event ends here, before the base class filter and the box. Mouse and focus
    // events leave swallow false and go on.
    return swallow || forms::UserControl::eventFilter(watched, event);
}

// ---- Layout ----

void chk::placeConstituents() {
    using fieldsupport::place;
    // The fields are in twips and are the source for the widgets' geometry. Code that changes a
    // field must call this afterwards, or the change stays invisible.
    place(lbl1, m_labelLeft, m_labelTop, m_labelWidth, m_labelHeight);
    place(chk1, m_boxLeft, m_boxTop, m_boxWidth, m_boxHeight);
    place(shpMark, m_markLeft, m_markTop, m_markSize, m_markSize);
}

void chk::Resize() {
    layoutControls();
}

// Runs on every resize and after the label settings change. When the left
// edge moved and the right one stayed (a drag of the left edge in the
// designer), the label gives up the difference, so the box keeps its place
// on the form.
void chk::layoutControls() {
    // The resize at the end can lead back here through Resize. The flag stops that second run
    // before it measures edges and alters the label again.
    if (mfInResize)
        return;
    mfInResize = true;
    const vb::ErrInfo before = vb::Err().info();
    bool refused = false;
    const auto [left, right] = fieldsupport::siteEdges(*this);
    if (m_labelWidth > 0 &&
        fieldsupport::leftEdgeDragged({left, right}, {msngLastLeft, msngLastRight})) {
        // Example: the left edge moves from 2000 to 2200 while the right stays at 5000. A label of
        // 1000 shrinks to 800 and the box moves from 1050 to 850 inside the control, so on the
        // form it stays at 3050. A move of 1200 would give -200 and is refused.
        const double width = m_labelWidth - (left - msngLastLeft) + (right - msngLastRight);
        if (width < 0)
            refused = true;
        else
            m_labelWidth = width;
        m_boxLeft = m_labelWidth + 50;
    }
    // The edges are remembered even after a refusal, so the next drag is measured from where the
    // control now stands.
    msngLastLeft = left;
    msngLastRight = right;
    double height = 0;
    if (mlngLabelAlign == AlignTop) {
        // The 60 is the gap of 30 above the box plus 30 below it. In this layout the label takes
        // the control's full width, whatever width it had before.
        height = m_labelHeight + m_boxHeight + 60;
        m_labelWidth = forms::pixelsToTwipsX(width());
    } else {
        // A refused drag resets the label to 1000 and the box to 1050 instead of leaving the width
        // from before the drag.
        if (refused) {
            m_labelWidth = 1000;
            m_boxLeft = m_labelWidth + 50;
        }
        height = m_labelTop + m_labelHeight;
    }
    m_markLeft = m_boxLeft - 30;
    m_markTop = m_boxTop - 30;
    placeConstituents();
    vb::resumeNext([&] {
        // The height follows from the layout, so dragging the control taller or shorter snaps
        // back. this-> is needed because the local height hides the method, and the comparison
        // saves a resize that would change nothing.
        const int pixels = forms::twipsToPixelsY(height);
        if (pixels != this->height())
            resize(width(), pixels);
    });
    vb::Err().set(before);
    // Without this the guard would block every later layout. A new early return above must clear
    // the flag as well.
    mfInResize = false;
}

void chk::applyLabelColors() {
    QPalette palette = lbl1->palette();
    palette.setColor(QPalette::Window, forms::fromOleColor(m_labelBackColor, palette));
    lbl1->setPalette(palette);
    // Unfilled, the label lets the control's own background show through, and the colour set above
    // has no visible effect.
    lbl1->setAutoFillBackground(m_backStyle == 1);
}

void chk::applyBoxColors() {
    // The back colour goes on the control itself and shows around and behind its parts. It is set
    // before the box's palette is read, so that palette already carries the inherited colour.
    QPalette own = palette();
    own.setColor(QPalette::Window, forms::fromOleColor(m_backColor, own));
    setPalette(own);
    setAutoFillBackground(true);
    QPalette box = chk1->palette();
    const QColor fore = forms::fromOleColor(m_foreColor, box);
    // Styles differ in the role they use for a check box's text, so both get the fore colour.
    box.setColor(QPalette::WindowText, fore);
    box.setColor(QPalette::ButtonText, fore);
    chk1->setPalette(box);
}

// ---- Late binding ----

const com::DispatchTable *chk::dispatchTable() const {
    using namespace com;
    using namespace fieldsupport;
    // Built once and shared by all instances. Value and the True/False pair use asVariant, so
    // their types reach the setters unchanged and coerced or sameValue can judge them.
    static const DispatchTable table{fieldsupport::withLibraryMembers<chk>({
        method("AboutBox", DispIdAboutBox, &chk::AboutBox),
        member("BackColor", 0x6803000D, &chk::BackColor, &chk::setBackColor, &asLong),
        member("ForeColor", 0x6803000C, &chk::ForeColor, &chk::setForeColor, &asLong),
        member("Enabled", 0x6803000B, &chk::Enabled, &chk::setEnabled, &asBoolean),
        fontMember<chk>(),
        member("BackStyle", 0x6803000A, &chk::BackStyle, &chk::setBackStyle, &asInteger),
        method("Refresh", 0x6003000E, &chk::Refresh),
        member("UseMnemonic", 0x68030009, &chk::UseMnemonic, &chk::setUseMnemonic, &asBoolean),
        member("Caption", 0x68030008, &chk::Caption, &chk::setCaption, &asString),
        member("LabelAlign", 0x68030007, &chk::LabelAlign, &chk::setLabelAlign, &asLong),
        member("LabelWidth", 0x68030006, &chk::LabelWidth, &chk::setLabelWidth, &asLong),
        member("ToolTipText", 0x68030005, &chk::ToolTipText, &chk::setToolTipText, &asString),
        member("WhatsThisHelpID", 0x68030004, &chk::WhatsThisHelpID, &chk::setWhatsThisHelpID,
               &asLong),
        member("WordWrap", 0x68030003, &chk::WordWrap, &chk::setWordWrap, &asBoolean),
        member("Value", DispIdValue, &chk::Value, &chk::setValue, &asVariant),
        member("FalseValue", 0x68030002, &chk::FalseValue, &chk::setFalseValue, &asVariant),
        member("TrueValue", 0x68030000, &chk::TrueValue, &chk::setTrueValue, &asVariant),
    })};
    return &table;
}

} // namespace CorvaneVm2
