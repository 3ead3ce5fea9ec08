/*
 * Gives one column of a recordset its values by forwarding each read and write, with the column's
 * position, to the recordset that owns it. The field keeps no value itself, only the column's
 * description, a property set filled once at construction, and the progress of piecewise reads and
 * writes. Each value access first goes through owner(), which raises an error once the link to the
 * recordset is gone.
 */
#include "platform/ado/field.h"

#include "platform/ado/error.h"
#include "platform/ado/recordset.h"
#include "platform/vb/conversions.h"

namespace ado {

Field::Field(std::weak_ptr<Recordset> owner, int index, ColumnInfo info)
    : m_owner(std::move(owner)), m_index(index), m_info(std::move(info)),
      m_properties(std::make_shared<ado::Properties>()) {
    auto &p = *m_properties;
    // An empty text is stored as Null, so a property the provider left blank reads as Null and not
    // as "".
    const auto textOrNull = [](const QString &t) {
        return t.isEmpty() ? vb::Variant(vb::Null) : vb::Variant(t);
    };
    p.set(QStringLiteral("BASECATALOGNAME"), textOrNull(m_info.baseCatalog));
    p.set(QStringLiteral("BASESCHEMANAME"), textOrNull(m_info.baseSchema));
    p.set(QStringLiteral("BASETABLENAME"), textOrNull(m_info.baseTable));
    p.set(QStringLiteral("BASECOLUMNNAME"), textOrNull(m_info.baseColumn));
    p.set(QStringLiteral("ISAUTOINCREMENT"), m_info.autoIncrement);
    p.set(QStringLiteral("KEYCOLUMN"), m_info.keyColumn);
    p.set(QStringLiteral("ISLONG"), (m_info.attributes & adFldLong) != 0);
    // The engine's own name of the column's type, as the provider read it.
    p.set(QStringLiteral("DECLAREDTYPE"), textOrNull(m_info.declaredType));
    p.set(QStringLiteral("OPTIMIZE"), false, true);
}

// The detached flag is tested first, so a detached field raises adErrObjectNotSet even while its
// recordset still lives. The returned pointer keeps the recordset alive for the length of the
// call.
std::shared_ptr<Recordset> Field::owner() const {
    if (m_detached)
        raiseAdoError(adErrObjectNotSet);
    auto r = m_owner.lock();
    if (!r)
        raiseAdoError(adErrObjectClosed);
    return r;
}

vb::Variant Field::Value() const {
    return owner()->fieldValue(m_index);
}

void Field::setValue(const vb::Variant &value) {
    owner()->setFieldValue(m_index, value);
}

vb::Variant Field::OriginalValue() const {
    return owner()->originalValue(m_index);
}

vb::Variant Field::UnderlyingValue() const {
    return owner()->underlyingValue(m_index);
}

std::int32_t Field::ActualSize() const {
    const vb::Variant v = Value();
    if (v.isNull() || v.isEmpty())
        return 0;
    if (v.isString())
        return std::int32_t(v.stringRef().size());
    if (v.isArray())
        return std::int32_t(v.bytes().size());
    return m_info.definedSize;
}

// Reading resumes at m_chunkOffset, which goes back to 0 only when the record id differs from the
// last call's. A text of 10 characters read with length 4 gives 4, 4 and 2 characters, then Null;
// an empty value gives Null at once.
vb::Variant Field::GetChunk(std::int32_t length) {
    auto r = owner();
    const std::int64_t record = r->recordId();
    if (record != m_chunkRecord) {
        m_chunkRecord = record;
        m_chunkOffset = 0;
    }
    const vb::Variant v = r->fieldValue(m_index);
    if (v.isNull())
        return v;
    if (v.isArray()) {
        const QByteArray b = v.bytes();
        if (m_chunkOffset >= b.size())
            return vb::Variant(vb::Null);
        const QByteArray part = b.mid(m_chunkOffset, length);
        m_chunkOffset += part.size();
        return vb::Variant::fromBytes(part);
    }
    const QString t = vb::CStr(v);
    if (m_chunkOffset >= t.size())
        return vb::Variant(vb::Null);
    const QString part = t.mid(m_chunkOffset, length);
    m_chunkOffset += part.size();
    return vb::Variant(part);
}

void Field::AppendChunk(const vb::Variant &data) {
    auto r = owner();
    const std::int64_t record = r->recordId();
    // Stays empty on the first append to a record, so the data below replaces the old value
    // instead of extending it.
    vb::Variant current;
    if (record == m_appendRecord) {
        current = r->fieldValue(m_index);
    }
    m_appendRecord = record;
    if (data.isArray()) {
        // A current value of the other kind counts as empty: bytes are never joined to text.
        const QByteArray before = current.isArray() ? current.bytes() : QByteArray();
        r->setFieldValue(m_index, vb::Variant::fromBytes(before + data.bytes()));
    } else {
        const QString before = current.isString() ? current.stringRef() : QString();
        r->setFieldValue(m_index, vb::Variant(before + vb::CStr(data)));
    }
}

} // namespace ado
