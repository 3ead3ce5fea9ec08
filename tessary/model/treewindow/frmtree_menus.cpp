// The main window's menus and toolbar in step with the tree's selection.
#include "tessary/model/treewindow/frmtree.h"
#include "tessary/model/treewindow/frmtree_p.h"

#include "platform/ado/connection.h"
#include "platform/forms/treeview.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/general/exportstate.h"
#include "tessary/model/general/mainwindowhost.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/model/tree/tablewindows.h"

#include <QAction>
#include <QVariant>

namespace tessary {

namespace {

// What the selected node allows.
struct NodeStates {
    bool root = false;
    bool object = false;
    bool openable = false;
    bool designable = false;
    bool renamable = false;
    bool deletable = false;
    bool shownOpen = false;
    bool scribbling = false;
    QString typeName;
};

// The New Object sub-menu's items by object type; types without a name
// have no item.
const char *const createItemNames[] = {
    "Table",           "View",      "",         "Sequence",
    "Sequence Script", "Procedure", "Function", "Package",
    "Package Body",    "Trigger",   "",         "",
};
constexpr int createItemCount = int(std::size(createItemNames));

// What an object node allows to open, design, rename and delete: the
// dialect says it for kinds of object, letter by letter (open, design,
// rename, delete as "P" for purge); tables and views allow all, and only
// they are renamed.
void objectStates(const forms::NodePtr &node, const CConnection &connection, NodeStates &s) {
    const QString kind = CNode(node).Kind();
    if (!kind.isEmpty()) {
        QString letters;
        if (!connection.isNothing())
            vb::resumeNext([&] { letters = connection.SqlTerm(QStringLiteral("KP_") + kind); });
        s.openable = letters.contains(u'O');
        s.designable = letters.contains(u'D');
        s.renamable = letters.contains(u'R');
        s.deletable = letters.contains(u'P');
    } else {
        s.openable = s.designable = s.deletable = true;
        s.renamable = true;
        vb::resumeNext([&] { s.renamable = Global::ObjectTypeOf(node) < otSequence; });
    }
}

} // namespace

bool frmTree::RenameOffered(const forms::NodePtr &node) {
    if (!node || Global::NodeTypeOf(node) != ntObject)
        return false;
    NodeStates s;
    CConnection connection;
    vb::resumeNext([&] { connection = CConnection(Global::FindNodeOfType(node, ntConnection)); });
    objectStates(node, connection, s);
    vb::Err().Clear();
    return s.openable && s.renamable;
}

void frmTree::tv1_NodeClick(const forms::NodePtr &) {
    // A record copy waiting for its destination takes the selection first.
    if (Global::ExportState() == 1)
        vb::resumeNext([] { Global::ExportNewNode(); });
    CTree *tree = gTree();
    const forms::NodePtr selected = d->tv1->SelectedItem();
    NodeStates s;
    const int type = selected ? Global::NodeTypeOf(selected) : ntUnknown;
    s.root = type == ntRoot;
    s.object = type == ntObject;
    CConnection connection;
    if (!s.root && selected && tree)
        vb::resumeNext([&] { connection = tree->ActiveConnection(); });
    // A statement running on the connection keeps its database from being
    // switched; the node's connection as it is tells the states all the same.
    if (!s.root && selected && connection.isNothing() &&
        CNode(selected).ConnectionNode().BusyWithStatement(false))
        connection = CNode(selected).ConnectionNode();
    if (s.object) {
        objectStates(selected, connection, s);
        // Open means a loaded table window, whatever picture the node shows.
        s.shownOpen = s.openable && Global::FindTableForm(selected);
        s.typeName = CTable(selected).ObjectTypeName();
    }
    if (!s.root) {
        s.scribbling = connection.isNothing() || connection.IsScribble();
        BuildCreateObjectMenu();
    }
    // A database opened read-only offers nothing that would write to it.
    bool readOnly = false;
    if (!connection.isNothing())
        vb::resumeNext([&] {
            if (const ado::ConnectionPtr con = connection.AdoConnection())
                readOnly = con->Mode() == ado::adModeRead;
        });
    vb::Err().Clear();

    MainWindowHost *host = gMainWindow();
    if (!host)
        return;
    auto item = [host](const char *name) { return host->menuItem(QLatin1String(name)); };
    auto enable = [&](const char *name, bool on) {
        if (QAction *a = item(name))
            a->setEnabled(on);
    };
    if (QAction *a = item("mnuTDeleteTable"))
        a->setText(QStringLiteral("Delete %1...").arg(s.typeName));
    if (QAction *a = item("mnuTRenameTable"))
        a->setText(QStringLiteral("Rename %1...").arg(s.typeName));
    for (const char *name : {"mnuFClose", "mnuFProperties", "mnuFSaveAs", "mnuTOpenCommand"})
        enable(name, !s.root);
    for (const char *name : {"mnuTCreateTable", "mnuTCreateObject"})
        enable(name, !s.root && !readOnly);
    bool changed = false;
    if (!s.root && selected)
        vb::resumeNext([&] {
            changed = vb::CBool(
                Global::GetNodeTag(Global::FindNodeOfType(selected, ntConnection), tsChanged));
        });
    enable("mnuFSave", changed);
    if (QAction *a = item("mnuFQuit"))
        a->setVisible(true);
    enable("mnuFRefresh", !s.root && !s.scribbling);
    // Backup and Forward work on a database file: with the root, the
    // scribbling block or a server selected there is none to work on.
    bool access = false;
    if (!connection.isNothing()) {
        bool text = false;
        if (connection.AdoConnection()) {
            access = connection.IsAccess();
            text = connection.IsText();
        }
        if (QAction *a = item("mnuTSchemaIni")) {
            a->setVisible(text);
            a->setEnabled(!readOnly);
        }
    }
    enable("mnuFBackup", access && !readOnly);
    enable("mnuFForward", access);
    // The table picker says through its property whether it takes tables of
    // the active connection.
    QWidget *picker = tree ? tree->frmSelectTables() : nullptr;
    enable("mnuTSelect", s.openable && picker && picker->property("fValidConnection").toBool());
    enable("mnuTOpen", s.openable);
    enable("mnuECopy", s.openable);
    for (const char *name : {"mnuTOpenCopy", "mnuTClose", "mnuTExport", "mnuTProperties"})
        enable(name, s.shownOpen);
    enable("mnuTStruct", s.object && s.designable && !readOnly);
    enable("mnuTRenameTable", s.openable && s.renamable && !readOnly);
    enable("mnuTDeleteTable", s.object && s.deletable && !readOnly);
    host->SetEnableToolbarButtons();
}

// The New Object sub-menu lists the object types whose creation template
// the active connection's dialect has; it is built again only when another
// connection becomes active.
void frmTree::BuildCreateObjectMenu() {
    CTree *tree = gTree();
    MainWindowHost *host = gMainWindow();
    if (!tree || !host)
        return;
    CConnection connection;
    int number = 0;
    vb::resumeNext([&] {
        connection = tree->ActiveConnection();
        number = connection.Index();
    });
    if (number == d->createMenuConnection)
        return;
    d->createMenuConnection = number;
    for (int i = 0; i < createItemCount; ++i) {
        QAction *item = i == 0 ? host->menuItem(QStringLiteral("mnuTCreateObjectX(0)"))
                               : host->loadMenuItem(QStringLiteral("mnuTCreateObjectX"), i);
        if (!item)
            continue;
        const QString name = QLatin1String(createItemNames[i]);
        if (name.isEmpty()) {
            item->setVisible(false);
            continue;
        }
        item->setText(name + QStringLiteral("..."));
        QString term;
        if (!connection.isNothing())
            vb::resumeNext([&] { term = connection.SqlTerm(QStringLiteral("Create ") + name); });
        // The item's handler opens the command window with this template.
        item->setData(term);
        item->setVisible(!term.isEmpty());
    }
}

} // namespace tessary
