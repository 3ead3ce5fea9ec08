#pragma once

#include "platform/com/object.h"
#include "platform/vb/variant.h"

#include <QIcon>
#include <QModelIndex>
#include <QPointer>

#include <functional>
#include <vector>

namespace forms {

class TreeView;
class Node;
struct TreeEntry;
using NodePtr = std::shared_ptr<Node>;

// One node of a tree view. Once the node is removed from its tree every
// member raises 35605, so that a holder of a stale node can tell and look the
// node up again by its key.
class Node : public com::Object {
public:
    Node(TreeView *tree, TreeEntry *entry);

    QString Key() const;
    void setKey(const QString &key); // 457 when another node has it
    QString Text() const;
    void setText(const QString &text);
    vb::Variant Tag() const;
    void setTag(const vb::Variant &tag);
    // Images of the tree's image list by position or key.
    vb::Variant Image() const;
    void setImage(const vb::Variant &image);
    vb::Variant SelectedImage() const;
    void setSelectedImage(const vb::Variant &image);
    vb::Variant ExpandedImage() const;
    void setExpandedImage(const vb::Variant &image);
    bool Expanded() const;
    void setExpanded(bool expanded);
    // Keeps the children ordered by text, without regard to case.
    bool Sorted() const;
    void setSorted(bool sorted);
    bool Selected() const;
    void setSelected(bool selected);
    bool Bold() const;
    void setBold(bool bold);
    bool Visible() const; // every ancestor expanded

    int Index() const; // position in the tree's Nodes, from 1
    int Children() const;
    NodePtr Child() const; // first child
    // The children in order, made into nodes as the walk reaches them, but
    // for compact rows (children not made into nodes yet, see
    // Nodes::addRows) whose text keepRow refuses: those are passed over and
    // stay compact. A search of a folder of ten thousand tables makes only
    // the rows that may be what it looks for.
    std::vector<NodePtr>
    childrenWhere(const std::function<bool(const QString &text)> &keepRow) const;
    NodePtr Parent() const;
    NodePtr Next() const;
    NodePtr Previous() const;
    NodePtr FirstSibling() const;
    NodePtr LastSibling() const;
    NodePtr Root() const;
    QString FullPath() const; // texts from the root, joined by the tree's PathSeparator
    // Expands the ancestors and scrolls the node into view; True when the
    // tree had to change for it.
    bool EnsureVisible();

    QString typeName() const override { return QStringLiteral("Node"); }

    // Tree side.
    TreeView *treeView() const;
    TreeEntry *entry() const;
    // The node's place in the view's model; invalid once it is removed.
    QModelIndex index() const;
    bool isRemoved() const { return !m_entry; }
    void markRemoved() { m_entry = nullptr; }
    // The icon the node shows now: selected, expanded or plain.
    QIcon icon() const;
    void updateIcon();

private:
    TreeEntry *checked() const; // raises 35605 for a removed node
    // As checked, for members that read the node's place: children held
    // back by a batch are put into the view first.
    TreeEntry *placed() const;
    NodePtr nodeOf(TreeEntry *entry) const;

    QPointer<TreeView> m_tree;
    TreeEntry *m_entry;
    vb::Variant m_tag = QString();
    vb::Variant m_image;
    vb::Variant m_selectedImage;
    vb::Variant m_expandedImage;
};

} // namespace forms
