#pragma once

// Set-up shared by the data table's tests: a table bound to a table of a
// SQLite file that the test made.

#include "platform/ado/connection.h"
#include "platform/forms/form.h"
#include "rok2/datatable/data/dvw.h"

#include <QSize>
#include <QString>
#include <QWidget>

namespace testsupport {

// Binds the data table to a table of the connection with all its columns
// shown, and opens it.
inline void openTable(CorvaneVm2::dvw &table, const ado::ConnectionPtr &con, const QString &from,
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

} // namespace testsupport
