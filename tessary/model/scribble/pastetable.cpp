#include "tessary/model/scribble/pastetable.h"

#include "platform/forms/promptservice.h"
#include "platform/forms/runtime.h"
#include "platform/vb/err.h"
#include "tessary/model/general/mainwindowhost.h"
#include "tessary/model/tree/ctree.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tessary {

namespace {

const QString ReadingTitle = QStringLiteral("Reading clipboard");

// The names under which programs here put rich text.
const char *const RichTextFormats[] = {"text/rtf", "application/rtf", "text/richtext"};

// One reading: a failure of the data layer on the way makes no table.
template <class Read> CScribbleBlock::Pasted attempt(Read read) {
    CScribbleBlock::Pasted result = CScribbleBlock::Pasted::NoTable;
    if (!vb::resumeNext([&] { result = read(); }))
        result = CScribbleBlock::Pasted::NoTable;
    vb::Err().Clear();
    return result;
}

} // namespace

CScribbleBlock::Pasted PasteTableFromMimeData(const QMimeData *data) {
    using Pasted = CScribbleBlock::Pasted;
    if (!data)
        return Pasted::NoTable;
    CScribbleBlock &block = ScribbleBlock();
    // The HTML as the clipboard has it: a header of offsets, where a program
    // writes one, lies before the table and is no part of it.
    if (data->hasHtml()) {
        const QString html = data->html();
        const Pasted result = attempt([&] { return block.pasteHtml(html); });
        if (result != Pasted::NoTable)
            return result;
    }
    for (const char *format : RichTextFormats) {
        if (!data->hasFormat(QLatin1String(format)))
            continue;
        const QByteArray rtf = data->data(QLatin1String(format));
        const Pasted result = attempt([&] { return block.pasteRichText(rtf); });
        if (result != Pasted::NoTable)
            return result;
        break;
    }
    if (data->hasText()) {
        QString text = data->text();
        return attempt([&] { return block.pasteText(text); });
    }
    return Pasted::NoTable;
}

void PasteTable() {
    using Pasted = CScribbleBlock::Pasted;
    const Pasted result = PasteTableFromMimeData(QGuiApplication::clipboard()->mimeData());
    switch (result) {
    case Pasted::Made:
        // The new table is the tree's selection.
        if (CTree *tree = gTree())
            vb::resumeNext([&] { tree->OpenTbl(); });
        vb::Err().Clear();
        break;
    case Pasted::NoTable:
        forms::Beep();
        forms::MsgBox(QStringLiteral("The clipboard holds no table that can be pasted."),
                      forms::vbOKOnly | forms::vbExclamation, ReadingTitle);
        break;
    case Pasted::TooWide:
        forms::Beep();
        forms::MsgBox(QStringLiteral("The clipboard's table has more than %1 columns and cannot "
                                     "be pasted.")
                          .arg(CScribbleBlock::MaxColumns),
                      forms::vbOKOnly | forms::vbExclamation, ReadingTitle);
        break;
    case Pasted::Cancelled:
        break;
    }
}

} // namespace tessary
