// The Edit menu: the selected table to the clipboard, the clipboard's table
// into the scribbling block.
#include "tessary/shell/mdiform1.h"

#include "platform/vb/err.h"
#include "tessary/model/general/errorboxes.h"
#include "tessary/model/scribble/copytable.h"
#include "tessary/model/scribble/pastetable.h"

namespace tessary {

void MDIForm1::setClipboardHandlers() {
    setMenuHandler(QStringLiteral("mnuECopy"), [](int) {
        if (!vb::resumeNext([] { CopyTable(0); }))
            Global::ShowErrorBox(QStringLiteral("Copy table"));
        vb::Err().Clear();
    });
    setMenuHandler(QStringLiteral("mnuEPaste"), [](int) { PasteTable(); });
}

} // namespace tessary
