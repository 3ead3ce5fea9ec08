#include "rok2/fields/txt.h"

#include "platform/ado/field.h"
#include "platform/com/stddataformat.h"
#include "platform/forms/extender.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/forms/olecolor.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/propertybag.h"
#include "platform/forms/runtime.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "platform/vb/datetime.h"
#include "platform/vb/err.h"
#include "platform/vb/format.h"
#include "platform/vb/numberdigits.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/fields/fieldsupport.h"
#include "rok2/fields/opt.h"
#include "rok2/fields/txtedit.h"
#include "rok2/fields/txtole.h"
#include "rok2/fields/txtoptions.h"
#include "rok2/fields/txtpicture.h"
#include "rok2/foundation/arrayhelpers.h"
#include "rok2/foundation/basadosupport.h"
#include "rok2/foundation/baslocale.h"
#include "rok2/foundation/baszebgrid.h"
#include "rok2/foundation/binarydisplay.h"
#include "rok2/foundation/dtp.h"
#include "rok2/foundation/formattedinput.h"
#include "rok2/foundation/frmabout.h"
#include "rok2/foundation/libraryapp.h"
#include "rok2/foundation/nativedatepicker.h"
#include "rok2/foundation/outsidehelpers.h"
#include "rok2/foundation/variantcompare.h"
#include "rok2/server.h"

#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

#include <cmath>
#include <limits>

namespace CorvaneVm2 {

namespace {

const rok2::ClassRegistrar registrar{ProgIdTxt, ClsidTxt,
                                     []() -> com::ObjectPtr { return forms::makeControl<txt>(); }};

constexpr std::int32_t Yellow = 0xFFFF;
constexpr std::int32_t ButtonFace = std::int32_t(0x8000000F);
constexpr double StandardEditHeight = 315;
constexpr double LabelGap = 50;
// The run-time's overflow, and the texts (and numbers) of the refusals
// that say more than "is not a number".
constexpr std::int32_t ErrOverflow = 6;
constexpr std::int32_t ErrOutOfRange = 2717;
constexpr std::int32_t ErrTextTooLong = 2718;

using fieldsupport::place;
using fieldsupport::quietly;

// Twips rounded down to whole pixels, back in twips.
double wholePixelsX(double twips) {
    return forms::pixelsToTwipsX(std::floor(twips / forms::twipsPerPixelX()));
}
double wholePixelsY(double twips) {
    return forms::pixelsToTwipsY(std::floor(twips / forms::twipsPerPixelY()));
}

void fill(QWidget *w, std::int32_t color, QPalette::ColorRole role) {
    QPalette palette = w->palette();
    palette.setColor(role, forms::fromOleColor(color, palette));
    w->setPalette(palette);
}

} // namespace

txt::txt(QWidget *parent) : forms::UserControl(parent) {
    setObjectName(QStringLiteral("txt"));
    lbl1 = new QLabel(QStringLiteral("Caption"), this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setAlignment(Qt::AlignRight | Qt::AlignTop);
    setKeyPreview(true);
    setFocusPolicy(Qt::StrongFocus);
    resize(forms::twipsToPixelsX(3000), forms::twipsToPixelsY(360));
    placeLabel();
    applyLabelColors();
}

txt::~txt() {
    // An open object editor goes with its field, without calling back.
    if (frmOLE *editor = mfrmOle.data()) {
        editor->HasNewValue.disconnectAll();
        editor->WantsValue.disconnectAll();
        editor->Unload.disconnectAll();
        delete editor;
    }
    if (opt1)
        opt1->setParent(nullptr);
}

// ---- Simple properties ----

void txt::setAppearance(std::int32_t appearance) {
    m_appearance = appearance;
    quietly([&] {
        if (opt1)
            opt1->setAppearance(appearance);
    });
    quietly([&] { setBorderStyle(m_borderStyle); });
    PropertyChanged(QStringLiteral("Appearance"));
}

vb::Variant txt::Aux(const vb::Variant &v) {
    if (v.varType() != vb::vbInteger)
        return {};
    switch (vb::CInt(v)) {
    case 1:
        return rok2::LibraryApp::instance();
    case 3: {
        if (IsDateMode() || IsOleMode())
            return false;
        const QFontMetrics metrics(txt1 ? txt1->editor()->font() : font());
        const QString shown = Text();
        const double width = forms::pixelsToTwipsX(metrics.horizontalAdvance(shown));
        const double height = forms::pixelsToTwipsY(metrics.height());
        return width > forms::pixelsToTwipsX(this->width()) - 45 ||
               height > forms::pixelsToTwipsY(this->height());
    }
    case 4:
        return std::int32_t(hWnd());
    default:
        return {};
    }
}

void txt::setBackColor(std::int32_t color) {
    m_backColor = color;
    quietly([&] { applyEditSettings(); });
    quietly([&] {
        if (opt1)
            opt1->setBackColor(color);
    });
    PropertyChanged(QStringLiteral("BackColor"));
}

void txt::setForeColor(std::int32_t color) {
    m_foreColor = color;
    fill(this, color, QPalette::WindowText);
    if (!txt1)
        vb::raiseError(91);
    fill(txt1->editor(), color, QPalette::Text);
    PropertyChanged(QStringLiteral("ForeColor"));
}

void txt::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (!txt1)
        vb::raiseError(91);
    txt1->setEnabled(enabled);
    lbl1->setEnabled(enabled);
    PropertyChanged(QStringLiteral("Enabled"));
}

QFont txt::Font() const {
    if (!txt1)
        vb::raiseError(91);
    return txt1->editor()->font();
}

void txt::setFont(const QFont &font) {
    if (!txt1)
        vb::raiseError(91);
    txt1->editor()->setFont(font);
    QWidget::setFont(font);
    PropertyChanged(QStringLiteral("Font"));
}

void txt::setBackStyle(std::int32_t style) {
    m_backStyle = style;
    applyLabelColors();
    PropertyChanged(QStringLiteral("BackStyle"));
}

void txt::setBorderStyle(std::int32_t style) {
    m_borderStyle = style;
    mintBorder = style == 0 ? 0 : (m_appearance == 1 ? 2 : 1);
    quietly([&] {
        if (txt1)
            txt1->setBorder(style != 0);
    });
    quietly([&] {
        if (opt1)
            opt1->setBorderStyle(style);
    });
    RefreshLayout();
    PropertyChanged(QStringLiteral("BorderStyle"));
}

void txt::Refresh() {
    LayoutControls();
    if (txt1)
        txt1->repaint();
}

void txt::setLocked(bool locked) {
    m_locked = locked;
    quietly([&] { applyEditSettings(); });
    quietly([&] {
        if (opt1)
            opt1->setLocked(locked);
    });
    PropertyChanged(QStringLiteral("Locked"));
}

void txt::setPasswordChar(const QString &passwordChar) {
    m_passwordChar = passwordChar;
    quietly([&] {
        if (txt1)
            txt1->setPasswordChar(passwordChar);
    });
    PropertyChanged(QStringLiteral("PasswordChar"));
}

void txt::setUseMnemonic(bool use) {
    m_useMnemonic = use;
    // A label shows "&" as an access key only while it has a buddy.
    lbl1->setBuddy(use && txt1 ? txt1->editor() : nullptr);
    lbl1->setTextFormat(Qt::PlainText);
    lbl1->setText(m_caption);
    PropertyChanged(QStringLiteral("UseMnemonic"));
}

void txt::setCaption(const QString &caption) {
    m_caption = caption;
    lbl1->setText(caption);
    quietly([&] {
        if (opt1)
            opt1->setCaption(caption);
    });
    PropertyChanged(QStringLiteral("Caption"));
}

void txt::setLabelAlign(std::int32_t align) {
    if (align != AlignTop && align != AlignLeft)
        vb::raiseError(380);
    m_labelAlign = align;
    m_labelTop = align == AlignTop ? 0 : 50;
    lbl1->setAlignment(align == AlignTop ? (Qt::AlignLeft | Qt::AlignTop)
                                         : (Qt::AlignRight | Qt::AlignTop));
    placeLabel();
    quietly([&] {
        if (opt1)
            opt1->setLabelAlign(align);
    });
    RefreshLayout();
    PropertyChanged(QStringLiteral("LabelAlign"));
}

std::int32_t txt::LabelWidth() const {
    return std::int32_t(std::lround(msngLabelWidth));
}

void txt::setLabelWidthTwips(double width) {
    msngLabelWidth = width;
}

void txt::setLabelWidth(std::int32_t width) {
    setLabelWidthTwips(width);
    RefreshLayout();
    PropertyChanged(QStringLiteral("LabelWidth"));
}

std::int32_t txt::SelStart() const {
    if (mlngEditMode == EditTextBox && txt1)
        return txt1->selStart();
    if (mlngEditMode == EditOptions && opt1)
        return opt1->SelStart();
    return m_selStart;
}

void txt::setSelStart(std::int32_t start) {
    m_selStart = start;
    quietly([&] {
        if (mlngEditMode == EditTextBox && txt1)
            txt1->setSelection(start, 0);
        else if (mlngEditMode == EditOptions && opt1)
            opt1->setSelStart(start);
    });
}

std::int32_t txt::SelLength() const {
    if (mlngEditMode == EditTextBox && txt1)
        return txt1->selLength();
    if (mlngEditMode == EditOptions && opt1)
        return opt1->SelLength();
    return m_selLength;
}

void txt::setSelLength(std::int32_t length) {
    m_selLength = length;
    quietly([&] {
        if (mlngEditMode == EditTextBox && txt1)
            txt1->setSelection(txt1->selStart(), length);
        else if (mlngEditMode == EditOptions && opt1)
            opt1->setSelLength(length);
    });
    PropertyChanged(QStringLiteral("SelLength"));
}

QString txt::SelText() const {
    if (mlngEditMode == EditTextBox && txt1)
        return txt1->selText();
    if (mlngEditMode == EditOptions && opt1)
        return opt1->SelText();
    return {};
}

void txt::setSelText(const QString &text) {
    if (mlngEditMode == EditOptions && opt1)
        opt1->setSelText(text);
    else if (txt1)
        txt1->setSelText(text);
}

void txt::setStandardSize(bool standard) {
    m_standardSize = standard;
    RefreshLayout();
    PropertyChanged(QStringLiteral("Standard"));
}

void txt::setToolTipText(const QString &text) {
    m_toolTipText = text;
    quietly([&] {
        if (auto site = Extender())
            site->setToolTipText(text);
    });
    if (txt1)
        txt1->editor()->setToolTip(text);
    lbl1->setToolTip(text);
    quietly([&] {
        if (opt1)
            opt1->setToolTipText(text);
    });
    PropertyChanged(QStringLiteral("ToolTipText"));
}

void txt::setWhatsThisHelpID(std::int32_t id) {
    m_whatsThisHelpId = id;
    if (txt1)
        txt1->editor()->setProperty(basZebGrid::WhatsThisHelpIdProperty, id);
    PropertyChanged(QStringLiteral("WhatsThisHelpID"));
}

void txt::setMultiLine(bool multiLine) {
    quietly([&] { CreateEditBox(multiLine); });
    mfMultiLine = multiLine;
    RefreshLayout();
    PropertyChanged(QStringLiteral("MultiLine"));
}

void txt::setAlignment(std::int32_t alignment) {
    m_alignment = alignment;
    if (txt1)
        txt1->setAlignment(alignment);
}

void txt::AboutBox() {
    quietly([] { rok2::frmAbout::ShowAboutBox(); });
}

void txt::MarkConnected(bool connected) {
    m_labelBackColor = connected ? Yellow : ButtonFace;
    applyLabelColors();
}

bool txt::CanZoom() const {
    return mlngEditMode == EditTextBox && !IsDateMode();
}

rok2::Hwnd txt::hWnd() const {
    return rok2::hwndOf(this);
}

// ---- Colours and settings of the constituents ----

void txt::applyLabelColors() {
    QPalette palette = lbl1->palette();
    QColor back;
    if (m_backStyle == 0) {
        // Transparent: the parent form's colour shows through.
        const QWidget *host = parentWidget() ? parentWidget() : this;
        back = host->palette().color(QPalette::Window);
        if (m_labelBackColor == Yellow)
            back = forms::fromOleColor(m_labelBackColor, palette);
    } else {
        back = forms::fromOleColor(m_labelBackColor, palette);
    }
    palette.setColor(QPalette::Window, back);
    lbl1->setPalette(palette);
    lbl1->setAutoFillBackground(true);
    QPalette own = this->palette();
    own.setColor(QPalette::Window, back);
    setPalette(own);
    setAutoFillBackground(true);
    if (opt1)
        quietly([&] { opt1->setLabelBackColor(forms::toOleColor(back)); });
}

void txt::applyEditSettings() {
    if (!txt1)
        return;
    QWidget *box = txt1->editor();
    QPalette palette = box->palette();
    // System colours come from the field's palette: the box's own holds the
    // grey of a lock it may be losing now.
    const QPalette system = this->palette();
    const QColor back = m_locked ? lbl1->palette().color(QPalette::Window)
                                 : forms::fromOleColor(m_backColor, system);
    palette.setColor(QPalette::Base, back);
    palette.setColor(QPalette::Text, forms::fromOleColor(m_foreColor, system));
    box->setPalette(palette);
    txt1->setReadOnly(m_locked || IsOleMode());
}

void txt::placeLabel() {
    place(lbl1, m_labelLeft, m_labelTop, m_labelShownWidth, m_labelHeight);
}

// ---- Persistence ----

void txt::InitProperties() {
    quietly([&] { setLabelAlign(AlignLeft); });
    quietly([&] { setLabelWidth(1000); });
    quietly([&] { setVarType(8); });
    quietly([&] { setBackColor(std::int32_t(0x80000005)); });
    quietly([&] { setForeColor(std::int32_t(0x80000008)); });
    quietly([&] { setStandardSize(true); });
    m_backStyle = 1;
    m_enabled = true;
    m_borderStyle = 1;
    m_appearance = 1;
}

void txt::ReadProperties(forms::PropertyBag &bag) {
    auto read = [&](const char *name, const vb::Variant &defaultValue) {
        return bag.ReadProperty(QString::fromLatin1(name), defaultValue);
    };
    quietly([&] { setMultiLine(vb::CBool(read("MultiLine", false))); });
    quietly([&] { setAlignment(vb::CLng(read("Alignment", std::int32_t(0)))); });
    quietly([&] { setBorderStyle(vb::CLng(read("BorderStyle", std::int32_t(1)))); });
    quietly([&] { setAppearance(vb::CLng(read("Appearance", std::int32_t(1)))); });
    quietly([&] { setStandardSize(vb::CBool(read("Standard", true))); });
    quietly([&] { setVarType(vb::CLng(read("VarType", std::int32_t(8)))); });
    quietly([&] { setBackColor(vb::CLng(read("BackColor", std::int32_t(0x80000005)))); });
    quietly([&] { setForeColor(vb::CLng(read("ForeColor", std::int32_t(0x80000008)))); });
    quietly([&] { setEnabled(vb::CBool(read("Enabled", true))); });
    quietly([&] {
        const QString ambient = Ambient().Font().toString();
        QFont font;
        if (!font.fromString(vb::CStr(read("Font", ambient))))
            vb::raiseError(380);
        setFont(font);
    });
    quietly([&] { setBackStyle(vb::CLng(read("BackStyle", std::int32_t(1)))); });
    quietly([&] { setLocked(vb::CBool(read("Locked", false))); });
    quietly([&] { setPasswordChar(vb::CStr(read("PasswordChar", QString()))); });
    quietly([&] {
        m_useMnemonic = vb::CBool(read("UseMnemonic", true));
        lbl1->setBuddy(m_useMnemonic && txt1 ? txt1->editor() : nullptr);
    });
    quietly([&] { setCaption(vb::CStr(read("Caption", QStringLiteral("Caption")))); });
    quietly([&] { setLabelWidth(vb::CLng(read("LabelWidth", std::int32_t(1000)))); });
    quietly([&] { setText(vb::CStr(read("Text", QString()))); });
    quietly([&] { setWhatsThisHelpID(vb::CLng(read("WhatsThisHelpID", std::int32_t(0)))); });
    quietly([&] { setLabelAlign(vb::CLng(read("LabelAlign", std::int32_t(AlignLeft)))); });
    quietly([&] { m_nullAllowed = vb::CBool(read("NullAllowed", true)); });
}

void txt::WriteProperties(forms::PropertyBag &bag) {
    auto write = [&](const char *name, const vb::Variant &value, const vb::Variant &defaultValue) {
        quietly([&] { bag.WriteProperty(QString::fromLatin1(name), value, defaultValue); });
    };
    write("BackColor", m_backColor, std::int32_t(0x80000005));
    write("ForeColor", m_foreColor, std::int32_t(0x80000008));
    write("Enabled", m_enabled, true);
    quietly([&] {
        bag.WriteProperty(QStringLiteral("Font"), Font().toString(), Ambient().Font().toString());
    });
    write("BackStyle", m_backStyle, std::int32_t(1));
    write("Locked", m_locked, false);
    write("PasswordChar", m_passwordChar, QString());
    write("UseMnemonic", m_useMnemonic, true);
    write("Caption", m_caption, QStringLiteral("Caption"));
    write("LabelWidth", LabelWidth(), std::int32_t(1000));
    quietly([&] { bag.WriteProperty(QStringLiteral("Text"), Text(), QString()); });
    write("WhatsThisHelpID", m_whatsThisHelpId, std::int32_t(0));
    write("LabelAlign", m_labelAlign, std::int32_t(AlignLeft));
    write("MultiLine", mfMultiLine, false);
    write("Alignment", m_alignment, std::int32_t(0));
    write("VarType", m_varType, std::int32_t(8));
    write("BorderStyle", m_borderStyle, std::int32_t(1));
    write("Appearance", m_appearance, std::int32_t(1));
    write("Standard", m_standardSize, true);
    write("NullAllowed", m_nullAllowed, true);
}

// ---- Life cycle ----

void txt::Show() {
    followUpdates();
    ReRegister();
    quietly([&] {
        if (auto site = Extender())
            setToolTipText(site->ToolTipText());
    });
    quietly([&] { LayoutControls(); });
}

// Inner controls made while the control was rendered hidden (a screenshot
// of its form) keep the updates that were off for the rendering; shown, the
// control paints, and so must they.
void txt::followUpdates() {
    if (!updatesEnabled())
        return;
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && !child->updatesEnabled())
            child->setUpdatesEnabled(true);
}

void txt::AmbientChanged(const QString &name) {
    if (name.compare(QLatin1String("DisplayName"), Qt::CaseInsensitive) != 0)
        return;
    ReRegister();
    RefreshLayout();
}

void txt::Resize() {
    resizeHandler();
}

// ---- Layout ----

void txt::RefreshLayout() {
    if (mfLaidOut)
        resizeHandler();
}

// The container moved or resized the control. When only the left edge moved
// (a drag of that edge in the designer) the label takes up the difference,
// so the edit area stays where it was on the form.
void txt::resizeHandler() {
    if (mfInResize)
        return;
    mfInResize = true;
    const vb::ErrInfo before = vb::Err().info();
    double left = 0;
    double right = 0;
    bool visible = true;
    vb::resumeNext([&] {
        const forms::ExtenderPtr site = Extender();
        if (!site)
            vb::raiseError(91);
        left = site->Left();
        right = left + site->Width();
        visible = site->Visible();
    });
    if (msngLabelWidth > 0 &&
        fieldsupport::leftEdgeDragged({left, right}, {msngLastLeft, msngLastRight}) &&
        LabelWidth() > 0)
        msngLabelWidth += msngLastLeft - left;
    msngLastLeft = left;
    msngLastRight = right;
    if (!Ambient().UserMode() || visible)
        vb::resumeNext([&] { LayoutControls(); });
    vb::Err().set(before);
    mfInResize = false;
}

void txt::LayoutControls() {
    const vb::ErrInfo before = vb::Err().info();
    const double controlWidth = forms::pixelsToTwipsX(width());
    double controlHeight = forms::pixelsToTwipsY(height());
    if (OptionsMode()) {
        quietly([&] { RemoveEditBox(); });
        quietly([&] { RemoveDropButton(); });
        quietly([&] {
            opt1->setStandardSize(m_standardSize);
            opt1->NoRefresh();
            opt1->setGeometry(0, 0, width(), height());
            opt1->setLabelWidth(LabelWidth());
            opt1->setVisible(true);
            opt1->Refresh();
        });
        lbl1->setVisible(false);
        mfLaidOut = true;
        vb::Err().set(before);
        return;
    }
    quietly([&] {
        if (!txt1 || txt1->multiLine() != mfMultiLine)
            CreateEditBox(mfMultiLine);
    });
    if (opt1)
        opt1->setVisible(false);
    if (!txt1) {
        mfLaidOut = true;
        vb::Err().set(before);
        return;
    }
    double labelHeight = 0;
    double labelSpace = 0;
    if (msngLabelWidth > 0) {
        labelHeight = double(std::lround(m_labelHeight));
        labelSpace = double(std::lround(msngLabelWidth + LabelGap));
    }
    const bool standard = !mfMultiLine && m_standardSize;
    double editLeft = 0;
    double editTop = 0;
    double editWidth = 0;
    if (m_labelAlign == AlignTop) {
        if (standard) {
            controlHeight = labelHeight + StandardEditHeight;
            const int pixels = forms::twipsToPixelsY(controlHeight);
            if (pixels != height()) {
                if (auto site = Extender())
                    quietly([&] { site->setHeight(controlHeight); });
                else
                    resize(width(), pixels);
            }
            msngEditHeight = StandardEditHeight;
        } else {
            msngEditHeight = controlHeight - labelHeight;
        }
        m_labelShownWidth = controlWidth;
        editWidth = controlWidth;
        editTop = wholePixelsY(labelHeight);
    } else {
        editWidth = controlWidth - labelSpace;
        if (editWidth < 0) {
            // The label is too wide for the control: back to the default.
            quietly([&] { setLabelWidth(1000); });
            labelSpace = double(std::lround(msngLabelWidth + LabelGap));
            editWidth = controlWidth - labelSpace;
        }
        if (editWidth < 0) {
            // Still too narrow: the edit area keeps its width.
            editWidth = forms::pixelsToTwipsX(txt1->width());
        }
        m_labelShownWidth = msngLabelWidth;
        editLeft = wholePixelsX(labelSpace);
        msngEditHeight = standard ? StandardEditHeight : controlHeight;
    }
    placeLabel();
    if (IsDateMode() && mfPickerOpen) {
        quietly([&] { RemoveDropButton(); });
        // The picker covers the edit area and the button's place.
        quietly([&] {
            DTPicker1->Move(forms::twipsToPixelsX(editLeft), forms::twipsToPixelsY(editTop),
                            forms::twipsToPixelsX(editWidth),
                            forms::twipsToPixelsY(msngEditHeight));
        });
    } else if (IsDateMode() || IsOleMode()) {
        quietly([&] { CreateDropButton(); });
        const int buttonHeight = forms::twipsToPixelsY(msngEditHeight);
        const int buttonWidth = std::max(16, buttonHeight - 4);
        const double buttonTwips = forms::pixelsToTwipsX(buttonWidth);
        editWidth -= buttonTwips;
        tbtDtp->setGeometry(width() - buttonWidth, forms::twipsToPixelsY(editTop), buttonWidth,
                            buttonHeight);
        tbtDtp->setVisible(true);
        tbtDtp->raise();
    } else {
        quietly([&] { RemoveDropButton(); });
    }
    place(txt1, editLeft, editTop, editWidth, msngEditHeight);
    applyEditSettings();
    lbl1->setVisible(msngLabelWidth > 0);
    mfLaidOut = true;
    vb::Err().set(before);
}

// ---- Inner controls ----

void txt::CreateEditBox(bool multiLine) {
    mlngEditMode = EditTextBox;
    if (txt1) {
        if (txt1->multiLine() == multiLine)
            return;
        mstrText = txt1->text();
        m_selStart = txt1->selStart();
        m_selLength = txt1->selLength();
        RemoveEditBox();
    }
    auto *box = new txtEditBox(multiLine, this);
    txt1 = box;
    quietly([&] { box->setAlignment(m_alignment); });
    quietly([&] { box->setBorder(m_borderStyle != 0); });
    quietly([&] { box->setEnabled(m_enabled); });
    quietly([&] {
        if (!font().isCopyOf(QApplication::font()))
            box->editor()->setFont(font());
    });
    quietly([&] { applyEditSettings(); });
    quietly([&] { box->setPasswordChar(m_passwordChar); });
    quietly([&] { box->setText(mstrText); });
    quietly([&] { box->setSelection(m_selStart, m_selLength); });
    quietly([&] { box->editor()->setToolTip(m_toolTipText); });
    quietly([&] {
        box->editor()->setProperty(basZebGrid::WhatsThisHelpIdProperty, m_whatsThisHelpId);
    });
    box->changed = [this] { textChanged(); };
    mfMultiLine = multiLine;
    lbl1->setBuddy(m_useMnemonic ? box->editor() : nullptr);
    setFocusProxy(box->editor());
    box->setVisible(true);
}

void txt::RemoveEditBox() {
    if (!txt1)
        return;
    txtEditBox *box = txt1;
    txt1 = nullptr;
    box->changed = nullptr;
    if (focusProxy() == box->editor())
        setFocusProxy(nullptr);
    lbl1->setBuddy(nullptr);
    box->hide();
    box->deleteLater();
}

void txt::CreateDropButton() {
    if (tbtDtp)
        return;
    auto *button = new QToolButton(this);
    button->setObjectName(QStringLiteral("tbtDtp"));
    button->setArrowType(Qt::DownArrow);
    button->setAutoRaise(m_borderStyle == 0);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QToolButton::clicked, this, [this] { dropButtonClicked(); });
    tbtDtp = button;
    button->raise();
}

void txt::RemoveDropButton() {
    if (!tbtDtp)
        return;
    QWidget *button = tbtDtp;
    tbtDtp = nullptr;
    button->hide();
    button->deleteLater();
}

// ---- Binding ----

void txt::Register(com::ObjectPtr &objdvw, std::int16_t &intCol) {
    const vb::ErrInfo before = vb::Err().info();
    ColumnPtr column;
    mfRegistered = vb::resumeNext([&] {
        const std::shared_ptr<dvw> table = basZebGrid::AsDvw(objdvw);
        if (!table)
            vb::raiseError(13);
        const forms::ExtenderPtr site = Extender();
        if (!site)
            vb::raiseError(91);
        QString key = site->DataField();
        if (key.isEmpty())
            key = site->Name();
        column = table->Columns()->Item(vb::Variant(key));
        mintCol = column->Index();
    });
    if (!mfRegistered) {
        vb::Err().set(before);
        return;
    }
    intCol = mintCol;
    FieldPtr field;
    quietly([&] {
        field = column->Field();
        if (!field)
            vb::raiseError(91);
        mvarValue = field->Value();
    });
    quietly([&] { setVarType(basAdoSupport::AdoTypeToVarType(field->Type())); });
    quietly([&] { setWholeNumbersOf(field->Type()); });
    quietly([&] { m_nullAllowed = (field->Attributes() & 0x20) != 0; });
    quietly([&] {
        if (Ambient().UserMode())
            setToolTipText(column->ToolTipText());
        else
            MarkConnected(true);
    });
    quietly([&] {
        const std::shared_ptr<com::StdDataFormat> own = WorkingDataFormat();
        const std::shared_ptr<com::StdDataFormat> given = column->DataFormat();
        if (own->Type() == com::StdDataFormat::fmtGeneral && given) {
            own->setFormat(given->Format());
            own->setType(given->Type());
            own->setTrueValue(given->TrueValue());
            mfOptionsBuilt = false;
            RefreshLayout();
        }
    });
    quietly([&] {
        const std::shared_ptr<com::StdDataFormat> own = WorkingDataFormat();
        if (own->Type() != com::StdDataFormat::fmtGeneral || m_varType == vb::vbCurrency ||
            m_varType == vb::vbDate)
            return;
        const int scale = field->NumericScale();
        if (scale >= 1 && scale <= 127) {
            own->setType(com::StdDataFormat::fmtCustom);
            own->setFormat(vb::scaledNumberPattern(scale));
        }
    });
    quietly([&] {
        m_lockFollowsRecord = false;
        if (const std::shared_ptr<dvw> table = basZebGrid::AsDvw(objdvw))
            m_lockFollowsRecord = table->AppendOnly();
    });
    quietly([&] { lockAsColumn(column); });
    vb::Err().set(before);
}

void txt::lockAsColumn(const std::shared_ptr<Column> &column) {
    setLocked(column->ReadOnly());
    const forms::ExtenderPtr site = Extender();
    if (!site)
        return;
    if (m_locked && site->TabStop()) {
        site->setTabStop(false);
        m_tabStopTaken = true;
    } else if (!m_locked && m_tabStopTaken) {
        site->setTabStop(true);
        m_tabStopTaken = false;
    }
}

void txt::followRecordLock() {
    if (!m_lockFollowsRecord || !mfRegistered || m_cellEditor)
        return;
    quietly([&] {
        if (const std::shared_ptr<dvw> table = basZebGrid::FindBoundDvw(Extender(), false))
            lockAsColumn(table->Columns()->Item(vb::Variant(std::int32_t(mintCol))));
    });
}

void txt::refuseTyping() {
    if (const std::shared_ptr<dvw> table = basZebGrid::FindBoundDvw(Extender(), false))
        table->RefuseTyping(m_typingRefusedTold);
}

void txt::ReRegister() {
    quietly([&] {
        if (Ambient().UserMode())
            return;
        com::ObjectPtr table = DesignTimeDvw();
        std::int16_t column = 0;
        Register(table, column);
    });
}

std::shared_ptr<dvw> txt::DesignTimeDvw() const {
    std::shared_ptr<dvw> found;
    quietly([&] {
        const forms::ExtenderPtr site = Extender();
        if (!site)
            return;
        com::ObjectPtr candidate;
        if (!site->DataMember().isEmpty()) {
            if (const std::shared_ptr<forms::Form> form = site->Parent())
                candidate = form->Controls().find(site->DataMember());
        } else {
            candidate = site->Container();
        }
        found = basZebGrid::AsDvw(candidate);
    });
    return found;
}

std::shared_ptr<com::StdDataFormat> txt::DataFormatObject() const {
    std::shared_ptr<com::StdDataFormat> format;
    quietly([&] {
        if (const forms::ExtenderPtr site = Extender())
            format = std::dynamic_pointer_cast<com::StdDataFormat>(site->DataFormat());
    });
    return format;
}

std::shared_ptr<com::StdDataFormat> txt::WorkingDataFormat() {
    if (!mDataFormat)
        mDataFormat = std::make_shared<com::StdDataFormat>();
    return mDataFormat;
}

namespace {

bool sameFormat(const com::StdDataFormat &a, const com::StdDataFormat &b) {
    return a.Type() == b.Type() && a.Format() == b.Format() &&
           basZebGrid::VariantsEqual(a.TrueValue(), b.TrueValue()) &&
           basZebGrid::VariantsEqual(a.FalseValue(), b.FalseValue()) &&
           basZebGrid::VariantsEqual(a.NullValue(), b.NullValue()) &&
           a.FirstDayOfWeek() == b.FirstDayOfWeek() && a.FirstWeekOfYear() == b.FirstWeekOfYear();
}

void copyFormat(const com::StdDataFormat &source, com::StdDataFormat &target) {
    if (target.Type() != source.Type())
        target.setType(source.Type());
    if (target.Format() != source.Format())
        target.setFormat(source.Format());
    target.setTrueValue(source.TrueValue());
    target.setFalseValue(source.FalseValue());
    target.setNullValue(source.NullValue());
    if (target.FirstDayOfWeek() != source.FirstDayOfWeek())
        target.setFirstDayOfWeek(source.FirstDayOfWeek());
    if (target.FirstWeekOfYear() != source.FirstWeekOfYear())
        target.setFirstWeekOfYear(source.FirstWeekOfYear());
}

} // namespace

// The format set on the control's site wins over the working one as soon as
// it changes; while it stays the same, a format taken from the column stays.
bool txt::DataFormatChanged() {
    const std::shared_ptr<com::StdDataFormat> given = DataFormatObject();
    if (given) {
        if (!mLastDataFormat)
            mLastDataFormat = std::make_shared<com::StdDataFormat>();
        if (sameFormat(*mLastDataFormat, *given))
            return false;
        copyFormat(*given, *mLastDataFormat);
        copyFormat(*mLastDataFormat, *WorkingDataFormat());
        return true;
    }
    if (!mLastDataFormat)
        return false;
    mLastDataFormat.reset();
    mDataFormat = std::make_shared<com::StdDataFormat>();
    return true;
}

void txt::setValue(const vb::Variant &value) {
    if (IsOleMode()) {
        LetValue(value);
        return;
    }
    // The record shown may be the one being added, which the box takes, or
    // one the source holds, which it refuses.
    followRecordLock();
    const bool registered = mfRegistered;
    mfRegistered = false;
    try {
        mvarEntryValue = value;
        StoreValue(value);
        mvarValue = value;
        bool active = false;
        quietly([&] {
            if (const forms::ExtenderPtr site = Extender())
                if (const std::shared_ptr<forms::Form> form = site->Parent())
                    active = form->ActiveControl() == site;
        });
        if (active) {
            ShowValue();
            CommitEdit();
        } else {
            mfValueChanged = false;
            mfTextPending = false;
            mfTyped = false;
        }
        ShowValue();
    } catch (...) {
        mfRegistered = registered;
        throw;
    }
    mfRegistered = registered;
}

void txt::markColumnDirty() {
    const std::shared_ptr<dvw> table = basZebGrid::FindBoundDvw(Extender(), false);
    if (!table)
        vb::raiseError(91);
    // A table window closing takes its columns before the box loses the
    // focus: nothing is left to mark then.
    const auto columns = table->Columns();
    if (!columns || !columns->Exists(vb::Variant(std::int32_t(mintCol))))
        return;
    columns->Item(vb::Variant(std::int32_t(mintCol)))->setDirty(true);
}

// ---- Value engine ----

namespace {

// A number outside the whole numbers of 64 bits, -9223372036854775808 to
// 9223372036854775807 (to 18446744073709551615 when unsigned).
bool beyond64Bits(const vb::Variant &v, bool isUnsigned) {
    if (v.varType() == vb::vbDecimal) {
        using Int128 = vb::Decimal::Int128;
        const vb::Decimal d = v.decimal();
        Int128 unit = 1;
        for (int i = 0; i < d.scale; ++i)
            unit *= 10;
        const Int128 whole = d.mantissa / unit; // toward zero
        const bool fraction = whole * unit != d.mantissa;
        const Int128 largest = isUnsigned ? Int128(std::numeric_limits<std::uint64_t>::max())
                                          : Int128(std::numeric_limits<std::int64_t>::max());
        const Int128 smallest = std::numeric_limits<std::int64_t>::min();
        return whole > largest || whole < smallest ||
               (fraction && (whole == largest || whole == smallest));
    }
    // 2^63 (2^64), the first double past the largest: that is no double.
    const double n = v.numericValue();
    return !(n < (isUnsigned ? 18446744073709551616.0 : 9223372036854775808.0) &&
             n >= -9223372036854775808.0);
}

} // namespace

vb::Variant txt::ConvertToVarType(const vb::Variant &v) const {
    // Null and Empty stay as they are, and a value that does not convert
    // raises its error.
    if (v.isNull() || v.isEmpty())
        return v;
    // A number past a Long goes to the field as it is: an engine's integer
    // column may hold 64 bits (SQLite's does, and a REAL beside them), and
    // one that does not says so itself; typed text is checked in ParseText.
    if (m_varType == vb::vbLong && v.isNumeric() && v.varType() != vb::vbBoolean &&
        (v.numericValue() > double(std::numeric_limits<std::int32_t>::max()) + 0.5 ||
         v.numericValue() < double(std::numeric_limits<std::int32_t>::min()) - 0.5))
        return v;
    if (m_varType == vb::vbDate && v.isString() && vb::isEngineTimeText(v.stringRef()))
        return v;
    // So is a number of more digits than a decimal value holds.
    if (m_varType == vb::vbDecimal && v.isString() && vb::isNumberBeyondDecimal(v.stringRef()))
        return v;
    return rok2::valueUtility().ConvertToVarType(std::int16_t(m_varType), v, true, true);
}

vb::Variant txt::Value() const {
    return const_cast<txt *>(this)->readValue();
}

vb::Variant txt::readValue() {
    if (IsOleMode())
        return mvarValue;
    bool visible = true;
    quietly([&] {
        if (const forms::ExtenderPtr site = Extender())
            visible = site->Visible();
    });
    if (visible) {
        if (validationCancels(false))
            vb::raiseError(vb::Err().Number(), vb::Err().Description());
        if (mlngEditMode == EditOptions && opt1)
            quietly([&] { StoreValue(opt1->Value()); });
    }
    if (mfTextPending) {
        if (m_nullAllowed) {
            const vb::ErrInfo before = vb::Err().info();
            if (!vb::resumeNext([&] { StoreValue(ParseText()); }))
                vb::resumeNext([&] { StoreValue(vb::Null); });
            vb::Err().set(before);
        } else {
            StoreValue(ParseText());
        }
    }
    return mvarValue;
}

vb::Variant txt::ParseText() {
    const QString text = Text();
    if (m_maxChars > 0 && text.size() > m_maxChars && m_varType == vb::vbString)
        vb::raiseError(ErrTextTooLong, basLocale::LoadLocalString(ErrTextTooLong));
    if (!text.isEmpty()) {
        DataFormatChanged();
        const vb::Variant v =
            basZebGrid::ValueFromDisplay(text, *WorkingDataFormat(), 0, false, m_varType);
        const vb::Variant converted = ConvertToVarType(v);
        // No engine's integer column holds a number typed past 64 bits:
        // SQLite would keep it as an approximate REAL without a word. (One
        // read from the engine shows as it is.)
        const WholeNumbers whole =
            m_varType == vb::vbLong ? WholeNumbers::Signed64 : m_wholeNumbers;
        if (whole != WholeNumbers::None && converted.isNumeric() &&
            converted.varType() != vb::vbBoolean &&
            beyond64Bits(converted, whole == WholeNumbers::Unsigned64))
            vb::raiseError(6);
        return converted;
    }
    switch (mlngValueKind) {
    case 0:
        return {};
    case 2:
        return vb::Null;
    case 1:
        if (m_nullAllowed)
            return vb::Null;
        return rok2::valueUtility().ConvertToVarType(std::int16_t(m_varType), QString(), true,
                                                     true);
    default:
        return {};
    }
}

void txt::StoreValue(vb::Variant v) {
    if (!basZebGrid::VariantsEqual(v, mvarValue)) {
        const std::int32_t kind = v.isEmpty() ? 0 : v.isNull() ? 2 : 1;
        v = ConvertToVarType(v);
        if (v.isNull() && !m_nullAllowed && !basZebGrid::VariantsEqual(v, mvarEntryValue))
            vb::raiseError(13);
        mlngValueKind = kind;
        if (mfFocused)
            mfValueChanged = true;
    } else if (v.isNull() && !m_nullAllowed && !basZebGrid::VariantsEqual(v, mvarEntryValue)) {
        vb::raiseError(13);
    }
    mvarValue = v;
}

QString txt::FormatValue(const vb::Variant &value) {
    // A time shows the seconds its clock reached, never the next one.
    const vb::Variant v =
        value.varType() == vb::vbDate ? vb::Variant(vb::wholeSecond(value.date())) : value;
    const std::shared_ptr<com::StdDataFormat> format = WorkingDataFormat();
    QString f;
    if (format->Type() == com::StdDataFormat::fmtGeneral) {
        if (m_varType == vb::vbCurrency)
            f = QStringLiteral("Currency");
        else if (m_varType == vb::vbDate)
            f = QStringLiteral("General Date");
    } else if (format->Type() == com::StdDataFormat::fmtCustom) {
        f = format->Format();
    }
    if (f == QLatin1String("General Date")) {
        // A time as the engine writes it that a date would not hold (year 1,
        // a negative time) shows as written, one finer than a millisecond to
        // every digit of its fraction, and a date its milliseconds, as in
        // the grid.
        if (value.isString() && vb::isEngineTimeText(value.stringRef()))
            return vb::generalDateTextOfEngineText(value.stringRef());
        if (value.varType() == vb::vbDate)
            return vb::generalDateTextToTheMillisecond(value.date());
    }
    if (f == QLatin1String("Currency")) {
        QString shown;
        if (!vb::resumeNext([&] { shown = vb::FormatCurrency(v); }))
            vb::Err().Clear();
        return shown;
    }
    if (!f.isEmpty()) {
        QString shown;
        if (!vb::resumeNext([&] { shown = vb::FormatText(v, f, vb::vbSunday, vb::vbFirstJan1); }))
            vb::Err().Clear();
        return shown;
    }
    if (!v.isNull()) {
        QString shown;
        if (!vb::resumeNext([&] { shown = v.isEmpty() ? QString() : vb::CStr(v); }))
            vb::Err().Clear();
        return shown;
    }
    // Null: a shown text that already stands for Null stays.
    bool standsForNull = false;
    quietly([&] { standsForNull = ParseText().isNull(); });
    return standsForNull ? Text() : QString();
}

void txt::ShowValue() {
    if (IsDateMode()) {
        if (mvarValue.isNull()) {
            quietly([&] { ShowDatePicker(false); });
            mvarValue = vb::Null;
        } else if (DTPicker1) {
            quietly([&] { DTPicker1->setValue(mvarValue); });
            return;
        }
    }
    if (OptionsMode()) {
        try {
            opt1->setValue(mvarValue);
        } catch (...) {
            quietly([&] { opt1->setValue(vb::Variant()); });
            vb::raiseError(5);
        }
        return;
    }
    setText(FormatValue(mvarValue));
    mfTextPending = false;
}

void txt::SetEditText(const QString &s) {
    if (txt1)
        txt1->setText(s);
    mfTyped = false;
}

void txt::textChanged() {
    if (IsOleMode())
        return;
    mfTextPending = true;
    mfTyped = true;
}

void txt::LetValue(const vb::Variant &value) {
    if (IsOleMode()) {
        mstrText = basZebGrid::BinaryDisplayText(value);
        SetEditText(mstrText);
        mvarValue = value;
        // A new object counts as an edit only while the user works in the
        // field; the column reads the value back without marking it again.
        if (!mfMarkingColumn) {
            mfMarkingColumn = true;
            if (mfRegistered && (mfFocused || mfOleNewValue))
                quietly([&] { markColumnDirty(); });
            mfMarkingColumn = false;
        }
        return;
    }
    StoreValue(value);
    ShowValue();
    CommitEdit();
}

QString txt::Text() const {
    if (mlngEditMode == EditOptions && opt1)
        return opt1->Text();
    if (txt1)
        return txt1->text();
    return mstrText;
}

void txt::setText(const QString &text) {
    if (!CanPropertyChange(QStringLiteral("Text")))
        return;
    mstrText = text;
    if (mlngEditMode == EditOptions && opt1) {
        opt1->setText(text);
    } else {
        SetEditText(text);
        if (!IsOleMode())
            mfTextPending = true;
    }
    PropertyChanged(QStringLiteral("Text"));
}

void txt::setWholeNumbersOf(std::int32_t adoType) {
    switch (adoType) {
    case ado::adTinyInt:
    case ado::adSmallInt:
    case ado::adInteger:
    case ado::adBigInt:
        m_wholeNumbers = WholeNumbers::Signed64;
        break;
    case ado::adUnsignedTinyInt:
    case ado::adUnsignedSmallInt:
    case ado::adUnsignedInt:
    case ado::adUnsignedBigInt:
        m_wholeNumbers = WholeNumbers::Unsigned64;
        break;
    default:
        m_wholeNumbers = WholeNumbers::None;
        break;
    }
}

void txt::setVarType(std::int32_t valueType) {
    const bool wasDate = IsDateMode();
    m_varType = valueType;
    quietly([&] {
        const vb::Variant v = mvarValue;
        mvarValue = vb::Variant();
        LetValue(v);
    });
    if (wasDate != IsDateMode())
        RefreshLayout();
    quietly([&] { applyEditSettings(); });
}

// A commit marks the bound column dirty (the table reads the value back and
// validates it) and raises Change, once per change.
void txt::CommitEdit() {
    if (mfInCommit)
        return;
    mfInCommit = true;
    const vb::ErrInfo before = vb::Err().info();
    if (validationCancels(true)) {
        forms::Beep();
        vb::Err().set(before);
        mfInCommit = false;
        return;
    }
    vb::resumeNext([&] { ShowDatePicker(false); });
    if (mfValueChanged || mfTextPending || mfMarkFailed) {
        vb::resumeNext([&] { ShowValue(); });
        if (mfRegistered) {
            if (vb::resumeNext([&] { markColumnDirty(); })) {
                mfMarkFailed = false;
            } else {
                mfMarkFailed = true;
                // Taken back once the focus change under way has ended.
                QPointer<QWidget> editor = txt1 ? txt1->editor() : nullptr;
                QMetaObject::invokeMethod(
                    this,
                    [editor] {
                        if (editor && editor->isVisible())
                            editor->setFocus(Qt::OtherFocusReason);
                    },
                    Qt::QueuedConnection);
            }
        }
        mfValueChanged = false;
        mfTextPending = false;
        mfTyped = false;
        vb::resumeNext([&] { Change.raise(); });
        vb::resumeNext([&] { PropertyChanged(QStringLiteral("Text")); });
    }
    vb::Err().set(before);
    mfInCommit = false;
}

// The pending validation of typed text: while the text box has the focus,
// or when the field is being left. True when it refused.
bool txt::validationCancels(bool leaving) {
    if (!txt1 || mfValidating || (!leaving && !txt1->editor()->hasFocus()))
        return false;
    return !ValidateTyped();
}

bool txt::ValidateEdit() {
    if (!mfTyped || !txt1)
        return true;
    mfValidating = true;
    vb::ErrInfo failure;
    const bool ok = vb::resumeNext([&] { StoreValue(ParseText()); });
    if (!ok)
        failure = vb::Err().info();
    mfValidating = false;
    if (ok) {
        mintValidateFailures = 0;
        mstrRefusalSaid.clear();
        return true;
    }
    ++mintValidateFailures;
    // Select from the failing character on.
    const qsizetype input = failure.description.indexOf(QLatin1String("Input: "));
    const qsizetype mark = failure.description.indexOf(QChar(0xBB));
    if (failure.number == ErrTextTooLong)
        txt1->setSelection(m_maxChars, ToTheEnd);
    else if (input >= 0 && mark >= 0)
        txt1->setSelection(std::int32_t(mark - input - 7), ToTheEnd);
    else
        txt1->setSelection(txt1->selStart(), ToTheEnd);
    // The refusal is said at once, in words about the field, and once for
    // each text refused: the value is read again by whatever looks at it
    // (a repaint, the table leaving the cell), and none of those may say it
    // again or later.
    const QString said = RefusalText(failure.number);
    const QString text = Text();
    if (mintValidateFailures < 3) {
        if (mstrRefusalSaid != text) {
            mstrRefusalSaid = text;
            forms::MsgBox(said, forms::vbOKOnly | forms::vbExclamation,
                          basLocale::LoadLocalString(2709));
        }
        vb::Err().set(failure);
        return false;
    }
    mstrRefusalSaid = text;
    QString question = basLocale::LoadLocalString(2708);
    question.replace(QLatin1String("[Val]"), mstrText);
    const int answer =
        forms::MsgBox(said + QStringLiteral("\n\n") + question,
                      forms::vbYesNo | forms::vbExclamation | forms::vbDefaultButton2,
                      basLocale::LoadLocalString(2709));
    if (answer != forms::vbYes) {
        vb::Err().set(failure);
        return false;
    }
    SetEditText(mstrText);
    quietly([&] { ShowValue(); });
    if (mintValidateFailures > 3)
        return true;
    vb::Err().set(failure);
    return false;
}

bool txt::ValidateTyped() {
    // A text already refused and said is refused again without a word and
    // without counting as another attempt: the table reads it once more for
    // every step that would leave the cell.
    if (mfTyped && txt1 && !mstrRefusalSaid.isNull() && mstrRefusalSaid == Text()) {
        const vb::ErrInfo before = vb::Err().info();
        vb::ErrInfo failure;
        if (!vb::resumeNext([&] { (void)ParseText(); }))
            failure = vb::Err().info();
        vb::Err().set(before);
        if (failure.number != 0) {
            vb::Err().set(failure);
            return false;
        }
    }
    return ValidateEdit();
}

void txt::DropTyped() {
    mfTyped = false;
    mfTextPending = false;
    mintValidateFailures = 0;
    mstrRefusalSaid.clear();
}

QString txt::RefusalText(std::int32_t error) const {
    QString name = m_valueName;
    if (name.isEmpty())
        quietly([&] {
            if (const forms::ExtenderPtr site = Extender())
                name = site->DataField();
        });
    if (name.isEmpty())
        name = m_caption;
    if (error == ErrTextTooLong)
        return basLocale::LoadLocalString(ErrTextTooLong, {name, QString::number(m_maxChars)});
    // A number too large or too small for the field says the numbers it holds.
    if (error == ErrOverflow) {
        const char *range[2] = {nullptr, nullptr};
        switch (m_varType) {
        case vb::vbByte:
            range[0] = "0", range[1] = "255";
            break;
        case vb::vbInteger:
            range[0] = "-32768", range[1] = "32767";
            break;
        case vb::vbLong:
        case vb::vbDecimal:
            if (m_varType == vb::vbDecimal && m_wholeNumbers == WholeNumbers::Unsigned64)
                range[0] = "0", range[1] = "18446744073709551615";
            else if (m_varType == vb::vbLong || m_wholeNumbers == WholeNumbers::Signed64)
                range[0] = "-9223372036854775808", range[1] = "9223372036854775807";
            break;
        default:
            break;
        }
        if (range[0])
            return basLocale::LoadLocalString(
                ErrOutOfRange, {name, Text(), QLatin1String(range[0]), QLatin1String(range[1])});
    }
    int id = 2716;
    switch (m_varType) {
    case vb::vbDate:
        id = 2714;
        break;
    case vb::vbInteger:
    case vb::vbLong:
    case vb::vbSingle:
    case vb::vbDouble:
    case vb::vbCurrency:
    case vb::vbDecimal:
    case vb::vbByte:
        id = 2715;
        break;
    default:
        break;
    }
    return basLocale::LoadLocalString(id, {name, Text()});
}

// ---- Focus and keys ----

void txt::EnterFocus() {
    mfFocused = true;
    // The table's active column is this box's, also when the keyboard comes
    // back to text that could not be read: another box may have taken the
    // column for the moment the focus was there.
    auto activate = [&] {
        quietly([&] {
            if (!mfRegistered)
                return;
            const std::shared_ptr<dvw> table = basZebGrid::FindBoundDvw(Extender(), false);
            if (!table)
                vb::raiseError(91);
            // The offset tells the table that the column's own control has
            // the focus already.
            table->SetActiveColumn(QString(), std::int16_t(mintCol - 10000));
        });
    };
    activate();
    if (mfRefocusing)
        return; // back after text that could not be read: the flags stay
    // Back from the box that said a refusal: the text refused is still
    // typed text, refused again when the user tries to leave, never taken
    // as the value it replaced.
    if (mfTyped && txt1 && !mstrRefusalSaid.isNull() && mstrRefusalSaid == Text())
        return;
    mfValueChanged = false;
    mfTextPending = false;
    mfTyped = false;
    quietly([&] { basZebGrid::InheritHelpIds(Extender(), this); });
    quietly([&] {
        // Only a focus given to the control itself is handed on; one that
        // has already moved on elsewhere stays there.
        if (QApplication::focusWidget() != this)
            return;
        if (mlngEditMode == EditTextBox && txt1)
            txt1->editor()->setFocus(Qt::OtherFocusReason);
        else if (mlngEditMode == EditOptions && opt1 && !opt1->isAncestorOf(focusWidget()))
            opt1->setFocus(Qt::OtherFocusReason);
    });
}

void txt::ExitFocus() {
    // The calendar the picker dropped down is part of the box: the focus
    // going into it leaves nothing, and comes back when it closes.
    if (QWidget *picker = DTPicker1 ? DTPicker1->picker() : nullptr)
        if (QWidget *now = QApplication::focusWidget(); now &&
                                                        now->window()->windowType() == Qt::Popup &&
                                                        now->window()->parentWidget() == picker)
            return;
    // Typed text that cannot be read keeps the focus, however it was leaving.
    // A text already refused is refused again without a word: the focus
    // leaves for every box and window, and each would count as another try.
    // A click into another field of the same window is the user's own try,
    // as Tab is: said again.
    if (mfTyped && txt1 && !mfInCommit && !m_cellEditor &&
        QGuiApplication::mouseButtons() != Qt::NoButton)
        if (const QWidget *now = QApplication::focusWidget(); now && now->window() == window())
            SayRefusalAgain();
    if (mfTyped && txt1 && !mfInCommit && !ValidateTyped()) {
        vb::Err().Clear();
        forms::Beep();
        mfRefocusing = true;
        txt1->editor()->setFocus(Qt::OtherFocusReason);
        mfRefocusing = false;
        return;
    }
    CommitEdit();
    mfFocused = false;
}

void txt::controlKeyDown(std::int16_t &keyCode, std::int16_t shift) {
    const std::int32_t code = shift * 65536 + keyCode;
    if ((code == 13 || code == 65549) && mfRegistered)
        keyCode = 9;
    if (!IsDateMode())
        return;
    const std::int32_t now = shift * 65536 + keyCode;
    if (now == 13) {
        quietly([&] { ShowDatePicker(false); });
        return;
    }
    if (now == 115 || now == 262184) {
        if (!mfPickerOpen) {
            quietly([&] { ShowDatePicker(true); });
            dropCalendar();
        }
        keyCode = 0;
        return;
    }
    if (keyCode == 46 && shift == 0 && txt1 && m_nullAllowed &&
        txt1->selLength() == std::int32_t(txt1->text().size())) {
        quietly([&] { LetValue(vb::Null); });
        keyCode = 0;
    }
}

bool txt::typedOverEntry() {
    if (!mfTyped)
        return false;
    // Typed back to what the box showed as it was entered, nothing is there
    // to take back: the text and the value are those of the entry.
    QString entry;
    bool shown = false;
    quietly([&] {
        entry = FormatValue(mvarEntryValue);
        shown = true;
    });
    return !shown || Text() != entry;
}

bool txt::TakeBackTyped() {
    if (!typedOverEntry())
        return false;
    quietly([&] { LetValue(mvarEntryValue); });
    mintValidateFailures = 0;
    mstrRefusalSaid.clear();
    return true;
}

bool txt::controlKeyPress(std::int16_t keyAscii) {
    if ((keyAscii != 27 && keyAscii != 26) || !mfRegistered)
        return false;
    if (typedOverEntry()) {
        quietly([&] { LetValue(mvarEntryValue); });
    } else {
        quietly([&] {
            if (const std::shared_ptr<dvw> table = basZebGrid::FindBoundDvw(Extender(), false))
                table->UndoCommand();
        });
    }
    return true;
}

// Every key reaches the control before its constituents.
bool txt::PreviewKeyDown(QKeyEvent *event) {
    std::int16_t keyCode = forms::FlexGrid::keyCodeOf(event);
    // A key with no code of its own (a letter beyond ASCII, a dead key) is
    // the text box's to type.
    if (keyCode == 0)
        return false;
    const std::int16_t shift = forms::FlexGrid::shiftOf(event->modifiers());
    controlKeyDown(keyCode, shift);
    if (keyCode == 0)
        return true;
    if (keyCode == 9 && event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab) {
        // Enter on a bound field counts as Tab for the host.
        std::int16_t code = 9;
        std::int16_t s = shift;
        vb::resumeNext([&] { KeyDown.raise(code, s); });
        vb::Err().Clear();
        return true;
    }
    if (keyCode == 9)
        SayRefusalAgain();
    if ((keyCode == 9) && !(m_cellEditor ? ValidateTyped() : ValidateEdit()))
        return true; // the typed text cannot be read: the focus stays
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    if (event->key() == Qt::Key_Escape || (ctrl && event->key() == Qt::Key_Z))
        return controlKeyPress(event->key() == Qt::Key_Escape ? 27 : 26);
    return false;
}

bool txt::editBoxEvent(QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        std::int16_t code = forms::FlexGrid::keyCodeOf(key);
        std::int16_t shift = forms::FlexGrid::shiftOf(key->modifiers());
        // A key without a code of its own (é, ñ, ж, a dead key, a letter
        // of AltGr) still types its text: only a handler that takes a key
        // away keeps it from the box.
        const bool coded = code != 0;
        mfKeyHandled = true;
        if (IsOleMode() && code == 46)
            quietly([&] { LetValue(vb::Null); });
        else if (IsOleMode() && !mfrmOle && (code == 115 || (code == 40 && (shift & 4) != 0)))
            quietly([&] { openOleEditor(); });
        vb::resumeNext([&] { KeyDown.raise(code, shift); });
        mfKeyHandled = false;
        if (coded && code == 0)
            return true; // its key press is swallowed with it
        // Ctrl with a key types no text (Ctrl+A selects, Ctrl+C copies),
        // whatever text the platform gives the key: the letter itself or a
        // control character.
        const bool typesText = !(key->modifiers() & Qt::ControlModifier) &&
                               !key->text().isEmpty() && key->text().at(0).unicode() >= 32;
        if (typesText) {
            std::int16_t ascii = std::int16_t(key->text().at(0).unicode());
            vb::resumeNext([&] { KeyPress.raise(ascii); });
            // A record saved while the box kept the focus is one the source
            // holds now.
            followRecordLock();
            if (ascii != 0 && m_locked && m_lockFollowsRecord && mfRegistered && !m_cellEditor)
                quietly([&] { refuseTyping(); });
            return ascii == 0;
        }
        return false;
    }
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        std::int16_t code = forms::FlexGrid::keyCodeOf(key);
        std::int16_t shift = forms::FlexGrid::shiftOf(key->modifiers());
        vb::resumeNext([&] { KeyUp.raise(code, shift); });
        // Typing into a field of the form view is there to take back, as
        // typing into a cell of the grid is; typed back to what the box
        // showed, only the record's other changes are.
        if (mfRegistered && !m_cellEditor && mfTyped)
            quietly([&] {
                const std::shared_ptr<dvw> table = basZebGrid::FindBoundDvw(Extender(), false);
                if (table && !table->DeletePending())
                    table->SetToolButtonEnabled(QStringLiteral("Undo"),
                                                typedOverEntry() || table->Dirty());
            });
        return code == 0;
    }
    case QEvent::FocusIn: {
        auto *focus = static_cast<QFocusEvent *>(event);
        // A closing menu or a window activated again only gives the focus
        // back; the user did not move into the box.
        const Qt::FocusReason reason = focus->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            m_typingRefusedTold = false;
        if (txt1 && txt1->selLength() == 0 && !mfMouseDown && reason != Qt::MouseFocusReason &&
            reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            // Selected after the box's own focus handling, which would move
            // the caret.
            QPointer<txtEditBox> box = txt1;
            box->setSelection(0, ToTheEnd);
            QMetaObject::invokeMethod(
                this,
                [box] {
                    if (box && box->selLength() > 0)
                        box->setSelection(0, ToTheEnd);
                },
                Qt::QueuedConnection);
        }
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPointF at = mouse->position();
        std::int16_t button = forms::FlexGrid::buttonOf(
            event->type() == QEvent::MouseMove ? mouse->buttons() : mouse->button());
        std::int16_t shift = forms::FlexGrid::shiftOf(mouse->modifiers());
        float x = float(forms::pixelsToTwipsX(at.x()));
        float y = float(forms::pixelsToTwipsY(at.y()));
        if (event->type() == QEvent::MouseButtonPress) {
            mfMouseDown = true;
            vb::resumeNext([&] { MouseDown.raise(button, shift, x, y); });
        } else if (event->type() == QEvent::MouseButtonRelease) {
            mfMouseDown = false;
            vb::resumeNext([&] { MouseUp.raise(button, shift, x, y); });
            vb::resumeNext([&] { Click.raise(); });
        } else if (event->type() == QEvent::MouseMove) {
            vb::resumeNext([&] { MouseMove.raise(button, shift, x, y); });
        } else {
            vb::resumeNext([&] { DblClick.raise(); });
        }
        vb::Err().Clear();
        return false;
    }
    default:
        return false;
    }
}

// Key preview watches every object of the application; the edit box and
// the label are handled from the same place, after the preview.
bool txt::eventFilter(QObject *watched, QEvent *event) {
    if (forms::UserControl::eventFilter(watched, event))
        return true;
    if (txt1 && watched == txt1->editor())
        return editBoxEvent(event);
    if (watched == lbl1 && event->type() == QEvent::MouseButtonPress) {
        // A click on the caption commits and selects the text; the focus
        // stays where it is.
        CommitEdit();
        if (txt1)
            txt1->setSelection(0, ToTheEnd);
    }
    return false;
}

// ---- Choice lists ----

bool txt::OptionsMode() {
    const bool wasBuilt = mfOptionsBuilt;
    bool changed = true;
    quietly([&] { changed = DataFormatChanged(); });
    if (changed)
        mfOptionsBuilt = false;
    const std::shared_ptr<com::StdDataFormat> format = WorkingDataFormat();
    if (format->Type() != com::StdDataFormat::fmtCustom ||
        !format->Format().startsWith(QLatin1String("Options"))) {
        if (wasBuilt && txt1) {
            SetEditText(FormatValue(mvarValue));
            mfTextPending = false;
        }
        if (wasBuilt || mlngEditMode == EditOptions)
            mlngEditMode = EditTextBox;
        mfOptionsBuilt = false;
        return false;
    }
    if (mfOptionsBuilt) {
        mlngEditMode = EditOptions;
        return true;
    }
    if (!opt1) {
        opt1 = forms::makeControl<opt>(this);
        opt1->setObjectName(QStringLiteral("opt1"));
        connectOptionList();
    }
    quietly([&] { opt1->setFreeEditable(false); });
    quietly([&] { fillOptionList(); });
    quietly([&] { opt1->setValue(mvarValue); });
    quietly([&] { opt1->setCaption(m_caption); });
    quietly([&] { opt1->setToolTipText(m_toolTipText); });
    quietly([&] {
        opt1->setLabelBackColor(forms::toOleColor(lbl1->palette().color(QPalette::Window)));
    });
    quietly([&] { opt1->setLabelWidth(LabelWidth()); });
    quietly([&] { opt1->setLabelAlign(m_labelAlign); });
    quietly([&] { opt1->setAppearance(m_appearance); });
    quietly([&] { opt1->setBorderStyle(m_borderStyle); });
    quietly([&] { opt1->setSelStart(m_selStart); });
    quietly([&] { opt1->setSelLength(m_selLength); });
    mfOptionsBuilt = true;
    mlngEditMode = EditOptions;
    return true;
}

void txt::fillOptionList() {
    const std::shared_ptr<com::StdDataFormat> format = WorkingDataFormat();
    OptionEntries entries = readOptionEntries(*format);
    opt1->setListCount(std::int16_t(entries.texts.size()));
    for (std::size_t i = 0; i < entries.texts.size(); ++i) {
        quietly([&] { opt1->setList(std::int16_t(i), entries.texts[i]); });
        quietly([&] { opt1->setItemData(std::int16_t(i), entries.values[i]); });
    }
    if (entries.freeText)
        opt1->setFreeEditable(true);
}

void txt::connectOptionList() {
    opt1->Change.connect([this] {
        quietly([&] { StoreValue(opt1->Value()); });
        CommitEdit();
    });
    opt1->DblClick.connect([this] { quietly([&] { DblClick.raise(); }); });
    opt1->KeyDown.connect([this](std::int16_t code, std::int16_t shift) {
        controlKeyDown(code, shift);
        if (code != 0)
            quietly([&] { KeyDown.raise(code, shift); });
    });
}

} // namespace CorvaneVm2

namespace {

// The picker holds whole seconds: the value it was given comes back as it
// was when the picker shows it unchanged, and a day picked keeps the time
// of day to the millisecond (a time the picker did change goes as picked).
vb::Variant pickedKeepingTheTime(const vb::Variant &picked, const vb::Variant &given) {
    if (picked.varType() != vb::vbDate || given.isNull() || given.isEmpty())
        return picked;
    vb::Date was;
    const vb::ErrInfo before = vb::Err().info();
    const bool isDate = vb::resumeNext([&] { was = vb::CDate(given); });
    vb::Err().set(before);
    if (!isDate)
        return picked;
    const QDateTime now = vb::toQDateTime(picked.date());
    const QDateTime then = vb::toQDateTime(vb::wholeSecond(was));
    if (now == then)
        return given;
    if (now.time() != then.time() || given.varType() != vb::vbDate)
        return picked;
    return vb::fromQDateTime(QDateTime(now.date(), vb::toQDateTime(was).time()));
}

// The picker, or the calendar it dropped down, has the keyboard: the focus
// is in one of them, or the calendar was the window last active.
bool pickerHoldsKeyboard(const QWidget *picker) {
    const auto ofPicker = [picker](const QWidget *w) {
        return w &&
               (w == picker || picker->isAncestorOf(w) ||
                (w->window()->windowType() == Qt::Popup && w->window()->parentWidget() == picker));
    };
    return ofPicker(QApplication::focusWidget()) || ofPicker(QApplication::activeWindow());
}

} // namespace

namespace CorvaneVm2 {

// ---- Date picker ----

void txt::ShowDatePicker(bool open) {
    if (!IsDateMode())
        return;
    if (open && !DTPicker1 && txt1) {
        auto picker = std::make_unique<rok2::dtp>();
        const QRect box = txt1->geometry();
        const int right = tbtDtp ? tbtDtp->geometry().right() + 1 : box.right() + 1;
        const int b = mintBorder;
        const int h = forms::twipsToPixelsY(msngEditHeight);
        // Its own sunken border lies where the text box's border was.
        quietly([&] {
            picker->Create(0x50000000, box.x() + b - 2, box.y() + b - 2,
                           right - box.x() + 2 * (2 - b), h + 2 * (2 - b), hWnd());
        });
        if (picker->hwnd() == 0) {
            quietly([&] { basZebGrid::ShowError(nullptr, basZebGrid::ButtonsOK, QString()); });
            quietly([&] { SetEditText(mvarValue.isNull() ? QString() : vb::CStr(mvarValue)); });
        } else {
            quietly([&] { picker->setCalendarBackColor(m_locked ? ButtonFace : 0x00FFFFFF); });
            const std::shared_ptr<com::StdDataFormat> format = WorkingDataFormat();
            SetPickerFormat(*picker, format->Type() == com::StdDataFormat::fmtCustom
                                         ? format->Format()
                                         : QStringLiteral("General Date"));
            picker->KeyDown.connect(
                [this](std::int16_t keyCode, std::int16_t) { pickerKeyDown(keyCode); });
            picker->CloseUp.connect([this] {
                QMetaObject::invokeMethod(
                    this, [this] { quietly([&] { ShowDatePicker(false); }); },
                    Qt::QueuedConnection);
            });
            DTPicker1 = std::move(picker);
            mlngEditMode = EditPicker;
        }
    } else if (!open && DTPicker1) {
        txt1->setVisible(true);
        // Only a day picked changes the value, and it counts as an edit at
        // once, as a value chosen from a list does.
        const vb::Variant picked = pickedKeepingTheTime(DTPicker1->Value(), mvarValue);
        // The picker may be handling the key that closes it: it goes once
        // that is over.
        std::shared_ptr<rok2::dtp> closing(DTPicker1.release());
        if (QWidget *shown = closing->picker()) {
            // The keyboard the picker or its calendar held goes back to the
            // box before the picker hides: hidden, it would hand it on out
            // of the field, or to nothing once its calendar was the window
            // last active, and the keys next (Tab, Page Down) would not
            // reach the table.
            if (pickerHoldsKeyboard(shown) && txt1) {
                if (QWidget *top = window(); top != QApplication::activeWindow())
                    top->activateWindow();
                txt1->editor()->setFocus(Qt::PopupFocusReason);
            }
            shown->hide();
        }
        QMetaObject::invokeMethod(
            qApp, [closing] { quietly([&] { closing->Destroy(); }); }, Qt::QueuedConnection);
        const bool changed = !m_locked && !basZebGrid::VariantsEqual(picked, mvarValue);
        if (changed)
            quietly([&] { StoreValue(picked); });
        mlngEditMode = EditTextBox;
        quietly([&] { setText(FormatValue(mvarValue)); });
        if (changed)
            CommitEdit();
        else
            mfTextPending = false;
    }
    mfPickerOpen = DTPicker1 != nullptr;
    if (mfPickerOpen) {
        // The picker takes the focus before the box under it hides: a
        // hidden box hands the focus on out of the field, which would leave
        // the field and close the picker again.
        setFocus(Qt::OtherFocusReason);
        quietly([&] { DTPicker1->SetFocus(); });
    }
    if (txt1)
        txt1->setVisible(!mfPickerOpen);
    if (mfPickerOpen)
        RemoveDropButton();
    else
        LayoutControls();
}

void txt::SetPickerFormat(rok2::dtp &picker, const QString &format) {
    const PickerPicture shown = pickerPicture(format, mvarValue);
    quietly([&] { picker.setFormat(3); });
    quietly([&] { picker.setUpDown(shown.upDown); });
    quietly([&] { picker.setCustomFormat(shown.picture); });
    quietly([&] {
        if (!basZebGrid::IsEmptyOrNull(mvarValue)) {
            picker.setValue(mvarValue);
            return;
        }
        // Now, with the parts the picture does not show at zero.
        const QDateTime now = QDateTime::currentDateTime();
        const QString &g = shown.initialFormat;
        double days = g.startsWith(QLatin1String("yyyy")) ? vb::fromQDateTime(now).days : 0.0;
        days = std::floor(days);
        const QTime time = now.time();
        if (g.contains(QLatin1String("hh:")))
            days += time.hour() / 24.0;
        if (g.contains(QLatin1String("nn:")))
            days += time.minute() / 1440.0;
        if (g.endsWith(QLatin1String("ss")))
            days += time.second() / 86400.0;
        picker.setValue(vb::Variant(vb::Date{days}));
    });
}

void txt::pickerKeyDown(std::int16_t keyCode) {
    if (keyCode == 27) {
        const vb::Variant kept = mvarValue;
        quietly([&] { ShowDatePicker(false); });
        quietly([&] { LetValue(kept); });
    }
}

void txt::dropButtonClicked() {
    if (IsOleMode()) {
        if (mfrmOle) {
            closeOleEditor();
        } else {
            if (txt1)
                txt1->editor()->setFocus();
            quietly([&] { openOleEditor(); });
        }
        return;
    }
    if (!IsDateMode())
        return;
    // The box takes the focus first, as a click in it would: the table
    // moves to its field then, and that move does not close the calendar.
    if (txt1 && !txt1->editor()->hasFocus())
        txt1->editor()->setFocus(Qt::MouseFocusReason);
    quietly([&] { ShowDatePicker(true); });
    dropCalendar();
}

frmOLE *txt::oleEditor() const {
    return mfrmOle.data();
}

void txt::openOleEditor() {
    auto *editor = new frmOLE(this);
    mfrmOle = editor;
    editor->HasNewValue.connect([this, editor] {
        mfOleNewValue = true;
        vb::resumeNext([&] { LetValue(editor->Value()); });
        mfOleNewValue = false;
    });
    editor->WantsValue.connect([this, editor] { editor->setValue(Value()); });
    editor->Unload.connect([this] { mfrmOle = nullptr; });
    editor->Pop(*this);
}

void txt::closeOleEditor() {
    if (frmOLE *editor = mfrmOle.data())
        editor->close();
    mfrmOle = nullptr;
}

void txt::dropCalendar() {
    if (DTPicker1)
        quietly([&] { DTPicker1->DropDown(); });
}

} // namespace CorvaneVm2
