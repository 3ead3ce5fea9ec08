/*
 * Gives callers a handle to one TreeEntry of a tree view. Key, text, bold and sorted live in the
 * entry, while the tag and the three images live in the handle. Plain property reads pass through
 * checked(); members that depend on rows, parents or view indexes pass through placed(), which
 * first moves held entries into the model. Walks to other nodes go through Nodes::nodeOf, so they
 * may create the node they return.
 */
#include "platform/forms/node.h"

#include "platform/forms/treemodel.h"
#include "platform/forms/treeview.h"
#include "platform/vb/err.h"

#include <QItemSelectionModel>

namespace forms {

Node::Node(TreeView *tree, TreeEntry *entry) : m_tree(tree), m_entry(entry) {}

TreeEntry *Node::checked() const {
    // m_tree is a QPointer and turns null when the view is destroyed, so a node held longer than
    // its view raises here like a removed one.
    if (!m_entry || !m_tree)
        vb::raiseError(35605, QStringLiteral("Control has been deleted"));
    return m_entry;
}

TreeEntry *Node::placed() const {
    TreeEntry *entry = checked();
    // Entries keep their address when they move into the model, so the pointer read above still
    // holds.
    m_tree->Nodes().place();
    return entry;
}

TreeView *Node::treeView() const {
    return m_tree;
}

// Gives null instead of raising, for callers such as icon() and updateIcon() that do nothing for a
// removed node.
TreeEntry *Node::entry() const {
    return m_tree ? m_entry : nullptr;
}

QModelIndex Node::index() const {
    TreeEntry *entry = this->entry();
    return entry ? m_tree->treeModel()->indexOf(entry) : QModelIndex();
}

NodePtr Node::nodeOf(TreeEntry *entry) const {
    return entry && m_tree ? m_tree->Nodes().nodeOf(entry) : nullptr;
}

QString Node::Key() const {
    return checked()->key;
}

void Node::setKey(const QString &key) {
    TreeEntry *entry = checked();
    if (key == entry->key)
        return;
    // Runs before the entry changes, so a refused key leaves the node under its old one. Compact
    // rows below this node keep the prefix of its earlier key.
    if (!m_tree->Nodes().rekey(this, entry->key, key))
        vb::raiseError(457);
    entry->key = key;
}

QString Node::Text() const {
    return checked()->text;
}

void Node::setText(const QString &text) {
    TreeEntry *entry = placed();
    entry->text = text;
    if (entry->parent->rows)
        entry->parent->rows->indexed = false;
    m_tree->treeModel()->changed(entry);
    // Nodes::findRow halves the children of a sorted parent, so a changed text has to move to its
    // place at once.
    if (entry->parent->sorted)
        m_tree->treeModel()->sortChildren(entry->parent);
}

vb::Variant Node::Tag() const {
    checked();
    return m_tag;
}

void Node::setTag(const vb::Variant &tag) {
    checked();
    m_tag = tag;
}

vb::Variant Node::Image() const {
    checked();
    return m_image;
}

void Node::setImage(const vb::Variant &image) {
    checked();
    m_image = image;
    updateIcon();
}

vb::Variant Node::SelectedImage() const {
    checked();
    return m_selectedImage;
}

void Node::setSelectedImage(const vb::Variant &image) {
    checked();
    m_selectedImage = image;
    updateIcon();
}

vb::Variant Node::ExpandedImage() const {
    checked();
    return m_expandedImage;
}

void Node::setExpandedImage(const vb::Variant &image) {
    checked();
    m_expandedImage = image;
    updateIcon();
}

QIcon Node::icon() const {
    const QModelIndex at = index();
    if (!at.isValid())
        return {};
    const ImageListPtr list = m_tree->ImageList();
    if (!list)
        return {};
    vb::Variant image = m_image;
    // A selected node shows its selected image even while expanded; if that is not set, the
    // expanded image comes next, then the plain one.
    if (m_tree->selectionModel()->isSelected(at) && !ImageList::isNoImage(m_selectedImage))
        image = m_selectedImage;
    else if (m_tree->isExpanded(at) && !ImageList::isNoImage(m_expandedImage))
        image = m_expandedImage;
    // The text "3" goes to the list below as a key, the number 3 to the model as a position.
    if (image.isNumeric() && !image.isString())
        return m_tree->treeModel()->imageIcon(int(image.numericValue()));
    try {
        return list->icon(image);
    } catch (const vb::VbError &) {
        return {}; // an image the list does not have shows none
    }
}

void Node::updateIcon() {
    if (TreeEntry *entry = this->entry())
        m_tree->treeModel()->changed(entry);
}

bool Node::Expanded() const {
    placed();
    return m_tree->isExpanded(index());
}

void Node::setExpanded(bool expanded) {
    placed();
    m_tree->setExpanded(index(), expanded);
}

bool Node::Sorted() const {
    return checked()->sorted;
}

void Node::setSorted(bool sorted) {
    TreeEntry *entry = placed();
    entry->sorted = sorted;
    // Turning the flag off leaves the children in their present order.
    if (sorted)
        m_tree->treeModel()->sortChildren(entry);
}

bool Node::Selected() const {
    placed();
    return m_tree->selectionModel()->isSelected(index());
}

void Node::setSelected(bool selected) {
    placed();
    if (selected)
        m_tree->setSelectedItem(std::static_pointer_cast<Node>(shared_from_this()));
    else
        m_tree->selectionModel()->select(index(), QItemSelectionModel::Deselect);
}

bool Node::Bold() const {
    return checked()->bold;
}

void Node::setBold(bool bold) {
    TreeEntry *entry = checked();
    entry->bold = bold;
    m_tree->treeModel()->changed(entry);
}

bool Node::Visible() const {
    // placed() has not checked the tree yet, so a null one is allowed for here and raises as the
    // loop starts.
    TreeEntry *root = m_tree ? m_tree->treeModel()->root() : nullptr;
    for (TreeEntry *p = placed()->parent; p && p != root; p = p->parent)
        if (!m_tree->isExpanded(m_tree->treeModel()->indexOf(p)))
            return false;
    return true;
}

int Node::Index() const {
    // No place() is needed: held entries are in the order list already.
    checked();
    return m_tree->Nodes().positionOf(this);
}

int Node::Children() const {
    // Compact rows count too and stay compact.
    return int(placed()->children.size());
}

NodePtr Node::Child() const {
    TreeEntry *entry = placed();
    return entry->children.empty() ? nullptr : nodeOf(entry->children.front().get());
}

std::vector<NodePtr>
Node::childrenWhere(const std::function<bool(const QString &)> &keepRow) const {
    std::vector<NodePtr> kept;
    // Children that are nodes already are kept without asking keepRow. The loop runs over the live
    // list, so keepRow must not add or remove children of this node.
    for (const auto &child : placed()->children)
        if (!child->compact || keepRow(child->text))
            if (NodePtr node = nodeOf(child.get()))
                kept.push_back(std::move(node));
    return kept;
}

NodePtr Node::Parent() const {
    TreeEntry *parent = placed()->parent;
    return parent == m_tree->treeModel()->root() ? nullptr : nodeOf(parent);
}

namespace {

TreeEntry *sibling(TreeEntry *entry, int offset) {
    const auto &children = entry->parent->children;
    const int count = int(children.size());
    // INT_MIN and INT_MAX stand for the first and last sibling. Among 5 children, row 2 with
    // offset 1 gives 3, while row 4 with offset 1 gives 5, which is out of range and yields null.
    const int at = offset == INT_MIN ? 0 : offset == INT_MAX ? count - 1 : entry->row + offset;
    if (at < 0 || at >= count)
        return nullptr;
    return children[std::size_t(at)].get();
}

} // namespace

NodePtr Node::Next() const {
    return nodeOf(sibling(placed(), 1));
}
NodePtr Node::Previous() const {
    return nodeOf(sibling(placed(), -1));
}
NodePtr Node::FirstSibling() const {
    return nodeOf(sibling(placed(), INT_MIN));
}
NodePtr Node::LastSibling() const {
    return nodeOf(sibling(placed(), INT_MAX));
}

NodePtr Node::Root() const {
    TreeEntry *entry = placed();
    const TreeEntry *root = m_tree->treeModel()->root();
    // Stops one level below the model's root, so a top-level node is its own Root.
    while (entry->parent != root)
        entry = entry->parent;
    return nodeOf(entry);
}

QString Node::FullPath() const {
    QStringList texts;
    const TreeEntry *root = m_tree ? m_tree->treeModel()->root() : nullptr;
    for (TreeEntry *entry = placed(); entry && entry != root; entry = entry->parent)
        texts.prepend(entry->text);
    return texts.join(m_tree->PathSeparator());
}

bool Node::EnsureVisible() {
    TreeEntry *entry = placed();
    TreeModel *model = m_tree->treeModel();
    bool changed = false;
    for (TreeEntry *p = entry->parent; p && p != model->root(); p = p->parent) {
        const QModelIndex at = model->indexOf(p);
        if (!m_tree->isExpanded(at)) {
            m_tree->setExpanded(at, true);
            changed = true;
        }
    }
    const QModelIndex at = model->indexOf(entry);
    // Taken after the expanding, so the comparison below notices scrolling alone.
    const QRect before = m_tree->visualRect(at);
    m_tree->scrollTo(at);
    return changed || m_tree->visualRect(at) != before;
}

} // namespace forms
