// Tables dragged out of the tree, and files and tables dropped onto it.
#include "tessary/model/treewindow/frmtree.h"
#include "tessary/model/treewindow/frmtree_p.h"

#include "platform/forms/promptservice.h"
#include "platform/forms/treeview.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/general/mainwindowhost.h"
#include "tessary/model/scribble/clipboardtable.h"
#include "tessary/model/scribble/copytable.h"
#include "tessary/model/scribble/pastetable.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/model/tree/tablewindows.h"

#include <QDrag>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

namespace tessary {

namespace {

const QString mimeHtml = QStringLiteral("text/html");
const QString mimeRichText = QStringLiteral("text/rtf");
const QString mimeText = QStringLiteral("text/plain");

// A dragged table: its formats are offered without data, which is made
// when the receiver asks for one.
class TableMimeData : public QMimeData {
public:
    explicit TableMimeData(frmTree *tree) : m_tree(tree) {}
    QStringList formats() const override { return {mimeHtml, mimeRichText, mimeText}; }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType) const override {
        if (!m_tree || !formats().contains(mimeType))
            return {};
        return m_tree->dragData(mimeType);
    }

private:
    QPointer<frmTree> m_tree;
};

} // namespace

void frmTree::tv1_OLEStartDrag() {
    forms::NodePtr node = d->nodHit;
    if (node)
        vb::resumeNext([&] { d->tv1->setSelectedItem(node); });
    else
        node = d->tv1->SelectedItem();
    if (!node || Global::NodeTypeOf(node) != ntObject || node->Children() > 0)
        return;
    CTree *tree = gTree();
    const CConnection connection = tree ? tree->ActiveConnection() : CConnection();
    // Only rows that are loaded are given: a scribble table, or an object
    // open in its table window.
    if (!(connection.IsScribble() || Global::FindTableForm(node))) {
        forms::MsgBox(QStringLiteral("To copy a table using Drag and Drop, please open the table "
                                     "first"),
                      forms::vbOKOnly, QStringLiteral("Drag and Drop"));
        return;
    }
    auto *drag = new QDrag(d->tv1);
    drag->setMimeData(new TableMimeData(this));
    drag->exec(Qt::CopyAction);
}

QByteArray frmTree::dragData(const QString &mimeType) const {
    const int format = mimeType == mimeHtml       ? int(ClipboardTable::Html)
                       : mimeType == mimeRichText ? int(ClipboardTable::RichText)
                       : mimeType == mimeText     ? int(ClipboardTable::Text)
                                                  : 0;
    if (!format)
        return {};
    std::optional<QString> data;
    vb::resumeNext([&] { data = CopyTable(format); });
    if (!data)
        return {};
    // Rich text is plain ASCII with its own escapes.
    return format == ClipboardTable::RichText ? data->toLatin1() : data->toUtf8();
}

bool frmTree::dropData(const QMimeData *data) {
    if (!data)
        return false;
    if (data->hasUrls()) {
        MainWindowHost *host = gMainWindow();
        for (const QUrl &url : data->urls())
            if (host && url.isLocalFile())
                host->OpenJet(url.toLocalFile(), 0, false);
        return true;
    }
    // A dropped table is read as a pasted one is.
    if (data->hasHtml() || data->hasText() || data->hasFormat(QStringLiteral("text/rtf")))
        return PasteTableFromMimeData(data) == CScribbleBlock::Pasted::Made;
    forms::MsgBox(QStringLiteral("Wrong Drag and Drop Source"), forms::vbOKOnly);
    return false;
}

} // namespace tessary
