#include "tessary/model/scribble/cscribbleblock.h"

#include "tessary/model/scribble/clipboardtable.h"
#include "tessary/model/scribble/scribblenodes.h"

#include "platform/ado/fields.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/err.h"

namespace tessary {

namespace {

const QString ReadingTitle = QStringLiteral("Reading clipboard");
constexpr int QuestionButtons =
    forms::vbYesNoCancel | forms::vbQuestion | forms::vbMsgBoxSetForeground;

int ask(const QString &question, const QString &line) {
    return forms::MsgBox(question + QStringLiteral("\n\n") + line, QuestionButtons, ReadingTitle);
}

// Appends a field under the first name the recordset takes: the name, the
// name with 2 up to 10, the letter name, the letter name with 2 up to 10.
void appendField(const ado::RecordsetPtr &rs, const QString &name) {
    QStringList tries;
    if (!name.isEmpty()) {
        tries << name;
        for (int n = 2; n <= 10; ++n)
            tries << name + QString::number(n);
    }
    const QString letter = letterName(rs->Fields()->Count());
    tries << letter;
    for (int n = 2; n <= 10; ++n)
        tries << letter + QString::number(n);
    for (const QString &tryName : tries) {
        bool taken = false;
        for (int i = 0; i < rs->Fields()->Count(); ++i)
            taken =
                taken || rs->Fields()->Item(i)->Name().compare(tryName, Qt::CaseInsensitive) == 0;
        if (taken)
            continue;
        if (vb::resumeNext(
                [&] { rs->Fields()->Append(tryName, ado::adVariant, 0, ado::adFldIsNullable); }))
            return;
    }
}

} // namespace

CScribbleBlock &ScribbleBlock() {
    // Pasted tables become nodes of the tree's scribbling block.
    static CScribbleBlock block = [] {
        CScribbleBlock made;
        made.setNodeMaker(&NewTblScribble);
        return made;
    }();
    return block;
}

ado::RecordsetPtr CScribbleBlock::OpenTable(const QString &name) {
    const auto it = m_tables.find(name);
    if (it == m_tables.end())
        return nullptr;
    ado::RecordsetPtr clone;
    vb::resumeNext([&] {
        if (it->second->State() == ado::adStateClosed)
            it->second->Open();
        clone = it->second->Clone();
    });
    return clone;
}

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

bool CScribbleBlock::makeTable(const QString &caption, const PastedTable &table,
                               std::size_t firstDataRow, const QStringList &names) {
    if (!m_makeNode || names.isEmpty())
        return false;
    // The recordset is made and filled before its node, so that a failure
    // leaves no node without a table.
    ado::RecordsetPtr rs = NewTable(QString(), nullptr);
    for (const QString &name : names)
        appendField(rs, name);
    rs->Open();
    const int count = rs->Fields()->Count();
    for (std::size_t r = firstDataRow; r < table.rows.size(); ++r) {
        const QStringList &cells = table.rows[r];
        vb::resumeNext([&] {
            rs->AddNew();
            for (int i = 0; i < count && i < cells.size(); ++i)
                rs->Fields()->Item(i)->setValue(cells[i].isEmpty() ? vb::Variant(vb::Null)
                                                                   : vb::Variant(cells[i]));
            rs->Update();
        });
    }
    if (!(rs->BOF() && rs->EOF_()))
        rs->MoveFirst();
    NewTable(m_makeNode(caption), rs);
    return true;
}

bool CScribbleBlock::PasteTableFromHtml(const QString &html) {
    const std::optional<PastedTable> table = readHtmlTable(html);
    if (!table || table->rows.empty())
        return false;
    const QStringList &first = table->rows.front();
    QStringList names;
    std::size_t firstData = 0;
    bool named = table->headerCells;
    if (!named) {
        QString line;
        for (const QString &cell : first)
            line += cell + QLatin1Char('\t');
        // Cancel counts as No here: the table is still made.
        named =
            ask(QStringLiteral("Does this line contain the column names?"), line) == forms::vbYes;
    }
    if (named) {
        names = first;
        firstData = 1;
    } else {
        for (qsizetype i = 0; i < first.size(); ++i)
            names << QString();
    }
    return makeTable(table->caption, *table, firstData, names);
}

bool CScribbleBlock::PasteTableFromText(QString &text) {
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    const std::optional<PastedTable> table = readTextTable(text);
    if (!table || table->rows.empty() || text.isEmpty())
        return false;
    QString caption;
    std::size_t first = 0;
    const QStringList &firstLine = table->rows.front();
    bool onlyFirstCell = true;
    for (qsizetype i = 1; i < firstLine.size(); ++i)
        onlyFirstCell = onlyFirstCell && firstLine[i].isEmpty();
    if (onlyFirstCell) {
        const int answer =
            ask(QStringLiteral("Is this the table's name?"), firstLine.join(QLatin1Char('\t')));
        if (answer == forms::vbCancel)
            return false;
        if (answer == forms::vbYes) {
            caption = firstLine.value(0);
            first = 1;
        }
    }
    if (first >= table->rows.size())
        return false;
    const QStringList &header = table->rows[first];
    const int answer = ask(QStringLiteral("Does this line contain the column names?"),
                           header.join(QLatin1Char('\t')));
    if (answer == forms::vbCancel)
        return false;
    QStringList names;
    if (answer == forms::vbYes) {
        for (QString name : header)
            names << name.replace(QLatin1Char('.'), QLatin1Char('_'));
        ++first;
    } else {
        for (qsizetype i = 0; i < header.size(); ++i)
            names << QString();
    }
    return makeTable(caption, *table, first, names);
}

} // namespace tessary
