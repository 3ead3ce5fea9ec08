// Creating a table from the rows at the place selected in the tree: through
// the catalog objects, else with a CREATE TABLE statement for the provider.
#include "tessary/designer/struct/frmstruct_p.h"

#include "platform/ado/fields.h"
#include "platform/adox/column.h"
#include "platform/adox/columns.h"
#include "platform/adox/index.h"
#include "platform/adox/indexes.h"
#include "platform/adox/tables.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/conversions.h"
#include "tessary/designer/grd/grd.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/schema/databases.h"
#include "tessary/model/schema/providerkey.h"
#include "tessary/model/scribble/cscribbleblock.h"
#include "tessary/model/scribble/scribblenodes.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"

#include <QMdiSubWindow>
#include <QStatusBar>

#include <utility>

namespace tessary {

// Makes a new table from the designer's rows, either in a database or as a scribble table held in
// memory, and hands its name on when the designer serves a record copy. cmdCreateTable_Click
// settles name and place, then calls BuildScribbleTable or BuildAdoxTable; the latter collects
// columns and indexes in a table object that AppendTable sends to the engine. A step that fails
// returns false and leaves the designer open with its rows. mConnection, m_providerKey and the
// type list must be set for the chosen place before rows are turned into columns.
void closeDesigner(QWidget *form) {
    // Closed by its own work (the table made, the copy's Cancel): nothing
    // is left to ask about.
    if (auto *designer = qobject_cast<frmStruct *>(form)) {
        designer->CloseAnswered();
        return;
    }
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        sub->close();
    else
        form->close();
}

namespace {

// Where to select for the new table: records being copied go into a
// database only.
QString selectPlaceText(bool copying) {
    return copying ? QStringLiteral("Please select a connection in the tree for the new table.")
                   : QStringLiteral("Please select in the tree where the new table goes: a "
                                    "connection, one of its catalogs or schemas, or the "
                                    "scribbling block.");
}

} // namespace

// With mfAppend set nothing is built, and just the name and the closing steps remain. With
// mrsSource set the designer serves a record copy: no name is asked for, and the copy is told at
// the end.
void frmStructPrivate::cmdCreateTable_Click() {
    CTree *tree = gTree();
    if (!tree)
        return;
    QString name;
    if (mrsSource) {
        // The record copy takes the tree's selected table as its destination.
        if (!mTable.isNothing())
            vb::resumeNext([&] { tree->SelectNode(vb::Variant(mTable.Node)); });
        name = mstrName;
    } else {
        CConnection connection;
        vb::resumeNext([&] { connection = tree->ActiveConnection(); });
        vb::Err().Clear();
        // A node is enough here. The scribbling block has a node but no database connection, and
        // it is sorted out further down.
        if (!connection.Node && !mfAppend) {
            forms::MsgBox(selectPlaceText(mrsSource != nullptr), forms::vbInformation,
                          QStringLiteral("Create Table"));
            return;
        }
        QString place;
        vb::resumeNext([&] {
            place = connection.Caption();
            // The scribbling block has no database to name.
            if (const ado::ConnectionPtr ado = connection.AdoConnection()) {
                const QString database = ado->DefaultDatabase();
                if (!database.isEmpty())
                    place += QStringLiteral("\nin Catalog ") + database;
            }
        });
        if (!mTable.isNothing()) {
            vb::resumeNext([&] {
                const CNode selected = tree->ActiveCNode();
                const CNode designed = mTable.cnode();
                const bool samePlace = selected.Catalog().Node == designed.Catalog().Node &&
                                       selected.Connection().Node == designed.Connection().Node;
                // Chooses the name to suggest. When Orders is being designed, its own place
                // already has an Orders, so the box starts empty; at another place with no name
                // entered yet, Orders is offered.
                if (samePlace && mstrName == mTable.DbTableName())
                    mstrName.clear();
                else if (!samePlace && mstrName.isEmpty())
                    mstrName = mTable.DbTableName();
            });
        }
        name = forms::InputBox(
            QStringLiteral("The table will be created at \n") + place +
                QStringLiteral("\n\nIf you want any other place press [Cancel] and select your "
                               "favorite place from the tree view (may be even at any other "
                               "connection).\n\nPlease insert the tablename:"),
            QStringLiteral("Create Table"), mstrName);
        // An empty name, by Cancel or by clearing the box, ends the work before anything is made.
        if (name.isEmpty())
            return;
        mstrName = name;
    }
    // Must come before the connection is used for the new table, so that the table becomes part of
    // the copy's transaction.
    if (mrsSource && q->copyBeginning && !q->copyBeginning())
        return;
    if (!mfAppend) {
        CConnection connection;
        // The connection is taken from the tree again. Its provider key and type list replace
        // those the designer was loaded with, since the table may go to a different engine than
        // the one it was designed on.
        vb::resumeNext([&] { connection = tree->ActiveConnection(); });
        mConnection = connection.AdoConnection();
        vb::resumeNext([&] { m_providerKey = ProviderKey(mConnection); });
        vb::Err().Clear();
        LoadTypeList();
        if (!mConnection) {
            const bool scribble = connection.Node && connection.IsScribble();
            // A scribble table is possible only without a record copy; in the other cases the user
            // is asked to select a place.
            if (!scribble || mrsSource) {
                forms::MsgBox(selectPlaceText(mrsSource != nullptr), forms::vbInformation,
                              QStringLiteral("Create Table"));
                return;
            }
            if (!BuildScribbleTable(name))
                return;
            closeDesigner(q);
            return;
        }
        auto table = adox::Table::create();
        table->setName(name);
        if (!BuildAdoxTable(table))
            return;
    }
    if (mrsSource) {
        // The copy starts once the designer is out of its way; releasing the
        // source first keeps the closing from cancelling it.
        if (q->parentWidget())
            q->parentWidget()->hide();
        q->hide();
        mrsSource.reset();
        q->copyCancelled = {};
        q->copyBeginning = {};
        // The callback is moved out of the member before it is called, so it runs once and the
        // designer no longer holds it while the copy works.
        const auto ready = std::exchange(q->copyDestinationReady, {});
        if (ready)
            ready(name);
    }
    closeDesigner(q);
}

// The fields go into a separate recordset first. The tree's node and the entry in the scribbling
// block are made after every row was accepted, so a refused field leaves no half-made table
// behind.
bool frmStructPrivate::BuildScribbleTable(const QString &name) {
    const ado::RecordsetPtr rs = ScribbleBlock().NewTable(QString(), nullptr);
    for (std::int32_t i = 1; i <= grd1->Rows(); ++i) {
        const vb::Variant row = RowSnapshot(i);
        const QString field = vb::CStr(row.at(colName));
        std::int32_t size = 0;
        // An empty or unreadable size counts as 0 and does not stop the work.
        vb::resumeNext([&] { size = vb::CLng(row.at(colSize)); });
        vb::Err().Clear();
        try {
            const vb::Variant type = row.at(colType).at(0);
            const std::int32_t number = type.isEmpty() || type.isNull() ? -1 : vb::CLng(type);
            // Rows kept in memory are numbered by no one.
            if (number <= 0)
                vb::raiseError(5, number == 0 ? QStringLiteral("A scribble table numbers no rows "
                                                               "itself: choose Long instead of "
                                                               "AutoNumber.")
                                              : QStringLiteral("The field has no type."));
            rs->Fields()->Append(field, number, size,
                                 vb::CBool(row.at(colNullable)) ? ado::adFldIsNullable
                                                                : ado::adFldUnspecified);
        } catch (const vb::VbError &e) {
            forms::MsgBox(e.description(), forms::vbCritical,
                          QStringLiteral("Create field ") + field);
            vb::Err().Clear();
            return false;
        }
    }
    const QString key = NewTblScribble(name);
    ScribbleBlock().NewTable(key, rs);
    return true;
}

// Turns a snapshot row into a column object without asking the database. AddColumn and
// BuildAdoxTable both use it, so a change here affects altering as well as creating.
adox::ColumnPtr frmStructPrivate::NewAdoxColumn(const vb::Variant &row) const {
    auto column = std::make_shared<adox::Column>();
    column->setName(vb::CStr(row.at(colName)));
    const vb::Variant type = row.at(colType).at(0);
    const std::int32_t number = type.isEmpty() || type.isNull() ? -1 : vb::CLng(type);
    // 0 is the designer's AutoNumber: an integer (ADO type 3) that the engine counts up. A
    // provider without the Autoincrement property gets a plain integer, as the error is passed
    // over.
    if (number == 0) {
        column->setType(3);
        vb::resumeNext(
            [&] { column->Properties()->Item(QStringLiteral("Autoincrement"))->setValue(true); });
    } else {
        column->setType(number);
        // A type the provider named itself is written as it named it, and
        // so is a time or datetime that names its fractions of a second.
        if (vb::CStr(row.at(colType).at(1)).startsWith(QLatin1Char('_')) ||
            namesFractionDigits(m_providerKey, number)) {
            column->declaredType = ColumnTypeText(row);
            // The engine's own column of no type (SQLite's) is made so again.
            column->untyped = column->declaredType.isEmpty();
        }
    }
    const vb::Variant size = row.at(colSize);
    const vb::Variant scale = row.at(colScale);
    if (!size.isNull() && !size.isEmpty()) {
        column->setDefinedSize(vb::CLng(size));
        // The size cell doubles as the precision for types with two parameters: size 10 and scale
        // 2 give precision 10 and scale 2. For other types the scale cell is ignored.
        if (TypeParamCount(type, vb::CStr(row.at(colType).at(1))) >= 2) {
            column->setPrecision(vb::CLng(size));
            if (!scale.isNull() && !scale.isEmpty())
                column->setNumericScale(vb::CLng(scale));
        }
    }
    vb::resumeNext([&] {
        column->Properties()
            ->Item(QStringLiteral("Nullable"))
            ->setValue(vb::CBool(row.at(colNullable)));
    });
    return column;
}

// Until AppendTable is called everything happens in the table object, so an error in a row leaves
// the database unchanged. label follows the current step and ends up in the title of the message,
// which tells the user which column or index was refused.
bool frmStructPrivate::BuildAdoxTable(const adox::TablePtr &table) {
    QString label;
    bool appended = false;
    try {
        for (std::int32_t i = 1; i <= grd1->Rows(); ++i) {
            const vb::Variant row = RowSnapshot(i);
            adox::ColumnPtr column = NewAdoxColumn(row);
            label = QStringLiteral("- Column ") + column->Name();
            StatusBar1->showMessage(label);
            table->Columns()->Append(vb::Variant(column));
            if (isAnyIndexMark(row.at(colUnique))) {
                const adox::IndexPtr index =
                    ColumnIndex(table->Name(), column->Name(), row.at(colUnique));
                label = QStringLiteral("- Index ") + index->Name();
                StatusBar1->showMessage(label);
                table->Indexes()->Append(vb::Variant(index));
            }
        }
        label = QStringLiteral("- Table ") + table->Name();
        StatusBar1->showMessage(label);
        AppendTable(table);
        appended = true;
        StatusBar1->clearMessage();
    } catch (...) {
        vb::takeCurrentException();
        QString text = vb::Err().Description();
        if (mConnection && mConnection->Provider() == QLatin1String("MSDAORA.1"))
            text += QStringLiteral("\n\nYou are using Microsoft's Oracle provider. Try to use "
                                   "Oracle's Oracle provider to do this task.");
        forms::MsgBox(text, forms::vbInformation, QStringLiteral("Creating table ") + label);
        vb::Err().Clear();
    }
    // The tree is refreshed only after a success, and outside the try block, so that trouble with
    // the tree is not reported as a failed table.
    if (appended)
        refreshTree(table->Name());
    return appended;
}

void frmStructPrivate::refreshTree(const QString &name) {
    CTree *tree = gTree();
    if (!tree)
        return;
    // Errors are passed over, because the table already exists by now and a stale tree is no
    // reason to report a failure.
    vb::resumeNext([&] {
        const CNode selected = tree->ActiveCNode();
        const int type = selected.typ();
        if (type == ntRoot || type == ntConnection)
            DataBases::RefreshNode(selected);
        else
            DataBases::FillSchemaNode(selected, name);
    });
}

// Tries the catalog first and writes a CREATE TABLE statement only when that ends in 3251. Any
// other refusal goes to the caller, which shows it.
void frmStructPrivate::AppendTable(const adox::TablePtr &table) {
    vb::ErrInfo failure;
    const QString family = providerFamily(m_providerKey);
    try {
        // These providers do not get as far as the catalog: raising 3251 here leads straight to
        // the statement below.
        if (family == QLatin1String("ASAProv.80") || family == QLatin1String("~DBODBC8.DLL") ||
            family == QLatin1String("OraOLEDB.Oracle.1"))
            vb::raiseError(3251);
        auto catalog = adox::Catalog::create();
        catalog->setActiveConnection(vb::Variant(mConnection));
        // Made inside a record copy's transaction, a refused table must not
        // spoil it: it gets a level of its own where the engine rolls DDL
        // back (elsewhere DDL ends the transaction and the level with it).
        if (catalog->dialect().transactionalDdl)
            attempt([&] { catalog->Tables()->Append(vb::Variant(table)); });
        else
            catalog->Tables()->Append(vb::Variant(table));
        return;
    } catch (const vb::VbError &e) {
        failure = e.info();
    }
    if (failure.number != 3251)
        throw vb::VbError(failure);
    // The statement is built from the grid rows, not from the table object, so both must describe
    // the same columns. A row that refuses Null and is marked as primary key ends in NOT NULL
    // PRIMARY KEY.
    QStringList definitions;
    const bool advantage = family == QLatin1String("Advantage.OLEDB.1");
    for (std::int32_t i = 1; i <= grd1->Rows(); ++i) {
        const vb::Variant row = RowSnapshot(i);
        QString definition = QuotedColumnName(row) + QLatin1Char(' ') + ColumnTypeText(row);
        if (!vb::CBool(row.at(colNullable)))
            definition +=
                advantage ? QStringLiteral(" CONSTRAINT NOT NULL") : QStringLiteral(" NOT NULL");
        // The primary key is tested first, so that a column gets either PRIMARY KEY or UNIQUE, not
        // both.
        if (isPrimaryMark(row.at(colUnique)))
            definition += QStringLiteral(" PRIMARY KEY");
        else if (isUniqueMark(row.at(colUnique)) && !advantage)
            definition += QStringLiteral(" UNIQUE");
        definitions << definition;
    }
    ExecuteDdl(QStringLiteral("CREATE TABLE ") + QuoteName(table->Name()) +
               QStringLiteral("\r\n(") + definitions.join(QStringLiteral(", \r\n")) +
               QLatin1Char(')'));
    // The indexes the statement could not carry: plain ones, and with
    // Advantage the unique ones too.
    adox::TablePtr created;
    for (std::int32_t i = 1; i <= grd1->Rows(); ++i) {
        const vb::Variant cell = grd1->Value(i, colUnique);
        // Of three rows marked primary, unique and plain, just the plain one is left to do here;
        // with Advantage the unique one is too.
        if (!isIndexMark(cell) && !(advantage && isUniqueMark(cell) && !isPrimaryMark(cell)))
            continue;
        // The new table is fetched through a fresh catalog the first time an index needs it and is
        // then used for the rest. Without such rows there is no further trip to the database.
        if (!created) {
            auto catalog = adox::Catalog::create();
            catalog->setActiveConnection(vb::Variant(mConnection));
            created = catalog->Tables()->Item(vb::Variant(table->Name()));
        }
        CreateColumnIndex(created, vb::CStr(grd1->Value(i, colName)), cell);
    }
}

} // namespace tessary
