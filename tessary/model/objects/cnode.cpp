#include "tessary/model/objects/cnode.h"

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
        if (con->DefaultDatabase() != name)
            con->setDefaultDatabase(name);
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
    std::optional<CNode> result;
    vb::resumeNext([&] {
        if (isPlaceholderParent(Node))
            DataBases::RefreshNode(*this);
    });
    // Pre-order walk of the subtree, loading levels that are still placeholders.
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
                result = CNode(n);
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
                    result = CNode(n);
                    return true;
                }
            }
            if (n->Child() && forms::ImageList::isNoImage(n->Child()->Image()))
                vb::resumeNext([&] { DataBases::RefreshNode(CNode(n)); });
            if (n->Child() && walk(n))
                return true;
        }
        return false;
    };
    vb::resumeNext([&] { walk(Node); });
    return result;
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
