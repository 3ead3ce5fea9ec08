#pragma once

// Set-up shared by the data table's tests: a table bound to a table of a
// SQLite file that the test made.

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/forms/form.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/dvw.h"

#include <QSize>
#include <QString>
#include <QTest>
#include <QWidget>

namespace testsupport {

// Binds the data table to a table of the connection with all its columns
// shown, and opens it; its keys may still be arriving.
inline void startTable(CorvaneVm2::dvw &table, const ado::ConnectionPtr &con, const QString &from,
                       const QString &orderBy = QStringLiteral("Id"),
                       const QString &select = QString()) {
    table.setDisplayAll(true);
    table.setConnection(con);
    if (!select.isEmpty())
        table.setSqlSelect(select);
    table.setSqlFrom(from);
    if (!orderBy.isEmpty())
        table.setSqlOrderBy(orderBy);
    table.Refresh();
}

// The same, until every key has joined (they come from a thread of their
// own).
inline void openTable(CorvaneVm2::dvw &table, const ado::ConnectionPtr &con, const QString &from,
                      const QString &orderBy = QStringLiteral("Id"),
                      const QString &select = QString()) {
    startTable(table, con, from, orderBy, select);
    (void)QTest::qWaitFor([&] {
        const CorvaneVm2::RecordsetPtr rs = table.Recordset();
        return !rs || !(rs->State() & ado::adStateFetching);
    });
}

// A host form named as given, with one data table named dvw1 on it.
struct HostForm {
    HostForm(const QString &name, QSize windowSize, QSize tableSize) {
        window.setObjectName(name);
        window.resize(windowSize);
        form->Controls().Site(table, QStringLiteral("dvw1"));
        table->resize(tableSize);
    }
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    std::shared_ptr<CorvaneVm2::dvw> table = forms::makeControl<CorvaneVm2::dvw>();
};

// Shows the host form and opens its table on a table of the connection;
// false when the window never showed.
inline bool showAndOpen(HostForm &host, const ado::ConnectionPtr &con, const QString &from,
                        const QString &orderBy) {
    host.window.show();
    if (!QTest::qWaitForWindowExposed(&host.window))
        return false;
    openTable(*host.table, con, from, orderBy);
    return true;
}

// Makes the column show, for its key, the display field of the record of the
// table "dvw1" on the named form (which the broker hands out) whose key field
// holds that key.
inline void lookUpIn(const CorvaneVm2::ColumnPtr &column, const QString &form,
                     const QString &keyField, const QString &displayField) {
    column->setForeignFormName(form);
    column->setForeignDvwName(QStringLiteral("dvw1"));
    column->setForeignFieldName(keyField);
    column->setForeignDisplayFieldName(displayField);
}

} // namespace testsupport
