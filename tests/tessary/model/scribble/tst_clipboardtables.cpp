// Tables on the clipboard: what a copy writes in each format, what a paste
// reads back into the scribbling block, and text that is not a clean table.
#include "tessary/model/scribble/clipboardtable.h"
#include "tessary/model/scribble/cscribbleblock.h"
#include "tessary/model/scribble/html.h"

#include "tests/support/messageboxseen.h"

#include "platform/ado/fields.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/vb/conversions.h"

#include <gtest/gtest.h>

using namespace tessary;
using vb::Variant;

namespace {

// An in-memory table with the given names and rows (nullopt cells are Null).
ado::RecordsetPtr table(const QStringList &names, const std::vector<std::vector<Variant>> &rows) {
    // The fields have to be in place before Open, and being variant and nullable they take
    // numbers, texts, dates and Null alike. A row may be shorter than the list of names but not
    // longer, since its cells are set by field position.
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
    // BOF and EOF together mean there is no record at all. Returning here keeps MoveFirst from
    // being called on an empty recordset.
    if (rs->BOF() && rs->EOF_())
        return out;
    // The walk moves the recordset's own cursor and leaves it behind the last record, so a caller
    // that needs a position must move there again afterwards.
    rs->MoveFirst();
    while (!rs->EOF_()) {
        QStringList row;
        for (int i = 0; i < rs->Fields()->Count(); ++i) {
            const Variant v = rs->Fields()->Item(i)->Value();
            // Null is tested before the conversion so that it stays distinct from an empty text. A
            // cell that really holds the text "<null>" would look the same, so test data must not
            // use it.
            row << (v.isNull() ? QStringLiteral("<null>") : vb::CStr(v));
        }
        out.push_back(row);
        rs->MoveNext();
    }
    return out;
}

// Reads only the field list, so it works on a table without records and leaves the cursor where it
// is.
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
        // The callback captures this fixture, which owns the block too, so the lists it fills live
        // as long as the block can call it.
        block.setNodeMaker([this](const QString &caption) {
            captions << caption;
            // The first arg call replaces both %1 marks with a NUL character and the second puts
            // in the number. The count is taken before the key is appended, so the first key is
            // Z1, NUL, 0, NUL.
            keys << QStringLiteral("Z1%1%2%1").arg(QChar(0)).arg(keys.size());
            return keys.last();
        });
    }
    // Needs at least one table made before, because the list of keys must not be empty. Tests
    // therefore assert that a paste succeeded before they look at its table.
    ado::RecordsetPtr last() { return block.OpenTable(keys.last()); }
};

QString repeated(const QString &piece, int times) {
    QString out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

TEST(ClipboardHtml, EscapesEveryCharacterOutsidePlainAscii) {
    const std::pair<QString, QString> cases[] = {
        // A blank between two characters is an ordinary one; a blank that a
        // browser would drop or merge is a fixed one, read back as a blank.
        {QStringLiteral("x y"), QStringLiteral("x y")},
        {QStringLiteral(" x  y "), QStringLiteral("&nbsp;x&nbsp;&nbsp;y&nbsp;")},
        {QStringLiteral("a\nb c"), QStringLiteral("a<BR>b c")},
        {QStringLiteral("a \nb"), QStringLiteral("a&nbsp;<BR>b")},
        {QString::fromUtf8("a\u00a0b"), QStringLiteral("a&#160;b")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a&#13;<BR>b")},
        {QStringLiteral("\t"), QStringLiteral("&#9;")},
        {QStringLiteral("<&>"), QStringLiteral("&#60;&#38;&#62;")},
        {QStringLiteral("{|}~"), QStringLiteral("&#123;&#124;&#125;&#126;")},
        {QString::fromUtf8("ä語"), QStringLiteral("&#228;&#35486;")},
        {QString::fromUtf8("😀"), QStringLiteral("&#128512;")},
        {QStringLiteral("a\\b\"'"), QStringLiteral("a\\b\"'")},
    };
    // Each pair is checked in both directions, so an escape that reads back differently fails too.
    // That is why a real U+00A0 goes out as &#160; while &nbsp; stands for a blank: with one
    // spelling for both, reading could not tell them apart. Likewise "a\r\nb" keeps its carriage
    // return as &#13; and only the line feed becomes a break.
    for (const auto &[text, html] : cases) {
        EXPECT_EQ(HTML::strTHtml(text), html) << text.toStdString();
        EXPECT_EQ(HTML::cellText(html), text) << html.toStdString();
    }
}

TEST(ClipboardHtml, TheHeaderCountsByteOffsetsFromTheStart) {
    const QString fragment = QStringLiteral("<table><tr><td>1</td></tr></table>");
    // The fragment is 34 bytes long. The header takes 105, the opening tags 12 and the text
    // between them and the fragment 21, so the fragment starts at 138. After it come 19 more bytes
    // and the 14 of the closing tags, which gives 138 + 34 + 33 = 205, or 171 plus the fragment's
    // size.
    const QString cf = HTML::BuildCfHtml(fragment, QStringLiteral("<HTML><BODY>"),
                                         QStringLiteral("</BODY></HTML>"));
    EXPECT_TRUE(cf.contains(QLatin1String("StartHTML:0000000105\r\n")));
    EXPECT_TRUE(cf.contains(QLatin1String("StartFragment:0000000138\r\n")));
    EXPECT_TRUE(cf.contains(
        QStringLiteral("EndHTML:%1").arg(171 + fragment.size(), 10, 10, QLatin1Char('0'))));
    // Taking characters at a byte offset works here only because this text is pure ASCII, one byte
    // to a character.
    EXPECT_EQ(cf.mid(105, 12), QStringLiteral("<HTML><BODY>"));
    EXPECT_EQ(HTML::GetHtmlFragment(cf), fragment);
    // Characters beyond ASCII take several bytes: the offsets still find the
    // fragment.
    const QString wide = QString::fromUtf8("<table><tr><td>Zürich 語</td></tr></table>");
    // The é in front of the fragment takes two bytes in UTF-8, so the byte offset of the start is
    // one more than its character index. Inside, ü adds one byte and 語 two. Offsets used as
    // character positions would cut the fragment in the wrong place.
    const QString cfWide = HTML::BuildCfHtml(wide, QString::fromUtf8("<HTML><BODY>é"),
                                             QStringLiteral("</BODY></HTML>"));
    EXPECT_EQ(HTML::GetHtmlFragment(cfWide), wide);
    // Offsets that can't be used give an empty result instead of a partial one: first a start that
    // is no number, then a start behind both the end and the text, then an end beyond the text.
    EXPECT_EQ(HTML::GetHtmlFragment(QStringLiteral("StartFragment:x")), QString());
    EXPECT_EQ(HTML::GetHtmlFragment(QStringLiteral("StartFragment:99999 EndFragment:5")),
              QString());
    EXPECT_EQ(HTML::GetHtmlFragment(QStringLiteral("StartFragment:5 EndFragment:99999")),
              QString());
}

TEST(ClipboardHtml, CellTextReadsMarkupAndKeepsStrayCharacters) {
    const std::pair<const char *, const char *> cases[] = {
        {"a&amp;b", "a&b"},
        {"&#x41;&#66;&nbsp;", "AB "},
        {"x<BR>y", "x\ny"},
        {"x<br/>y", "x\ny"},
        {"x<br style='mso-data-placement:same-cell'>y", "x\ny"},
        {"<b>bold</b>", "bold"},
        {"R & D", "R & D"},
        {"a < b", "a < b"},
        {"a<b", "a<b"},
        {"x &amp y", "x &amp y"},
        {"&unknown;", "&unknown;"},
        {"caf&eacute;", "caf&eacute;"},
        {"&#xD800;&#99999999;", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\n   two\n   words  \n", "two words"},
        {"line <br>\n next", "line\nnext"},
        {"<p>para</p>", "para"},
    };
    // Line breaks and runs of blanks in the source shrink to one blank and vanish at the edges and
    // beside a break tag, so "line <br>\n next" gives "line\nnext". References that are unknown or
    // lack their semicolon stay as typed, while numbers that name no character, such as D800, a
    // lone surrogate, become U+FFFD.
    for (const auto &[html, text] : cases)
        EXPECT_EQ(HTML::cellText(QString::fromUtf8(html)), QString::fromUtf8(text)) << html;
}

// How markup of other programs reads: end tags left out, tags in any case
// and with attributes, spans, a table inside a cell, rows outside a table.
TEST(ClipboardHtml, ReadsTheFirstTableAsBrowsersCloseItsElements) {
    struct Case {
        const char *html;
        // No value means that no table is found. A row without cells is still a row, as in the
        // case with the broken tr tag, whose first row is an empty list.
        std::optional<std::vector<QStringList>> rows;
        const char *caption = "";
        // Expected true when the first row has a th cell, even after a td. A th that first turns
        // up in a later row does not count, as the case with "a" above "b" shows.
        bool headerCells = false;
    };
    const Case cases[] = {
        {"<table><tr><td>a<td>b<tr><td>c</table>", {{{"a", "b"}, {"c"}}}},
        {"<TaBlE><Tr><Th>q</tH></tR><TR><TD>1</TD></TR></TABLE>", {{{"q"}, {"1"}}}, "", true},
        {"<table border=1><tr><th colspan=\"2\">wide</th></tr>"
         "<tr><td rowspan=2>x</td><td>y</td></tr><tr><td>z</td></tr></table>",
         // A spanned cell fills the columns it spans.
         {{{"wide", "wide"}, {"x", "y"}, {"z"}}},
         "",
         true},
        {"<table><thead><tr><th>h</th></tr></thead><tbody><tr><td>1</td></tr></tbody>"
         "<tfoot><tr><td>f</td></tr></tfoot></table>",
         {{{"h"}, {"1"}, {"f"}}},
         "",
         true},
        // A table inside a cell is part of the cell's text; the rows after
        // it are the table's, its own rows and caption are not.
        {"<table><caption>Outer</caption><tr><td>1<table><tr><td>in</td></tr></table>2</td>"
         "</tr><tr><td>3</td></tr></table>",
         {{{"1in2"}, {"3"}}},
         "Outer"},
        {"<table><tr><td>a</td><td><table><caption>Inner</caption> <tr><td>x <table><tr><td>y"
         "</td></tr></table></td></tr><tr><td>z</td></tr></table></td></tr><tr><td>b</td>"
         "<td>2</td></tr><tr><td>c</td><td>3</td></tr></table><tr><td>out</td></tr>",
         {{{"a", "Inner x yz"}, {"b", "2"}, {"c", "3"}}}},
        // A table inside that never ends takes the rest of the text.
        {"<table><tr><td>1<table><tr><td>in</td></tr><tr><td>2</td></tr>", {{{"1in2"}}}},
        // The end tag of the other kind of cell is markup inside the cell.
        {"<table><tr><td>a</th>b</td><th>c</td>d</th></tr></table>", {{{"ab", "cd"}}}, "", true},
        {"<table><tr><td title=\"x>y\">z</td></tr></table>", {{{"y\">z"}}}},
        {"<table><tr<tr><td>x</td></tr></table>", {{{}, {"x"}}}},
        {"<table><tr><td>in</td></tr></table><tr><td>out</td></tr>", {{{"in"}}}},
        {"<table><tr><td>1</td></tr></table><table><tr><td>2</td></tr></table>", {{{"1"}}}},
        {"<tr><td>x</td></tr>", {{{"x"}}}},
        {"<table></table><tr><td>x</td></tr>", {{{"x"}}}},
        {"<table <tr><td>x", std::nullopt},
        {"<table><tr><td>1</td></tr><caption> My <b>list</b>\n</caption></table>",
         {{{"1"}}},
         "My list"},
        {"<table><caption>a<caption>b</caption><tr><td>1</td></tr></table>", {{{"1"}}}, "a"},
        {"<table><tr><td>a</td></tr><tr><th>b</th><thead></tr></table>", {{{"a"}, {"b"}}}},
        {"<table><tr><td>a&amp;b<br>c&#x41;&nbsp;&#128512;</td><td>&lt;&#0;&#x110000;&bogus;"
         "</td></tr></table>",
         {{{QString::fromUtf8("a&b\ncA \xF0\x9F\x98\x80"),
            QStringLiteral("<") + QChar(0) + QString::fromUtf8("\xEF\xBF\xBD&bogus;")}}}},
        {"<p>no table</p>", std::nullopt},
    };
    // A colspan of 2 repeats the text, giving "wide" twice, but a rowspan does not reach down: the
    // row below "x" holds just "z". A ">" ends a tag even inside a quoted attribute. Rows after
    // the table's end are read only if the table itself had none.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.html);
        const std::optional<PastedTable> table = readHtmlTable(QString::fromUtf8(c.html));
        // An assertion that stops the test, because the comparisons below dereference both
        // optionals. Once they agree, the check of the local table, which hides the helper
        // function of that name, covers the expected rows too.
        ASSERT_EQ(bool(table), bool(c.rows));
        if (!table)
            continue;
        EXPECT_EQ(table->rows, *c.rows);
        EXPECT_EQ(table->caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(table->headerCells, c.headerCells);
    }
}

TEST(ClipboardCopy, WritesTheThreeFormats) {
    auto rs = table({"a", "b"}, {{std::int32_t(1), QStringLiteral("x y")}});
    // The caption shows up in the HTML only; neither the plain text nor the rich text carries it.
    const ClipboardTable copy = copyTable(rs, QStringLiteral("T"));
    // Tabs stand between cells and line feeds between rows, with nothing after the last one. The
    // field names form the first line, which is why a paste of this text has to ask whether they
    // are names.
    EXPECT_EQ(copy.text, QStringLiteral("a\tb\n1\tx y"));
    EXPECT_EQ(copy.html, QStringLiteral("<table><caption>T</caption><tbody><tr>\n<th>a</th>\n"
                                        "<th>b</th>\n</tr>\n<tr>\n<td>1</td>\n<td>x y</td>\n"
                                        "</tr>\n</tbody></table>\n"));
    // The row definition with its right cell edges, 1000 further for each column, is written once
    // ahead of the names, and the row of values follows without repeating it.
    EXPECT_EQ(copy.richText,
              QStringLiteral("{\\rtf1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\par "
                             "\\f0\\fs20\\trowd \\trgaph30\\cellx1000\\cellx2000\\intbl a\\cell "
                             "b\\cell \\row \\intbl 1\\cell x y\\cell \\row }"));
}

// Dates and times go out in ISO form and read back as the same date, those
// before the calendar's base day too, whose time counts forward from their
// midnight as any other day's.
TEST(ClipboardCopy, DatesReadBackAsTheSameDate) {
    // The whole part picks the day and the fraction is added forward: -1.25 is day -1, 1899-12-29,
    // plus a quarter of a day, so 06:00. Plain arithmetic would land on 18:00 of the day before.
    // Day 0 is written with its date as well, not as a bare time.
    const std::vector<std::pair<double, QString>> cases{
        {44198.0 + 13.0 / 24, QStringLiteral("2021-01-02 13:00:00")},
        {-1.25, QStringLiteral("1899-12-29 06:00:00")},
        {-36522.75, QStringLiteral("1800-01-01 18:00:00")},
        {0.5, QStringLiteral("1899-12-30 12:00:00")},
    };
    std::vector<std::vector<Variant>> rows;
    QString expected = QStringLiteral("at");
    for (const auto &[days, text] : cases) {
        rows.push_back({Variant(vb::Date{days})});
        expected += u'\n' + text;
    }
    const ClipboardTable copy = copyTable(table({"at"}, rows), QStringLiteral("T"));
    EXPECT_EQ(copy.text, expected);
    for (const auto &[days, text] : cases) {
        SCOPED_TRACE(text.toStdString());
        // The doubles are compared exactly, so the parsed 13:00 must give the very same value as
        // 44198 + 13/24, not just one close to it.
        EXPECT_EQ(vb::CDate(Variant(text)).days, days);
    }
}

TEST(ClipboardCopy, NamesValuesAndCaptionAreEscaped) {
    auto rs = table({"{x}", "a<b"}, {{QString::fromUtf8("a\\b ä"), QStringLiteral("&;<>")}});
    const ClipboardTable copy = copyTable(rs, QStringLiteral("R&D <1>"));
    // Braces group text in rich text and a backslash starts a control word, so all three are
    // escaped. Unescaped, the "\b" of the cell would read as the switch to bold.
    EXPECT_TRUE(copy.richText.contains(QLatin1String("\\intbl \\{x\\}\\cell")))
        << copy.richText.toStdString();
    // The ä goes out as its code 228, followed by a question mark as the substitute for readers
    // that don't know Unicode escapes.
    EXPECT_TRUE(copy.richText.contains(QLatin1String("a\\\\b \\u228?\\cell")))
        << copy.richText.toStdString();
    EXPECT_TRUE(copy.html.contains(QLatin1String("<caption>R&#38;D &#60;1&#62;</caption>")))
        << copy.html.toStdString();
    EXPECT_TRUE(copy.html.contains(QLatin1String("<th>a&#60;b</th>")));
    EXPECT_TRUE(copy.html.contains(QLatin1String("<td>&#38;;&#60;&#62;</td>")));
}

// What each format brings back of a copied table: every cell as it was,
// Null as Null, in the order of the fields.
TEST_F(Block, TablesComeBackFromEachFormatAsTheyWereCopied) {
    // The cells hold what the formats use as their own signs: tabs, line ends, quotes, braces,
    // backslashes, tags and a literal &nbsp;. The blanks before the date text would be lost if a
    // reader trimmed its cells.
    const std::vector<std::vector<Variant>> rows{
        {std::int32_t(1), QStringLiteral("tab\there"), vb::Null},
        {std::int32_t(-2), QStringLiteral("two\r\nlines\n"), QString::fromUtf8("Zürich 語 😀")},
        {std::int32_t(3), QStringLiteral("\"quoted\" {x} \\y"), QStringLiteral("  2024-01-08")},
        {2.5, QStringLiteral("R & D <b>"), QStringLiteral("&nbsp;")},
    };
    auto rs = table({"n", "text", "more"}, rows);
    // This leaves the cursor behind the last record, so the comparisons below also prove that
    // copyTable does not depend on where the cursor stands.
    const auto original = cells(rs);
    const ClipboardTable copy = copyTable(rs, QStringLiteral("Orders & more"));

    // No answer is queued yet: the names were copied as header cells, so the HTML paste knows them
    // without asking.
    ASSERT_TRUE(block.PasteTableFromHtml(copy.html));
    EXPECT_EQ(captions.last(), QStringLiteral("Orders & more"));
    EXPECT_EQ(names(last()), (QStringList{"n", "text", "more"}));
    EXPECT_EQ(cells(last()), original);

    forms::ScriptedAnswerer answers;
    answers.answerMessage(forms::vbYes);
    QString text = copy.text;
    ASSERT_TRUE(block.PasteTableFromText(text));
    EXPECT_EQ(names(last()), (QStringList{"n", "text", "more"}));
    EXPECT_EQ(cells(last()), original);

    testsupport::MessageBoxSeen seen;
    answers.answerMessage(forms::vbYes, testsupport::readMessageBox(seen));
    // Characters beyond Latin-1, such as 語 and 😀, must already be escapes in the rich text.
    // Otherwise toLatin1 would lose them and the comparison of the cells would fail.
    ASSERT_EQ(block.pasteRichText(copy.richText.toLatin1()), CScribbleBlock::Pasted::Made);
    EXPECT_EQ(seen.text,
              QStringLiteral("Does this line contain the column names?\n\nn\ttext\tmore\t"));
    EXPECT_EQ(seen.title, QStringLiteral("Reading clipboard"));
    EXPECT_EQ(names(last()), (QStringList{"n", "text", "more"}));
    EXPECT_EQ(cells(last()), original);
    // Nothing left over shows that the text paste and the rich text paste each used up the answer
    // meant for it.
    EXPECT_EQ(answers.remaining(), 0u);
}

TEST(ClipboardRichText, ReadsTheTablesOfWordProcessors) {
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\uc1{\\fonttbl{\\f0 Arial;}}{\\*\\generator x;}"
        "{\\colortbl;\\red0\\green0\\blue0;}\\pard\\plain text before\\par"
        "\\trowd\\cellx100\\cellx200\\pard\\intbl {\\b Name}\\cell {caf\\'e9 \\'80}\\cell\\row"
        "\\trowd\\cellx100\\cellx200\\pard\\intbl one\\par two\\cell "
        "\\uc2\\u8364 EU\\u-10179?\\u-8704?\\cell\\row\\pard after\\par}";
    const std::optional<PastedTable> table = readRtfTable(rtf);
    ASSERT_TRUE(table);
    // Rows of this kind do not mark names, so a paste must ask about the first one.
    EXPECT_FALSE(table->headerCells);
    ASSERT_EQ(table->rows.size(), 2u);
    // The bytes E9 and 80 are read in code page 1252, as é and the euro sign. The group around a
    // cell's text and the bold switch leave no trace, and a paragraph end inside a cell becomes a
    // line feed.
    EXPECT_EQ(table->rows[0], (QStringList{"Name", QString::fromUtf8("café €")}));
    EXPECT_EQ(table->rows[1], (QStringList{"one\ntwo", QString::fromUtf8("€😀")}));
    EXPECT_FALSE(readRtfTable("no rich text"));
    EXPECT_FALSE(readRtfTable("{\\rtf1 just a paragraph\\par}"));
}

TEST_F(Block, TextAsksForTheNameWhenTheFirstLineHasOneCell) {
    forms::ScriptedAnswerer answers;
    // Answers are used in the order they are queued: the first Yes takes "Prices" as the table's
    // name, the second takes the next line as the column names.
    answers
        .answerMessage(forms::vbYes,
                       [](const forms::Prompt &p) {
                           EXPECT_TRUE(
                               p.text.startsWith(QLatin1String("Is this the table's name?")));
                           EXPECT_EQ(p.title, QStringLiteral("Reading clipboard"));
                       })
        .answerMessage(forms::vbYes);
    // The tab after "Prices" leaves an empty second cell, and the line still counts as having one.
    // The second "item" must become item2 to keep names unique, the dot in "cost.eur" turns into
    // an underscore, and the final line feed adds no record.
    QString text = QStringLiteral("Prices\t\nitem\titem\tcost.eur\ntea\tgreen\t4\n");
    ASSERT_TRUE(block.PasteTableFromText(text));
    EXPECT_EQ(captions.last(), QStringLiteral("Prices"));
    EXPECT_EQ(names(last()), (QStringList{"item", "item2", "cost_eur"}));
    EXPECT_EQ(cells(last()), (std::vector<QStringList>{{"tea", "green", "4"}}));
}

TEST_F(Block, HtmlWithoutHeaderCellsNamesColumnsByLetters) {
    forms::ScriptedAnswerer answers;
    // No means the first row is data, so it stays as a record and the fields get letters instead.
    answers.answerMessage(forms::vbNo);
    ASSERT_TRUE(block.PasteTableFromHtml(
        QStringLiteral("<table><tr><td>1</td><td>2</td><td>3</td></tr></table>")));
    EXPECT_EQ(names(last()), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(cells(last()), (std::vector<QStringList>{{"1", "2", "3"}}));
}

// A row longer than the first keeps its extra cells in fields of letter
// names; a shorter one leaves its missing fields Null.
TEST_F(Block, RaggedRowsLoseNoCell) {
    ASSERT_TRUE(block.PasteTableFromHtml(QStringLiteral(
        "<table><thead><tr><th>a</th><th>b</th></tr></thead>"
        "<tr><td>1</td></tr><tr><th>2</th><td>3</td><td>4</td><td>5</td></tr></table>")));
    // The letter follows the column's position, so the third and fourth fields are C and D
    // although no A or B exists. The longest row sets the width, and a th cell below the names is
    // read as an ordinary value.
    EXPECT_EQ(names(last()), (QStringList{"a", "b", "C", "D"}));
    EXPECT_EQ(cells(last()), (std::vector<QStringList>{{"1", "<null>", "<null>", "<null>"},
                                                       {"2", "3", "4", "5"}}));
    forms::ScriptedAnswerer answers;
    answers.answerMessage(forms::vbYes);
    QString text = QStringLiteral("x\ty\n1\n1\t2\t3\t4");
    ASSERT_TRUE(block.PasteTableFromText(text));
    EXPECT_EQ(names(last()), (QStringList{"x", "y", "C", "D"}));
    EXPECT_EQ(cells(last()), (std::vector<QStringList>{{"1", "<null>", "<null>", "<null>"},
                                                       {"1", "2", "3", "4"}}));
}

TEST_F(Block, CancelAndEmptyTablesMakeNothing) {
    // These three are refused without a question, as no answerer exists yet. A caption alone does
    // not make a table; it takes a row.
    EXPECT_FALSE(block.PasteTableFromHtml(QString()));
    EXPECT_FALSE(block.PasteTableFromHtml(QStringLiteral("<table><caption>x</caption></table>")));
    QString empty;
    EXPECT_FALSE(block.PasteTableFromText(empty));
    forms::ScriptedAnswerer answers;
    answers.answerMessage(forms::vbCancel);
    QString text = QStringLiteral("a\tb\n1\t2");
    // Cancelled is a result of its own, apart from NoTable, so a caller can tell a user who backed
    // out from a clipboard without a table.
    EXPECT_EQ(block.pasteText(text), CScribbleBlock::Pasted::Cancelled);
    // The node maker was never called, so a refused or cancelled paste leaves no empty node
    // behind.
    EXPECT_TRUE(keys.isEmpty());
}

// Input that is no clean table: each is read as far as it goes or refused,
// quickly, and what is made holds the cells as they stand.
TEST_F(Block, MalformedInputIsReadOrRefused) {
    using Pasted = CScribbleBlock::Pasted;
    forms::ScriptedAnswerer answers;
    QByteArray garbage;
    // As 131 is odd, any 256 steps in a row run through all byte values, NUL, angle brackets,
    // braces and backslashes among them. The bytes are the same in each run, so a failure can be
    // repeated.
    for (int i = 0; i < 5000; ++i)
        garbage.append(char((i * 131 + 7) % 256));
    const QString megabyte(1 << 20, QLatin1Char('x'));
    struct Case {
        QString html;
        Pasted pasted;
        // An empty list means the cells are not compared, only the outcome and the number of nodes
        // made.
        std::vector<QStringList> rows; // after "No" to the names question
    };
    // An empty cell comes back as Null, and a table of names alone is still made. The 3000 cells
    // without a row around them count as no table, but the same number inside one row is a table
    // that is too wide.
    const Case cases[] = {
        {QStringLiteral("<table><tr><td>open<tr><td>x</td></tr>"), Pasted::Made, {{"open"}, {"x"}}},
        {QStringLiteral("<tr><td></td></tr></table></tr>"), Pasted::Made, {{"<null>"}}},
        {QStringLiteral("<table><tr><th>only names</th></tr></table>"), Pasted::Made, {}},
        {QStringLiteral("<table><tr><td>") + megabyte + QStringLiteral("</td></tr></table>"),
         Pasted::Made,
         {{megabyte}}},
        {QString::fromLatin1(garbage), Pasted::NoTable, {}},
        {repeated(QStringLiteral("<tr><td>&<"), 100000), Pasted::Made, {}},
        {QStringLiteral("<table>") + repeated(QStringLiteral("<td>x"), 3000) +
             QStringLiteral("</table><tr>"),
         Pasted::NoTable,
         {}},
        {QStringLiteral("<tr>") + repeated(QStringLiteral("<td>x</td>"), 3000),
         Pasted::TooWide,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.html.left(60).toStdString());
        const qsizetype before = keys.size();
        // An answer is queued only where a question is due: refused input ends before asking, and
        // header cells settle the names by themselves. One answer too many would be taken by a
        // later case or be left over at the end.
        if (c.pasted == Pasted::Made && !c.html.contains(QLatin1String("<th>")))
            answers.answerMessage(forms::vbNo, [](const forms::Prompt &p) {
                // The question quotes the first row, and one case has a cell of 1048576 characters
                // there, so the quoted text must be cut.
                EXPECT_LT(p.text.size(), 600) << "a question that fits the screen";
            });
        EXPECT_EQ(block.pasteHtml(c.html), c.pasted);
        EXPECT_EQ(keys.size(), before + (c.pasted == Pasted::Made ? 1 : 0));
        if (c.pasted == Pasted::Made && !c.rows.empty()) {
            EXPECT_EQ(cells(last()), c.rows);
        }
    }
    EXPECT_EQ(answers.remaining(), 0u);
    EXPECT_EQ(block.pasteRichText(garbage), Pasted::NoTable);
    // A cell without the end of its row is not a table, however many groups are left open.
    EXPECT_EQ(block.pasteRichText("{\\rtf1{{{{{{\\intbl x\\cell"), Pasted::NoTable);
    answers.answerMessage(forms::vbNo);
    EXPECT_EQ(block.pasteRichText("{\\rtf1\\intbl \\'zz\\u\\uc999 a\\cell\\row"), Pasted::Made);
    EXPECT_EQ(cells(last()), (std::vector<QStringList>{{"zza"}}));
    answers.answerMessage(forms::vbYes);
    // A quote encloses a cell only if it closes right at the cell's end. The one before "open"
    // never closes and the one around "x" is followed by y, so both stay as plain characters and
    // the tab between them still separates two cells.
    QString ragged = QStringLiteral("a\tb\tc\n1\n\"open\t\"x\"y\n");
    EXPECT_EQ(block.pasteText(ragged), Pasted::Made);
    EXPECT_EQ(cells(last()), (std::vector<QStringList>{{"1", "<null>", "<null>"},
                                                       {"\"open", "\"x\"y", "<null>"}}));
    EXPECT_EQ(answers.remaining(), 0u);
}

} // namespace
