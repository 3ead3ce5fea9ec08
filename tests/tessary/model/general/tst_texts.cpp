// Texts, SQL comments, leading words, regular expressions and folders.
#include "tessary/model/general/texts.h"

#include "tests/support/errorof.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(Texts, ContainsAnyChar) {
    struct Case {
        const char *text;
        const char *chars;
        bool found;
    };
    // The second text is a set of single characters: brackets and dots in it have no pattern
    // meaning, and upper and lower case differ. If either text is empty, the answer is false.
    const Case cases[] = {
        {"a b", " ", true},  {"a.b", "[].", true}, {"ab", "", false},
        {"ab", "AB", false}, {"", "a", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.chars);
        EXPECT_EQ(
            tessary::Global::ContainsAnyChar(QString::fromUtf8(c.text), QString::fromUtf8(c.chars)),
            c.found);
    }
}

// Every character of a comment turns into one blank and nothing is removed, so a position found in
// the stripped text is valid in the original too.
TEST(Texts, StripSqlCommentsBlanksEveryCommentAndKeepsPositions) {
    struct Case {
        const char *what;
        QString in;
        QString out;
    };
    // A line comment runs up to a carriage return, which is kept. In a--b\nc\rd the five
    // characters from the first hyphen to c become blanks, the line feed among them. A block
    // comment blanks its line ends as well: the banner is 6 + 2 + 6 = 14 characters, so 14 blanks
    // stand before x. Whichever marker comes first decides, so a block marker inside a line
    // comment opens nothing. Quotes give no protection to the markers between them.
    const Case cases[] = {
        {"block", QStringLiteral("x/**/y"), QStringLiteral("x    y")},
        {"line before CR LF", QStringLiteral("a--b\r\nc"), QStringLiteral("a   \r\nc")},
        {"a line feed alone does not end a line comment", QStringLiteral("a--b\nc\rd"),
         QStringLiteral("a     \rd")},
        {"banner", QStringLiteral("/*****\r\n*****/x"), QString(14, u' ') + u'x'},
        {"hyphens inside a block", QStringLiteral("/* -- */x"), QStringLiteral("        x")},
        {"block marker inside a line comment", QStringLiteral("--/*\rx*/"),
         QStringLiteral("    \rx*/")},
        {"markers in a literal count", QStringLiteral("'--'\ry"), QStringLiteral("'   \ry")},
        {"unclosed block", QStringLiteral("a/* b"), QStringLiteral("a    ")},
        {"no comment", QStringLiteral("select 1 - 2 / 3"), QStringLiteral("select 1 - 2 / 3")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString stripped = tessary::Global::StripSqlComments(c.in);
        EXPECT_EQ(stripped, c.out);
        // The length is checked by itself, since the positions hold only while it stays the same.
        EXPECT_EQ(stripped.size(), c.in.size());
    }
}

// The result is the position just after the matched words, counted from 1, and 0 means no match.
TEST(Texts, MatchWordsAtRequiresTheWholeWords) {
    struct Case {
        const char *what;
        QString text;
        QString words;
        std::int32_t position;
    };
    // In the first case 2 blanks, 6 letters, 3 blanks and 4 letters make 15 characters, so the
    // result is 16. Words that end the text give one past its end, 12 for the 11 characters of
    // create view. A blank at the end of the words takes just one blank of the text, so create
    // with two blanks after it gives 8; the end of the text also counts as that blank, which gives
    // 7. VIEWS fails because the word runs on, while a bracket ends a word.
    const Case cases[] = {
        {"blanks and case", QStringLiteral("  create   view v"), QStringLiteral("CREATE VIEW"), 16},
        {"tabs and line ends count as one blank", QStringLiteral("\tCreate\r\n\tView\tv"),
         QStringLiteral("create view"), 15},
        {"the text ends after one word", QStringLiteral("create"), QStringLiteral("CREATE VIEW"),
         0},
        {"four characters are not a word", QStringLiteral("crea"), QStringLiteral("CREATE VIEW"),
         0},
        {"a word that runs on", QStringLiteral("CREATE VIEWS v"), QStringLiteral("CREATE VIEW"), 0},
        {"the words end the text", QStringLiteral("create view"), QStringLiteral("CREATE VIEW"),
         12},
        {"a trailing blank of the words at the end of the text", QStringLiteral("create"),
         QStringLiteral("CREATE "), 7},
        {"a trailing blank of the words in the text", QStringLiteral("create  table"),
         QStringLiteral("CREATE "), 8},
        {"different words", QStringLiteral("alter view v"), QStringLiteral("CREATE VIEW"), 0},
        {"empty words", QStringLiteral("create"), QString(), 0},
        {"a bracket after the words", QStringLiteral("create view(x"),
         QStringLiteral("CREATE VIEW"), 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tessary::Global::MatchWordsAt(c.text, c.words), c.position);
    }
}

// The word that says what a statement does, whatever comments stand before it.
TEST(Texts, FirstSqlWordSkipsBlanksAndComments) {
    struct Case {
        const char *what;
        QString text;
        QString word;
    };
    // The word comes back in upper case. Here a line feed alone ends a line comment, unlike in
    // StripSqlComments, so DROP is found on the line after its comment. The result is empty when
    // the first thing after blanks and comments is not a word, or when a comment never ends.
    const Case cases[] = {
        {"plain", QStringLiteral("update t set a = 1"), QStringLiteral("UPDATE")},
        {"blanks before", QStringLiteral(" \t\r\n  Delete from t"), QStringLiteral("DELETE")},
        {"comments before", QStringLiteral("/* tidy */\n-- the last one\nDROP TABLE t"),
         QStringLiteral("DROP")},
        {"a line comment ended by a carriage return", QStringLiteral("-- note\rinsert into t"),
         QStringLiteral("INSERT")},
        {"a block comment over lines", QStringLiteral("/* a\r\n b */create view v"),
         QStringLiteral("CREATE")},
        {"a word with digits and underscores", QStringLiteral("my_proc2(1)"),
         QStringLiteral("MY_PROC2")},
        {"an open block comment", QStringLiteral("/* select"), QString()},
        {"only a comment", QStringLiteral("-- select"), QString()},
        {"a quoted name first", QStringLiteral("\"select\" x"), QString()},
        {"a bracket first", QStringLiteral("(select 1)"), QString()},
        {"empty", QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tessary::Global::FirstSqlWord(c.text), c.word);
    }
}

TEST(Texts, FirstRegExpMatch) {
    EXPECT_EQ(
        tessary::Global::FirstRegExpMatch(QStringLiteral("abc 123 456"), QStringLiteral("\\d+")),
        QStringLiteral("123"));
    // Matching is case-sensitive, and finding nothing gives an empty text and no error.
    EXPECT_EQ(tessary::Global::FirstRegExpMatch(QStringLiteral("ABC"), QStringLiteral("abc")),
              QString());
    // A pattern that is not a valid expression raises an error, so it cannot be mistaken for one
    // that finds nothing.
    EXPECT_EQ(errorOf([] {
                  tessary::Global::FirstRegExpMatch(QStringLiteral("x"), QStringLiteral("("));
              }),
              5017);
}

TEST(Texts, CreateFolderPathMakesTheFoldersAboveTheFile) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Neither a nor b exists yet, so one call has to make both levels. The last part of the path
    // counts as the file and must not be created, neither as a file nor as a folder.
    const QString file = root.filePath(QStringLiteral("a/b/c.sql"));
    tessary::Global::CreateFolderPath(file);
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("a/b"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(file));
    tessary::Global::CreateFolderPath(file); // already there: nothing happens
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("a/b"))).isDir());
}

TEST(Texts, CreateFolderPathIgnoresAPathItCannotMake) {
    QTemporaryDir root;
    // A plain file takes the name that the path needs for a folder, so the folder below it cannot
    // be made. Opening it for writing is what creates it.
    QFile blocker(root.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The failure must stay silent: an exception thrown here would fail the test.
    tessary::Global::CreateFolderPath(root.filePath(QStringLiteral("file/sub/x.sql")));
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("file/sub"))));
}

} // namespace
