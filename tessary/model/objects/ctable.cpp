/*
 * Answers questions about one database object from the tree node that stands for it, opens it in
 * windows, and runs an external tool on its script. The wrapper keeps no state but the node, so
 * answers are read from the node's tag, the tree or the open window at the time of the call. A
 * copy node holds the key of its source, and both the object's name and further copies are reached
 * through that link. The name in turn feeds the SQL text, the identifiers and the parameters of
 * dialect terms. Several reads run under vb::resumeNext and give an empty or false result when
 * they fail.
 */
#include "tessary/model/objects/ctable.h"

#include "platform/ado/recordset.h"
#include "platform/forms/nodes.h"
#include "platform/forms/runtime.h"
#include "platform/forms/treeview.h"
#include "platform/sys/process.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/scribble/cscribbleblock.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/model/tree/tablewindows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

namespace tessary {

vb::Variant CTable::Prop(int slot) const {
    return Global::GetNodeTag(Node, slot);
}

CNode CTable::cnode() const {
    return CNode(Node);
}

// Goes straight to the connection node above instead of through CNode::Connection, which is
// declared to switch the connection's current database as well.
CConnection CTable::Connection() const {
    return CConnection(Global::FindNodeOfType(Node, ntConnection));
}

bool CTable::IsCopy() const {
    return Global::IsNodeCopy(Node);
}

// The range takes in otTable and leaves out otSequence. The connection is looked up last, only for
// nodes that pass the cheaper tests.
bool CTable::IsOriginalTable() const {
    return ObjectType() < otSequence && ObjectType() >= otTable && !IsCopy() &&
           !Connection().IsScribble();
}

bool CTable::IsDbObject() const {
    return !IsCopy() && ObjectType() != otCommand;
}

bool CTable::IsScriptableObject() const {
    const int t = ObjectType();
    return !IsCopy() && t >= otView && t <= otTrigger;
}

// A copy's name is read from its source node, found by the key in tsLink. Any error on the way
// leaves the name empty.
QString CTable::DbTableName() const {
    QString name;
    vb::resumeNext([&] {
        forms::NodePtr source = Node;
        if (IsCopy()) {
            CTree *tree = gTree();
            source = tree ? tree->Nodes().find(vb::CStr(Prop(tsLink))) : nullptr;
        }
        name = vb::CStr(Global::GetNodeTag(source, tsDbName));
    });
    return name;
}

// A command's stored name is itself the text to run, so it is returned undecorated and tested
// before the range. Types above otSynonym have nothing to select from and give an empty Variant.
vb::Variant CTable::Sql() const {
    const int t = ObjectType();
    if (t == otCommand)
        return DbTableName();
    if (t <= otSynonym)
        return QStringLiteral("SELECT * FROM ") + Connection().DecorateName(DbTableName());
    return {};
}

QString CTable::Caption() const {
    QString text;
    vb::resumeNext([&] { text = Node->Text(); });
    return text;
}

TableWindow *CTable::Form() const {
    return Global::FindTableForm(Node);
}

int CTable::ObjectType() const {
    return Global::ObjectTypeOf(Node);
}

QString CTable::ObjectTypeName() const {
    return Global::ObjectTypeName(ObjectType());
}

// Catalog, schema and name, in that order. A missing or blank catalog or schema becomes an empty
// Variant rather than an empty string; the name is passed as it is.
vb::Variant CTable::IdentifierArray() const {
    auto part = [](const CNode &n) -> vb::Variant {
        const QString c = n.isNothing() ? QString() : n.Caption();
        return c.isEmpty() ? vb::Variant() : vb::Variant(c);
    };
    const CNode node(Node);
    return vb::Variant::array({part(node.Catalog()), part(node.Schema()), DbTableName()});
}

bool CTable::IsOpen() const {
    bool open = false;
    vb::resumeNext([&] { open = vb::CBool(Prop(tsIsOpen)); });
    return open;
}

ado::RecordsetPtr CTable::Recordset() const {
    ado::RecordsetPtr records;
    // The error state is put back at the end, so a failure in here neither shows up in the
    // caller's Err nor wipes out an error it still has to read.
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        if (Connection().IsScribble()) {
            records = ScribbleBlock().OpenTable(DbTableName());
            return;
        }
        // A clone: whoever reads it moves neither the window's current
        // record nor its edit.
        if (TableWindow *window = Form())
            if (const ado::RecordsetPtr shown = window->Recordset())
                records = shown->Clone();
    });
    vb::Err().set(before);
    return records;
}

void CTable::OpenNode() const {
    if (CTree *tree = gTree())
        tree->OpenTbl(*this, false, nullptr, QString());
}

void CTable::OpenNodeCopy(const QString &strFilter) const {
    CTree *tree = gTree();
    if (!tree || !Node)
        return;
    forms::NodePtr source = Node;
    if (IsCopy())
        source = tree->Nodes().find(vb::CStr(Prop(tsLink)));
    if (!source)
        return;
    constexpr int MaxCopies = 1000;
    const QString sourceKey = source->Key();
    forms::NodePtr copy;
    // Takes the first free number: with source key K and K1 in use, the copy gets K2 and, without
    // a filter, a caption such as "Orders (2)". With a filter, the caption shows the filter
    // instead.
    for (int n = 1; n <= MaxCopies && !copy; ++n) {
        const QString key = sourceKey + QString::number(n);
        if (tree->Nodes().find(key))
            continue;
        const QString text = QStringLiteral("%1 (%2)").arg(
            source->Text(), strFilter.isEmpty() ? QString::number(n) : strFilter);
        copy = tree->Nodes().Add(vb::Variant(source), forms::tvwNext, key, text,
                                 Global::OpenImage(vb::CInt(source->Image())));
    }
    if (!copy) {
        forms::Beep();
        return;
    }
    // The tag must be filled before the window opens, since the name of a copy is found through
    // it.
    Global::InitNodeTag(copy, ntObject, vb::CStr(Global::GetNodeTag(source, tsDbName)),
                        vb::Variant(sourceKey), QString(), otNone);
    tree->OpenTbl(CTable(copy), false, nullptr, strFilter);
}

std::vector<std::pair<QString, QString>> CTable::ObjectParameters(bool fNoObjectParameters) const {
    std::vector<std::pair<QString, QString>> pairs;
    const CNode node(Node);
    const CNode schema = node.Schema();
    pairs.emplace_back(QStringLiteral("Schema"), schema.isNothing() ? QString() : schema.Caption());
    if (fNoObjectParameters)
        return pairs;
    pairs.emplace_back(QStringLiteral("ObjectName"), DbTableName());
    // Package containers above: walking up while the kind changes.
    QString lastKind = node.Kind();
    // Stops at the first kind without a leading asterisk or equal to the one just below. Under
    // parents *A, *B, *B, the result gains *A and the nearer *B only.
    for (CNode p = node.Parent(); !p.isNothing(); p = p.Parent()) {
        const QString kind = p.Kind();
        if (!kind.startsWith(QLatin1Char('*')) || kind == lastKind)
            break;
        QString dbName;
        vb::resumeNext([&] { dbName = vb::CStr(Global::GetNodeTag(p.Node, tsDbName)); });
        pairs.emplace_back(kind, dbName);
        lastKind = kind;
    }
    return pairs;
}

QString CTable::SqlTermS(const QString &strVar, bool fNoObjectParameters) const {
    return Connection().SqlTermA(strVar + CNode(Node).Kind(),
                                 ObjectParameters(fNoObjectParameters));
}

int CTable::ExecuteExternalCommand(const QString &strCmd, const QString &scriptFile,
                                   bool fWithDbFile, const QString &scriptText,
                                   const std::function<bool()> &onWait) {
    QStringList arguments;
    QString temporary;
    if (fWithDbFile) {
        // Automatic removal is off because the file object ends with this block, before the tool
        // has read the file. From here on each exit has to remove it by hand.
        QTemporaryFile file(QDir::temp().filePath(QStringLiteral("tessaryXXXXXX.sql")));
        file.setAutoRemove(false);
        if (!file.open())
            vb::raiseError(75);
        const QByteArray bytes = scriptText.toLocal8Bit();
        temporary = file.fileName();
        // A write may only reach the buffer, so the flush is needed to notice a full disk. The
        // reason is fetched before close, which resets it.
        const bool written = file.write(bytes) == bytes.size() && file.flush();
        const QString why = file.errorString();
        file.close();
        if (!written) {
            QFile::remove(temporary);
            vb::raiseError(75,
                           QStringLiteral("Path/File access error: %1: %2").arg(temporary, why));
        }
        arguments << temporary;
    }
    // The tool gets the temporary file with the database text first, when there is one, and the
    // script file last.
    arguments << scriptFile;
    int code = -1;
    try {
        code = sys::RunAndWait(strCmd, arguments, onWait);
    } catch (...) {
        if (!temporary.isEmpty())
            QFile::remove(temporary);
        throw;
    }
    if (!temporary.isEmpty())
        QFile::remove(temporary);
    return code;
}

} // namespace tessary
