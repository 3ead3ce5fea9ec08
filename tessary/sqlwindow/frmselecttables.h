#pragma once

#include "tessary/sqlwindow/frmpicker.h"

#include <QMetaObject>

#include <cstdint>

namespace tessary {

class CConnection;
class CNode;

// "Select Tables": the tables a statement uses, each with an optional
// alias. Shown without blocking the program, so that the user adds tables
// from the tree (a double click on a table, Table > Select) while it is
// open. One window for the life of the program: its rows stay between uses.
class frmSelectTables : public frmPicker {
    Q_OBJECT
    // Whether the tree's active connection is the one the picker was
    // opened for: only its tables can be added.
    Q_PROPERTY(bool fValidConnection READ activeConnectionValid)
public:
    static frmSelectTables *instance();

    // Shows the picker for the active connection and returns, once it is
    // hidden, the checked (SQL name, alias) pairs in row order.
    Picked Pop();
    // A row for a table node, checked, its type in the caption column.
    void AddNode(const CNode &node);
    bool fValidConnection(const CConnection &connection) const;
    bool activeConnectionValid() const;

protected:
    void confirmed() override;

private:
    explicit frmSelectTables(QWidget *owner);
    void releaseTree();

    std::int32_t m_connectionIndex = 0;
    QMetaObject::Connection m_selectItem;
};

} // namespace tessary
