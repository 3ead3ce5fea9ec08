#pragma once

#include "platform/forms/node.h"

#include <QString>

#include <functional>
#include <optional>

namespace tessary {

class CConnection;
class CTable;

// A wrapper of any node of the connection tree, made on demand. It holds
// nothing but the node (empty for Nothing) and the unsynced mark's flag.
class CNode {
public:
    CNode() = default;
    explicit CNode(forms::NodePtr node) : Node(std::move(node)) {}

    forms::NodePtr Node;

    bool isNothing() const { return !Node; }

    // The text without a trailing " #".
    QString Caption() const;
    void setCaption(const QString &text);
    bool Unsynced() const { return m_unsynced; }
    void setUnsynced(bool unsynced);

    // The connection above; also makes the catalog above the connection's
    // current database (unless the table picker is open), raising when that
    // fails, and while a statement runs on the connection (which the switch
    // would wait for with the program held).
    CConnection Connection() const;
    // The connection above as it is, its current database left alone.
    CConnection ConnectionNode() const;
    int typ() const;
    QString Kind() const;
    CNode Parent() const;
    void DeleteChildren() const;
    CNode Catalog(bool fAlwaysANode = false) const;
    CNode Schema() const;
    QString DefaultSchemaName() const;
    std::optional<CNode> FindSchema(const QString &strSchema) const;
    // The first object below with that database name and object type,
    // loading levels not read yet on the way and waiting for the engine
    // meanwhile: for tests and callers without a window.
    std::optional<CNode> FindObject(const QString &strObject, int eType) const;
    // The same without waiting: each level not read yet on the way is read
    // as the tree reads a level (a job of the connection, the branch saying
    // that it reads), and `then` runs with what was found once the walk has
    // ended; before the call returns when every level on the way is read
    // already. A level that cannot be read (busy, refused, cancelled) is
    // passed over. The fills of the lookup leave the selection alone.
    void FindObjectThen(const QString &strObject, int eType,
                        std::function<void(std::optional<CNode>)> then) const;
    // The same among the levels read already: never reads, never waits.
    std::optional<CNode> FindShownObject(const QString &strObject, int eType) const;
    CNode TableType() const;
    CTable Table() const;
    void setBold(bool fBold) const;
    QString SqlName(const QString &strPostfix = {}, bool fFull = false) const;
    int Icon() const;
    // A folder saves the script of each of its objects, an object its own
    // (then shows its new state); objects that have no script files, and a
    // folder of nothing but such objects, say so; any other node beeps.
    void SaveScript() const;
    // An object shows the state of its script file as it is now (the file
    // may have been edited), and its folder is marked while any object in
    // it differs from the database.
    void RefreshScriptState() const;
    // An object opens in its table window; the root asks for a database
    // file to open; other nodes do nothing. Errors are ignored.
    void OpenNode() const;

private:
    bool m_unsynced = false;
};

namespace Global {
// A wrapper of the node under a key (or of the node itself).
CNode GetCNode(const QString &key);
} // namespace Global

} // namespace tessary
