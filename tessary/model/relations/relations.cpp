#include "tessary/model/relations/relations.h"

#include "platform/ado/connection.h"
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
#include "tessary/model/relations/relationsreading.h"
#include "tessary/model/tablewindow/frmtab.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"

#include <QAction>

#include <algorithm>
#include <optional>

namespace tessary::Relations {

namespace {

// Relation values are read as into a buffer of 100 characters.
constexpr int EntryBuffer = 100;

QString captionOf(const CNode &node) {
    return node.isNothing() ? QString() : node.Caption();
}

TableNames namesOf(const CTable &table) {
    const CNode node(table.Node);
    return {captionOf(node.Catalog()), captionOf(node.Schema()), table.DbTableName()};
}

// The window's table, its connection and data table, from the tree; nothing
// when the window shows no table of the tree.
struct Place {
    CConnection con;
    com::ObjectPtr dvw;
    TableNames table;
};

std::optional<Place> placeOf(frmTab &window) {
    CTree *tree = gTree();
    const forms::NodePtr node = tree ? tree->Nodes().find(window.NodeKey()) : nullptr;
    if (!node)
        return std::nullopt;
    const CTable table(node);
    // A child window shows a copy of its table's node, filtered: it gets
    // the table's lookups and children too.
    const forms::NodePtr source =
        table.IsCopy() ? tree->Nodes().find(vb::CStr(table.Prop(tsLink))) : node;
    if (!source || Global::ObjectTypeOf(source) != otTable)
        return std::nullopt;
    return Place{table.Connection(), window.dvw1(), namesOf(table)};
}

// The connection the data table reads through; null when it has none.
ado::ConnectionPtr connectionOf(const com::ObjectPtr &dvw) {
    return com::callByName(dvw, u"Connection", com::InvokePropertyGet).objectAs<ado::Connection>();
}

// The relation entries of the connection file's section, up to the first
// missing one or the first illegal one; a lookup's foreign table is found
// among the levels of the tree read already.
std::vector<ReadingPlan::Entry> readEntries(const CConnection &con, const QString &file,
                                            const QString &section) {
    std::vector<ReadingPlan::Entry> entries;
    for (int i = 1;; ++i) {
        QString value;
        vb::resumeNext([&] {
            value = sys::GetPrivateProfileString(section, QLatin1Char('R') + QString::number(i),
                                                 QString(), file, EntryBuffer);
        });
        if (const qsizetype nul = value.indexOf(QChar(0)); nul >= 0)
            value.truncate(nul);
        if (value.isEmpty())
            return entries;
        ReadingPlan::Entry entry{value, RelationEntry::parse(value), std::nullopt};
        if (entry.relation.kind == RelationEntry::Lookup)
            vb::resumeNext([&] {
                if (const std::optional<CTable> foreign = con.Table(entry.relation.otherTable))
                    entry.foreign = namesOf(*foreign);
            });
        const bool illegal = entry.relation.kind == RelationEntry::Illegal;
        entries.push_back(std::move(entry));
        if (illegal)
            return entries;
    }
}

// The dialect's statement that samples a table's records, when it can be
// filled in with the columns and the table alone.
QString sampleTermOf(const CConnection &con) {
    const QString name = QStringLiteral("SV_LookupSample");
    const QString term = con.SqlTerm(name);
    if (term.isEmpty())
        return term;
    const TermStatement trial = fillTerm(term,
                                         {{QStringLiteral("Columns"), QStringLiteral("c")},
                                          {QStringLiteral("Table"), QStringLiteral("t")}},
                                         name, true);
    return trial.sql.isEmpty() ? QString() : term;
}

// Gives a column its lookup, showing the column read to tell the foreign
// table's records apart in place of the key; the foreign table's open
// window, when ordered by one column, shows that column instead.
void setLookup(const CConnection &con, const com::ObjectPtr &column, const QString &table,
               const QString &field, const QString &display) {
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
        let(u"ForeignDisplayFieldName", display.isEmpty() ? field : display);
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

void showEntries(frmTab &window, const Place &place, const RelationsReading &reading) {
    const QString &file = reading.plan().file;
    const QString &section = reading.plan().section;
    const ReadRelations &read = reading.result();
    const std::vector<ReadingPlan::Entry> &entries = reading.plan().entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ReadingPlan::Entry &entry = entries[i];
        const RelationEntry &relation = entry.relation;
        switch (relation.kind) {
        case RelationEntry::ValueDependent:
            vb::resumeNext([&] {
                window.mChildren.push_back({entry.value, packed({entry.value})});
            });
            break;
        case RelationEntry::Child:
            vb::resumeNext([&] {
                window.mChildren.push_back(
                    {entry.value,
                     packed({relation.column, relation.otherTable, relation.otherColumn})});
            });
            break;
        case RelationEntry::Lookup:
            vb::resumeNext([&] {
                setLookup(place.con, ColumnOf(place.dvw, relation.column), relation.otherTable,
                          relation.otherColumn, read.entryDisplays.at(i));
            });
            break;
        case RelationEntry::Illegal:
            vb::resumeNext([&] {
                forms::MsgBox(
                    Global::FormatText(QStringLiteral("Illegal syntax in file {0}: {1}={2}"),
                                       {file, section, entry.value}),
                    forms::vbOKOnly);
            });
            return;
        }
    }
}

// A key of one column of a table that refers to this one gives a child
// relation (this table's column, the child table, the child's column). A
// key of several columns is left out, as a child window filters by one
// column and would show rows of other parents too.
void showChildren(frmTab &window, const ReadRelations &read) {
    for (const ReadRelations::ChildKey &key : read.children) {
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

QString sectionOf(const TableNames &table) {
    return table.catalog + QLatin1Char('.') + table.schema + QLatin1Char('.') + table.name;
}

} // namespace

com::ObjectPtr ColumnOf(const com::ObjectPtr &dvw, const QString &name) {
    const vb::Variant columns = com::callByName(dvw, u"Columns", com::InvokePropertyGet);
    return com::callByName(columns.object(), u"Item", com::InvokePropertyGet, {vb::Variant(name)})
        .object();
}

std::shared_ptr<RelationsReading> Prepare(frmTab &window) {
    std::shared_ptr<RelationsReading> reading;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        const std::optional<Place> place = placeOf(window);
        if (!place)
            return;
        ReadingPlan plan;
        plan.table = place->table;
        vb::resumeNext([&] { plan.keys = connectionOf(place->dvw); });
        plan.lookups = place->con.AdoConnection();
        plan.file = place->con.FileName();
        plan.section = sectionOf(plan.table);
        plan.entries = readEntries(place->con, plan.file, plan.section);
        vb::resumeNext([&] { plan.decorate = place->con.NameDecorator(); });
        vb::resumeNext([&] { plan.sampleTerm = sampleTermOf(place->con); });
        reading = std::make_shared<RelationsReading>(std::move(plan));
    });
    vb::Err().set(before);
    return reading;
}

void Show(frmTab &window, const RelationsReading &reading) {
    if (!reading.complete())
        return;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        const std::optional<Place> place = placeOf(window);
        if (!place)
            return;
        window.mChildren.clear();
        vb::resumeNext([&] { showEntries(window, *place, reading); });
        for (const ReadRelations::KeyColumn &key : reading.result().keys)
            vb::resumeNext([&] {
                const com::ObjectPtr column = ColumnOf(place->dvw, key.column);
                if (key.first)
                    setLookup(place->con, column, key.table, key.field, key.display);
                else
                    setLookup(place->con, column, QString(), QString(), QString());
            });
        showChildren(window, reading.result());
    });
    vb::Err().set(before);
}

void AfterRequery(frmTab &window) {
    const std::shared_ptr<RelationsReading> reading = Prepare(window);
    if (!reading)
        return;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] { reading->read(); });
    vb::Err().set(before);
    Show(window, *reading);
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
