#pragma once

#include "platform/ado/recordset.h"
#include "platform/forms/node.h"
#include "platform/vb/variant.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tessary {

class CNode;
class CConnection;
class TableWindow;

// A wrapper of an object node or a copy node, made on demand; empty Node
// for Nothing.
class CTable {
public:
    CTable() = default;
    explicit CTable(forms::NodePtr node) : Node(std::move(node)) {}

    forms::NodePtr Node;
    bool isNothing() const { return !Node; }

    vb::Variant Prop(int slot) const;
    CNode cnode() const;
    CConnection Connection() const;
    bool IsCopy() const;
    bool IsOriginalTable() const;
    bool IsDbObject() const;
    bool IsScriptableObject() const;
    QString DbTableName() const;
    QString DbObjectName() const { return DbTableName(); }
    vb::Variant Sql() const;
    QString Caption() const;
    TableWindow *Form() const;
    int ObjectType() const;
    QString ObjectTypeName() const;
    vb::Variant IdentifierArray() const;
    bool IsOpen() const;
    // The object's records: a clone of its open window's recordset, or the
    // scribble table's; nothing when there is none.
    ado::RecordsetPtr Recordset() const;

    // Opens the object in its table window (or brings that to the front).
    void OpenNode() const;
    // Opens a further window on the object, tied to a new copy node beside
    // the source node and filtered by strFilter. A copy of a copy is made
    // from the source; after 1000 copies of one object it only beeps.
    void OpenNodeCopy(const QString &strFilter) const;

    // A term of the object's dialect, looked up under the term name followed
    // by the object's kind, with the object parameters: "Schema", then
    // (unless left out) "ObjectName" and one per package-container ancestor.
    QString SqlTermS(const QString &strVar, bool fNoObjectParameters = false) const;
    std::vector<std::pair<QString, QString>> ObjectParameters(bool fNoObjectParameters) const;

    // The object's DDL script file in its connection's script folder (empty
    // for objects that have none), its extension, and its states.
    QString ScriptFileName() const;
    QString Extension() const;
    bool HasScriptFile() const;
    bool IsScriptFileLocked() const;
    // With View > Compare Script Files checked: the file differs from the
    // database's text in more than comments and white space; marks the
    // parent node. A text that cannot be read never counts as different.
    bool IsScriptFileUnsynced() const;
    // The kind under which the dialect's terms serve the object: its node's,
    // or for an object listed without one, that of its type (TermKindOf: the
    // type's word in capitals; views have none).
    QString TermKind() const;
    static QString TermKindOf(int objectType);
    // The database's DDL text of the object, as the design window opens it:
    // the dialect's source term of its kind, else the provider's views or
    // procedures rowset; a view always under its own CREATE VIEW clause.
    // Raises when the database gives no text.
    QString SourceText() const;
    // The same for the script files: nothing (and the reason in error) when
    // it cannot be read.
    std::optional<QString> ScriptText(QString *error = nullptr) const;
    // Writes the script file when it is missing or unsynced; never from a
    // failed read, and over a file that differs only when the user agrees
    // (the file may hold edits of the user's own). Given stop, the question
    // offers Cancel too, which sets it. True when the file is (now) in step.
    bool SaveScript(bool *stop = nullptr) const;

    // Runs an external tool on the object's script file: the tool with its
    // arguments as a list, never through a shell. The database text is first
    // written to a temporary file when fWithDbFile is set; that file is
    // removed afterwards. scriptText and scriptFile come from the script files.
    static int ExecuteExternalCommand(const QString &strCmd, const QString &scriptFile,
                                      bool fWithDbFile, const QString &scriptText,
                                      const std::function<bool()> &onWait = {});
};

} // namespace tessary
