// Tables on the clipboard: what a copy writes in each format, what a paste
// reads back into the scribbling block, and text that is not a clean table.
#include "tessary/model/scribble/clipboardtable.h"
#include "tessary/model/scribble/cscribbleblock.h"
#include "tessary/model/scribble/html.h"

#include "platform/ado/fields.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/vb/conversions.h"

#include <gtest/gtest.h>

using namespace tessary;
using vb::Variant;

namespace {

// An in-memory table with the given names and rows (nullopt cells are Null).
ado::RecordsetPtr table(const QStringList &names, const std::vector<std::vector<Variant>> &rows) {
    auto rs = ado::Recordset::create();
    for (const QString &n : names)
        rs->Fields()->Append(n, ado::adVariant, 0, ado::adFldIsNullable);
    rs->Open();
    for (const auto &row : rows) {
        rs->AddNew();
        for (size_t i = 0; i < row.size(); ++i)
            rs->Fields()->Item(int(i))->setValue(row[i]);
        rs->Update();
    }
    return rs;
}

// Every record as its cell texts, Null as <null>.
std::vector<QStringList> cells(const ado::RecordsetPtr &rs) {
    std::vector<QStringList> out;
    if (rs->BOF() && rs->EOF_())
        return out;
    rs->MoveFirst();
    while (!rs->EOF_()) {
        QStringList row;
        for (int i = 0; i < rs->Fields()->Count(); ++i) {
            const Variant v = rs->Fields()->Item(i)->Value();
            row << (v.isNull() ? QStringLiteral("<null>") : vb::CStr(v));
        }
        out.push_back(row);
        rs->MoveNext();
    }
    return out;
}

QStringList names(const ado::RecordsetPtr &rs) {
    QStringList out;
    for (int i = 0; i < rs->Fields()->Count(); ++i)
        out << rs->Fields()->Item(i)->Name();
    return out;
}

// A scribbling block whose node maker hands out numbered keys and keeps the
// captions it was given.
struct Block : ::testing::Test {
    CScribbleBlock block;
    QStringList captions;
    QStringList keys;
    Block() {
        block.setNodeMaker([this](const QString &caption) {
            captions << caption;
            keys << QStringLiteral("Z1%1%2%1").arg(QChar(0)).arg(keys.size());
            return keys.last();
        });
    }
    ado::RecordsetPtr last() { return block.OpenTable(keys.last()); }
};

TEST(ClipboardHtml, EscapesEveryCharacterOutsidePlainAscii) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("x y"), QStringLiteral("x&nbsp;y")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a<BR>b")},
        {QStringLiteral("\t"), QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;")},
        {QStringLiteral("<&>"), QStringLiteral("&#60;&#38;&#62;")},
        {QStringLiteral("{|}~"), QStringLiteral("&#123;&#124;&#125;&#126;")},
        {QString::fromUtf8("ä語"), QStringLiteral("&#228;&#35486;")},
    };
    for (const auto &[text, html] : cases) {
        EXPECT_EQ(HTML::strTHtml(text), html) << text.toStdString();
        QString back = text;
        back.remove(QLatin1Char('\r'));
        back.replace(QLatin1Char('\t'), QStringLiteral("    "));
        EXPECT_EQ(HTML::cellText(html), back) << html.toStdString();
    }
}

TEST(ClipboardHtml, TheHeaderCountsOffsetsFromTheStart) {
    const QString fragment = QStringLiteral("<table><tr><td>1</td></tr></table>");
    const QString cf = HTML::BuildCfHtml(fragment, QStringLiteral("<HTML><BODY>"),
                                         QStringLiteral("</BODY></HTML>"));
    EXPECT_TRUE(cf.contains(QLatin1String("StartHTML:0000000105\r\n")));
    EXPECT_TRUE(cf.contains(QLatin1String("StartFragment:0000000138\r\n")));
    EXPECT_TRUE(cf.contains(
        QStringLiteral("EndHTML:%1").arg(171 + fragment.size(), 10, 10, QLatin1Char('0'))));
    EXPECT_EQ(cf.mid(105, 12), QStringLiteral("<HTML><BODY>"));
    EXPECT_EQ(HTML::GetHtmlFragment(cf), fragment);
    EXPECT_EQ(HTML::GetHtmlFragment(QStringLiteral("StartFragment:x")), QString());
    EXPECT_EQ(HTML::GetHtmlFragment(QStringLiteral("StartFragment:99999 EndFragment:5")),
              QString());
}

TEST(ClipboardHtml, CellTextReadsMarkupAndKeepsStrayCharacters) {
    const std::pair<const char *, const char *> cases[] = {
        {"a&amp;b", "a&b"},      {"&#x41;&#66;&nbsp;", "AB "},
        {"x<BR>y", "x\ny"},      {"x<br/>y", "xy"},
        {"<b>bold</b>", "bold"}, {"R & D", "R & D"},
        {"a < b", "a < b"},      {"&unknown;", ""},
    };
    for (const auto &[html, text] : cases)
        EXPECT_EQ(HTML::cellText(QString::fromUtf8(html)), QString::fromUtf8(text)) << html;
}

TEST(ClipboardCopy, WritesTheThreeFormats) {
    auto rs = table({"a", "b"}, {{std::int32_t(1), QStringLiteral("x y")}});
    const ClipboardTable copy = copyTable(rs, QStringLiteral("T"));
    EXPECT_EQ(copy.text, QStringLiteral("a\tb\n1\tx y"));
    EXPECT_EQ(copy.html, QStringLiteral("<table><caption>T</caption><tbody><tr>\n<th>a</th>\n"
                                        "<th>b</th>\n</tr>\n<tr>\n<td>1</td>\n<td>x&nbsp;y</td>\n"
                                        "</tr>\n</tbody></table>\n"));
    EXPECT_EQ(copy.richText,
              QStringLiteral("{\\rtf1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\par "
                             "\\f0\\fs20\\trowd \\trgaph30\\cellx1000\\cellx2000\\intbl a\\cell "
                             "b\\cell \\row \\intbl 1\\cell x y\\cell \\row }"));
}

TEST(ClipboardCopy, RichTextEscapesItsControlCharacters) {
    auto rs = table({"{x}"}, {{QString::fromUtf8("a\\b ä")}});
    const QString rtf = copyTable(rs, {}, ClipboardTable::RichText).richText;
    EXPECT_TRUE(rtf.contains(QLatin1String("\\intbl \\{x\\}\\cell"))) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains(QLatin1String("a\\\\b \\u228?\\cell"))) << rtf.toStdString();
}

TEST_F(Block, TablesComeBackFromHtmlAndTextAsTheyWereCopied) {
    const std::vector<std::vector<Variant>> rows{
        {std::int32_t(1), QStringLiteral("tab\there"), vb::Null},
        {std::int32_t(-2), QStringLiteral("two\nlines"), QString::fromUtf8("Zürich 語")},
        {std::int32_t(3), QStringLiteral("\"quoted\""), QStringLiteral("2024-01-08")},
    };
    auto rs = table({"n", "text", "more"}, rows);
    const auto original = cells(rs);
    const ClipboardTable copy = copyTable(rs, QStringLiteral("Orders & more"));

    ASSERT_TRUE(block.PasteTableFromHtml(copy.html));
    EXPECT_EQ(captions.last(), QStringLiteral("Orders&nbsp;&#38;&nbsp;more"))
        << "the caption is kept as the markup has it";
    EXPECT_EQ(names(last()), (QStringList{"n", "text", "more"}));
    auto fromHtml = cells(last());
    // HTML writes tabs as four blanks.
    auto expected = original;
    expected[0][1] = QStringLiteral("tab    here");
    EXPECT_EQ(fromHtml, expected);

    forms::ScriptedAnswerer answers;
    answers.answerMessage(forms::vbYes);
    QString text = copy.text;
    ASSERT_TRUE(block.PasteTableFromText(text));
    EXPECT_EQ(answers.remaining(), 0u);
    EXPECT_EQ(names(last()), (QStringList{"n", "text", "more"}));
    EXPECT_EQ(cells(last()), original);
}

TEST_F(Block, TextAsksForTheNameWhenTheFirstLineHasOneCell) {
    forms::ScriptedAnswerer answers;
    answers
        .answerMessage(forms::vbYes,
                       [](const forms::Prompt &p) {
                           EXPECT_TRUE(
                               p.text.startsWith(QLatin1String("Is this the table's name?")));
                           EXPECT_EQ(p.title, QStringLiteral("Reading clipboard"));
                       })
        .answerMessage(forms::vbYes);
    QString text = QStringLiteral("Prices\t\nitem\titem\tcost.eur\ntea\tgreen\t4\n");
    ASSERT_TRUE(block.PasteTableFromText(text));
    EXPECT_EQ(captions.last(), QStringLiteral("Prices"));
    EXPECT_EQ(names(last()), (QStringList{"item", "item2", "cost_eur"}));
    EXPECT_EQ(cells(last()), (std::vector<QStringList>{{"tea", "green", "4"}}));
}

TEST_F(Block, HtmlWithoutHeaderCellsNamesColumnsByLetters) {
    forms::ScriptedAnswerer answers;
    answers.answerMessage(forms::vbNo);
    ASSERT_TRUE(block.PasteTableFromHtml(
        QStringLiteral("<table><tr><td>1</td><td>2</td><td>3</td></tr></table>")));
    EXPECT_EQ(names(last()), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(cells(last()), (std::vector<QStringList>{{"1", "2", "3"}}));
}

TEST_F(Block, CancelAndEmptyTablesMakeNothing) {
    EXPECT_FALSE(block.PasteTableFromHtml(QString()));
    EXPECT_FALSE(block.PasteTableFromHtml(QStringLiteral("<table><caption>x</caption></table>")));
    QString empty;
    EXPECT_FALSE(block.PasteTableFromText(empty));
    forms::ScriptedAnswerer answers;
    answers.answerMessage(forms::vbCancel);
    QString text = QStringLiteral("a\tb\n1\t2");
    EXPECT_FALSE(block.PasteTableFromText(text));
    EXPECT_TRUE(keys.isEmpty());
}

TEST_F(Block, MalformedInputReadsWithoutFailing) {
    forms::ScriptedAnswerer answers;
    for (int i = 0; i < 8; ++i)
        answers.answerMessage(forms::vbNo);
    QByteArray garbage;
    for (int i = 0; i < 5000; ++i)
        garbage.append(char((i * 131 + 7) % 256));
    const QString inputs[] = {
        QStringLiteral("<table><tr><td>open<tr><td>x</td></tr>"),
        QStringLiteral("<tr><td></td></tr></table></tr>"),
        QStringLiteral("<table><tr><th>only names</th></tr></table>"),
        QStringLiteral("<table><tr><td>") + QString(1 << 20, QLatin1Char('x')) +
            QStringLiteral("</td></tr></table>"),
        QString::fromLatin1(garbage),
        QStringLiteral("<<<<tr>>>><td<td>>"),
    };
    for (const QString &html : inputs)
        block.PasteTableFromHtml(html);
    QString ragged = QStringLiteral("a\tb\tc\n1\n1\t2\t3\t4\n\"open");
    block.PasteTableFromText(ragged);
    SUCCEED();
}

} // namespace
