#pragma once

#include "platform/ado/adoconstants.h"
#include "platform/ado/property.h"
#include "platform/com/object.h"

#include <memory>

namespace adox {

class Catalog;
class Table;

// A column of a table, or a column named by an index or a key. A column of
// a table that exists in the database changes it when its name, type, size
// or its "Nullable" and "Default" properties change. Properties:
// "Autoincrement", "Nullable", "Default", "Description".
class Column : public com::Object {
public:
    Column();

    const QString &Name() const { return m_name; }
    void setName(const QString &name);
    ado::DataTypeEnum Type() const { return m_type; }
    void setType(int type);
    std::int32_t DefinedSize() const { return m_definedSize; }
    void setDefinedSize(std::int32_t size);
    std::uint8_t Precision() const { return m_precision; }
    void setPrecision(int precision);
    std::uint8_t NumericScale() const { return m_scale; }
    void setNumericScale(int scale);
    int Attributes() const; // ColumnAttributesEnum: adColNullable from "Nullable"
    void setAttributes(int attributes);
    int SortOrder() const { return m_sortOrder; }
    void setSortOrder(int order) { m_sortOrder = order; }
    const QString &RelatedColumn() const { return m_relatedColumn; }
    void setRelatedColumn(const QString &name) { m_relatedColumn = name; }
    ado::PropertiesPtr Properties() const { return m_properties; }
    std::shared_ptr<Catalog> ParentCatalog() const;
    QString typeName() const override { return QStringLiteral("Column"); }

    // For the layer.
    bool autoIncrement() const;
    bool nullable() const;
    vb::Variant defaultValue() const; // SQL text of the default, Empty when none
    std::shared_ptr<Table> table() const { return m_table.lock(); }
    void attach(const std::shared_ptr<Table> &table) { m_table = table; }
    void detach() { m_table.reset(); }
    // Sets a value as read from the database, without changing it there.
    void load(const QString &name, ado::DataTypeEnum type, std::int32_t size, int precision,
              int scale, bool nullable, bool autoIncrement, const vb::Variant &defaultValue);
    // The engine's own spelling of the type, where it keeps one, and the
    // default as SQL text when it was read from the database.
    QString declaredType;
    QString defaultSql;
    // Declared without a type (SQLite's columns may be): written with none,
    // which gives its values no affinity.
    bool untyped = false;

private:
    // Changes the database when attached; then the value.
    void change(const std::function<void(Column &)> &apply);

    QString m_name;
    ado::DataTypeEnum m_type = ado::adVarWChar;
    std::int32_t m_definedSize = 0;
    std::uint8_t m_precision = 0;
    std::uint8_t m_scale = 0;
    int m_sortOrder = 1;
    QString m_relatedColumn;
    ado::PropertiesPtr m_properties;
    std::weak_ptr<Table> m_table;
};
using ColumnPtr = std::shared_ptr<Column>;

} // namespace adox
