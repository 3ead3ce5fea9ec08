#pragma once

#include "platform/com/event.h"
#include "platform/forms/usercontrol.h"
#include "platform/vb/variant.h"

#include <QComboBox>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QRadioButton;

namespace CorvaneVm2 {

class ppt;

inline constexpr char ClsidOpt[] = "{E98593B2-D866-11D2-AEBE-0080AD00724A}";
inline constexpr char ProgIdOpt[] = "CorvaneVm2.opt";

// A captioned choice list: entries of a text (with "&" access keys) and an
// item value, shown as a column of option buttons when the control is high
// enough for all of them, else as a list box, and as an editable combo box
// when it is too low even for a list box. The mode is chosen anew at every
// layout. Value is the item value of the selected entry, or with
// FreeEditable any text typed into the combo box. Sizes are pixels; the
// label width is in the container's units.
class opt : public forms::UserControl {
    Q_OBJECT
public:
    enum DisplayMode : std::int32_t {
        NotLaidOut = 0,
        OptionButtons = 1,
        ListBox = 2,
        ComboBox = 3
    };

    explicit opt(QWidget *parent = nullptr);
    ~opt() override;

    std::int32_t BackColor() const { return m_backColor; }
    void setBackColor(std::int32_t color);
    std::int32_t BackStyle() const;
    void setBackStyle(std::int32_t style);
    std::int16_t ListCount() const { return m_listCount; }
    void setListCount(std::int16_t count);
    QString ToolTipText() const { return m_toolTipText; }
    void setToolTipText(const QString &text);
    vb::Variant Value() const { return m_value; }
    void setValue(const vb::Variant &value);
    QString Caption() const;
    void setCaption(const QString &caption);
    // A negative index reads or writes all entries as one array.
    vb::Variant List(std::int16_t index) const;
    void setList(std::int16_t index, const vb::Variant &text);
    vb::Variant ItemData(std::int16_t index) const;
    void setItemData(std::int16_t index, const vb::Variant &value);
    bool StandardSize() const { return m_standardSize; }
    void setStandardSize(bool standard);
    bool Locked() const { return m_locked; }
    void setLocked(bool locked);
    std::int32_t LabelWidth() const { return m_labelWidth; }
    void setLabelWidth(std::int32_t width);
    std::int32_t LabelAlign() const { return m_labelAlign; }
    void setLabelAlign(std::int32_t align); // 1 above, 3 at the left; else 380
    std::int32_t LabelBackColor() const { return m_labelBackColor; }
    void setLabelBackColor(std::int32_t color);
    QString Text() const;
    void setText(const QString &text);
    std::int16_t ListIndex() const;
    void setListIndex(std::int16_t index);
    std::int32_t Appearance() const { return m_appearance; }
    void setAppearance(std::int32_t appearance);
    std::int32_t BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(std::int32_t style);
    // Lays the control out (while its container shows it) and repaints it.
    void Refresh();
    // Property changes stop laying the control out until its next layout.
    void NoRefresh() { m_layoutActive = false; }
    std::int32_t SelStart() const { return m_selStart; }
    void setSelStart(std::int32_t start);
    std::int32_t SelLength() const { return m_selLength; }
    void setSelLength(std::int32_t length);
    QString SelText() const;
    void setSelText(const QString &text);
    bool FreeEditable() const { return m_freeEditable; }
    void setFreeEditable(bool free) { m_freeEditable = free; }

    // The text as shown: "&&" becomes "&", every other "&" is dropped.
    static QString StripAccelerators(const QString &text);

    com::Event<> Change;
    com::Event<> DblClick;
    com::Event<std::int16_t, std::int16_t, float, float> MouseUp; // Button, Shift, x, y
    com::Event<std::int16_t, std::int16_t, float, float> MouseMove;
    com::Event<std::int16_t, std::int16_t, float, float> MouseDown;
    com::Event<std::int16_t, std::int16_t> KeyUp; // KeyCode, Shift
    com::Event<std::int16_t> KeyPress;            // KeyAscii
    // Raised before the focused part sees the key; KeyCode 0 takes it away.
    com::Event<std::int16_t, std::int16_t> KeyDown;

    // The mode of the last layout and the constituents, for hosts and checks.
    DisplayMode displayMode() const { return m_mode; }
    QLabel *label() const { return m_label; }
    QGroupBox *frame() const { return m_frame; }
    QListWidget *listBox() const { return m_list; }
    QComboBox *comboBox() const { return m_combo; }  // nullptr until first needed
    ppt *overlay() const { return m_overlay.get(); } // nullptr until first needed
    QRadioButton *optionButton(int index) const;     // nullptr when not created
    int optionButtonCount() const { return int(m_buttons.size()); }
    QFrame *coverLeft() const { return m_coverLeft; }
    QFrame *coverBottom() const { return m_coverBottom; }

    void InitProperties() override;
    void ReadProperties(forms::PropertyBag &bag) override;
    void WriteProperties(forms::PropertyBag &bag) override;
    void Show() override;
    void Resize() override;
    void EnterFocus() override;
    void ExitFocus() override;
    void Terminate() override;

    const com::DispatchTable *dispatchTable() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void ArrangeChoices();
    std::int32_t BorderThickness() const;
    std::int16_t FindItemIndex(const vb::Variant &value) const;
    // The entry that shows a value: the chosen one while it has that value,
    // else the first that has it.
    std::int16_t EntryOfValue(const vb::Variant &value) const;
    void ApplyOptionTips(const QString &text);
    void resizeEntries(int count);
    void createOptionButton(int index);
    void ensureCombo();
    void ensureOverlay();
    void applyEditColors();
    void setControlHeight(int pixels);
    void watch(QWidget *widget);
    void switchOff(QRadioButton *button);

    void optionClicked(int index);
    void listSelected();
    void comboSelected();
    void comboTyped(const QString &text);
    void selectComboEntry(int index);
    bool comboMayLeave();
    bool handleKey(QObject *watched, QKeyEvent *event);

    // Constituents.
    std::vector<QRadioButton *> m_buttons;
    QListWidget *m_list = nullptr;
    QGroupBox *m_frame = nullptr;
    QLabel *m_label = nullptr;
    QFrame *m_coverLeft = nullptr;
    QFrame *m_coverBottom = nullptr;
    QPointer<QComboBox> m_combo;
    std::shared_ptr<ppt> m_overlay;

    bool m_layoutActive = false;
    bool m_comboTouched = false;
    vb::Variant m_value;
    bool m_standardSize = true;
    std::int16_t m_listCount = 1;
    bool m_locked = false;
    std::int32_t m_labelWidth = 600;
    std::int32_t m_labelAlign = 1;
    std::int32_t m_appearance = 1;
    std::int32_t m_borderStyle = 0;
    std::int32_t m_backColor = std::int32_t(0x80000005);
    std::int32_t m_labelBackColor = std::int32_t(0x8000000F);
    QString m_toolTipText;
    std::int32_t m_selStart = 0;
    std::int32_t m_selLength = 0;
    bool m_freeEditable = false;
    std::vector<vb::Variant> m_texts;
    std::vector<vb::Variant> m_shown;
    std::vector<vb::Variant> m_items;
    DisplayMode m_mode = NotLaidOut;
    bool m_hasFocus = false;
    int m_highestButton = 0;
    bool m_inOptionClick = false;
    int m_refusedLeaves = 0;
    bool m_arranging = false;
    bool m_refocusPending = false;
    // The combo box's text and selection before the key being typed.
    struct KeyState {
        QString text;
        int selectionStart = -1;
        int selectionLength = 0;
        int cursor = 0;
    };
    std::optional<KeyState> m_beforeKey;
};

} // namespace CorvaneVm2
