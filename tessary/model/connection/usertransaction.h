#pragma once

#include "platform/ado/connection.h"

#include <QString>

namespace tessary {

class ClosingPlan;

// A transaction the user's own statements left open on a connection (a
// BEGIN run in the SQL window): everything done on the connection since,
// records saved in its table windows included, stays only once it is
// committed. The program shows it in the main window's status bar while it
// is open, and asks about it before the connection closes.

// Follows the connections' transactions from now on (the main window calls
// it once it is there): the status bar names the connections that have one
// open.
void WatchUserTransactions();
// The words the status bar shows, empty when no connection has one open.
QString UserTransactionsText();
// The name the tree gives the connection, or empty.
QString ConnectionName(const ado::Connection *connection);

// Before the connection closes (File > Close, Quit): asks whether to commit
// or roll back the transaction left open, and adds the answer to the plan.
// False when the user cancels. Nothing is asked where none is open.
bool AskAboutUserTransaction(const ado::ConnectionPtr &connection, ClosingPlan &plan);

// Before a record is saved on a connection with such a transaction: says,
// once a transaction, that the save joins it. False when the user would
// rather not save now.
bool ConfirmJoiningUserTransaction(const ado::ConnectionPtr &connection, const QString &caption);

} // namespace tessary
