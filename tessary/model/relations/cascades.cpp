#include "tessary/model/relations/relations.h"

#include "platform/ado/adoconstants.h"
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

#include <optional>
#include <vector>

namespace tessary::Relations {

namespace {

// Grandchildren of grandchildren are still counted; deeper chains, and a
// table that cascades to itself, stop there, so that asking stays cheap: the
// question then says that at least the records counted go.
constexpr int MaxDepth = 3;

// A table as the schema rowsets name it.
struct TableName {
    QString catalog, schema, name;
    bool operator==(const TableName &) const = default;
};

// What the engine does to a record that refers to a deleted one.
enum class DeleteRule { Cascade, SetNull, SetDefault };

// A foreign key whose records go or change when the record they refer to is
// deleted.
struct ReferringKey {
    TableName child;
    DeleteRule rule = DeleteRule::Cascade;
    QStringList columns;       // of the child
    QStringList parentColumns; // the ones they refer to
};

QString textOf(const vb::Variant &v) {
    return v.isNull() || v.isEmpty() ? QString() : vb::CStr(v);
}

vb::Variant restriction(const QString &text) {
    return text.isEmpty() ? vb::Variant() : vb::Variant(text);
}

std::optional<DeleteRule> deleteRuleOf(const QString &rule) {
    const QString r = rule.simplified().toUpper();
    if (r == QLatin1String("CASCADE"))
        return DeleteRule::Cascade;
    if (r == QLatin1String("SET NULL"))
        return DeleteRule::SetNull;
    if (r == QLatin1String("SET DEFAULT"))
        return DeleteRule::SetDefault;
    return std::nullopt; // NO ACTION, RESTRICT: the engine refuses the delete
}

// The foreign keys of other tables that refer to this one and delete or
// change their records with it, as the provider reports them. A provider
// that reports no foreign keys at all has none to tell; any other failure
// is raised.
std::vector<ReferringKey> referringKeysTo(const ado::ConnectionPtr &ado, const TableName &table) {
    std::vector<ReferringKey> keys;
    std::vector<QString> names; // of each key: its table and its name
    ado::RecordsetPtr rs;
    try {
        rs = ado->OpenSchema(
            ado::adSchemaForeignKeys,
            vb::Variant::array(
                {restriction(table.catalog), restriction(table.schema), vb::Variant(table.name)}));
    } catch (const vb::VbError &e) {
        if (e.number() != ado::adErrFeatureNotAvailable)
            throw;
        return keys;
    }
    for (; !rs->EOF_(); rs->MoveNext()) {
        auto field = [&](const char *name) {
            return textOf(rs->Fields()->Item(vb::Variant(QString::fromLatin1(name)))->Value());
        };
        const std::optional<DeleteRule> rule = deleteRuleOf(field("DELETE_RULE"));
        if (!rule)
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
            keys.push_back({child, *rule, {}, {}});
            names.push_back(name);
            at = keys.size() - 1;
        }
        keys[at].columns << field("FK_COLUMN_NAME");
        keys[at].parentColumns << field("PK_COLUMN_NAME");
    }
    return keys;
}

// "2 records of OrderLine and 1 record of Shipment"; empty when none.
QString listText(QStringList parts) {
    if (parts.size() < 2)
        return parts.join(QString());
    const QString last = parts.takeLast();
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// How many records of each table go or change with a deleted record, in the
// order first met. A count the engine refuses is raised.
class CascadeCounter {
public:
    CascadeCounter(const CConnection &con, const ado::ConnectionPtr &ado, const QString &schema)
        : m_con(con), m_ado(ado), m_schema(schema) {}

    // Counts the records that refer to the record of that table whose
    // columns hold the values, and the records that refer to those.
    void count(const TableName &table, const ado::RecordsetPtr &record) {
        for (const ReferringKey &key : referringKeysTo(m_ado, table)) {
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
            countLevel(level, key.rule, 1);
        }
    }

    // The question's first sentence; empty when nothing goes or changes.
    QString text() const {
        const QString atLeast = m_cut ? QStringLiteral("at least ") : QString();
        QStringList deleted, emptied, reset;
        for (const Effect &e : m_effects) {
            if (e.deleted > 0)
                deleted << atLeast + records(e.deleted, e.table);
            if (e.emptied > 0)
                emptied << atLeast + records(e.emptied, e.table);
            if (e.reset > 0)
                reset << atLeast + records(e.reset, e.table);
        }
        QStringList changes;
        if (!emptied.isEmpty())
            changes << QStringLiteral("empties the reference of %1").arg(listText(emptied));
        if (!reset.isEmpty())
            changes
                << QStringLiteral("sets the reference of %1 to its default").arg(listText(reset));
        if (deleted.isEmpty() && changes.isEmpty())
            return QString();
        if (deleted.isEmpty())
            return QStringLiteral("Deleting this record %1.").arg(listText(changes));
        QString sentence = QStringLiteral("Deleting this record also deletes %1 that depend on it")
                               .arg(listText(deleted));
        if (!changes.isEmpty())
            sentence += QStringLiteral(", and ") + listText(changes);
        return sentence + QLatin1Char('.');
    }
    // Whether any record of another table goes with it.
    bool deletesOthers() const {
        for (const Effect &e : m_effects)
            if (e.deleted > 0)
                return true;
        return false;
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
    struct Effect {
        TableName table;
        qint64 deleted = 0, emptied = 0, reset = 0;
    };

    static QString aliasOf(int depth) { return QStringLiteral("t%1").arg(depth); }

    QString records(qint64 n, const TableName &table) const {
        // A table in another schema is named with its schema.
        const QString name = table.schema.isEmpty() || table.schema == m_schema
                                 ? table.name
                                 : table.schema + QLatin1Char('.') + table.name;
        return n == 1 ? QStringLiteral("1 record of %1").arg(name)
                      : QStringLiteral("%1 records of %2").arg(n).arg(name);
    }

    QString sqlName(const TableName &t) const {
        QString name;
        if (!t.schema.isEmpty())
            name = m_con.DecorateName(t.schema) + QLatin1Char('.');
        else if (!t.catalog.isEmpty())
            name = m_con.DecorateName(t.catalog) + QLatin1Char('.');
        return name + m_con.DecorateName(t.name);
    }

    // The records of the level, which the rule deletes or changes; of
    // records deleted, those that refer to them in turn.
    void countLevel(const Level &level, DeleteRule rule, int depth) {
        const ado::RecordsetPtr rs = m_ado->Execute(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(level.from, level.where),
            level.values);
        const double n = vb::CDbl(rs->Fields()->Item(vb::Variant(std::int32_t(0)))->Value());
        if (n <= 0)
            return;
        Effect &effect = effectOf(level.table);
        if (rule == DeleteRule::SetNull) {
            effect.emptied += qint64(n);
            return;
        }
        if (rule == DeleteRule::SetDefault) {
            effect.reset += qint64(n);
            return;
        }
        effect.deleted += qint64(n);
        // The records that refer to these: joined to them by the key.
        const std::vector<ReferringKey> keys = referringKeysTo(m_ado, level.table);
        if (depth >= MaxDepth) {
            m_cut = m_cut || !keys.empty();
            return;
        }
        const QString outer = aliasOf(depth);
        const QString inner = aliasOf(depth + 1);
        for (const ReferringKey &key : keys) {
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
            countLevel(next, key.rule, depth + 1);
        }
    }

    Effect &effectOf(const TableName &table) {
        for (Effect &e : m_effects)
            if (e.table == table)
                return e;
        m_effects.push_back({table});
        return m_effects.back();
    }

    const CConnection &m_con;
    ado::ConnectionPtr m_ado;
    QString m_schema; // of the deleted record
    std::vector<Effect> m_effects;
    bool m_cut = false; // records deeper than MaxDepth were not counted
};

QString nodeCaption(const CNode &node) {
    return node.isNothing() ? QString() : node.Caption();
}

} // namespace

bool ConfirmDelete(frmTab &window) {
    QString going;
    bool others = false;
    std::optional<QString> uncounted; // why the records could not be counted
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
        try {
            counter.count(name, record);
        } catch (...) {
            // Not knowing what goes is no reason to delete it unasked.
            vb::takeCurrentException();
            uncounted = vb::Err().Description();
            vb::Err().Clear();
            return;
        }
        going = counter.text();
        others = counter.deletesOthers();
    });
    vb::Err().set(before);
    const QString title = window.windowTitle() + QStringLiteral(" - Delete record");
    const int buttons = forms::vbYesNo | forms::vbExclamation | forms::vbDefaultButton2;
    if (uncounted) {
        return forms::MsgBox(QStringLiteral("Deleting this record may also delete or change "
                                            "records of other tables that refer to it, and they "
                                            "could not be counted:\n\n%1\n\n"
                                            "Do you want to delete it?")
                                 .arg(*uncounted),
                             buttons, title) == forms::vbYes;
    }
    if (going.isEmpty())
        return true;
    const QString question = others ? QStringLiteral("Do you want to delete them all?")
                                    : QStringLiteral("Do you want to delete it?");
    return forms::MsgBox(going + QStringLiteral("\n\n") + question, buttons, title) == forms::vbYes;
}

} // namespace tessary::Relations
