// The data table's object: construction of its state, its late-bound
// members and the small services the other concerns share.

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/forms/flexgrid.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/foundation/baszebgrid.h"
#include "rok2/server.h"

namespace CorvaneVm2 {

namespace {} // namespace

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

void dvw::setUpdatability(std::int32_t value) {
    mlngUpdatability = value;
    m_designedUpdatability = value;
}

void dvw::CreateAutoControl(const ColumnPtr &, bool) {
    vb::raiseError(445, QStringLiteral("CreateAutoControl is not available yet"));
}

std::int32_t dvw::ReportError(const QString &title) {
    return basZebGrid::ReportDataError(mConnection, title);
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
    // Members whose behaviour comes with later work raise a clear error
    // instead of pretending success.
    auto pending = [](const char *name, DispId id, int kinds) {
        const QString member = QString::fromLatin1(name);
        return DispatchMember{
            member, id, kinds, [member](Object &, InvokeKind, Arguments &) -> vb::Variant {
                vb::raiseError(445, member + QStringLiteral(" is not available yet"));
            }};
    };
    const int getLet = InvokePropertyGet | InvokePropertyPut;
    const int getSet = InvokePropertyGet | InvokePropertyPutRef;
    static const DispatchTable table{
        pending("Refresh", 0x60030050, InvokeMethod),
        pending("Sync", 0x60030053, InvokeMethod),
        pending("Aux", 0x6003009F, InvokeMethod),
        pending("AboutBox", DispIdAboutBox, InvokeMethod),
        pending("Columns", DispIdValue, InvokePropertyGet),
        pending("ActiveColumn", 0x68030026, getSet),
        pending("AllowCellResizing", 0x68030025, getLet),
        pending("AutoResize", 0x68030024, getLet),
        pending("Bottom", 0x68030023, getLet),
        pending("CellHeight", 0x68030022, InvokePropertyGet),
        pending("CellLeft", 0x68030021, InvokePropertyGet),
        pending("CellTop", 0x68030020, InvokePropertyGet),
        pending("CellWidth", 0x6803001F, InvokePropertyGet),
        pending("Dirty", 0x6803001C, getLet),
        pending("DisplayAll", 0x6803001B, getLet),
        pending("View", 0x68030019, getLet),
        pending("ViewsAllowed", 0x68030018, getLet),
        pending("RecordCount", 0x68030016, getLet),
        pending("ReadOnly", 0x68030015, InvokePropertyGet),
        pending("Recordset", 0x68030014, getSet),
        pending("Right", 0x68030012, getLet),
        pending("SizeParent", 0x68030011, getLet),
        pending("VisibleLines", 0x6803000C, getLet),
        pending("DataSource", 0x68030001, getSet),
        pending("DataMember", 0x68030002, getLet),
        pending("Updatability", 0x68030060, getLet),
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
