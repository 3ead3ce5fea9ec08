/*
 * Follows the transactions that the user's own SQL began: it names them in the status bar, warns
 * before a record joins one, and asks about them when a connection closes. The watcher set by
 * WatchUserTransactions refreshes the label and forgets a past warning once the transaction has
 * ended, so that the next one warns again. On closing, AskAboutUserTransaction only takes the
 * answer; the commit or rollback is a step added to the closing plan.
 */
#include "tessary/model/connection/usertransaction.h"

#include "platform/forms/promptservice.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/connections.h"
#include "tessary/model/general/closingplan.h"
#include "tessary/model/general/mainwindowhost.h"
#include "tessary/model/tree/nodetag.h"

#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QWidget>

#include <set>

namespace tessary {

namespace {

// The connections whose open transaction the user was told a save joins.
std::set<const ado::Connection *> &toldOfJoining() {
    // The pointers are only keys: nothing is read through them, and the set keeps no connection
    // alive.
    static std::set<const ado::Connection *> told;
    return told;
}

void showInStatusBar() {
    MainWindowHost *host = gMainWindow();
    QWidget *window = host ? host->widget() : nullptr;
    auto *bar = window ? window->findChild<QStatusBar *>(QStringLiteral("StatusBar1")) : nullptr;
    if (!bar)
        return;
    auto *label = bar->findChild<QLabel *>(QStringLiteral("lblTransaction"));
    const QString text = UserTransactionsText();
    // The label is made when there is first something to show and found again by its object name
    // afterwards. The bar is its parent and deletes it.
    if (!label) {
        if (text.isEmpty())
            return;
        label = new QLabel(bar);
        label->setObjectName(QStringLiteral("lblTransaction"));
        bar->addPermanentWidget(label);
    }
    label->setText(text);
    // Hidden rather than removed when no transaction is open, ready for the next one.
    label->setVisible(!text.isEmpty());
}

} // namespace

QString ConnectionName(const ado::Connection *connection) {
    const std::vector<ado::ConnectionPtr> &connections = gConnections();
    for (std::size_t i = 1; i < connections.size(); ++i) {
        if (connections[i].get() != connection)
            continue;
        // The name stays empty when the connection has no node or the lookup raises an error; a
        // connection that is not in the array gives an empty name too.
        QString name;
        vb::resumeNext([&] {
            if (const forms::NodePtr node = Global::FindConnectionNode(int(i)))
                name = node->Text();
        });
        vb::Err().Clear();
        return name;
    }
    return {};
}

QString UserTransactionsText() {
    QStringList names;
    // The null test passes over the unused element 0 and emptied entries. Two open transactions
    // read "Transaction open: Sales, Stock".
    for (const ado::ConnectionPtr &connection : gConnections())
        if (connection && connection->State() == ado::adStateOpen &&
            connection->userTransactionOpen())
            names << ConnectionName(connection.get());
    if (names.isEmpty())
        return {};
    return QStringLiteral("Transaction open: %1").arg(names.join(QStringLiteral(", ")));
}

void WatchUserTransactions() {
    ado::Connection::setUserTransactionWatcher([](ado::Connection &connection) {
        // Erasing a connection that was never put in the set does nothing, so no test is needed.
        if (!connection.userTransactionOpen())
            toldOfJoining().erase(&connection);
        showInStatusBar();
    });
    // Shows the present state at once, since the watcher reports only from now on.
    showInStatusBar();
}

bool AskAboutUserTransaction(const ado::ConnectionPtr &connection, ClosingPlan &plan) {
    // The order counts: firstAsking comes last, so the plan is consulted only about connections
    // that do have a transaction open. True means that closing may go on.
    if (!connection || connection->State() != ado::adStateOpen ||
        !connection->userTransactionOpen() || !plan.firstAsking(connection.get()))
        return true;
    const QString name = ConnectionName(connection.get());
    const int answer = forms::MsgBox(
        QStringLiteral("The connection %1 has a transaction open that your SQL began: what it "
                       "changed, and every record saved on the connection since, is kept only "
                       "when it is committed.\n\nDo you want to commit it? No rolls it back.")
            .arg(name),
        forms::vbYesNoCancel | forms::vbQuestion, QStringLiteral("Close connection - ") + name);
    // Cancel adds no step to the plan, so the transaction is left untouched.
    if (answer == forms::vbCancel)
        return false;
    const bool commit = answer == forms::vbYes;
    // The step holds the connection weakly so that the plan does not keep it alive. It tests the
    // state again because the transaction may have ended, or the connection closed, since the
    // question was answered.
    const std::weak_ptr<ado::Connection> weak = connection;
    plan.add([weak, commit, name] {
        const ado::ConnectionPtr con = weak.lock();
        if (!con || con->State() != ado::adStateOpen || !con->userTransactionOpen())
            return true;
        // A commit the engine refuses keeps the connection open with its
        // transaction, so that nothing is lost without a word.
        if (vb::resumeNext([&] { con->EndUserTransaction(commit); }))
            return true;
        // The description is copied first, because clearing Err would empty it before the message
        // is built.
        const QString why = vb::Err().Description();
        vb::Err().Clear();
        if (!commit)
            return true; // closing the connection rolls it back all the same
        forms::MsgBox(QStringLiteral("The transaction could not be committed:\n\n%1\n\nThe "
                                     "connection stays open with its transaction.")
                          .arg(why),
                      forms::vbExclamation, QStringLiteral("Close connection - ") + name);
        // False reports the step as failed to the plan; only a refused commit gets here.
        return false;
    });
    return true;
}

bool ConfirmJoiningUserTransaction(const ado::ConnectionPtr &connection, const QString &caption) {
    // One warning covers all further records saved in the same transaction.
    if (!connection || !connection->userTransactionOpen() ||
        toldOfJoining().count(connection.get()))
        return true;
    const int answer = forms::MsgBox(
        QStringLiteral("Your SQL began a transaction on this connection that is still open: this "
                       "record joins it, and is kept only when the transaction is committed "
                       "(File > Close and Quit ask; or run COMMIT).\n\nDo you want to save it?"),
        forms::vbOKCancel | forms::vbQuestion, caption);
    // A refusal is not remembered, so the next save asks again.
    if (answer != forms::vbOK)
        return false;
    toldOfJoining().insert(connection.get());
    return true;
}

} // namespace tessary
