#include "tessary/model/objects/cnode.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/error.h"
#include "platform/forms/nodes.h"
#include "platform/forms/treeview.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/general/mainwindowhost.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/schema/catalogread.h"
#include "tessary/model/schema/databases.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"

#include <QSet>

#include <functional>
#include <memory>

namespace tessary {

namespace {
const QString UnsyncedMark = QStringLiteral(" #");

bool isPlaceholderParent(const forms::NodePtr &node) {
    const forms::NodePtr child = node->Child();
    return !child || forms::ImageList::isNoImage(child->Image());
}
} // namespace

QString CNode::Caption() const {
    QString text;
    vb::resumeNext([&] { text = Node->Text(); });
    if (text.endsWith(UnsyncedMark))
        text.chop(UnsyncedMark.size());
    return text;
}

void CNode::setCaption(const QString &text) {
    vb::resumeNext([&] { Node->setText(m_unsynced ? text + UnsyncedMark : text); });
}

void CNode::setUnsynced(bool unsynced) {
    const QString caption = Caption();
    m_unsynced = unsynced;
    setCaption(caption);
}

CConnection CNode::ConnectionNode() const {
    return CConnection(Global::FindNodeOfType(Node, ntConnection));
}

CConnection CNode::Connection() const {
    CConnection connection(Global::FindNodeOfType(Node, ntConnection));
    CTree *tree = gTree();
    if (tree && tree->frmSelectTables())
        return connection;
    const CNode catalog = Catalog();
    if (catalog.isNothing())
        return connection;
    const ado::ConnectionPtr con = connection.AdoConnection();
    if (!con)
        return connection;
    if (con->runsInBackground())
        ado::raiseAdoError(ado::adErrStillExecuting, CConnection::BusyText(connection.Caption()));
    // A connection lost with its server has no database to switch to: it is
    // made again first, where the user is asked.
    if (con->IsLost())
        return connection;
    const QString name = catalog.Caption();
    try {
        // Chosen without waiting for the server: the next call that reaches
        // the engine (a job's, for the work the caller starts) switches
        // first, and fails with the same words when the database is gone.
        con->useDatabase(name);
    } catch (const vb::VbError &e) {
        vb::ErrInfo info = e.info();
        info.description = QStringLiteral("Cannot switch to Database \"") + name +
                           QStringLiteral("\".\r\n") + e.description();
        throw vb::VbError(info);
    }
    return connection;
}

int CNode::typ() const {
    return Global::NodeTypeOf(Node);
}

QString CNode::Kind() const {
    QString kind;
    vb::resumeNext([&] { kind = vb::CStr(Global::GetNodeTag(Node, tsKind)); });
    return kind;
}

CNode CNode::Parent() const {
    forms::NodePtr parent;
    vb::resumeNext([&] { parent = Node->Parent(); });
    return CNode(parent);
}

void CNode::DeleteChildren() const {
    if (!Node)
        return;
    CTree *tree = gTree();
    // A folder's objects that no code has reached yet are rows without
    // nodes; they go together, without being made one by one.
    vb::resumeNext([&] { tree->Nodes().removeRows(Node); });
    forms::NodePtr child;
    vb::resumeNext([&] { child = Node->Child(); });
    while (child) {
        forms::NodePtr next;
        vb::resumeNext([&] { next = child->Next(); });
        // Each child is a step of its own: one that cannot be removed stays.
        vb::resumeNext([&] {
            const int type = Global::NodeTypeOf(child);
            if (type == ntFolder && child->Key().endsWith(TempCommandsName))
                return; // the temporary commands stay over a reload
            if (type > ntSchema || type == ntUnknown) {
                tree->Nodes().Remove(vb::Variant(child->Key()));
                return;
            }
            CNode(child).DeleteChildren();
            if (child->Children() == 0)
                tree->Nodes().Remove(vb::Variant(child->Key()));
        });
        child = next;
    }
    vb::Err().Clear();
}

CNode CNode::Catalog(bool fAlwaysANode) const {
    forms::NodePtr n = Global::FindNodeOfType(Node, ntCatalog);
    if (!n && fAlwaysANode) {
        n = Global::FindNodeOfType(Node, ntConnection);
        if (!n)
            n = Global::FindNodeOfType(Node, ntRoot);
    }
    return CNode(n);
}

CNode CNode::Schema() const {
    return CNode(Global::FindNodeOfType(Node, ntSchema));
}

QString CNode::DefaultSchemaName() const {
    QString name;
    vb::resumeNext([&] {
        const ado::ConnectionPtr con =
            CConnection(Global::FindNodeOfType(Node, ntConnection)).AdoConnection();
        if (con)
            name = vb::CStr(con->Properties()->Item(QStringLiteral("User Name"))->Value());
    });
    return name;
}

std::optional<CNode> CNode::FindSchema(const QString &strSchema) const {
    std::optional<CNode> result;
    vb::resumeNext([&] {
        const QString name = strSchema.isEmpty() ? DefaultSchemaName() : strSchema;
        if (name.isEmpty()) {
            CNode c = Catalog(false);
            result = c.isNothing() ? CNode(Global::FindNodeOfType(Node, ntConnection)) : c;
            return;
        }
        forms::NodePtr start;
        if (typ() < ntSchema) {
            start = Node;
            while (start && Global::NodeTypeOf(start) != ntSchema && start->Child())
                start = start->Child();
            if (Global::NodeTypeOf(start) != ntSchema)
                return;
        } else {
            start = Schema().Node;
        }
        if (!start)
            return;
        for (forms::NodePtr s = start->FirstSibling(); s; s = s->Next())
            if (s->Text() == name) {
                result = CNode(s);
                return;
            }
    });
    return result;
}

namespace {

// What a walk does at a level not read yet: reads it at once (waiting for
// the engine), stops there so that it is read as a job first, or passes
// over it.
enum class UnreadLevel { ReadNow, Stop, Pass };

// What a walk below a node found: the object, or the level not read yet
// where it stopped (Stop), or neither.
struct Lookup {
    std::optional<CNode> found;
    forms::NodePtr unread;
};

bool hasPlaceholderChild(const forms::NodePtr &node) {
    bool placeholder = false;
    vb::resumeNext([&] {
        const forms::NodePtr child = node->Child();
        placeholder = child && forms::ImageList::isNoImage(child->Image());
    });
    vb::Err().Clear();
    return placeholder;
}

// Pre-order walk of the subtree below `from`: every way of looking up takes
// the same path, so that each finds the same object; only what is done at a
// level not read yet differs. Levels in `passed` were tried and could not be
// read: they are passed over.
Lookup walkFor(const CNode &from, const QString &strObject, int eType, UnreadLevel unread,
               const QSet<QString> &passed = {}) {
    Lookup out;
    const auto stopsAt = [&](const forms::NodePtr &n) {
        if (unread != UnreadLevel::Stop || passed.contains(n->Key()))
            return false;
        out.unread = n;
        return true;
    };
    // A lookup reads the levels it passes, but it is nobody opening them:
    // its fills leave the selection where it is. A fill that selects its
    // Tables folder would switch the connection to that folder's database,
    // and on a server that lists its other databases the walk passes those
    // before the one it looks for.
    CatalogReading lookup;
    if (const CatalogReading *reading = CatalogReading::current())
        lookup = *reading;
    lookup.setMaySelect(false);
    const CatalogReading::Scope scope(&lookup);
    if (unread == UnreadLevel::ReadNow)
        vb::resumeNext([&] {
            if (isPlaceholderParent(from.Node))
                DataBases::RefreshNode(from);
        });
    else if (hasPlaceholderChild(from.Node) && stopsAt(from.Node))
        return out;
    std::function<bool(const forms::NodePtr &)> walk = [&](const forms::NodePtr &parent) {
        // A table of a folder is found by its key first: the folder's other
        // tables need not be made into nodes to be passed over.
        if (eType == otTable && Global::NodeTypeOf(parent) == ntFolder && gTree()) {
            const forms::NodePtr n =
                gTree()->Nodes().find(parent->Key() + KeySeparator + strObject);
            QString dbName;
            if (n)
                vb::resumeNext([&] { dbName = vb::CStr(Global::GetNodeTag(n, tsDbName)); });
            if (n && Global::ObjectTypeOf(n) == otTable && !Global::IsNodeCopy(n) &&
                dbName == strObject) {
                out.found = CNode(n);
                return true;
            }
        }
        // A table row not made into a node yet is what is looked for only
        // by its name: its database name is its text.
        const auto mayMatch = [&](const QString &text) { return text == strObject; };
        for (const forms::NodePtr &n : parent->childrenWhere(mayMatch)) {
            if (forms::ImageList::isNoImage(n->Image()))
                continue; // a placeholder
            if (Global::ObjectTypeOf(n) == eType) {
                const bool copy = Global::IsNodeCopy(n);
                QString dbName;
                vb::resumeNext([&] { dbName = vb::CStr(Global::GetNodeTag(n, tsDbName)); });
                if ((eType == otNone && n->Text() == strObject) || (!copy && dbName == strObject)) {
                    out.found = CNode(n);
                    return true;
                }
            }
            if (n->Child() && forms::ImageList::isNoImage(n->Child()->Image())) {
                if (unread == UnreadLevel::ReadNow)
                    vb::resumeNext([&] { DataBases::RefreshNode(CNode(n)); });
                else if (stopsAt(n))
                    return true;
            }
            if (n->Child() && walk(n))
                return true;
        }
        return false;
    };
    vb::resumeNext([&] { walk(from.Node); });
    return out;
}

// The package body's key path, each level not read yet on the way read as
// a job first; then `then`, with true when a read the user stopped (Escape
// in the tree) ended the walk.
void readKeyPathThen(const QString &key, std::shared_ptr<QSet<QString>> passed,
                     std::function<void(bool stopped)> then) {
    CTree *tree = gTree();
    if (!tree) {
        then(false);
        return;
    }
    const QStringList parts = key.split(KeySeparator);
    QString running;
    for (int i = 0; i + 1 < parts.size(); ++i) {
        running += (i ? QString(KeySeparator) : QString()) + parts[i];
        const forms::NodePtr node = tree->Nodes().find(running);
        if (!node)
            break;
        if (!hasPlaceholderChild(node) || passed->contains(running))
            continue;
        passed->insert(running);
        DataBases::ReadNode(
            CNode(node),
            [key, passed, then](bool read) {
                const bool stopped = !read && vb::Err().Number() == ado::adErrOperationCancelled;
                vb::Err().Clear();
                if (stopped) {
                    then(true);
                    return;
                }
                readKeyPathThen(key, passed, then);
            },
            DataBases::ReadFor::Lookup);
        return;
    }
    then(false);
}

// The deepest node of a key path that the tree shows.
forms::NodePtr deepestShown(const QString &key) {
    CTree *tree = gTree();
    forms::NodePtr deepest;
    const QStringList parts = key.split(KeySeparator);
    QString running;
    for (int i = 0; tree && i < parts.size(); ++i) {
        running += (i ? QString(KeySeparator) : QString()) + parts[i];
        const forms::NodePtr node = tree->Nodes().find(running);
        if (!node)
            break;
        deepest = node;
    }
    return deepest;
}

} // namespace

std::optional<CNode> CNode::FindObject(const QString &strObject, int eType) const {
    if (eType == otPackage)
        eType = otPackageContainer;
    if (eType == otPackageBody) {
        CTree *tree = gTree();
        const CNode schema = Schema();
        if (!tree || schema.isNothing())
            return std::nullopt;
        const QChar s = KeySeparator;
        tree->SelectNode(schema.Node->Key() + s + QStringLiteral("Packages") + s + strObject + s +
                         QStringLiteral("Package Body"));
        return tree->ActiveCNode();
    }
    if (!Node)
        return std::nullopt;
    return walkFor(*this, strObject, eType, UnreadLevel::ReadNow).found;
}

std::optional<CNode> CNode::FindShownObject(const QString &strObject, int eType) const {
    if (eType == otPackage)
        eType = otPackageContainer;
    if (!Node || eType == otPackageBody)
        return std::nullopt;
    return walkFor(*this, strObject, eType, UnreadLevel::Pass).found;
}

void CNode::FindObjectThen(const QString &strObject, int eType,
                           std::function<void(std::optional<CNode>)> then) const {
    if (eType == otPackage)
        eType = otPackageContainer;
    CTree *tree = gTree();
    // A node the tree no longer holds (its level was made anew) has nothing
    // below it to look in.
    QString fromKey;
    CNode schema;
    vb::resumeNext([&] {
        if (!Node || !tree)
            return;
        fromKey = Node->Key();
        if (eType == otPackageBody)
            schema = Schema();
    });
    vb::Err().Clear();
    if (fromKey.isEmpty()) {
        then(std::nullopt);
        return;
    }
    const auto passed = std::make_shared<QSet<QString>>();
    if (eType == otPackageBody) {
        QString schemaKey;
        vb::resumeNext([&] {
            if (!schema.isNothing())
                schemaKey = schema.Node->Key();
        });
        vb::Err().Clear();
        if (schemaKey.isEmpty()) {
            then(std::nullopt);
            return;
        }
        const QChar s = KeySeparator;
        const QString key = schemaKey + s + QStringLiteral("Packages") + s + strObject + s +
                            QStringLiteral("Package Body");
        readKeyPathThen(key, passed, [key, then](bool stopped) {
            CTree *tree = gTree();
            const forms::NodePtr node = stopped ? nullptr : deepestShown(key);
            if (!tree || !node) {
                then(std::nullopt);
                return;
            }
            // Every level of the path that could be read is: the deepest
            // node there is gets selected, and nothing more is read (a level
            // that could not be read is not waited for).
            vb::resumeNext([&] { tree->SelectNode(vb::Variant(node)); });
            vb::Err().Clear();
            then(tree->ActiveCNode());
        });
        return;
    }
    // Each level not read yet on the way is read as a job of the connection,
    // and the walk starts again from the top once it has been: the path
    // taken and the object found are those of FindObject. A level is tried
    // once: one that could not be read is passed over, as FindObject passes
    // one. A read the user stopped (Escape in the tree) ends the lookup
    // there, with nothing found.
    const auto step = std::make_shared<std::function<void()>>();
    *step = [fromKey, strObject, eType, then, passed,
             weak = std::weak_ptr<std::function<void()>>(step)] {
        CTree *tree = gTree();
        const forms::NodePtr from = tree ? tree->Nodes().find(fromKey) : nullptr;
        if (!from) {
            then(std::nullopt);
            return;
        }
        const Lookup lookup = walkFor(CNode(from), strObject, eType, UnreadLevel::Stop, *passed);
        if (!lookup.unread) {
            then(lookup.found);
            return;
        }
        passed->insert(lookup.unread->Key());
        DataBases::ReadNode(
            CNode(lookup.unread),
            [next = weak.lock(), then](bool read) {
                const bool stopped = !read && vb::Err().Number() == ado::adErrOperationCancelled;
                vb::Err().Clear();
                if (stopped) {
                    then(std::nullopt);
                    return;
                }
                (*next)();
            },
            DataBases::ReadFor::Lookup);
    };
    (*step)();
}

CNode CNode::TableType() const {
    return CNode(Global::FindNodeOfType(Node, ntFolder));
}

CTable CNode::Table() const {
    return CTable(Global::FindNodeOfType(Node, ntObject));
}

void CNode::setBold(bool fBold) const {
    vb::resumeNext([&] { Node->setBold(fBold); });
}

QString CNode::SqlName(const QString &strPostfix, bool fFull) const {
    QString name;
    vb::resumeNext([&] {
        const CConnection con(Global::FindNodeOfType(Node, ntConnection));
        switch (typ()) {
        case ntCatalog: {
            const QString caption = Caption();
            CTree *tree = gTree();
            if (fFull || !tree || caption != tree->ActiveCatalogCaption())
                name = con.DecorateName(caption);
            break;
        }
        case ntSchema: {
            const QString caption = Caption();
            name = Catalog().SqlName(QStringLiteral("."), fFull);
            if (fFull || caption != DefaultSchemaName())
                name += con.DecorateName(caption);
            break;
        }
        case ntObject: {
            const CNode schema = Schema();
            if (!schema.isNothing())
                name = schema.SqlName(QStringLiteral("."), fFull);
            else if (fFull)
                name = Catalog().SqlName(QStringLiteral("."), fFull);
            name += con.DecorateName(vb::CStr(Global::GetNodeTag(Node, tsDbName)));
            break;
        }
        default:
            break;
        }
    });
    if (!name.isEmpty())
        name += strPostfix;
    return name;
}

int CNode::Icon() const {
    switch (typ()) {
    case ntRoot:
        return imgRoot;
    case ntConnection:
        return imgConnection;
    case ntCatalog:
    case ntSchema:
    case ntFolder:
        return imgFolderClosed;
    case ntObject:
        break;
    default:
        return imgNone;
    }
    const int objectType = Global::ObjectTypeOf(Node);
    if (!Global::HasScriptImages(objectType))
        return Global::ObjectImage(objectType);
    const CTable table(Node);
    if (!table.HasScriptFile())
        return Global::ObjectImage(objectType);
    return Global::ObjectImage(objectType, (table.IsScriptFileLocked() ? 1 : 0) +
                                               (table.IsScriptFileUnsynced() ? 2 : 0));
}

void CNode::OpenNode() const {
    vb::resumeNext([&] {
        switch (typ()) {
        case ntObject:
            Table().OpenNode();
            break;
        case ntRoot:
            Node->setExpanded(true);
            if (MainWindowHost *host = gMainWindow())
                host->OpenJet(QString(), 0, false);
            break;
        default:
            break;
        }
    });
}

namespace Global {
CNode GetCNode(const QString &key) {
    CTree *tree = gTree();
    return CNode(tree ? tree->Nodes().find(key) : nullptr);
}
} // namespace Global

} // namespace tessary
