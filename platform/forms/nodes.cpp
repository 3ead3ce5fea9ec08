#include "platform/forms/nodes.h"

#include "platform/forms/treeview.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <QTreeWidgetItem>

#include <algorithm>

namespace forms {

NodePtr Nodes::find(const QString &key) const {
    Node *node = m_keys.value(key);
    return node ? std::static_pointer_cast<Node>(node->shared_from_this()) : nullptr;
}

NodePtr Nodes::Item(const vb::Variant &index) const {
    if (index.isString()) {
        if (auto node = find(index.stringRef()))
            return node;
        vb::raiseError(5);
    }
    if (!index.isNumeric())
        vb::raiseError(13);
    const std::int32_t position = vb::CLng(index);
    if (position < 1 || position > Count())
        vb::raiseError(9);
    return m_nodes[std::size_t(position - 1)];
}

NodePtr Nodes::resolve(const vb::Variant &relative) const {
    if (relative.isObject()) {
        auto node = relative.objectAs<Node>();
        if (!node || node->isRemoved() || nodeOf(node->item()) != node)
            vb::raiseError(5, QStringLiteral("Invalid procedure call or argument: the relative "
                                             "is no node of this tree"));
        return node;
    }
    return Item(relative);
}

NodePtr Nodes::nodeOf(const QTreeWidgetItem *item) const {
    return m_byItem.value(item);
}

int Nodes::positionOf(const Node *node) const {
    for (std::size_t i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].get() == node)
            return int(i) + 1;
    return 0;
}

bool Nodes::rekey(Node *node, const QString &oldKey, const QString &newKey) {
    if (!newKey.isEmpty() && m_keys.contains(newKey))
        return false;
    m_keys.remove(oldKey);
    if (!newKey.isEmpty())
        m_keys.insert(newKey, node);
    return true;
}

NodePtr Nodes::Add(const vb::Variant &relative, int relationship, const QString &key,
                   const QString &text, const vb::Variant &image,
                   const vb::Variant &selectedImage) {
    if (relationship < tvwFirst || relationship > tvwChild)
        vb::raiseError(5);
    const bool hasRelative = !(relative.isEmpty() || relative.isMissing() || relative.isNothing() ||
                               (relative.isString() && relative.stringRef().isEmpty()));
    const bool hold = m_batches > 0 && hasRelative && relationship == tvwChild;
    if (!hold)
        place(); // the relative's place and its siblings are read below
    QTreeWidgetItem *parent = nullptr;
    int index = -1; // -1: at the end
    if (hasRelative) {
        const NodePtr rel = resolve(relative);
        QTreeWidgetItem *relItem = rel->item();
        if (relationship == tvwChild) {
            parent = relItem;
        } else {
            parent = relItem->parent();
            const int at =
                parent ? parent->indexOfChild(relItem) : m_tree->indexOfTopLevelItem(relItem);
            if (relationship == tvwFirst)
                index = 0;
            else if (relationship == tvwNext)
                index = at + 1;
            else if (relationship == tvwPrevious)
                index = at;
        }
    } else if (relationship == tvwFirst) {
        index = 0;
    }
    if (!key.isEmpty() && m_keys.contains(key))
        vb::raiseError(457);

    auto *item = new QTreeWidgetItem(QStringList{text});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    if (hold) {
        // Held back until the batch ends; the view learns of the whole
        // list at once.
        auto held = std::find_if(m_held.begin(), m_held.end(),
                                 [&](const auto &entry) { return entry.first == parent; });
        if (held == m_held.end())
            held = m_held.insert(m_held.end(), {parent, {}});
        held->second.append(item);
    } else {
        const bool sorted = parent ? nodeOf(parent)->Sorted() : m_tree->Sorted();
        if (sorted)
            index = TreeView::sortedIndex(parent, m_tree, text);
        m_tree->placeItem(parent, index, item);
    }
    auto node = std::make_shared<Node>(m_tree, item, key);
    m_nodes.push_back(node);
    m_byItem.insert(item, node);
    if (!key.isEmpty())
        m_keys.insert(key, node.get());
    node->setImage(image);
    node->setSelectedImage(selectedImage);
    return node;
}

void Nodes::place() {
    while (!m_held.empty()) {
        auto [parent, items] = std::move(m_held.back());
        m_held.pop_back();
        placeUnder(parent, std::move(items));
    }
}

void Nodes::placeUnder(QTreeWidgetItem *parent, QList<QTreeWidgetItem *> items) {
    const NodePtr parentNode = nodeOf(parent);
    if (!parentNode || !parentNode->Sorted()) {
        parent->addChildren(items);
        return;
    }
    // As if each had been added on its own to the sorted parent: after the
    // children with an equal text, in the order they came.
    const auto less = [](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        return a->text(0).compare(b->text(0), Qt::CaseInsensitive) < 0;
    };
    std::stable_sort(items.begin(), items.end(), less);
    // Runs of the new items that fall between the same two children go in
    // together, the last run first so that earlier places stay valid.
    std::vector<std::pair<int, QList<QTreeWidgetItem *>>> runs;
    for (QTreeWidgetItem *item : items) {
        const int at = TreeView::sortedIndex(parent, m_tree, item->text(0));
        if (runs.empty() || runs.back().first != at)
            runs.push_back({at, {}});
        runs.back().second.append(item);
    }
    for (auto run = runs.rbegin(); run != runs.rend(); ++run)
        parent->insertChildren(run->first, run->second);
}

void Nodes::forget(QTreeWidgetItem *item) {
    for (int i = 0; i < item->childCount(); ++i)
        forget(item->child(i));
    const NodePtr node = m_byItem.take(item);
    if (!node)
        return;
    m_keys.remove(node->Key());
    std::erase(m_nodes, node);
    node->markRemoved();
}

void Nodes::Remove(const vb::Variant &index) {
    place();
    const NodePtr node = Item(index);
    QTreeWidgetItem *item = node->item();
    forget(item);
    delete item;
}

void Nodes::Clear() {
    place();
    for (const NodePtr &node : m_nodes)
        node->markRemoved();
    m_nodes.clear();
    m_keys.clear();
    m_byItem.clear();
    m_tree->clear();
}

} // namespace forms
