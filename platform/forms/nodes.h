#pragma once

#include "platform/forms/node.h"

#include <QHash>

#include <vector>

namespace forms {

enum TreeRelationshipConstants : int {
    tvwFirst = 0,
    tvwLast = 1,
    tvwNext = 2,
    tvwPrevious = 3,
    tvwChild = 4,
};

// The nodes of a tree view in the order they were added, by position from 1
// or by key. Keys are compared with exact case: they are paths of database
// names, and databases that tell names apart by case have "Sales" and
// "sales" side by side. An unknown key raises 5, a position out of range 9,
// a key already taken 457; a relative that is no node of this tree 5.
class Nodes : public com::Object {
public:
    explicit Nodes(TreeView *tree) : m_tree(tree) {}

    int Count() const { return int(m_nodes.size()); }
    NodePtr Item(const vb::Variant &index) const;
    NodePtr find(const QString &key) const; // nullptr instead of an error
    // A node placed by relative (a node, its key or its position) and
    // relationship; without a relative at the top level (first for tvwFirst,
    // else last). A sorted parent places it by its text instead.
    NodePtr Add(const vb::Variant &relative = vb::Variant::missing(), int relationship = tvwNext,
                const QString &key = {}, const QString &text = {}, const vb::Variant &image = {},
                const vb::Variant &selectedImage = {});
    // Removes the node with all its descendants.
    void Remove(const vb::Variant &index);
    void Clear();

    // While a Batch lives, children added under a node reach the view
    // together when it ends (one insertion per parent, not one per node);
    // a read of the tree's shape in between places them first.
    class Batch {
    public:
        explicit Batch(Nodes &nodes) : m_nodes(nodes) { ++m_nodes.m_batches; }
        ~Batch() {
            if (--m_nodes.m_batches == 0)
                m_nodes.place();
        }
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        Nodes &m_nodes;
    };

    using const_iterator = std::vector<NodePtr>::const_iterator;
    const_iterator begin() const { return m_nodes.begin(); }
    const_iterator end() const { return m_nodes.end(); }

    QString typeName() const override { return QStringLiteral("Nodes"); }

    // Tree side.
    NodePtr nodeOf(const QTreeWidgetItem *item) const;
    int positionOf(const Node *node) const;
    bool rekey(Node *node, const QString &oldKey, const QString &newKey);
    // Puts the children held back by a batch into the view.
    void place();

private:
    NodePtr resolve(const vb::Variant &relative) const;
    void forget(QTreeWidgetItem *item);
    void placeUnder(QTreeWidgetItem *parent, QList<QTreeWidgetItem *> items);

    TreeView *m_tree;
    std::vector<NodePtr> m_nodes;
    QHash<QString, Node *> m_keys;
    QHash<const QTreeWidgetItem *, NodePtr> m_byItem;
    int m_batches = 0;
    // Children held back by a batch, by parent, in the order they came.
    std::vector<std::pair<QTreeWidgetItem *, QList<QTreeWidgetItem *>>> m_held;
};

} // namespace forms
