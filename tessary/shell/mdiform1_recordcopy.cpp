// Table > Export: the record copy from a table window into another table.
#include "tessary/shell/mdiform1.h"

#include "tessary/designer/export/frmexport.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/tablewindow/frmtab.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/tablewindows.h"

#include "platform/vb/err.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace tessary {

void MDIForm1::setRecordCopyHandlers() {
    setMenuHandler(QStringLiteral("mnuTExport"), [this](int) {
        // The active table window, else the window of the selected object.
        frmTab *source = nullptr;
        if (QMdiSubWindow *active = mdiArea()->activeSubWindow())
            source = qobject_cast<frmTab *>(active->widget());
        if (!source && gTree())
            vb::resumeNext([&] { source = FindTabForm(gTree()->ActiveTable().Node); });
        vb::Err().Clear();
        if (source) {
            // The destination is chosen in the tree, which must be there.
            if (treeMode() == TreeOff)
                setTreeMode(lastTreeMode() == TreeOff ? int(TreeDocked) : lastTreeMode());
            // A new table at the source's own place is proposed: its
            // schema, catalog or connection is selected, which the copy
            // window shows as the destination. (The source table itself
            // left selected would be offered as its own destination.)
            vb::resumeNext([&] {
                const CNode node(Global::FindFormNode(source));
                CNode place = node.Schema();
                if (place.isNothing())
                    place = node.Catalog();
                if (place.isNothing())
                    place = node.Connection().cnode();
                if (!place.isNothing())
                    gTree()->SelectNode(vb::Variant(place.Node));
            });
            vb::Err().Clear();
            frmExport::instance()->Pop(source);
        }
    });
}

} // namespace tessary
