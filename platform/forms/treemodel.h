#pragma once

#include "platform/forms/treeentry.h"

#include <QAbstractItemModel>
#include <QIcon>

namespace forms {

class TreeView;

// The model behind a tree view: one column of entries, each shown straight
// from its record (text, image, bold), whether or not it has a Node yet.
// Changes of shape come from Nodes through the members below, which tell
// the view.
class TreeModel : public QAbstractItemModel {
public:
    explicit TreeModel(TreeView *tree);
    ~TreeModel() override;

    TreeEntry *root() { return &m_root; }
    TreeEntry *entryOf(const QModelIndex &index) const;
    QModelIndex indexOf(const TreeEntry *entry) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Inserts the entries at the place among the parent's children, as one
    // change of the view.
    void insert(TreeEntry *parent, int at, std::vector<std::unique_ptr<TreeEntry>> entries);
    // Takes the entry (with its descendants) out of the tree and returns it.
    std::unique_ptr<TreeEntry> take(TreeEntry *entry);
    // Takes count children of parent from the place at on, as one change of
    // the view, and lets them go.
    void takeRows(TreeEntry *parent, int at, int count);
    void clear();
    // Orders the children by text without regard to case, keeping the order
    // of equal texts; the view keeps its expanded nodes and selection.
    void sortChildren(TreeEntry *parent);
    // Texts compared as the tree orders them: without regard to case.
    static int compareText(QStringView a, QStringView b);
    static bool lessText(const std::unique_ptr<TreeEntry> &a, const std::unique_ptr<TreeEntry> &b) {
        return compareText(a->text, b->text) < 0;
    }
    // The place after the last child with an equal text, among the parent's
    // ordered children.
    static int sortedIndex(const TreeEntry *parent, const QString &text);
    void changed(const TreeEntry *entry);
    // The icon of an image list position, kept once made.
    QIcon imageIcon(int image) const;
    void imagesChanged();

private:
    TreeView *m_tree;
    TreeEntry m_root;
    mutable std::vector<QIcon> m_icons;
    mutable std::vector<bool> m_iconMade;
};

} // namespace forms
