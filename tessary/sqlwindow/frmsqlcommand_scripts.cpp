// Writing an object's DDL script file through a design window of its own.
#include "tessary/sqlwindow/frmsqlcommand_p.h"

#include "platform/vb/err.h"
#include "tessary/model/general/mainwindowhost.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/tree/ctree.h"

#include <QPlainTextEdit>

namespace tessary {

bool frmSqlCommand::SaveScript(const CTable &ctab, const QString &text) {
    if (ctab.isNothing())
        return false;
    if (CTree *tree = gTree())
        vb::resumeNext([&] { tree->SelectNode(vb::Variant(ctab.Node->Key())); });
    vb::Err().Clear();
    QWidget *owner = gMainWindow() ? gMainWindow()->widget() : nullptr;
    auto *window = new frmSqlCommand(owner);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->PopDesign(ctab.ObjectType(), QString());
    // The file holds the text as the database gives it now, with no variant
    // clause in front: what was read is what is compared later.
    window->d->node = ctab.cnode();
    window->d->txtSql->setPlainText(text);
    window->d->variantIndex = 0;
    window->d->SetVariant(0);
    const bool saved = window->d->SaveFile(false);
    window->setDirty(false);
    window->Unload();
    return saved;
}

} // namespace tessary
