#pragma once

#include "interfaces/rokint20/irokcontrol.h"
#include "platform/com/event.h"
#include "platform/forms/usercontrol.h"
#include "platform/vb/variant.h"
#include "rok2/foundation/windowhandle.h"

#include <QFont>

#include <cstdint>
#include <memory>

class QCheckBox;
class QLabel;

namespace CorvaneVm2 {

inline constexpr char ProgIdChk[] = "CorvaneVm2.chk";
inline constexpr char ClsidChk[] = "{E985938D-D866-11D2-AEBE-0080AD00724A}";
inline constexpr char IidChk[] = "{8FBEB94D-9709-4EED-A301-E0AC6085E1DA}";
inline constexpr char IidChkEvents[] = "{0B5C7533-A2FB-46D6-B711-0DEC9F7BB819}";

class dvw;

// A labelled check box bound to one field of a data table's records. Its
// Value is any value: the box shows unchecked when it equals FalseValue,
// checked when it equals TrueValue and grayed for anything else, Null
// included. A click runs unchecked -> checked -> grayed -> unchecked when the
// field allows nulls and toggles otherwise; the value then becomes
// FalseValue, TrueValue or the null value and the bound column is marked
// dirty. Positions and sizes are twips.
class chk : public forms::UserControl, public RokInterface::IRokControl {
    Q_OBJECT

public:
    // Where the label goes (LabelAlign).
    enum : std::int32_t { AlignTop = 1, AlignLeft = 3 };

    explicit chk(QWidget *parent = nullptr);
    ~chk() override;

    // Public members.
    void AboutBox();
    std::int32_t BackColor() const { return m_backColor; }
    void setBackColor(std::int32_t color);
    std::int32_t ForeColor() const { return m_foreColor; }
    void setForeColor(std::int32_t color);
    bool Enabled() const;
    void setEnabled(bool enabled);
    QFont Font() const;
    void setFont(const QFont &font);
    std::int16_t BackStyle() const { return m_backStyle; }
    void setBackStyle(std::int16_t style); // 0 transparent, 1 opaque
    void Refresh();
    bool UseMnemonic() const { return m_useMnemonic; }
    void setUseMnemonic(bool use);
    QString Caption() const;
    void setCaption(const QString &caption);
    std::int32_t LabelAlign() const { return mlngLabelAlign; }
    void setLabelAlign(std::int32_t align); // 1 or 3, else 380
    std::int32_t LabelWidth() const;
    void setLabelWidth(std::int32_t width); // below 0 raises 380
    QString ToolTipText() const;
    void setToolTipText(const QString &text);
    std::int32_t WhatsThisHelpID() const;
    void setWhatsThisHelpID(std::int32_t id);
    bool WordWrap() const;
    void setWordWrap(bool wrap);
    // Value get and let serve both the public member and the data table's
    // loading path: showing a value cannot fail.
    vb::Variant Value() const override { return mvarValue; }
    void setValue(const vb::Variant &value) override;
    vb::Variant FalseValue() const { return mvarFalseValue; }
    void setFalseValue(const vb::Variant &value);
    vb::Variant TrueValue() const { return mvarTrueValue; }
    void setTrueValue(const vb::Variant &value);

    // Events. Key and mouse events are the box's own, by reference: a
    // KeyCode or KeyAscii set to 0 keeps the key from the box. Mouse
    // positions are twips from the box's corner.
    com::Event<> Click;
    com::Event<std::int16_t &, std::int16_t &> KeyDown;                     // KeyCode, Shift
    com::Event<std::int16_t &> KeyPress;                                    // KeyAscii
    com::Event<std::int16_t &, std::int16_t &> KeyUp;                       // KeyCode, Shift
    com::Event<std::int16_t &, std::int16_t &, float &, float &> MouseDown; // Button, Shift, X, Y
    com::Event<std::int16_t &, std::int16_t &, float &, float &> MouseMove;
    com::Event<std::int16_t &, std::int16_t &, float &, float &> MouseUp;

    // For the data table and the property pages.
    rok2::Hwnd hWnd() const;
    std::shared_ptr<forms::Extender> ExtenderObject() const { return Extender(); }
    // In the designer registers again with the data table found by
    // DesignDvw, so that the label shows the binding; nothing at run time.
    void ReRegister();
    // The label's back colour: yellow when flag, the button face when not.
    void MarkConnected(bool flag);
    // The data table the control sits on in the designer: the one its
    // DataMember names on the form, else its container; none otherwise.
    std::shared_ptr<dvw> DesignDvw() const;

    // Binding to a data table's column; never raises.
    void Register(com::ObjectPtr &objdvw, std::int16_t &intCol) override;

    // State the binding gives, for the library.
    bool Registered() const { return mfRegistered; }
    std::int16_t BoundColumn() const { return mintCol; }
    bool NullAllowed() const { return mfNullAllowed; }
    vb::Variant NullValue() const { return mvarNullValue; }

    const com::DispatchTable *dispatchTable() const override;
    QString typeName() const override { return QStringLiteral("chk"); }

    void InitProperties() override;
    // Its design-time property pages (defined with the pages).
    QStringList PropertyPages() const override;
    void ReadProperties(forms::PropertyBag &bag) override;
    void WriteProperties(forms::PropertyBag &bag) override;

protected:
    void Show() override;
    void Resize() override;
    void EnterFocus() override;
    void AmbientChanged(const QString &name) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int boxState() const;
    void setBoxState(int state);
    void stateChanged();
    void layoutControls();
    void placeConstituents();
    void applyLabelColors();
    void applyBoxColors();
    void setLabelWidthTwips(double width); // 380 below 0

    QCheckBox *chk1 = nullptr;
    QWidget *shpMark = nullptr;
    QLabel *lbl1 = nullptr;

    // Constituent places in twips, applied to the widgets by placeConstituents.
    double m_labelLeft = 0, m_labelTop = 50, m_labelWidth = 1000, m_labelHeight = 210;
    double m_boxLeft = 1560, m_boxTop = 120, m_boxWidth = 200, m_boxHeight = 200;
    double m_markLeft = 1520, m_markTop = 150, m_markSize = 250;

    std::int32_t m_backColor = std::int32_t(0x8000000F);
    std::int32_t m_foreColor = std::int32_t(0x80000008);
    std::int32_t m_labelBackColor = std::int32_t(0x8000000F);
    std::int16_t m_backStyle = 1;
    bool m_useMnemonic = true;
    QString m_caption = QStringLiteral("Caption");

    bool mfRegistered = false;
    std::int16_t mintCol = 0;
    vb::Variant mvarFalseValue;
    vb::Variant mvarTrueValue;
    vb::Variant mvarNullValue = vb::Null;
    bool mfNullAllowed = false;
    vb::Variant mvarValue;
    std::int32_t mlngLabelAlign = 0;

    bool mfInResize = false;
    double msngLastLeft = 0;
    double msngLastRight = 0;
};

} // namespace CorvaneVm2
