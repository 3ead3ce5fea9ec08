// Values of a column in the current record, its display value, the exchange
// with its bound control, and lookups in a foreign data table.

#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/com/stddataformat.h"
#include "platform/forms/extender.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "platform/vb/format.h"
#include "rok2/datatable/data/bassqlsupport.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/datatable/data/keyboundcontrol.h"
#include "rok2/foundation/arrayhelpers.h"
#include "rok2/foundation/basadosupport.h"
#include "rok2/foundation/baslocale.h"
#include "rok2/foundation/baszebgrid.h"
#include "rok2/foundation/binarydisplay.h"
#include "rok2/foundation/formattedinput.h"
#include "rok2/foundation/optionslist.h"
#include "rok2/foundation/outsidehelpers.h"
#include "rok2/foundation/variantcompare.h"

#include <limits>

namespace CorvaneVm2 {

namespace {

// Turns a missing owner into VB error 91, so callers can use the reference without a test. Inside
// a resumeNext block the error merely ends that block.
dvw &ownerOf(const Column &column) {
    dvw *owner = column.Owner();
    if (!owner)
        vb::raiseError(91);
    return *owner;
}

// The value of `field` in the first record of rs whose `keyField` equals key.
std::optional<vb::Variant> lookUp(const RecordsetPtr &rs, const QString &keyField,
                                  const vb::Variant &key, const QString &field) {
    // No recordset and no match both give nullopt, and both callers turn that into Null.
    if (!rs)
        return std::nullopt;
    // The search moves the current record of rs, and the value is then read from that record. This
    // is why lookups run on the column's private recordset and not on the one the foreign table
    // shows.
    if (!basAdoSupport::FindRecord(rs, basSqlSupport::BuildEqualsCondition(keyField, key, {}), 0))
        return std::nullopt;
    return rs->Fields()->Item(field)->Value();
}

// A lookup control holds the key itself and finds its text in its own list;
// every other control holds what the column displays.
bool controlTakesKey(const std::shared_ptr<RokInterface::IRokControl> &control) {
    // A null control gives false, as the cast of a null pointer is null.
    return dynamic_cast<const KeyBoundControl *>(control.get()) != nullptr;
}

} // namespace

// After Empty was set, the column reads as Empty whatever the field holds, until PushToControl or
// ClearEmptied ends that state. An unbound column raises error 91.
vb::Variant Column::Value() const {
    if (mfEmptied)
        return {};
    FieldPtr field = Field();
    if (!field)
        vb::raiseError(91);
    return field->Value();
}

// Serves two purposes: an array of "rokControl" and a control registers that control, and any
// other value is written to the field through the owner's SetColumnValue. The column must be held
// by a shared_ptr, as shared_from_this is used.
void Column::setValue(const vb::Variant &value) {
    // The bounds are tested before the elements are read, so that places 0 and 1 are known to
    // exist. The word is compared case-sensitively; an array that does not match is treated as
    // data, for instance a binary value.
    if (value.isArray() && value.safeArray() && value.lBound() <= 0 && value.uBound() >= 1 &&
        value.at(0).isString() && value.at(0).stringRef() == QLatin1String("rokControl")) {
        auto control = std::dynamic_pointer_cast<RokInterface::IRokControl>(value.at(1).object());
        if (!control)
            vb::raiseError(13);
        setBoundControl(control);
        return;
    }
    // A control that is being loaded may report a change and write back. Refusing it here keeps a
    // mere load from becoming an edit. Registering a control stands above this test and is still
    // allowed.
    if (mfPushing)
        vb::raiseError(5, QStringLiteral("Cannot set Value while Rok Control is loading"));
    ownerOf(*this).SetColumnValue(std::static_pointer_cast<Column>(shared_from_this()), value);
    // Must follow SetColumnValue: that call ends in PushToControl, which clears the flag. If the
    // write raises, the flag stays as it was.
    mfEmptied = value.isEmpty();
}

// Unlike Value, this ignores the emptied state, so an emptied column can still be compared with
// what the record held.
vb::Variant Column::OriginalValue() const {
    FieldPtr field = Field();
    if (!field)
        vb::raiseError(91);
    return field->OriginalValue();
}

// Compares the current value with the original at each call. A failure, such as error 91 for an
// unbound column, counts as not dirty, and the caller's Err is put back.
bool Column::Dirty() const {
    const vb::ErrInfo before = vb::Err().info();
    bool dirty = false;
    vb::resumeNext(
        [&] { dirty = !ReadOnly() && !basZebGrid::VariantsEqual(Value(), OriginalValue()); });
    vb::Err().set(before);
    return dirty;
}

// False undoes the column's edit, and True takes what the bound control holds into the field. A
// read-only column ignores both.
void Column::setDirty(bool dirty) {
    if (ReadOnly())
        return;
    dvw &owner = ownerOf(*this);
    if (!dirty) {
        setValue(OriginalValue());
        if (Dirty()) {
            owner.setDirty(false);
            return;
        }
        // The data table stays dirty as long as another visible column still differs from its
        // original. Hidden columns are not asked.
        for (const ColumnPtr &c : owner.Columns()->NewEnum())
            if (c.get() != this && c->Visible() && c->Dirty())
                return;
        owner.setDirty(false);
        return;
    }
    // The control's content counts only if the last push to it succeeded. Otherwise it may still
    // hold the value of another record, which would be written into this one.
    if (!mfPushOk || !mBoundControl)
        return;
    // A key control hands back the key, which is written as it is. Other controls hand back
    // display content, which setDisplayValue must first turn into a value or key.
    if (controlTakesKey(mBoundControl))
        setValue(mBoundControl->Value());
    else
        setDisplayValue(mBoundControl->Value());
    // The handler is asked after the value has been set, so it can read the new value from the
    // column. It refuses by setting ok to false.
    bool ok = true;
    owner.RaiseValidateValue(mintIndex, ok);
    if (!ok)
        vb::raiseError(5, QStringLiteral("Validating RokControl failed"));
}

// Takes one of three ways: a plain column converts the display content to a value by its data
// format, a lookup column searches the key that belongs to the shown name, and a column that is
// neither only shows the content.
void Column::setDisplayValue(const vb::Variant &value) {
    dvw &owner = ownerOf(*this);
    if (owner.IsPlainColumn(*this)) {
        // A control that hands back what it was given must not start an edit. Converting formatted
        // text back could also give a value slightly different from the stored one.
        if (basZebGrid::VariantsEqual(value, mvarDisplayValue))
            return;
        // Without a field the target type is unknown, and vbVariant stands for that.
        int valueType = vb::vbVariant;
        if (FieldPtr field = Field())
            valueType = basAdoSupport::AdoTypeToVarType(field->Type());
        setValue(basZebGrid::ValueFromDisplay(value, *mDataFormat, 0, !ReadOnly(), valueType));
        return;
    }
    if (basZebGrid::VariantsEqual(mvarDisplayValue, value))
        return;
    if (!ForeignDvw()) {
        mvarDisplayValue = value;
        owner.WriteGridCell(0, mintIndex, value);
        return;
    }
    const RecordsetPtr foreign = ForeignRecordset();
    // A name cannot be told from a missing one before the list is there:
    // the key stays as it was.
    if (!foreign && LookupWaits())
        vb::raiseError(ado::adErrStillExecuting, basLocale::LoadLocalString(2746),
                       basZebGrid::ProductName());
    // The search runs from name to key, the reverse of SetColumnValue. With a foreign record of
    // key 7 and name "North", the display value "North" gives 7.
    const std::optional<vb::Variant> key =
        lookUp(foreign, mstrForeignDisplayFieldName, value, mstrForeignFieldName);
    // An unknown name writes Null, which SetColumnValue refuses with an error when the field is
    // not nullable.
    setValue(key ? *key : vb::Variant(vb::Null));
}

// Loads the bound control from the column. Failures are not raised but kept in mfPushOk, which
// setDirty consults before it trusts the control's content.
void Column::PushToControl() {
    if (!mBoundControl)
        return;
    const vb::ErrInfo before = vb::Err().info();
    mfPushing = true;
    // Cleared before the push, because Value() would otherwise give Empty instead of the field's
    // content.
    mfEmptied = false;
    // resumeNext tells whether the block ran without an error. As it also catches the error,
    // mfPushing is reset below even when the control refuses the value.
    mfPushOk = vb::resumeNext([&] {
        mBoundControl->setValue(controlTakesKey(mBoundControl) ? Value() : mvarDisplayValue);
    });
    mfPushing = false;
    vb::Err().set(before);
}

// Finds the foreign table and remembers it weakly, so that the column does not keep a closed
// window's table alive. Errors on the way mean no table, and the caller's Err is left as it was.
std::shared_ptr<dvw> Column::ForeignDvw() {
    const vb::ErrInfo before = vb::Err().info();
    std::shared_ptr<dvw> kept = mForeignDvw.lock();
    // A remembered table counts only while it still has a parent form; otherwise it is looked for
    // again.
    if (kept && kept->ParentForm()) {
        vb::Err().set(before);
        return kept;
    }
    // Its open failed or was stopped: not asked for again until the
    // column's records are read again, so that a server that does not
    // answer meets no new open at every paint.
    if (mfForeignFailed) {
        mForeignDvw.reset();
        return nullptr;
    }
    vb::resumeNext([&] {
        // An empty form name means the column has no lookup, and a table remembered from earlier
        // settings is dropped.
        if (mstrForeignFormName.isEmpty()) {
            mForeignDvw.reset();
            return;
        }
        dvw &owner = ownerOf(*this);
        const vb::Variant broker = owner.HostConnectionBroker();
        // When the host offers a broker, its answer is final: the application's own list of forms
        // is not tried, even if the broker finds nothing.
        if (broker.isObject() && !broker.isNothing()) {
            com::Arguments args{vb::Variant(mstrForeignFormName), vb::Variant(mstrForeignDvwName)};
            const vb::Variant found =
                com::invoke(broker.object(), u"GetDvwX", com::InvokeMethod, args);
            if (auto table = found.objectAs<dvw>())
                mForeignDvw = table;
            return;
        }
        CorvaneVmDll2::RokConPtr rokCon = basZebGrid::RokAppUtl()->GetRokCon(owner.Connection());
        if (!rokCon)
            return;
        QString name = mstrForeignFormName;
        forms::FormPtr form = rokCon->frmForm(name);
        if (!form)
            return;
        auto form2 = std::dynamic_pointer_cast<forms::Form>(form);
        com::ObjectPtr object;
        if (form2) {
            if (forms::ExtenderPtr extender = form2->Controls().find(mstrForeignDvwName))
                object = extender->object();
        } else {
            object = com::callByName(form, u"Controls", com::InvokePropertyGet).object();
        }
        if (auto table = std::dynamic_pointer_cast<dvw>(object))
            mForeignDvw = table;
    });
    vb::Err().set(before);
    return mForeignDvw.lock();
}

namespace {

// Going through the records from the first (a lookup's Find) would read
// from a server, where the window's thread would wait as long as the
// server does not answer.
bool searchWaits(const RecordsetPtr &rs) {
    // Stays false when the connection cannot be asked, and for local data. Only a network
    // connection with rows still missing makes a search wait.
    bool waits = false;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        const ado::ConnectionPtr con = rs->activeConnection();
        waits = con && con->OverNetwork() && !rs->AllRowsAtHand();
    });
    vb::Err().set(before);
    return waits;
}

bool onServer(const dvw &table) {
    const ado::ConnectionPtr con = table.Connection();
    return con && con->OverNetwork();
}

} // namespace

// There are two reasons to wait: the column's own read is running, or the foreign table is still
// refreshing. The table is held weakly, so one that is destroyed ends the wait.
bool Column::LookupWaits() const {
    if (mfLookupReading)
        return true;
    const std::shared_ptr<dvw> awaited = mAwaitedForeign.lock();
    return awaited && awaited->Refreshing();
}

// Gives the records to search, or none. A null result is ambiguous, so callers that must tell "not
// yet" from "no lookup" ask LookupWaits afterwards, as setDisplayValue does.
RecordsetPtr Column::ForeignRecordset() {
    if (LookupWaits())
        return nullptr;
    if (!mrecForeign) {
        std::shared_ptr<dvw> foreign = ForeignDvw();
        if (!foreign)
            return nullptr;
        // The foreign table's open runs as work of a server's connection:
        // its records are searched once it has ended.
        if (foreign->Refreshing() && onServer(*foreign)) {
            awaitForeign(foreign);
            return nullptr;
        }
        // The clone has its own current record, so a search does not move the row selected in the
        // foreign table.
        if (RecordsetPtr rs = foreign->Recordset())
            mrecForeign = rs->Clone(ado::adLockUnspecified);
    }
    // Asked at each call and not just for a new clone. The recordset that readLookupRows fetched
    // passes through here too, and is kept because its rows are all at hand.
    if (mrecForeign && searchWaits(mrecForeign)) {
        // Records of the server not read yet (the foreign table was opened
        // for the user, who reads them as the window shows them): they are
        // read as work of the connection into a recordset of the column's
        // own, and searched once they are all there.
        const RecordsetPtr like = std::exchange(mrecForeign, nullptr);
        // The connection and source are taken from the old clone, so it is closed only after this
        // call.
        readLookupRows(like);
        vb::resumeNext([&] { like->Close(); });
        return nullptr;
    }
    return mrecForeign;
}

void Column::awaitForeign(const std::shared_ptr<dvw> &foreign) {
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        // Done at each call, even if the column already waits for this table; only the callback
        // below is registered once.
        if (dvw *owner = Owner())
            foreign->LookupWaiting(*owner);
    });
    vb::Err().set(before);
    if (mAwaitedForeign.lock() == foreign)
        return;
    mAwaitedForeign = foreign;
    // A weak pointer, because the refresh may end after the column is gone and must not keep it
    // alive.
    const std::weak_ptr<Column> weak = std::static_pointer_cast<Column>(shared_from_this());
    foreign->WhenRefreshEnds([weak](bool ok) {
        const std::shared_ptr<Column> self = weak.lock();
        if (!self)
            return;
        // Reset before lookupArrived, as the owner may ask for the records at once and must not be
        // told to wait for this table again.
        self->mAwaitedForeign.reset();
        if (!ok)
            self->mfForeignFailed = true;
        self->lookupArrived();
    });
}

// Opens the source of the given recordset a second time as a job, and makes the result the
// column's lookup recordset when all rows are there. At most one such read runs per column.
void Column::readLookupRows(const RecordsetPtr &like) {
    if (mfLookupReading)
        return;
    ado::ConnectionPtr con;
    vb::Variant source;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        con = like->activeConnection();
        source = like->Source();
    });
    vb::Err().set(before);
    // Only a text source can be opened again. Leaving before the flag is set matters: otherwise
    // LookupWaits would report a read that never ends.
    if (!con || !source.isString())
        return;
    // Set before the job is queued, so that calls made until it ends find the column waiting and
    // start no second read.
    mfLookupReading = true;
    const std::weak_ptr<Column> weak = std::static_pointer_cast<Column>(shared_from_this());
    const RecordsetPtr rs = ado::Recordset::create();
    // The single end of the read, for success, failure and a start that throws. It holds rs
    // itself, so the recordset lives until the job is over, but the column only weakly.
    const auto ended = [weak, rs, con](std::exception_ptr error) {
        const std::shared_ptr<Column> self = weak.lock();
        const vb::ErrInfo kept = vb::Err().info();
        // Nobody will take the recordset if the column is gone or the read failed, so it is closed
        // here.
        if (!self || error) {
            vb::resumeNext([&] {
                if (rs->State() != ado::adStateClosed)
                    rs->Close();
            });
            // Said by whatever the user does next on the connection.
            vb::resumeNext([&] { con->Errors()->Clear(); });
        }
        vb::Err().set(kept);
        if (!self)
            return;
        // Cleared before lookupArrived, since ForeignRecordset gives nothing while it is set.
        self->mfLookupReading = false;
        if (error) {
            self->mfForeignFailed = true;
        } else {
            // The old recordset is closed before the new one is stored; the other way round this
            // call would close the new one. It also clears mfForeignFailed.
            self->CloseForeignRecordset();
            self->mrecForeign = rs;
        }
        self->lookupArrived();
    };
    // Work of another window holds the connection: read once it has ended.
    con->whenIdle([rs, con, source, ended] {
        ado::Reach all;
        // The limit is the largest 32-bit number, 2147483647, so in practice every row is asked
        // for. A search needs them all, as a partly read recordset would make searchWaits true
        // again.
        all.upTo = std::size_t(std::numeric_limits<std::int32_t>::max());
        all.shown = all.upTo;
        try {
            rs->OpenJob(source, vb::Variant(con), ado::adOpenKeyset, ado::adLockReadOnly,
                        ado::adAsyncFetch, ended, nullptr, all);
        } catch (...) {
            // A job that could not start never reports its end, so it is reported here;
            // mfLookupReading would otherwise stay set. The Err is cleared afterwards because
            // ended puts back the one it found.
            ended(std::current_exception());
            vb::Err().Clear();
        }
    });
}

// Called after failures too, so that the owner can stop waiting and show the keys. Errors of the
// owner stay here, as the callers are callbacks.
void Column::lookupArrived() {
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        if (dvw *owner = Owner())
            owner->LookupsArrived();
    });
    vb::Err().set(before);
}

void Column::CloseForeignRecordset() {
    // A foreign table whose open failed is asked for again.
    mfForeignFailed = false;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        if (mrecForeign)
            mrecForeign->Close();
    });
    // Dropped even if closing failed, so the next ForeignRecordset call starts with a new clone.
    mrecForeign.reset();
    vb::Err().set(before);
}

// Brings up the foreign table's form and moves it to the record this column refers to. With a
// broker the host shows the form; without one the form is taken from the foreign table.
void Column::ShowForeignForm() {
    const vb::ErrInfo before = vb::Err().info();
    dvw *owner = Owner();
    const vb::Variant broker = owner ? owner->HostConnectionBroker() : vb::Variant();
    if (broker.isObject() && !broker.isNothing()) {
        vb::resumeNext([&] {
            com::callByName(broker.object(), u"ShowForm", com::InvokeMethod,
                            {vb::Variant(mstrForeignFormName)});
        });
        // A block of its own: if showing the form fails, the foreign table is still moved to the
        // key.
        vb::resumeNext([&] {
            if (auto foreign = ForeignDvw())
                foreign->Sync(Value(), mstrForeignFieldName);
        });
        vb::Err().set(before);
        return;
    }
    std::shared_ptr<dvw> foreign = ForeignDvw();
    com::ObjectPtr formObject = foreign ? foreign->ParentForm() : nullptr;
    auto form = std::dynamic_pointer_cast<forms::Form>(formObject);
    // Without a form there is nothing to show, and the user gets a message with the name of the
    // form. Each part of the message is optional: a failure in building it leaves the text empty.
    if (!form) {
        QString message;
        vb::resumeNext([&] {
            message = rok2::textFormatter().Format(basLocale::LoadLocalString(2711),
                                                   vb::Variant::array({mstrForeignFormName}));
        });
        QString window;
        if (owner)
            window = owner->Subject({}).window;
        forms::MsgBox(message, forms::vbOKOnly | forms::vbCritical | forms::vbMsgBoxHelpButton,
                      basZebGrid::ReportCaption(window, {}), basZebGrid::LibraryHelpFile(), 10001);
        vb::Err().set(before);
        return;
    }
    vb::resumeNext([&] {
        // State 1 is a minimized window and 0 a normal one; a maximized form keeps its size.
        if (form->WindowState() == 1)
            form->setWindowState(0);
    });
    // The record is found before the form is shown, so the form comes up on the right one.
    vb::resumeNext([&] { foreign->Sync(Value(), mstrForeignFieldName); });
    vb::resumeNext([&] {
        form->Show();
        if (form->window())
            form->window()->activateWindow();
    });
    vb::Err().set(before);
}

// Works out what a grid cell shows for the current record of either recordset. Most errors leave
// the result Empty, but an engine failure while reading the value is thrown to the caller.
vb::Variant Column::CellDisplayValue(int recordsetNumber) const {
    const vb::ErrInfo before = vb::Err().info();
    // The method is const to its callers, yet a lookup fills the remembered foreign table and
    // recordset, which needs a non-const column.
    auto *self = const_cast<Column *>(this);
    vb::Variant result;
    FieldPtr field;
    bool lookup = false;
    // A column with a display field of its own reads that field; the foreign table is used only
    // when none is named.
    vb::resumeNext([&] { lookup = mstrDisplayFieldName.isEmpty() && self->ForeignDvw(); });
    if (lookup) {
        vb::Variant key;
        vb::resumeNext([&] { key = GetField(0, recordsetNumber)->Value(); });
        // A Null or Empty key refers to nothing. It is returned as it is, without a search and
        // without the question mark below.
        if (key.isNull() || key.isEmpty()) {
            vb::Err().set(before);
            return key;
        }
        bool found = false;
        vb::resumeNext([&] {
            RecordsetPtr foreign = self->ForeignRecordset();
            if (foreign &&
                basAdoSupport::FindRecord(
                    foreign, basSqlSupport::BuildEqualsCondition(mstrForeignFieldName, key, {}),
                    0)) {
                field = foreign->Fields()->Item(mstrForeignDisplayFieldName);
                found = true;
            }
        });
        if (!found) {
            QString text;
            vb::resumeNext([&] { text = vb::CStr(key); });
            vb::Err().set(before);
            // Marks a key whose name is not known: 42 is shown as "? 42". This also covers the
            // time in which the foreign records are still awaited.
            return QStringLiteral("? ") + text;
        }
    } else {
        vb::resumeNext([&] { field = GetField(1, recordsetNumber); });
    }
    if (field) {
        // A value the engine cannot read (a damaged file) is no empty value:
        // the failure goes to the caller.
        vb::Variant value;
        if (!vb::resumeNext([&] { value = field->Value(); }) &&
            basZebGrid::IsEngineFailure(vb::Err().Number())) {
            // Copied before the caller's Err is put back, since that would overwrite the failure
            // to be thrown.
            const vb::ErrInfo failure = vb::Err().info();
            vb::Err().set(before);
            throw vb::VbError(failure);
        }
        vb::resumeNext([&] {
            const int scale = field->NumericScale();
            if (field->Type() == ado::adCurrency) {
                // A Null amount is not formatted and leaves the result Empty. The arguments -1 and
                // -2 take the digits and the style from the regional settings.
                if (!value.isNull())
                    result = vb::FormatCurrency(value, -1, -2, -2, -2);
            } else if (value.varType() == vb::vbDate) {
                result = value;
            } else if (scale >= 1 && scale <= 127 && !value.isNull()) {
                result = vb::FormatText(value, vb::scaledNumberPattern(scale), 1, 1);
            } else {
                result = value;
            }
        });
    }
    vb::Err().set(before);
    return result;
}

// ---- the data table's side --------------------------------------------------

void dvw::SetColumnValue(const ColumnPtr &column, const vb::Variant &v) {
    // The steps below run under this handler. A step that answers Leave ends the whole write, so
    // the later steps can rely on the earlier ones.
    const auto handler =
        basZebGrid::ReportingHandler(mConnection, basLocale::LoadLocalString(2724));
    auto step = [&](const std::function<void()> &f) { return vb::runStep(f, handler); };
    bool equal = false;
    // Writing the value already there starts no edit and marks no row. If the current value cannot
    // be read, equal stays false and the write goes ahead.
    vb::resumeNext([&] { equal = basZebGrid::VariantsEqual(column->Value(), v); });
    vb::Err().Clear();
    if (equal)
        return;

    // The start of the edit.
    if (step([&] {
            const std::int32_t mode = RecordEditMode();
            // The row was marked when this edit began, so further columns of the same record skip
            // the marking.
            if (mode == ado::adEditInProgress)
                return;
            if (mode == ado::adEditAdd) {
                // A new record is counted at the first change to a visible column; mfNewRowCounted
                // keeps the second column from counting it again.
                if (column->Visible() && !mfNewRowCounted) {
                    SetRowMark(mintCurrentGridRow, 5);
                    setRecordCount(vb::CLng(RecordCount()) + 1);
                    const std::int16_t r = mintCurrentGridRow;
                    if (r >= 0) {
                        if (std::size_t(r) < mavarRowBookmarks.size())
                            mavarRowBookmarks[std::size_t(r)] = QStringLiteral("*0");
                        // Prepares the row below as the next empty one. For r = 4 and five
                        // bookmarks, 5 < 6 holds, the list grows to six, place 4 has "*0", place 5
                        // gets "*1", and the grid gets 6 rows.
                        if (std::size_t(r) + 1 < mavarRowBookmarks.size() + 1) {
                            if (mavarRowBookmarks.size() < std::size_t(r) + 2)
                                mavarRowBookmarks.resize(std::size_t(r) + 2);
                            mavarRowBookmarks[std::size_t(r) + 1] = QStringLiteral("*1");
                            if (malngRowMarks.size() < std::size_t(r) + 2)
                                malngRowMarks.resize(std::size_t(r) + 2, 0);
                            fgd1->setRows(r + 2);
                            std::int16_t next = std::int16_t(r + 1);
                            PaintGridRow(next);
                        }
                    }
                    mfNewRowCounted = true;
                }
            } else {
                SetRowMark(mintCurrentGridRow, 4);
            }
            SetToolButtonEnabled(QStringLiteral("Undo"), true);
        }) == vb::StepResult::Leave)
        return;

    // The write: Null into a field that needs a value goes back to the writer.
    FieldPtr field = column->Field();
    // Raised outside a step, so it reaches the code that set the value and does not go to the
    // reporting handler.
    if (v.isNull() && field && !(field->Attributes() & ado::adFldIsNullable))
        vb::raiseError(std::int32_t(0x80040E21u), basLocale::LoadLocalString(2705),
                       basZebGrid::ProductName());
    if (v.isEmpty()) {
        // A field may refuse Empty. That failure is dropped, as setValue then sets mfEmptied and
        // the column reads as Empty anyway.
        vb::resumeNext([&] { field->setValue(v); });
        vb::Err().Clear();
    } else if (step([&] {
                   if (!field)
                       vb::raiseError(91);
                   field->setValue(v);
               }) == vb::StepResult::Leave) {
        return;
    }

    // The display value.
    vb::Variant d;
    bool plain = IsPlainColumn(*column);
    if (plain) {
        d = v;
    } else if (!column->ForeignDvw()) {
        // The shown content comes from neither the value nor a lookup, so no new display value can
        // be derived. The control is loaded and the grid cell stays as it is.
        vb::resumeNext([&] { column->PushToControl(); });
        vb::Err().Clear();
        return;
    } else {
        // The search runs from key to name. A key with no foreign record is displayed as Null,
        // though the key itself has been written.
        const std::optional<vb::Variant> found =
            lookUp(column->ForeignRecordset(), column->ForeignFieldName(), v,
                   column->ForeignDisplayFieldName());
        d = found ? *found : vb::Variant(vb::Null);
    }
    if (step([&] { FormatDisplayValue(column, d, mrec); }) == vb::StepResult::Leave)
        return;
    // Only stores the display value. setDisplayValue would turn it back into a value and start
    // another write.
    column->SetDisplayValue(d);
    if (mintCurrentGridRow >= 0)
        vb::resumeNext([&] {
            // A copy, so that a binary value becomes text for the grid while the column keeps the
            // array.
            vb::Variant shown = d;
            ArrayToDisplayText(shown);
            WriteGridCell(mintCurrentGridRow, column->Index(), shown);
        });
    // Comes last because controls without a key of their own are loaded from the display value
    // stored above.
    vb::resumeNext([&] { column->PushToControl(); });
    vb::Err().Clear();
}

// Changes v in place. The column's event runs first, then the table's, and the data format is
// applied to what the handlers left.
void dvw::FormatDisplayValue(const ColumnPtr &column, vb::Variant &v, RecordsetPtr &rec) {
    column->RaiseFormatValue(v);
    std::int16_t index = column->Index();
    FormatValue.raise(index, v, rec);
    const com::StdDataFormat &format = *column->DataFormat();
    switch (format.Type()) {
    case 0: {
        if (v.varType() == vb::vbCurrency) {
            v = vb::FormatCurrency(v, -1, -2, -2, -2);
        } else if (v.isNumeric() || v.isString()) {
            // The scale first: it is cheaper to learn than whether a text
            // reads as a number, and most fields have none.
            int scale = 0;
            if (FieldPtr field = column->Field())
                scale = field->NumericScale();
            // With scale 2 the number 3.5 is formatted, and so is a text that reads as a number;
            // other texts stay unchanged.
            if (scale >= 1 && scale <= 127 && (v.isNumeric() || vb::IsNumeric(v)))
                v = vb::FormatText(v, vb::scaledNumberPattern(scale), 1, 1);
        }
        break;
    }
    case 1:
        // A format that begins with "Options" describes a list that maps values to texts, and is
        // not a pattern for vb::Format.
        if (format.Format().left(7) == QLatin1String("Options"))
            v = basZebGrid::OptionsValueToText(v, QString(), &format);
        else
            v = vb::Format(v, format.Format(), format.FirstDayOfWeek(), format.FirstWeekOfYear());
        break;
    case 4:
    case 5:
        // Three outcomes: the format's true value, its false value, and Null for everything else,
        // so an unexpected value is not shown as False.
        if (basZebGrid::VariantsEqual(v, format.TrueValue()))
            v = true;
        else if (basZebGrid::VariantsEqual(v, format.FalseValue()))
            v = false;
        else
            v = vb::Null;
        break;
    default:
        break;
    }
}

// Tells whether v was an array and has been replaced by its text; other values are left untouched.
bool dvw::ArrayToDisplayText(vb::Variant &v) {
    if (!v.isArray())
        return false;
    v = basZebGrid::BinaryDisplayText(v);
    return true;
}

} // namespace CorvaneVm2
