#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace forms {

class Node;

// Makes a compact row into a full node: gives the new Node the tag and
// images the program keeps for it, from the row's own value.
using RowMaker = std::function<void(const std::shared_ptr<Node> &node, std::int32_t value)>;

// A row of a folder handed to the tree in bulk: text, image position and a
// value of the program's own that its maker turns into the node's tag.
struct TreeRow {
    QString text;
    std::int16_t image = 0;
    std::int32_t value = 0;
};

struct TreeEntry;

// What a parent holding compact rows keeps for them: how their keys are
// made (its own key, the separator, the row's text), who makes their nodes,
// and a lookup of their texts built on the first search by key.
struct RowGroup {
    QString prefix; // the parent's key and the separator
    std::shared_ptr<const RowMaker> maker;
    QHash<QString, TreeEntry *> byText; // built on demand; emptied when children change
    bool indexed = false;
};

// One node of a tree view as the view's model holds it. A node placed by
// Nodes.Add has its Node object from the start; a compact row gets one only
// when code asks for it, so a folder of ten thousand tables costs a small
// record per table.
struct TreeEntry {
    TreeEntry *parent = nullptr;
    std::vector<std::unique_ptr<TreeEntry>> children;
    int row = -1; // place among the parent's children; -1 while held back
    QString text;
    QString key;                // a compact row's key is made from its parent's on demand
    std::shared_ptr<Node> node; // empty while the row is compact
    std::unique_ptr<RowGroup> rows;
    std::int32_t value = 0;
    std::int16_t image = 0;
    bool compact = false;
    bool bold = false;
    bool sorted = false;
    bool removed = false;

    // Renumbers the children from the given place on.
    void renumber(int from = 0) {
        for (int i = from; i < int(children.size()); ++i)
            children[std::size_t(i)]->row = i;
        if (rows)
            rows->indexed = false;
    }
};

} // namespace forms
