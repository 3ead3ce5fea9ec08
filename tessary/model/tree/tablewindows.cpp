#include "tessary/model/tree/tablewindows.h"

#include "platform/forms/nodes.h"
#include "platform/forms/treeview.h"
#include "platform/vb/err.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"

namespace tessary {

TableWindow::~TableWindow() {
    TableWindows::remove(this);
}

namespace TableWindows {
namespace {
std::vector<TableWindow *> &windows() {
    static std::vector<TableWindow *> list;
    return list;
}
} // namespace

void add(TableWindow *window) {
    if (std::find(windows().begin(), windows().end(), window) == windows().end())
        windows().push_back(window);
}

void remove(TableWindow *window) {
    std::erase(windows(), window);
}

std::vector<TableWindow *> loaded() {
    return windows();
}
} // namespace TableWindows

namespace Global {

TableWindow *FindTableForm(const QString &nodeKey) {
    for (TableWindow *w : TableWindows::loaded())
        if (w->NodeKey() == nodeKey)
            return w;
    return nullptr;
}

TableWindow *FindTableForm(const forms::NodePtr &node) {
    QString key;
    if (!node || !vb::resumeNext([&] { key = node->Key(); }))
        return nullptr;
    return FindTableForm(key);
}

forms::NodePtr FindFormNode(const TableWindow *window) {
    CTree *tree = gTree();
    if (!window || !tree)
        return nullptr;
    const QString key = window->NodeKey();
    if (forms::NodePtr n = tree->Nodes().find(key))
        return n;
    for (qsizetype at = key.lastIndexOf(KeySeparator); at > 0;
         at = key.lastIndexOf(KeySeparator, at - 1)) {
        forms::NodePtr parent = tree->Nodes().find(key.left(at));
        if (parent && vb::resumeNext([&] { parent->setExpanded(true); }))
            return tree->Nodes().find(key);
    }
    return nullptr;
}

bool IsFormCopy(const TableWindow *window) {
    return IsNodeCopy(FindFormNode(window));
}

namespace {
// The loaded windows of a node and of everything below it.
std::vector<TableWindow *> windowsBelow(const QString &nodeKey) {
    // Keys are paths, so a window lies below the node when its key is the
    // node's key or begins with it and a separator. A copy is found by the
    // source key in its node's link, never by its own key, which would also
    // match an object whose name is this one's followed by digits.
    std::vector<TableWindow *> windows;
    CTree *tree = gTree();
    for (TableWindow *w : TableWindows::loaded()) {
        const QString key = w->NodeKey();
        bool below = key == nodeKey || key.startsWith(nodeKey + KeySeparator);
        if (!below && tree) {
            const forms::NodePtr node = tree->Nodes().find(key);
            vb::resumeNext([&] {
                const vb::Variant link = GetNodeTag(node, tsLink);
                below = link.isString() && (link.stringRef() == nodeKey ||
                                            link.stringRef().startsWith(nodeKey + KeySeparator));
            });
        }
        if (below)
            windows.push_back(w);
    }
    return windows;
}

// Asks each window about its edited record; false at the first that stays.
bool askToClose(const std::vector<TableWindow *> &windows, ClosingPlan &plan) {
    for (TableWindow *w : windows)
        if (!w->AskToClose(plan))
            return false;
    return true;
}

// Every window is asked before any answer is carried out, so that Cancel at
// the last keeps the edits of the first too.
bool queryUnload(const std::vector<TableWindow *> &windows) {
    ClosingPlan plan;
    return askToClose(windows, plan) && plan.carryOut();
}

void queryUnloadThen(const std::vector<TableWindow *> &windows, ClosingPlan::Then done) {
    ClosingPlan plan;
    if (!askToClose(windows, plan)) {
        done(false);
        return;
    }
    plan.carryOut(std::move(done));
}

bool anyEdited(const std::vector<TableWindow *> &windows) {
    for (TableWindow *w : windows)
        if (w->HasEditedRecord())
            return true;
    return false;
}

void unload(const std::vector<TableWindow *> &windows) {
    for (TableWindow *w : windows)
        w->Unload();
}
} // namespace

bool QueryUnloadTableFormsBelow(const QString &nodeKey) {
    return queryUnload(windowsBelow(nodeKey));
}

void QueryUnloadTableFormsBelowThen(const QString &nodeKey, ClosingPlan::Then done) {
    queryUnloadThen(windowsBelow(nodeKey), std::move(done));
}

bool AnyEditedTableForm() {
    return anyEdited(TableWindows::loaded());
}

bool AnyEditedTableFormOfConnection(const forms::NodePtr &connectionNode) {
    return anyEdited(TableFormsOfConnection(connectionNode));
}

void CloseTableFormsBelow(const QString &nodeKey) {
    unload(windowsBelow(nodeKey));
}

std::vector<TableWindow *> TableFormsOfConnection(const forms::NodePtr &connectionNode) {
    QString key;
    if (!connectionNode || !vb::resumeNext([&] { key = connectionNode->Key(); }))
        return {};
    return windowsBelow(key);
}

bool QueryUnloadTableFormsOfConnection(const forms::NodePtr &connectionNode) {
    return queryUnload(TableFormsOfConnection(connectionNode));
}

void QueryUnloadTableFormsOfConnectionThen(const forms::NodePtr &connectionNode,
                                           ClosingPlan::Then done) {
    queryUnloadThen(TableFormsOfConnection(connectionNode), std::move(done));
}

bool AskToCloseTableFormsOfConnection(const forms::NodePtr &connectionNode, ClosingPlan &plan) {
    return askToClose(TableFormsOfConnection(connectionNode), plan);
}

void CloseTableFormsOfConnection(const forms::NodePtr &connectionNode) {
    unload(TableFormsOfConnection(connectionNode));
}

} // namespace Global

} // namespace tessary
