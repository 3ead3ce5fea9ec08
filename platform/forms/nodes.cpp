/*
 * Keeps the nodes of one tree in the order they were added and by key, and feeds their entries to
 * the model. An entry either has its Node from the start, through Add, or starts as a compact row
 * from addRows and gets one when a lookup first reaches it. During a batch, Add may hold children
 * back in m_held; place() hands them to the model, and operations that read rows or remove entries
 * call it first. m_order and m_keys own nothing, so removal clears them before the model lets the
 * entries go.
 */
#include "platform/forms/nodes.h"

#include "platform/forms/treemodel.h"
#include "platform/forms/treeview.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <QSet>

#include <algorithm>

namespace forms {

namespace {

constexpr auto lessText = &TreeModel::lessText;

// The name a key gives below a parent of compact rows, or a null view.
QStringView nameBelow(const TreeEntry *parent, const QString &key) {
    // With prefix "T|" the key "T|Orders" gives "Orders", while "T|" alone gives a null view. The
    // view points into key, which must outlive it.
    const QString &prefix = parent->rows->prefix;
    if (key.size() <= prefix.size() || !key.startsWith(prefix))
        return {};
    return QStringView(key).sliced(prefix.size());
}

} // namespace

// Defined here because m_held owns entries through unique_ptr, whose destructor needs the complete
// TreeEntry.
Nodes::~Nodes() = default;

// Nodes already made are tried first. A match among the compact rows is turned into a node, so
// even a search for a free key can create one.
NodePtr Nodes::find(const QString &key) const {
    if (Node *node = m_keys.value(key))
        return std::static_pointer_cast<Node>(node->shared_from_this());
    return findRow(key);
}

NodePtr Nodes::findRow(const QString &key) const {
    // Prefixes of different parents may both fit a key, so a miss below one parent goes on to the
    // next.
    for (TreeEntry *parent : m_rowParents) {
        const QStringView name = nameBelow(parent, key);
        if (name.isNull())
            continue;
        const auto &children = parent->children;
        if (parent->sorted) {
            // Ordered by text: the rows with this text without regard to
            // case are found by halving, the one with its exact case among them.
            auto it = std::lower_bound(children.begin(), children.end(), name,
                                       [](const std::unique_ptr<TreeEntry> &e, QStringView n) {
                                           return TreeModel::compareText(e->text, n) < 0;
                                       });
            for (; it != children.end() && TreeModel::compareText((*it)->text, name) == 0; ++it)
                if ((*it)->compact && (*it)->text == name)
                    return nodeOf(it->get());
            continue;
        }
        RowGroup &group = *parent->rows;
        // Built at the first search after rows were added or a text changed, so a run of lookups
        // shares one pass over the children.
        if (!group.indexed) {
            group.byText.clear();
            for (const auto &child : children)
                if (child->compact)
                    group.byText.insert(child->text, child.get());
            group.indexed = true;
        }
        // Rows that became nodes since the index was built are still in it; the compact test
        // passes over them, as m_keys answers for those.
        if (TreeEntry *entry = group.byText.value(name.toString()); entry && entry->compact)
            return nodeOf(entry);
    }
    return nullptr;
}

NodePtr Nodes::Item(const vb::Variant &index) const {
    // Texts are tested first, so "2" is a key and the number 2 a position.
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
    // Positions follow the order of adding, not the order shown in the tree, and close up after a
    // removal.
    return nodeOf(m_order[std::size_t(position - 1)]);
}

NodePtr Nodes::resolve(const vb::Variant &relative) const {
    if (relative.isObject()) {
        auto node = relative.objectAs<Node>();
        // The order of the tests matters: entry() may be null for a removed node or one whose view
        // is gone, so it is followed only after those cases are ruled out.
        if (!node || node->isRemoved() || node->treeView() != m_tree ||
            node->entry()->node != node || node->entry()->removed)
            vb::raiseError(5, QStringLiteral("Invalid procedure call or argument: the relative "
                                             "is no node of this tree"));
        return node;
    }
    return Item(relative);
}

NodePtr Nodes::nodeOf(TreeEntry *entry) const {
    if (!entry || entry->removed)
        return nullptr;
    // Covers both a node made earlier and an entry that is not a compact row.
    if (entry->node || !entry->compact)
        return entry->node;
    // A compact row becomes a node: its key, its place among the keys, and
    // the tag and images its maker gives it.
    TreeEntry *parent = entry->parent;
    // The key is built from the prefix in force now, which is why addRows makes nodes of the old
    // rows before it changes the prefix.
    entry->key = parent->rows->prefix + entry->text;
    entry->compact = false;
    auto node = std::make_shared<Node>(m_tree, entry);
    // Set before the image and the maker, so a lookup of this entry from inside the maker gets
    // this node and does not make a second one.
    entry->node = node;
    // Lookups are const for their callers, yet making a node has to register its key.
    auto &keys = const_cast<QHash<QString, Node *> &>(m_keys);
    keys.insert(entry->key, node.get());
    node->setImage(entry->image);
    // The local pointer keeps the maker alive while it runs, even if it calls addRows and so
    // replaces the maker of these rows.
    if (const std::shared_ptr<const RowMaker> maker = parent->rows->maker) {
        try {
            (*maker)(node, entry->value);
        } catch (const vb::VbError &) {
            // The node keeps what it had before the failing step.
        }
    }
    return node;
}

// Leaves compact rows out and does not turn them into nodes; held entries are included.
std::vector<NodePtr> Nodes::madeNodes() const {
    std::vector<NodePtr> made;
    for (TreeEntry *entry : m_order)
        if (entry->node)
            made.push_back(entry->node);
    return made;
}

int Nodes::positionOf(const Node *node) const {
    // Null for a removed node, which matches nothing and ends in 0. Comparing entries leaves
    // compact rows untouched.
    const TreeEntry *entry = node->entry();
    for (std::size_t i = 0; i < m_order.size(); ++i)
        if (m_order[i] == entry)
            return int(i) + 1;
    return 0;
}

bool Nodes::rekey(Node *node, const QString &oldKey, const QString &newKey) {
    // Tested before the map changes, so a refusal keeps the old key registered. An empty new key
    // just takes the node out of the map; the caller updates the entry's own key.
    if (!newKey.isEmpty() && find(newKey))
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
    // A child goes to the end of its parent or to its sorted place, so it can wait for the batch
    // to end. First, next and previous need real row numbers and force the held entries in.
    const bool hold = m_batches > 0 && hasRelative && relationship == tvwChild;
    if (!hold)
        place(); // the relative's place and its siblings are read below
    TreeModel *model = m_tree->treeModel();
    TreeEntry *parent = model->root();
    int index = -1; // -1: at the end
    if (hasRelative) {
        // Raises for an unknown relative before anything has been created or registered.
        const NodePtr rel = resolve(relative);
        TreeEntry *relEntry = rel->entry();
        if (relationship == tvwChild) {
            parent = relEntry;
        } else {
            parent = relEntry->parent;
            // Beside a relative at row 3, tvwNext inserts at 4 and tvwPrevious at 3, which pushes
            // the relative down to 4. The remaining relationship keeps -1, the end.
            if (relationship == tvwFirst)
                index = 0;
            else if (relationship == tvwNext)
                index = relEntry->row + 1;
            else if (relationship == tvwPrevious)
                index = relEntry->row;
        }
    } else if (relationship == tvwFirst) {
        index = 0;
    }
    // Held entries are in m_keys already, so a key repeated within a batch is caught here too.
    if (!key.isEmpty() && find(key))
        vb::raiseError(457);

    auto entry = std::make_unique<TreeEntry>();
    entry->parent = parent;
    entry->key = key;
    entry->text = text;
    auto node = std::make_shared<Node>(m_tree, entry.get());
    entry->node = node;
    // Registered even when held, so the node can be found by key or position, or serve as a
    // relative, before the model has it.
    m_order.push_back(entry.get());
    if (!key.isEmpty())
        m_keys.insert(key, node.get());
    node->setImage(image);
    node->setSelectedImage(selectedImage);
    if (hold) {
        // Held back until the batch ends; the view learns of the whole
        // list at once.
        auto held = std::find_if(m_held.begin(), m_held.end(),
                                 [&](const auto &e) { return e.first == parent; });
        if (held == m_held.end()) {
            m_held.emplace_back(parent, std::vector<std::unique_ptr<TreeEntry>>());
            // emplace_back may move the list's storage, so the iterator is taken anew.
            held = std::prev(m_held.end());
        }
        held->second.push_back(std::move(entry));
    } else {
        // Under a sorted parent the text decides the place and overrides the relationship.
        if (parent->sorted)
            index = TreeModel::sortedIndex(parent, text);
        std::vector<std::unique_ptr<TreeEntry>> one;
        one.push_back(std::move(entry));
        model->insert(parent, index, std::move(one));
    }
    return node;
}

int Nodes::addRows(const NodePtr &parentNode, QChar separator, std::vector<TreeRow> rows,
                   std::shared_ptr<const RowMaker> maker) {
    // Held children must be below the parent before the test for taken keys reads its children.
    place();
    const NodePtr parentChecked = resolve(vb::Variant(
        std::static_pointer_cast<com::Object>(std::const_pointer_cast<Node>(parentNode))));
    TreeEntry *parent = parentChecked->entry();
    const QString prefix = parent->key + separator;
    // If the parent's key went from "A" to "B", its old row "x" becomes a node with key "A|x"
    // here, and the new rows are keyed under "B|".
    if (parent->rows && parent->rows->prefix != prefix) {
        // Rows keyed under an earlier key of the parent keep their keys.
        for (const auto &child : parent->children)
            nodeOf(child.get());
    }
    if (!parent->rows) {
        parent->rows = std::make_unique<RowGroup>();
        m_rowParents.push_back(parent);
    }
    parent->rows->prefix = prefix;
    // Prefix and maker are shared by the whole group: rows added earlier and still compact are
    // made by the new maker too.
    parent->rows->maker = std::move(maker);
    parent->rows->indexed = false;

    std::vector<std::unique_ptr<TreeEntry>> entries;
    entries.reserve(rows.size());
    for (TreeRow &row : rows) {
        auto entry = std::make_unique<TreeEntry>();
        entry->parent = parent;
        entry->text = std::move(row.text);
        entry->image = row.image;
        entry->value = row.value;
        entry->compact = true;
        entries.push_back(std::move(entry));
    }
    const bool sorted = parent->sorted;
    // Each row against the one before: whether they come in order, and
    // where equal texts (without regard to case) follow each other.
    std::vector<bool> sameAsBefore(entries.size());
    bool ordered = true;
    // Stops at the first row out of order and leaves later flags unset. That does no harm: a
    // sorted parent computes them again after sorting, and an unsorted one does not use them.
    for (std::size_t i = 1; i < entries.size() && ordered; ++i) {
        const int c = TreeModel::compareText(entries[i - 1]->text, entries[i]->text);
        ordered = c <= 0;
        sameAsBefore[i] = c == 0;
    }
    if (sorted && !ordered) {
        // Stable, so of rows with the same text the first to come is the one kept below.
        std::stable_sort(entries.begin(), entries.end(), lessText);
        for (std::size_t i = 1; i < entries.size(); ++i)
            sameAsBefore[i] = TreeModel::compareText(entries[i - 1]->text, entries[i]->text) == 0;
    }
    // Leave out rows whose key is taken.
    if (!parent->children.empty() || !sorted) {
        // Names are compared with their exact case. A child that is a node counts by its key,
        // since its text may have been changed, and existing children win over new rows.
        QSet<QString> taken;
        for (const auto &child : parent->children) {
            if (child->compact)
                taken.insert(child->text);
            else if (child->key.startsWith(prefix))
                taken.insert(child->key.sliced(prefix.size()));
        }
        std::erase_if(entries, [&](const std::unique_ptr<TreeEntry> &e) {
            if (taken.contains(e->text))
                return true;
            taken.insert(e->text);
            return false;
        });
    } else {
        // Ordered rows: equal texts sit together among those equal without
        // regard to case.
        std::size_t runStart = 0;
        for (std::size_t i = 1; i < entries.size(); ++i) {
            if (!sameAsBefore[i]) {
                runStart = i;
                continue;
            }
            // For "Ab", "AB", "Ab", "b" the run covers the first three: the third equals the first
            // and is dropped, "AB" differs in case and stays, and "b" starts a new run. Rows
            // dropped earlier are null, hence the test.
            for (std::size_t j = runStart; j < i; ++j)
                if (entries[j] && entries[j]->text == entries[i]->text) {
                    entries[i].reset();
                    break;
                }
        }
        std::erase(entries, nullptr);
    }
    // Counted before the entries are moved away; rows left out as duplicates are not in the
    // result.
    const int placed = int(entries.size());
    for (const auto &entry : entries)
        m_order.push_back(entry.get());
    placeUnder(parent, std::move(entries), true);
    return placed;
}

void Nodes::place() {
    while (!m_held.empty()) {
        // Popped before it is placed, so a call back into place() during the insert does not meet
        // this group again. A group below a held parent was started after the parent's own group,
        // so going backwards hands children over before that parent.
        auto [parent, entries] = std::move(m_held.back());
        m_held.pop_back();
        placeUnder(parent, std::move(entries));
    }
}

void Nodes::placeUnder(TreeEntry *parent, std::vector<std::unique_ptr<TreeEntry>> entries,
                       bool ordered) {
    TreeModel *model = m_tree->treeModel();
    // As if each had been added on its own to the sorted parent: after the
    // children with an equal text, in the order they came.
    if (parent->sorted && !ordered)
        std::stable_sort(entries.begin(), entries.end(), lessText);
    // With no order to keep, or no children to fit between, the model gets the whole list in one
    // insert.
    if (!parent->sorted || parent->children.empty()) {
        model->insert(parent, -1, std::move(entries));
        return;
    }
    // Runs of the new entries that fall between the same two children go in
    // together, the last run first so that earlier places stay valid.
    std::vector<std::pair<int, std::vector<std::unique_ptr<TreeEntry>>>> runs;
    for (auto &entry : entries) {
        // Places refer to the children before any insert. For children "b", "d" and entries "a",
        // "c", "cc", "e" they are 0, 1, 1, 2, which makes three runs, put in at 2, 1 and 0. The
        // entries must be in order, or one place would split into several runs.
        const int at = TreeModel::sortedIndex(parent, entry->text);
        if (runs.empty() || runs.back().first != at)
            runs.emplace_back(at, std::vector<std::unique_ptr<TreeEntry>>());
        runs.back().second.push_back(std::move(entry));
    }
    for (auto run = runs.rbegin(); run != runs.rend(); ++run)
        model->insert(parent, run->first, std::move(run->second));
}

void Nodes::forget(TreeEntry *entry) {
    // Marks the whole subtree, compact rows included, and frees nothing; the model still owns the
    // entries.
    for (const auto &child : entry->children)
        forget(child.get());
    entry->removed = true;
    if (entry->rows)
        std::erase(m_rowParents, entry);
    if (const NodePtr node = entry->node) {
        // The key is dropped only if it leads to this very node.
        if (const auto it = m_keys.constFind(entry->key);
            it != m_keys.constEnd() && it.value() == node.get())
            m_keys.erase(it);
        node->markRemoved();
    }
}

void Nodes::dropRemoved() {
    // One pass serves a whole removed subtree. It reads the entries, so it has to run while they
    // still exist.
    std::erase_if(m_order, [](const TreeEntry *entry) { return entry->removed; });
}

void Nodes::Remove(const vb::Variant &index) {
    // Held children of the node must be in its subtree to be forgotten with it; otherwise m_held
    // would keep a pointer to a parent that is gone.
    place();
    const NodePtr node = Item(index);
    TreeEntry *entry = node->entry();
    forget(entry);
    dropRemoved();
    m_tree->treeModel()->take(entry);
}

int Nodes::removeRows(const NodePtr &parentNode) {
    place();
    TreeEntry *parent = parentNode ? parentNode->entry() : nullptr;
    // Nothing to do for a null or removed parent, or one that never got rows; the result is 0
    // rather than an error.
    if (!parent || parent->removed || !parent->rows)
        return 0;
    // Runs of compact rows, the last first so that earlier places stay valid.
    std::vector<std::pair<int, int>> runs; // first row, count
    const auto &children = parent->children;
    for (int i = 0; i < int(children.size());) {
        if (!children[std::size_t(i)]->compact) {
            ++i;
            continue;
        }
        const int first = i;
        // Compact rows have no node, no entry in m_keys and no children, so the flag is enough and
        // forget() is not needed. With rows compact, compact, node, compact the runs are (0, 2)
        // and (3, 1), and 3 is returned; the node stays.
        while (i < int(children.size()) && children[std::size_t(i)]->compact)
            children[std::size_t(i++)]->removed = true;
        runs.emplace_back(first, i - first);
    }
    if (runs.empty())
        return 0;
    dropRemoved();
    int removed = 0;
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        m_tree->treeModel()->takeRows(parent, run->first, run->second);
        removed += run->second;
    }
    return removed;
}

void Nodes::Clear() {
    // Puts held entries into the model so that its clear() drops them with the rest and m_held is
    // left empty.
    place();
    // m_order reaches nodes at every depth, so no walk down the tree is needed. It must come
    // before the model's clear(), as it reads the entries.
    for (TreeEntry *entry : m_order)
        if (entry->node)
            entry->node->markRemoved();
    m_order.clear();
    m_keys.clear();
    m_rowParents.clear();
    m_tree->treeModel()->clear();
}

} // namespace forms
