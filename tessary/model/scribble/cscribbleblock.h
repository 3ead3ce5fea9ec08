#pragma once

#include "platform/ado/recordset.h"

#include <QString>

#include <functional>
#include <map>

namespace tessary {

struct PastedTable;

// The scribbling block's tables: in-memory recordsets kept under the node
// keys of their scribble tables. Tables pasted from the clipboard get
// Variant fields that may be Null; an empty cell is Null.
class CScribbleBlock {
public:
    // Adds the tree node of a new scribble table with the given caption and
    // gives its key; set by the tree, which owns the nodes.
    using NodeMaker = std::function<QString(const QString &caption)>;
    void setNodeMaker(NodeMaker maker) { m_makeNode = std::move(maker); }

    // A clone of the stored recordset of that key (opened first when it is
    // closed); nullptr when there is no such table.
    ado::RecordsetPtr OpenTable(const QString &name);
    // Stores a recordset under a key (a new client-side keyset recordset when
    // none is given); a key in use raises 457.
    ado::RecordsetPtr NewTable(const QString &key, ado::RecordsetPtr recordset);
    // Removes a table; an unknown key raises 5.
    void RemoveTable(const QString &key);
    void RemoveAllTables();

    // Makes a scribble table from an HTML fragment or from tab-separated
    // lines; true when one was made. The questions go through the prompts.
    bool PasteTableFromHtml(const QString &html);
    bool PasteTableFromText(QString &table);

private:
    bool makeTable(const QString &caption, const PastedTable &table, std::size_t firstDataRow,
                   const QStringList &names);
    std::map<QString, ado::RecordsetPtr> m_tables;
    NodeMaker m_makeNode;
};

// The program's one scribbling block.
CScribbleBlock &ScribbleBlock();

} // namespace tessary
