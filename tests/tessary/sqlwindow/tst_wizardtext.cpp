// The wizard's text work as tables of cases: answers written back into the
// command text, the text that inserts a term, the height of a choice, the
// parameters of a data type, and a template whose group never closes.
#include "tessary/sqlwindow/frmwizard.h"
#include "tessary/sqlwindow/sqltemplate.h"
#include "tessary/sqlwindow/templateterms.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

using State = CheckState;

// Checks the wizard's text functions without opening a window, mostly as tables of cases. A table
// has a struct for its case, a parameterised test that calls one function and compares the result,
// and a list of cases whose what field names the test. Together the functions cover the way of a
// term through the wizard: it is inserted, its template is expanded, its input gets a caption and
// a height, and the answer is written back into the text. The cases do not depend on each other or
// on their order.
struct RewriteCase {
    // Becomes the end of the test's name, so it has to be unique within its list and hold just
    // letters, digits or underscores.
    const char *what;
    QString text;
    // The defaults let a case name just the fields it needs. The ones it names must follow the
    // order of declaration, as designated initialisers require.
    std::vector<CheckAnswer> checks = {};
    std::vector<TextAnswer> answers = {};
    QString rewritten;
    // False together with undecided means that there were groups but none was answered; false
    // without undecided means that there was nothing to answer.
    bool changed = true;
    // Set when a check box was undecided or an input was left empty. It can go together with
    // changed: SELECT [DISTINCT] «@columns» with just the columns answered sets both.
    bool undecided = false;
};

class Rewriting : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(Rewriting, WritesTheAnswersIntoTheText) {
    const RewriteCase &c = GetParam();
    // Keeping a repeated part writes it out and leaves the part behind for another round: a[,
    // b]... FROM t becomes a, b[, b]... FROM t. Dropping it removes the part together with its
    // three dots.
    const WizardRewrite r = applyAnswers(c.text, c.checks, c.answers);
    EXPECT_EQ(r.text, c.rewritten);
    EXPECT_EQ(r.changed, c.changed);
    EXPECT_EQ(r.undecided, c.undecided);
}

// Stands for an input the user has filled in. The answer goes to the first place where its group
// occurs unless the reach is Every. An input left empty is written without this helper, so that
// its answered field keeps the default.
TextAnswer answered(const QString &group, const QString &answer,
                    AnswerReach reach = AnswerReach::First) {
    return {.groupText = group, .answered = true, .answer = answer, .reach = reach};
}

// The repeated part has a line to itself, indented by a tab. When it is kept, it takes that line
// and the open part moves to a new line below with the same indent; when it is dropped, the whole
// line goes.
const QString select3 = QStringLiteral("SELECT\r\n\ta\r\n\t[, b]...\r\n\tFROM t");

// A dropped part takes a neighbouring blank with it, so no double blank or blank at an end is
// left: SELECT [DISTINCT] x becomes SELECT x. A replacement that reaches every occurrence must not
// look into what it has just written: with («?n») as the answer, «?n» «?n» becomes («?n») («?n»),
// whereas searching the result again would meet the same term once more.
INSTANTIATE_TEST_SUITE_P(
    Wizard, Rewriting,
    ::testing::Values(
        RewriteCase{.what = "KeptPartLosesItsBrackets",
                    .text = QStringLiteral("SELECT [DISTINCT] x"),
                    .checks = {{State::Kept, QStringLiteral("DISTINCT")}},
                    .rewritten = QStringLiteral("SELECT DISTINCT x")},
        RewriteCase{.what = "DroppedBetweenBlanksTakesOneOfThem",
                    .text = QStringLiteral("SELECT [DISTINCT] x"),
                    .checks = {{State::Dropped, QStringLiteral("DISTINCT")}},
                    .rewritten = QStringLiteral("SELECT x")},
        RewriteCase{.what = "DroppedBeforeALineBreakTakesTheBlankBefore",
                    .text = QStringLiteral("ORDER BY x [DESC]\r\nLIMIT 1"),
                    .checks = {{State::Dropped, QStringLiteral("DESC")}},
                    .rewritten = QStringLiteral("ORDER BY x\r\nLIMIT 1")},
        RewriteCase{.what = "DroppedAtTheStartTakesTheBlankAfter",
                    .text = QStringLiteral("[ALL] x"),
                    .checks = {{State::Dropped, QStringLiteral("ALL")}},
                    .rewritten = QStringLiteral("x")},
        RewriteCase{.what = "DroppedAtTheEndTakesTheBlankBefore",
                    .text = QStringLiteral("x [ALL]"),
                    .checks = {{State::Dropped, QStringLiteral("ALL")}},
                    .rewritten = QStringLiteral("x")},
        RewriteCase{.what = "DroppedAloneOnAnIndentedLineTakesTheLine",
                    .text = QStringLiteral("SELECT a\r\n\t\t[WHERE b]\r\nORDER BY a"),
                    .checks = {{State::Dropped, QStringLiteral("WHERE b")}},
                    .rewritten = QStringLiteral("SELECT a\r\nORDER BY a")},
        RewriteCase{.what = "KeptRepeatedPartStaysForAnotherRound",
                    .text = QStringLiteral("a[, b]... FROM t"),
                    .checks = {{State::Kept, QStringLiteral(", b")}},
                    .rewritten = QStringLiteral("a, b[, b]... FROM t")},
        RewriteCase{
            .what = "KeptRepeatedPartOnItsLineComesAgainBelow",
            .text = select3,
            .checks = {{State::Kept, QStringLiteral(", b")}},
            .rewritten = QStringLiteral("SELECT\r\n\ta\r\n\t, b\r\n\t[, b]...\r\n\tFROM t")},
        RewriteCase{.what = "DroppedRepeatedPartOnItsLineTakesTheLine",
                    .text = select3,
                    .checks = {{State::Dropped, QStringLiteral(", b")}},
                    .rewritten = QStringLiteral("SELECT\r\n\ta\r\n\tFROM t")},
        RewriteCase{.what = "UndecidedPartStaysAndIsReported",
                    .text = QStringLiteral("SELECT [DISTINCT] x"),
                    .checks = {{State::Undecided, QStringLiteral("DISTINCT")}},
                    .rewritten = QStringLiteral("SELECT [DISTINCT] x"),
                    .changed = false,
                    .undecided = true},
        RewriteCase{.what = "AnswerReplacesTheFirstOccurrence",
                    .text = QStringLiteral("«@x» + «@x»"),
                    .answers = {answered(QStringLiteral("«@x»"), QStringLiteral("1"))},
                    .rewritten = QStringLiteral("1 + «@x»")},
        RewriteCase{
            .what = "AskedOnceAnswerReplacesEveryOccurrence",
            .text = QStringLiteral("«?n» + «?n» = 2 * «?n»"),
            .answers = {answered(QStringLiteral("«?n»"), QStringLiteral("7"), AnswerReach::Every)},
            .rewritten = QStringLiteral("7 + 7 = 2 * 7")},
        RewriteCase{.what = "AnswerHoldingItsOwnGroupIsNotReplacedAgain",
                    .text = QStringLiteral("«?n» «?n»"),
                    .answers = {answered(QStringLiteral("«?n»"), QStringLiteral("(«?n»)"),
                                         AnswerReach::Every)},
                    .rewritten = QStringLiteral("(«?n») («?n»)")},
        RewriteCase{.what = "EmptyInputLeavesItsGroupAndIsReported",
                    .text = QStringLiteral("WHERE «@condition»"),
                    .answers = {{.groupText = QStringLiteral("«@condition»"), .answer = {}}},
                    .rewritten = QStringLiteral("WHERE «@condition»"),
                    .changed = false,
                    .undecided = true},
        RewriteCase{.what = "OneAnswerAmongUndecidedGroupsIsAStep",
                    .text = QStringLiteral("SELECT [DISTINCT] «@columns»"),
                    .checks = {{State::Undecided, QStringLiteral("DISTINCT")}},
                    .answers = {answered(QStringLiteral("«@columns»"), QStringLiteral("a"))},
                    .rewritten = QStringLiteral("SELECT [DISTINCT] a"),
                    .changed = true,
                    .undecided = true},
        RewriteCase{.what = "NothingToAnswerIsAStepAllTheSame",
                    .text = QStringLiteral("«SQL Command»"),
                    .rewritten = QStringLiteral("«SQL Command»"),
                    .changed = false}),
    [](const auto &info) { return std::string(info.param.what); });

struct InsertCase {
    const char *what;
    // A null character means that there is no text on that side, as at the start or the end of the
    // command.
    QChar before;
    QChar after;
    QString inserted;
};

class TermInsertion : public ::testing::TestWithParam<InsertCase> {};

// A side gets a line break when other text touches it there. Between a comma and y both sides get
// one; after a blank or a tab, or before a \r, none is needed.
TEST_P(TermInsertion, BreaksTheLineOnlyNextToOtherText) {
    EXPECT_EQ(termInsertion(QStringLiteral("field"), GetParam().before, GetParam().after),
              GetParam().inserted);
}

INSTANTIATE_TEST_SUITE_P(
    Wizard, TermInsertion,
    ::testing::Values(InsertCase{"EmptyText", QChar(), QChar(), QStringLiteral("«field»")},
                      InsertCase{"AfterABlank", u' ', QChar(), QStringLiteral("«field»")},
                      InsertCase{"AfterATab", u'\t', u'\r', QStringLiteral("«field»")},
                      InsertCase{"AfterText", u'x', QChar(), QStringLiteral("\r\n«field»")},
                      InsertCase{"BeforeText", QChar(), u'x', QStringLiteral("«field»\r\n")},
                      InsertCase{"BetweenTexts", u',', u'y', QStringLiteral("\r\n«field»\r\n")}),
    [](const auto &info) { return std::string(info.param.what); });

TEST(ChoiceInputs, AreHighEnoughForEachAlternativeUpToEleven) {
    // Up to eleven alternatives the height is 42 plus 17 for each one after the first: 3 give 42 +
    // 2 * 17 = 76 and 11 give 42 + 10 * 17 = 212. For 12 and for 40 it is the same 35, so the
    // pairs for 11 and 12 pin the place of the change.
    const std::vector<std::pair<int, int>> heights = {{1, 42},   {2, 59},  {3, 76},
                                                      {11, 212}, {12, 35}, {40, 35}};
    for (const auto &[alternatives, height] : heights)
        EXPECT_EQ(choiceInputHeight(alternatives), height) << alternatives << " alternatives";
}

struct TypeCase {
    const char *what;
    QString chosen;
    QStringList answers; // in the order asked
    QString completed;
    QStringList titles; // of the questions asked
};

class DataTypeParameters : public ::testing::TestWithParam<TypeCase> {};

TEST_P(DataTypeParameters, AreAskedUntilOneIsLeftEmpty) {
    const TypeCase &c = GetParam();
    QStringList titles;
    // Captured by reference, so it moves on from one question to the next within a single call of
    // completeDataType.
    qsizetype next = 0;
    const QString completed =
        completeDataType(c.chosen, [&](const QString &item, const QString &base) {
            // Records a question as the parameter and the type completed so far. The base grows
            // with the answers and its parenthesis is still open: after the answer 10 the second
            // question is scale@DECIMAL(10.
            titles << item + u'@' + base;
            // When the case has no answers left, the question gets an empty one, which stands for
            // cancelling it.
            return next < c.answers.size() ? c.answers.at(next++) : QString();
        });
    EXPECT_EQ(completed, c.completed);
    // This also pins how many questions were asked: none may follow an empty answer, and none is
    // asked for a number such as the 12 in NUMERIC(12,scale).
    EXPECT_EQ(titles, c.titles);
}

// An empty answer ends the parameters and closes what is there, so 10 and then nothing gives
// DECIMAL(10). If the first answer is already empty, the parentheses go as well and VARCHAR is
// left.
INSTANTIATE_TEST_SUITE_P(
    Wizard, DataTypeParameters,
    ::testing::Values(
        TypeCase{"NoParameters", QStringLiteral("INTEGER"), {}, QStringLiteral("INTEGER"), {}},
        TypeCase{"BothAnswered",
                 QStringLiteral("DECIMAL(precision,scale)"),
                 {QStringLiteral("10"), QStringLiteral("2")},
                 QStringLiteral("DECIMAL(10,2)"),
                 {QStringLiteral("precision@DECIMAL"), QStringLiteral("scale@DECIMAL(10")}},
        TypeCase{"SecondCancelled",
                 QStringLiteral("DECIMAL(precision,scale)"),
                 {QStringLiteral("10")},
                 QStringLiteral("DECIMAL(10)"),
                 {QStringLiteral("precision@DECIMAL"), QStringLiteral("scale@DECIMAL(10")}},
        TypeCase{"FirstCancelled",
                 QStringLiteral("VARCHAR(max length)"),
                 {},
                 QStringLiteral("VARCHAR"),
                 {QStringLiteral("max length@VARCHAR")}},
        TypeCase{"NumberStandsForItself",
                 QStringLiteral("NUMERIC(12,scale)"),
                 {QStringLiteral("4")},
                 QStringLiteral("NUMERIC(12,4)"),
                 {QStringLiteral("scale@NUMERIC(12")}}),
    [](const auto &info) { return std::string(info.param.what); });

struct UnclosedCase {
    const char *what;
    QString text;
    // Offset of the opening sign counted from 0, or -1 when no group is left open.
    qsizetype unclosedAt;
};

class UnclosedGroups : public ::testing::TestWithParam<UnclosedCase> {};

TEST_P(UnclosedGroups, AreReportedWhereTheyOpen) {
    // No terms are defined here, so the result depends on the signs in the text alone.
    TemplateTerms terms;
    const TemplateExpansion e = expandTemplate(GetParam().text, terms);
    EXPECT_EQ(e.unclosedAt, GetParam().unclosedAt);
}

// In [a [b] c the closer belongs to the inner bracket, so the outer one at 0 is reported. In a
// «@x» «b the first term is closed and the second, at 7, is not. A closer without an opener is
// plain text and gives -1.
INSTANTIATE_TEST_SUITE_P(
    Wizard, UnclosedGroups,
    ::testing::Values(UnclosedCase{"Balanced", QStringLiteral("SELECT [DISTINCT] «@x»"), -1},
                      UnclosedCase{"OptionalPart", QStringLiteral("SELECT [DISTINCT «@x»"), 7},
                      UnclosedCase{"Choice", QStringLiteral("x {a|b"), 2},
                      UnclosedCase{"Term", QStringLiteral("a «@x» «b"), 7},
                      UnclosedCase{"NestedOfOneKind", QStringLiteral("[a [b] c"), 0},
                      UnclosedCase{"StrayCloserIsText", QStringLiteral("a ] b } c »"), -1}),
    [](const auto &info) { return std::string(info.param.what); });

// Captions made from template text read without the template's signs.
TEST(WizardCaptions, ReadWithoutTemplateSigns) {
    // The bytes \xc2\xab and \xc2\xbb are « and » in UTF-8. A hex escape runs on through any hex
    // digits after it, so a term that begins with a letter from a to f cannot directly follow
    // \xab; the literal would have to be split there.
    const std::pair<const char *, const char *> cases[] = {
        {"DISTINCT ", "DISTINCT"},
        {" WHERE \xc2\xab@condition\xc2\xbb", "WHERE condition"},
        {"\r\nWHERE \xc2\xabsearch condition\xc2\xbb", "WHERE search condition"},
        {"AFTER|BEFORE", "AFTER / BEFORE"},
        {", \xc2\xab#=:Alias name:alias\xc2\xbb", ", Alias name"},
        {"\xc2\xab?n\xc2\xbb AND \xc2\xab$Other$again\xc2\xbb", "n AND again"},
        {" {AND|OR} \xc2\xabsearch condition\xc2\xbb", "AND / OR search condition"},
        {", [x]...", ", x"},
        {"\xc2\xabunclosed", "unclosed"},
        {"", ""},
    };
    // Blanks and line breaks at the ends are cut, the bar between alternatives becomes a slash,
    // and a labelled term shows its label: «#=:Alias name:alias» reads Alias name. Of
    // «$Other$again» just again is left. An opener without its closer is dropped too, and an empty
    // text gives an empty caption.
    for (const auto &[text, caption] : cases)
        EXPECT_EQ(readableCaption(QString::fromUtf8(text)), QString::fromUtf8(caption)) << text;
}

} // namespace
