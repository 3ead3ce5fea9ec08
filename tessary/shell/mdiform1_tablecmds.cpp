// The Table menu's items that hand the selected object to another window:
// the properties dialog of the object's records (Properties) and the related
// tables of the current record (Children).
#include "tessary/shell/mdiform1.h"

#include "tessary/model/general/outsidehelpers.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/relations/childtables.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/model/tree/tablewindows.h"

#include "platform/forms/treeview.h"
#include "platform/vb/err.h"

#include <QAction>

namespace tessary {

namespace {

forms::NodePtr selectedNode() {
    return gTree() ? gTree()->tv1()->SelectedItem() : nullptr;
}

} // namespace

void MDIForm1::setTableCommandHandlers() {
    // The properties of the records an open object's window shows, read
    // from a clone, which the dialog may hold and move as it likes.
    setMenuHandler(QStringLiteral("mnuTProperties"), [](int) {
        const forms::NodePtr node = selectedNode();
        if (!node || Global::NodeTypeOf(node) != ntObject || !Global::FindTableForm(node))
            return;
        const vb::ErrInfo before = vb::Err().info();
        vb::resumeNext([&] {
            com::ObjectPtr records = CTable(node).Recordset();
            if (records)
                Global::PropertiesDialog().Show(records);
        });
        vb::Err().set(before);
    });
    setMenuHandler(QStringLiteral("mnuChild"), [this](int index) {
        // An item left blank by a table with fewer relations follows none.
        const QAction *item = menuItem(QStringLiteral("mnuChild(%1)").arg(index));
        if (!item || item->text().trimmed().isEmpty())
            return;
        const QString tag = item->data().toString();
        const vb::ErrInfo before = vb::Err().info();
        vb::resumeNext([&] { Relations::OpenChild(tag); });
        vb::Err().set(before);
    });
}

} // namespace tessary
