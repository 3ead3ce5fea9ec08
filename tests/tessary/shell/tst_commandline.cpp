// The two readings of the command line: the start routine's words, and the
// file words with their read-only switches.
#include "tessary/shell/commandline.h"
#include "tessary/shell/start.h"

#include <gtest/gtest.h>

namespace {

using namespace tessary;

// One row of the split table. The name becomes part of the test's name, so it must be unique in
// its table and hold only letters and digits; words is the expected result.
struct SplitCase {
    const char *name;
    QString text;
    QStringList words;
};

class SplitCommandLine : public ::testing::TestWithParam<SplitCase> {};

// The lists are compared whole, so a missing, extra or reordered word fails as a wrong one does.
TEST_P(SplitCommandLine, GivesTheWords) {
    EXPECT_EQ(Start::SplitCommandLine(GetParam().text), GetParam().words);
}

// Text without a word gives a list of one empty string, not an empty list. Blanks separate words
// however many there are, but inside quotes they are kept: "a  b" stays one word with both blanks.
// A quote left open loses its word here, so -r a "b c gives just -r and a, whereas the file
// reading tested below keeps b c.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommandLine,
    ::testing::Values(SplitCase{"Empty", QString(), {QString()}},
                      SplitCase{"OnlyBlanks", QStringLiteral("   "), {QString()}},
                      SplitCase{"TwoBlanksBetweenWords",
                                QStringLiteral("-a  shop.sqlite"),
                                {QStringLiteral("-a"), QStringLiteral("shop.sqlite")}},
                      SplitCase{"QuotedPathWithBlanks",
                                QStringLiteral("\"/home/me/my shop.sqlite\" x"),
                                {QStringLiteral("/home/me/my shop.sqlite"), QStringLiteral("x")}},
                      SplitCase{"SeveralBlanksInsideQuotes",
                                QStringLiteral("\"a  b\""),
                                {QStringLiteral("a  b")}},
                      SplitCase{"QuotedSingleWord",
                                QStringLiteral("\"a\" b"),
                                {QStringLiteral("a"), QStringLiteral("b")}},
                      SplitCase{"UnclosedQuoteIsDropped",
                                QStringLiteral("-r a \"b c"),
                                {QStringLiteral("-r"), QStringLiteral("a")}},
                      SplitCase{"SwitchBeforeAFile",
                                QStringLiteral("-r shop.sqlite"),
                                {QStringLiteral("-r"), QStringLiteral("shop.sqlite")}},
                      SplitCase{"UnknownSwitch",
                                QStringLiteral("-zz shop.sqlite"),
                                {QStringLiteral("-zz"), QStringLiteral("shop.sqlite")}}),
    [](const auto &info) { return std::string(info.param.name); });

// A file name with its attribute, which is 1 when the word follows -r and 0 otherwise.
struct FileWord {
    QString file;
    std::int32_t attr;
    // Comparing the vectors of expected and read words needs this operator.
    bool operator==(const FileWord &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FileWord; a failure then shows the name and attribute in readable form.
void PrintTo(const FileWord &w, std::ostream *os) {
    *os << '"' << w.file.toStdString() << "\" attr " << w.attr;
}

struct FilesCase {
    const char *name;
    QString text;
    std::vector<FileWord> files;
};

class CommandLineFiles : public ::testing::TestWithParam<FilesCase> {};

TEST_P(CommandLineFiles, CountsAndReadsEveryFileWord) {
    // A copy, because the count puts a blank in front of the text it is given and the parameter is
    // const.
    QString text = GetParam().text;
    const std::int16_t count = Global::CountCommandLineFiles(text);
    EXPECT_EQ(text, u' ' + GetParam().text) << "the caller's text keeps the blank";
    std::vector<FileWord> files;
    // File words are numbered from 1, and switches take no number. The loop reads the text as the
    // count left it, with its leading blank.
    for (std::int16_t i = 1; i <= count; ++i) {
        // Start values that no row expects, so a word the call leaves unfilled shows up in the
        // comparison.
        FileWord word{QStringLiteral("unchanged"), -1};
        Global::GetCommandLineFile(text, i, word.attr, word.file);
        files.push_back(word);
    }
    EXPECT_EQ(files, GetParam().files);
}

// A switch holds for the next file only: -r a.sqlite b.sqlite counts two files, a.sqlite with 1
// and b.sqlite with 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineFiles,
    ::testing::Values(
        FilesCase{"Empty", QString(), {}}, FilesCase{"OnlyASwitch", QStringLiteral("-r"), {}},
        FilesCase{"OneFile", QStringLiteral("shop.sqlite"), {{QStringLiteral("shop.sqlite"), 0}}},
        FilesCase{"QuotedPathWithABlank",
                  QStringLiteral("\"my shop.sqlite\""),
                  {{QStringLiteral("my shop.sqlite"), 0}}},
        FilesCase{"ReadOnlyBeforeTheFirstOfTwo",
                  QStringLiteral("-r a.sqlite b.sqlite"),
                  {{QStringLiteral("a.sqlite"), 1}, {QStringLiteral("b.sqlite"), 0}}},
        FilesCase{"ReadOnlyBeforeTheSecond",
                  QStringLiteral("a.sqlite -r \"b c.sqlite\""),
                  {{QStringLiteral("a.sqlite"), 0}, {QStringLiteral("b c.sqlite"), 1}}},
        FilesCase{"UpperCaseSwitchMarksNothing",
                  QStringLiteral("-R a.sqlite"),
                  {{QStringLiteral("a.sqlite"), 0}}},
        FilesCase{"UnknownSwitchIsSkipped",
                  QStringLiteral("-x a.sqlite"),
                  {{QStringLiteral("a.sqlite"), 0}}},
        FilesCase{"UnclosedQuoteRunsToTheEnd",
                  QStringLiteral("a \"b c"),
                  {{QStringLiteral("a"), 0}, {QStringLiteral("b c"), 0}}},
        FilesCase{"BlanksAround",
                  QStringLiteral("  a   b  "),
                  {{QStringLiteral("a"), 0}, {QStringLiteral("b"), 0}}}),
    [](const auto &info) { return std::string(info.param.name); });

// The text has one file and the second is asked for: the name stays, but the attribute is reset,
// which starting from 7 makes visible. The blank in front is written by hand because no count runs
// first. The parameterised tests run as Cases/CommandLineFiles, so this plain suite may share
// their name.
TEST(CommandLineFiles, AMissingWordLeavesTheFileUnchanged) {
    QString file = QStringLiteral("before");
    std::int32_t attr = 7;
    Global::GetCommandLineFile(QStringLiteral(" a.sqlite"), 2, attr, file);
    EXPECT_EQ(file, QStringLiteral("before"));
    EXPECT_EQ(attr, 0);
}

// The process's arguments, each one word as the system gave it, give the
// files the text gives when it can carry them, and keep whole the names it
// cannot: a blank and a double quote in one name.
TEST(CommandLineFiles, ArgumentsGiveEachFileWhole) {
    struct Case {
        const char *what;
        QStringList arguments;
        QList<Global::CommandLineFile> files;
    };
    const QString both = QStringLiteral("my \"best\" shop.sqlite");
    // Arguments are not unquoted: a leading double quote stays part of the name.
    const Case cases[] = {
        {"none", {}, {}},
        {"a switch alone", {QStringLiteral("-r")}, {}},
        {"a blank and a double quote", {both}, {{both, 0}}},
        {"read-only before the first of two",
         {QStringLiteral("-r"), both, QStringLiteral("b c.sqlite")},
         {{both, 1}, {QStringLiteral("b c.sqlite"), 0}}},
        {"a quote at the start",
         {QStringLiteral("\"a.sqlite")},
         {{QStringLiteral("\"a.sqlite"), 0}}},
        {"an upper-case switch marks nothing",
         {QStringLiteral("-R"), QStringLiteral("a.sqlite")},
         {{QStringLiteral("a.sqlite"), 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Global::CommandLineFiles(c.arguments), c.files);
    }
    // Where the quoted text can carry the names, both readings agree.
    const QStringList plain{QStringLiteral("-r"), QStringLiteral("a b.sqlite"),
                            QStringLiteral("c.sqlite")};
    // The blank in a b.sqlite would split the name if the joined text did not protect it, and the
    // -r must still mark that file alone.
    EXPECT_EQ(Global::CommandLineFiles(Start::commandLineOf(plain)),
              Global::CommandLineFiles(plain));
}

} // namespace
