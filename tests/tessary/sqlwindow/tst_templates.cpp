// Template text: one expansion pass against a dialect file made by the test,
// unbalanced brackets, labels, and the option lists of choices and types.
#include "tessary/sqlwindow/sqltemplate.h"
#include "tessary/sqlwindow/templateterms.h"
#include "tests/tessary/sqlwindow/dialectfile.h"

#include <gtest/gtest.h>

namespace tessary {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// TemplateInput; in the unnamed namespace below it would not be found and a failed comparison
// would show raw bytes. The kind is printed as its number, and the alternatives are joined with
// bars.
void PrintTo(const TemplateInput &in, std::ostream *os) {
    *os << "{" << in.captionSource.toStdString() << ", kind " << int(in.kind) << ", "
        << in.groupText.toStdString() << ", [" << in.alternatives.join(u'|').toStdString() << "]}";
}
} // namespace tessary

using namespace tessary;

namespace {

using Kind = TemplateInputKind;

// The dialect of these tests; bare angle brackets in the file are term
// brackets.
constexpr char Dialect[] = "[SQL_]\n"
                           "select list=<@columns>\n"
                           "table reference=<#table>\n"
                           "join type={INNER|LEFT OUTER}\n"
                           "field=<@field>\n"
                           "where clause=WHERE <search condition>\n"
                           "loop=x<loop>\n"
                           "plain=y\n"
                           "empty=\n"
                           "[SQL_Other]\n"
                           "where clause=WHERE <@other condition>\n";

// Gives each test its own dialect file and its own terms, so a section switched by one template
// cannot reach the next test.
class TemplateDialect : public ::testing::Test {
protected:
    // The text that «Default Command» must expand to.
    void SetUp() override { terms.setDefaultText(QStringLiteral("SELECT 1")); }

    // Members are built in the order of declaration and destroyed in reverse, so the dialect is
    // set up before the terms are built and outlives them. Keep it above them.
    sqlwindowtest::DialectFile dialect{Dialect};
    // A connection whose provider has no section of its own reads "SQL_".
    TemplateTerms terms{std::make_shared<COConnection>()};
};

struct ExpandCase {
    // Becomes the last part of the test's name, so it must be unique in its suite and made of
    // letters, digits or underscores.
    const char *what;
    QString text;
    QString expanded;
    // The expected inputs in the order of their groups in the expanded text. For a term or a
    // choice, groupText keeps the brackets, as in «@columns» or {ASC|DESC}; for an optional part
    // it is the inner text alone, so [DISTINCT] gives DISTINCT. An empty list means that nothing
    // is left to ask.
    std::vector<TemplateInput> inputs;
};

// WithParamInterface is used instead of TestWithParam because TemplateDialect already derives from
// Test; TestWithParam would bring in a second Test base and make the class ambiguous.
class Expanding : public TemplateDialect, public ::testing::WithParamInterface<ExpandCase> {};

// Text and inputs are checked with separate EXPECT calls, so one run reports a mismatch in either.
// In the first case «select list» is looked up, its definition <@columns> arrives as «@columns»,
// and that group becomes a Value input captioned columns.
TEST_P(Expanding, ReplacesTermsAndLeavesAnInputPerGroup) {
    const ExpandCase &c = GetParam();
    const TemplateExpansion result = expandTemplate(c.text, terms);
    EXPECT_EQ(result.text, c.expanded);
    EXPECT_EQ(result.inputs, c.inputs);
}

// A defined term is replaced and its definition scanned on: «where clause» gives WHERE «search
// condition», and the undefined inner term turns into the input «@search condition». A term
// defined as a single choice stays in place but yields a Choice input. "«field», ..." becomes the
// definition plus the optional part [, «field»]..., which a later pass can repeat. After a
// repeated optional part the pass stops, so in "[a]... «field» {b|c}" the defined «field» is not
// replaced and the choice yields no input. An unclosed bracket likewise leaves the text after it
// untouched, even a complete «field».
INSTANTIATE_TEST_SUITE_P(
    Templates, Expanding,
    ::testing::Values(
        ExpandCase{"OptionalPartAndTermsInOnePass",
                   QStringLiteral("SELECT [DISTINCT] «select list» FROM «table reference»"),
                   QStringLiteral("SELECT [DISTINCT] «@columns» FROM «#table»"),
                   {{QStringLiteral("DISTINCT"), Kind::Check, QStringLiteral("DISTINCT"), {}},
                    {QStringLiteral("columns"), Kind::Value, QStringLiteral("«@columns»"), {}},
                    {QStringLiteral("table"), Kind::UsedName, QStringLiteral("«#table»"), {}}}},
        ExpandCase{"TermDefinedAsOneChoiceStaysForTheNextStep",
                   QStringLiteral("a «join type» JOIN b"),
                   QStringLiteral("a «join type» JOIN b"),
                   {{QStringLiteral("join type"),
                     Kind::Choice,
                     QStringLiteral("«join type»"),
                     {QStringLiteral("INNER"), QStringLiteral("LEFT OUTER")}}}},
        ExpandCase{"RepeatedTermBecomesDefinitionAndRepeatablePart",
                   QStringLiteral("SELECT «field», ...\r\nFROM t"),
                   QStringLiteral("SELECT «@field»\r\n[, «field»]...\r\nFROM t"),
                   {{QStringLiteral("field"), Kind::Value, QStringLiteral("«@field»"), {}},
                    {QStringLiteral(", «field»"), Kind::Check, QStringLiteral(", «field»"), {}}}},
        ExpandCase{"RepeatedOptionalPartEndsThePass",
                   QStringLiteral("[a]... «field» {b|c}"),
                   QStringLiteral("[a]... «field» {b|c}"),
                   {{QStringLiteral("a"), Kind::Check, QStringLiteral("a"), {}}}},
        ExpandCase{"UndefinedTermIsAskedByItsName",
                   QStringLiteral("WHERE «search condition»"),
                   QStringLiteral("WHERE «@search condition»"),
                   {{QStringLiteral("search condition"),
                     Kind::Value,
                     QStringLiteral("«@search condition»"),
                     {}}}},
        ExpandCase{"UndefinedLabelledTermKeepsItsLabel",
                   QStringLiteral("ORDER BY «:Sort column:column name»"),
                   QStringLiteral("ORDER BY «@:Sort column:column name»"),
                   {{QStringLiteral(":Sort column:column name"),
                     Kind::Value,
                     QStringLiteral("«@:Sort column:column name»"),
                     {}}}},
        ExpandCase{"DefinitionIsScannedInTheSamePass",
                   QStringLiteral("«where clause»"),
                   QStringLiteral("WHERE «@search condition»"),
                   {{QStringLiteral("search condition"),
                     Kind::Value,
                     QStringLiteral("«@search condition»"),
                     {}}}},
        ExpandCase{"ChoiceInTheText",
                   QStringLiteral("ORDER BY x {ASC|DESC}"),
                   QStringLiteral("ORDER BY x {ASC|DESC}"),
                   {{QStringLiteral("ASC|DESC"),
                     Kind::Choice,
                     QStringLiteral("{ASC|DESC}"),
                     {QStringLiteral("ASC"), QStringLiteral("DESC")}}}},
        ExpandCase{"NameAndAskedOnceInputs",
                   QStringLiteral("«#=alias» «?limit» «@:Start value:number»"),
                   QStringLiteral("«#=alias» «?limit» «@:Start value:number»"),
                   {{QStringLiteral("alias"), Kind::NewName, QStringLiteral("«#=alias»"), {}},
                    {QStringLiteral("limit"), Kind::AskedOnce, QStringLiteral("«?limit»"), {}},
                    {QStringLiteral(":Start value:number"),
                     Kind::Value,
                     QStringLiteral("«@:Start value:number»"),
                     {}}}},
        ExpandCase{"DefaultCommandIsTheWindowsText",
                   QStringLiteral("«Default Command»"),
                   QStringLiteral("SELECT 1"),
                   {}},
        // Unbalanced and odd markers stay as plain text.
        ExpandCase{"UnclosedOptionalPart",
                   QStringLiteral("SELECT [DISTINCT «field»"),
                   QStringLiteral("SELECT [DISTINCT «field»"),
                   {}},
        ExpandCase{
            "UnclosedChoice", QStringLiteral("{a|b «field»"), QStringLiteral("{a|b «field»"), {}},
        ExpandCase{
            "UnclosedTerm", QStringLiteral("SELECT «field"), QStringLiteral("SELECT «field"), {}},
        ExpandCase{"StrayClosersAndBars",
                   QStringLiteral("a | b ] c } d » e"),
                   QStringLiteral("a | b ] c } d » e"),
                   {}},
        ExpandCase{"NestedOptionalParts",
                   QStringLiteral("[a [b] c]"),
                   QStringLiteral("[a [b] c]"),
                   {{QStringLiteral("a [b] c"), Kind::Check, QStringLiteral("a [b] c"), {}}}},
        ExpandCase{"NestedChoiceSplitsAtEveryBar",
                   QStringLiteral("{a|{b|c}}"),
                   QStringLiteral("{a|{b|c}}"),
                   {{QStringLiteral("a|{b|c}"),
                     Kind::Choice,
                     QStringLiteral("{a|{b|c}}"),
                     {QStringLiteral("a"), QStringLiteral("{b"), QStringLiteral("c}")}}}},
        ExpandCase{
            "OtherKindsInsideAGroupAreText",
            QStringLiteral("[«field» {x|y}] «plain»"),
            QStringLiteral("[«field» {x|y}] y"),
            {{QStringLiteral("«field» {x|y}"), Kind::Check, QStringLiteral("«field» {x|y}"), {}}}},
        ExpandCase{"EmptyTermNamesNothing", QStringLiteral("a «» b"), QStringLiteral("a «» b"), {}},
        ExpandCase{"SectionPrefixAlone",
                   QStringLiteral("«$SQL_Other$»"),
                   QStringLiteral("«$SQL_Other$»"),
                   {}},
        ExpandCase{"DotsAfterAStrayCloserAreNoRepetition",
                   QStringLiteral("«plain»]..."),
                   QStringLiteral("y]..."),
                   {}},
        ExpandCase{"TermAtTheEndWithTooFewDots",
                   QStringLiteral("«plain», .."),
                   QStringLiteral("y, .."),
                   {}},
        ExpandCase{"EmptyDefinition", QStringLiteral("a«empty»b"), QStringLiteral("ab"), {}}),
    [](const auto &info) { return std::string(info.param.what); });

// Both sections define "where clause", with different inner terms, so the result shows which
// section was read: SQL_ would give «@search condition», SQL_Other gives «@other condition».
TEST_F(TemplateDialect, ASectionPrefixHoldsForEveryLaterLookUp) {
    // The prefix stands on the first term alone; the second has to pick up the section that the
    // first one switched to.
    const TemplateExpansion result =
        expandTemplate(QStringLiteral("«$SQL_Other$where clause» AND «where clause»"), terms);
    EXPECT_EQ(result.text, QStringLiteral("WHERE «@other condition» AND WHERE «@other condition»"));
    // The switch is stored in the terms object, not in the expansion, which is why it outlives the
    // call.
    EXPECT_EQ(terms.section(), QStringLiteral("SQL_Other"));
    // A second call with the same terms still reads SQL_Other, though its text has no prefix.
    EXPECT_EQ(expandTemplate(QStringLiteral("«where clause»"), terms).text,
              QStringLiteral("WHERE «@other condition»"));
}

// The definition x<loop> puts one x before the term and brings the term back, so without a limit
// the pass would not end.
TEST_F(TemplateDialect, ATermThatDefinesItselfStops) {
    const TemplateExpansion result = expandTemplate(QStringLiteral("«loop»"), terms);
    // At least four rounds must have run; the exact limit is left open, so it can change without
    // breaking this test.
    EXPECT_TRUE(result.text.startsWith(QStringLiteral("xxxx")));
    EXPECT_TRUE(result.text.endsWith(QStringLiteral("«loop»")));
    // The term left over is still a plain «loop» without an input mark, so it counts as text and
    // not as a question.
    EXPECT_TRUE(result.inputs.empty());
}

struct LabelCase {
    const char *what;
    QString definition;
    QString labelled;
};
// labelTerms works on the text alone, so no dialect or terms are set up here.
class Labelling : public ::testing::TestWithParam<LabelCase> {};

// The label is passed with both of its colons, and it goes in as it stands.
TEST_P(Labelling, GoesIntoTermsWithoutALabel) {
    EXPECT_EQ(labelTerms(GetParam().definition, QStringLiteral(":L:")), GetParam().labelled);
}

// The label follows the @ of a value term, so «@a» becomes «@:L:a», but it comes before a #, so
// «#e» becomes «:L:#e». Terms that start with a colon after the bracket or the @ already have a
// label and keep it. An opening bracket at the very end is labelled too, which checks that the
// look at the next character copes with the end of the text. QStringLiteral takes its length from
// the literal, so the trailing \x00 really is part of the string.
INSTANTIATE_TEST_SUITE_P(
    Templates, Labelling,
    ::testing::Values(LabelCase{"AllForms", QStringLiteral("«@a» «b» «@:x:c» «:y:d» «#e»"),
                                QStringLiteral("«@:L:a» «:L:b» «@:x:c» «:y:d» «:L:#e»")},
                      LabelCase{"BracketAtTheEnd", QStringLiteral("a «"), QStringLiteral("a «:L:")},
                      LabelCase{"ValueBracketAtTheEnd", QStringLiteral("a «@"),
                                QStringLiteral("a «@:L:")},
                      LabelCase{"ControlCharactersStay", QStringLiteral("\x01«b»\x00"),
                                QStringLiteral("\x01«:L:b»\x00")}),
    [](const auto &info) { return std::string(info.param.what); });

struct OptionsCase {
    const char *what;
    QStringList alternatives;
    QString options;
};
// Needs the dialect as well as the alternatives, because an alternative that is a term is looked
// up and dropped if its definition is empty.
class ChoiceOptions : public TemplateDialect, public ::testing::WithParamInterface<OptionsCase> {};

TEST_P(ChoiceOptions, PairTextAndValueWithQuotesDoubled) {
    EXPECT_EQ(termOptions(GetParam().alternatives, terms), GetParam().options);
}

// Each alternative yields a shown text and a value, both quoted with inner quotes doubled: say
// "hi" becomes "say ""hi""". In :Quoted:"x",y the part between the colons is shown and the rest is
// the value; :x has no second colon, so the whole of it serves as both. A term is shown by its
// bare name, while the value keeps brackets, mark and label, so «@:Start:number» is shown as
// number. Empty alternatives give no pair, so in the last case just x remains.
INSTANTIATE_TEST_SUITE_P(
    Templates, ChoiceOptions,
    ::testing::Values(
        OptionsCase{"PlainAlternatives",
                    {QStringLiteral("ASC"), QStringLiteral("DESC")},
                    QStringLiteral(R"(Options("ASC","ASC","DESC","DESC"))")},
        OptionsCase{"QuoteInAnAlternative",
                    {QStringLiteral(R"(say "hi")")},
                    QStringLiteral(R"(Options("say ""hi""","say ""hi"""))")},
        OptionsCase{"LabelledAlternative",
                    {QStringLiteral(R"(:Quoted:"x",y)")},
                    QStringLiteral(R"(Options("Quoted","""x"",y"))")},
        OptionsCase{"ColonWithoutLabelEnd",
                    {QStringLiteral(":x")},
                    QStringLiteral(R"(Options(":x",":x"))")},
        OptionsCase{
            "TermsShowTheirNames",
            {QStringLiteral("«select list»"), QStringLiteral("«:Lbl:field»"),
             QStringLiteral("«@:Start:number»")},
            QStringLiteral(R"(Options("select list","«select list»","field","«:Lbl:field»",)"
                           R"("number","«@:Start:number»"))")},
        OptionsCase{"TermDefinedEmptyIsLeftOut",
                    {QStringLiteral("«empty»"), QString(), QStringLiteral("x")},
                    QStringLiteral(R"(Options("x","x"))")}),
    [](const auto &info) { return std::string(info.param.what); });

TEST(DataTypeOptions, ListTheTypesAndTheCurrentValueWithQuotesDoubled) {
    // The current value CHAR(3) is added as the last pair. The raw strings need the delimiter x
    // because the text itself holds a parenthesis followed by a quote, which would end a plain R"(
    // literal early.
    EXPECT_EQ(dataTypeOptions(
                  {QStringLiteral("DECIMAL(precision,scale)"), QStringLiteral(R"("odd" type)")},
                  QStringLiteral("CHAR(3)")),
              QStringLiteral(R"x(Options("DECIMAL(precision,scale)","DECIMAL(precision,scale)",)x"
                             R"x("""odd"" type","""odd"" type","CHAR(3)","CHAR(3)"))x"));
    // An empty current value adds no pair, so no types and no value leave an empty but complete
    // list.
    EXPECT_EQ(dataTypeOptions({}, QString()), QStringLiteral("Options()"));
}

} // namespace
