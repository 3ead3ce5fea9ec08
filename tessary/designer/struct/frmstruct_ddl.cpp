// What creating and altering share: quoting names, the type text of a row,
// row snapshots and their comparison, running one statement with the offer
// to correct a refused one by hand, and the indexes and primary keys of one
// column.
#include "tessary/designer/struct/frmstruct_p.h"

#include "platform/ado/quotedname.h"
#include "platform/adox/index.h"
#include "platform/adox/indexes.h"
#include "platform/adox/tables.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/conversions.h"
#include "tessary/designer/grd/grd.h"

namespace tessary {

// Quoted names and type texts are built here and joined into statements that ExecuteDdl runs
// through attempt. A refused statement goes to OfferManualEdit, whose edited text comes back to
// ExecuteDdl, so the round ends when a statement succeeds or the user declines and the error is
// thrown. Index work runs from CreateColumnIndex through ColumnIndex to AppendIndex, which tries
// the table's index collection first and writes SQL where that does not work. The connection,
// provider key and quote characters must be set before any of this; with no quote character, names
// go out as they are.
QString frmStructPrivate::QuoteName(const QString &name) const {
    if (mstrQuote.isEmpty())
        return name;
    return ado::quotedName(name, mstrQuote, mstrQuoteSuffix);
}

// Takes either a whole row snapshot, from which it picks the name cell, or the bare name itself.
QString frmStructPrivate::QuotedColumnName(const vb::Variant &value) const {
    return QuoteName(vb::CStr(value.isArray() ? value.at(colName) : value));
}

QString frmStructPrivate::QuotedTableName(const QString &schema, const QString &name) const {
    return schema.isEmpty() ? QuoteName(name)
                            : QuoteName(schema) + QLatin1Char('.') + QuoteName(name);
}

QString frmStructPrivate::QuotedTableName(const adox::TablePtr &table) const {
    return QuotedTableName(table->schemaName(), table->Name());
}

adox::TablePtr frmStructPrivate::AdoxTable(const adox::CatalogPtr &catalog, const CTable &table) {
    const vb::Variant id = table.IdentifierArray();
    const vb::Variant schema = id.isArray() ? id.at(1) : vb::Variant();
    return catalog->Tables()->inSchema(
        schema.isEmpty() || schema.isNull() ? QString() : vb::CStr(schema), table.DbTableName());
}

// The snapshot counts from 1, so the StructColumn values index it directly. Its type cell is
// itself a pair counted from 0: the type's number, then the caption shown.
vb::Variant frmStructPrivate::RowSnapshot(std::int32_t row) const {
    std::vector<vb::Variant> cells;
    for (std::int32_t c = 1; c <= grd1->Cols(); ++c)
        cells.push_back(c == colType ? vb::Variant::array({grd1->Value(row, c), grd1->Text(row, c)})
                                     : grd1->Value(row, c));
    return vb::Variant::array(std::move(cells), 1);
}

bool frmStructPrivate::CellChanged(const vb::Variant &a, const vb::Variant &b, std::int32_t col) {
    const vb::Variant &x = a.at(col);
    const vb::Variant &y = b.at(col);
    // Null is settled before any text is compared: two Nulls are equal, while Null against an
    // empty cell counts as a change.
    if (x.isNull() || y.isNull())
        return x.isNull() != y.isNull();
    // Captions are compared rather than numbers, because several of the engine's own spellings can
    // share one number: "_bit(4)" changed to "_bit(8)" must still be seen.
    if (col == colType)
        return vb::CStr(x.at(1)) != vb::CStr(y.at(1));
    return vb::CStr(x) != vb::CStr(y);
}

QString frmStructPrivate::ColumnTypeText(const vb::Variant &row) const {
    QString text = ProviderTypeName(row);
    const vb::Variant &size = row.at(colSize);
    if (size.isNull() || size.isEmpty()) {
        // MariaDB cuts the fractions of a second off a time or datetime
        // declared without digits: a new column keeps all six. A type read
        // from the engine stays as it was declared.
        if (namesFractionDigits(m_providerKey, vb::CLng(row.at(colType).at(0))) &&
            !IsOwnType(vb::CStr(row.at(colType).at(1))) && !text.contains(QLatin1Char('(')))
            text += QStringLiteral("(6)");
        return text;
    }
    // With size 10 and scale 2 a type named numeric becomes "numeric(10,2)"; without a scale it
    // becomes "numeric(10)". A scale without a size never gets here.
    text += QLatin1Char('(') + QString::number(vb::CLng(size));
    const vb::Variant &scale = row.at(colScale);
    if (!scale.isNull() && !scale.isEmpty())
        text += QLatin1Char(',') + QString::number(vb::CLng(scale));
    return text + QLatin1Char(')');
}

void frmStructPrivate::attempt(const std::function<void()> &step) {
    // Inside a transaction a refused change must not spoil what ran before
    // it (an engine may refuse everything after a failure), so each change
    // gets a level of its own.
    const bool nested = mConnection && mConnection->transactionLevel() > 0;
    if (nested)
        mConnection->BeginTrans();
    try {
        step();
        if (nested)
            mConnection->CommitTrans();
    } catch (...) {
        // A failing rollback is swallowed so that the caller still receives the error of the step
        // itself.
        if (nested)
            vb::resumeNext([&] { mConnection->RollbackTrans(); });
        throw;
    }
}

// A normal return means that some statement ran, not necessarily this one: the user may have
// replaced its text.
void frmStructPrivate::ExecuteDdl(const QString &sql) {
    try {
        // By the time the question appears, attempt has already rolled back the refused
        // statement's own level, so an edited one starts from the state before it.
        attempt([&] { mConnection->Execute(sql); });
    } catch (const vb::VbError &e) {
        OfferManualEdit(sql, e.info());
    }
}

void frmStructPrivate::OfferManualEdit(const QString &sql, const vb::ErrInfo &error) {
    const int answer = forms::MsgBox(
        error.description + QStringLiteral("\n\nWe are continually updating \"Corvane Tessary\" "
                                           "with SQL dialects from different database systems. "
                                           "\n\nDo you want to edit the SQL statement manually?"),
        forms::vbYesNo + forms::vbQuestion + forms::vbDefaultButton2,
        QStringLiteral("SQL Statement rejected"));
    if (answer == forms::vbYes) {
        const QString edited = Global::EditRejectedStatement(sql, error.description);
        // An empty edit counts as declining, and the engine's error is thrown below.
        if (!edited.isEmpty()) {
            vb::Err().Clear();
            // If the edited text is refused too, the question comes again with the new error, and
            // declining then throws that newer error.
            ExecuteDdl(edited);
            return;
        }
    }
    throw vb::VbError(error);
}

// Mark 1 gives a primary key, 2 a plain index and anything else a unique one, so the caller must
// leave out cells that ask for no index.
adox::IndexPtr frmStructPrivate::ColumnIndex(const QString &table, const QString &column,
                                             const vb::Variant &mark) const {
    const bool primary = isPrimaryMark(mark);
    const bool plain = isIndexMark(mark);
    auto index = std::make_shared<adox::Index>();
    const QString prefix = primary ? QStringLiteral("PK_")
                           : plain ? QStringLiteral("IX_")
                                   : QStringLiteral("UK_");
    QString name = prefix + table + QLatin1Char('_') + column;
    // A table of the longest name the engine keeps still gets its indexes:
    // the table's part of their names is cut, the column's kept.
    if (name.size() > mMaxNameLength) {
        // With a limit of 64, a prefix of 3 and a column name of 10, the table keeps 64 - 3 - 1 -
        // 10 = 50 characters. When the column leaves no room, the whole name is simply cut at the
        // limit.
        const qsizetype room = mMaxNameLength - prefix.size() - 1 - column.size();
        name = room > 0 ? prefix + table.left(room) + QLatin1Char('_') + column
                        : name.left(mMaxNameLength);
    }
    index->setName(name);
    index->setUnique(!plain);
    index->setPrimaryKey(primary);
    vb::resumeNext([&] { index->Columns()->Append(vb::Variant(column)); });
    return index;
}

void frmStructPrivate::CreateColumnIndex(const adox::TablePtr &table, const QString &column,
                                         const vb::Variant &mark) {
    AppendIndex(table, ColumnIndex(table->Name(), column, mark));
}

// Errors 3251 and 3265 act as signals here: whether raised on purpose or by the collection, they
// lead to the written SQL below, while any other error goes to the caller.
void frmStructPrivate::AppendIndex(const adox::TablePtr &table, const adox::IndexPtr &index) {
    vb::ErrInfo failure;
    try {
        adox::CatalogPtr catalog = table->ParentCatalog();
        if (!catalog)
            vb::raiseError(3265, QStringLiteral("Item cannot be found in the collection "
                                                "corresponding to the requested name or ordinal."));
        catalog->Tables()->inSchema(table->schemaName(), table->Name());
        const QString family = providerFamily(m_providerKey);
        if (family == QLatin1String("ASAProv.80") || family == QLatin1String("~DBODBC8.DLL"))
            vb::raiseError(3251);
        // Run through attempt so that, inside a transaction, a failed append is undone before the
        // SQL below is tried.
        attempt([&] { table->Indexes()->Append(vb::Variant(index)); });
        return;
    } catch (const vb::VbError &e) {
        failure = e.info();
    }
    if (failure.number != 3251 && failure.number != 3265)
        throw vb::VbError(failure);
    QStringList columns;
    // Sort order 2 is descending; ascending is left unwritten, being the default in SQL.
    for (const adox::ColumnPtr &c : *index->Columns())
        columns << QuoteName(c->Name()) +
                       (c->SortOrder() == 2 ? QStringLiteral(" DESC") : QString());
    const QString family = providerFamily(m_providerKey);
    const bool asa =
        family == QLatin1String("ASAProv.80") || family == QLatin1String("~DBODBC8.DLL");
    if (family == QLatin1String("Advantage.OLEDB.1") || (asa && !index->PrimaryKey())) {
        ExecuteDdl(QStringLiteral("CREATE UNIQUE INDEX ") + QuoteName(index->Name()) +
                   QStringLiteral(" ON ") + QuotedTableName(table) + QStringLiteral(" (") +
                   columns.join(QStringLiteral(", ")) + QLatin1Char(')'));
        return;
    }
    if (!index->Unique() && !index->PrimaryKey()) {
        ExecuteDdl(QStringLiteral("CREATE INDEX ") + QuoteName(index->Name()) +
                   QStringLiteral(" ON ") + QuotedTableName(table) + QStringLiteral(" (") +
                   columns.join(QStringLiteral(", ")) + QLatin1Char(')'));
        return;
    }
    // Primary keys and unique indexes not handled above become table constraints. The index's name
    // is not written, so the engine chooses the constraint's name.
    ExecuteDdl(QStringLiteral("ALTER TABLE ") + QuotedTableName(table) + QStringLiteral("\nADD ") +
               (index->PrimaryKey() ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE")) +
               QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + QLatin1Char(')'));
}

} // namespace tessary
