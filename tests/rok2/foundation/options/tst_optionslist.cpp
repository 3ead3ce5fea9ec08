/*
 * Checks how a list written as Options("text",value,...) is split into parallel vectors of texts
 * and values, and how single texts and values are converted through such a list. ParseOptionsList
 * is tried on inline strings and on lists stored in the true value of a StdDataFormat; it returns
 * false when the format is no options list and raises an error when the list is empty or broken.
 * OptionsTextToValue and OptionsValueToText take the same format and give back their input when
 * the list has no match. FindValueIndex is checked on its own for exact and loose matches.
 */
#include "platform/com/classfactory.h"
#include "platform/com/stddataformat.h"
#include "platform/vb/err.h"
#include "rok2/foundation/optionslist.h"
#include "rok2/foundation/outsidehelpers.h"

#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

using namespace basZebGrid;
using vb::Variant;

namespace {

class Options : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so the server folder is set before valueUtility is
    // used.
    void SetUp() override { testsupport::useServersIn(SERVER_FOLDER); }
};

// Bare numbers in a list read as Integer, as literals in code do.
Variant I(int n) {
    return Variant(std::int16_t(n));
}

} // namespace

TEST_F(Options, InlineListsReadTextsAndValues) {
    struct Case {
        const char *format;
        std::vector<Variant> texts, values;
    } cases[] = {
        {"Options(\"Red\",1,\"Green\",2)", {"Red", "Green"}, {I(1), I(2)}},
        {"Options(\"One\",1,\"Two\",2", {"One", "Two"}, {I(1), I(2)}}, // no closing parenthesis
        {"Options(\"a)\",1)junk", {"a)"}, {I(1)}}, // ")" inside kept, tail dropped
        {"Options(\"A\",1,\"B\")", {"A"}, {I(1)}}, // unpaired last item ignored
        {"Options(\"Smith, J.\",1,\"Doe\",2)",
         {"Smith, J.", "Doe"},
         {I(1), I(2)}}, // comma in quotes
        {"Options(\"&Yes\",True,\"&&No\",False)", {"Yes", "&No"}, {true, false}},
        {"Options(\"say \"\"x\"\"\",\"v\")", {"say \"x\""}, {"v"}},
    };
    for (const Case &c : cases) {
        std::vector<Variant> texts, values;
        // With the last argument true a single & is dropped and && becomes &, so "&Yes" reads as
        // "Yes" and "&&No" as "&No". A doubled quote inside a quoted text stands for one quote.
        EXPECT_TRUE(ParseOptionsList(QString::fromUtf8(c.format), nullptr, texts, values, true))
            << c.format;
        EXPECT_EQ(texts, c.texts) << c.format;
        EXPECT_EQ(values, c.values) << c.format;
    }
    std::vector<Variant> texts, values;
    EXPECT_TRUE(
        ParseOptionsList(QStringLiteral("Options(\"&Yes\",1)"), nullptr, texts, values, false));
    EXPECT_EQ(texts[0], Variant("&Yes")) << "access keys kept when not stripped";
}

TEST_F(Options, ListsWithoutEntriesAndBadItemsFail) {
    std::vector<Variant> texts, values;
    EXPECT_EQ(errorOf([&] {
                  ParseOptionsList(QStringLiteral("Options()"), nullptr, texts, values, true);
              }),
              9);
    // The lone text has no value and is ignored, which leaves no entries and so the same error 9
    // as an empty list.
    EXPECT_EQ(errorOf([&] {
                  ParseOptionsList(QStringLiteral("Options(\"a\")"), nullptr, texts, values, true);
              }),
              9);
    // An item that is neither quoted nor readable as a value raises 13, the type mismatch of VB.
    EXPECT_EQ(errorOf([&] {
                  ParseOptionsList(QStringLiteral("Options(bare,1)"), nullptr, texts, values, true);
              }),
              13);
    EXPECT_FALSE(ParseOptionsList(QStringLiteral("options(\"a\",1)"), nullptr, texts, values, true))
        << "the prefix is matched with exact case";
    EXPECT_FALSE(ParseOptionsList(QString(), nullptr, texts, values, true));
}

TEST_F(Options, StoredListsComeFromTrueValue) {
    Variant rows =
        Variant::array({Variant::array({"Low", I(1)}, 1), Variant::array({"High", I(9)}, 1)});
    com::StdDataFormat format;
    format.setType(1);
    for (const char *f : {"Options", "Options stored"}) {
        format.setFormat(QString::fromUtf8(f));
        format.setTrueValue(rok2::valueUtility().JoinArray(rows));
        std::vector<Variant> texts, values;
        EXPECT_TRUE(ParseOptionsList(QString(), &format, texts, values, true)) << f;
        EXPECT_EQ(texts, (std::vector<Variant>{"Low", "High"}));
        EXPECT_EQ(values, (std::vector<Variant>{I(1), I(9)}));
    }
    format.setFormat(QStringLiteral("Options(\"X\",5)"));
    EXPECT_EQ(OptionsValueToText(5, QString(), &format), Variant("X"))
        << "an inline format replaces the stored list";
}

TEST_F(Options, ConversionsBothWaysWithLooseNumbers) {
    // Two pairs overlap: "&Two" and "Two" read as the same text with the values 2 and 3, and "12"
    // and "Twelve" share the value 12. In both directions the first entry wins.
    const QString f =
        QStringLiteral("Options(\"One\",1,\"&Two\",2,\"Two\",3,\"12\",12,\"Twelve\",12)");
    struct Case {
        Variant text, value;
    } toValue[] = {
        {"One", I(1)},
        {"Two", I(2)},  // the first of two equal texts
        {"two", "two"}, // exact case: not found, stays itself
        {"Nine", "Nine"},
    };
    for (const Case &c : toValue)
        EXPECT_EQ(OptionsTextToValue(c.text.stringRef(), f, nullptr), c.value);
    struct Back {
        Variant value, text;
    } toText[] = {
        {1, "One"},   {"2", "Two"}, // a text that reads as a number finds the number
        {2.0, "Two"}, {7, 7},       // not in the list: shown as itself
        {12, "12"},
    };
    for (const Back &c : toText)
        EXPECT_EQ(OptionsValueToText(c.value, f, nullptr), c.text);
    // An exact match wins over an earlier loose one.
    EXPECT_EQ(FindValueIndex(Variant("12"), {Variant(12), Variant("12")}), 1);
    EXPECT_EQ(FindValueIndex(Variant("x"), {Variant(1)}), -1);
    // Comparing "x" with a number finds no match, but it must not leave an error set either.
    EXPECT_EQ(vb::Err().Number(), 0);
}
