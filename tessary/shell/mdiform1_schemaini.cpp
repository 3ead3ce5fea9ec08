// Table > Schema.ini: the layout editor of the selected text-file table.
#include "tessary/shell/mdiform1.h"

#include "tessary/designer/schemaini/frmschemaini.h"

#include "platform/vb/err.h"

namespace tessary {

void MDIForm1::setSchemaIniHandlers() {
    setMenuHandler(QStringLiteral("mnuTSchemaIni"),
                   [](int) { vb::resumeNext([] { EditSchemaIni(); }); });
}

} // namespace tessary
