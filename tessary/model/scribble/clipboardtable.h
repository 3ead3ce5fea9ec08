#pragma once

#include "platform/ado/recordset.h"

#include <QByteArray>

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tessary {

// A table as the clipboard carries it: the HTML fragment (a table with its
// caption, a header row of th cells and a row of td cells per record), rich
// text (a table of 1000-twip columns) and tab-separated lines.
struct ClipboardTable {
    enum Format { Html = 1, RichText = 2, Text = 4, All = Html | RichText | Text };
    QString html;
    QString richText;
    QString text;
};

// Writes the records of a recordset (from its first record, on a read-only
// clone; the recordset's own position is kept) in the formats asked for.
// Names and values are escaped for HTML and rich text, the caption too; Null
// values are empty.
ClipboardTable copyTable(const ado::RecordsetPtr &recordset, const QString &caption,
                         int formats = ClipboardTable::All);

// A table read from the clipboard: its caption, whether its first row is a
// header of th cells, and the cell texts row by row.
struct PastedTable {
    QString caption;
    bool headerCells = false;
    std::vector<QStringList> rows;
};

// The first table of an HTML text (the whole text when it has no table
// element); nullopt when it has no rows.
std::optional<PastedTable> readHtmlTable(const QString &html);
// The lines of a tab-separated text (one trailing line feed dropped, carriage
// returns removed from the cells); nullopt for an empty text.
std::optional<PastedTable> readTextTable(QString text);

// The table of a rich text: the cell texts of its rows (\intbl ... \cell
// ... \row), escapes read; nullopt when the text is no rich text or has no
// row. Rich text has no header cells: headerCells stays false.
std::optional<PastedTable> readRtfTable(const QByteArray &rtf);

// The letter name of the n-th field made without a name (0: "A").
QString letterName(int n);

} // namespace tessary
