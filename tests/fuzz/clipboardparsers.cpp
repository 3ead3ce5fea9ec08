// The readers of clipboard tables: HTML, rich text and tab-separated text.
// What a reader gives must come back unchanged when it is copied in the same
// format and read again, and pasting it into a scribbling block must not
// fail, whatever the user answers.
#include "tests/fuzz/parsers.h"

#include "tests/fuzz/htmlreference.h"

#include "platform/ado/fields.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/err.h"
#include "tessary/model/scribble/clipboardtable.h"
#include "tessary/model/scribble/cscribbleblock.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

namespace {

// Answers every question by turns: Yes, No, Cancel.
class TurnAnswerer : public forms::PromptRunner {
public:
    TurnAnswerer() { m_previous = forms::PromptService::instance().setRunner(this); }
    ~TurnAnswerer() override { forms::PromptService::instance().setRunner(m_previous); }
    int run(forms::Prompt &prompt) override {
        static const int answers[] = {forms::vbYes, forms::vbNo, forms::vbCancel};
        const int answer = answers[m_turn++ % 3];
        if (auto *box = qobject_cast<QMessageBox *>(prompt.dialog))
            if (QAbstractButton *button = forms::messageBoxButton(box, answer))
                button->click();
        return answer;
    }

private:
    forms::PromptRunner *m_previous = nullptr;
    int m_turn = 0;
};

void fail(const char *what, const QString &detail) {
    std::fprintf(stderr, "round trip broken: %s %s\n", what, qPrintable(detail));
    std::abort();
}

// The rows padded to one width, as a recordset of Variant fields holds them.
std::vector<QStringList> padded(const std::vector<QStringList> &rows, qsizetype width) {
    std::vector<QStringList> out;
    for (QStringList row : rows) {
        while (row.size() < width)
            row << QString();
        out.push_back(row);
    }
    return out;
}

// The rows of a table in a recordset, written in one format and read back:
// the names first, then the rows, each padded to the table's width.
void roundTrip(const tessary::PastedTable &table, int format, const char *what) {
    qsizetype width = 0;
    for (const QStringList &row : table.rows)
        width = std::max(width, row.size());
    if (width == 0 || width > tessary::CScribbleBlock::MaxColumns)
        return;
    auto rs = ado::Recordset::create();
    QStringList names;
    for (qsizetype i = 0; i < width; ++i) {
        names << QStringLiteral("f%1").arg(i);
        rs->Fields()->Append(names.back(), ado::adVariant, 0, ado::adFldIsNullable);
    }
    rs->Open();
    for (const QStringList &row : table.rows) {
        rs->AddNew();
        for (qsizetype i = 0; i < row.size(); ++i)
            rs->Fields()->Item(int(i))->setValue(row[i].isEmpty() ? vb::Variant(vb::Null)
                                                                  : vb::Variant(row[i]));
        rs->Update();
    }
    const tessary::ClipboardTable copy = tessary::copyTable(rs, table.caption, format);
    std::optional<tessary::PastedTable> back;
    if (format == tessary::ClipboardTable::Html)
        back = tessary::readHtmlTable(copy.html);
    else if (format == tessary::ClipboardTable::RichText)
        back = tessary::readRtfTable(copy.richText.toLatin1());
    else
        back = tessary::readTextTable(copy.text);
    if (!back)
        fail(what, QStringLiteral("nothing read back"));
    std::vector<QStringList> expected{names};
    for (const QStringList &row : padded(table.rows, width))
        expected.push_back(row);
    std::vector<QStringList> got = padded(back->rows, width);
    // Text cannot tell a last line of one empty cell from no line.
    if (format == tessary::ClipboardTable::Text)
        while (expected.size() > got.size() && expected.back() == QStringList(QString()))
            expected.pop_back();
    if (got != expected)
        fail(what, QStringLiteral("cells differ"));
    if (format == tessary::ClipboardTable::Html && back->caption != table.caption)
        fail(what, QStringLiteral("caption differs: ") + back->caption);
}

// Pastes into a block of its own, as the user would, answering by turns.
template <class Paste> void paste(Paste pasteInto) {
    TurnAnswerer answers;
    tessary::CScribbleBlock block;
    int made = 0;
    block.setNodeMaker([&made](const QString &) { return QStringLiteral("Z1-%1").arg(made++); });
    try {
        pasteInto(block);
    } catch (const vb::VbError &) {
    }
}

// The same table as the first, simpler reader reads: caption, header cells
// and every cell.
void sameAsReference(const QString &html, const std::optional<tessary::PastedTable> &table) {
    const std::optional<tessary::PastedTable> reference = referenceHtmlTable(html);
    if (bool(table) != bool(reference))
        fail("clipboard html", QStringLiteral("a table read by one reader alone"));
    if (!table)
        return;
    if (table->caption != reference->caption)
        fail("clipboard html", QStringLiteral("caption differs: ") + table->caption);
    if (table->headerCells != reference->headerCells)
        fail("clipboard html", QStringLiteral("header cells differ"));
    if (table->rows != reference->rows)
        fail("clipboard html", QStringLiteral("cells differ"));
}

} // namespace

void clipboardHtml(const QByteArray &input) {
    const QString html = QString::fromUtf8(input);
    const std::optional<tessary::PastedTable> table = tessary::readHtmlTable(html);
    sameAsReference(html, table);
    if (table)
        roundTrip(*table, tessary::ClipboardTable::Html, "clipboard html");
    paste([&](tessary::CScribbleBlock &block) { block.pasteHtml(html); });
}

void clipboardRichText(const QByteArray &input) {
    if (const auto table = tessary::readRtfTable(input))
        roundTrip(*table, tessary::ClipboardTable::RichText, "clipboard rich text");
    paste([&](tessary::CScribbleBlock &block) { block.pasteRichText(input); });
}

void clipboardText(const QByteArray &input) {
    const QString text = QString::fromUtf8(input);
    if (const auto table = tessary::readTextTable(text))
        roundTrip(*table, tessary::ClipboardTable::Text, "clipboard text");
    paste([&](tessary::CScribbleBlock &block) {
        QString pasted = text;
        block.pasteText(pasted);
    });
}

} // namespace fuzz
