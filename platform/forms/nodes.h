#pragma once

#include "platform/forms/node.h"
#include "platform/forms/treeentry.h"

#include <QHash>

#include <iterator>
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
//
// A folder's many children can come as compact rows (addRows): the view
// shows them straight from their records, and each becomes a full Node only
// when code reaches it (by key, position, relative, selection, expansion,
// label edit or hit test).
class Nodes : public com::Object {
public:
    explicit Nodes(TreeView *tree) : m_tree(tree) {}
    ~Nodes() override;

    int Count() const { return int(m_order.size()); }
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
    // Removes the children of parent that are still compact rows, without
    // making them nodes, in one change of the view for each run of them:
    // reading a folder of ten thousand tables again must not make and
    // remove them one by one. Returns the number removed.
    int removeRows(const NodePtr &parent);
    void Clear();

    // Children of parent as compact rows, in one change of the view. Their
    // keys are the parent's key, the separator and their text; a row whose
    // key is taken by a child already there, or by an earlier row, is left
    // out. A sorted parent places them by text. maker gives a row's Node its
    // tag and images when it is made. Returns the number of rows placed.
    int addRows(const NodePtr &parent, QChar separator, std::vector<TreeRow> rows,
                std::shared_ptr<const RowMaker> maker);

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

    // Every node in the order added; compact rows are made into nodes as
    // the walk reaches them.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = NodePtr;
        using difference_type = std::ptrdiff_t;
        using pointer = const NodePtr *;
        using reference = NodePtr;
        const_iterator(const Nodes *nodes, std::size_t at) : m_nodes(nodes), m_at(at) {}
        NodePtr operator*() const { return m_nodes->nodeOf(m_nodes->m_order[m_at]); }
        const_iterator &operator++() {
            ++m_at;
            return *this;
        }
        bool operator==(const const_iterator &other) const { return m_at == other.m_at; }

    private:
        const Nodes *m_nodes;
        std::size_t m_at;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_order.size()}; }
    // The nodes that exist as objects already (not compact rows), in the
    // order added: a search among nodes placed one by one (copies,
    // connections) need not make ten thousand table nodes.
    std::vector<NodePtr> madeNodes() const;

    QString typeName() const override { return QStringLiteral("Nodes"); }

    // Tree side.
    NodePtr nodeOf(TreeEntry *entry) const;
    int positionOf(const Node *node) const;
    bool rekey(Node *node, const QString &oldKey, const QString &newKey);
    // Puts the children held back by a batch into the view.
    void place();

private:
    NodePtr resolve(const vb::Variant &relative) const;
    NodePtr findRow(const QString &key) const;
    void forget(TreeEntry *entry);
    void dropRemoved();
    // ordered: the entries are in order by text already.
    void placeUnder(TreeEntry *parent, std::vector<std::unique_ptr<TreeEntry>> entries,
                    bool ordered = false);

    TreeView *m_tree;
    std::vector<TreeEntry *> m_order;
    QHash<QString, Node *> m_keys;
    // Parents holding compact rows, for finding a row by key.
    std::vector<TreeEntry *> m_rowParents;
    int m_batches = 0;
    // Children held back by a batch, by parent, in the order they came.
    std::vector<std::pair<TreeEntry *, std::vector<std::unique_ptr<TreeEntry>>>> m_held;
};

} // namespace forms
