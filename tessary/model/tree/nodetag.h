#pragma once

#include "platform/forms/node.h"
#include "platform/vb/variant.h"

#include <QString>

namespace tessary {

// Keys are paths of texts from the connection down, joined by NUL, which
// never occurs in a name.
inline constexpr QChar KeySeparator = QChar(0);

enum NodeType : int {
    ntUnknown = 0,
    ntRoot = 1,
    ntConnection = 2,
    ntCatalog = 3,
    ntSchema = 4,
    ntFolder = 5,
    ntObject = 6,
};

enum ObjectType : int {
    otNone = -1,
    otTable = 0,
    otView = 1,
    otSynonym = 2,
    otSequence = 3,
    otSequenceScript = 4,
    otProcedure = 5,
    otFunction = 6,
    otPackage = 7,
    otPackageBody = 8,
    otTrigger = 9,
    otPackageContainer = 10,
    otCommand = 11,
};

// Slots of a node's tag; 7 to 15 address the connection data that a
// connection node keeps in slot 0.
enum TagSlot : int {
    tsLink = 0,
    tsNodeType = 1,
    tsDbName = 2,
    tsItemHandle = 3,
    tsKind = 4,
    tsObjectType = 5,
    tsIsOpen = 6,
    tsLastObjectKey = 7,
    tsSchemaSeparator = 8,
    tsCatalogSeparator = 9,
    tsCatalogLocation = 10,
    tsTranslationPath = 11,
    tsTranslationExtension = 12,
    tsFileType = 13,
    tsChanged = 14,
    tsConnProps = 15,
};

// Elements of the connection properties (tag slot 15).
enum ConnProp : int {
    cpFileName = 0,
    cpTitle = 1,
    cpConnectionString = 2,
    cpLoginPrompt = 3,
    cpCursor = 4,
    cpProfessionalMode = 5,
    cpScriptFolder = 6,
};

// Positions in the tree's image list.
enum NodeImage : int {
    imgNone = 0,
    imgRoot = 1,
    imgConnection = 2,
    imgFolderClosed = 3,
    imgFolderOpen = 4,
    imgTableClosed = 5,
    imgTableOpen = 6,
    imgProcedureClosed = 7,
    imgProcedureOpen = 8,
    imgFunctionClosed = 9,
    imgFunctionOpen = 10,
    imgTrigger = 11,
    imgSequenceClosed = 12,
    imgSequenceOpen = 13,
    // The first of four script-state images (plain, read-only, differing,
    // read-only and differing) of each kind of scriptable object.
    imgViewScript = 14,
    imgFunctionScript = 18,
    imgTriggerScript = 22,
    imgSequenceScript = 26,
    imgLast = 29,
};

inline const QString RootKey = QStringLiteral("Connections");
inline const QString TempCommandsName = QStringLiteral("_TempCommands");

namespace Global {

// Slots 0-6 of the tag, or for 7-15 the element slot-7 of the connection
// data; raises when the node has no tag or the slot is out of range.
vb::Variant GetNodeTag(const forms::NodePtr &node, int slot);
// Replaces the whole tag with the slot changed; errors are ignored.
void SetNodeTag(const forms::NodePtr &node, int slot, const vb::Variant &value);
// A fresh tag (link, node type, name, 0, kind, object type, False), then the
// node's image from it.
void InitNodeTag(const forms::NodePtr &node, int nodeType, const QString &dbName,
                 const vb::Variant &link, const QString &kind, int objectType);
void InitConnectionNodeTag(const forms::NodePtr &node, const QString &catalogSeparator,
                           const QString &schemaSeparator, int catalogLocation, const QString &path,
                           const QString &extension, const vb::Variant &connProps,
                           const vb::Variant &fileType);
// A ConnProps array of its seven elements, empty texts.
vb::Variant NewConnProps();
bool IsNodeCopy(const forms::NodePtr &node);
QString GetConnProp(const forms::NodePtr &connectionNode, int element);
void SetConnProp(const forms::NodePtr &connectionNode, int element, const QString &text);

// The node type of a node, 0 when it has none.
int NodeTypeOf(const forms::NodePtr &node);
int ObjectTypeOf(const forms::NodePtr &node);

// Upwards for a type at or above the node's own; for a deeper type the
// direct child of that type that holds the selection.
forms::NodePtr FindNodeOfType(const forms::NodePtr &node, int type);
bool IsSelectedInSubtree(const forms::NodePtr &node);
forms::NodePtr FindConnectionNode(int connectionNumber);

int OpenImage(int image);
int ClosedImage(int image);
// The image of an object of the type. Views, routines, triggers and
// sequences show their script file: scriptState is -1 without one, else 1
// when the file is read-only plus 2 when it differs from the database.
int ObjectImage(int objectType, int scriptState = -1);
// Whether the image of an object of the type tells of its script file.
bool HasScriptImages(int objectType);
QString PluralCaption(const QString &typeText);
int NextTempCommandNumber();
QString ObjectTypeName(int objectType);

} // namespace Global

} // namespace tessary
