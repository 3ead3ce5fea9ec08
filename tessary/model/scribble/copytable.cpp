#include "tessary/model/scribble/copytable.h"

#include "platform/forms/promptservice.h"
#include "platform/forms/runtime.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/scribble/clipboardtable.h"
#include "tessary/model/scribble/cscribbleblock.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/tablewindows.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tessary {

namespace {

const QString HtmlPrefix = QStringLiteral("<HTML><BODY>");
const QString HtmlSuffix = QStringLiteral("</BODY></HTML>");

ado::RecordsetPtr recordsetOf(const CTable &table) {
    if (table.isNothing())
        return nullptr;
    if (table.Connection().IsScribble())
        return ScribbleBlock().OpenTable(table.DbTableName());
    TableWindow *window = Global::FindTableForm(table.Node);
    return window ? window->Recordset() : nullptr;
}

// A caption that is a number (an unnamed scribble table) is left out.
QString captionOf(const CTable &table) {
    const QString caption = table.Caption();
    bool numeric = false;
    caption.toDouble(&numeric);
    return numeric ? QString() : caption;
}

// A window still fetching its rows gives them all before they are copied.
void waitForRows(const ado::RecordsetPtr &recordset) {
    while (recordset->State() & ado::adStateFetching)
        forms::DoEvents();
}

std::optional<QString> copy(int format, bool mayOpen) {
    CTree *tree = gTree();
    if (!tree)
        vb::raiseError(5);
    const CTable table = tree->ActiveTable();
    if (table.isNothing())
        return std::nullopt;
    const ado::RecordsetPtr recordset = recordsetOf(table);
    if (!recordset) {
        if (format != 0 || !mayOpen)
            return std::nullopt;
        const int answer = forms::MsgBox(
            QStringLiteral("The table will be opened in order to copy its contents to the "
                           "clipboard."),
            forms::vbInformation | forms::vbOKCancel, QStringLiteral("Copy table"));
        if (answer != forms::vbOK)
            return std::nullopt;
        tree->OpenTbl();
        // A table that did not open has been reported; it is not asked for
        // again.
        return copy(format, false);
    }
    waitForRows(recordset);
    const int formats = format == 0 ? int(ClipboardTable::All) : format;
    const ClipboardTable out = copyTable(recordset, captionOf(table), formats);
    switch (format) {
    case 0: {
        auto *data = new QMimeData;
        data->setHtml(HtmlPrefix + out.html + HtmlSuffix);
        data->setText(out.text);
        data->setData(QStringLiteral("text/rtf"), out.richText.toLatin1());
        QGuiApplication::clipboard()->setMimeData(data);
        return std::nullopt;
    }
    case ClipboardTable::Html:
        return HtmlPrefix + out.html + HtmlSuffix;
    case ClipboardTable::RichText:
        return out.richText;
    case ClipboardTable::Text:
        return out.text;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<QString> CopyTable(int format) {
    try {
        return copy(format, true);
    } catch (const vb::VbError &) {
        vb::raiseError(5);
    }
    return std::nullopt;
}

} // namespace tessary
