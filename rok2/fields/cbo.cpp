/*
 * Shows one field of a list recordset in a drop-down box and writes the bound field of the chosen
 * record into a column of a data table. Register must find that column first; a later paint then
 * binds the list, and setRecordset fills the box with one entry per record, so entry i stands for
 * record i + 1. A value set by code goes through lookUp to setListIndex and a user's choice
 * arrives as a box signal; both end in SelectionChanged, which moves the recordset, takes the
 * value and writes the column. mfSettingIndex keeps the box's own signals out while code changes
 * entries, and mfQuiet holds back the change notices. Most handlers run their steps one by one and
 * restore the pending error through KeepErr.
 */
#include "rok2/fields/cbo.h"

#include "interfaces/rokdll2/rokdll2.h"
#include "platform/ado/adoconstants.h"
#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/forms/extender.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/forms/olecolor.h"
#include "platform/forms/picture.h"
#include "platform/forms/propertybag.h"
#include "platform/forms/runtime.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/bassqlsupport.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/fields/cbobox.h"
#include "rok2/fields/fieldsupport.h"
#include "rok2/foundation/arrayhelpers.h"
#include "rok2/foundation/basadosupport.h"
#include "rok2/foundation/baslocale.h"
#include "rok2/foundation/basweakreference.h"
#include "rok2/foundation/baszebgrid.h"
#include "rok2/foundation/frmabout.h"
#include "rok2/foundation/tbt.h"
#include "rok2/server.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace CorvaneVm2 {

namespace {

// Constructed during static initialisation, so the class is registered under its ProgID and class
// id before other code asks for one.
const rok2::ClassRegistrar registrar{ProgIdCbo, ClsidCbo,
                                     []() -> com::ObjectPtr { return forms::makeControl<cbo>(); }};

// OLE colours keep red in the lowest byte, so 0xFFFF is full red plus full green. The two below
// have the high bit set, which marks an index into the system colours instead of a colour value.
constexpr std::int32_t Yellow = 0xFFFF;
constexpr std::int32_t ButtonFace = std::int32_t(0x8000000F);
constexpr std::int32_t WindowBackground = std::int32_t(0x80000005);

// Runs the steps of a handler that ignores errors one by one and leaves the
// error pending before the call as it was.
class KeepErr {
public:
    // Has to be a named local declared before the steps it covers: it takes the error state here
    // and puts it back when the scope ends, on every way out.
    KeepErr() : m_before(vb::Err().info()) {}
    ~KeepErr() { vb::Err().set(m_before); }
    KeepErr(const KeepErr &) = delete;
    KeepErr &operator=(const KeepErr &) = delete;

private:
    vb::ErrInfo m_before;
};

// A value as the text of an entry: Null and Empty give an empty text.
QString textOf(const vb::Variant &value) {
    // Converting Null to a string is an error in VB, so Null is caught before CStr is reached.
    return value.isNull() || value.isEmpty() ? QString() : vb::CStr(value);
}

// The "..." of the button: three dots on white, which the button masks out.
forms::StdPicturePtr ellipsisPicture() {
    QPixmap pixmap(11, 11);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    // The squares cover columns 0-1, 4-5 and 8-9 in rows 7 and 8, which leaves the gaps between
    // the dots equal.
    for (int x : {1, 5, 9})
        painter.fillRect(QRect(x - 1, 7, 2, 2), Qt::black);
    // Ends painting before the pixmap is handed on, as a pixmap should not be copied while a
    // painter is active on it.
    painter.end();
    return std::make_shared<forms::StdPicture>(pixmap);
}

} // namespace

cbo::cbo(QWidget *parent) : forms::UserControl(parent) {
    setObjectName(QStringLiteral("cbo"));
    lbl1 = new QLabel(QStringLiteral("Caption"), this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setAlignment(Qt::AlignRight | Qt::AlignTop);
    cbo1 = new CboBox(this);
    cbo1->setObjectName(QStringLiteral("cbo1"));
    // Giving the focus to the control gives it to the box inside; the buddy set below does the
    // same for a shortcut key in the label.
    setFocusProxy(cbo1);
    lbl1->setBuddy(cbo1);
    cmdEtc = forms::makeControl<rok2::tbt>(this);
    cmdEtc->setObjectName(QStringLiteral("cmdEtc"));
    cmdEtc->setButtonPicture(rok2::tbt::PictureThumb);
    cmdEtc->setPicture(ellipsisPicture());
    cmdEtc->setMaskColor(0xFFFFFF);
    cmdEtc->setUseMaskColor(true);
    cmdEtc->setAutoSize(0);
    cmdEtc->setButtonStyle(0);
    cmdEtc->setThemeless(false);
    // The button appears once setForeignFormButton turns it on.
    cmdEtc->hide();
    cmdEtc->Click.connect([this] { etcClicked(); });
    // The user's choice, by mouse or by keys, is a click of the box; a change
    // of the shown entry by the box itself (type-ahead) is a change.
    connect(cbo1, &QComboBox::activated, this, [this] { innerClicked(); });
    // Qt sends this signal for changes made by code too. Code that changes the entry sets
    // mfSettingIndex, and then calls the handling itself where it wants it.
    connect(cbo1, &QComboBox::currentIndexChanged, this, [this] {
        if (!mfSettingIndex)
            SelectionChanged();
    });
    setKeyPreview(true);
    // At 96 dpi a pixel is 15 twips, so this is 200 by 24 pixels.
    resize(forms::twipsToPixelsX(3000), forms::twipsToPixelsY(360));
    applyLabelColor();
    placeConstituents();
}

cbo::~cbo() = default;

// ---- Properties ----

void cbo::setBoundColumn(const QString &name) {
    // Stored before the field is looked up, so the name stays set when the lookup raises. VarType
    // follows the field's type at run time alone; at design time the stored setting is kept.
    m_boundColumn = name;
    if (mrsList && Ambient().UserMode()) {
        mfldBound = mrsList->Fields()->Item(name);
        setVarType(basAdoSupport::AdoTypeToVarType(mfldBound->Type()));
    }
    PropertyChanged(QStringLiteral("BoundColumn"));
}

void cbo::setListField(const QString &name) {
    m_listField = name;
    // The entries already shown stay; the next list binding shows the field.
    if (mrsList)
        mfldList = mrsList->Fields()->Item(name);
    PropertyChanged(QStringLiteral("ListField"));
}

void cbo::setRecordSource(const QString &source) {
    m_recordSource = source;
    PropertyChanged(QStringLiteral("RecordSource"));
}

void cbo::setListDataMember(const QString &member) {
    m_listDataMember = member;
    PropertyChanged(QStringLiteral("ListDataMember"));
}

void cbo::setVarType(std::int32_t type) {
    mlngVarType = type;
    PropertyChanged(QStringLiteral("VarType"));
}

// The site's value has priority; the control's own copy answers while there is no site.
com::ObjectPtr cbo::DataSource() const {
    if (const forms::ExtenderPtr site = Extender())
        return site->DataSource();
    return m_dataSource;
}

void cbo::setDataSource(const com::ObjectPtr &source) {
    if (source != DataSource()) {
        m_dataSource = source;
        if (const forms::ExtenderPtr site = Extender())
            site->setDataSource(source);
    }
    // Done even when the source is unchanged, since the table behind it may have gained or lost
    // the column.
    ReRegister();
    PropertyChanged(QStringLiteral("DataSource"));
}

// DataField and DataMember live on the site, where the data table and the
// binding helpers look for them; the control keeps a copy until it is sited.
QString cbo::DataField() const {
    if (const forms::ExtenderPtr site = Extender())
        return site->DataField();
    return m_dataField;
}

void cbo::setDataField(const QString &field) {
    m_dataField = field;
    if (const forms::ExtenderPtr site = Extender())
        site->setDataField(field);
    ReRegister();
    PropertyChanged(QStringLiteral("DataField"));
}

QString cbo::DataMember() const {
    if (const forms::ExtenderPtr site = Extender())
        return site->DataMember();
    return m_dataMember;
}

void cbo::setDataMember(const QString &member) {
    m_dataMember = member;
    if (const forms::ExtenderPtr site = Extender())
        site->setDataMember(member);
    ReRegister();
    PropertyChanged(QStringLiteral("DataMember"));
}

com::ObjectPtr cbo::Parent() const {
    if (const forms::ExtenderPtr site = Extender())
        return site->Parent();
    return nullptr;
}

void cbo::setForeignFormButton(bool shown) {
    // The button's share of the width depends on this flag, so the layout has to run after it is
    // set.
    m_foreignFormButton = shown;
    cmdEtc->setVisible(shown);
    layoutControls();
    PropertyChanged(QStringLiteral("ForeignFormButton"));
}

void cbo::setAppearance(std::int16_t appearance) {
    m_appearance = appearance;
    layoutControls();
    PropertyChanged(QStringLiteral("Appearance"));
}

QString cbo::Caption() const {
    return lbl1->text();
}

void cbo::setCaption(const QString &caption) {
    lbl1->setText(caption);
    PropertyChanged(QStringLiteral("Caption"));
}

// A hidden label reports 0 although m_labelWidth keeps its last width.
std::int32_t cbo::LabelWidth() const {
    return m_labelVisible ? std::int32_t(std::lround(m_labelWidth)) : 0;
}

// Raises before anything is stored, so a refused width leaves the label as it was.
void cbo::setLabelWidthTwips(double width) {
    if (width < 0)
        vb::raiseError(380);
    m_labelWidth = width;
}

void cbo::setLabelWidth(std::int32_t width) {
    // Zero hides the label and moves the box to the left edge. Any other width shows it and leaves
    // a gap of 50 twips: 1000 puts the box at 1050.
    if (width != 0) {
        setLabelWidthTwips(width);
        m_labelVisible = true;
        m_boxLeft = m_labelWidth + 50;
    } else {
        m_labelVisible = false;
        m_boxLeft = 0;
    }
    placeConstituents();
    layoutControls();
    PropertyChanged(QStringLiteral("LabelWidth"));
}

void cbo::setLabelAlign(std::int32_t align) {
    if (align == AlignTop) {
        m_labelTop = 0;
        m_labelLeft = 0;
        lbl1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_boxTop = m_labelHeight;
    } else if (align == AlignLeft) {
        m_labelTop = 50;
        m_labelLeft = 0;
        lbl1->setAlignment(Qt::AlignRight | Qt::AlignTop);
        m_boxTop = 0;
    } else {
        // Nothing has been changed yet on this path, so an unknown alignment leaves the old one in
        // force.
        vb::raiseError(380);
    }
    mlngLabelAlign = align;
    placeConstituents();
    layoutControls();
    PropertyChanged(QStringLiteral("LabelAlign"));
}

// Locking greys the box, passes the lock to it and takes the control out of the tab order.
// m_locked is also tested by writeColumn, so a choice made by code in a locked control does not
// reach the column.
void cbo::setLocked(bool locked) {
    m_locked = locked;
    cbo1->setLocked(locked);
    QPalette palette = cbo1->palette();
    const QColor back = forms::fromOleColor(locked ? ButtonFace : WindowBackground, palette);
    palette.setColor(QPalette::Base, back);
    palette.setColor(QPalette::Button, back);
    cbo1->setPalette(palette);
    if (const forms::ExtenderPtr site = Extender())
        site->setTabStop(!locked);
    PropertyChanged(QStringLiteral("Locked"));
}

void cbo::AboutBox() {
    vb::resumeNext([] { rok2::frmAbout::ShowAboutBox(); });
}

// ---- Friends ----

rok2::Hwnd cbo::hWnd() const {
    return rok2::hwndOf(this);
}

// Works at design time alone and keeps a run-time registration untouched. If no table is found,
// Register receives null and marks the control as not connected.
void cbo::ReRegister() {
    KeepErr keep;
    vb::resumeNext([&] {
        if (Ambient().UserMode())
            return;
        com::ObjectPtr table = DesignTimeDvw();
        std::int16_t column = 0;
        Register(table, column);
    });
}

std::shared_ptr<dvw> cbo::DesignTimeDvw() const {
    KeepErr keep;
    std::shared_ptr<dvw> found;
    vb::resumeNext([&] { found = basZebGrid::FindBoundDvw(Extender(), false); });
    return found;
}

void cbo::SetToolTips(const QString &text) {
    if (const forms::ExtenderPtr site = Extender())
        site->setToolTipText(text);
    cbo1->setToolTip(text);
    lbl1->setToolTip(text);
    cmdEtc->setToolTip(text);
}

// The label's background tells the designer whether a column was found: yellow if so, the button
// face colour if not.
void cbo::MarkConnected(bool flag) {
    m_labelBackColor = flag ? Yellow : ButtonFace;
    applyLabelColor();
}

std::int32_t cbo::ReportListError() {
    return basZebGrid::ShowError(mcnList, basZebGrid::ButtonsAbortRetryIgnore, QString());
}

void cbo::MoveList(std::int32_t position) {
    if (!mrsList)
        vb::raiseError(91);
    // The positions before the first and after the last record are codes, not record numbers, so
    // they are reached by moving to the end record and one step beyond. An empty list is already
    // at both ends, and moving in it would raise.
    if (position == ado::adPosBOF) {
        if (mrsList->BOF() && mrsList->EOF_())
            return;
        mrsList->MoveFirst();
        mrsList->MovePrevious();
    } else if (position == ado::adPosUnknown || position == ado::adPosEOF) {
        if (mrsList->BOF() && mrsList->EOF_())
            return;
        mrsList->MoveLast();
        mrsList->MoveNext();
    } else {
        mrsList->setAbsolutePosition(position);
    }
}

void cbo::RefreshIfStale() {
    if (!mfListStale)
        return;
    // The flag is cleared after Refresh returns. If Refresh raises, the list stays marked and the
    // next call tries again.
    Refresh();
    mfListStale = false;
}

std::shared_ptr<dvw> cbo::boundDvw() const {
    // Prefers the table the control is placed in. The result is not null: finding neither that
    // table nor the registered one raises error 91.
    std::shared_ptr<dvw> table = basZebGrid::FindBoundDvw(Extender(), false);
    // A control made by the data table sits in it; one placed elsewhere by
    // code still knows the table it registered with.
    if (!table)
        table = registeredDvw();
    if (!table)
        vb::raiseError(91);
    return table;
}

std::shared_ptr<dvw> cbo::registeredDvw() const {
    // The control keeps the table's window handle rather than an owning reference and resolves it
    // at each use. A handle of 0 means it has not registered yet.
    return mhWndDvw ? basWeakReference::DvwFromHwnd(mhWndDvw) : nullptr;
}

// ---- Binding to a column ----

void cbo::Register(com::ObjectPtr &objdvw, std::int16_t &intCol) {
    // Links the control to the column named by DataField or, if that is empty, by the control's
    // own name. On success it stores the column index, takes over the column's lock and tooltip,
    // and records the table; on failure the caller's intCol is left alone.
    KeepErr keep;
    std::shared_ptr<dvw> table;
    ColumnPtr column;
    // An object that is no data table leaves `table` null, which the registration step below turns
    // into a type mismatch.
    vb::resumeNext([&] { table = basZebGrid::AsDvw(objdvw); });
    QString key;
    vb::resumeNext([&] {
        key = DataField();
        if (key.isEmpty())
            if (const forms::ExtenderPtr site = Extender())
                key = site->Name();
    });
    // Clears what the key lookup may have left, so that the next step starts with an empty error
    // state.
    vb::Err().Clear();
    // The flag is the outcome of the step itself: a missing table, an unknown column or a failed
    // index read leaves the control unregistered.
    mfRegistered = vb::resumeNext([&] {
        if (!table)
            vb::raiseError(13);
        column = table->Columns()->Item(vb::Variant(key));
        mintCol = column->Index();
    });
    // Run time is assumed if the ambient property cannot be read.
    bool userMode = true;
    vb::resumeNext([&] { userMode = Ambient().UserMode(); });
    if (!mfRegistered) {
        if (!userMode)
            MarkConnected(false);
        return;
    }
    intCol = mintCol;
    vb::resumeNext([&] { setLocked(column->ReadOnly()); });
    if (userMode) {
        // Names set on the control win; the column's lookup fills in just the empty ones. A
        // control with its own ListDataMember takes neither.
        vb::resumeNext([&] {
            if (!m_listDataMember.isEmpty())
                return;
            if (m_listField.isEmpty())
                vb::resumeNext([&] { setListField(column->ForeignDisplayFieldName()); });
            if (m_boundColumn.isEmpty())
                vb::resumeNext([&] { setBoundColumn(column->ForeignFieldName()); });
        });
        vb::resumeNext([&] { SetToolTips(column->ToolTipText()); });
    } else {
        MarkConnected(true);
    }
    // bindListOnce does nothing while this handle is 0, so storing it last lets the next paint
    // bind with the field names already in place.
    vb::resumeNext([&] { mhWndDvw = rok2::hwndOf(table.get()); });
}

// ---- The list ----

void cbo::Paint() {
    bindListOnce();
}

// Binds the list once, at the first paint after the control found its
// column, when the host has had the chance to open the forms it refers to.
void cbo::bindListOnce() {
    if (mhWndDvw == 0)
        return;
    // A list from the column's lookup is looked for again once the program
    // has given the column a lookup that was not there before; otherwise a
    // failed attempt is not repeated at every paint.
    if (mfListBound && (mrsList || !m_listDataMember.isEmpty() || columnLookup() == m_lookupTried))
        return;
    // Set before the attempt, so that a failure does not bring a new attempt with each paint.
    mfListBound = true;
    KeepErr keep;
    if (!m_listDataMember.isEmpty()) {
        vb::resumeNext([&] {
            // "Orders.Grid" means the control Grid on the form Orders of the table's connection. A
            // text without a dot, such as "Grid", names a control on this control's own parent
            // form, as value(1) is then empty.
            const QStringList parts = m_listDataMember.split(QLatin1Char('.'));
            const QString a = parts.value(0);
            const QString b = parts.value(1);
            forms::FormPtr form;
            QString controlName;
            if (!b.isEmpty()) {
                std::shared_ptr<dvw> table = registeredDvw();
                if (!table)
                    vb::raiseError(91);
                CorvaneVmDll2::RokConPtr rokCon =
                    basZebGrid::RokAppUtl()->GetRokCon(table->Connection());
                if (!rokCon)
                    vb::raiseError(91);
                QString name = a;
                form = rokCon->frmForm(name);
                controlName = b;
            } else {
                form = std::dynamic_pointer_cast<forms::Form>(Parent());
                controlName = a;
            }
            auto form2 = std::dynamic_pointer_cast<forms::Form>(form);
            if (!form2)
                vb::raiseError(91);
            const forms::ExtenderPtr control = form2->Controls().find(controlName);
            if (!control)
                vb::raiseError(5);
            const std::shared_ptr<dvw> list = basZebGrid::AsDvw(control->object());
            if (!list)
                vb::raiseError(13);
            // setRecordset clones an open recordset, so moving through this list does not move the
            // other table's current record.
            setRecordset(list->Recordset());
        });
    } else {
        vb::resumeNext([&] {
            std::shared_ptr<dvw> table = registeredDvw();
            if (!table)
                vb::raiseError(91);
            ColumnPtr column = table->Columns()->Item(vb::Variant(std::int32_t(mintCol)));
            // Remembers the lookup this attempt was made with; the test at the top compares it to
            // see whether another attempt is worthwhile.
            m_lookupTried = columnLookup();
            if (m_listField.isEmpty())
                vb::resumeNext([&] { setListField(column->ForeignDisplayFieldName()); });
            if (m_boundColumn.isEmpty())
                vb::resumeNext([&] { setBoundColumn(column->ForeignFieldName()); });
            // The column's own records of its lookup: complete, never read
            // from a server as the list is filled. While they are on their
            // way the list stays empty, and is bound at a paint once they
            // are there.
            if (!column->ForeignDvw())
                vb::raiseError(91);
            const std::shared_ptr<ado::Recordset> records = column->ForeignRecordset();
            // Waiting is not a failure, so the flag is taken back and the next paint tries again.
            // Without records and without waiting, setRecordset receives null and empties the
            // list.
            if (!records && column->LookupWaits()) {
                mfListBound = false;
                return;
            }
            setRecordset(records);
        });
    }
    // Selects the entry of the value the control already holds.
    vb::resumeNext([&] { setValue(Value()); });
}

// The four settings of the registered column's lookup in one text; empty
// when the column cannot be reached.
QString cbo::columnLookup() const {
    // Any failure gives the empty text, so an unreachable column compares like one never tried.
    // The NUL between the settings keeps "ab", "c" apart from "a", "bc".
    KeepErr keep;
    QString lookup;
    vb::resumeNext([&] {
        const std::shared_ptr<dvw> table = registeredDvw();
        if (!table)
            return;
        const ColumnPtr column = table->Columns()->Item(vb::Variant(std::int32_t(mintCol)));
        lookup = QStringList{column->ForeignFormName(), column->ForeignDvwName(),
                             column->ForeignFieldName(), column->ForeignDisplayFieldName()}
                     .join(QChar(0));
    });
    return lookup;
}

// Hands out a clone with a cursor of its own, so a caller can move in it without changing the
// record this control stands on. Without a list the result is null.
std::shared_ptr<ado::Recordset> cbo::Recordset() const {
    KeepErr keep;
    std::shared_ptr<ado::Recordset> clone;
    vb::resumeNext([&] {
        if (mrsList)
            clone = mrsList->Clone(ado::adLockUnspecified);
    });
    return clone;
}

std::shared_ptr<ado::Field> cbo::listFieldNamed(const QString &name) const {
    return mrsList->Fields()->Item(name);
}

void cbo::setRecordset(const std::shared_ptr<ado::Recordset> &rs) {
    vb::Variant kept;
    // Read first, since the value has to be found again in the new list once the old one is gone.
    vb::resumeNext([&] { kept = Value(); });
    vb::Err().Clear();
    try {
        std::shared_ptr<ado::Recordset> chosen;
        if (!rs) {
            // Nothing unbinds the list: no entries, no fields, no value.
            mrsList.reset();
            mfldBound.reset();
            mfldList.reset();
            mfSettingIndex = true;
            cbo1->clear();
            mfSettingIndex = false;
            mstrText.clear();
            update();
            PropertyChanged(QStringLiteral("Recordset"));
            return;
        }
        if (rs->State() != ado::adStateClosed) {
            // The control's own recordset is used as it is, which lets Refresh pass mrsList back
            // in; any other open one is cloned to keep the owner's cursor still.
            chosen = rs == mrsList ? rs : rs->Clone(ado::adLockUnspecified);
        } else if (!vb::CStr(rs->Source()).isEmpty() && !rs->activeConnection()) {
            // A closed recordset with a source but no connection serves as a description: its
            // source is opened anew over the list's connection and the passed object stays closed.
            chosen = ado::Recordset::create();
            chosen->Open(rs->Source(), vb::Variant(com::ObjectPtr(mcnList)), rs->CursorType(),
                         rs->LockType(), ado::adAsyncFetch);
        } else {
            rs->Open(vb::Variant::missing(), vb::Variant::missing(), -1, -1, ado::adAsyncFetch);
            chosen = rs->Clone(ado::adLockUnspecified);
        }
        mrsList = chosen;
        if (mrsList->State() != ado::adStateClosed)
            mcnList = mrsList->activeConnection();
        // Keeps RecordSource equal to the list's real source, so that Refresh sees a difference
        // when somebody sets another one afterwards.
        setRecordSource(vb::CStr(mrsList->Source()));
        // Field objects belong to their recordset, so both are fetched again from the new one
        // before the loop reads them.
        mfldBound = listFieldNamed(m_boundColumn);
        mfldList = listFieldNamed(m_listField);
        if (!mrsList->BOF())
            mrsList->MoveFirst();
        mfSettingIndex = true;
        cbo1->clear();
        QStringList items;
        // Each record gives an entry, with an empty text for a Null. Skipping one would shift all
        // later entries against their records.
        while (!mrsList->EOF_()) {
            items << textOf(mfldList->Value());
            mrsList->MoveNext();
        }
        cbo1->addItems(items);
        // Qt selects the first entry when items are added to an empty box; without this line the
        // control would show a choice that nobody made.
        cbo1->setCurrentIndex(-1);
        mfSettingIndex = false;
    } catch (const vb::VbError &e) {
        // The guard must be released here too, or later changes of the entry would be ignored. The
        // error goes on with its number kept and its text prefixed.
        mfSettingIndex = false;
        vb::raiseError(e.number(), QStringLiteral("Error setting Recordset\r\n") + e.description(),
                       QStringLiteral("CorvaneVm2.cbo.Recordset (Set)"), e.info().helpFile,
                       e.info().helpContext);
    }
    KeepErr keep;
    // The kept value is selected again in the new list without writing it
    // into the column: the record has not changed.
    const bool registered = mfRegistered;
    // writeColumn returns at once while this is false. The steps up to its restoring cannot leave
    // early, because resumeNext catches their errors.
    mfRegistered = false;
    vb::resumeNext([&] { setValue(kept); });
    mfRegistered = registered;
    update();
    vb::resumeNext([&] { PropertyChanged(QStringLiteral("Recordset")); });
}

void cbo::setListDataSource(const com::ObjectPtr &source) {
    // Setting the same source again does nothing, so a list that failed is not retried this way.
    if (source == m_listDataSource)
        return;
    m_listDataSource = source;
    // Each step is reported; Retry runs it again, Ignore goes on, anything
    // else leaves the setter.
    auto step = [&](const std::function<void()> &f) {
        // True lets the setter continue, false makes it return without announcing the property
        // change. Retry repeats the step from its beginning, so a step must bear running twice.
        for (;;) {
            try {
                f();
                return true;
            } catch (...) {
                vb::takeCurrentException();
                const std::int32_t answer = ReportListError();
                if (answer == basZebGrid::AnswerRetry)
                    continue;
                return answer == basZebGrid::AnswerGoOn;
            }
        }
    };
    bool userMode = true;
    vb::resumeNext([&] { userMode = Ambient().UserMode(); });
    vb::Err().Clear();
    // At design time, or without a source or a member name, the source is stored and nothing is
    // loaded.
    if (userMode && source && !m_listDataMember.isEmpty()) {
        com::ObjectPtr object;
        std::shared_ptr<ado::Recordset> rs;
        if (!step([&] {
                object = com::callByName(source, u"object", com::InvokePropertyGet).object();
                rs = com::callByName(object, u"Recordsets", com::InvokePropertyGet,
                                     {vb::Variant(m_listDataMember)})
                         .objectAs<ado::Recordset>();
                if (!rs)
                    vb::raiseError(91);
            }))
            return;
        // With the recordset ignored there is nothing to bind.
        if (rs) {
            // A recordset without a connection of its own borrows the source's first one. It has
            // to be in mcnList before setRecordset runs, which opens a closed recordset over it.
            if (!step([&] {
                    if (!rs->activeConnection())
                        mcnList = com::callByName(object, u"Connections", com::InvokePropertyGet,
                                                  {vb::Variant(std::int32_t(1))})
                                      .objectAs<ado::Connection>();
                }))
                return;
            if (!step([&] { setRecordset(rs); }))
                return;
        }
    }
    PropertyChanged(QStringLiteral("ListDataSource"));
}

void cbo::Refresh() {
    QString source;
    if (mrsList)
        source = vb::CStr(mrsList->Source());
    // A changed source is opened as a new recordset over the known connection; an unchanged one is
    // closed and opened again to read the records anew.
    if (m_recordSource != source) {
        if (!mcnList)
            vb::raiseError(ErrNoConnection, basLocale::LoadLocalString(2707),
                           basZebGrid::ProductName());
        std::shared_ptr<ado::Recordset> rs = ado::Recordset::create();
        rs->setLockType(ado::adLockReadOnly);
        rs->setCursorType(ado::adOpenDynamic);
        // The old list is let go before the new one opens, so a failed Open leaves the control
        // without a list.
        mrsList.reset();
        rs->Open(m_recordSource, vb::Variant(com::ObjectPtr(mcnList)), -1, -1, ado::adAsyncFetch);
        setRecordset(rs);
        return;
    }
    if (!mrsList)
        vb::raiseError(91);
    // Closing and reopening keeps the same object. setRecordset then recognises it as its own,
    // refills the box and selects the former value again.
    mrsList->Close();
    mrsList->Open(vb::Variant::missing(), vb::Variant::missing(), -1, -1, ado::adAsyncFetch);
    setRecordset(mrsList);
}

// ---- Value and selection ----

void cbo::setValue(const vb::Variant &value) {
    // A refusal by the container leaves list, column and stored value unchanged, without an error.
    if (!CanPropertyChange(QStringLiteral("Value")))
        return;
    // Raises if the value is not in the list, in which case neither the notice nor the storing
    // below takes place. Otherwise the selection may already have written the column.
    lookUp(value, false);
    PropertyChanged(QStringLiteral("Value"));
    // Stored after the selection has run, so that the value given wins over
    // the field's value the selection took.
    mvarValue = value;
}

vb::Variant cbo::DisplayValue() const {
    if (!mrsList)
        vb::raiseError(91);
    // The reverse of what lookUp does with special values: behind the last record reads as Null
    // and before the first as Empty.
    const std::int32_t position = mrsList->AbsolutePosition();
    if (position == ado::adPosEOF || position == ado::adPosUnknown)
        return vb::Null;
    if (position == ado::adPosBOF)
        return {};
    if (!mfldList)
        vb::raiseError(91);
    return mfldList->Value();
}

void cbo::setDisplayValue(const vb::Variant &value) {
    if (!CanPropertyChange(QStringLiteral("DisplayValue")))
        return;
    lookUp(value, true);
    PropertyChanged(QStringLiteral("DisplayValue"));
}

// Finds a value in the list by the bound field, or a text by the list
// field, and selects its entry; Empty goes before the first record and Null
// after the last.
void cbo::lookUp(const vb::Variant &value, bool byDisplay) {
    if (!mrsList) {
        // A value set before the list exists is accepted without a search. setValue stores it, and
        // bindListOnce selects its entry once there are records.
        if (!byDisplay)
            return;
        // Without a list a display text other than Empty or Null goes on to the not-found error
        // below, which names it.
        if (value.isEmpty() || value.isNull())
            vb::raiseError(91);
    }
    // Empty and Null keep this -1, so the box shows no entry for either; the recordset's position
    // tells them apart.
    int index = -1;
    if (value.isEmpty()) {
        MoveList(ado::adPosBOF);
    } else if (value.isNull()) {
        MoveList(ado::adPosEOF);
    } else {
        const QString field = byDisplay ? m_listField : m_boundColumn;
        bool found = false;
        if (mrsList)
            found = basAdoSupport::FindRecord(
                mrsList, basSqlSupport::BuildEqualsCondition(field, value, QString()), 0);
        if (!found) {
            if (!byDisplay && mrsList) {
                // The list now stands before its first record: the box and
                // the value say so too, or the entry of the record shown
                // before would pass for this one's.
                vb::resumeNext([&] { MoveList(ado::adPosBOF); });
                mfSettingIndex = true;
                cbo1->setCurrentIndex(-1);
                mfSettingIndex = false;
                mstrText = cbo1->currentText();
                mvarValue = vb::Variant();
            }
            QString text;
            // A value that cannot become text leaves this empty; the message still names its type.
            vb::resumeNext([&] { text = vb::CStr(value); });
            vb::raiseError(
                ErrNotInList,
                (byDisplay ? QStringLiteral("DisplayValue ") : QStringLiteral("Value ")) + text +
                    QLatin1Char('(') + vb::typeName(value) +
                    QStringLiteral(") could not be found in Recordset."),
                QStringLiteral("cbo"));
        }
        // FindRecord left the recordset on the match. Positions count from 1 and entries from 0,
        // so record 3 is entry 2.
        index = mrsList->AbsolutePosition() - 1;
    }
    setListIndex(index);
}

// A choice made by code behaves like the user's: the box's click handling
// takes the selection.
void cbo::setListIndex(int index) {
    // Choosing the entry already shown does nothing: no Click event and no write to the column.
    if (index == cbo1->currentIndex())
        return;
    // Suppresses the box's change signal, because innerClicked below runs SelectionChanged itself.
    mfSettingIndex = true;
    cbo1->setCurrentIndex(index);
    mfSettingIndex = false;
    innerClicked();
}

void cbo::innerClicked() {
    KeepErr keep;
    std::int16_t area = -1;
    // An error in a handler of the event is dropped and does not stop the selection from being
    // taken over.
    vb::resumeNext([&] { Click.raise(area); });
    SelectionChanged();
}

void cbo::SelectionChanged() {
    KeepErr keep;
    vb::resumeNext([&] {
        const int index = cbo1->currentIndex();
        if (!mrsList)
            return;
        if (index != -1) {
            // Moves the recordset to the record of the entry first, so that the bound field read
            // next is that record's.
            mrsList->setAbsolutePosition(index + 1);
            mvarValue = mfldBound ? mfldBound->Value() : vb::Variant();
        } else if (mrsList->AbsolutePosition() > 0) {
            // Reached when the entry was cleared while the list still stood on a record. If the
            // list is already before the first or behind the last record, the position and
            // mvarValue stay as they are.
            MoveList(ado::adPosEOF);
            mvarValue = vb::Null;
        }
    });
    // While the data table pushes a value in, its column refuses the write;
    // that is expected and passed over.
    vb::resumeNext([&] { writeColumn(); });
    // Comparing with the last text keeps a repeated selection of the same text from raising
    // UserChange again. In quiet mode the text is remembered without any notice.
    vb::resumeNext([&] {
        const QString text = cbo1->currentText();
        if (mfQuiet) {
            mstrText = text;
        } else if (text != mstrText) {
            mstrText = text;
            UserChange.raise();
            PropertyChanged(QStringLiteral("BoundText"));
        }
    });
}

// Writes mvarValue, so the value must be brought up to date before the call. The stored column
// index is used, which also works when the column was found by the control's name.
void cbo::writeColumn() {
    if (m_locked || !mfRegistered)
        return;
    const std::shared_ptr<dvw> table = boundDvw();
    table->Columns()->Item(vb::Variant(std::int32_t(mintCol)))->setValue(mvarValue);
}

QString cbo::BoundText() const {
    // Reads the bound field of the current record rather than the stored value. Off the records,
    // or with no list, the text is empty.
    KeepErr keep;
    QString text;
    vb::resumeNext([&] {
        if (!mfldBound)
            return;
        text = textOf(mfldBound->Value());
    });
    return text;
}

void cbo::setBoundText(const QString &text) {
    // The former state is saved and restored, so a call made from within another quiet one does
    // not end the quiet too early.
    const bool quiet = mfQuiet;
    mfQuiet = true;
    {
        KeepErr keep;
        // An empty text stands for Null, not for an empty string. A text missing from the list
        // raises inside the step and is passed over.
        vb::resumeNext(
            [&] { setValue(text.isEmpty() ? vb::Variant(vb::Null) : vb::Variant(text)); });
    }
    mfQuiet = quiet;
}

QString cbo::Text() const {
    // At design time the text reads as empty; if the mode cannot be determined, the shown entry is
    // returned.
    bool userMode = true;
    {
        KeepErr keep;
        vb::resumeNext([&] { userMode = Ambient().UserMode(); });
    }
    return userMode ? cbo1->currentText() : QString();
}

void cbo::setText(const QString &text) {
    const bool quiet = mfQuiet;
    // Selecting by text does not raise UserChange, though the column is still written through
    // SelectionChanged. A text that matches no entry exactly, case included, leaves the selection
    // alone.
    mfQuiet = true;
    // A list-only box shows only the text of one of its entries.
    const int index = cbo1->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        setListIndex(index);
    PropertyChanged(QStringLiteral("Text"));
    mfQuiet = quiet;
    // Remembers what the box really shows, which may differ from the text given, so that the next
    // choice is compared with the right one.
    mstrText = cbo1->currentText();
}

vb::Variant cbo::SelectedItem() const {
    if (!mrsList)
        vb::raiseError(91);
    return mrsList->Bookmark();
}

// ---- Keys, the "..." button, focus ----

bool cbo::PreviewKeyDown(QKeyEvent *event) {
    // Local copies, because keyRoutine and the KeyDown handlers take them by reference and report
    // a consumed key by setting the code to 0.
    std::int16_t code = forms::FlexGrid::keyCodeOf(event);
    std::int16_t shift = forms::FlexGrid::shiftOf(event->modifiers());
    if (code == 0)
        return false;
    return keyRoutine(code, shift);
}

// Returns true when the key was consumed.
bool cbo::keyRoutine(std::int16_t &keyCode, std::int16_t &shift) {
    KeepErr keep;
    vb::Err().Clear();
    bool failed = false;
    // A failing step does not stop the ones after it; it is remembered, and the user hears one
    // beep at the end.
    auto step = [&](const std::function<void()> &f) {
        if (!vb::resumeNext(f))
            failed = true;
    };
    // Comes before the event and the key's own action, so both work on the reread list.
    step([&] { RefreshIfStale(); });
    step([&] { KeyDown.raise(keyCode, shift); });
    // Joins both numbers so that one comparison tests key and modifiers together. A bare key has 0
    // in the upper half, so Shift with key 46 does not match 46; Ctrl, value 2, with key 90 gives
    // 2 * 65536 + 90 = 131162.
    const std::int32_t key = std::int32_t(shift) * 65536 + keyCode;
    if (key == 46) {
        step([&] {
            // A list-only box always has its whole text selected.
            if (!mfRegistered)
                return;
            // The field of the column the control registered with, also
            // when it was found by the control's name.
            const std::shared_ptr<dvw> table = boundDvw();
            const std::shared_ptr<ado::Field> field =
                table->Columns()->Item(vb::Variant(std::int32_t(mintCol)))->Field();
            if (!field)
                vb::raiseError(91);
            // A column that takes no Null keeps its value, and the key stays unconsumed and goes
            // on to the box.
            if (!(field->Attributes() & ado::adFldIsNullable))
                return;
            setValue(vb::Null);
            // Clearing the entry leaves no record to take the value from:
            // the column is given the Null itself.
            writeColumn();
            // Reached after the steps above it succeeded. Any error before this leaves the key
            // code set, so the key is not reported as consumed.
            UserChange.raise();
            keyCode = 0;
        });
    } else if (key == 120 || key == 2 * 65536 + 116) {
        step([&] {
            Refresh();
            keyCode = 0;
        });
    } else if (key == 27 || key == 2 * 65536 + 90) {
        // A list-only box holds no typed text: Escape (or Ctrl+Z) takes back
        // the record's changes, as in a text box with nothing typed.
        step([&] {
            if (!mfRegistered)
                return;
            if (const std::shared_ptr<dvw> table = boundDvw())
                table->UndoCommand();
            keyCode = 0;
        });
    }
    if (failed)
        forms::Beep();
    return keyCode == 0;
}

// Opens the form of the column's lookup. The list is marked stale after that call succeeds, and
// RefreshIfStale does the rereading later.
void cbo::etcClicked() {
    KeepErr keep;
    vb::resumeNext([&] {
        if (!mfRegistered)
            return;
        const std::shared_ptr<dvw> table = boundDvw();
        table->Columns()->Item(vb::Variant(std::int32_t(mintCol)))->ShowForeignForm();
        // The user may change the foreign table on its form: the list is
        // read again at the next drop-down or key.
        mfListStale = true;
    });
}

// Makes the registered column the table's active one. Subtracting 10000 keeps the index
// recoverable while making it negative: column 3 is passed as -9997.
void cbo::EnterFocus() {
    KeepErr keep;
    vb::resumeNext([&] { basZebGrid::InheritHelpIds(Extender(), this); });
    vb::resumeNext([&] {
        if (!mfRegistered)
            return;
        // The offset tells the table that the column's own control has the
        // focus already.
        boundDvw()->SetActiveColumn(QString(), std::int16_t(mintCol - 10000));
    });
}

// ---- Life cycle ----

void cbo::InitProperties() {
    KeepErr keep;
    // These starting values match the defaults in ReadProperties and WriteProperties; changing one
    // place alone would alter controls that are stored without the property.
    vb::resumeNext([&] { setLabelAlign(AlignLeft); });
    vb::resumeNext([&] { setLabelWidth(1000); });
    vb::resumeNext([&] { setAppearance(1); });
    vb::resumeNext([&] { setVarType(8); });
}

void cbo::ReadProperties(forms::PropertyBag &bag) {
    const vb::ErrInfo before = vb::Err().info();
    auto read = [&](const char *name, const vb::Variant &defaultValue) {
        return bag.ReadProperty(QString::fromLatin1(name), defaultValue);
    };
    const auto handler = basZebGrid::ReportingHandler(nullptr, QString());
    // Run in this order, one property to a step. The handler decides after each error whether the
    // next step still runs; a Leave keeps the remaining properties unread.
    const std::function<void()> steps[] = {
        [&] { setDataMember(vb::CStr(read("DataMember", QString()))); },
        [&] { setListDataMember(vb::CStr(read("ListDataMember", QString()))); },
        [&] { mstrConnAppName = vb::CStr(read("ConnAppName", QString())); },
        [&] { setRecordSource(vb::CStr(read("RecordSource", QString()))); },
        [&] { setDataField(vb::CStr(read("DataField", QString()))); },
        [&] { setBoundColumn(vb::CStr(read("BoundColumn", QString()))); },
        [&] { setListField(vb::CStr(read("ListField", QString()))); },
        [&] {
            // The text takes effect if it matches an entry. While the box has no entries it
            // selects nothing.
            const QString text = vb::CStr(read("Text", QString()));
            setText(text);
        },
        [&] { setAppearance(vb::CInt(read("Appearance", std::int16_t(1)))); },
        [&] { lbl1->setText(vb::CStr(read("Caption", QStringLiteral("Caption")))); },
        [&] { setLabelWidth(vb::CLng(read("LabelWidth", std::int16_t(1000)))); },
        [&] { setLabelAlign(vb::CLng(read("LabelAlign", std::int32_t(AlignLeft)))); },
        [&] { setForeignFormButton(vb::CBool(read("ForeignFormButton", false))); },
        [&] { setVarType(vb::CLng(read("VarType", std::int32_t(8)))); },
    };
    for (const auto &step : steps)
        if (vb::runStep(step, handler) == vb::StepResult::Leave)
            break;
    vb::Err().set(before);
}

void cbo::WriteProperties(forms::PropertyBag &bag) {
    KeepErr keep;
    // Each property is a step of its own, so one that cannot be written does not keep the others
    // from being stored. Names and defaults must stay equal to those in ReadProperties.
    auto write = [&](const char *name, const vb::Variant &value, const vb::Variant &defaultValue) {
        vb::resumeNext([&] { bag.WriteProperty(QString::fromLatin1(name), value, defaultValue); });
    };
    write("DataMember", DataMember(), QString());
    write("ListDataMember", m_listDataMember, QString());
    write("ConnAppName", mstrConnAppName, QString());
    write("RecordSource", m_recordSource, QString());
    write("DataField", DataField(), QString());
    write("BoundColumn", m_boundColumn, QString());
    write("ListField", m_listField, QString());
    // Taken from the box directly, because Text() gives an empty string at design time.
    write("Text", cbo1->currentText(), QString());
    write("Appearance", m_appearance, std::int16_t(1));
    write("Caption", lbl1->text(), QStringLiteral("Caption"));
    // Stored as a 16-bit number like the default; a label wider than that
    // holds (above a very wide control) is stored whole rather than cut.
    const std::int32_t labelWidth = LabelWidth();
    // 32767 still goes out as a 16-bit number, 40000 as a 32-bit one. A hidden label is stored as
    // 0, which setLabelWidth turns back into a hidden label.
    if (labelWidth >= INT16_MIN && labelWidth <= INT16_MAX)
        write("LabelWidth", std::int16_t(labelWidth), std::int16_t(1000));
    else
        write("LabelWidth", labelWidth, std::int16_t(1000));
    write("LabelAlign", mlngLabelAlign, std::int32_t(AlignLeft));
    write("ForeignFormButton", m_foreignFormButton, false);
    write("VarType", mlngVarType, std::int32_t(8));
}

void cbo::Show() {
    // Takes effect at design time; at run time it returns without change. The site's tooltip is
    // then spread to the label, the box and the button, which do not show it by themselves.
    ReRegister();
    KeepErr keep;
    vb::resumeNext([&] {
        if (const forms::ExtenderPtr site = Extender())
            SetToolTips(site->ToolTipText());
    });
}

void cbo::AmbientChanged(const QString &name) {
    // With an empty DataField the control's name is what finds the column, so a new name may
    // connect or disconnect it.
    if (name.compare(QLatin1String("DisplayName"), Qt::CaseInsensitive) == 0)
        ReRegister();
}

// ---- Layout ----

void cbo::placeConstituents() {
    using fieldsupport::place;
    // Carries the stored geometry, kept in twips, over to the widgets. The setters and
    // layoutControls change the numbers first and call this afterwards.
    lbl1->setVisible(m_labelVisible);
    place(lbl1, m_labelLeft, m_labelTop, m_labelWidth, m_labelHeight);
    place(cbo1, m_boxLeft, m_boxTop, m_boxWidth, m_boxHeight);
    place(cmdEtc.get(), m_etcLeft, m_etcTop, m_etcWidth, m_etcHeight);
}

void cbo::Resize() {
    layoutControls();
}

// Runs on every resize and after the label and frame settings change. When
// only the left edge moved (a drag in the designer), the label takes up the
// difference so that the box keeps its place on the form; a drag that would
// leave the label a negative width puts it back to its default.
void cbo::layoutControls() {
    // The resize at the end calls back into this method through Resize; without the guard it would
    // start over in the middle of a layout.
    if (mfInResize)
        return;
    mfInResize = true;
    KeepErr keep;
    const auto [left, right] = fieldsupport::siteEdges(*this);
    bool refused = false;
    if (LabelWidth() > 0 &&
        fieldsupport::leftEdgeDragged({left, right}, {msngLastLeft, msngLastRight})) {
        // With a label of 1000, edges at 2000 and 6000 and the left one dragged to 1700, the label
        // becomes 1000 - 1700 + 2000 = 1300. The box has then not moved on the form.
        const double width = m_labelWidth - left + msngLastLeft + right - msngLastRight;
        if (width < 0)
            refused = true;
        else
            m_labelWidth = width;
    }
    // Stored on every pass, also when no drag was seen, so that the next call measures from the
    // present place.
    msngLastLeft = left;
    msngLastRight = right;

    const int boxHeightPx = forms::twipsToPixelsY(m_boxHeight);
    double inset = 0;
    int border = 0;
    // In this appearance the box loses its frame, and paintEvent draws one line around the whole
    // control instead. The border measured from the button gives the inset by which the box is
    // pushed over the edges.
    if (m_appearance == 0 && mlngLabelAlign == AlignLeft) {
        m_borderStyle = 1;
        cbo1->setFrame(false);
        cmdEtc->setSpecialBorder(2);
        border = cmdEtc->StandardSizeButton(boxHeightPx);
        inset = forms::pixelsToTwipsX(border);
        cmdEtc->setSpecialBorder(0);
    } else {
        m_borderStyle = 0;
        cbo1->setFrame(true);
        cmdEtc->setSpecialBorder(2);
    }
    double buttonShare = 0;
    if (m_foreignFormButton) {
        // Sizes the button to the box's height less the border on both sides. The returned part is
        // left out of buttonShare, so the button overlaps the box by that much.
        const int own = cmdEtc->StandardSizeButton(boxHeightPx - 2 * border);
        m_etcWidth = forms::pixelsToTwipsX(cmdEtc->width());
        m_etcHeight = forms::pixelsToTwipsY(cmdEtc->height());
        buttonShare = forms::pixelsToTwipsX(cmdEtc->width() - own);
    }
    const double scaleWidth = forms::pixelsToTwipsX(width());
    double wanted = 0;
    double labelShare = 0;
    if (mlngLabelAlign == AlignTop) {
        wanted = m_labelHeight + m_boxHeight;
        // Above the box the label spans the whole control, so its former width is replaced here.
        m_labelWidth = scaleWidth;
        m_boxLeft = -inset;
    } else {
        if (refused) {
            m_labelWidth = 1000;
            m_labelVisible = true;
        }
        labelShare = m_labelVisible ? m_labelWidth + 50 : 0;
        m_boxLeft = labelShare - inset;
        m_boxTop = -inset;
        // The height of the box without its hidden edges, plus one pixel above and below for the
        // drawn frame if there is one.
        wanted = m_boxHeight - 2 * inset + forms::pixelsToTwipsY(2 * m_borderStyle);
    }
    // A control 3000 wide with a label of 1000, no button and no inset leaves 3000 - 1050 = 1950
    // for the box. The inset is added twice, for the left and the right side.
    m_boxWidth = scaleWidth - labelShare - buttonShare + 2 * inset;
    m_etcLeft = scaleWidth - m_etcWidth;
    m_etcTop = m_boxTop + inset;
    placeConstituents();
    update();
    // The height follows from the parts, so a height set from outside is put back to the wanted
    // one. The comparison avoids a resize that would change nothing.
    vb::resumeNext([&] {
        const int pixels = forms::twipsToPixelsY(wanted);
        if (pixels != height())
            resize(width(), pixels);
    });
    mfInResize = false;
}

void cbo::paintEvent(QPaintEvent *event) {
    forms::UserControl::paintEvent(event);
    if (m_borderStyle != 1)
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so without
    // the adjustment the right and bottom lines would fall outside the control.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void cbo::applyLabelColor() {
    QPalette palette = lbl1->palette();
    palette.setColor(QPalette::Window, forms::fromOleColor(m_labelBackColor, palette));
    lbl1->setPalette(palette);
    // A label does not paint its background by itself; without this the colour set above would not
    // show.
    lbl1->setAutoFillBackground(true);
}

} // namespace CorvaneVm2
