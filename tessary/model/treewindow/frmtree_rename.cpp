// Label edits: renaming connections and database objects.
#include "tessary/model/treewindow/frmtree.h"
#include "tessary/model/treewindow/frmtree_p.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/connection.h"
#include "platform/ado/job.h"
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
#include <QPointer>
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
        // A table of the database keeps its name here until the engine has
        // renamed it.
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
// pending edit saved or asked about) and opened again afterwards. True when
// it was renamed at once (an object that is only a caption); false when
// nothing is renamed now: the rename of a table of the database goes on as
// one job of its connection while the tree answers (the status line says
// so, Escape in the tree stops it), and the node takes the new name once
// the engine has it; a rename that fails says why and leaves the name.
bool frmTree::renameObject(const forms::NodePtr &node, const QString &newName) {
    const CTable table(node);
    TableWindow *window = Global::FindTableForm(node);
    if (!table.IsOriginalTable()) {
        // Copies, scribble tables and other objects are only captions.
        if (auto *widget = dynamic_cast<QWidget *>(window))
            widget->setWindowTitle(forms::visibleText(newName));
        return true;
    }
    const QString key = node->Key();
    const QPointer<frmTree> self(this);
    const auto rename = [self, key, newName](bool wasOpen) {
        if (self)
            self->renameInEngine(key, newName, wasOpen);
    };
    if (!window) {
        rename(false);
        return false;
    }
    // The window's edit is settled first; a save the engine makes ends
    // later, and the rename follows it.
    window->QueryUnloadThen([self, key, rename](bool settled) {
        if (!settled || !self)
            return;
        if (TableWindow *still = Global::FindTableForm(key))
            still->Unload();
        rename(true);
    });
    return false;
}

void frmTree::renameInEngine(const QString &key, const QString &newName, bool wasOpen) {
    CTree *tree = gTree();
    const forms::NodePtr node = tree ? tree->Nodes().find(key) : nullptr;
    if (!node)
        return;
    const auto reopen = [key, wasOpen] {
        if (!wasOpen)
            return;
        if (CTree *tree = gTree())
            if (const forms::NodePtr node = tree->Nodes().find(key))
                vb::resumeNext([&] { CNode(node).OpenNode(); });
        vb::Err().Clear();
    };
    const auto refuse = [reopen](const QString &error) {
        forms::MsgBox(error, forms::vbCritical | forms::vbOKOnly,
                      QStringLiteral("Provider can't rename table"));
        reopen();
    };
    const QString oldName = CTable(node).DbTableName();
    const CConnection connection = CNode(node).ConnectionNode();
    const ado::ConnectionPtr adoConnection = connection.AdoConnection();
    if (!adoConnection) {
        refuse(QStringLiteral("The connection is closed."));
        return;
    }
    // What the job needs of the tree and the dialect is read here, on the
    // window's thread.
    std::optional<QString> statement;
    // The connection works in the table's database (the catalog above it),
    // as for anything done to the selected node.
    QString database;
    vb::resumeNext([&] {
        if (const CNode catalog = CNode(node).Catalog(); !catalog.isNothing())
            database = catalog.Caption();
    });
    vb::resumeNext([&] {
        // Engines without schemas have no schema node.
        const CNode schema = CNode(node).Schema();
        statement =
            RenameStatement(ProviderKey(adoConnection),
                            schema.isNothing() ? QString() : schema.Caption(), oldName, newName);
    });
    vb::Err().Clear();
    struct Outcome {
        bool renamed = false;
        QString error;
    };
    const auto outcome = std::make_shared<Outcome>();
    const QPointer<frmTree> self(this);
    const auto status = [](const QString &text) {
        if (MainWindowHost *host = gMainWindow())
            host->setStatusText(text);
    };
    status(QStringLiteral("Renaming \"%1\"...").arg(oldName));
    try {
        d->renameJob = adoConnection->start(
            [adoConnection, database, oldName, newName, statement, outcome] {
                if (!database.isEmpty() && adoConnection->DefaultDatabase() != database)
                    adoConnection->setDefaultDatabase(database);
                try {
                    auto catalog = adox::Catalog::create();
                    catalog->setActiveConnection(vb::Variant(adoConnection));
                    catalog->Tables()->Item(vb::Variant(oldName))->setName(newName);
                    outcome->renamed = true;
                    return;
                } catch (const vb::VbError &e) {
                    outcome->error = e.description();
                }
                if (!statement)
                    return;
                adoConnection->Execute(*statement);
                outcome->renamed = true;
            },
            [self, key, newName, outcome, reopen, refuse, status](std::exception_ptr error) {
                status(QString());
                if (self)
                    self->d->renameJob.reset();
                if (error) {
                    try {
                        std::rethrow_exception(error);
                    } catch (const vb::VbError &e) {
                        outcome->error = e.description();
                    } catch (...) {
                    }
                }
                vb::Err().Clear();
                if (error || !outcome->renamed) {
                    refuse(outcome->error);
                    return;
                }
                CTree *tree = gTree();
                const forms::NodePtr node = tree ? tree->Nodes().find(key) : nullptr;
                if (!node)
                    return;
                Global::SetNodeTag(node, tsDbName, vb::Variant(newName));
                vb::resumeNext([&] { node->setText(newName); });
                vb::Err().Clear();
                reopen();
                if (self && node == self->d->tv1->SelectedItem())
                    self->tv1_NodeClick(node);
            },
            this, ado::JobWrites);
    } catch (const vb::VbError &e) {
        // Work of another kind holds the connection.
        status(QString());
        refuse(e.number() == ado::adErrStillExecuting ? CConnection::BusyText(connection.Caption())
                                                      : e.description());
    }
}

bool frmTree::renaming() const {
    return d->renameJob != nullptr;
}

void frmTree::stopRenaming() {
    if (d->renameJob)
        d->renameJob->cancel();
}

} // namespace tessary
