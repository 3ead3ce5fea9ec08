#pragma once

#include "platform/ado/property.h"
#include "platform/ado/provider.h"
#include "platform/com/dispatch.h"
#include "platform/com/object.h"

#include <memory>

namespace ado {

class Recordset;

// A column of a recordset, reading and writing the current record.
class Field : public com::Object {
public:
    Field(std::weak_ptr<Recordset> owner, int index, ColumnInfo info);

    QString Name() const { return m_info.name; }
    // The current record's value (the pending one while editing). Raises 3021
    // without a current record, 3420 once its recordset was closed.
    vb::Variant Value() const;
    // Changes the current record's value, starting an edit.
    void setValue(const vb::Variant &value);
    // The value as it was read, before the pending change.
    vb::Variant OriginalValue() const;
    // The value now in the database.
    vb::Variant UnderlyingValue() const;
    int Type() const { return m_info.type; }
    std::int32_t DefinedSize() const { return m_info.definedSize; }
    // Characters of a text, bytes of a binary value, the size of others.
    std::int32_t ActualSize() const;
    std::uint8_t Precision() const { return m_info.precision; }
    std::uint8_t NumericScale() const { return m_info.scale; }
    int Attributes() const { return m_info.attributes; }
    int Status() const { return 0; }
    PropertiesPtr Properties() const { return m_properties; }

    // Long values in pieces: GetChunk reads the next length characters or
    // bytes of the current record's value; AppendChunk adds to the pending
    // value (the first call after a move replaces it).
    vb::Variant GetChunk(std::int32_t length);
    void AppendChunk(const vb::Variant &data);

    QString typeName() const override { return QStringLiteral("Field"); }
    // The members callable by name, for late-bound callers.
    const com::DispatchTable *dispatchTable() const override;

    const ColumnInfo &info() const { return m_info; }
    int index() const { return m_index; }
    // The recordset closed: the field reads and writes no value any more.
    void detach() { m_detached = true; }

private:
    std::shared_ptr<Recordset> owner() const;

    std::weak_ptr<Recordset> m_owner;
    bool m_detached = false;
    int m_index;
    ColumnInfo m_info;
    PropertiesPtr m_properties;
    std::int64_t m_chunkOffset = 0;
    std::int64_t m_chunkRecord = -1;
    std::int64_t m_appendRecord = -1;
};
using FieldPtr = std::shared_ptr<Field>;

} // namespace ado
