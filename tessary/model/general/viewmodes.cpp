/*
 * Holds two process-wide flags, professional mode and script comparison, and carries a change of
 * either to the menus and the tree. The setters store the flag first, then update the menu items,
 * and reread the tree last, so that the reading runs under the new value. Comparison depends on
 * professional mode.
 */
#include "tessary/model/general/viewmodes.h"

#include "tessary/model/general/mainwindowhost.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/schema/databases.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"

#include "platform/vb/err.h"

#include <QAction>
#include <QMenu>

namespace tessary::Global {

namespace {

// Without a main window (a model run on its own) the objects are listed.
bool professional = true;
bool compareScriptFiles = false;

void setItem(const char *name, bool checked, bool enabled = true) {
    if (MainWindowHost *host = gMainWindow()) {
        if (QAction *item = host->menuItem(QLatin1String(name))) {
            item->setChecked(checked);
            item->setEnabled(enabled);
        }
    }
}

// Reads the selected node's connection (or the node itself) again and
// selects the node that was selected, expanded as it was.
void reloadKeepingSelection(bool wholeConnection) {
    CTree *tree = gTree();
    if (!tree)
        return;
    // The selection is remembered by key, not by pointer, since rereading may replace the node.
    QString key;
    bool expanded = false;
    forms::NodePtr connection;
    vb::resumeNext([&] {
        const forms::NodePtr selected = tree->ActiveCNode().Node;
        if (!selected)
            return;
        key = selected->Key();
        expanded = selected->Expanded();
        connection = FindNodeOfType(selected, ntConnection);
    });
    // With nothing selected, or no connection above the selection, there is nothing to read again.
    if (key.isEmpty() || !connection)
        return;
    vb::resumeNext([&] { DataBases::RefreshNode(wholeConnection ? CNode(connection) : CNode()); });
    // A step of its own, so that the selection is restored even when the reading failed.
    vb::resumeNext([&] {
        tree->SelectNode(vb::Variant(key));
        // The expanded state is put back only if the same key is selected again; otherwise it
        // would land on a different node.
        if (const forms::NodePtr again = tree->ActiveCNode().Node; again && again->Key() == key)
            again->setExpanded(expanded);
    });
    vb::Err().Clear();
}

} // namespace

bool IsProfessionalMode() {
    return professional;
}

void SetProfessionalMode(bool on) {
    professional = on;
    // Must come before the menu update below, which shows this flag as the item's check mark.
    if (!on)
        compareScriptFiles = false;
    setItem("mnuVProfessional", on);
    setItem("mnuVCompareScriptFiles", compareScriptFiles, on);
    if (MainWindowHost *host = gMainWindow()) {
        if (QMenu *createObject = host->menu(QStringLiteral("mnuTCreateObject")))
            createObject->menuAction()->setVisible(on);
        if (QMenu *table = host->menu(QStringLiteral("mnuTable")))
            table->setTitle(on ? QStringLiteral("&Object") : QStringLiteral("&Table"));
    }
    reloadKeepingSelection(true);
}

bool IsCompareScriptFiles() {
    return compareScriptFiles;
}

void SetCompareScriptFiles(bool on) {
    compareScriptFiles = on;
    // The item stays disabled outside professional mode, whatever the check.
    setItem("mnuVCompareScriptFiles", on, professional);
    reloadKeepingSelection(false);
}

} // namespace tessary::Global
