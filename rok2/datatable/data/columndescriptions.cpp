/*
 * Looks up the descriptions of base columns in the provider's columns schema rowset and caches
 * them by table. description() gets its entry from table(), which reads the rowset the first time
 * a table is asked for. A failed read is cached as well, so the same table is not tried again.
 */
#include "rok2/datatable/data/columndescriptions.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

namespace CorvaneVm2 {

ColumnDescriptions::ColumnDescriptions(std::shared_ptr<ado::Connection> connection)
    : m_connection(std::move(connection)) {}

const ColumnDescriptions::Table &
ColumnDescriptions::table(const QString &catalog, const QString &schema, const QString &name) {
    // The NUL separators keep the parts apart: "ab" with "c" and "a" with "bc" give different
    // keys.
    const QString key = catalog + QChar(0) + schema + QChar(0) + name;
    auto found = m_tables.find(key);
    if (found != m_tables.end())
        return *found;
    // Don't keep the returned reference across another call: an insertion may rehash m_tables.
    Table &t = m_tables[key];
    if (!m_connection || name.isEmpty())
        return t;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        // An empty catalog or schema is passed as Empty, which restricts nothing; the Empty fourth
        // element brings all columns of the table.
        const auto restriction = [](const QString &v) { return v.isEmpty() ? vb::Variant() : v; };
        ado::RecordsetPtr rs = m_connection->OpenSchema(
            ado::adSchemaColumns,
            vb::Variant::array({restriction(catalog), restriction(schema), name, vb::Variant()}));
        const ado::FieldPtr column = rs->Fields()->Item(QStringLiteral("COLUMN_NAME"));
        const ado::FieldPtr description = rs->Fields()->Item(QStringLiteral("DESCRIPTION"));
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString columnName = vb::CStr(column->Value());
            const vb::Variant text = description->Value();
            const std::optional<QString> value =
                text.isNull() ? std::nullopt : std::optional<QString>(vb::CStr(text));
            t.byColumn.insert(columnName, value);
            // "Id" and "ID" keep their own exact entries but share "id" here, where the later row
            // wins.
            t.byFoldedColumn.insert(columnName.toLower(), value);
        }
        // Set last, so that after an error part-way description() ignores the rows already stored.
        t.read = true;
    });
    // A failed read must not replace the error the caller had pending.
    vb::Err().set(before);
    return t;
}

std::optional<std::optional<QString>> ColumnDescriptions::description(const QString names[4]) {
    const Table &t = table(names[0], names[1], names[2]);
    if (!t.read)
        return std::nullopt;
    // The provider matches restrictions without regard to case where its
    // engine does; an exact name wins over one that differs in case only.
    if (auto exact = t.byColumn.constFind(names[3]); exact != t.byColumn.constEnd())
        return *exact;
    if (auto folded = t.byFoldedColumn.constFind(names[3].toLower());
        folded != t.byFoldedColumn.constEnd())
        return *folded;
    // The outer optional is filled: the table was read, but holds no such column.
    return std::optional<QString>();
}

} // namespace CorvaneVm2
