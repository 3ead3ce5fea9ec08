// Altering the designed table to match the rows: columns whose rows are
// gone are dropped (after asking when they hold data), rows loaded from the
// table are compared with the snapshot and changed, new rows are added. On
// engines that take DDL in transactions (SQLite, PostgreSQL) the whole run is
// one transaction, so that a refused change leaves the table as it was;
// elsewhere what the rows show would be refused is looked at before the
// first change, and a later refusal says which changes were made. A change
// is written as a statement of our own only where the catalog cannot make
// it; otherwise the user reads the engine's own reason.
#include "tessary/designer/struct/frmstruct_p.h"

#include "platform/adox/column.h"
#include "platform/adox/columns.h"
#include "platform/adox/index.h"
#include "platform/adox/indexes.h"
#include "platform/adox/key.h"
#include "platform/adox/keys.h"
#include "platform/adox/tables.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/conversions.h"
#include "tessary/designer/grd/grd.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/general/errorboxes.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/schema/providerkey.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/tablewindows.h"

#include <QGuiApplication>
#include <QPointer>

namespace tessary {

namespace {

// Brings the table in line with the grid: cmdAlterTable_Click works out which loaded positions
// have lost their row, asks about those, then drops, changes and adds columns through helpers that
// try the catalog first and a DDL statement second. The helpers share mvarSnapshot, the rows as
// last known in the table. A grid row's colLoadPosition is its index there, counted from 1, and 0
// marks a new row. m_done gathers finished changes for the text of a refusal, and m_goneColumns
// the positions already dropped. mConnection and m_providerKey must be set before a helper runs.
[[noreturn]] void raiseWith(const vb::VbError &e, const QString &description) {
    vb::ErrInfo info = e.info();
    info.description = description + QStringLiteral("\n\n") + info.description;
    throw vb::VbError(info);
}

// Only a change the catalog cannot make with this provider is worth a
// statement of our own; the engine's refusal is the user's answer.
bool catalogCannot(const vb::VbError &e) {
    // 3251 is ADO's "feature not available" number. AppendTable raises the same number itself to
    // get to its statement, so the two must stay in step.
    return e.info().number == 3251;
}

} // namespace

// Positions count from 1, as colLoadPosition does. A dropped column keeps its place in the
// snapshot, so the positions held by the other grid rows stay valid.
vb::Variant frmStructPrivate::snapshotRow(std::int32_t position) const {
    return mvarSnapshot.at(position);
}

// The order matters: questions first, then the checks, the drops, and last the rows from top to
// bottom. Until changing is set, a return or a failure leaves the table untouched. Errors from the
// helpers all end in the one catch block, which rolls back where it can and reports.
void frmStructPrivate::cmdAlterTable_Click() {
    CTree *tree = gTree();
    if (!tree)
        return;
    // Stays 0 until the row loop starts, so a failure before it, such as a refused drop, does not
    // move the grid's selection.
    std::int32_t currentRow = 0;
    bool changing = false;
    bool inTransaction = false;
    adox::CatalogPtr catalog;
    adox::TablePtr table;
    m_done.clear();
    try {
        // The user may have selected something else in the tree since the designer was loaded.
        // ActiveTable and ActiveConnection below follow the selection, so the designed table's
        // node has to be selected first.
        tree->SelectNode(vb::Variant(mstrNodeKey));
        const CTable active = tree->ActiveTable();
        // The table's window goes before its columns change; an edited
        // record in it is saved, dropped or kept (ending the alter) first.
        TableWindow *window = Global::FindTableForm(mstrNodeKey);
        if (window && window->HasEditedRecord()) {
            // Asked and carried out first; a save the engine makes ends
            // later, and the alter is made once it has (asking nothing
            // again: the record is saved or dropped by then).
            window->QueryUnloadThen(
                [self = QPointer<frmStruct>(q), key = mstrNodeKey](bool settled) {
                    // The callback may run after this method has returned, so the designer is held
                    // by a QPointer and may be gone by then. An unsettled answer ends the alter
                    // with nothing changed.
                    if (!settled || !self)
                        return;
                    // The window is looked up again by key, because the pointer found earlier may
                    // no longer be valid. If a record is still being edited the alter stops here;
                    // starting over would only ask the same question again.
                    TableWindow *still = Global::FindTableForm(key);
                    if (still && still->HasEditedRecord())
                        return;
                    // Starts from the top, since the selection and the connection may have changed
                    // while the save was running. With no edited record left, the second run
                    // passes this block.
                    self->d->cmdAlterTable_Click();
                });
            return;
        }
        if (window && !window->QueryUnload())
            return;
        mConnection = tree->ActiveConnection().AdoConnection();
        m_providerKey = ProviderKey(mConnection);
        catalog = adox::Catalog::create();
        catalog->setActiveConnection(vb::Variant(mConnection));
        table = AdoxTable(catalog, active);

        // A loaded position that no grid row refers to belongs to a deleted row. With 3 snapshot
        // rows and grid rows at positions 1, 3 and 0, position 2 is dropped and the row at 0 is
        // added later. Positions in m_goneColumns went in an earlier, refused run and must not be
        // dropped again.
        std::vector<std::int32_t> dropped;
        const std::int32_t positions = mvarSnapshot.isArray() ? mvarSnapshot.uBound() : 0;
        for (std::int32_t p = 1; p <= positions; ++p) {
            bool kept = false;
            for (std::int32_t j = 1; j <= grd1->Rows() && !kept; ++j)
                kept = vb::CLng(grd1->Value(j, colLoadPosition)) == p;
            if (!kept && !m_goneColumns.contains(p))
                dropped.push_back(p);
        }
        // Asked before the table's window is unloaded and before the transaction begins, so that a
        // No leaves both the window and the table as they were.
        if (!confirmDrops(table, dropped))
            return;
        // Found by key once more, because the window may have gone while the questions were open.
        if ((window = Global::FindTableForm(mstrNodeKey)))
            window->Unload();

        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        changing = true;
        // True when the engine can undo the changes together. The result decides three things:
        // whether the checks run, whether the snapshot follows each change, and what the catch
        // block tells the user.
        inTransaction = catalog->beginChanges();
        m_eachChangeHolds = !inTransaction;
        // Where each change holds at once, what can be seen to fail is
        // looked at before the first one.
        if (!inTransaction)
            checkBeforeChanges(table);
        // Where the engine keeps each change at once, the snapshot follows
        // the table change by change, so that an alter refused half-way
        // can be corrected and pressed again: what was done is not done
        // twice.
        for (std::int32_t p : dropped) {
            // Drops come before the row loop, which frees their names: a new or renamed column may
            // take the name of a dropped one. The position is recorded only after the drop
            // succeeded.
            DropColumn(table, p);
            if (!inTransaction)
                m_goneColumns.insert(p);
        }
        for (std::int32_t j = 1; j <= grd1->Rows(); ++j) {
            currentRow = j;
            const std::int32_t position = vb::CLng(grd1->Value(j, colLoadPosition));
            if (position > 0)
                AlterColumn(table, j);
            else
                AddColumn(table, j);
            if (inTransaction)
                continue;
            if (position > 0) {
                // The row now matches the table in full, so pressing the button again finds no
                // difference in it.
                mvarSnapshot.at(position) = RowSnapshot(j);
            } else {
                // The added column becomes a loaded one: with 3 snapshot rows it gets position 4,
                // and the grid row is given that number. Without this a second run would try to
                // add the column again.
                const std::int32_t added = mvarSnapshot.uBound() + 1;
                mvarSnapshot.redimPreserve(added);
                mvarSnapshot.at(added) = RowSnapshot(j);
                grd1->setValue(std::int16_t(added), j, colLoadPosition);
            }
        }
        if (inTransaction) {
            // A refused commit (SQLite's foreign keys) rolls back below.
            catalog->commitChanges(*table);
            // Cleared only after the commit went through. If commitChanges throws, the flag is
            // still set and the catch block rolls back.
            inTransaction = false;
        }
        QGuiApplication::restoreOverrideCursor();
        forms::MsgBox(QStringLiteral("Table altered"), forms::vbInformation);
        // Loads the designer again from the altered table, which gives it a fresh snapshot and
        // fresh load positions.
        q->Pop(tree->ActiveTable(), QString(), nullptr);
    } catch (...) {
        vb::takeCurrentException();
        // The refusal is copied before the rollback, whose own errors could otherwise replace it
        // in Err. It is put back with Err().set once the text is complete.
        vb::ErrInfo failure = vb::Err().info();
        bool rolledBack = !inTransaction;
        if (inTransaction) {
            try {
                catalog->rollbackChanges();
                rolledBack = true;
            } catch (const vb::VbError &e) {
                failure.description +=
                    QStringLiteral("\n\nThe changes could not be rolled back: ") + e.description();
            }
        }
        // Three outcomes: rolled back, or refused before the first change held, gives "Nothing was
        // changed"; changes kept one by one are listed from m_done; after a failed rollback
        // neither is claimed, and only the note about the rollback is added.
        if (changing && rolledBack && (inTransaction || m_done.isEmpty())) {
            failure.description +=
                QStringLiteral("\n\nNothing was changed: the table is as it was.");
        } else if (changing && !inTransaction && !m_done.isEmpty()) {
            // The engine kept each change as it was made.
            failure.description +=
                QStringLiteral("\n\nThe engine keeps each change at once. Done before the "
                               "refusal: ") +
                m_done.join(QStringLiteral("; ")) +
                QStringLiteral(". The other changes were not made.");
        }
        vb::Err().set(failure);
        // The wait cursor is set after the questions, so a failure before that point has none to
        // restore. It has to go before the error box opens.
        if (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        Global::ShowErrorBox(QStringLiteral("Alter Table"));
        if (currentRow > 0)
            vb::resumeNext([&] { grd1->setRow(currentRow); });
    }
}

// Runs only where changes cannot be rolled back. The first problem found is raised as an error,
// and since m_done is still empty the user is told that nothing was changed. A counting query that
// fails ends the alter in the same way. New rows are skipped, because their columns hold no data
// yet.
void frmStructPrivate::checkBeforeChanges(const adox::TablePtr &table) {
    // What the rows say about the changes of the loaded columns: Null where
    // Null is refused, texts longer than a smaller size, repeated values
    // under a unique index, values a new foreign key finds no record for.
    const QString quotedTable = QuotedTableName(table);
    QString textLength;
    if (CTree *tree = gTree())
        vb::resumeNext([&] {
            // The connection's own term for the length of a text, with {0} where the column goes.
            // Without one the standard CHAR_LENGTH is used: for a column c and a new size of 20
            // the condition becomes CHAR_LENGTH(c) > 20, with c quoted.
            textLength = tree->ActiveConnection().SqlTerm(QStringLiteral("SF_TextLength"));
        });
    vb::Err().Clear();
    if (textLength.isEmpty())
        textLength = QStringLiteral("CHAR_LENGTH({0})");
    // A type cell is a pair: the ADO type number at 0 and the type's name at 1. A cell without a
    // number does not count as text, so the length check is skipped for it.
    auto textual = [](const vb::Variant &type) {
        const vb::Variant number = type.at(0);
        if (number.isEmpty() || number.isNull())
            return false;
        const std::int32_t n = vb::CLng(number);
        return n == ado::adChar || n == ado::adWChar || n == ado::adVarChar || n == ado::adVarWChar;
    };
    // 0 stands for "no size given", which the length check below treats as unlimited.
    auto sizeOf = [](const vb::Variant &row) {
        const vb::Variant size = row.at(colSize);
        return size.isEmpty() || size.isNull() ? 0 : vb::CLng(size);
    };
    auto count = [&](const QString &sql) {
        ado::RecordsetPtr rs = mConnection->Execute(sql);
        return vb::CLng(rs->Fields()->Item(vb::Variant(std::int32_t(0)))->Value());
    };
    for (std::int32_t j = 1; j <= grd1->Rows(); ++j) {
        const std::int32_t position = vb::CLng(grd1->Value(j, colLoadPosition));
        if (position <= 0)
            continue;
        const vb::Variant oldRow = snapshotRow(position);
        const vb::Variant newRow = RowSnapshot(j);
        // The queries use the old name even when the row renames the column, because no rename has
        // been made at this point.
        const QString oldName = vb::CStr(oldRow.at(colName));
        const QString column = QuoteName(oldName);
        if (vb::CBool(oldRow.at(colNullable)) && !vb::CBool(newRow.at(colNullable))) {
            const std::int32_t nulls =
                count(QStringLiteral("SELECT COUNT(*) FROM ") + quotedTable +
                      QStringLiteral(" WHERE ") + column + QStringLiteral(" IS NULL"));
            if (nulls > 0)
                vb::raiseError(5, QStringLiteral("The column %1 holds Null in %2 rows, so it "
                                                 "cannot refuse Null.")
                                      .arg(oldName, QString::number(nulls)));
        }
        const std::int32_t size = sizeOf(newRow);
        // Only a change that can cut text is counted: 50 to 20, no size to 20, or a type that was
        // not text before. From 20 to 50 there is nothing to look for.
        if (textual(newRow.at(colType)) && size > 0 &&
            (!textual(oldRow.at(colType)) || sizeOf(oldRow) == 0 || size < sizeOf(oldRow))) {
            const std::int32_t longer = count(
                QStringLiteral("SELECT COUNT(*) FROM ") + quotedTable + QStringLiteral(" WHERE ") +
                QString(textLength).replace(QStringLiteral("{0}"), column) + QStringLiteral(" > ") +
                QString::number(size));
            if (longer > 0)
                vb::raiseError(5,
                               QStringLiteral("The column %1 holds %2 values longer than %3 "
                                              "characters, which its new size cannot take.")
                                   .arg(oldName, QString::number(longer), QString::number(size)));
        }
        // A plain index accepts repeated values and is left out. The inner query groups the values
        // that are not Null, so the result counts values, not rows: for A, A, B, B, B, C it gives
        // 2. The derived table carries a name because some engines require one.
        const vb::Variant unique = newRow.at(colUnique);
        if (CellChanged(oldRow, newRow, colUnique) && isAnyIndexMark(unique) &&
            !isIndexMark(unique)) {
            const std::int32_t repeated =
                count(QStringLiteral("SELECT COUNT(*) FROM (SELECT ") + column +
                      QStringLiteral(" FROM ") + quotedTable + QStringLiteral(" WHERE ") + column +
                      QStringLiteral(" IS NOT NULL GROUP BY ") + column +
                      QStringLiteral(" HAVING COUNT(*) > 1) repeated"));
            if (repeated > 0)
                vb::raiseError(5, QStringLiteral("The column %1 holds %2 values more than once, "
                                                 "so it cannot have a unique index.")
                                      .arg(oldName, QString::number(repeated)));
        }
        // The cell holds the referenced table and column with a zero character between them. An
        // empty cell splits into one part, so a removed foreign key is not checked.
        const QStringList target = vb::CStr(newRow.at(colForeign)).split(QChar(0));
        if (CellChanged(oldRow, newRow, colForeign) && target.size() == 2) {
            // Null is left out on both sides. A Null in the column breaks no foreign key, and a
            // single Null in the list after NOT IN would keep the condition from ever being true,
            // which would hide every orphan.
            const std::int32_t orphans = count(
                QStringLiteral("SELECT COUNT(*) FROM ") + quotedTable + QStringLiteral(" WHERE ") +
                column + QStringLiteral(" IS NOT NULL AND ") + column +
                QStringLiteral(" NOT IN (SELECT ") + QuoteName(target[1]) +
                QStringLiteral(" FROM ") + QuotedTableName(table->schemaName(), target[0]) +
                QStringLiteral(" WHERE ") + QuoteName(target[1]) + QStringLiteral(" IS NOT NULL)"));
            if (orphans > 0)
                vb::raiseError(5, QStringLiteral("%1 rows of the column %2 have no record in %3, "
                                                 "so it cannot have that foreign key.")
                                      .arg(QString::number(orphans), oldName, target[0]));
        }
    }
}

// Returns false at the first No, and the whole alter is then given up, including drops already
// agreed to. Columns that hold nothing but Null pass without a question.
bool frmStructPrivate::confirmDrops(const adox::TablePtr &table,
                                    const std::vector<std::int32_t> &positions) {
    // A column whose row was deleted by mistake would take its data along:
    // ask before dropping one that holds any, or whose rows cannot be
    // counted.
    for (std::int32_t p : positions) {
        const QString name = vb::CStr(snapshotRow(p).at(colName));
        std::int32_t filled = 0;
        QString failure;
        try {
            ado::RecordsetPtr rs = mConnection->Execute(
                QStringLiteral("SELECT COUNT(*) FROM ") + QuotedTableName(table) +
                QStringLiteral(" WHERE ") + QuoteName(name) + QStringLiteral(" IS NOT NULL"));
            filled = vb::CLng(rs->Fields()->Item(vb::Variant(std::int32_t(0)))->Value());
        } catch (const vb::VbError &e) {
            failure = e.description();
        }
        // The failure, if there was one, is kept in the local text and goes into the question, so
        // Err is cleared to keep it from showing up later.
        vb::Err().Clear();
        if (filled == 0 && failure.isEmpty())
            continue;
        const QString question =
            failure.isEmpty()
                ? QStringLiteral("The column %1 holds data in %2 rows, which will be lost.")
                      .arg(name)
                      .arg(filled)
                : QStringLiteral("The column %1 may hold data, which will be lost (its rows "
                                 "could not be counted: %2).")
                      .arg(name, failure);
        // No is the default button, so pressing Enter without reading does not lose data.
        const int answer =
            forms::MsgBox(question + QStringLiteral("\n\nDo you want to drop the column?"),
                          forms::vbYesNo + forms::vbExclamation + forms::vbDefaultButton2,
                          QStringLiteral("Alter Table"));
        if (answer != forms::vbYes)
            return false;
    }
    return true;
}

// Works from the snapshot row, whose name is the one the column has in the table. The keys and
// indexes go first, since an engine may refuse to drop a column they still use.
void frmStructPrivate::DropColumn(const adox::TablePtr &table, std::int32_t position) {
    const vb::Variant row = snapshotRow(position);
    const QString name = vb::CStr(row.at(colName));
    try {
        // The column's own keys and indexes go with it.
        if (!vb::CStr(row.at(colForeign)).isEmpty())
            RemoveForeignKeys(table, row);
        if (isAnyIndexMark(row.at(colUnique)))
            DropColumnIndexes(table, row);
        // Reads the table again after its keys and indexes were dropped, so that the column is
        // deleted from an up-to-date definition.
        table->reload();
        attempt([&] { table->Columns()->Delete(vb::Variant(name)); });
        m_done << QStringLiteral("the column %1 was dropped").arg(name);
        return;
    } catch (const vb::VbError &e) {
        if (!catalogCannot(e))
            raiseWith(e, QStringLiteral("Can't delete column ") + name);
    }
    try {
        // Reached only when the catalog reported that it cannot do this. One provider takes DROP
        // without the word COLUMN.
        ExecuteDdl(QStringLiteral("ALTER TABLE ") + QuotedTableName(table) +
                   (m_providerKey == QLatin1String("Sybase.ASEOLEDBProvider.2")
                        ? QStringLiteral("\nDROP ")
                        : QStringLiteral("\nDROP COLUMN ")) +
                   QuoteName(name));
        m_done << QStringLiteral("the column %1 was dropped").arg(name);
    } catch (const vb::VbError &e) {
        vb::ErrInfo info = e.info();
        info.number = 5;
        info.description = QStringLiteral("Can't delete column ") + name + QStringLiteral("\n\n") +
                           e.description();
        throw vb::VbError(info);
    }
}

// Adds a single row's column outside the alter, through a catalog opened for this call. No
// transaction is started and the snapshot is not touched here; errors go to the caller.
void frmStruct::zsAddColumn(std::int32_t row) {
    auto catalog = adox::Catalog::create();
    catalog->setActiveConnection(vb::Variant(d->mConnection));
    d->AddColumn(d->AdoxTable(catalog, d->mTable), row);
}

// The column is made first, then its index, then its foreign key, because both of those refer to
// the column by name. Changes noted in m_done so far stay there if a later part is refused, which
// is how the user learns that the column exists without its index.
void frmStructPrivate::AddColumn(const adox::TablePtr &table, std::int32_t rowIndex) {
    const vb::Variant row = RowSnapshot(rowIndex);
    const QString name = vb::CStr(row.at(colName));
    try {
        adox::ColumnPtr column = NewAdoxColumn(row);
        attempt([&] { table->Columns()->Append(vb::Variant(column)); });
        m_done << QStringLiteral("the column %1 was added").arg(name);
    } catch (const vb::VbError &e) {
        if (!catalogCannot(e))
            raiseWith(e, QStringLiteral("Can't add column ") + name);
        // Null is the usual default for an added column, so only NOT NULL is written out.
        const QString sql =
            QStringLiteral("ALTER TABLE ") + QuotedTableName(table) + QStringLiteral("\nADD ") +
            QuoteName(name) + QLatin1Char(' ') + ColumnTypeText(row) +
            (vb::CBool(row.at(colNullable)) ? QString() : QStringLiteral(" NOT NULL"));
        try {
            ExecuteDdl(sql);
            m_done << QStringLiteral("the column %1 was added").arg(name);
        } catch (const vb::VbError &e) {
            raiseWith(e, QStringLiteral("Can't add column ") + name);
        }
    }
    if (isAnyIndexMark(row.at(colUnique))) {
        try {
            // The cell says which: a primary key, a unique or a plain index.
            CreateColumnIndex(table, name, row.at(colUnique));
            m_done << QStringLiteral("the index of %1 was made").arg(name);
        } catch (const vb::VbError &e) {
            raiseWith(e, QStringLiteral("Can't create index ") + name);
        }
    }
    if (!vb::CStr(row.at(colForeign)).isEmpty())
        AddForeignKeys(table, row);
}

// To be called right after a part of the row has been carried out, with just the columns that part
// covers. Inside a transaction it does nothing: a rollback undoes the changes, and the snapshot
// must then still describe the table as it was.
void frmStructPrivate::NoteDone(std::int32_t position, const vb::Variant &newRow,
                                std::initializer_list<std::int32_t> cols) {
    // Where the engine keeps each change at once, the snapshot follows each
    // part of a row's changes too: an alter refused half-way through a row
    // and pressed again neither does a part twice nor looks for a column by
    // the name it had before.
    if (!m_eachChangeHolds)
        return;
    for (const std::int32_t col : cols)
        mvarSnapshot.at(position).at(col) = newRow.at(col);
}

// Takes the parts in a fixed order: name, type and Null permission, index, foreign key. The rename
// comes first, and everything after it addresses the column by its new name. Each part is compared
// with the snapshot, so an unchanged row sends nothing to the engine.
void frmStructPrivate::AlterColumn(const adox::TablePtr &table, std::int32_t rowIndex) {
    const vb::Variant newRow = RowSnapshot(rowIndex);
    const std::int32_t position = vb::CLng(grd1->Value(rowIndex, colLoadPosition));
    const vb::Variant oldRow = snapshotRow(position);
    const QString oldName = vb::CStr(oldRow.at(colName));
    const QString newName = vb::CStr(newRow.at(colName));
    if (oldName != newName) {
        try {
            attempt([&] { table->Columns()->Item(vb::Variant(oldName))->setName(newName); });
        } catch (const vb::VbError &e) {
            if (!catalogCannot(e))
                raiseWith(e, QStringLiteral("Can't rename the column ") + oldName);
            table->reload();
            try {
                ExecuteDdl(QStringLiteral("ALTER TABLE ") + QuotedTableName(table) +
                           QStringLiteral(" RENAME ") + QuoteName(oldName) +
                           QStringLiteral(" TO ") + QuoteName(newName));
                table->reload();
            } catch (const vb::VbError &e) {
                raiseWith(e, QStringLiteral("Provider can't rename field"));
            }
        }
        m_done << QStringLiteral("the column %1 was renamed %2").arg(oldName, newName);
        NoteDone(position, newRow, {colName});
    }
    // Type, size, scale and Null permission are one change, because both the catalog call and the
    // ALTER COLUMN statement give the column's whole definition.
    const bool typeChanged = CellChanged(oldRow, newRow, colType) ||
                             CellChanged(oldRow, newRow, colSize) ||
                             CellChanged(oldRow, newRow, colScale);
    const bool nullChanged = CellChanged(oldRow, newRow, colNullable);
    if (typeChanged || nullChanged) {
        try {
            adox::ColumnPtr current = table->Columns()->Item(vb::Variant(newName));
            const vb::Variant type = newRow.at(colType).at(0);
            // -1 means that the row names no type number. 0 is the designer's AutoNumber, which is
            // passed on below as type 3, ADO's integer, with autoIncrement set.
            const std::int32_t number = type.isEmpty() || type.isNull() ? -1 : vb::CLng(type);
            const vb::Variant size = newRow.at(colSize);
            const vb::Variant scale = newRow.at(colScale);
            const bool hasSize = !size.isNull() && !size.isEmpty();
            const bool twoParameters =
                TypeParamCount(type, vb::CStr(newRow.at(colType).at(1))) >= 2;
            // Starts from the column as it is and replaces only what the row changed, so that a
            // new Null permission alone keeps the type, precision and scale. For a type with two
            // parameters, size 10 and scale 2 give a size and a precision of 10 and a scale of 2;
            // for a type with one parameter, size 50 gives a precision and a scale of 0.
            adox::Column changed;
            changed.load(
                newName,
                typeChanged ? ado::DataTypeEnum(number == 0 ? 3 : number) : current->Type(),
                typeChanged ? (hasSize ? vb::CLng(size) : 0) : current->DefinedSize(),
                typeChanged ? (hasSize && twoParameters ? vb::CLng(size) : 0)
                            : current->Precision(),
                typeChanged
                    ? (twoParameters && !scale.isNull() && !scale.isEmpty() ? vb::CLng(scale) : 0)
                    : current->NumericScale(),
                vb::CBool(newRow.at(colNullable)),
                typeChanged ? number == 0 : current->autoIncrement(), current->defaultValue());
            // A type name with a leading underscore is passed on as the text the row describes,
            // since its number alone would not name it. When the type is unchanged, the declared
            // text is carried over from the current column, or it would be lost.
            if (typeChanged && vb::CStr(newRow.at(colType).at(1)).startsWith(QLatin1Char('_'))) {
                changed.declaredType = ColumnTypeText(newRow);
                changed.untyped = changed.declaredType.isEmpty();
            } else if (!typeChanged) {
                changed.declaredType = current->declaredType;
                changed.untyped = current->untyped;
            }
            attempt([&] { table->ParentCatalog()->alterColumn(*table, *current, changed); });
            table->reload();
        } catch (const vb::VbError &e) {
            if (!catalogCannot(e))
                raiseWith(e, QStringLiteral("Can't change the column ") + newName);
            table->reload();
            // The type is written even when only the Null permission changed, since the statement
            // needs it. NULL is spelled out as well, so that the result does not depend on the
            // engine's default.
            const QString sql = QStringLiteral("ALTER TABLE ") + QuotedTableName(table) +
                                QStringLiteral("\nALTER COLUMN ") + QuoteName(newName) +
                                QLatin1Char(' ') + ColumnTypeText(newRow) +
                                (vb::CBool(newRow.at(colNullable)) ? QStringLiteral(" NULL")
                                                                   : QStringLiteral(" NOT NULL"));
            try {
                ExecuteDdl(sql);
                table->reload();
            } catch (const vb::VbError &e) {
                raiseWith(e, QStringLiteral("Provider can't alter field"));
            }
        }
        m_done << QStringLiteral("the column %1 was changed").arg(newName);
        NoteDone(position, newRow, {colType, colSize, colScale, colNullable});
    }
    // The second condition skips a cell that changed from one unmarked value to another, where
    // there is no index to drop or make.
    if (CellChanged(oldRow, newRow, colUnique) &&
        (isAnyIndexMark(oldRow.at(colUnique)) || isAnyIndexMark(newRow.at(colUnique)))) {
        // The old index goes before the new one is made, so changing unique to primary key does
        // both steps. newRow is passed because the column already has its new name in the table.
        if (isAnyIndexMark(oldRow.at(colUnique))) {
            DropColumnIndexes(table, newRow);
            m_done << QStringLiteral("the indexes of %1 were dropped").arg(newName);
        }
        if (isAnyIndexMark(newRow.at(colUnique))) {
            CreateColumnIndex(table, newName, newRow.at(colUnique));
            m_done << QStringLiteral("the index of %1 was made").arg(newName);
        }
        NoteDone(position, newRow, {colUnique});
    }
    if (CellChanged(oldRow, newRow, colForeign)) {
        if (vb::CStr(newRow.at(colForeign)).isEmpty())
            RemoveForeignKeys(table, newRow);
        else
            AddForeignKeys(table, newRow);
        NoteDone(position, newRow, {colForeign});
    }
}

// Touches only keys and indexes made of this one column; one that spans several columns is left
// alone. The names are collected first and the deletions follow, because deleting changes the
// collections being walked.
void frmStructPrivate::DropColumnIndexes(const adox::TablePtr &table, const vb::Variant &newRow) {
    // Each key and index by its own name, whatever the engine. A unique or
    // primary key owns its index, so the keys go first.
    const QString column = vb::CStr(newRow.at(colName));
    auto only = [&column](const adox::ColumnsPtr &columns) {
        return columns->Count() == 1 &&
               columns->Item(vb::Variant(std::int32_t(0)))->Name() == column;
    };
    QStringList keys;
    for (const adox::KeyPtr &key : *table->Keys())
        if (key->Type() != adox::adKeyForeign && only(key->Columns()))
            keys << key->Name();
    for (const QString &name : keys) {
        try {
            attempt([&] { table->Keys()->Delete(vb::Variant(name)); });
        } catch (const vb::VbError &) {
            // Whatever the reason for the refusal, the key is tried again by name as an index or
            // constraint.
            DropIndex(table, name);
        }
    }
    // An index owned by a key has gone with it. Reading the table again keeps it out of the list,
    // so it is not dropped twice.
    table->reload();
    QStringList names;
    for (const adox::IndexPtr &index : *table->Indexes())
        if (only(index->Columns()))
            names << index->Name();
    for (const QString &name : names)
        DropIndex(table, name);
}

// Unlike the column helpers, this one goes on to a statement after any refusal by the catalog, not
// just 3251. The statement depends on the provider's family.
void frmStructPrivate::DropIndex(const adox::TablePtr &table, const QString &name) {
    vb::ErrInfo failure;
    bool primary = false;
    try {
        adox::IndexPtr index = table->Indexes()->Item(vb::Variant(name));
        // Read before the deletion is tried, because the choice of statement below needs it. It
        // stays false when the name is not among the indexes.
        primary = index->PrimaryKey();
        attempt([&] { table->Indexes()->Delete(vb::Variant(name)); });
        return;
    } catch (const vb::VbError &e) {
        failure = e.info();
    }
    const QString family = providerFamily(m_providerKey);
    if (family == QLatin1String("Advantage.OLEDB.1")) {
        ExecuteDdl(QStringLiteral("DROP INDEX ") + QuotedTableName(table) + QLatin1Char('.') +
                   QuoteName(name));
    } else if (family == QLatin1String("ASAProv.80") || family == QLatin1String("~DBODBC8.DLL")) {
        // For these providers the only statement here is the one for a primary key, which needs no
        // name. For other indexes the catalog's refusal is passed on unchanged.
        if (!primary)
            throw vb::VbError(failure);
        ExecuteDdl(QStringLiteral("ALTER TABLE ") + QuotedTableName(table) +
                   QStringLiteral("\nDROP PRIMARY KEY"));
    } else {
        ExecuteDdl(QStringLiteral("ALTER TABLE ") + QuotedTableName(table) +
                   QStringLiteral("\nDROP CONSTRAINT ") + QuoteName(name));
    }
    table->reload();
}

void frmStructPrivate::AddForeignKeys(const adox::TablePtr &table, const vb::Variant &row) {
    const QStringList target = vb::CStr(row.at(colForeign)).split(QChar(0));
    // Anything but exactly a table and a column is refused before the table is touched.
    if (target.size() != 2)
        vb::raiseError(5);
    const QString column = vb::CStr(row.at(colName));
    // Through the catalog first: it makes the key also where the engine has
    // no statement that adds one (SQLite's table is rebuilt with the key,
    // every row kept).
    try {
        attempt([&] {
            auto key = std::make_shared<adox::Key>();
            // Table Orders and column CustomerId give FK_Orders_CustomerId.
            key->setName(QStringLiteral("FK_") + table->Name() + QLatin1Char('_') + column);
            key->setType(adox::adKeyForeign);
            key->setRelatedTable(target[0]);
            auto keyColumn = std::make_shared<adox::Column>();
            keyColumn->setName(column);
            keyColumn->setRelatedColumn(target[1]);
            key->Columns()->Append(vb::Variant(keyColumn));
            table->Keys()->Append(vb::Variant(key));
        });
        table->reload();
        m_done << QStringLiteral("the foreign key of %1 was made").arg(column);
        return;
    } catch (const vb::VbError &e) {
        if (!catalogCannot(e))
            raiseWith(e, QStringLiteral("Can't make the foreign key of ") + column);
        table->reload();
    }
    // The key gets no name here, so the engine chooses one. The referenced table is looked for in
    // the schema of the altered table.
    ExecuteDdl(QStringLiteral("ALTER TABLE ") + QuotedTableName(table) +
               QStringLiteral("\nADD FOREIGN KEY (") + QuotedColumnName(row) +
               QStringLiteral(") REFERENCES ") + QuotedTableName(table->schemaName(), target[0]) +
               QLatin1Char('(') + QuoteName(target[1]) + QLatin1Char(')'));
    table->reload();
    m_done << QStringLiteral("the foreign key of %1 was made").arg(column);
}

// Finds the keys by the column's name, so the row passed in must carry the name the column has
// now: the snapshot row when dropping, the new row after a rename. Foreign keys over several
// columns are not touched. The names are collected before the first deletion, as that changes the
// collection.
void frmStructPrivate::RemoveForeignKeys(const adox::TablePtr &table, const vb::Variant &row) {
    const QString column = vb::CStr(row.at(colName));
    QStringList names;
    for (const adox::KeyPtr &key : *table->Keys())
        if (key->Type() == adox::adKeyForeign && key->Columns()->Count() == 1 &&
            key->Columns()->Item(vb::Variant(std::int32_t(0)))->Name() == column)
            names << key->Name();
    for (const QString &name : names) {
        try {
            attempt([&] { table->Keys()->Delete(vb::Variant(name)); });
        } catch (const vb::VbError &e) {
            if (!catalogCannot(e))
                raiseWith(e, QStringLiteral("Can't drop the foreign key ") + name);
            ExecuteDdl(QStringLiteral("ALTER TABLE ") + QuotedTableName(table) +
                       QStringLiteral(" DROP CONSTRAINT ") + QuoteName(name));
            table->reload();
        }
        m_done << QStringLiteral("the foreign key %1 was dropped").arg(name);
    }
}

} // namespace tessary
