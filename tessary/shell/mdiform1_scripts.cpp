// Table > Save Script, and the command window as the writer of script files.
#include "tessary/shell/mdiform1.h"

#include "tessary/model/objects/cnode.h"
#include "tessary/model/scripts/scriptfiles.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/sqlwindow/frmsqlcommand.h"

#include "platform/vb/err.h"

namespace tessary {

void MDIForm1::setScriptHandlers() {
    ScriptFiles::writeScript = [](const CTable &table, const QString &text) {
        return frmSqlCommand::SaveScript(table, text);
    };
    setMenuHandler(QStringLiteral("mnuTSave"), [](int) {
        CTree *tree = gTree();
        if (!tree)
            return;
        vb::resumeNext([&] { tree->ActiveCNode().SaveScript(); });
        vb::Err().Clear();
    });
}

} // namespace tessary
