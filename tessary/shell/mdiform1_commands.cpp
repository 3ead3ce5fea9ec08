// The Table menu's commands on the selected object, and the hooks through
// which the model, the designer and the command window reach each other.
#include "tessary/shell/mdiform1.h"
#include "tessary/shell/mdiform1_p.h"

#include "tessary/designer/struct/frmstruct.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/relations/relations.h"
#include "tessary/model/tablewindow/frmtab.h"
#include "tessary/model/tablewindow/parameterinput.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/model/tree/tablewindows.h"
#include "tessary/sqlwindow/frmsqlcommand.h"
#include "tessary/sqlwindow/opencommand.h"

#include "platform/forms/promptservice.h"
#include "platform/forms/treeview.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace tessary {

namespace {

CTable selectedObject() {
    return gTree() ? gTree()->ActiveTable() : CTable();
}

// A new command window designing an object of that type from a template
// (or, without one, from the object's source).
void designObject(QWidget *owner, std::int32_t type, const QString &source) {
    auto *window = new frmSqlCommand(owner);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->PopDesign(type, source);
}

} // namespace

void MDIForm1::setTableHandlers() {
    // Opening a procedure asks its parameters in the command window; a
    // statement the designer's database refuses is offered there for
    // correction.
    Global::InputCmdParameters = [](const ado::ParametersPtr &parameters) {
        return tessary::InputCmdParameters(parameters);
    };
    Global::setEditRejectedStatement([](const QString &sql, const QString &error) {
        return frmSqlCommand::instance()->Pop(QStringLiteral("SQL command"),
                                              QStringLiteral("Enter SQL Command"), sql, QString(),
                                              QString(), error, -1);
    });

    setMenuHandler(QStringLiteral("mnuTOpen"),
                   [](int) { vb::resumeNext([] { selectedObject().OpenNode(); }); });
    setMenuHandler(QStringLiteral("mnuTOpenCopy"),
                   [](int) { vb::resumeNext([] { selectedObject().OpenNodeCopy(QString()); }); });
    setMenuHandler(QStringLiteral("mnuTClose"), [](int) {
        vb::resumeNext([] {
            const forms::NodePtr node = gTree()->tv1()->SelectedItem();
            TableWindow *window = Global::FindTableForm(node);
            if (!window) {
                if (gTree()->nodeClick)
                    gTree()->nodeClick(node);
                return;
            }
            // As its close box does: an edited record is settled first, and
            // the window goes once it is (a save the engine makes ends
            // later).
            const QString key = window->NodeKey();
            window->QueryUnloadThen([node, key](bool settled) {
                TableWindow *still = Global::FindTableForm(key);
                if (!settled || !still)
                    return;
                still->Unload();
                if (gTree() && gTree()->nodeClick)
                    vb::resumeNext([&] { gTree()->nodeClick(node); });
            });
        });
    });
    setMenuHandler(QStringLiteral("mnuTOpenCommand"), [](int) { OpenCommandSql(); });
    setMenuHandler(QStringLiteral("mnuTCreateTable"), [](int) { DesignTable(true); });
    setMenuHandler(QStringLiteral("mnuTCreateObjectX"), [this](int index) {
        const QAction *item = menuItem(QStringLiteral("mnuTCreateObjectX(%1)").arg(index));
        designObject(this, index, item ? item->data().toString() : QString());
    });
    setMenuHandler(QStringLiteral("mnuTStruct"), [this](int) {
        std::int32_t type = 0;
        vb::resumeNext([&] { type = selectedObject().ObjectType(); });
        vb::Err().Clear();
        // A command run from the command window is its text and nothing
        // more: there is no object in the database whose design could load.
        if (type == otCommand) {
            forms::MsgBox(QStringLiteral("Commands have no design."),
                          forms::vbInformation | forms::vbOKOnly, QStringLiteral("Design"));
            return;
        }
        if ((type >= 1 && type <= 3) || (type >= 5 && type <= 11))
            designObject(this, type, QString());
        else
            DesignTable(false);
        QApplication::restoreOverrideCursor();
    });
    // Opening Table > Children fills it from the selected object's window;
    // without one it offers nothing, not the relations of another table.
    if (QMenu *children = menu(QStringLiteral("mnuChildren")))
        connect(children, &QMenu::aboutToShow, this, [] {
            vb::resumeNext([] {
                if (const frmTab *window = FindTabForm(selectedObject().Node))
                    window->MakeChildrenMenu();
                else
                    Relations::MakeChildrenMenu({});
            });
        });
}

} // namespace tessary
