#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columndescriptions.h"

#include "platform/ado/connection.h"
#include "platform/ado/connectiongate.h"
#include "platform/ado/field.h"
#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/com/stddataformat.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/visibletext.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/foundation/basadosupport.h"

namespace CorvaneVm2 {

namespace {

dvw &ownerOf(const Column &column) {
    dvw *owner = column.Owner();
    if (!owner)
        vb::raiseError(91);
    return *owner;
}

} // namespace

Column::Column() {
    vb::resumeNext([&] { mDataFormat = std::make_shared<com::StdDataFormat>(); });
}

Column::~Column() {
    vb::resumeNext([&] {
        if (mrecForeign)
            mrecForeign->Close();
    });
    mrecForeign.reset();
}

dvw *Column::Owner() const {
    if (!mParent)
        vb::raiseError(91);
    return mParent->Owner();
}

QString Column::Caption() const {
    if (!mstrCaption.isEmpty())
        return mstrCaption;
    if (mstrFieldName != mstrFieldName.toUpper())
        return mstrFieldName;
    return mstrFieldName.left(1) + mstrFieldName.mid(1).toLower();
}

void Column::setCaption(const QString &caption) {
    mstrCaption = caption;
    writeGridCaption();
}

void Column::writeGridCaption() {
    // A caption from a field's name shows the name's hidden characters.
    ownerOf(*this).GridControl().setTextMatrix(0, mintIndex, forms::visibleText(Caption()));
}

void Column::setFieldName(const QString &name) {
    mstrFieldName = name;
    SetName(name);
}

void Column::SetName(const QString &name) {
    if (name == mstrName)
        return;
    mstrName = name;
    if (mintIndex <= 0)
        return;
    if (!mParent)
        vb::raiseError(91);
    ColumnsPtr parent = mParent;
    ColumnPtr self = std::static_pointer_cast<Column>(shared_from_this());
    const std::int16_t index = mintIndex;
    if (index == parent->Count()) {
        parent->Remove(std::int32_t(index));
        parent->Add(self);
    } else {
        parent->Remove(std::int32_t(index));
        parent->Add(self, std::int32_t(index));
    }
}

std::int32_t Column::Width() const {
    if (mfVisible) {
        std::int32_t width = mlngWidth;
        if (vb::resumeNext([&] { width = ownerOf(*this).GridControl().ColWidth(mintIndex); }))
            return width;
    }
    return mlngWidth;
}

void Column::setWidth(std::int32_t width) {
    mfFitToValues = false;
    storeWidth(width);
}

void Column::fitWidth(std::int32_t width) {
    storeWidth(width);
}

void Column::storeWidth(std::int32_t width) {
    const vb::ErrInfo before = vb::Err().info();
    if (width < 0)
        width = 1000;
    if (width == 0)
        mfVisible = false;
    vb::resumeNext([&] { ownerOf(*this).GridControl().setColWidth(mintIndex, width); });
    vb::resumeNext([&] { width = ownerOf(*this).GridControl().ColWidth(mintIndex); });
    mlngWidth = width;
    vb::Err().set(before);
}

void Column::setVisible(bool visible) {
    storeWidth(Width());
    mfVisible = mlngWidth > 0 ? visible : false;
    ownerOf(*this).GridControl().setColWidth(mintIndex, visible ? mlngWidth : 0);
}

void Column::setForeignFormName(const QString &name) {
    mstrForeignFormName = name;
    ForeignChanged();
}

void Column::setForeignDvwName(const QString &name) {
    mstrForeignDvwName = name;
    ForeignChanged();
}

void Column::setForeignFieldName(const QString &name) {
    mstrForeignFieldName = name;
    ForeignChanged();
}

void Column::setForeignDisplayFieldName(const QString &name) {
    mstrForeignDisplayFieldName = name;
    ForeignChanged();
}

// A lookup set or taken away once the column is bound: its control follows,
// and so does its alignment in the grid, which now shows the other table's
// text (or the column's own value again) instead of what it showed when it
// was bound.
void Column::ForeignChanged() {
    ApplyForeignToControl();
    const bool complete = !mstrForeignDvwName.isEmpty() && !mstrForeignFieldName.isEmpty() &&
                          !mstrForeignDisplayFieldName.isEmpty();
    if (!mstrForeignFormName.isEmpty() && !complete)
        return;
    // The other table may be another one now.
    mForeignDvw.reset();
    mAwaitedForeign.reset();
    CloseForeignRecordset();
    if (mfAlignmentLoaded && maFields[0][0])
        ApplyAlignment();
}

void Column::ApplyForeignToControl() {
    if (!mfHasAutoControl || mstrForeignFormName.isEmpty() || mstrForeignDvwName.isEmpty() ||
        mstrForeignFieldName.isEmpty() || mstrForeignDisplayFieldName.isEmpty())
        return;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        com::ObjectPtr control =
            com::callByName(mBoundExtender, u"object", com::InvokePropertyGet).object();
        if (control && control->typeName() == QLatin1String("cbo")) {
            com::callByName(control, u"BoundColumn", com::InvokePropertyPut,
                            {vb::Variant(mstrForeignFieldName)});
            com::callByName(control, u"ListField", com::InvokePropertyPut,
                            {vb::Variant(mstrForeignDisplayFieldName)});
        } else {
            ownerOf(*this).CreateAutoControl(std::static_pointer_cast<Column>(shared_from_this()),
                                             true);
        }
    });
    vb::Err().set(before);
}

bool Column::ReadOnly() const {
    if (mintOptions & 1)
        return true;
    const vb::ErrInfo before = vb::Err().info();
    bool readOnly = false;
    vb::resumeNext([&] {
        FieldPtr field = Field();
        if (!field)
            return;
        dvw &owner = ownerOf(*this);
        RecordsetPtr rec = owner.Recordset();
        if (rec && rec->LockType() == ado::adLockReadOnly) {
            readOnly = true;
            return;
        }
        // A source that takes new records but no changes (a text file)
        // lets the user fill in the record being added.
        if (owner.ReadOnly() && !owner.FillingAppendedRecord()) {
            readOnly = true;
            return;
        }
        int attributes = 0;
        if (!vb::resumeNext([&] { attributes = field->Attributes(); })) {
            readOnly = true;
            return;
        }
        if (attributes & ado::adFldUpdatable)
            return;
        if (!(attributes & ado::adFldUnknownUpdatable)) {
            readOnly = true;
            return;
        }
        vb::Variant autoIncrement;
        if (!vb::resumeNext([&] {
                autoIncrement = field->Properties()
                                    ->Item(vb::Variant(QStringLiteral("ISAUTOINCREMENT")))
                                    ->Value();
            }))
            return; // cannot be read: editable
        readOnly =
            autoIncrement.isNull() || (autoIncrement.isNumeric() && vb::CBool(autoIncrement));
    });
    vb::Err().set(before);
    return readOnly;
}

void Column::setReadOnly(bool readOnly) {
    if (readOnly)
        mintOptions = std::int16_t(mintOptions | 1);
    else
        mintOptions = std::int16_t(mintOptions & ~1);
}

bool Column::SplitDottedName(const QString &name, QString &head, QString &rest) {
    const qsizetype dot = name.indexOf(u'.');
    if (dot < 0) {
        head = name;
        rest.clear();
        return false;
    }
    head = name.left(dot);
    rest = name.mid(dot + 1);
    return true;
}

FieldPtr Column::fieldNamed(const RecordsetPtr &rs, const QString &name) const {
    const ado::FieldsPtr fields = rs->Fields();
    if (mintFieldOrdinal >= 0 && mintFieldOrdinal < fields->Count()) {
        FieldPtr own = fields->Item(std::int32_t(mintFieldOrdinal));
        if (own->Name().compare(name, Qt::CaseInsensitive) == 0)
            return own;
    }
    return fields->Item(name);
}

void Column::BindFields(const RecordsetPtr &bound, const RecordsetPtr &nav) {
    const vb::ErrInfo before = vb::Err().info();
    bool failed = false;
    auto step = [&](auto &&f) {
        if (!vb::resumeNext(f))
            failed = true;
    };
    mfSchemaInfoLoaded = false;
    mfAlignmentLoaded = false;
    // A name the recordset has as a field is that field, dots and all; only
    // a name it has not is read as a chapter's field.
    auto split = [&](const QString &name, QString &head, QString &rest) {
        if (!SplitDottedName(name, head, rest))
            return;
        vb::resumeNext([&] {
            for (const FieldPtr &f : *bound->Fields())
                if (f->Name().compare(name, Qt::CaseInsensitive) == 0) {
                    head = name;
                    rest.clear();
                    return;
                }
        });
    };
    QString head, rest;
    split(mstrFieldName, head, rest);
    mastrChapterField[0] = rest;
    step([&] {
        if (head.isEmpty())
            vb::raiseError(3265);
        maFields[0][0] = fieldNamed(bound, head);
    });
    step([&] { maFields[0][1] = fieldNamed(nav, head); });
    QString displayHead, displayRest;
    split(mstrDisplayFieldName, displayHead, displayRest);
    mastrChapterField[1] = displayRest;
    if (!mstrDisplayFieldName.isEmpty()) {
        step([&] { maFields[1][0] = bound->Fields()->Item(displayHead); });
        step([&] { maFields[1][1] = nav->Fields()->Item(displayHead); });
    } else {
        mastrChapterField[1] = mastrChapterField[0];
        maFields[1][0] = maFields[0][0];
        maFields[1][1] = maFields[0][1];
    }
    if (failed) {
        UnbindFields();
        vb::resumeNext([&] { setVisible(false); });
    } else {
        vb::resumeNext([&] { setVisible(true); });
    }
    vb::resumeNext([&] { setCaption(Caption()); });
    vb::Err().set(before);
}

void Column::UnbindFields() {
    for (auto &kind : maFields)
        for (FieldPtr &f : kind)
            f.reset();
    mrecChapter.reset();
    mForeignDvw.reset();
}

void Column::Release() {
    mParent.reset();
    mForeignDvw.reset();
}

RecordsetPtr Column::ChapterRecordset(int kind, int recordsetNumber) {
    if (recordsetNumber == 0) {
        mrecChapter.reset();
        return nullptr;
    }
    if (mastrChapterField[kind].isEmpty())
        return nullptr;
    const FieldPtr &chapter = maFields[kind][recordsetNumber - 1];
    if (!chapter)
        vb::raiseError(91);
    mrecChapter = chapter->Value().objectAs<ado::Recordset>();
    return mrecChapter;
}

FieldPtr Column::GetField(int kind, int recordsetNumber) const {
    if (mastrChapterField[kind].isEmpty())
        return maFields[kind][recordsetNumber - 1];
    RecordsetPtr chapter = const_cast<Column *>(this)->ChapterRecordset(kind, recordsetNumber);
    if (!chapter)
        return nullptr;
    return chapter->Fields()->Item(mastrChapterField[kind]);
}

// Numbers and dates stand right in the grid, everything else left, by the
// field the column shows: its own display field, or the other table's of a
// lookup.
void Column::ApplyAlignment() {
    const vb::ErrInfo before = vb::Err().info();
    FieldPtr field;
    vb::resumeNext([&] {
        if (auto foreign = ForeignRecordset()) {
            QString head, rest;
            if (SplitDottedName(mstrForeignDisplayFieldName, head, rest)) {
                auto child = foreign->Fields()->Item(head)->Value().objectAs<ado::Recordset>();
                field = child->Fields()->Item(rest);
            } else {
                field = foreign->Fields()->Item(mstrForeignDisplayFieldName);
            }
        } else {
            field = maFields[1][1];
        }
    });
    vb::resumeNext([&] {
        if (!field)
            vb::raiseError(91);
        std::int32_t vt = basAdoSupport::AdoTypeToVarType(field->Type());
        // A field of no declared type (a view's sum or expression) is
        // placed by the kind of value it holds at the current record.
        if (vt == vb::vbVariant)
            vb::resumeNext([&] { vt = field->Value().varType(); });
        const bool numeric = (vt >= vb::vbInteger && vt <= vb::vbDate) || vt == vb::vbDecimal;
        ownerOf(*this).GridControl().setColAlignment(mintIndex, numeric ? 6 : 0);
    });
    vb::Err().set(before);
}

void Column::ReapplyAlignment() {
    if (mfAlignmentLoaded && maFields[0][0])
        ApplyAlignment();
}

void Column::LoadAlignment() {
    if (mfAlignmentLoaded)
        return;
    mfAlignmentLoaded = true;
    ApplyAlignment();
}

void Column::LoadSchemaInfo(ColumnDescriptions *known, bool mayRead) {
    if (mfSchemaInfoLoaded)
        return;
    mfSchemaInfoLoaded = true;
    const vb::ErrInfo before = vb::Err().info();
    RecordsetPtr rec;
    vb::resumeNext([&] { rec = ownerOf(*this).Recordset(); });
    LoadAlignment();
    bool connected = false;
    vb::resumeNext([&] { connected = rec && rec->activeConnection() != nullptr; });
    // The descriptions are read only when the engine is free for it now:
    // while a job or a thread reading another table's keys holds the
    // connection, the tool tip is the caption and is read again later;
    // nothing on the window's thread waits for a tool tip.
    bool engineBusy = false;
    if (connected)
        vb::resumeNext([&] {
            const ado::ConnectionPtr con = rec->activeConnection();
            engineBusy =
                con->runsInBackground() || con->refusesCalls() || !con->gate()->heldByCaller();
        });
    if (engineBusy) {
        mfSchemaInfoLoaded = false;
        vb::resumeNext([&] { showToolTipText(Caption()); });
        vb::Err().set(before);
        return;
    }
    if (connected) {
        QString names[4];
        const char *keys[4] = {"BASECATALOGNAME", "BASESCHEMANAME", "BASETABLENAME",
                               "BASECOLUMNNAME"};
        for (int i = 0; i < 4; ++i)
            vb::resumeNext([&] {
                if (!maFields[0][0])
                    vb::raiseError(91);
                const vb::Variant v = maFields[0][0]
                                          ->Properties()
                                          ->Item(vb::Variant(QString::fromLatin1(keys[i])))
                                          ->Value();
                if (!v.isNull())
                    names[i] = vb::CStr(v);
            });
        // A table whose host has it read its records in the background
        // never has the window's thread wait for a server, which may not
        // answer: its descriptions come only with the records, read in the
        // job of an open or a Refresh, and until then the tool tip is the
        // caption.
        bool background = false;
        vb::resumeNext([&] {
            background =
                ownerOf(*this).OpenInBackground() && rec->activeConnection()->OverNetwork();
        });
        if (background)
            mayRead = false;
        // Asked alone (a tool tip wanted before the data table read them
        // all), the column reads its table's descriptions as the table does.
        std::optional<ColumnDescriptions> own;
        if (!known && mayRead)
            vb::resumeNext([&] { known = &own.emplace(rec->activeConnection()); });
        std::optional<std::optional<QString>> description;
        if (known)
            description = known->description(names);
        if (!description && !mayRead) {
            mfSchemaInfoLoaded = false;
            vb::resumeNext([&] { showToolTipText(Caption()); });
            vb::Err().set(before);
            return;
        }
        RecordsetPtr schema;
        if (!description)
            vb::resumeNext([&] {
                schema = rec->activeConnection()->OpenSchema(
                    ado::adSchemaColumns,
                    vb::Variant::array({names[0], names[1], names[2], names[3]}));
            });
        vb::resumeNext([&] { showToolTipText(Caption()); });
        if (description) {
            if (*description)
                mstrToolTipText = **description;
        } else {
            vb::resumeNext([&] {
                if (schema && !schema->EOF_()) {
                    const vb::Variant text =
                        schema->Fields()->Item(QStringLiteral("DESCRIPTION"))->Value();
                    if (!text.isNull())
                        mstrToolTipText = vb::CStr(text);
                }
            });
        }
    }
    vb::Err().set(before);
}

QString Column::ToolTipText() {
    LoadSchemaInfo();
    return mstrToolTipText;
}

void Column::setToolTipText(const QString &text) {
    // A text given by the host stands: the description read once the rows
    // are shown does not replace it.
    mfSchemaInfoLoaded = true;
    showToolTipText(text);
}

void Column::showToolTipText(const QString &text) {
    const vb::ErrInfo before = vb::Err().info();
    mstrToolTipText = text;
    // Only a bound control shows the text; without one there is nothing to
    // tell (and a call on nothing only raises an error to swallow).
    if (!mBoundExtender) {
        vb::Err().set(before);
        return;
    }
    vb::resumeNext([&] {
        com::callByName(mBoundExtender, u"ToolTipText", com::InvokePropertyPut,
                        {vb::Variant(text)});
    });
    vb::resumeNext([&] {
        com::ObjectPtr control =
            com::callByName(mBoundExtender, u"object", com::InvokePropertyGet).object();
        com::callByName(control, u"ToolTipText", com::InvokePropertyPut, {vb::Variant(text)});
    });
    vb::Err().set(before);
}

bool Column::IsCheckBoxColumn() const {
    const vb::ErrInfo before = vb::Err().info();
    bool checkBox = false;
    vb::resumeNext([&] {
        const int type = mDataFormat->Type();
        if (type == 4 || type == 5)
            checkBox = true;
        else if (type == 0) {
            FieldPtr field = GetField(1, 1);
            if (!field)
                vb::raiseError(91);
            checkBox = field->Type() == ado::adBoolean;
        }
    });
    vb::Err().set(before);
    return checkBox;
}

} // namespace CorvaneVm2
