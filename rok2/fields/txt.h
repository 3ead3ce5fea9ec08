#pragma once

#include "interfaces/rokint20/irokcontrol.h"
#include "platform/com/event.h"
#include "platform/forms/usercontrol.h"
#include "platform/vb/variant.h"
#include "rok2/foundation/windowhandle.h"

#include <QFont>
#include <QPointer>

#include <cstdint>
#include <limits>
#include <memory>

class QLabel;

namespace rok2 {
class dtp;
}

namespace com {
class StdDataFormat;
}

namespace CorvaneVm2 {

inline constexpr char ProgIdTxt[] = "CorvaneVm2.txt";
inline constexpr char ClsidTxt[] = "{E9859385-D866-11D2-AEBE-0080AD00724A}";
inline constexpr char IidTxt[] = "{89D00AB9-263B-4FA5-A90C-1607C3401749}";
inline constexpr char IidTxtEvents[] = "{85BE513B-CF0E-4A94-A033-C7CEB0A243A2}";

class Column;
class dvw;
class frmOLE;
class opt;
class txtEditBox;

// A labelled text field holding a typed value. The value is converted to
// VarType when stored, shown through the working data format, and typed
// text is read back through the same format. A data format whose text
// begins with "Options" turns the edit area into a choice list. Bound to a
// column of a data table, the field marks the column dirty when a changed
// value is committed (leaving the field, Value let, a choice in the list).
// Positions and sizes are twips.
class txt : public forms::UserControl, public RokInterface::IRokControl {
    Q_OBJECT

public:
    enum : std::int32_t { AlignTop = 1, AlignLeft = 3 };
    enum : std::int32_t { EditTextBox = 1, EditOptions = 2, EditPicker = 3 };
    // Value types that change the field's behaviour.
    enum : std::int32_t { DateType = 7, BytesType = 8209 };
    // A selection length that reaches the end of any text, however long.
    static constexpr std::int32_t ToTheEnd = std::numeric_limits<std::int32_t>::max();

    explicit txt(QWidget *parent = nullptr);
    ~txt() override;

    // ---- Public members ----
    std::int32_t Appearance() const { return m_appearance; }
    void setAppearance(std::int32_t appearance); // 0 flat, 1 3-D
    // Designer and host services, by an Integer code: 3 whether the text
    // does not fit, 4 the window handle; anything else Empty.
    vb::Variant Aux(const vb::Variant &v);
    std::int32_t BackColor() const { return m_backColor; }
    void setBackColor(std::int32_t color);
    std::int32_t ForeColor() const { return m_foreColor; }
    void setForeColor(std::int32_t color); // 91 while a choice list is shown
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled); // 91 while a choice list is shown
    QFont Font() const;            // 91 while a choice list is shown
    void setFont(const QFont &font);
    std::int32_t BackStyle() const { return m_backStyle; }
    void setBackStyle(std::int32_t style); // 0 transparent, 1 opaque
    std::int32_t BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(std::int32_t style); // 0 none, 1 fixed single
    void Refresh();
    bool Locked() const { return m_locked; }
    void setLocked(bool locked);
    QString PasswordChar() const { return m_passwordChar; }
    void setPasswordChar(const QString &passwordChar);
    bool UseMnemonic() const { return m_useMnemonic; }
    void setUseMnemonic(bool use);
    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption);
    // The name a refused value is said with ("HireDate: ... is not a
    // date"); empty: the bound field's name, else the caption.
    QString ValueName() const { return m_valueName; }
    void setValueName(const QString &name) { m_valueName = name; }
    // The most characters a text value takes (its field's size); 0 for
    // any number. A longer text is refused as typed, said in words about
    // the field, and stays to be corrected.
    std::int32_t MaxChars() const { return m_maxChars; }
    void setMaxChars(std::int32_t chars) { m_maxChars = chars; }
    std::int32_t LabelAlign() const { return m_labelAlign; }
    void setLabelAlign(std::int32_t align); // 1 or 3, else 380
    std::int32_t LabelWidth() const;
    void setLabelWidth(std::int32_t width);
    std::int32_t SelStart() const;
    void setSelStart(std::int32_t start);
    std::int32_t SelLength() const;
    void setSelLength(std::int32_t length);
    QString SelText() const;
    void setSelText(const QString &text);
    bool StandardSize() const { return m_standardSize; }
    void setStandardSize(bool standard);
    QString Text() const;
    void setText(const QString &text);
    QString ToolTipText() const { return m_toolTipText; }
    void setToolTipText(const QString &text);
    std::int32_t WhatsThisHelpID() const { return m_whatsThisHelpId; }
    void setWhatsThisHelpID(std::int32_t id);
    bool MultiLine() const { return mfMultiLine; }
    void setMultiLine(bool multiLine);
    bool NullAllowed() const { return m_nullAllowed; }
    // Reads the typed text as the field leaves it: false, with the error
    // pending, for text it cannot take, whose refusal is said at once and
    // once for each text.
    bool ValidateTyped();
    // Forgets typed text the host has cancelled (the table dropped the
    // cell's changes): the focus may then leave without reading it.
    void DropTyped();
    // The user tries to leave the box again: a refused text is said again
    // (reads of it meanwhile, by the table or the focus, stay silent).
    void SayRefusalAgain() { mstrRefusalSaid.clear(); }
    // Takes back the text typed since the box was entered (its value as it
    // was then); false when nothing was typed.
    bool TakeBackTyped();
    // The data table's cell editor: Tab, like the table's other keys,
    // reads a text already refused again without counting another attempt.
    void setCellEditor(bool cellEditor) { m_cellEditor = cellEditor; }
    void setNullAllowed(bool allowed) { m_nullAllowed = allowed; }
    // Value get reads pending typed text first and may raise its error.
    // It also serves the data table (IRokControl).
    vb::Variant Value() const override;
    // The public Value let: stores, shows and commits (raises Change).
    void LetValue(const vb::Variant &value);
    std::int32_t VarType() const { return m_varType; }
    void setVarType(std::int32_t valueType);
    // The whole numbers the field of that data type holds, for typed text
    // that no integer column takes (past 64 bits); the bound table sets it
    // with the value type. A Long always holds at most 64 bits.
    void setWholeNumbersOf(std::int32_t adoType);
    void AboutBox();
    std::int32_t Alignment() const { return m_alignment; }
    void setAlignment(std::int32_t alignment); // 0 left, 1 right, 2 centre

    // ---- Events ----
    // Key and mouse arguments are by reference: a KeyCode or KeyAscii set to
    // 0 keeps the key from the text box. Mouse positions are twips from the
    // text box's corner.
    com::Event<> Change;
    com::Event<> Click;
    com::Event<> DblClick;
    com::Event<std::int16_t &, std::int16_t &> KeyDown;                     // KeyCode, Shift
    com::Event<std::int16_t &> KeyPress;                                    // KeyAscii
    com::Event<std::int16_t &, std::int16_t &> KeyUp;                       // KeyCode, Shift
    com::Event<std::int16_t &, std::int16_t &, float &, float &> MouseDown; // Button, Shift, X, Y
    com::Event<std::int16_t &, std::int16_t &, float &, float &> MouseMove;
    com::Event<std::int16_t &, std::int16_t &, float &, float &> MouseUp;

    // ---- For the library ----
    rok2::Hwnd hWnd() const;
    std::shared_ptr<forms::Extender> ExtenderObject() const { return Extender(); }
    // In the designer registers again with the data table the control sits
    // on, so that the label shows the binding; nothing at run time.
    void ReRegister();
    // The data format on the control's site; nullptr when it has none.
    std::shared_ptr<com::StdDataFormat> DataFormatObject() const;
    // The value Escape and Ctrl+Z go back to.
    void setEntryValue(const vb::Variant &value) { mvarEntryValue = value; }
    vb::Variant EntryValue() const { return mvarEntryValue; }
    // The label's back colour: yellow when connected, the button face when not.
    void MarkConnected(bool connected);
    // Whether a zoom editor may take over: a text box of no date field.
    bool CanZoom() const;
    // The working data format (created empty on first use).
    std::shared_ptr<com::StdDataFormat> WorkingDataFormat();
    // The loading path of the data table: shows a value without marking the
    // column; errors reach the caller.
    void setValue(const vb::Variant &value) override;
    void Register(com::ObjectPtr &objdvw, std::int16_t &intCol) override;

    // State, for the library and for checks.
    bool Registered() const { return mfRegistered; }
    std::int16_t BoundColumn() const { return mintCol; }
    std::int32_t EditMode() const { return mlngEditMode; }
    txtEditBox *editBox() const { return txt1; }
    opt *optionList() const { return opt1.get(); }
    QLabel *label() const { return lbl1; }
    QWidget *dropButton() const { return tbtDtp; }
    double EditHeight() const { return msngEditHeight; }
    // The open date picker of a date field; nullptr while it is closed.
    rok2::dtp *datePicker() const { return DTPicker1.get(); }
    bool PickerOpen() const { return DTPicker1 != nullptr; }
    // The open object editor of a byte-array field; nullptr while it is closed.
    frmOLE *oleEditor() const;

    const com::DispatchTable *dispatchTable() const override;
    QString typeName() const override { return QStringLiteral("txt"); }

    void InitProperties() override;
    // Its design-time property pages (defined with the pages).
    QStringList PropertyPages() const override;
    void ReadProperties(forms::PropertyBag &bag) override;
    void WriteProperties(forms::PropertyBag &bag) override;

protected:
    void Show() override;
    void Resize() override;
    void EnterFocus() override;
    void ExitFocus() override;
    void AmbientChanged(const QString &name) override;
    bool PreviewKeyDown(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Value engine.
    bool IsDateMode() const { return m_varType == DateType; }
    bool IsOleMode() const { return m_varType == BytesType; }
    vb::Variant readValue();
    vb::Variant ParseText();
    void StoreValue(vb::Variant v);
    QString FormatValue(const vb::Variant &v);
    void ShowValue();
    void SetEditText(const QString &s);
    void CommitEdit();
    vb::Variant ConvertToVarType(const vb::Variant &v) const;
    void textChanged();
    // Validation of typed text before the focus leaves the text box; false
    // keeps the focus there.
    bool ValidateEdit();
    // What the refusal of the typed text says, in words about the field, and
    // why where the error tells it (a number beyond the field's range, a text
    // too long).
    QString RefusalText(std::int32_t error = 0) const;
    bool validationCancels(bool leaving);

    // Binding.
    std::shared_ptr<dvw> DesignTimeDvw() const;
    bool DataFormatChanged();
    void markColumnDirty();

    // Layout and inner controls.
    void resizeHandler();
    void LayoutControls();
    void followUpdates();
    void RefreshLayout();
    bool OptionsMode();
    void fillOptionList();
    void CreateEditBox(bool multiLine);
    void RemoveEditBox();
    void CreateDropButton();
    void RemoveDropButton();
    void placeLabel();
    void applyLabelColors();
    void applyEditSettings();
    void setLabelWidthTwips(double width);
    void connectOptionList();
    void ShowDatePicker(bool open);
    void SetPickerFormat(rok2::dtp &picker, const QString &format);
    void pickerKeyDown(std::int16_t keyCode);
    void dropButtonClicked();
    void dropCalendar();
    void openOleEditor();
    void closeOleEditor();

    // Keys.
    void controlKeyDown(std::int16_t &keyCode, std::int16_t shift);
    bool controlKeyPress(std::int16_t keyAscii);
    // Text typed since the box was entered that differs from what it showed.
    bool typedOverEntry();
    // Locks the box as its column is, or opens it; a locked box is no tab
    // stop.
    void lockAsColumn(const std::shared_ptr<Column> &column);
    // On a source that takes new records only: the box locked as its
    // column is on the record shown.
    void followRecordLock();
    // A printable key typed into the locked box: the table says why its
    // record refuses it.
    void refuseTyping();
    bool editBoxEvent(QEvent *event);

    QLabel *lbl1 = nullptr;
    txtEditBox *txt1 = nullptr;
    std::shared_ptr<opt> opt1;
    QWidget *tbtDtp = nullptr;
    std::unique_ptr<rok2::dtp> DTPicker1;
    bool mfPickerOpen = false;
    QPointer<frmOLE> mfrmOle;
    bool mfOleNewValue = false;

    // Label place in twips.
    double m_labelLeft = 0, m_labelTop = 50, m_labelHeight = 210, m_labelShownWidth = 1000;

    bool mfRegistered = false;
    std::int16_t mintCol = 0;
    // Bound to a source that takes new records only: the box is open on the
    // record being added and locked on those the source holds.
    bool m_lockFollowsRecord = false;
    // The column's lock took the box's tab stop, to be given back when the
    // box opens.
    bool m_tabStopTaken = false;
    // Typing into a record that cannot be changed was said since the box
    // last took the focus.
    bool m_typingRefusedTold = false;
    std::int32_t mintBorder = 2;
    double msngEditHeight = 315;
    bool mfMouseDown = false;
    std::shared_ptr<com::StdDataFormat> mDataFormat;
    std::shared_ptr<com::StdDataFormat> mLastDataFormat;
    bool mfFocused = false;
    bool mfMarkFailed = false;
    bool mfLaidOut = false;
    std::int32_t mlngEditMode = EditTextBox;
    bool mfValueChanged = false;
    bool mfTextPending = false;
    bool mfTyped = false;
    bool mfKeyHandled = false;
    std::int32_t m_labelAlign = AlignLeft;
    bool m_standardSize = true;
    std::int32_t m_backColor = std::int32_t(0x80000005);
    std::int32_t m_foreColor = std::int32_t(0x80000008);
    std::int32_t m_labelBackColor = std::int32_t(0x8000000F);
    std::int32_t m_varType = 8;
    enum class WholeNumbers { None, Signed64, Unsigned64 } m_wholeNumbers = WholeNumbers::None;
    std::int32_t m_backStyle = 1;
    std::int32_t m_alignment = 0;
    std::int32_t m_appearance = 1;
    std::int32_t m_borderStyle = 1;
    std::int32_t m_whatsThisHelpId = 0;
    std::int32_t m_selStart = 0;
    std::int32_t m_selLength = 0;
    bool m_enabled = true;
    bool m_locked = false;
    bool m_nullAllowed = true;
    bool m_useMnemonic = true;
    QString m_passwordChar;
    QString m_toolTipText;
    QString m_caption = QStringLiteral("Caption");
    QString m_valueName;
    std::int32_t m_maxChars = 0;
    // The text whose refusal was said last: a text is said once, however
    // often it is read.
    QString mstrRefusalSaid;
    std::int32_t mlngValueKind = 0;
    vb::Variant mvarValue;
    vb::Variant mvarEntryValue;
    double msngLabelWidth = 1000;
    bool mfMultiLine = false;
    QString mstrText;

    std::int16_t mintValidateFailures = 0;
    bool mfInResize = false;
    double msngLastLeft = 0;
    double msngLastRight = 0;
    bool mfInCommit = false;
    bool mfOptionsBuilt = false;
    bool mfValidating = false;
    bool mfRefocusing = false;
    bool m_cellEditor = false;
    bool mfMarkingColumn = false;
};

} // namespace CorvaneVm2
