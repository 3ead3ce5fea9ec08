#pragma once

#include "platform/ado/recordset.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace tessary {

class CTable;
class grd;
class frmStructPrivate;

// The table designer: the columns of one table as rows of the program's
// grid (name, type, size, scale, null permission, unique or primary key,
// foreign key). It creates a new table from the rows at the place selected
// in the tree, or alters the designed table to match them.
class frmStruct : public QWidget {
    Q_OBJECT

public:
    explicit frmStruct(QWidget *parent = nullptr);
    ~frmStruct() override;

    // Loads the designer for a new table (no table, no source), for the
    // table selected in the tree, or for a record copy's destination (a
    // source recordset), and shows it. False when the designer was not shown.
    bool Pop(const CTable &table, const QString &name, const ado::RecordsetPtr &source);

    // Adds the column of a grid row to the designed table.
    void zsAddColumn(std::int32_t row);
    // The connection's schema rowset, on a client-side cursor so that it sorts.
    ado::RecordsetPtr OpenSortableSchema(int schema, const vb::Variant &restrictions);

    grd *grd1() const;

    // Columns changed and not yet applied to the table (the caption's
    // mark), other than those of a record copy's destination.
    bool HasUnappliedChanges() const;
    // Before the designer closes, by the user or with others (the program,
    // its connection): changes not yet applied are asked about; false when
    // the user keeps the designer. Nothing is closed yet.
    bool AskToClose();
    // Closes the designer as answered (or as its own work ends), without
    // asking again.
    void CloseAnswered();
    // The connection whose table the designer shows (null for the
    // scribbling block and before it is loaded).
    ado::ConnectionPtr Connection() const;

    // While the designer defines a record copy's destination: told when it
    // has created or accepted the destination (with its name), and when it
    // gives the copy up (closed, or loaded again for another purpose).
    std::function<void(const QString &name)> copyDestinationReady;
    std::function<void()> copyCancelled;
    // Asked at OK before the destination is made, so that a new table is
    // made in the copy's transaction; false keeps the designer open.
    std::function<bool()> copyBeginning;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    friend class frmStructPrivate;
    std::unique_ptr<frmStructPrivate> d;
};

// Table > Design (the table selected in the tree) and Table > New Table
// (no table): a new designer, shown in the main window when there is one.
// Gives the designer, or null when it was not shown.
frmStruct *DesignTable(bool newTable);

namespace Global {
// Offers a statement the database refused for correction in the SQL command
// window: gets the statement and the refusal's text, gives the text the user
// accepted ("" when declined). Unset, every refused statement is declined.
using EditRejectedStatementFn = std::function<QString(const QString &sql, const QString &error)>;
void setEditRejectedStatement(EditRejectedStatementFn fn);
QString EditRejectedStatement(const QString &sql, const QString &error);
} // namespace Global

} // namespace tessary
