#pragma once

#include "platform/ado/connection.h"

#include <QPointer>
#include <QWidget>

namespace forms {

// The data layer's connection dialog: what the connection goes through (an
// ODBC data source or driver, or a database file), the ODBC data sources the
// driver manager lists (a click takes one), the connection string, which may
// also be typed, a user name and a password. The password box never shows
// what it holds. Asked through the prompt service, so that tests answer it.
class DataLinks {
public:
    // The window that owns the dialog.
    QWidget *hWnd() const { return m_owner; }
    void setHWnd(QWidget *owner) { m_owner = owner; }

    // A new connection whose ConnectionString is what the user composed;
    // nullptr when the dialog was cancelled.
    ado::ConnectionPtr PromptNew();
    // Lets the user edit the connection's ConnectionString; true when confirmed.
    bool PromptEdit(const ado::ConnectionPtr &connection);

private:
    QPointer<QWidget> m_owner;
};

} // namespace forms
