// Label edits: renaming connections and database objects.
#include "tessary/model/treewindow/frmtree.h"
#include "tessary/model/treewindow/frmtree_p.h"

#include "platform/ado/connection.h"
#include "platform/adox/catalog.h"
#include "platform/adox/tables.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/treeview.h"
#include "platform/forms/visibletext.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/general/mainwindowhost.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/schema/providerkey.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/model/tree/tablewindows.h"
#include "tessary/model/treewindow/renamestatement.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

namespace tessary {

namespace {

// The table windows the user sees in the main window.
int visibleTableWindows() {
    MainWindowHost *host = gMainWindow();
    QMdiArea *area = host ? host->mdiArea() : nullptr;
    if (!area)
        return 0;
    int count = 0;
    for (const QMdiSubWindow *window : area->subWindowList())
        count += window->isVisible() ? 1 : 0;
    return count;
}

} // namespace

void frmTree::tv1_BeforeLabelEdit(int &cancel) {
    const forms::NodePtr selected = d->tv1->LabelEditNode();
    const int type = selected ? Global::NodeTypeOf(selected) : ntUnknown;
    if (type == ntUnknown)
        return;
    if (type != ntConnection && type != ntObject) {
        cancel = 1;
        return;
    }
    // Only an object that Rename is offered for is renamed in place, and
    // an object of a database opened read-only keeps its name.
    if (type == ntObject && !RenameOffered(selected)) {
        cancel = 1;
        return;
    }
    if (type == ntObject) {
        bool readOnly = false;
        vb::resumeNext([&] {
            const ado::ConnectionPtr con =
                CConnection(Global::FindNodeOfType(selected, ntConnection)).AdoConnection();
            readOnly = con && con->Mode() == ado::adModeRead;
        });
        vb::Err().Clear();
        if (readOnly) {
            cancel = 1;
            return;
        }
    }
    if (!GetTreeMode || GetTreeMode() != TreeDocked)
        return;
    // Docked beside several table windows, the name is asked in a box.
    if (visibleTableWindows() < 2)
        return;
    cancel = 1;
    // The view asks again for the key that started the edit once the box
    // has closed; the box answers both.
    if (d->askingName)
        return;
    d->askingName = true;
    PopRenameNode();
    QTimer::singleShot(0, this, [this] { d->askingName = false; });
}

void frmTree::PopRenameNode() {
    const forms::NodePtr selected = d->tv1->SelectedItem();
    if (!selected)
        return;
    const QString text = selected->Text();
    QString name =
        forms::InputBox(QStringLiteral("Enter new name:"), QStringLiteral("Edit name"), text);
    if (name.isEmpty() || name == text)
        return;
    int cancel = 0;
    tv1_AfterLabelEdit(cancel, name);
    if (!cancel)
        vb::resumeNext([&] { selected->setText(name); });
}

void frmTree::tv1_AfterLabelEdit(int &cancel, QString &newString) {
    // The node edited: an edit left open ends when the program selects
    // another node (as Table > Export does), and the text typed belongs to
    // the node it was typed into, never to the one selected now.
    const forms::NodePtr selected = d->tv1->LabelEditNode();
    const int type = selected ? Global::NodeTypeOf(selected) : ntUnknown;
    // An edit that leaves the text as it was, or empty, renames nothing.
    if (selected && (newString.isEmpty() || newString == selected->Text())) {
        cancel = 1;
        return;
    }
    switch (type) {
    case ntUnknown:
        break;
    case ntObject:
        if (!renameObject(selected, newString)) {
            cancel = 1;
            return;
        }
        break;
    case ntConnection:
        Global::SetConnProp(selected, cpTitle, newString);
        break;
    default:
        cancel = 1;
        break;
    }
    if (selected == d->tv1->SelectedItem())
        tv1_NodeClick(selected);
}

// Renames the object of a node in the database: through the catalog, else
// by the provider's statement. An open table window is closed first (its
// pending edit saved or asked about) and opened again afterwards. False when
// nothing was renamed; the user has been told why.
bool frmTree::renameObject(const forms::NodePtr &node, const QString &newName) {
    const CTable table(node);
    TableWindow *window = Global::FindTableForm(node);
    if (!table.IsOriginalTable()) {
        // Copies, scribble tables and other objects are only captions.
        if (auto *widget = dynamic_cast<QWidget *>(window))
            widget->setWindowTitle(forms::visibleText(newName));
        return true;
    }
    const bool wasOpen = window != nullptr;
    if (window) {
        if (!window->QueryUnload())
            return false;
        window->Unload();
    }
    auto reopen = [&] {
        if (wasOpen)
            vb::resumeNext([&] { CNode(node).OpenNode(); });
    };

    const QString oldName = table.DbTableName();
    const CConnection connection = gTree() ? gTree()->ActiveConnection() : CConnection();
    const ado::ConnectionPtr adoConnection = connection.AdoConnection();
    QString error;
    bool renamed = false;
    try {
        if (!adoConnection)
            vb::raiseError(3709, QStringLiteral("The connection is closed."));
        auto catalog = adox::Catalog::create();
        catalog->setActiveConnection(vb::Variant(adoConnection));
        catalog->Tables()->Item(vb::Variant(oldName))->setName(newName);
        renamed = true;
    } catch (const vb::VbError &e) {
        error = e.description();
    }
    vb::Err().Clear();
    if (!renamed && adoConnection) {
        try {
            // Engines without schemas have no schema node.
            const CNode schema = CNode(node).Schema();
            const std::optional<QString> statement = RenameStatement(
                ProviderKey(adoConnection), schema.isNothing() ? QString() : schema.Caption(),
                oldName, newName);
            if (statement) {
                adoConnection->Execute(*statement);
                renamed = true;
            }
        } catch (const vb::VbError &e) {
            error = e.description();
        }
        vb::Err().Clear();
    }
    if (!renamed) {
        forms::MsgBox(error, forms::vbCritical | forms::vbOKOnly,
                      QStringLiteral("Provider can't rename table"));
        reopen();
        return false;
    }
    Global::SetNodeTag(node, tsDbName, vb::Variant(newName));
    if (wasOpen) {
        vb::resumeNext([&] { node->setText(newName); });
        reopen();
    }
    return true;
}

} // namespace tessary
