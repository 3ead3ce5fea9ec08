/*
 * Turns pasted tables into in-memory recordsets and keeps them in one map by key. The paste
 * methods read their format into a PastedTable, ask the user which line holds the names where the
 * markup does not tell, and pass the names and the first data row to makeTable. That method fills
 * a recordset, asks the node maker for a key and stores the recordset under it, so a node maker
 * has to be set before a paste can make anything. Readers get clones through OpenTable.
 */
#include "tessary/model/scribble/cscribbleblock.h"

#include "tessary/model/scribble/clipboardtable.h"

#include "platform/ado/fields.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/err.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace tessary {

namespace {

const QString ReadingTitle = QStringLiteral("Reading clipboard");
constexpr int QuestionButtons =
    forms::vbYesNoCancel | forms::vbQuestion | forms::vbMsgBoxSetForeground;

// A line as the questions show it: long cells and long lines are cut, so
// that a cell of a megabyte still leaves a box that fits the screen.
QString shownLine(const QStringList &cells, const QString &separator) {
    constexpr qsizetype CellLength = 60;
    constexpr qsizetype LineLength = 400;
    QString line;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += separator;
        QString cell = cells[i];
        if (cell.size() > CellLength)
            cell = cell.left(CellLength) + QStringLiteral("...");
        line += cell;
        // The length is tested after each cell, so the loop stops soon after 400 characters
        // however many cells follow.
        if (line.size() > LineLength)
            return line.left(LineLength) + QStringLiteral("...");
    }
    return line;
}

// The widest row from firstRow on; 0 when no rows are left or all of them are empty, which the
// callers take as no table.
qsizetype widthOf(const PastedTable &table, std::size_t firstRow = 0) {
    qsizetype width = 0;
    for (std::size_t r = firstRow; r < table.rows.size(); ++r)
        width = std::max(width, table.rows[r].size());
    return width;
}

int ask(const QString &question, const QString &line) {
    return forms::MsgBox(question + QStringLiteral("\n\n") + line, QuestionButtons, ReadingTitle);
}

// Appends a field under the first name the recordset takes: the name, the
// name with 2 up to 10, the letter name, the letter name with 2 up to 10.
// taken holds the names so far, in lower case.
void appendField(const ado::RecordsetPtr &rs, const QString &name, QSet<QString> &taken) {
    QStringList tries;
    if (!name.isEmpty()) {
        tries << name;
        for (int n = 2; n <= 10; ++n)
            tries << name + QString::number(n);
    }
    // The count of fields appended so far goes in, so the fallback name follows the column's
    // position: the third column passes 2.
    const QString letter = letterName(rs->Fields()->Count());
    tries << letter;
    for (int n = 2; n <= 10; ++n)
        tries << letter + QString::number(n);
    for (const QString &tryName : tries) {
        // Names are compared without regard to case: after "Name", a column "name" is skipped here
        // and becomes "name2".
        if (taken.contains(tryName.toLower()))
            continue;
        // A name the recordset refuses is one more failed try, and the loop goes on to the next
        // candidate.
        if (vb::resumeNext(
                [&] { rs->Fields()->Append(tryName, ado::adVariant, 0, ado::adFldIsNullable); })) {
            taken.insert(tryName.toLower());
            return;
        }
    }
}

} // namespace

ado::RecordsetPtr CScribbleBlock::OpenTable(const QString &name) {
    const auto it = m_tables.find(name);
    if (it == m_tables.end())
        return nullptr;
    ado::RecordsetPtr clone;
    // An error while opening or cloning leaves clone null, so the caller gets the same nullptr as
    // for an unknown key.
    vb::resumeNext([&] {
        if (it->second->State() == ado::adStateClosed)
            it->second->Open();
        clone = it->second->Clone();
    });
    return clone;
}

// With an empty key the recordset is returned without being stored. makeTable relies on this: it
// calls once for a fresh recordset and again, with the node's key, to store the filled one.
ado::RecordsetPtr CScribbleBlock::NewTable(const QString &key, ado::RecordsetPtr recordset) {
    if (!recordset) {
        recordset = ado::Recordset::create();
        recordset->setCursorLocation(ado::adUseClient);
        recordset->setCursorType(ado::adOpenKeyset);
        recordset->setLockType(ado::adLockOptimistic);
    }
    if (!key.isEmpty()) {
        if (m_tables.count(key))
            vb::raiseError(457);
        m_tables.emplace(key, recordset);
    }
    return recordset;
}

void CScribbleBlock::RemoveTable(const QString &key) {
    if (m_tables.erase(key) == 0)
        vb::raiseError(5);
}

void CScribbleBlock::RemoveAllTables() {
    m_tables.clear();
}

// Builds the recordset from the rows at firstDataRow and after; names may be empty or shorter than
// the rows. With two names and a widest data row of three cells, width is 3 and the third field
// gets a letter name.
CScribbleBlock::Pasted CScribbleBlock::makeTable(const QString &caption, const PastedTable &table,
                                                 std::size_t firstDataRow,
                                                 const QStringList &names) {
    if (!m_makeNode)
        return Pasted::NoTable;
    // A row longer than the names gets fields of letter names for its extra
    // cells: no cell of the clipboard is dropped.
    const qsizetype width = std::max(names.size(), widthOf(table, firstDataRow));
    if (width == 0)
        return Pasted::NoTable;
    if (width > MaxColumns)
        return Pasted::TooWide;
    // The recordset is made and filled before its node, so that a failure
    // leaves no node without a table.
    ado::RecordsetPtr rs = NewTable(QString(), nullptr);
    QSet<QString> taken;
    // Past the end of names, value(i) is an empty string, which sends appendField straight to the
    // letter names.
    for (qsizetype i = 0; i < width; ++i)
        appendField(rs, names.value(i), taken);
    // ADO takes new fields only while the recordset is closed, so all of them are appended before
    // this call.
    rs->Open();
    // A field object stands for its column in the current record, so the same pointers serve every
    // row after AddNew.
    std::vector<ado::FieldPtr> fields;
    for (int i = 0; i < rs->Fields()->Count(); ++i)
        fields.push_back(rs->Fields()->Item(i));
    for (std::size_t r = firstDataRow; r < table.rows.size(); ++r) {
        const QStringList &cells = table.rows[r];
        // A row shorter than the table leaves its remaining fields Null.
        const std::size_t count = std::min(fields.size(), std::size_t(cells.size()));
        // An error ends only this row's write; the loop continues with the next row.
        vb::resumeNext([&] {
            // A new record's fields are Null: an empty cell leaves its own so.
            rs->AddNew();
            for (std::size_t i = 0; i < count; ++i)
                if (!cells[qsizetype(i)].isEmpty())
                    fields[i]->setValue(vb::Variant(cells[qsizetype(i)]));
            rs->Update();
        });
    }
    // BOF and EOF are both true only when there are no records, as with a table of names alone;
    // MoveFirst would raise an error then.
    if (!(rs->BOF() && rs->EOF_()))
        rs->MoveFirst();
    // The key from the node maker must not be in use yet, or NewTable raises 457.
    NewTable(m_makeNode(caption), rs);
    return Pasted::Made;
}

CScribbleBlock::Pasted CScribbleBlock::pasteWithoutHeaderCells(const PastedTable &table) {
    if (widthOf(table) == 0)
        return Pasted::NoTable;
    // Tested before the question, so that the user is not asked about a table that would be
    // refused anyway.
    if (widthOf(table) > MaxColumns)
        return Pasted::TooWide;
    // A width above 0 means there is at least one row, so front() is valid.
    const QStringList &first = table.rows.front();
    const int answer = ask(QStringLiteral("Does this line contain the column names?"),
                           shownLine(first, QStringLiteral("\t")) + QLatin1Char('\t'));
    // Cancel counts as No here: the table is still made.
    if (answer == forms::vbYes)
        return makeTable(table.caption, table, 1, first);
    return makeTable(table.caption, table, 0, QStringList());
}

CScribbleBlock::Pasted CScribbleBlock::pasteHtml(const QString &html) {
    const std::optional<PastedTable> table = readHtmlTable(html);
    if (!table || table->rows.empty())
        return Pasted::NoTable;
    // Header cells in the first row settle where the names are: no question is asked, and the data
    // starts at row 1.
    if (table->headerCells)
        return makeTable(table->caption, *table, 1, table->rows.front());
    return pasteWithoutHeaderCells(*table);
}

CScribbleBlock::Pasted CScribbleBlock::pasteRichText(const QByteArray &rtf) {
    const std::optional<PastedTable> table = readRtfTable(rtf);
    if (!table || table->rows.empty())
        return Pasted::NoTable;
    return pasteWithoutHeaderCells(*table);
}

// Changes the caller's string: one line feed at its end is removed. Up to two questions follow,
// and unlike in pasteWithoutHeaderCells, Cancel at either stops the paste.
CScribbleBlock::Pasted CScribbleBlock::pasteText(QString &text) {
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    const std::optional<PastedTable> table = readTextTable(text);
    if (!table || table->rows.empty() || text.isEmpty())
        return Pasted::NoTable;
    if (widthOf(*table) > MaxColumns)
        return Pasted::TooWide;
    QString caption;
    std::size_t first = 0;
    const QStringList &firstLine = table->rows.front();
    // Stays true for a line with a single cell too, so a one-column table also gets the question
    // about its name.
    bool onlyFirstCell = true;
    for (qsizetype i = 1; i < firstLine.size(); ++i)
        onlyFirstCell = onlyFirstCell && firstLine[i].isEmpty();
    if (onlyFirstCell) {
        const int answer =
            ask(QStringLiteral("Is this the table's name?"), shownLine(firstLine, QString()));
        if (answer == forms::vbCancel)
            return Pasted::Cancelled;
        if (answer == forms::vbYes) {
            caption = firstLine.value(0);
            // The name's line is used up, so the next question is about the second line.
            first = 1;
        }
    }
    // The name was the only line, so nothing is left for columns or data.
    if (first >= table->rows.size())
        return Pasted::NoTable;
    const QStringList &header = table->rows[first];
    const int answer = ask(QStringLiteral("Does this line contain the column names?"),
                           shownLine(header, QStringLiteral("\t")));
    if (answer == forms::vbCancel)
        return Pasted::Cancelled;
    // Stays empty on No: the line is then kept as data and the fields get letter names.
    QStringList names;
    if (answer == forms::vbYes) {
        // Each name is copied because replace changes the string in place; "No." becomes "No_",
        // while the parsed row keeps its text.
        for (QString name : header)
            names << name.replace(QLatin1Char('.'), QLatin1Char('_'));
        ++first;
    }
    return makeTable(caption, *table, first, names);
}

bool CScribbleBlock::PasteTableFromHtml(const QString &html) {
    return pasteHtml(html) == Pasted::Made;
}

bool CScribbleBlock::PasteTableFromText(QString &text) {
    return pasteText(text) == Pasted::Made;
}

} // namespace tessary
