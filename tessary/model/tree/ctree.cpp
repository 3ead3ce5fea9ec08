#include "tessary/model/tree/ctree.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/error.h"
#include "platform/forms/imagelist.h"
#include "platform/forms/treeview.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/schema/databases.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/model/tree/treeimages.h"

#include <QTimer>

namespace tessary {

namespace {
std::unique_ptr<CTree> &treeSlot() {
    static std::unique_ptr<CTree> tree;
    return tree;
}
} // namespace

CTree *gTree() {
    return treeSlot().get();
}

void setGTree(std::unique_ptr<CTree> tree) {
    treeSlot() = std::move(tree);
}

CTree::CTree(forms::TreeView *tv) : m_tv(tv) {
    if (!m_tv)
        return;
    if (!m_tv->ImageList())
        m_tv->setImageList(CreateTreeImageList());
    m_expandHandler = m_tv->Expand.connect([this](forms::NodePtr &node) { loadOnExpand(node); });
}

CTree::~CTree() {
    if (m_tv && m_expandHandler)
        m_tv->Expand.disconnect(m_expandHandler);
}

forms::Nodes &CTree::Nodes() const {
    return m_tv->Nodes();
}

void CTree::loadOnExpand(const forms::NodePtr &node) {
    // A first child without an image is the placeholder of a level not read yet.
    bool placeholder = false;
    vb::resumeNext([&] {
        const forms::NodePtr child = node->Child();
        placeholder = child && forms::ImageList::isNoImage(child->Image());
    });
    if (!placeholder)
        return;
    // Its level stays unread when it cannot be read now; the node closes
    // again, so that a later expand reads it.
    const auto closeAgain = [this, node] {
        QTimer::singleShot(0, m_tv, [node] { vb::resumeNext([&] { node->setExpanded(false); }); });
        vb::Err().Clear();
    };
    if (!DataBases::Reading(CNode(node)) && CNode(node).ConnectionNode().BusyWithStatement()) {
        closeAgain();
        return;
    }
    // Read as a job of the connection while the tree stays live; the branch
    // says that it reads, and Escape in the tree stops it.
    DataBases::ReadNode(
        CNode(node), [key = node->Key(), view = QPointer<forms::TreeView>(m_tv)](bool read) {
            CTree *tree = gTree();
            if (read || !view || !tree || tree->tv1() != view)
                return;
            const QString why = vb::Err().Description();
            const std::int32_t number = vb::Err().Number();
            vb::Err().Clear();
            if (const forms::NodePtr again = tree->Nodes().find(key))
                QTimer::singleShot(0, view, [again] {
                    vb::resumeNext([&] { again->setExpanded(false); });
                    vb::Err().Clear();
                });
            // What stopped it, where it was more than the user's own cancel: a
            // server that does not answer says so.
            if (number != 0 && !why.isEmpty() &&
                why != ado::adoErrorText(ado::adErrOperationCancelled) && tree->statusLine)
                tree->statusLine(why);
        });
}

void CTree::SelectNode(const vb::Variant &nod) {
    forms::NodePtr node = nod.isObject() ? nod.objectAs<forms::Node>() : nullptr;
    if (!nod.isObject()) {
        const QString key = vb::CStr(nod);
        node = Nodes().find(key);
        if (!node) {
            const QStringList parts = key.split(KeySeparator);
            QString running;
            for (int i = 0; i < parts.size(); ++i) {
                running += (i ? QString(KeySeparator) : QString()) + parts[i];
                forms::NodePtr found = Nodes().find(running);
                if (!found)
                    break;
                node = found;
                // The levels on the way are read at once: the caller
                // wants the node the path names now.
                vb::resumeNext([&] {
                    const forms::NodePtr child = node->Child();
                    if (child && forms::ImageList::isNoImage(child->Image()) &&
                        !DataBases::Reading(CNode(node)))
                        DataBases::RefreshNode(CNode(node));
                    node->setExpanded(true);
                });
            }
        }
    }
    if (!node)
        return;
    vb::resumeNext([&] { node->EnsureVisible(); });
    vb::resumeNext([&] { m_tv->setSelectedItem(node); });
    if (nodeClick)
        vb::resumeNext([&] { nodeClick(node); });
}

CNode CTree::ActiveCNode() const {
    forms::NodePtr node;
    vb::resumeNext([&] { node = m_tv->SelectedItem(); });
    return CNode(node);
}

CTable CTree::ActiveTable() const {
    return CTable(Global::FindNodeOfType(ActiveCNode().Node, ntObject));
}

CConnection CTree::ActiveConnection() const {
    CConnection c;
    vb::resumeNext([&] { c = ActiveCNode().Connection(); });
    return c;
}

QString CTree::ActiveCatalogCaption() const {
    QString caption;
    vb::resumeNext([&] {
        const ado::ConnectionPtr con = ActiveConnection().AdoConnection();
        if (con)
            caption = con->DefaultDatabase();
    });
    return caption;
}

CNode CTree::ActiveCatalog() const {
    CNode found;
    vb::resumeNext([&] {
        const CConnection con = ActiveConnection();
        if (!con.Node)
            return;
        // Among the levels shown: the catalogs are the connection's first
        // level, read when it was connected.
        if (auto n = CNode(con.Node).FindShownObject(ActiveCatalogCaption(), otNone))
            found = *n;
    });
    return found;
}

CConnection CTree::Connection(int index) const {
    const QString key = QLatin1Char('Z') + QString::number(index);
    forms::NodePtr node = Nodes().find(key);
    if (!node)
        vb::raiseError(35601); // element not found, as the tree view reports it
    return CConnection(node);
}

void CTree::setFrmSelectTables(QWidget *picker) {
    if (picker) {
        m_frmSelectTables = picker;
        vb::resumeNext([&] { m_keyBeforePicker = ActiveCNode().Node->Key(); });
        return;
    }
    m_frmSelectTables = nullptr;
    if (!m_keyBeforePicker.isEmpty())
        SelectNode(m_keyBeforePicker);
    ActiveConnection(); // back to the catalog of the node selected before
}

} // namespace tessary
