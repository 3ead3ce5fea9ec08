#pragma once

#include "platform/ado/recordset.h"

#include <QByteArray>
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
    // What a paste came to: a table made, nothing that reads as a table, the
    // user's Cancel, or a table too wide to be made.
    enum class Pasted { Made, NoTable, Cancelled, TooWide };
    // More columns than any table a person pastes: text of that width is
    // no table (binary data read as text, say).
    static constexpr int MaxColumns = 2000;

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
    bool isEmpty() const { return m_tables.empty(); }

    // Makes a scribble table from an HTML fragment or from tab-separated
    // lines; true when one was made. The questions go through the prompts.
    bool PasteTableFromHtml(const QString &html);
    bool PasteTableFromText(QString &table);

    // The same, telling why no table was made; rich text is read as HTML
    // without header cells is.
    Pasted pasteHtml(const QString &html);
    Pasted pasteRichText(const QByteArray &rtf);
    Pasted pasteText(QString &text);

private:
    Pasted pasteWithoutHeaderCells(const PastedTable &table);
    Pasted makeTable(const QString &caption, const PastedTable &table, std::size_t firstDataRow,
                     const QStringList &names);
    std::map<QString, ado::RecordsetPtr> m_tables;
    NodeMaker m_makeNode;
};

// The program's one scribbling block.
CScribbleBlock &ScribbleBlock();

} // namespace tessary
