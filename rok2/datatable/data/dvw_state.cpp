// The data table's object: construction of its state, its late-bound
// members and the small services the other concerns share.

#include "platform/com/dispatch.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/server.h"

namespace CorvaneVm2 {

namespace {

const rok2::ClassRegistrar registrar{ProgIdDvw, ClsidDvw,
                                     []() -> com::ObjectPtr { return std::make_shared<dvw>(); }};

} // namespace

dvw::dvw(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dvw"));
}

dvw::~dvw() = default;

void dvw::notify(const char *name) {
    const QString property = QString::fromLatin1(name);
    PropertyChanged.raise(property);
}

bool dvw::UserMode() const {
    // A control placed on a form by a program runs in user mode; design mode
    // belongs to a designer host, which says so through this property.
    const QVariant designMode = property("corvaneDesignMode");
    return !(designMode.isValid() && designMode.toBool());
}

void dvw::SetDataLocked(bool locked) {
    mfDataLocked = locked;
}

void dvw::setConnection(const ado::ConnectionPtr &connection) {
    if (connection != mConnection)
        mrec.reset();
    mConnection = connection;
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
    static const DispatchTable table{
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
