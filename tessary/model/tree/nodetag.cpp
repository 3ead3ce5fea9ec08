/*
 * Stores what the model knows about a tree node in a Variant array in the node's Tag, and reads it
 * back by slot number. A connection node holds a second array in its tsLink slot, reached through
 * the slot numbers from tsLastObjectKey up. The typed readers turn a failed read into a neutral
 * value, and the searches along the tree build on them. The rest maps object types to images and
 * display names, relying on the order in which the image numbers are laid out.
 */
#include "tessary/model/tree/nodetag.h"

#include "platform/forms/nodes.h"
#include "platform/forms/treeview.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/tree/ctree.h"

namespace tessary::Global {

namespace {
constexpr int TagSlots = 7;
constexpr int ConnectionDataSlots = 9;
constexpr int ConnPropsCount = 7;
} // namespace

// Raises 91 without a node and 13 when the tag, or the link of a connection slot, is not an array,
// so a caller that cannot be sure of the node needs a guard such as resumeNext. Slot
// tsLastObjectKey + 2, for instance, reads element 2 of the link array, the catalog separator.
vb::Variant GetNodeTag(const forms::NodePtr &node, int slot) {
    if (!node)
        vb::raiseError(91);
    const vb::Variant tag = node->Tag();
    if (!tag.isArray())
        vb::raiseError(13);
    if (slot >= tsLastObjectKey) {
        const vb::Variant &data = tag.at(tsLink);
        if (!data.isArray())
            vb::raiseError(13);
        return data.at(slot - tsLastObjectKey); // raises 9 when out of range
    }
    return tag.at(slot);
}

// Changes the tag and then stores it as a whole. An error, such as a slot out of range, is
// swallowed before setTag is reached, so the caller is not told that nothing was written.
void SetNodeTag(const forms::NodePtr &node, int slot, const vb::Variant &value) {
    vb::resumeNext([&] {
        vb::Variant tag = node->Tag();
        if (slot >= tsLastObjectKey)
            tag.at(tsLink).at(slot - tsLastObjectKey) = value;
        else
            tag.at(slot) = value;
        node->setTag(tag);
    });
}

void InitNodeTag(const forms::NodePtr &node, int nodeType, const QString &dbName,
                 const vb::Variant &link, const QString &kind, int objectType) {
    // The positions in this array are what the slot constants index, so an element moved or
    // inserted here needs the constants changed with it.
    node->setTag(vb::Variant::array({link, vb::Variant(std::int16_t(nodeType)), dbName,
                                     vb::Variant(std::int32_t(0)), kind,
                                     vb::Variant(std::int16_t(objectType)), false}));
    node->setImage(std::int16_t(CNode(node).Icon()));
}

void InitConnectionNodeTag(const forms::NodePtr &node, const QString &catalogSeparator,
                           const QString &schemaSeparator, int catalogLocation, const QString &path,
                           const QString &extension, const vb::Variant &connProps,
                           const vb::Variant &fileType) {
    // The order here is that of the slots from tsLastObjectKey on, not that of the parameters: the
    // schema separator comes before the catalog separator, and fileType before connProps.
    const vb::Variant data = vb::Variant::array({QString(), schemaSeparator, catalogSeparator,
                                                 vb::Variant(std::int16_t(catalogLocation)), path,
                                                 extension, fileType, false, connProps});
    InitNodeTag(node, ntConnection, QString(), data, QString(), otNone);
}

vb::Variant NewConnProps() {
    std::vector<vb::Variant> items(ConnPropsCount, vb::Variant(QString()));
    return vb::Variant::array(std::move(items));
}

// A copy is known by a non-empty string in its link slot. A connection node, whose link is an
// array, gives false, and so does a node whose tag cannot be read.
bool IsNodeCopy(const forms::NodePtr &node) {
    bool copy = false;
    vb::resumeNext([&] {
        const vb::Variant link = GetNodeTag(node, tsLink);
        copy = link.isString() && !link.stringRef().isEmpty();
    });
    return copy;
}

QString GetConnProp(const forms::NodePtr &connectionNode, int element) {
    return vb::CStr(GetNodeTag(connectionNode, tsConnProps).at(element));
}

void SetConnProp(const forms::NodePtr &connectionNode, int element, const QString &text) {
    vb::resumeNext([&] {
        vb::Variant props = GetNodeTag(connectionNode, tsConnProps);
        // Writing the same text again must not mark the connection as changed. An element out of
        // range also fails here, before the flag is set.
        if (vb::CStr(props.at(element)) == text)
            return;
        SetNodeTag(connectionNode, tsChanged, true);
        props.at(element) = text;
        SetNodeTag(connectionNode, tsConnProps, props);
    });
}

// A missing node or an unreadable tag gives ntUnknown instead of an error, which lets the searches
// below test any node on their way.
int NodeTypeOf(const forms::NodePtr &node) {
    int type = ntUnknown;
    vb::resumeNext([&] { type = vb::CInt(GetNodeTag(node, tsNodeType)); });
    return type;
}

int ObjectTypeOf(const forms::NodePtr &node) {
    int type = otNone;
    vb::resumeNext([&] { type = vb::CInt(GetNodeTag(node, tsObjectType)); });
    return type;
}

bool IsSelectedInSubtree(const forms::NodePtr &node) {
    // The tree selects one node at most: the node holds it when it lies on
    // the way up from the selected node. Walking down instead would reach
    // every table of a large folder.
    bool selected = false;
    vb::resumeNext([&] {
        forms::TreeView *tree = node->treeView();
        const forms::NodePtr current = tree ? tree->SelectedItem() : nullptr;
        if (!current || !current->Selected())
            return;
        // The walk starts at the selected node itself, so a node that is itself selected counts as
        // well.
        for (forms::NodePtr n = current; n && !selected; n = n->Parent())
            selected = n == node;
    });
    return selected;
}

forms::NodePtr FindNodeOfType(const forms::NodePtr &node, int type) {
    if (!node)
        return nullptr;
    const int own = NodeTypeOf(node);
    // Relies on type numbers that grow from the connection downwards: a type up to the node's own
    // is looked for on the node and its ancestors, a larger one only below it.
    if (type <= own) {
        for (forms::NodePtr n = node; n; n = n->Parent())
            if (NodeTypeOf(n) == type)
                return n;
        return nullptr;
    }
    // The child on the way up from the selected node, when it is of the type.
    forms::NodePtr found;
    vb::resumeNext([&] {
        forms::TreeView *tree = node->treeView();
        const forms::NodePtr current = tree ? tree->SelectedItem() : nullptr;
        if (!current || !current->Selected())
            return;
        // Only the direct child of the node on the selection's path is tested, not deeper levels.
        // When the node is itself the selected one, the climb never meets a child of it and the
        // result is null.
        for (forms::NodePtr n = current; n; n = n->Parent())
            if (n->Parent() == node) {
                if (NodeTypeOf(n) == type)
                    found = n;
                return;
            }
    });
    return found;
}

// Connection nodes are keyed "Z" and their number, so 3 looks up "Z3". Gives null while there is
// no tree, where CTree::Connection raises an error for a missing node.
forms::NodePtr FindConnectionNode(int connectionNumber) {
    CTree *tree = gTree();
    if (!tree)
        return nullptr;
    return tree->Nodes().find(QLatin1Char('Z') + QString::number(connectionNumber));
}

// Each open image must directly follow its closed one in the numbering. Images not listed,
// including those already open, come back unchanged, so a repeated call does no harm.
int OpenImage(int image) {
    switch (image) {
    case imgFolderClosed:
    case imgTableClosed:
    case imgProcedureClosed:
    case imgFunctionClosed:
    case imgSequenceClosed:
        return image + 1;
    default:
        return image;
    }
}

int ClosedImage(int image) {
    switch (image) {
    case imgFolderOpen:
    case imgTableOpen:
    case imgProcedureOpen:
    case imgFunctionOpen:
    case imgSequenceOpen:
        return image - 1;
    default:
        return image;
    }
}

namespace {
// The closed image of an object type, and the first of its four script
// images (plain, read-only, differing, both), or -1.
std::pair<int, int> objectImages(int objectType) {
    switch (objectType) {
    case otView:
        return {imgTableClosed, imgViewScript};
    case otSequence:
    case otSequenceScript:
        return {imgSequenceClosed, imgSequenceScript};
    case otProcedure:
        return {imgProcedureClosed, imgViewScript};
    case otFunction:
        return {imgFunctionClosed, imgFunctionScript};
    case otTrigger:
        return {imgTrigger, imgTriggerScript};
    case otPackage:
    case otPackageBody:
    case otPackageContainer:
        return {imgFolderClosed, -1};
    default:
        return {imgTableClosed, -1};
    }
}
} // namespace

// A negative scriptState asks for the closed image, which types without script images get in any
// case. Otherwise the state, 0 to 3, is the offset into the four: a view with state 2 gets
// imgViewScript + 2, the differing one.
int ObjectImage(int objectType, int scriptState) {
    const auto [closed, script] = objectImages(objectType);
    return script < 0 || scriptState < 0 ? closed : script + scriptState;
}

bool HasScriptImages(int objectType) {
    return objectImages(objectType).second >= 0;
}

// Keeps the first letter of each word as it is and lowers the rest, so "SYSTEM TABLE" becomes
// "System Tables". The s is added to the end of the whole text, even when that is empty.
QString PluralCaption(const QString &typeText) {
    QStringList words = typeText.split(QLatin1Char(' '));
    for (QString &w : words)
        if (!w.isEmpty())
            w = w.left(1) + w.mid(1).toLower();
    return words.join(QLatin1Char(' ')) + QLatin1Char('s');
}

int NextTempCommandNumber() {
    // The count starts at 0 and runs for the whole process, so no number comes back when a command
    // is closed.
    static int next = 0;
    return next++;
}

QString ObjectTypeName(int objectType) {
    switch (objectType) {
    case otTable:
        return QStringLiteral("Table");
    case otView:
        return QStringLiteral("View");
    case otSequence:
        return QStringLiteral("Sequence");
    case otSequenceScript:
        return QStringLiteral("Sequence Script");
    case otProcedure:
        return QStringLiteral("Procedure");
    case otFunction:
        return QStringLiteral("Function");
    case otPackage:
        return QStringLiteral("Package");
    case otPackageBody:
        return QStringLiteral("Package Body");
    case otTrigger:
        return QStringLiteral("Trigger");
    // Types without a name here, otPackageContainer among them, give an empty string, which
    // callers have to expect.
    default:
        return QString();
    }
}

} // namespace tessary::Global
