/*
 * Presents a tree of owned TreeEntry records to Qt's item views. An index holds its parent's entry
 * as pointer and its own place as row, and entryOf and indexOf translate between indexes and
 * entries. Changes of shape are framed by Qt's begin and end calls or layout signals, with the row
 * numbers put right before the closing one, because views query the model as soon as it arrives.
 * Sorting and the search for an insertion place share one comparison, so they agree on the order.
 * Icons are made on first use and kept until the image list changes.
 */
#include "platform/forms/treemodel.h"
#include "platform/forms/visibletext.h"

#include "platform/forms/node.h"
#include "platform/forms/treeview.h"
#include "platform/vb/err.h"
#include "platform/vb/stringhelpers.h"

#include <QFont>

#include <algorithm>

namespace forms {

int TreeModel::compareText(QStringView a, QStringView b) {
    // Names are mostly ASCII: those characters are folded at once, and the
    // rest from the first other character on goes to the full comparison,
    // which folds the same way.
    return vb::compareAsciiFolded(a, b, Qt::CaseInsensitive);
}

TreeModel::TreeModel(TreeView *tree) : QAbstractItemModel(tree), m_tree(tree) {}

TreeModel::~TreeModel() = default;

// An index points at its parent's entry; its row is its place there.
TreeEntry *TreeModel::entryOf(const QModelIndex &index) const {
    // Another model's index carries a pointer of another kind, so it has to be turned away before
    // the cast.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    auto *parent = static_cast<TreeEntry *>(index.internalPointer());
    if (index.row() < 0 || index.row() >= int(parent->children.size()))
        return nullptr;
    return parent->children[std::size_t(index.row())].get();
}

QModelIndex TreeModel::indexOf(const TreeEntry *entry) const {
    // The root has no index of its own. A taken entry still has its parent pointer, so its row of
    // -1 is what shows that it is out of the tree.
    if (!entry || entry == &m_root || !entry->parent || entry->row < 0)
        return {};
    return createIndex(entry->row, 0, entry->parent);
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex &parent) const {
    const TreeEntry *p = parent.isValid() ? entryOf(parent) : &m_root;
    if (!p || column != 0 || row < 0 || row >= int(p->children.size()))
        return {};
    return createIndex(row, 0, const_cast<TreeEntry *>(p));
}

QModelIndex TreeModel::parent(const QModelIndex &child) const {
    if (!child.isValid())
        return {};
    // The stored pointer already is the parent's entry. For a top-level row that is m_root, for
    // which indexOf gives the invalid index Qt expects there.
    return indexOf(static_cast<const TreeEntry *>(child.internalPointer()));
}

int TreeModel::rowCount(const QModelIndex &parent) const {
    const TreeEntry *p = parent.isValid() ? entryOf(parent) : &m_root;
    return p ? int(p->children.size()) : 0;
}

int TreeModel::columnCount(const QModelIndex &) const {
    return 1;
}

bool TreeModel::hasChildren(const QModelIndex &parent) const {
    const TreeEntry *p = parent.isValid() ? entryOf(parent) : &m_root;
    return p && !p->children.empty();
}

QVariant TreeModel::data(const QModelIndex &index, int role) const {
    const TreeEntry *entry = entryOf(index);
    if (!entry)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // Shown with its hidden characters visible; edited as it is.
        return visibleText(entry->text);
    case Qt::EditRole:
        return entry->text;
    case Qt::DecorationRole:
        return entry->node ? entry->node->icon() : imageIcon(entry->image);
    case Qt::FontRole:
        // Other rows return no font, which leaves the view to use its own.
        if (entry->bold) {
            QFont font = m_tree->font();
            font.setBold(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}

// Stores the text without moving the row. Under a sorted parent, TreeView::finishLabelEdit has by
// then sorted the children, and the persistent index passed here has followed the row.
bool TreeModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    TreeEntry *entry = entryOf(index);
    if (!entry || role != Qt::EditRole)
        return false;
    entry->text = value.toString();
    // The group looks up its rows by text, so a changed text makes that lookup stale.
    if (entry->parent->rows)
        entry->parent->rows->indexed = false;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TreeModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return {};
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

void TreeModel::insert(TreeEntry *parent, int at, std::vector<std::unique_ptr<TreeEntry>> entries) {
    if (entries.empty())
        return;
    const int count = int(parent->children.size());
    // A place out of range means the end: with 5 children, both -1 and 9 become 5.
    if (at < 0 || at > count)
        at = count;
    // Qt wants the last row inclusive: 3 entries placed at 5 are announced as rows 5 to 7. An
    // empty list would put the last before the first, hence the early return.
    beginInsertRows(indexOf(parent), at, at + int(entries.size()) - 1);
    for (auto &entry : entries)
        entry->parent = parent;
    parent->children.insert(parent->children.begin() + at, std::make_move_iterator(entries.begin()),
                            std::make_move_iterator(entries.end()));
    parent->renumber(at);
    endInsertRows();
}

// The entry must be in the tree, since its parent and row are used unchecked; the root cannot be
// taken.
std::unique_ptr<TreeEntry> TreeModel::take(TreeEntry *entry) {
    TreeEntry *parent = entry->parent;
    const int at = entry->row;
    beginRemoveRows(indexOf(parent), at, at);
    // Moved out first, so that the erase below destroys only an empty pointer.
    std::unique_ptr<TreeEntry> taken = std::move(parent->children[std::size_t(at)]);
    parent->children.erase(parent->children.begin() + at);
    parent->renumber(at);
    endRemoveRows();
    taken->row = -1;
    return taken;
}

// Unlike insert, this does not adjust the range: at and count must lie within the children.
void TreeModel::takeRows(TreeEntry *parent, int at, int count) {
    if (count <= 0)
        return;
    beginRemoveRows(indexOf(parent), at, at + count - 1);
    parent->children.erase(parent->children.begin() + at, parent->children.begin() + at + count);
    parent->renumber(at);
    endRemoveRows();
}

// The root's sorted flag is left as it was, so a sorted tree stays sorted when it is filled again.
void TreeModel::clear() {
    beginResetModel();
    m_root.children.clear();
    m_root.rows.reset();
    endResetModel();
}

int TreeModel::sortedIndex(const TreeEntry *parent, const QString &text) {
    // The children of a sorted parent are in order (setting Sorted sorts
    // them), so the place after the last equal text is found by halving:
    // a folder of ten thousand tables is filled without a quadratic walk.
    const auto &children = parent->children;
    const auto it = std::upper_bound(children.begin(), children.end(), text,
                                     [](const QString &t, const std::unique_ptr<TreeEntry> &e) {
                                         return compareText(t, e->text) < 0;
                                     });
    // Among a, B, b, c the text "B" gives 3, after both equal ones.
    return int(it - children.begin());
}

void TreeModel::sortChildren(TreeEntry *parent) {
    auto &children = parent->children;
    const auto less = &TreeModel::lessText;
    // Children already in order cause no layout signals, so the view has nothing to redo.
    if (std::is_sorted(children.begin(), children.end(), less))
        return;
    const QModelIndex parentIndex = indexOf(parent);
    emit layoutAboutToBeChanged({QPersistentModelIndex(parentIndex)},
                                QAbstractItemModel::VerticalSortHint);
    std::stable_sort(children.begin(), children.end(), less);
    // Indexes the view keeps (expanded nodes, the current one) follow their
    // entries to the new places.
    QModelIndexList from, to;
    for (const QModelIndex &index : persistentIndexList()) {
        // Only direct children need new indexes. Deeper ones point at their own parent's entry,
        // whose address stays the same because sorting moves just the owning pointers.
        if (index.internalPointer() == parent)
            from.append(index);
    }
    // Each child's row still holds its place before the sort, so renumber must wait until these
    // are read.
    std::vector<int> oldRows;
    oldRows.reserve(children.size());
    for (const auto &child : children)
        oldRows.push_back(child->row);
    std::vector<int> newRowOf(children.size());
    // For b, c, a sorted to a, b, c the old rows read 2, 0, 1, which gives newRowOf 1, 2, 0: b
    // moves from 0 to 1, c to 2 and a to 0.
    for (int i = 0; i < int(children.size()); ++i)
        newRowOf[std::size_t(oldRows[std::size_t(i)])] = i;
    for (const QModelIndex &index : std::as_const(from))
        to.append(createIndex(newRowOf[std::size_t(index.row())], 0, parent));
    parent->renumber();
    changePersistentIndexList(from, to);
    emit layoutChanged({QPersistentModelIndex(parentIndex)}, QAbstractItemModel::VerticalSortHint);
}

void TreeModel::changed(const TreeEntry *entry) {
    const QModelIndex index = indexOf(entry);
    if (index.isValid())
        emit dataChanged(index, index);
}

QIcon TreeModel::imageIcon(int image) const {
    const ImageListPtr list = m_tree->ImageList();
    if (!list || image <= 0)
        return {};
    const std::size_t at = std::size_t(image);
    // The position is used directly as the slot, so image 4 needs a size of 5 and slot 0 stays
    // unused.
    if (at >= m_icons.size()) {
        m_icons.resize(at + 1);
        m_iconMade.resize(at + 1);
    }
    if (!m_iconMade[at]) {
        try {
            m_icons[at] = list->icon(vb::Variant(std::int32_t(image)));
        } catch (const vb::VbError &) {
            // An image the list does not have shows none.
        }
        // Marked even when the list had no such image, so a failed lookup is not repeated at each
        // repaint.
        m_iconMade[at] = true;
    }
    return m_icons[at];
}

void TreeModel::imagesChanged() {
    m_icons.clear();
    m_iconMade.clear();
    // Without rows there is no valid index to announce.
    if (!m_root.children.empty())
        emit dataChanged(index(0, 0), index(int(m_root.children.size()) - 1, 0));
}

} // namespace forms
