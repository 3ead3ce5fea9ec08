#pragma once

#include "interfaces/rokint20/irokcontrol.h"
#include "platform/com/event.h"
#include "platform/forms/usercontrol.h"
#include "platform/vb/variant.h"
#include "rok2/datatable/data/keyboundcontrol.h"
#include "rok2/foundation/windowhandle.h"

#include <cstdint>
#include <memory>

class QLabel;

namespace ado {
class Connection;
class Field;
class Recordset;
} // namespace ado

namespace rok2 {
class tbt;
}

namespace CorvaneVm2 {

inline constexpr char ProgIdCbo[] = "CorvaneVm2.cbo";
inline constexpr char ClsidCbo[] = "{E985938A-D866-11D2-AEBE-0080AD00724A}";
inline constexpr char IidCbo[] = "{248DF2B8-1ED2-495A-BFEE-3BBC5A1E878A}";
inline constexpr char IidCboV0[] = "{CF079B0D-D892-11D2-AEBE-0080AD00724A}";
inline constexpr char IidCboEvents[] = "{4AD13FAC-AC63-4565-B161-2D2D796C98AD}";

class dvw;
class CboBox;

// A labelled lookup combo box. Its list shows one field (ListField) of a
// list recordset, while its Value is another field (BoundColumn) of the
// record chosen. Bound to a data table's column it shows the column's key as
// the matching entry and writes the key of the user's choice back into the
// column. The list comes from the column's foreign data table, from a data
// table named by ListDataMember, from a recordset the host sets, or from
// RecordSource opened on the list connection. The position of the list
// recordset carries the selection: before the first record the value is
// Empty, after the last it is Null. Positions and sizes are twips.
class cbo : public forms::UserControl, public RokInterface::IRokControl, public KeyBoundControl {
    Q_OBJECT

public:
    enum : std::int32_t { AlignTop = 1, AlignLeft = 3 };
    // Error raised when a value or a text is not in the list.
    static constexpr std::int32_t ErrNotInList = std::int32_t(0x800403E8u);
    // Error raised by Refresh when a new RecordSource has no connection.
    static constexpr std::int32_t ErrNoConnection = std::int32_t(0x80040208u);

    explicit cbo(QWidget *parent = nullptr);
    ~cbo() override;

    // Public members.
    QString BoundColumn() const { return m_boundColumn; }
    void setBoundColumn(const QString &name);
    std::int32_t LabelAlign() const { return mlngLabelAlign; }
    void setLabelAlign(std::int32_t align); // 1 or 3, else 380
    std::int32_t LabelWidth() const;
    void setLabelWidth(std::int32_t width); // below 0 raises 380
    QString ListField() const { return m_listField; }
    void setListField(const QString &name);
    QString RecordSource() const { return m_recordSource; }
    void setRecordSource(const QString &source);
    void Refresh();
    QString BoundText() const;
    void setBoundText(const QString &text);
    QString Caption() const;
    void setCaption(const QString &caption);
    QString Text() const;
    void setText(const QString &text);
    std::int16_t Appearance() const { return m_appearance; }
    void setAppearance(std::int16_t appearance); // 0 flat, 1 3-D
    // A clone of the list recordset; none without a list.
    std::shared_ptr<ado::Recordset> Recordset() const;
    void setRecordset(const std::shared_ptr<ado::Recordset> &rs);
    vb::Variant SelectedItem() const; // the list's bookmark
    com::ObjectPtr DataSource() const;
    void setDataSource(const com::ObjectPtr &source);
    QString DataField() const;
    void setDataField(const QString &field);
    QString DataMember() const;
    void setDataMember(const QString &member);
    com::ObjectPtr ListDataSource() const { return m_listDataSource; }
    void setListDataSource(const com::ObjectPtr &source);
    QString ListDataMember() const { return m_listDataMember; }
    void setListDataMember(const QString &member);
    com::ObjectPtr Parent() const;
    // The bound value; a value that is not in the list raises ErrNotInList
    // and changes nothing. Serves the data table's loading path as well.
    vb::Variant Value() const override { return mvarValue; }
    void setValue(const vb::Variant &value) override;
    std::int32_t VarType() const { return mlngVarType; }
    void setVarType(std::int32_t type);
    bool ForeignFormButton() const { return m_foreignFormButton; }
    void setForeignFormButton(bool shown);
    // The list field's value at the list's position.
    vb::Variant DisplayValue() const;
    void setDisplayValue(const vb::Variant &value);
    bool Locked() const { return m_locked; }
    void setLocked(bool locked);
    void AboutBox();

    // Events, arguments by reference.
    com::Event<std::int16_t &, std::int16_t &> KeyDown; // KeyCode, Shift; before the control's own
    com::Event<> UserChange;
    com::Event<std::int16_t &> Click; // Area, always -1

    // For the data table, the property pages and the control itself.
    rok2::Hwnd hWnd() const;
    void ReRegister();
    std::shared_ptr<dvw> DesignTimeDvw() const;
    void SelectionChanged();
    std::shared_ptr<forms::Extender> ExtenderObject() const { return Extender(); }
    // Reports the pending error with the list connection; the answer.
    std::int32_t ReportListError();
    // -2 before the first record, -1 or -3 after the last, else that position.
    void MoveList(std::int32_t position);
    void RefreshIfStale();
    void SetToolTips(const QString &text);
    void MarkConnected(bool flag);

    // Binding to a data table's column; never raises.
    void Register(com::ObjectPtr &objdvw, std::int16_t &intCol) override;

    // State, for the library and its tests.
    bool Registered() const { return mfRegistered; }
    std::int16_t ColumnIndex() const { return mintCol; }
    bool ListStale() const { return mfListStale; }

    const com::DispatchTable *dispatchTable() const override;
    QString typeName() const override { return QStringLiteral("cbo"); }

    void InitProperties() override;
    // Its design-time property pages (defined with the pages).
    QStringList PropertyPages() const override;
    void ReadProperties(forms::PropertyBag &bag) override;
    void WriteProperties(forms::PropertyBag &bag) override;

protected:
    void Show() override;
    void Paint() override;
    void Resize() override;
    void EnterFocus() override;
    void AmbientChanged(const QString &name) override;
    bool PreviewKeyDown(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    friend class CboBox;
    void bindListOnce();
    QString columnLookup() const;
    void lookUp(const vb::Variant &value, bool byDisplay);
    void setListIndex(int index);
    void innerClicked();
    void writeColumn();
    bool keyRoutine(std::int16_t &keyCode, std::int16_t &shift);
    void etcClicked();
    void layoutControls();
    void placeConstituents();
    void applyLabelColor();
    void setLabelWidthTwips(double width);
    std::shared_ptr<dvw> boundDvw() const;
    std::shared_ptr<dvw> registeredDvw() const;
    std::shared_ptr<ado::Field> listFieldNamed(const QString &name) const;

    QLabel *lbl1 = nullptr;
    CboBox *cbo1 = nullptr;
    std::shared_ptr<rok2::tbt> cmdEtc;

    // Constituent places in twips, applied by placeConstituents.
    double m_labelLeft = -15, m_labelTop = 60, m_labelWidth = 735, m_labelHeight = 210;
    bool m_labelVisible = true;
    double m_boxLeft = 825, m_boxTop = 30, m_boxWidth = 1800, m_boxHeight = 315;
    double m_etcLeft = 2655, m_etcTop = 60, m_etcWidth = 255, m_etcHeight = 255;
    int m_borderStyle = 0;
    std::int32_t m_labelBackColor = std::int32_t(0x8000000F);

    // Stored settings.
    QString m_dataField;
    QString m_dataMember;
    com::ObjectPtr m_dataSource;
    QString m_listDataMember;
    com::ObjectPtr m_listDataSource;
    QString m_recordSource;
    QString m_boundColumn;
    QString m_listField;
    std::int16_t m_appearance = 1;
    std::int32_t mlngVarType = 8;
    std::int32_t mlngLabelAlign = 0;
    bool m_foreignFormButton = false;
    bool m_locked = false;
    QString mstrConnAppName;

    // List and value state.
    bool mfRegistered = false;
    std::int16_t mintCol = 0;
    rok2::Hwnd mhWndDvw = 0;
    std::shared_ptr<ado::Recordset> mrsList;
    std::shared_ptr<ado::Connection> mcnList;
    std::shared_ptr<ado::Field> mfldBound;
    std::shared_ptr<ado::Field> mfldList;
    vb::Variant mvarValue;
    QString mstrText;
    bool mfQuiet = false;
    bool mfListStale = false;
    bool mfListBound = false;
    // The column's lookup when the list was last looked for there.
    QString m_lookupTried;
    bool mfSettingIndex = false;

    // Layout memory.
    bool mfInResize = false;
    double msngLastLeft = 0;
    double msngLastRight = 0;
};

} // namespace CorvaneVm2
