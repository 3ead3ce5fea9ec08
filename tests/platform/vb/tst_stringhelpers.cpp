/*
 * Checks the string functions: cutting, searching, replacing, character codes, hexadecimal and
 * octal text, splitting and joining, and conversions. Most tests build a table of results already
 * computed, then compare them in a loop; error cases follow, run inside lambdas so that errorOf
 * can return the error number. Positions count from 1 throughout, and 0 means not found.
 */
#include "platform/vb/err.h"
#include "platform/vb/stringhelpers.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace vb;

namespace {

// Walks the array by its own bounds, so an empty one (0 to -1) gives an empty list without a
// single step. The elements must be strings.
QStringList items(const Variant &array) {
    QStringList out;
    for (std::int32_t i = array.lBound(); i <= array.uBound(); ++i)
        out << array.at(i).stringRef();
    return out;
}

} // namespace

// Lengths and positions past the end are cut short, not refused. Trimming removes blanks but
// leaves tabs. String repeats the first character of a text, or a character code taken modulo 256:
// 321 - 256 = 65 is "A". UCase keeps ß as one character, so the length does not change.
TEST(StringHelpers, CuttingAndTrimming) {
    struct Case {
        QString actual;
        const char *expected;
    } cases[] = {
        {Left("Hello", 2), "He"},    {Left("Hi", 5), "Hi"},
        {Right("Hello", 3), "llo"},  {Right("Hi", 0), ""},
        {Mid("Hello", 2, 3), "ell"}, {Mid("Hello", 2), "ello"},
        {Mid("Hello", 9), ""},       {Mid("Hello", 4, 32767), "lo"},
        {Mid("Hello", 9, 1), ""},    {Trim("  a b  "), "a b"},
        {LTrim("  a "), "a "},       {RTrim(" a  "), " a"},
        {Trim("\ta\t"), "\ta\t"},    {Space(3), "   "},
        {String(3, "ab"), "aaa"},    {String(2, 65), "AA"},
        {String(2, 321), "AA"},      {UCase("abc"), "ABC"},
        {LCase("ÄBC"), "äbc"},       {UCase("straße"), "STRAßE"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
    // Negative lengths and a start of 0 are errors, and an empty text has no first character to
    // repeat.
    EXPECT_EQ(errorOf([] { Left("x", -1); }), 5);
    EXPECT_EQ(errorOf([] { Mid("x", 0); }), 5);
    EXPECT_EQ(errorOf([] { Mid("x", 1, -1); }), 5);
    EXPECT_EQ(errorOf([] { Space(-1); }), 5);
    EXPECT_EQ(errorOf([] { String(2, ""); }), 5);
    EXPECT_EQ(errorOf([] { String(2, Variant(Null)); }), 94);
}

// An empty search text is found at the start position. For InStrRev the start is the last
// character a match may cover: from 5 in "abcabc", the match at 4 would end at 6, so the one at 1
// is returned, and from 2 none fits. Binary comparison goes by code, which puts "a" (97) after "B"
// (66).
TEST(StringHelpers, Searching) {
    struct Case {
        int actual, expected;
    } cases[] = {
        {InStr("abcabc", "c"), 3},
        {InStr(4, "abcabc", "c"), 6},
        {InStr("ABC", "b"), 0},
        {InStr("ABC", "b", vbTextCompare), 2},
        {InStr(2, "ABC", "b", vbTextCompare), 2},
        {InStr("abc", ""), 1},
        {InStr(3, "abc", ""), 3},
        {InStr(5, "abc", "a"), 0},
        {InStr("", "a"), 0},
        {InStrRev("Name (Table) (x)", " ("), 13},
        {InStrRev("abcabc", "abc"), 4},
        {InStrRev("abcabc", "abc", 5), 1},
        {InStrRev("abcabc", "abc", 2), 0},
        {InStrRev("ABC", "b", -1, vbTextCompare), 2},
        {InStrRev("abc", "", 2), 2},
        {InStrRev("abc", "a", 9), 0},
        {StrComp("a", "B"), 1},
        {StrComp("a", "B", vbTextCompare), -1},
        {StrComp("x", "X", vbTextCompare), 0},
        {StrComp("x", "x"), 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].actual, cases[i].expected) << "case " << i;
    EXPECT_EQ(errorOf([] { InStr(0, "a", "a"); }), 5);
    // With a text first, the third argument is the comparison mode, not a position, and 2 is not
    // accepted.
    EXPECT_EQ(errorOf([] { InStr("a", "a", 2); }), 5);
    EXPECT_EQ(errorOf([] { InStrRev("a", "a", 0); }), 5);
}

// The result begins at the start position, so a start of 3 drops "a-" and a start past the end
// gives nothing. Matches are taken from the left without overlap: "aaa" with "aa" replaced gives
// "ba". A count of -1 means no limit.
TEST(StringHelpers, Replacing) {
    struct Case {
        QString actual;
        const char *expected;
    } cases[] = {
        {Replace("a-b-c", "-", "+"), "a+b+c"},
        {Replace("a-b-c", "-", "+", 3), "b+c"},
        {Replace("a-b-c", "-", "", 1, 1), "ab-c"},
        {Replace("aAa", "a", "x"), "xAx"},
        {Replace("aAa", "a", "x", 1, -1, vbTextCompare), "xxx"},
        {Replace("abc", "", "x"), "abc"},
        {Replace("abc", "b", "x", 9), ""},
        {Replace("aaa", "aa", "b"), "ba"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
    EXPECT_EQ(errorOf([] { Replace("a", "a", "b", 0); }), 5);
    EXPECT_EQ(errorOf([] { Replace("a", "a", "b", 1, -2); }), 5);
}

TEST(StringHelpers, CharacterCodes) {
    EXPECT_EQ(Chr(65), "A");
    EXPECT_EQ(Chr(0), QString(QChar(0)));
    EXPECT_EQ(Chr(34), "\"");
    EXPECT_EQ(Chr(128), QString::fromUtf8("€"));
    EXPECT_EQ(Chr(187), QString::fromUtf8("»"));
    EXPECT_EQ(Asc(QString::fromUtf8("€")), 128);
    EXPECT_EQ(Asc("Abc"), 65);
    EXPECT_EQ(Asc(QString::fromUtf8("»")), 187);
    EXPECT_EQ(Asc(QString::fromUtf8("Ω")), 63) << "no code in the Western code page";
    // The round trip must hold for the full byte range, including the few codes to which the
    // Western code page assigns no character.
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(Asc(Chr(code)), code) << code;
    EXPECT_EQ(ChrW(8364), QString::fromUtf8("€"));
    // Codes are 16 bits wide and may arrive as a signed Integer, so -1 stands for 65535.
    EXPECT_EQ(ChrW(-1), QString(QChar(0xFFFF)));
    EXPECT_EQ(AscW(QString::fromUtf8("€")), 8364);
    EXPECT_EQ(errorOf([] { Chr(256); }), 5);
    EXPECT_EQ(errorOf([] { Chr(-1); }), 5);
    EXPECT_EQ(errorOf([] { ChrW(65536); }), 5);
    EXPECT_EQ(errorOf([] { Asc(""); }), 5);
    EXPECT_EQ(errorOf([] { AscW(""); }), 5);
}

TEST(StringHelpers, Hexadecimal) {
    struct Case {
        Variant value;
        const char *expected;
    } cases[] = {
        {255, "FF"},
        {std::int16_t(-1), "FFFF"},
        {std::int32_t(-1), "FFFFFFFF"},
        {std::int32_t(-2147217900), "80040E14"},
        {true, "FFFF"},
        {std::uint8_t(10), "A"},
        {10.5, "A"},
        {11.5, "C"},
        {"&H1F", "1F"},
        {Variant(), "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Hex(c.value), QString::fromLatin1(c.expected)) << c.expected;
    EXPECT_TRUE(Hex(Variant(Null)).isNull());
    EXPECT_TRUE(Oct(Variant(Null)).isNull());
    EXPECT_EQ(Oct(8), Variant("10"));
    EXPECT_EQ(Oct(std::int16_t(-1)), Variant("177777"));
    EXPECT_EQ(Oct(std::int32_t(-1)), Variant("37777777777"));
    EXPECT_EQ(Oct(10.5), Variant("12"));
    // The value is beyond the range of a Long, which is an overflow and not a wrong kind.
    EXPECT_EQ(errorOf([] { Hex(Variant(1e12)); }), 6);
}

// A limit of 2 leaves the rest, separators included, in the last item; a limit of 0 gives an empty
// array and -1 means no limit. An empty separator leaves the text whole.
TEST(StringHelpers, SplitAndJoin) {
    struct Case {
        Variant parts;
        QStringList expected;
    } cases[] = {
        {Split("a; b; c", "; "), {"a", "b", "c"}},
        {Split("a b"), {"a", "b"}},
        {Split("a,b,c", ",", 2), {"a", "b,c"}},
        {Split("a,,b", ","), {"a", "", "b"}},
        {Split("aXbxc", "x", -1, vbTextCompare), {"a", "b", "c"}},
        {Split("abc", ""), {"abc"}},
        {Split("abc", ","), {"abc"}},
        {Split("a,b", ",", 0), {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.parts.varType(), vbArray | vbString);
        EXPECT_EQ(c.parts.lBound(), 0);
        EXPECT_EQ(items(c.parts), c.expected);
    }
    const Variant empty = Split("");
    EXPECT_EQ(empty.lBound(), 0);
    EXPECT_EQ(empty.uBound(), -1);
    EXPECT_EQ(Join(Split("a,b,c", ","), "-"), "a-b-c");
    // Join follows the array's own lower bound, turns each item into text and puts a blank between
    // them by default.
    EXPECT_EQ(Join(Variant::array({1, "x", true}, 1)), "1 x True");
    EXPECT_EQ(Join(Split("")), "");
    EXPECT_EQ(errorOf([] { Join(Variant(5)); }), 13);
    EXPECT_EQ(errorOf([] { Split("a", ",", -2); }), 5);
}

TEST(StringHelpers, CodePageAndCaseConversions) {
    const QString text = QString::fromUtf8("Grüße 5 € «x»");
    const Variant bytes = StrConv(text, vbFromUnicode);
    ASSERT_EQ(bytes.varType(), vbArray | vbByte);
    // The literal is split after \xDF because a hexadecimal escape takes in as many hex digits as
    // follow, and the "e" would become part of it.
    EXPECT_EQ(bytes.bytes(), QByteArray("Gr\xFC\xDF"
                                        "e 5 \x80 \xABx\xBB"));
    EXPECT_EQ(StrConv(bytes, vbUnicode), Variant(text));
    EXPECT_EQ(StrConv(QString::fromUtf8("Ω"), vbFromUnicode), Variant::fromBytes("?"));
    // A letter after an apostrophe does not start a new word.
    EXPECT_EQ(StrConv("hello wORLD o'neil", vbProperCase), Variant("Hello World O'neil"));
    EXPECT_EQ(StrConv("abc", vbUpperCase), Variant("ABC"));
    EXPECT_EQ(StrConv("ABC", vbLowerCase), Variant("abc"));
    EXPECT_EQ(errorOf([] { StrConv("x", 99); }), 5);
    EXPECT_EQ(errorOf([] { StrConv(Variant(Null), vbUpperCase); }), 94);
}
