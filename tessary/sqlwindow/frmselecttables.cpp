/*
 * Runs the shared picker as a window that gathers tables from the connection tree while its caller
 * waits. Pop notes the active connection, registers the window with the tree and reveals the Table
 * > Select item, whose clicks append checked rows through AddNode. OK or the close box leads to
 * confirmed, which undoes that registration before the window hides; Pop then reads the rows and
 * returns them.
 */
#include "tessary/sqlwindow/frmselecttables.h"

#include "platform/vb/err.h"
#include "tessary/designer/grd/grd.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/general/mainwindowhost.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/tree/ctree.h"

#include <QAction>
#include <QPointer>

namespace tessary {

namespace {

constexpr int colChecked = 1;
constexpr int colName = 2;

QAction *selectItem() {
    MainWindowHost *host = gMainWindow();
    return host ? host->menuItem(QStringLiteral("mnuTSelect")) : nullptr;
}

} // namespace

frmSelectTables::frmSelectTables(QWidget *owner)
    : frmPicker(
          owner,
          QStringLiteral("Please select the table(s) you want to use in the SQL statement. In "
                         "order to add a table, doubleclick at a table node in the "
                         "Connections window. Note that you may enter an alias for each "
                         "table selected."),
          true, QStringLiteral("Table")) {
    setObjectName(QStringLiteral("frmSelectTables"));
    setWindowTitle(QStringLiteral("Select Tables"));
}

frmSelectTables *frmSelectTables::instance() {
    static QPointer<frmSelectTables> window;
    // The QPointer turns null when the owner deletes the window, so the next call builds a new
    // one.
    if (!window) {
        MainWindowHost *host = gMainWindow();
        window = new frmSelectTables(host ? host->widget() : nullptr);
    }
    return window;
}

frmPicker::Picked frmSelectTables::Pop() {
    CTree *tree = gTree();
    // Without a tree the index is 0; if reading it fails, the earlier index stays.
    vb::resumeNext([&] { m_connectionIndex = tree ? tree->ActiveConnection().Index() : 0; });
    vb::resumeNext([&] { grd1()->SetMergingColumns(2); });
    if (tree)
        tree->setFrmSelectTables(this);
    // Table > Select adds the table selected in the tree while the picker
    // is open.
    if (QAction *item = selectItem()) {
        item->setVisible(true);
        // Kept so that releaseTree can cut it: connections left from earlier calls would each
        // append a row for one click.
        m_selectItem = connect(item, &QAction::triggered, this, [this] {
            if (CTree *t = gTree())
                vb::resumeNext([&] { AddNode(t->ActiveCNode()); });
        });
    }
    show();
    raise();
    activateWindow();
    waitWhileVisible();
    return checkedRows();
}

void frmSelectTables::AddNode(const CNode &node) {
    if (node.isNothing())
        return;
    grd1()->AppendRow();
    // Rows count from 1 here, so the count after appending is the new row's index.
    const std::int32_t row = grd1()->Rows();
    vb::resumeNext([&] { grd1()->setText(row, 0, node.TableType().Caption()); });
    vb::resumeNext([&] { grd1()->setValue(node.SqlName(), row, colName); });
    vb::resumeNext([&] { grd1()->setValue(true, row, colChecked); });
}

bool frmSelectTables::fValidConnection(const CConnection &connection) const {
    bool valid = false;
    // A connection whose index cannot be read counts as not valid.
    vb::resumeNext([&] { valid = connection.Index() == m_connectionIndex; });
    return valid;
}

bool frmSelectTables::activeConnectionValid() const {
    CTree *tree = gTree();
    bool valid = false;
    vb::resumeNext([&] { valid = tree && fValidConnection(tree->ActiveConnection()); });
    return valid;
}

void frmSelectTables::confirmed() {
    releaseTree();
}

void frmSelectTables::releaseTree() {
    disconnect(m_selectItem);
    // The item goes back to hidden, as Pop shows it only while the picker is open.
    if (QAction *item = selectItem())
        item->setVisible(false);
    // The tree selects again the node it had before the picker opened.
    if (CTree *tree = gTree(); tree && tree->frmSelectTables() == this)
        vb::resumeNext([&] { tree->setFrmSelectTables(nullptr); });
}

} // namespace tessary
