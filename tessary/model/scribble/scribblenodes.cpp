#include "tessary/model/scribble/scribblenodes.h"

#include "platform/forms/nodes.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/treeview.h"
#include "tessary/model/connection/connections.h"
#include "tessary/model/connection/maketree.h"
#include "tessary/model/scribble/cscribbleblock.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"

namespace tessary {

namespace {

struct BlockState {
    const CTree *tree = nullptr; // the tree the block was made in
    QString key;
    long count = 0;
};

BlockState &block() {
    static BlockState state;
    return state;
}

// The block's node; a tree made anew (or a block closed) has none, and the
// numbering starts again.
forms::NodePtr blockNode() {
    CTree *tree = gTree();
    forms::NodePtr node = tree && tree == block().tree && !block().key.isEmpty()
                              ? tree->Nodes().find(block().key)
                              : nullptr;
    // A tree made anew may reuse the old one's place and give the key to a
    // connection: the block's entry is the empty one.
    const auto &connections = gConnections();
    const std::size_t number = std::size_t(block().key.mid(1).toULongLong());
    if (node && (number >= connections.size() || connections[number]))
        node = nullptr;
    if (!node)
        block() = BlockState();
    return node;
}

} // namespace

CScribbleBlock &ScribbleBlock() {
    // Pasted tables become nodes of the tree's scribbling block.
    static CScribbleBlock block = [] {
        CScribbleBlock made;
        made.setNodeMaker(&NewTblScribble);
        return made;
    }();
    return block;
}

QString ScribbleBlockKey() {
    return blockNode() ? block().key : QString();
}

void NewConScribble() {
    CTree *tree = gTree();
    if (!tree)
        return;
    forms::NodePtr node = blockNode();
    if (!node) {
        auto &connections = gConnections();
        if (connections.empty())
            connections.resize(1); // numbers start at 1
        connections.push_back(nullptr);
        const QString key = QLatin1Char('Z') + QString::number(connections.size() - 1);
        AddRootNode();
        node = tree->Nodes().Add(RootKey, forms::tvwChild, key, QStringLiteral("Scribbling-block"),
                                 std::int16_t(imgConnection));
        Global::InitConnectionNodeTag(node, QString(), QString(), 0, QString(), QString(),
                                      vb::Variant(), vb::Variant());
        node->setExpandedImage(std::int16_t(imgConnection));
        block().key = key;
        block().tree = tree;
    }
    tree->SelectNode(vb::Variant(node));
}

QString NewTblScribble(const QString &caption) {
    CTree *tree = gTree();
    if (!tree)
        return QString();
    if (!blockNode())
        NewConScribble();
    const forms::NodePtr parent = blockNode();
    if (!parent)
        return QString();
    const QString number = QString::number(block().count++);
    const QString key = block().key + KeySeparator + number + KeySeparator;
    forms::NodePtr node =
        tree->Nodes().Add(block().key, forms::tvwChild, key, caption.isEmpty() ? number : caption,
                          std::int16_t(imgTableClosed));
    node->setExpandedImage(std::int16_t(imgTableOpen));
    Global::InitNodeTag(node, ntObject, key, vb::Variant(), QString(), otNone);
    Global::SetNodeTag(parent, tsLastObjectKey, vb::Variant(key));
    tree->SelectNode(vb::Variant(node));
    return key;
}

bool AskToCloseConScribble() {
    const forms::NodePtr node = blockNode();
    if (!node || node->Children() == 0)
        return true;
    return forms::MsgBox(QStringLiteral("The scribbling-block will be closed and all scribble "
                                        "tables will be deleted."),
                         forms::vbOKCancel,
                         QStringLiteral("Close Scribbling-block")) != forms::vbCancel;
}

void DropConScribble() {
    if (!blockNode())
        return;
    ScribbleBlock().RemoveAllTables();
    // The node goes with the connection's close; the next block starts its
    // numbering again.
    block() = BlockState();
}

bool CloseConScribble() {
    if (!AskToCloseConScribble())
        return false;
    DropConScribble();
    return true;
}

} // namespace tessary
