#include "tessary/model/relations/relationsreading.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/dialect/sqlterm.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace tessary::Relations {

namespace {

// A failure that ends the reading: its work was cancelled (or the connection
// is busy with other work), or the connection was given up. What is read
// then would be nothing, not what the engine holds.
bool endsReading(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const vb::VbError &e) {
        return e.number() == ado::adErrOperationCancelled ||
               e.number() == ado::adErrStillExecuting ||
               e.description().contains(ado::Connection::givenUpText());
    } catch (...) {
        return false;
    }
}

// Runs a step; a failure that does not end the reading leaves out what the
// step read, as a provider without a schema rowset reads no relations.
template <class F> bool tolerate(F &&step) {
    try {
        std::forward<F>(step)();
        return true;
    } catch (...) {
        if (endsReading(std::current_exception()))
            throw;
        return false;
    }
}

vb::Variant orEmpty(const QString &text) {
    return text.isEmpty() ? vb::Variant() : vb::Variant(text);
}

// A field of the current row of a rowset, as text (empty for Null).
QString textOf(const ado::RecordsetPtr &rs, const char *name) {
    const vb::Variant v = rs->Fields()->Item(vb::Variant(QString::fromLatin1(name)))->Value();
    return v.isNull() || v.isEmpty() ? QString() : vb::CStr(v);
}

vb::Variant valueOf(const ado::RecordsetPtr &rs, const char *name) {
    return rs->Fields()->Item(vb::Variant(QString::fromLatin1(name)))->Value();
}

// The single-column unique indexes of a table: the names of their columns,
// in lower case.
QSet<QString> uniqueColumnsOf(const ado::ConnectionPtr &ado, const TableNames &table) {
    const ado::RecordsetPtr rs = ado->OpenSchema(
        ado::adSchemaIndexes,
        vb::Variant::array({orEmpty(table.catalog), orEmpty(table.schema), vb::Variant(),
                            vb::Variant(), vb::Variant(table.name)}));
    QHash<QString, QStringList> columns; // of each unique index
    for (; !rs->EOF_(); rs->MoveNext())
        if (vb::CBool(valueOf(rs, "UNIQUE")))
            columns[vb::CStr(valueOf(rs, "INDEX_NAME"))]
                << vb::CStr(valueOf(rs, "COLUMN_NAME")).toLower();
    QSet<QString> unique;
    for (const QStringList &c : std::as_const(columns))
        if (c.size() == 1)
            unique.insert(c.front());
    return unique;
}

} // namespace

RelationsReading::RelationsReading(ReadingPlan plan) : m_plan(std::move(plan)) {}

void RelationsReading::read() {
    m_result.entryDisplays.assign(m_plan.entries.size(), QString());
    for (std::size_t i = 0; i < m_plan.entries.size(); ++i) {
        const ReadingPlan::Entry &entry = m_plan.entries[i];
        if (entry.relation.kind != RelationEntry::Lookup)
            continue;
        m_result.entryDisplays[i] =
            entry.foreign ? displayColumnOf(*entry.foreign, entry.relation.otherColumn)
                          : entry.relation.otherColumn;
    }
    tolerate([&] { readForeignKeys(); });
    tolerate([&] { readReferencingTables(); });
    m_complete.store(true, std::memory_order_release);
}

// The column a lookup shows of the foreign table: one that tells its records
// apart where the key is only a number. A text column with a unique index
// of its own; else the first text column that every record fills in; else
// the key itself. (A text column that some records leave empty would show
// the same blank for each of them.)
QString RelationsReading::displayColumnOf(const TableNames &foreign, const QString &key) {
    const QStringList id{foreign.catalog, foreign.schema, foreign.name, key};
    for (const auto &[read, display] : m_displays)
        if (read == id)
            return display;
    QString display = key;
    tolerate([&] {
        const ado::ConnectionPtr &ado = m_plan.lookups;
        if (!ado)
            return;
        std::vector<std::pair<std::int32_t, QString>> texts; // by position
        const ado::RecordsetPtr rs =
            ado->OpenSchema(ado::adSchemaColumns,
                            vb::Variant::array({orEmpty(foreign.catalog), orEmpty(foreign.schema),
                                                vb::Variant(foreign.name)}));
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString name = vb::CStr(valueOf(rs, "COLUMN_NAME"));
            if (name.compare(key, Qt::CaseInsensitive) != 0 &&
                ado::isTextType(vb::CInt(valueOf(rs, "DATA_TYPE"))))
                texts.emplace_back(vb::CLng(valueOf(rs, "ORDINAL_POSITION")), name);
        }
        std::sort(texts.begin(), texts.end());
        QSet<QString> unique;
        tolerate([&] { unique = uniqueColumnsOf(ado, foreign); });
        for (const auto &[position, name] : texts)
            if (unique.contains(name.toLower())) {
                display = name;
                return;
            }
        QStringList candidates;
        for (const auto &[position, name] : texts)
            candidates << name;
        if (candidates.isEmpty())
            return;
        // The text columns (in their order) that every record fills in:
        // none Null, none empty. One statement reads them, over the first
        // records only, so that a large table is not read whole.
        std::vector<bool> filled(std::size_t(candidates.size()), true);
        const bool sampled = tolerate([&] {
            const auto decorate = [&](const QString &name) {
                return m_plan.decorate ? m_plan.decorate(name) : name;
            };
            QStringList names;
            for (const QString &c : candidates)
                names << decorate(c);
            // The table by its whole name, each part written as the
            // connection writes names.
            QStringList parts;
            for (const QString &part : {foreign.catalog, foreign.schema, foreign.name})
                if (!part.isEmpty())
                    parts << decorate(part);
            const QString table = parts.join(QLatin1Char('.'));
            if (m_plan.sampleTerm.isEmpty())
                vb::raiseError(5);
            const TermStatement sample =
                fillTerm(m_plan.sampleTerm,
                         {{QStringLiteral("Columns"), names.join(QStringLiteral(", "))},
                          {QStringLiteral("Table"), table}},
                         QStringLiteral("SV_LookupSample"), true);
            if (sample.sql.isEmpty())
                vb::raiseError(5);
            const ado::RecordsetPtr records = ado->Execute(sample.sql, sample.values);
            for (; !records->EOF_(); records->MoveNext())
                for (qsizetype i = 0; i < candidates.size(); ++i) {
                    const vb::Variant v =
                        records->Fields()->Item(vb::Variant(std::int32_t(i)))->Value();
                    if (v.isNull() || v.isEmpty() || vb::CStr(v).isEmpty())
                        filled[std::size_t(i)] = false;
                }
        });
        if (!sampled)
            return;
        for (qsizetype i = 0; i < candidates.size(); ++i)
            if (filled[std::size_t(i)]) {
                display = candidates[i];
                return;
            }
    });
    m_displays.emplace_back(id, display);
    return display;
}

void RelationsReading::readForeignKeys() {
    if (!m_plan.keys)
        return;
    const TableNames &t = m_plan.table;
    const ado::RecordsetPtr rs = m_plan.keys->OpenSchema(
        ado::adSchemaForeignKeys,
        vb::Variant::array({orEmpty(t.catalog), orEmpty(t.schema), vb::Variant(),
                            orEmpty(t.catalog), orEmpty(t.schema), vb::Variant(t.name)}));
    for (; !rs->EOF_(); rs->MoveNext())
        tolerate([&] {
            ReadRelations::KeyColumn key;
            key.column = vb::CStr(valueOf(rs, "FK_COLUMN_NAME"));
            key.first = vb::CLng(valueOf(rs, "ORDINAL")) == 1;
            if (key.first) {
                key.table = vb::CStr(valueOf(rs, "PK_TABLE_NAME"));
                key.field = vb::CStr(valueOf(rs, "PK_COLUMN_NAME"));
                // The table the key refers to, as the engine names it: the
                // one of the window's own database, whatever the tree shows
                // of others.
                key.display = displayColumnOf(
                    {textOf(rs, "PK_TABLE_CATALOG"), textOf(rs, "PK_TABLE_SCHEMA"), key.table},
                    key.field);
            }
            m_result.keys.push_back(std::move(key));
        });
}

// The keys of other tables that refer to this one. A later column of a key
// without a name belongs to the key read last for that child. A child in
// another schema is named with its schema.
void RelationsReading::readReferencingTables() {
    if (!m_plan.keys)
        return;
    const TableNames &t = m_plan.table;
    const ado::RecordsetPtr rs = m_plan.keys->OpenSchema(
        ado::adSchemaForeignKeys,
        vb::Variant::array({orEmpty(t.catalog), orEmpty(t.schema), vb::Variant(t.name)}));
    std::vector<QString> names; // of the keys, beside m_result.children
    for (; !rs->EOF_(); rs->MoveNext())
        tolerate([&] {
            QString child = textOf(rs, "FK_TABLE_NAME");
            const QString childSchema = textOf(rs, "FK_TABLE_SCHEMA");
            if (!childSchema.isEmpty() && childSchema != t.schema)
                child = childSchema + QLatin1Char('.') + child;
            const QString keyName = textOf(rs, "FK_NAME");
            const QString name = child + QChar(0) + keyName;
            const bool laterColumn = vb::CLng(valueOf(rs, "ORDINAL")) > 1;
            std::size_t at = names.size();
            for (std::size_t i = names.size(); i-- > 0;)
                if (names[i] == name) {
                    at = i;
                    break;
                }
            if (at == names.size() || (keyName.isEmpty() && !laterColumn)) {
                names.push_back(name);
                m_result.children.push_back(
                    {textOf(rs, "PK_COLUMN_NAME"), child, textOf(rs, "FK_COLUMN_NAME"), 0});
                at = names.size() - 1;
            }
            ++m_result.children[at].columns;
        });
}

} // namespace tessary::Relations
