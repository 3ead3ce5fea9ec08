#pragma once

#include "platform/forms/nodes.h"
#include "platform/vb/variant.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace ado {
class Recordset;
}
namespace forms {
class TreeView;
}

namespace tessary {

class CNode;
class CTable;
class CConnection;

// The entry point of the database model: what is selected in the tree
// window, selecting by key path, the wrappers of nodes and connections.
// "Active" always means the tree's selection at the moment of the call.
class CTree {
public:
    // Takes the tree window's tree view, gives it the node images and loads
    // a node's children when a node that was never loaded is expanded.
    explicit CTree(forms::TreeView *tv);
    ~CTree();
    CTree(const CTree &) = delete;
    CTree &operator=(const CTree &) = delete;

    forms::TreeView *tv1() const { return m_tv; }
    forms::Nodes &Nodes() const;

    // A node, or a key, or a key path whose levels are loaded on the way;
    // selects the deepest node found, shows it and runs the node-click
    // handler. Nothing found leaves the selection as it was.
    void SelectNode(const vb::Variant &nod);

    CNode ActiveCNode() const;
    // The object at or above the selection; its Node is empty when there is none.
    CTable ActiveTable() const;
    // The selection's connection (switching its current database to the
    // selected catalog); empty on error.
    CConnection ActiveConnection() const;
    QString ActiveCatalogCaption() const;
    CNode ActiveCatalog() const;
    // The connection node "Z" and the number; raises 35601 when there is none.
    CConnection Connection(int index) const;

    // Opens an object in its table window, or brings its open window to the
    // front: ctb empty takes the selected object; fDontShow leaves a new
    // window hidden (a foreign table asked for by a lookup); rec, when
    // given, is shown instead of the object's data; strFilter filters it.
    void OpenTbl(const CTable &ctb, bool fDontShow = false,
                 const std::shared_ptr<ado::Recordset> &rec = nullptr,
                 const QString &strFilter = QString());
    void OpenTbl();

    QWidget *frmSelectTables() const { return m_frmSelectTables; }
    void setFrmSelectTables(QWidget *picker);

    // The tree window's node-click handler (menus and toolbar), run after a
    // selection by program.
    std::function<void(const forms::NodePtr &)> nodeClick;
    // The main window's status line, for the progress texts of long reads.
    std::function<void(const QString &)> statusLine;

private:
    void loadOnExpand(const forms::NodePtr &node);

    forms::TreeView *m_tv;
    QPointer<QWidget> m_frmSelectTables;
    QString m_keyBeforePicker;
    int m_expandHandler = 0;
};

// The one tree of the process, made when the main window loads.
CTree *gTree();
void setGTree(std::unique_ptr<CTree> tree);

} // namespace tessary
