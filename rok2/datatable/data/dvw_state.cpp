// The data table's object: construction of its state, its late-bound
// members and the small services the other concerns share.

#include "platform/ado/connection.h"
#include "platform/ado/property.h"
#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/forms/flexgrid.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/foundation/baszebgrid.h"
#include "rok2/foundation/frmabout.h"
#include "rok2/server.h"

#include "interfaces/rokint20/idatatableevents.h"

#include <QRegularExpression>

namespace CorvaneVm2 {

namespace {

// The data table's events as a host that reaches it by ProgID handles them.
class HostEvents : public com::Object, public RokInterface::IDataTableEvents {
public:
    explicit HostEvents(std::shared_ptr<dvw> table) : m_table(std::move(table)) {}
    com::Event<bool &> &AfterRequeryEvent() override { return m_table->AfterRequery; }
    com::Event<bool &> &BeforeDeleteRecordEvent() override { return m_table->BeforeDeleteRecord; }
    com::Event<std::int32_t &, QString &> &RefreshEndedEvent() override {
        return m_table->RefreshEnded;
    }
    com::Event<bool &> &AfterUpdateEvent() override { return m_table->AfterUpdate; }
    com::Event<bool &> &AfterDeleteRecordEvent() override { return m_table->AfterDeleteRecord; }
    void setShowReading(ShowReading prepare) override {
        m_table->setShowReading(std::move(prepare));
    }

private:
    std::shared_ptr<dvw> m_table;
};

} // namespace

void dvw::notify(const char *name) {
    PropertyChanged(QString::fromLatin1(name));
}

bool dvw::UserMode() const {
    return Ambient().UserMode();
}

bool dvw::ReadOnly() const {
    const vb::ErrInfo before = vb::Err().info();
    bool readOnly = true;
    vb::resumeNext([&] {
        if (mConnection && mConnection->Mode() == ado::adModeRead)
            return;
        if (!mrec)
            vb::raiseError(91);
        readOnly = !mrec->Supports(ado::adUpdate);
    });
    vb::Err().set(before);
    return readOnly;
}

bool dvw::AppendOnly() const {
    const vb::ErrInfo before = vb::Err().info();
    bool appendOnly = false;
    vb::resumeNext([&] {
        appendOnly = mConnection && mConnection->Mode() != ado::adModeRead && mrec &&
                     mrec->Supports(ado::adAddNew) && !mrec->Supports(ado::adUpdate);
    });
    vb::Err().set(before);
    return appendOnly;
}

bool dvw::FillingAppendedRecord() const {
    const vb::ErrInfo before = vb::Err().info();
    bool filling = false;
    vb::resumeNext([&] {
        filling = (mlngUpdatability & InsertUpd) && mrec && mrec->Supports(ado::adAddNew) &&
                  mrec->EditMode() == ado::adEditAdd;
    });
    vb::Err().set(before);
    return filling;
}

void dvw::setUpdatability(std::int32_t value) {
    mlngUpdatability = value;
    m_designedUpdatability = value;
}

namespace {

// A table's name as the user knows it, from the name the engine gives with
// its schema and quotes ("public"."Order", `Order`, [Order]): the last part,
// unquoted.
QString bareName(const QString &decorated) {
    static const QRegularExpression part(
        QStringLiteral(R"re("((?:[^"]|"")*)"|`((?:[^`]|``)*)`|\[([^\]]*)\]|([^."`\[]+))re"));
    QString last;
    for (auto it = part.globalMatch(decorated); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.hasCaptured(1))
            last = m.captured(1).replace(QLatin1String("\"\""), QLatin1String("\""));
        else if (m.hasCaptured(2))
            last = m.captured(2).replace(QLatin1String("``"), QLatin1String("`"));
        else
            last = m.captured(m.hasCaptured(3) ? 3 : 4);
    }
    return last;
}

} // namespace

std::int32_t dvw::ReportError(const QString &action) {
    return basZebGrid::ReportDataError(mConnection, Subject(action));
}

basZebGrid::ReportSubject dvw::Subject(const QString &action, bool record) const {
    basZebGrid::ReportSubject subject;
    subject.action = action;
    for (const QWidget *w = this; w && subject.window.isEmpty(); w = w->parentWidget())
        subject.window = w->windowTitle();
    if (!record || !mrec)
        return subject;
    // Reading the record must leave the error being reported as it is.
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        if (const ado::PropertyPtr table = mrec->Properties()->find(QStringLiteral("Unique Table")))
            subject.table = bareName(vb::CStr(table->Value()));
    });
    const bool adding = TryEditMode() == ado::adEditAdd;
    vb::resumeNext([&] {
        for (const ColumnPtr &c : mColumns->NewEnum()) {
            FieldPtr field;
            vb::resumeNext([&] { field = c->Field(); });
            if (!field)
                continue;
            const QString name = field->Name();
            subject.fields << name;
            if (subject.table.isEmpty())
                vb::resumeNext([&] {
                    subject.table =
                        bareName(vb::CStr(field->Properties()
                                              ->Item(vb::Variant(QStringLiteral("BASETABLENAME")))
                                              ->Value()));
                });
            vb::Variant value;
            vb::resumeNext([&] { value = field->Value(); });
            const bool empty = value.isNull() || value.isEmpty();
            if (adding ? !empty : c->Dirty()) {
                subject.changed << name;
                if (!c->ForeignFormName().isEmpty())
                    subject.lookups << name;
            }
            if (empty && !c->ReadOnly() && !(field->Attributes() & ado::adFldIsNullable))
                subject.required << name;
        }
    });
    vb::Err().set(before);
    return subject;
}

bool dvw::ErrorPending() const {
    return basZebGrid::ErrorPending(mConnection);
}

const com::DispatchTable *dvw::dispatchTable() const {
    using namespace com;
    using Getter = QString (dvw::*)() const;
    using Setter = void (dvw::*)(const QString &);
    auto textProperty = [](const char *name, DispId id, Getter get, Setter set) {
        return DispatchMember{QString::fromLatin1(name), id, InvokePropertyGet | InvokePropertyPut,
                              [get, set](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                                  auto &self = static_cast<dvw &>(o);
                                  if (k == InvokePropertyGet)
                                      return (self.*get)();
                                  (self.*set)(vb::CStr(argument(a, 0)));
                                  return {};
                              }};
    };
    const int getLet = InvokePropertyGet | InvokePropertyPut;
    const int getSet = InvokePropertyGet | InvokePropertyPutRef;
    static const DispatchTable table{
        {QStringLiteral("Refresh"), 0x60030050, InvokeMethod,
         [](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             const std::int32_t mode =
                 vb::CLng(optionalArgument(a, 0, vb::Variant(std::int32_t(WithRecordSource))));
             static_cast<dvw &>(o).Refresh(mode);
             if (!a.empty() && !a[0].isMissing())
                 a[0] = mode; // in-out
             return {};
         }},
        {QStringLiteral("Sync"), 0x60030053, InvokeMethod,
         [](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             const vb::Variant column = optionalArgument(a, 1, vb::Variant(QString()));
             static_cast<dvw &>(o).Sync(optionalArgument(a, 0),
                                        column.isMissing() ? QString() : vb::CStr(column));
             return {};
         }},
        {QStringLiteral("Aux"), 0x6003009F, InvokeMethod,
         [](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             // By value: the control works on its own copy.
             const vb::Variant v = argument(a, 0);
             return static_cast<dvw &>(o).Aux(v);
         }},
        {QStringLiteral("AboutBox"), DispIdAboutBox, InvokeMethod,
         [](Object &, InvokeKind, Arguments &) -> vb::Variant {
             rok2::frmAbout::ShowAboutBox();
             return {};
         }},
        {QStringLiteral("Columns"), DispIdValue, InvokePropertyGet,
         [](Object &o, InvokeKind, Arguments &) -> vb::Variant {
             return vb::Variant(static_cast<dvw &>(o).Columns());
         }},
        {QStringLiteral("ActiveColumn"), 0x68030026, getSet,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             auto &self = static_cast<dvw &>(o);
             if (k == InvokePropertyGet)
                 return vb::Variant(self.ActiveColumn());
             self.setActiveColumn(argument(a, 0).objectAs<Column>());
             return {};
         }},
        {QStringLiteral("AllowCellResizing"), 0x68030025, getLet,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             auto &self = static_cast<dvw &>(o);
             if (k == InvokePropertyGet)
                 return self.AllowCellResizing();
             self.setAllowCellResizing(vb::CLng(argument(a, 0)));
             return {};
         }},
        {QStringLiteral("AutoResize"), 0x68030024, getLet,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             auto &self = static_cast<dvw &>(o);
             if (k == InvokePropertyGet)
                 return self.AutoResize();
             self.setAutoResize(vb::CLng(argument(a, 0)));
             return {};
         }},
        {QStringLiteral("Bottom"), 0x68030023, getLet,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             auto &self = static_cast<dvw &>(o);
             if (k == InvokePropertyGet)
                 return self.Bottom();
             self.setBottom(float(vb::CDbl(argument(a, 0))));
             return {};
         }},
        {QStringLiteral("CellHeight"), 0x68030022, InvokePropertyGet,
         [](Object &o, InvokeKind, Arguments &) -> vb::Variant {
             return static_cast<dvw &>(o).CellHeight();
         }},
        {QStringLiteral("CellLeft"), 0x68030021, InvokePropertyGet,
         [](Object &o, InvokeKind, Arguments &) -> vb::Variant {
             return static_cast<dvw &>(o).CellLeft();
         }},
        {QStringLiteral("CellTop"), 0x68030020, InvokePropertyGet,
         [](Object &o, InvokeKind, Arguments &) -> vb::Variant {
             return static_cast<dvw &>(o).CellTop();
         }},
        {QStringLiteral("CellWidth"), 0x6803001F, InvokePropertyGet,
         [](Object &o, InvokeKind, Arguments &) -> vb::Variant {
             return static_cast<dvw &>(o).CellWidth();
         }},
        {QStringLiteral("Dirty"), 0x6803001C, getLet,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             auto &self = static_cast<dvw &>(o);
             if (k == InvokePropertyGet)
                 return self.Dirty();
             self.setDirty(vb::CBool(argument(a, 0)));
             return {};
         }},
        {QStringLiteral("DisplayAll"), 0x6803001B, getLet,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             auto &self = static_cast<dvw &>(o);
             if (k == InvokePropertyGet)
                 return self.DisplayAll();
             self.setDisplayAll(vb::CBool(argument(a, 0)));
             return {};
         }},
        {QStringLiteral("View"), 0x68030019, getLet,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             auto &self = static_cast<dvw &>(o);
             if (k == InvokePropertyGet)
                 return self.View();
             self.setView(vb::CLng(argument(a, 0)));
             return {};
         }},
        {QStringLiteral("ViewsAllowed"), 0x68030018, getLet,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             auto &self = static_cast<dvw &>(o);
             if (k == InvokePropertyGet)
                 return self.ViewsAllowed();
             self.setViewsAllowed(vb::CLng(argument(a, 0)));
             return {};
         }},
        {QStringLiteral("RecordCount"), 0x68030016, getLet,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             auto &self = static_cast<dvw &>(o);
             if (k == InvokePropertyGet)
                 return self.RecordCount();
             self.setRecordCount(argument(a, 0));
             return {};
         }},
        {QStringLiteral("ReadOnly"), 0x68030015, InvokePropertyGet,
         [](Object &o, InvokeKind, Arguments &) -> vb::Variant {
             return static_cast<dvw &>(o).ReadOnly();
         }},
        {QStringLiteral("Recordset"), 0x68030014, getSet,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             auto &self = static_cast<dvw &>(o);
             if (k == InvokePropertyGet)
                 return vb::Variant(self.Recordset());
             const vb::Variant &v = argument(a, 0);
             auto rs = v.isObject() ? v.objectAs<ado::Recordset>() : nullptr;
             if (!v.isNothing() && !rs)
                 vb::raiseError(13);
             self.setRecordset(rs);
             return {};
         }},
        {QStringLiteral("Right"), 0x68030012, getLet,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             auto &self = static_cast<dvw &>(o);
             if (k == InvokePropertyGet)
                 return self.Right();
             self.setRight(float(vb::CDbl(argument(a, 0))));
             return {};
         }},
        {QStringLiteral("SizeParent"), 0x68030011, getLet,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             auto &self = static_cast<dvw &>(o);
             if (k == InvokePropertyGet)
                 return self.SizeParent(vb::CBool(optionalArgument(a, 0, false)));
             self.setSizeParent(vb::CLng(a.back()));
             return {};
         }},
        {QStringLiteral("VisibleLines"), 0x6803000C, getLet,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             auto &self = static_cast<dvw &>(o);
             if (k == InvokePropertyGet)
                 return self.VisibleLines();
             self.setVisibleLines(vb::CInt(argument(a, 0)));
             return {};
         }},
        {QStringLiteral("DataSource"), 0x68030001, getSet,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             auto &self = static_cast<dvw &>(o);
             if (k == InvokePropertyGet)
                 return vb::Variant(self.DataSource());
             const vb::Variant &v = argument(a, 0);
             if (!v.isObject())
                 vb::raiseError(13);
             self.setDataSource(v.object());
             return {};
         }},
        {QStringLiteral("DataMember"), 0x68030002, getLet,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             auto &self = static_cast<dvw &>(o);
             if (k == InvokePropertyGet)
                 return self.DataMember();
             self.setDataMember(vb::CStr(argument(a, 0)));
             return {};
         }},
        // The host's handle on the events (IDataTableEvents); it keeps the
        // data table alive while the host holds it.
        {QStringLiteral("HostEvents"), 0x68030061, InvokePropertyGet,
         [](Object &o, InvokeKind, Arguments &) -> vb::Variant {
             auto self = std::static_pointer_cast<dvw>(o.shared_from_this());
             return vb::Variant(
                 std::static_pointer_cast<Object>(std::make_shared<HostEvents>(self)));
         }},
        {QStringLiteral("FormLayout"), 0x68030062, getLet,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             auto &self = static_cast<dvw &>(o);
             if (k == InvokePropertyGet)
                 return self.FormLayout();
             self.setFormLayout(vb::CLng(argument(a, 0)));
             return {};
         }},
        // A Refresh from the record source has not ended yet (it runs in the
        // background; RefreshEnded follows).
        {QStringLiteral("Refreshing"), 0x68030065, InvokePropertyGet,
         [](Object &o, InvokeKind, Arguments &) -> vb::Variant {
             return vb::Variant(static_cast<dvw &>(o).Refreshing());
         }},
        {QStringLiteral("OpenInBackground"), 0x68030063, getLet,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             auto &self = static_cast<dvw &>(o);
             if (k == InvokePropertyGet)
                 return vb::Variant(self.OpenInBackground());
             self.setOpenInBackground(vb::CBool(argument(a, 0)));
             return {};
         }},
        // Hidden: every open of the record source reads all its records
        // in its work (a table that a lookup searches).
        {QStringLiteral("ReadsAllRows"), 0x68030069, getLet,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             auto &self = static_cast<dvw &>(o);
             if (k == InvokePropertyGet)
                 return vb::Variant(self.ReadsAllRows());
             self.setReadsAllRows(vb::CBool(argument(a, 0)));
             return {};
         }},
        // Hidden: saves the edited record as leaving it in the grid does (a
        // record another user changed, or a lost connection, is asked
        // about); True once it is written. A save that needs the engine
        // returns False while it runs (Saving), the window saying so, and
        // its end comes as AfterUpdate. A host closing its window saves
        // through it, so that the user meets the same questions there.
        {QStringLiteral("SaveRecord"), 0x60030064, InvokeMethod,
         [](Object &o, InvokeKind, Arguments &) -> vb::Variant {
             return vb::Variant(static_cast<dvw &>(o).SaveRecord());
         }},
        {QStringLiteral("Saving"), 0x68030066, InvokePropertyGet,
         [](Object &o, InvokeKind, Arguments &) -> vb::Variant {
             return vb::Variant(static_cast<dvw &>(o).Saving());
         }},
        // Hidden: a record is marked for deleting (the first click of
        // Delete), the second click or Undo still to come.
        {QStringLiteral("DeletePending"), 0x68030067, InvokePropertyGet,
         [](Object &o, InvokeKind, Arguments &) -> vb::Variant {
             return vb::Variant(static_cast<dvw &>(o).DeletePending());
         }},
        // Hidden: ends the mark as the toolbar does, deleting the record
        // (True, its end coming as AfterDeleteRecord) or keeping it (False).
        // A host closing its window settles the mark through it.
        {QStringLiteral("DeleteMarked"), 0x60030068, InvokeMethod,
         [](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             auto &self = static_cast<dvw &>(o);
             bool del = vb::CBool(argument(a, 0));
             if (self.DeletePending())
                 self.DeleteCommand(del);
             return {};
         }},
        {QStringLiteral("Updatability"), 0x68030060, getLet,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             auto &self = static_cast<dvw &>(o);
             if (k == InvokePropertyGet)
                 return self.Updatability();
             self.setUpdatability(vb::CLng(argument(a, 0)));
             return {};
         }},
        textProperty("Filter", 0x6803001A, &dvw::Filter, &dvw::setFilter),
        textProperty("OrderBy", 0x68030017, &dvw::OrderBy, &dvw::setOrderBy),
        textProperty("RecordSource", 0x68030013, &dvw::RecordSource, &dvw::setRecordSource),
        textProperty("SqlOrderBy", 0x68030010, &dvw::SqlOrderBy, &dvw::setSqlOrderBy),
        textProperty("SqlFrom", 0x6803000F, &dvw::SqlFrom, &dvw::setSqlFrom),
        textProperty("SqlSelect", 0x6803000E, &dvw::SqlSelect, &dvw::setSqlSelect),
        textProperty("SqlWhere", 0x6803000D, &dvw::SqlWhere, &dvw::setSqlWhere),
        {QStringLiteral("Connection"), 0x6803005F, InvokePropertyGet | InvokePropertyPutRef,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             auto &self = static_cast<dvw &>(o);
             if (k == InvokePropertyGet)
                 return vb::Variant(self.Connection());
             const vb::Variant &v = argument(a, 0);
             auto con = v.isObject() ? v.objectAs<ado::Connection>() : nullptr;
             if (!v.isNothing() && !con)
                 vb::raiseError(13);
             self.setConnection(con);
             return {};
         }},
    };
    return &table;
}

} // namespace CorvaneVm2
