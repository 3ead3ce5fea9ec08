// Table > Export: the record copy from a table window into another table.
#include "tessary/shell/mdiform1.h"

#include "tessary/designer/export/frmexport.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/scribble/scribblenodes.h"
#include "tessary/model/tablewindow/frmtab.h"
#include "tessary/model/tree/ctree.h"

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
            frmExport::instance()->Pop(source);
        }
        vb::resumeNext([] { NewConScribble(); });
        vb::Err().Clear();
    });
}

} // namespace tessary
