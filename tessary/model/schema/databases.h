#pragma once

#include "platform/adox/catalog.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/schema/catalogread.h"

#include <QString>

#include <functional>
#include <vector>

namespace tessary::DataBases {

// Builds and rebuilds a connection's branch of the tree from what the
// provider reports. Levels are read lazily: catalogs, schemas and package
// containers get a placeholder child and are read when expanded. Every step
// runs with errors ignored; a source of objects that cannot be read is
// reported once in the error box and adds nothing.

// The catalogs of a connection (empty: the active one); the result of the
// lower level when the reading went down to it, else 0.
int FillConnectionNode(const CConnection &connection = {});
// The schemas of a catalog, or of a connection without catalogs.
int FillCatalogNode(const CNode &node);
// Folders and objects below a node (empty: the active node), or the members
// of a package. The node to select afterwards: keyToSelect, replaced by the
// key of a new folder captioned folderToSelect or a new object named
// nameToSelect. Result: the number of rows placed in "Tables".
int FillSchemaNode(const CNode &node, QString nameToSelect = {}, QString keyToSelect = {},
                   QString folderToSelect = {});
void FillObjectObjects(const CNode &node);
// Where a new node goes under the node with that key: appended last, but
// before the temporary commands folder.
void InsertPosition(QString &key, int &relationship);
// Reads a node's level again (the selected node when empty) and waits for
// the engine meanwhile: for callers that need the nodes at once. A
// connection busy with a job is not read (BusyWithStatement says so).
void RefreshNode(const CNode &node = {});
void RefreshAllConnections();
// RefreshNode's part after the engine: fills the level from what the reading
// in effect holds (CatalogReading), reading the rest at once.
void FillNode(const CNode &node);

// Reads a node's level again (the selected node when empty) without waiting:
// the engine is read as one job of the connection while the program goes
// on, the branch showing that it reads (a last child "Reading..."), and the
// level is filled once the job has ended; then `then` runs with true. A
// read cancelled (Escape in the tree, ReadCancel), refused or failed leaves
// the branch as it was and runs `then` with false; a lost connection keeps
// its failure in Err for the caller, who may offer to connect again. Reads
// of one connection take turns; work of another kind that holds the
// connection refuses the read (`then` with false, Err saying it is busy).
// A read for a lookup (ReadFor::Lookup) is nobody opening the level: its
// fill leaves the selection where it is, unless an open asks for the same
// read before its fill.
enum class ReadFor { Open, Lookup };
void ReadNode(const CNode &node, std::function<void(bool read)> then = {},
              ReadFor purpose = ReadFor::Open);
// A read of the node's connection runs or waits now.
bool Reading(const CNode &node);
// A read of any connection runs or waits now.
bool ReadingAny();
// Stops the reads of the node's connection: the one that runs is
// cancelled, those that wait are dropped.
void ReadCancel(const CNode &node);
// What a folder's fill reads, at a catalog and a schema (empty ones do not
// restrict).
std::vector<CatalogRequest> SchemaNodeRequests(const CConnection &connection,
                                               const QString &catalog, const QString &schema);
// Drops the selected object after asking, unloading every window of it.
void DeleteActiveObject();
// Drops one object through the catalog, else by statement; errors reach the
// caller.
void DropObject(const adox::CatalogPtr &catalog, const QString &name, int objectType);

// The object type and folder type of a row's raw type text.
int ObjectTypeOfRow(const QString &rawType);
QString FolderTypeOfRow(const QString &rawType, const QString &providerKey);
int MemberTypeOfRow(const QString &rawType);

} // namespace tessary::DataBases
