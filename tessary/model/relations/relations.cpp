#include "tessary/model/relations/relations.h"

#include "platform/ado/connection.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/forms/promptservice.h"
#include "platform/sys/profile.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/dialect/sqlterm.h"
#include "tessary/model/general/mainwindowhost.h"
#include "tessary/model/general/outsidehelpers.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/relations/relationentry.h"
#include "tessary/model/tablewindow/frmtab.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"

#include <QAction>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

namespace tessary::Relations {

namespace {

// Relation values are read as into a buffer of 100 characters.
constexpr int EntryBuffer = 100;

QString captionOf(const CNode &node) {
    return node.isNothing() ? QString() : node.Caption();
}

vb::Variant orEmpty(const QString &text) {
    return text.isEmpty() ? vb::Variant() : vb::Variant(text);
}

bool isTextType(int type) {
    switch (type) {
    case ado::adBSTR:
    case ado::adChar:
    case ado::adWChar:
    case ado::adVarChar:
    case ado::adVarWChar:
    case ado::adLongVarChar:
    case ado::adLongVarWChar:
        return true;
    default:
        return false;
    }
}

// The single-column unique indexes of a table: the names of their columns,
// in lower case.
QSet<QString> uniqueColumnsOf(const ado::ConnectionPtr &ado, const CTable &table) {
    const vb::Variant id = table.IdentifierArray(); // catalog, schema, name
    const ado::RecordsetPtr rs = ado->OpenSchema(
        ado::adSchemaIndexes,
        vb::Variant::array({id.at(0), id.at(1), vb::Variant(), vb::Variant(), id.at(2)}));
    QHash<QString, QStringList> columns; // of each unique index
    for (; !rs->EOF_(); rs->MoveNext()) {
        auto field = [&](const char *name) {
            return rs->Fields()->Item(vb::Variant(QString::fromLatin1(name)))->Value();
        };
        if (vb::CBool(field("UNIQUE")))
            columns[vb::CStr(field("INDEX_NAME"))] << vb::CStr(field("COLUMN_NAME")).toLower();
    }
    QSet<QString> unique;
    for (const QStringList &c : std::as_const(columns))
        if (c.size() == 1)
            unique.insert(c.front());
    return unique;
}

// The text columns (in their order) that every record of a table fills in:
// none Null, none empty. One statement reads them, over the first records
// only, so that a large table neither holds the window up nor is read whole.
std::vector<bool> filledColumns(const CConnection &con, const CTable &table,
                                const QStringList &columns) {
    std::vector<bool> filled(std::size_t(columns.size()), true);
    QStringList names;
    for (const QString &c : columns)
        names << con.DecorateName(c);
    const TermStatement sample = con.SqlTermStatement(
        QStringLiteral("SV_LookupSample"),
        {{QStringLiteral("Columns"), names.join(QStringLiteral(", "))},
         {QStringLiteral("Table"), CNode(table.Node).SqlName(QString(), true)}});
    if (sample.sql.isEmpty())
        vb::raiseError(5);
    const ado::RecordsetPtr rs = con.run(sample);
    for (; !rs->EOF_(); rs->MoveNext())
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const vb::Variant v = rs->Fields()->Item(vb::Variant(std::int32_t(i)))->Value();
            if (v.isNull() || v.isEmpty() || vb::CStr(v).isEmpty())
                filled[std::size_t(i)] = false;
        }
    return filled;
}

// The column a lookup shows of the foreign table: one that tells its records
// apart where the key is only a number. A text column with a unique index
// of its own; else the first text column that every record fills in; else
// the key itself. (A text column that some records leave empty would show
// the same blank for each of them.)
QString displayColumnOf(const CConnection &con, const CTable &foreign, const QString &key) {
    QString display = key;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        const ado::ConnectionPtr ado = con.AdoConnection();
        if (!ado)
            return;
        std::vector<std::pair<std::int32_t, QString>> texts; // by position
        const ado::RecordsetPtr rs =
            ado->OpenSchema(ado::adSchemaColumns, foreign.IdentifierArray());
        for (; !rs->EOF_(); rs->MoveNext()) {
            auto field = [&](const char *name) {
                return rs->Fields()->Item(vb::Variant(QString::fromLatin1(name)))->Value();
            };
            const QString name = vb::CStr(field("COLUMN_NAME"));
            if (name.compare(key, Qt::CaseInsensitive) != 0 &&
                isTextType(vb::CInt(field("DATA_TYPE"))))
                texts.emplace_back(vb::CLng(field("ORDINAL_POSITION")), name);
        }
        std::sort(texts.begin(), texts.end());
        QSet<QString> unique;
        vb::resumeNext([&] { unique = uniqueColumnsOf(ado, foreign); });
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
        std::vector<bool> filled;
        if (!vb::resumeNext([&] { filled = filledColumns(con, foreign, candidates); }))
            return;
        for (qsizetype i = 0; i < candidates.size(); ++i)
            if (filled[std::size_t(i)]) {
                display = candidates[i];
                return;
            }
    });
    vb::Err().set(before);
    return display;
}

// Gives a column its lookup, showing a column that tells the foreign
// table's records apart in place of the key; the foreign table's open
// window, when ordered by one column, shows that column instead.
void setLookup(const CConnection &con, const com::ObjectPtr &column, const QString &table,
               const QString &field) {
    auto let = [&](const char16_t *property, const QString &value) {
        com::callByName(column, property, com::InvokePropertyPut, {vb::Variant(value)});
    };
    let(u"ForeignFormName", table);
    let(u"ForeignDvwName", table.isEmpty() ? QString() : QStringLiteral("dvw1"));
    let(u"ForeignFieldName", field);
    let(u"ForeignDisplayFieldName", field);
    if (table.isEmpty())
        return;
    vb::resumeNext([&] {
        const std::optional<CTable> foreign = con.Table(table);
        if (!foreign)
            return;
        let(u"ForeignDisplayFieldName", displayColumnOf(con, *foreign, field));
        frmTab *window = FindTabForm(foreign->Node);
        if (!window)
            return;
        const QString order =
            vb::CStr(com::callByName(window->dvw1(), u"OrderBy", com::InvokePropertyGet));
        if (!order.isEmpty() && !order.contains(QLatin1Char(',')))
            let(u"ForeignDisplayFieldName", order);
    });
}

QString packed(std::initializer_list<QString> parts) {
    std::vector<vb::Variant> list;
    for (const QString &p : parts)
        list.push_back(vb::Variant(p));
    vb::Variant array = vb::Variant::array(list);
    return Global::ValueUtility().JoinArray(array);
}

void readEntries(frmTab &window, const CConnection &con, const com::ObjectPtr &dvw,
                 const QString &file, const QString &section) {
    for (int i = 1;; ++i) {
        QString value;
        vb::resumeNext([&] {
            value = sys::GetPrivateProfileString(section, QLatin1Char('R') + QString::number(i),
                                                 QString(), file, EntryBuffer);
        });
        if (const qsizetype nul = value.indexOf(QChar(0)); nul >= 0)
            value.truncate(nul);
        if (value.isEmpty())
            return;
        const RelationEntry entry = RelationEntry::parse(value);
        switch (entry.kind) {
        case RelationEntry::ValueDependent:
            vb::resumeNext([&] { window.mChildren.push_back({value, packed({value})}); });
            break;
        case RelationEntry::Child:
            vb::resumeNext([&] {
                window.mChildren.push_back(
                    {value, packed({entry.column, entry.otherTable, entry.otherColumn})});
            });
            break;
        case RelationEntry::Lookup:
            vb::resumeNext([&] {
                setLookup(con, ColumnOf(dvw, entry.column), entry.otherTable, entry.otherColumn);
            });
            break;
        case RelationEntry::Illegal:
            vb::resumeNext([&] {
                forms::MsgBox(
                    Global::FormatText(QStringLiteral("Illegal syntax in file {0}: {1}={2}"),
                                       {file, section, value}),
                    forms::vbOKOnly);
            });
            return;
        }
    }
}

// The connection the data table reads through; null when it has none.
ado::ConnectionPtr connectionOf(const com::ObjectPtr &dvw) {
    return com::callByName(dvw, u"Connection", com::InvokePropertyGet).objectAs<ado::Connection>();
}

// The engine's foreign keys that match the restrictions (primary key's
// catalog, schema and table, then the foreign key's), read through the data
// table's connection; null when it has none.
ado::RecordsetPtr foreignKeys(const com::ObjectPtr &dvw, std::vector<vb::Variant> restrictions) {
    const auto ado = connectionOf(dvw);
    return ado ? ado->OpenSchema(ado::adSchemaForeignKeys,
                                 vb::Variant::array(std::move(restrictions)))
               : nullptr;
}

void readForeignKeys(const CConnection &con, const com::ObjectPtr &dvw, const QString &catalog,
                     const QString &schema, const QString &table) {
    const ado::RecordsetPtr rs =
        foreignKeys(dvw, {orEmpty(catalog), orEmpty(schema), vb::Variant(), orEmpty(catalog),
                          orEmpty(schema), vb::Variant(table)});
    if (!rs)
        return;
    for (; !rs->EOF_(); rs->MoveNext()) {
        vb::resumeNext([&] {
            auto field = [&](const char *name) {
                return rs->Fields()->Item(vb::Variant(QString::fromLatin1(name)))->Value();
            };
            const com::ObjectPtr column = ColumnOf(dvw, vb::CStr(field("FK_COLUMN_NAME")));
            if (vb::CLng(field("ORDINAL")) == 1)
                setLookup(con, column, vb::CStr(field("PK_TABLE_NAME")),
                          vb::CStr(field("PK_COLUMN_NAME")));
            else
                setLookup(con, column, QString(), QString());
        });
    }
}

// The tables whose foreign keys refer to this one become its children: a
// key of one column gives the child relation (this table's column, the
// child table, the child's column). A key of several columns is left out,
// as a child window filters by one column and would show rows of other
// parents too. A child in another schema is named with its schema.
void readReferencingTables(frmTab &window, const com::ObjectPtr &dvw, const QString &catalog,
                           const QString &schema, const QString &table) {
    const ado::RecordsetPtr rs =
        foreignKeys(dvw, {orEmpty(catalog), orEmpty(schema), vb::Variant(table)});
    if (!rs)
        return;
    struct Key {
        QString column, child, childColumn;
        int columns = 0;
    };
    std::vector<std::pair<QString, Key>> keys; // by the key's name, in rowset order
    for (; !rs->EOF_(); rs->MoveNext()) {
        vb::resumeNext([&] {
            auto field = [&](const char *name) {
                const vb::Variant v =
                    rs->Fields()->Item(vb::Variant(QString::fromLatin1(name)))->Value();
                return v.isNull() ? QString() : vb::CStr(v);
            };
            QString child = field("FK_TABLE_NAME");
            const QString childSchema = field("FK_TABLE_SCHEMA");
            if (!childSchema.isEmpty() && childSchema != schema)
                child = childSchema + QLatin1Char('.') + child;
            // A later column of a key without a name belongs to the key
            // read last for that child.
            const QString keyName = field("FK_NAME");
            const QString name = child + QChar(0) + keyName;
            const bool laterColumn =
                vb::CLng(rs->Fields()->Item(vb::Variant(QStringLiteral("ORDINAL")))->Value()) > 1;
            std::size_t at = keys.size();
            for (std::size_t i = keys.size(); i-- > 0;)
                if (keys[i].first == name) {
                    at = i;
                    break;
                }
            if (at == keys.size() || (keyName.isEmpty() && !laterColumn)) {
                keys.push_back({name, {field("PK_COLUMN_NAME"), child, field("FK_COLUMN_NAME")}});
                at = keys.size() - 1;
            }
            ++keys[at].second.columns;
        });
    }
    for (const auto &[name, key] : keys) {
        if (key.columns != 1 || key.column.isEmpty())
            continue;
        const QString caption =
            key.column + QStringLiteral("-<") + key.child + QLatin1Char('.') + key.childColumn;
        // A relation the connection file names already is listed once.
        const bool listed =
            std::any_of(window.mChildren.begin(), window.mChildren.end(),
                        [&](const ChildRelation &c) { return c.Caption == caption; });
        if (!listed)
            vb::resumeNext([&] {
                window.mChildren.push_back(
                    {caption, packed({key.column, key.child, key.childColumn})});
            });
    }
}

} // namespace

com::ObjectPtr ColumnOf(const com::ObjectPtr &dvw, const QString &name) {
    const vb::Variant columns = com::callByName(dvw, u"Columns", com::InvokePropertyGet);
    return com::callByName(columns.object(), u"Item", com::InvokePropertyGet, {vb::Variant(name)})
        .object();
}

void AfterRequery(frmTab &window) {
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        CTree *tree = gTree();
        const forms::NodePtr node = tree ? tree->Nodes().find(window.NodeKey()) : nullptr;
        if (!node)
            return;
        const CTable table(node);
        const CNode cnode(node);
        const QString catalog = captionOf(cnode.Catalog());
        const QString schema = captionOf(cnode.Schema());
        const QString name = table.DbTableName();
        // A child window shows a copy of its table's node, filtered: it gets
        // the table's lookups and children too.
        const forms::NodePtr source =
            table.IsCopy() ? tree->Nodes().find(vb::CStr(table.Prop(tsLink))) : node;
        if (!source || Global::ObjectTypeOf(source) != otTable)
            return;
        const CConnection con = table.Connection();
        const com::ObjectPtr dvw = window.dvw1();
        window.mChildren.clear();
        const QString section = catalog + QLatin1Char('.') + schema + QLatin1Char('.') + name;
        readEntries(window, con, dvw, con.FileName(), section);
        vb::resumeNext([&] { readForeignKeys(con, dvw, catalog, schema, name); });
        vb::resumeNext([&] { readReferencingTables(window, dvw, catalog, schema, name); });
    });
    vb::Err().set(before);
}

void MakeChildrenMenu(const std::vector<ChildRelation> &children) {
    MainWindowHost *host = gMainWindow();
    if (!host)
        return;
    vb::resumeNext([&] {
        for (int i = 0;; ++i) {
            QAction *item = host->menuItem(QStringLiteral("mnuChild(%1)").arg(i));
            if (!item)
                break;
            // A blank item follows nothing; it is shown grey, so that an
            // empty list does not look like an item to click.
            item->setText(QStringLiteral(" "));
            item->setEnabled(false);
        }
    });
    for (std::size_t i = 0; i < children.size(); ++i)
        vb::resumeNext([&] {
            QAction *item = host->loadMenuItem(QStringLiteral("mnuChild"), int(i));
            if (!item)
                return;
            item->setText(children[i].Caption);
            item->setData(children[i].Tag);
            item->setEnabled(true);
            item->setVisible(true);
        });
}

} // namespace tessary::Relations
