#include "tessary/model/relations/relations.h"

#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/treeview.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/tablewindow/frmtab.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"

#include <QStringList>

#include <vector>

namespace tessary::Relations {

namespace {

// Grandchildren of grandchildren are still counted; deeper chains, and a
// table that cascades to itself, stop there, so that asking stays cheap.
constexpr int MaxDepth = 3;

// A table as the schema rowsets name it.
struct TableName {
    QString catalog, schema, name;
    bool operator==(const TableName &) const = default;
};

// A foreign key whose records go when the record they refer to is deleted.
struct CascadingKey {
    TableName child;
    QStringList columns;       // of the child
    QStringList parentColumns; // the ones they refer to
};

QString textOf(const vb::Variant &v) {
    return v.isNull() || v.isEmpty() ? QString() : vb::CStr(v);
}

vb::Variant restriction(const QString &text) {
    return text.isEmpty() ? vb::Variant() : vb::Variant(text);
}

// The foreign keys of other tables that refer to this one with ON DELETE
// CASCADE, as the provider reports them.
std::vector<CascadingKey> cascadingKeysTo(const ado::ConnectionPtr &ado, const TableName &table) {
    std::vector<CascadingKey> keys;
    std::vector<QString> names; // of each key: its table and its name
    const ado::RecordsetPtr rs =
        ado->OpenSchema(ado::adSchemaForeignKeys,
                        vb::Variant::array({restriction(table.catalog), restriction(table.schema),
                                            vb::Variant(table.name)}));
    for (; !rs->EOF_(); rs->MoveNext()) {
        auto field = [&](const char *name) {
            return textOf(rs->Fields()->Item(vb::Variant(QString::fromLatin1(name)))->Value());
        };
        if (field("DELETE_RULE").compare(QLatin1String("CASCADE"), Qt::CaseInsensitive) != 0)
            continue;
        const TableName child{field("FK_TABLE_CATALOG"), field("FK_TABLE_SCHEMA"),
                              field("FK_TABLE_NAME")};
        const QString keyName = field("FK_NAME");
        const QString name =
            child.catalog + QChar(0) + child.schema + QChar(0) + child.name + QChar(0) + keyName;
        const bool laterColumn =
            vb::CLng(rs->Fields()->Item(vb::Variant(QStringLiteral("ORDINAL")))->Value()) > 1;
        // A later column of a key without a name belongs to the key read
        // last for that table.
        std::size_t at = keys.size();
        for (std::size_t i = keys.size(); i-- > 0;)
            if (names[i] == name) {
                at = i;
                break;
            }
        if (at == keys.size() || (keyName.isEmpty() && !laterColumn)) {
            keys.push_back({child, {}, {}});
            names.push_back(name);
            at = keys.size() - 1;
        }
        keys[at].columns << field("FK_COLUMN_NAME");
        keys[at].parentColumns << field("PK_COLUMN_NAME");
    }
    return keys;
}

// How many records of each table go with a deleted record, in the order
// first met.
class CascadeCounter {
public:
    CascadeCounter(const CConnection &con, const ado::ConnectionPtr &ado, const QString &schema)
        : m_con(con), m_ado(ado), m_schema(schema) {}

    // Counts the records that refer to the record of that table whose
    // columns hold the values, and the records that refer to those.
    void count(const TableName &table, const ado::RecordsetPtr &record) {
        for (const CascadingKey &key : cascadingKeysTo(m_ado, table)) {
            std::vector<vb::Variant> values;
            QStringList terms;
            const QString alias = aliasOf(1);
            bool anyNull = false;
            for (qsizetype i = 0; i < key.columns.size(); ++i) {
                vb::Variant v;
                // The key as stored: the engine deletes by that, whatever
                // the user typed over it since.
                vb::resumeNext([&] {
                    v = record->Fields()->Item(vb::Variant(key.parentColumns[i]))->OriginalValue();
                });
                if (vb::Err().Number() != 0 || v.isNull() || v.isEmpty()) {
                    vb::Err().Clear();
                    anyNull = true; // refers to nothing, or a column this window lacks
                    break;
                }
                terms << alias + QLatin1Char('.') + m_con.DecorateName(key.columns[i]) +
                             QStringLiteral(" = ?");
                values.push_back(v);
            }
            if (anyNull)
                continue;
            Level level{key.child, sqlName(key.child) + QLatin1Char(' ') + alias,
                        terms.join(QStringLiteral(" AND ")), values};
            countLevel(level, 1);
        }
    }

    // "2 records of OrderLine and 1 record of Shipment"; empty when none.
    QString text() const {
        QStringList parts;
        for (const auto &[table, n] : m_counts) {
            if (n == 0)
                continue;
            // A table in another schema is named with its schema.
            const QString name = table.schema.isEmpty() || table.schema == m_schema
                                     ? table.name
                                     : table.schema + QLatin1Char('.') + table.name;
            parts << (n == 1 ? QStringLiteral("1 record of %1").arg(name)
                             : QStringLiteral("%1 records of %2").arg(n).arg(name));
        }
        if (parts.size() < 2)
            return parts.join(QString());
        const QString last = parts.takeLast();
        return parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    }

private:
    // The records of a table that a condition picks: its name with an alias
    // and the condition on that alias, with the values bound to it.
    struct Level {
        TableName table;
        QString from;
        QString where;
        std::vector<vb::Variant> values;
    };

    static QString aliasOf(int depth) { return QStringLiteral("t%1").arg(depth); }

    QString sqlName(const TableName &t) const {
        QString name;
        if (!t.schema.isEmpty())
            name = m_con.DecorateName(t.schema) + QLatin1Char('.');
        else if (!t.catalog.isEmpty())
            name = m_con.DecorateName(t.catalog) + QLatin1Char('.');
        return name + m_con.DecorateName(t.name);
    }

    void countLevel(const Level &level, int depth) {
        double n = 0;
        vb::resumeNext([&] {
            const ado::RecordsetPtr rs = m_ado->Execute(
                QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(level.from, level.where),
                level.values);
            n = vb::CDbl(rs->Fields()->Item(vb::Variant(std::int32_t(0)))->Value());
        });
        vb::Err().Clear();
        if (n <= 0)
            return;
        add(level.table, qint64(n));
        if (depth >= MaxDepth)
            return;
        // The records that refer to these: joined to them by the key.
        std::vector<CascadingKey> keys;
        vb::resumeNext([&] { keys = cascadingKeysTo(m_ado, level.table); });
        vb::Err().Clear();
        const QString outer = aliasOf(depth);
        const QString inner = aliasOf(depth + 1);
        for (const CascadingKey &key : keys) {
            QStringList joins;
            for (qsizetype i = 0; i < key.columns.size(); ++i)
                joins << outer + QLatin1Char('.') + m_con.DecorateName(key.parentColumns[i]) +
                             QStringLiteral(" = ") + inner + QLatin1Char('.') +
                             m_con.DecorateName(key.columns[i]);
            joins << QStringLiteral("(%1)").arg(level.where);
            const Level next{key.child, sqlName(key.child) + QLatin1Char(' ') + inner,
                             QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2)")
                                 .arg(level.from, joins.join(QStringLiteral(" AND "))),
                             level.values};
            countLevel(next, depth + 1);
        }
    }

    void add(const TableName &table, qint64 n) {
        for (auto &[t, count] : m_counts)
            if (t == table) {
                count += n;
                return;
            }
        m_counts.emplace_back(table, n);
    }

    const CConnection &m_con;
    ado::ConnectionPtr m_ado;
    QString m_schema; // of the deleted record
    std::vector<std::pair<TableName, qint64>> m_counts;
};

QString nodeCaption(const CNode &node) {
    return node.isNothing() ? QString() : node.Caption();
}

} // namespace

bool ConfirmDelete(frmTab &window) {
    QString going;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        CTree *tree = gTree();
        const forms::NodePtr node = tree ? tree->Nodes().find(window.NodeKey()) : nullptr;
        if (!node || Global::ObjectTypeOf(node) != otTable)
            return;
        const CTable table(node);
        const CNode cnode(node);
        const CConnection con = table.Connection();
        const ado::ConnectionPtr ado = con.AdoConnection();
        const ado::RecordsetPtr record = window.Recordset();
        if (!ado || !record)
            return;
        const TableName name{nodeCaption(cnode.Catalog()), nodeCaption(cnode.Schema()),
                             table.DbTableName()};
        CascadeCounter counter(con, ado, name.schema);
        counter.count(name, record);
        going = counter.text();
    });
    vb::Err().set(before);
    if (going.isEmpty())
        return true;
    const int answer =
        forms::MsgBox(QStringLiteral("Deleting this record also deletes %1 that depend on it.\n\n"
                                     "Do you want to delete them all?")
                          .arg(going),
                      forms::vbYesNo | forms::vbExclamation | forms::vbDefaultButton2,
                      window.windowTitle() + QStringLiteral(" - Delete record"));
    return answer == forms::vbYes;
}

} // namespace tessary::Relations
