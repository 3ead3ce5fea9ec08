/*
 * Collects the field names of a recordset at the moment a data source is set, then hands them out
 * by position from a stored list. The source is either a recordset or an object whose Recordsets
 * property yields one for the stored member name. An open recordset is asked directly; for a
 * closed one its Source is opened in a temporary recordset. The member name is used only during
 * that reading, so changing it later leaves the list as it was until a source is set again.
 */
#include "outside/fieldnamelister.h"

#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

namespace CorvaneUtil {

namespace {

QStringList namesOf(const ado::Recordset &rs) {
    QStringList names;
    const ado::FieldsPtr fields = rs.Fields();
    for (std::int32_t i = 0; fields && i < fields->Count(); ++i)
        names << fields->Item(i)->Name();
    return names;
}

// The object that holds a data environment's members: its "object" when it
// has one, else the source itself.
com::ObjectPtr memberHolder(const com::ObjectPtr &source) {
    if (com::idOfName(source, u"object") < 0)
        return source;
    return com::callByName(source, u"object", com::InvokePropertyGet).object();
}

} // namespace

void FieldNameLister::setDataMember(const QString &member) {
    m_member = member;
}

void FieldNameLister::setDataSource(const com::ObjectPtr &source) {
    // Emptied first, so that when readNames raises, FieldName raises 9 for every position instead
    // of giving names of the previous source.
    m_names.clear();
    m_source = source;
    m_names = readNames();
}

QString FieldNameLister::FieldName(std::int16_t i) {
    if (i < 1 || i > m_names.size())
        vb::raiseError(9);
    return m_names.at(i - 1);
}

QStringList FieldNameLister::readNames() const {
    if (!m_source)
        vb::raiseError(91);
    // A source that is itself a recordset is used as it is; the member name plays no part then.
    auto rs = com::query<ado::Recordset>(m_source);
    if (!rs) {
        rs = com::callByName(memberHolder(m_source), u"Recordsets", com::InvokePropertyGet,
                             {vb::Variant(m_member)})
                 .objectAs<ado::Recordset>();
        if (!rs)
            vb::raiseError(13);
    }
    if (rs->State() != ado::adStateClosed)
        return namesOf(*rs);
    // A member that is not open yet is read from a recordset of its own, so
    // that listing its fields neither opens nor moves the member itself.
    vb::Variant connection = rs->ActiveConnection();
    if (!connection.isObject() || !connection.object())
        connection = com::callByName(m_source, u"Connections", com::InvokePropertyGet,
                                     {vb::Variant(std::int32_t(1))});
    const ado::RecordsetPtr probe = ado::Recordset::create();
    // Only the field list is wanted, so at most one record is asked for.
    probe->setMaxRecords(1);
    probe->Open(rs->Source(), connection, ado::adOpenForwardOnly, ado::adLockReadOnly);
    // The names are copied out while the probe is still open.
    QStringList names = namesOf(*probe);
    probe->Close();
    return names;
}

const com::DispatchTable *FieldNameLister::dispatchTable() const {
    using namespace com;
    // Built once and shared by all instances, which is why each entry gets its object as a
    // parameter and casts it down.
    static const DispatchTable table{
        {QStringLiteral("DataSource"), 0x68030008, InvokePropertyPutRef,
         [](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             static_cast<FieldNameLister &>(o).setDataSource(argument(a, 0).object());
             return {};
         }},
        {QStringLiteral("FieldName"), 0x60030009, InvokePropertyGet,
         [](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             return static_cast<FieldNameLister &>(o).FieldName(vb::CInt(argument(a, 0)));
         }},
        {QStringLiteral("DataMember"), 0x6803000B, InvokePropertyPut,
         [](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             static_cast<FieldNameLister &>(o).setDataMember(vb::CStr(argument(a, 0)));
             return {};
         }},
    };
    return &table;
}

} // namespace CorvaneUtil
