#pragma once

#include "interfaces/rokint20/irokcontrol.h"
#include "platform/com/event.h"
#include "platform/com/object.h"
#include "platform/vb/variant.h"

namespace ado {
class Field;
class Recordset;
} // namespace ado

namespace com {
class StdDataFormat;
}

namespace CorvaneVm2 {

inline constexpr char ClsidColumn[] = "{E985939F-D866-11D2-AEBE-0080AD00724A}";
inline constexpr char IidColumn[] = "{A1B7634B-7B02-4D01-8B51-489A936AD26F}";
inline constexpr char IidColumnEvents[] = "{B97DE620-EC26-4193-873B-988C4C7D6A7B}";
inline constexpr char IidColumnV0[] = "{CF079B1E-D892-11D2-AEBE-0080AD00724A}";

class dvw;
class Columns;
class ColumnDescriptions;
using ColumnsPtr = std::shared_ptr<Columns>;
using FieldPtr = std::shared_ptr<ado::Field>;
using RecordsetPtr = std::shared_ptr<ado::Recordset>;

// One column of a data table: the field it is bound to and the one it shows,
// its caption, width, visibility, alignment, tool tip, read-only rule, data
// format, foreign lookup settings and the bound control registered for it.
class Column : public com::Object {
public:
    Column();
    ~Column() override;

    // Public members.
    QString Name() const { return mstrName; }
    bool Visible() const { return mfVisible; }
    void setVisible(bool visible);
    std::int32_t Width() const;
    void setWidth(std::int32_t width);
    // A width the data table chose itself for a column it made: the column
    // still fits itself to the values it shows first, until a width is set.
    void fitWidth(std::int32_t width);
    bool FitsToValues() const { return mfFitToValues; }
    void setFitsToValues(bool fit) { mfFitToValues = fit; }
    QString FieldName() const { return mstrFieldName; }
    void setFieldName(const QString &name);
    // The place of the column's field in the recordset, for a column made
    // for a field: a join may give two fields one name, and each column shows
    // its own. -1: the field is found by its name alone.
    void setFieldOrdinal(int ordinal) { mintFieldOrdinal = ordinal; }
    QString DisplayFieldName() const { return mstrDisplayFieldName; }
    void setDisplayFieldName(const QString &name) { mstrDisplayFieldName = name; }
    std::int16_t Index() const { return mintIndex; }
    QString Caption() const;
    void setCaption(const QString &caption);
    dvw *Owner() const; // the public `dvw` member
    QString ForeignFormName() const { return mstrForeignFormName; }
    void setForeignFormName(const QString &name);
    QString ForeignDvwName() const { return mstrForeignDvwName; }
    void setForeignDvwName(const QString &name);
    QString ForeignFieldName() const { return mstrForeignFieldName; }
    void setForeignFieldName(const QString &name);
    QString ForeignDisplayFieldName() const { return mstrForeignDisplayFieldName; }
    void setForeignDisplayFieldName(const QString &name);
    bool ReadOnly() const;
    void setReadOnly(bool readOnly);
    FieldPtr Field() const { return GetField(0, 1); }
    FieldPtr DisplayField() const { return GetField(1, 1); }
    std::shared_ptr<com::StdDataFormat> DataFormat() const { return mDataFormat; }
    void setDataFormat(const std::shared_ptr<com::StdDataFormat> &format) { mDataFormat = format; }
    QString ToolTipText();
    void setToolTipText(const QString &text);
    vb::Variant Aux(const vb::Variant &) { return {}; }

    com::Event<vb::Variant &> FormatValue;

    // For the library.
    void SetName(const QString &name);
    std::int16_t Options() const { return mintOptions; }
    void setOptions(std::int16_t options) { mintOptions = options; }
    void SetIndex(std::int16_t index) { mintIndex = index; }
    void SetDvw(dvw *) {}
    com::ObjectPtr BoundExtender() const { return mBoundExtender; }
    void setBoundExtender(const com::ObjectPtr &extender) { mBoundExtender = extender; }
    std::shared_ptr<RokInterface::IRokControl> BoundControl() const { return mBoundControl; }
    void setBoundControl(const std::shared_ptr<RokInterface::IRokControl> &control) {
        // A control that took the place of another has not shown the record
        // yet: what it holds is no edit of the user's.
        if (control != mBoundControl)
            mfPushOk = false;
        mBoundControl = control;
    }
    bool HasAutoControl() const { return mfHasAutoControl; }
    void setHasAutoControl(bool value) { mfHasAutoControl = value; }
    void UnbindFields();
    void Release();
    void BindFields(const RecordsetPtr &bound, const RecordsetPtr &nav);
    // Aligns the grid's column by its field's type, once a binding: what the
    // grid needs to show the column.
    void LoadAlignment();
    // Aligns the column and reads the base column's description for the tool
    // tip, from the descriptions already read for the recordset when given;
    // with mayRead false, one not among them is left to be read when its
    // tool tip is asked for.
    void LoadSchemaInfo(ColumnDescriptions *known = nullptr, bool mayRead = true);
    RecordsetPtr ChapterRecordset(int kind, int recordsetNumber);
    void SetColumns(const ColumnsPtr &parent) { mParent = parent; }
    bool IsCheckBoxColumn() const;
    // Values of the current record.
    vb::Variant Value() const;
    void setValue(const vb::Variant &value);
    vb::Variant OriginalValue() const;
    bool Dirty() const;
    void setDirty(bool dirty);
    vb::Variant DisplayValue() const { return mvarDisplayValue; }
    void setDisplayValue(const vb::Variant &value);
    void SetDisplayValue(const vb::Variant &value) { mvarDisplayValue = value; }
    void ShowForeignForm();
    void PushToControl();
    void RaiseFormatValue(vb::Variant &value) { FormatValue.raise(value); }
    // The foreign data table of a lookup column, found through the host.
    std::shared_ptr<dvw> ForeignDvw();
    // The raw display content in the current row of a recordset (1 bound,
    // 2 navigation clone); Empty when it cannot be read.
    vb::Variant CellDisplayValue(int recordsetNumber) const;
    void ClearEmptied() { mfEmptied = false; }
    // The private clone of the foreign data table's recordset; none when the
    // column has no foreign lookup. None either while its records cannot be
    // searched without the engine waiting on a server: the foreign table's
    // open still runs, or the records are not all read (they are read as
    // work of the connection then, into a recordset of the column's own);
    // the owner shows the looked-up values once they are there
    // (dvw::LookupsArrived), and the keys meanwhile.
    RecordsetPtr ForeignRecordset();
    void CloseForeignRecordset();
    // The lookup waits for the foreign records (see ForeignRecordset).
    bool LookupWaits() const;
    // Aligns the column again once its lookup shows other values than when
    // it was aligned.
    void ReapplyAlignment();
    // The field of a kind (0 value, 1 display) in a recordset (1 bound, 2
    // navigation clone); none for an unbound column.
    FieldPtr GetField(int kind, int recordsetNumber) const;

    const com::DispatchTable *dispatchTable() const override;
    QString typeName() const override { return QStringLiteral("Column"); }

protected:
    static bool SplitDottedName(const QString &name, QString &head, QString &rest);
    FieldPtr fieldNamed(const RecordsetPtr &rs, const QString &name) const;
    void ApplyForeignToControl();
    // Waits for the end of the foreign table's open; reads the foreign
    // records as a job; tells the owner they came.
    void awaitForeign(const std::shared_ptr<dvw> &foreign);
    void readLookupRows(const RecordsetPtr &like);
    void lookupArrived();
    void ForeignChanged();
    void ApplyAlignment();
    void storeWidth(std::int32_t width);
    // Sets the tool tip text and hands it to the bound control.
    void showToolTipText(const QString &text);
    void writeGridCaption();

    QString mstrName;
    QString mstrFieldName;
    int mintFieldOrdinal = -1;
    QString mstrDisplayFieldName;
    QString mstrCaption;
    std::int32_t mlngWidth = 0;
    bool mfFitToValues = false;
    bool mfVisible = false;
    std::int16_t mintIndex = 0;
    std::int16_t mintOptions = 0;
    QString mstrForeignFormName;
    QString mstrForeignDvwName;
    QString mstrForeignFieldName;
    QString mstrForeignDisplayFieldName;
    QString mstrToolTipText;
    std::shared_ptr<com::StdDataFormat> mDataFormat;
    ColumnsPtr mParent;
    com::ObjectPtr mBoundExtender;
    std::shared_ptr<RokInterface::IRokControl> mBoundControl;
    bool mfHasAutoControl = false;
    FieldPtr maFields[2][2]; // [kind][recordset - 1]
    QString mastrChapterField[2];
    RecordsetPtr mrecChapter;
    bool mfSchemaInfoLoaded = false;
    bool mfAlignmentLoaded = false;

    // Value and foreign lookup state.
    vb::Variant mvarDisplayValue;
    std::weak_ptr<dvw> mForeignDvw;
    RecordsetPtr mrecForeign;
    // The foreign table's open failed or was stopped: the column shows its
    // keys, and asks again once its records are read again.
    bool mfForeignFailed = false;
    // The foreign table whose open the column waits for.
    std::weak_ptr<dvw> mAwaitedForeign;
    bool mfLookupReading = false;
    bool mfPushing = false;
    bool mfPushOk = false;
    bool mfEmptied = false;
};

} // namespace CorvaneVm2
