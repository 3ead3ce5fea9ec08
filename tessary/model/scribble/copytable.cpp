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

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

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

// Whether the table's rows are all there to be copied: a window whose open
// or Refresh still runs, or that still fetches its rows, is not ready, and
// nothing here waits for it.
bool rowsReady(const CTable &table, const ado::RecordsetPtr &recordset) {
    if (recordset->State() & ado::adStateFetching)
        return false;
    if (table.Connection().IsScribble())
        return true;
    TableWindow *window = Global::FindTableForm(table.Node);
    return !window || !window->ReadsRecords();
}

void copyWhenReady(const CTable &table, int waited);

// Edit > Copy of a table whose window still reads its records: the copy is
// made once they are all there (the tree's selection may have moved on
// meanwhile: it is the table asked for that is copied), never of a half-read
// grid. A window closed meanwhile copies nothing.
void copyLater(const CTable &table, int waited) {
    QTimer::singleShot(waited < 10 ? 10 : 50, qApp, [table, waited] {
        vb::resumeNext([&] { copyWhenReady(table, waited + 1); });
        vb::Err().Clear();
    });
}

void putOnClipboard(const CTable &table, const ado::RecordsetPtr &recordset) {
    const ClipboardTable out = copyTable(recordset, captionOf(table), int(ClipboardTable::All));
    auto *data = new QMimeData;
    data->setHtml(HtmlPrefix + out.html + HtmlSuffix);
    data->setText(out.text);
    data->setData(QStringLiteral("text/rtf"), out.richText.toLatin1());
    QGuiApplication::clipboard()->setMimeData(data);
}

void copyWhenReady(const CTable &table, int waited) {
    const ado::RecordsetPtr recordset = recordsetOf(table);
    TableWindow *window = table.isNothing() ? nullptr : Global::FindTableForm(table.Node);
    if (!recordset) {
        // Still opening (its recordset comes with the open's end), or gone.
        if (window && window->ReadsRecords())
            copyLater(table, waited);
        return;
    }
    if (!rowsReady(table, recordset)) {
        copyLater(table, waited);
        return;
    }
    putOnClipboard(table, recordset);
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
        // again. One that reads its records in the background is copied once
        // they are there.
        TableWindow *window = Global::FindTableForm(table.Node);
        if (window && window->ReadsRecords()) {
            copyLater(table, 0);
            return std::nullopt;
        }
        return copy(format, false);
    }
    if (!rowsReady(table, recordset)) {
        // A drag cannot wait: it carries nothing until the rows are there.
        if (format != 0)
            return std::nullopt;
        copyLater(table, 0);
        return std::nullopt;
    }
    if (format == 0) {
        putOnClipboard(table, recordset);
        return std::nullopt;
    }
    const ClipboardTable out = copyTable(recordset, captionOf(table), format);
    switch (format) {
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
