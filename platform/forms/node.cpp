#include "platform/forms/node.h"

#include "platform/forms/treeview.h"
#include "platform/vb/err.h"

#include <QTreeWidgetItem>

namespace forms {

Node::Node(TreeView *tree, QTreeWidgetItem *item, const QString &key)
    : m_tree(tree), m_item(item), m_key(key) {}

QTreeWidgetItem *Node::checked() const {
    if (!m_item || !m_tree)
        vb::raiseError(35605, QStringLiteral("Control has been deleted"));
    return m_item;
}

QTreeWidgetItem *Node::placed() const {
    QTreeWidgetItem *item = checked();
    m_tree->Nodes().place();
    return item;
}

QTreeWidgetItem *Node::item() const {
    return m_tree ? m_item : nullptr;
}

NodePtr Node::nodeOf(QTreeWidgetItem *item) const {
    return item && m_tree ? m_tree->Nodes().nodeOf(item) : nullptr;
}

QString Node::Key() const {
    checked();
    return m_key;
}

void Node::setKey(const QString &key) {
    checked();
    if (key == m_key)
        return;
    if (!m_tree->Nodes().rekey(this, m_key, key))
        vb::raiseError(457);
    m_key = key;
}

QString Node::Text() const {
    return checked()->text(0);
}

void Node::setText(const QString &text) {
    QTreeWidgetItem *item = placed();
    item->setText(0, text);
    QTreeWidgetItem *parent = item->parent();
    const bool sorted = parent ? m_tree->Nodes().nodeOf(parent)->Sorted() : m_tree->Sorted();
    if (sorted)
        m_tree->sortChildren(parent);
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

namespace {

// Sets the item's icon unless it shows that one already: a node gets its
// images one by one as it is made, and each change tells the view.
void setItemIcon(QTreeWidgetItem *item, const QIcon &icon) {
    if (item->icon(0).cacheKey() != icon.cacheKey())
        item->setIcon(0, icon);
}

} // namespace

void Node::updateIcon() {
    QTreeWidgetItem *item = this->item();
    if (!item)
        return;
    const ImageListPtr list = m_tree->ImageList();
    if (!list) {
        setItemIcon(item, QIcon());
        return;
    }
    vb::Variant image = m_image;
    if (item->isSelected() && !ImageList::isNoImage(m_selectedImage))
        image = m_selectedImage;
    else if (item->isExpanded() && !ImageList::isNoImage(m_expandedImage))
        image = m_expandedImage;
    QIcon icon;
    try {
        icon = list->icon(image);
    } catch (const vb::VbError &) {
        // An image the list does not have shows none.
    }
    setItemIcon(item, icon);
}

bool Node::Expanded() const {
    return placed()->isExpanded();
}

void Node::setExpanded(bool expanded) {
    placed()->setExpanded(expanded);
}

bool Node::Sorted() const {
    checked();
    return m_sorted;
}

void Node::setSorted(bool sorted) {
    QTreeWidgetItem *item = placed();
    m_sorted = sorted;
    if (sorted)
        m_tree->sortChildren(item);
}

bool Node::Selected() const {
    return placed()->isSelected();
}

void Node::setSelected(bool selected) {
    QTreeWidgetItem *item = placed();
    if (selected)
        m_tree->setSelectedItem(std::static_pointer_cast<Node>(shared_from_this()));
    else
        item->setSelected(false);
}

bool Node::Bold() const {
    return checked()->font(0).bold();
}

void Node::setBold(bool bold) {
    QTreeWidgetItem *item = checked();
    QFont font = item->font(0);
    font.setBold(bold);
    item->setFont(0, font);
}

bool Node::Visible() const {
    for (QTreeWidgetItem *p = placed()->parent(); p; p = p->parent())
        if (!p->isExpanded())
            return false;
    return true;
}

int Node::Index() const {
    checked();
    return m_tree->Nodes().positionOf(this);
}

int Node::Children() const {
    return placed()->childCount();
}

NodePtr Node::Child() const {
    QTreeWidgetItem *item = placed();
    return item->childCount() ? nodeOf(item->child(0)) : nullptr;
}

NodePtr Node::Parent() const {
    return nodeOf(placed()->parent());
}

namespace {

QTreeWidgetItem *sibling(QTreeWidgetItem *item, int offset) {
    QTreeWidgetItem *parent = item->parent();
    QTreeWidget *tree = item->treeWidget();
    const int index = parent ? parent->indexOfChild(item) : tree->indexOfTopLevelItem(item);
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    const int at = offset == INT_MIN ? 0 : offset == INT_MAX ? count - 1 : index + offset;
    if (at < 0 || at >= count)
        return nullptr;
    return parent ? parent->child(at) : tree->topLevelItem(at);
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
    QTreeWidgetItem *item = placed();
    while (item->parent())
        item = item->parent();
    return nodeOf(item);
}

QString Node::FullPath() const {
    QStringList texts;
    for (QTreeWidgetItem *item = placed(); item; item = item->parent())
        texts.prepend(item->text(0));
    return texts.join(m_tree->PathSeparator());
}

bool Node::EnsureVisible() {
    QTreeWidgetItem *item = placed();
    bool changed = false;
    for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        if (!p->isExpanded()) {
            p->setExpanded(true);
            changed = true;
        }
    const QRect before = m_tree->visualItemRect(item);
    m_tree->scrollToItem(item);
    return changed || m_tree->visualItemRect(item) != before;
}

} // namespace forms
