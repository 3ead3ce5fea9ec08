/*
 * Runs the array helpers and the display text for binary values over tables of Variants, and
 * compares contents, bounds, element kind and, for failures, the VB error number caught by
 * errorOf. Small builders in the anonymous namespaces make the input: plain byte arrays, safe
 * arrays with a chosen lower bound, an array without dimensions, and stored objects with a header.
 * The helpers that change their argument are given a copy of the table entry, so the entry can
 * still serve for comparison.
 */
#include "platform/com/classfactory.h"
#include "platform/com/dispatch.h"
#include "platform/vb/err.h"
#include "rok2/foundation/arrayhelpers.h"
#include "rok2/foundation/binarydisplay.h"

#include "tests/support/tablefixture.h"
#include "tests/support/withdefault.h"

#include <gtest/gtest.h>

#include <functional>

using namespace basZebGrid;
using vb::Variant;

namespace {

// The cast to char keeps the low eight bits, so 0xFF is stored as the byte FF; pass values from 0
// to 255.
Variant bytesOf(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return Variant::fromBytes(bytes);
}

// Each byte equals its own index (up to 255), so the contents of a slice show which part of the
// array it was cut from.
Variant countingBytes(int count) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char(i));
    return Variant::fromBytes(bytes);
}

// A byte array as a safe array, with a lower bound of its own.
Variant byteSafeArray(std::initializer_list<int> values, std::int32_t lowerBound) {
    // One entry in lowerBounds and one in counts make it one-dimensional; the values 1 and 2 with
    // lower bound 1 give an array from 1 to 2.
    vb::SafeArray a;
    a.elementType = vb::vbByte;
    a.lowerBounds = {lowerBound};
    a.counts = {std::int32_t(values.size())};
    for (int v : values)
        a.items.push_back(Variant(std::uint8_t(v)));
    return Variant(std::move(a));
}

Variant typedArray(vb::VbVarType type, std::vector<Variant> items, std::int32_t lowerBound) {
    vb::SafeArray a;
    a.elementType = type;
    a.lowerBounds = {lowerBound};
    // The size is read before items is moved away on the next step; in the other order it would
    // come from a moved-from vector. The items are not converted, so they must already be of the
    // element type given.
    a.counts = {std::int32_t(items.size())};
    a.items = std::move(items);
    return Variant(std::move(a));
}

// An array whose bounds cannot be read, as one never dimensioned.
Variant undimensioned() {
    vb::SafeArray a;
    a.elementType = vb::vbByte;
    // Both lists are emptied, which leaves no dimension at all. That differs from an array of zero
    // elements, which still has a lower bound. ArrayCount gives 0 for this value,
    // BinaryDisplayText raises error 9.
    a.lowerBounds.clear();
    a.counts.clear();
    return Variant(std::move(a));
}

// A 16-bit Integer, kept distinct from the std::int32_t values that make a Long, because the tests
// also compare kinds. n has to fit in 16 bits.
Variant I(int n) {
    return Variant(std::int16_t(n));
}

} // namespace

// What is not an array is replaced by a new Variant array from 1 to 1 that holds just the value.
// An array keeps its lower bound and element kind and grows by one at the top: 0 to 2 becomes 0 to
// 3, -2 to -1 becomes -2 to 0, and an empty one from 0 becomes 0 to 0.
TEST(ArrayHelpers, AppendGrowsAnArrayOrStartsOneAtOne) {
    struct Case {
        const char *what;
        Variant arr;
        Variant value;
        std::int32_t lower, upper;
        vb::VbVarType kind;
        std::vector<Variant> kept; // the elements before the new one
    } cases[] = {
        {"Empty", Variant(), I(5), 1, 1, vb::VbVarType(vb::vbArray | vb::vbVariant), {}},
        {"Null", Variant(vb::Null), "x", 1, 1, vb::VbVarType(vb::vbArray | vb::vbVariant), {}},
        {"a text", Variant("abc"), I(1), 1, 1, vb::VbVarType(vb::vbArray | vb::vbVariant), {}},
        {"0 to 2",
         Variant::array({I(1), "two", 3.0}, 0),
         "x",
         0,
         3,
         vb::VbVarType(vb::vbArray | vb::vbVariant),
         {I(1), "two", 3.0}},
        {"-2 to -1",
         Variant::array({I(7), I(8)}, -2),
         Variant(vb::Null),
         -2,
         0,
         vb::VbVarType(vb::vbArray | vb::vbVariant),
         {I(7), I(8)}},
        {"no elements",
         Variant::array({}, 0),
         I(9),
         0,
         0,
         vb::VbVarType(vb::vbArray | vb::vbVariant),
         {}},
        {"Long array",
         typedArray(vb::vbLong, {std::int32_t(4)}, 1),
         "12",
         1,
         2,
         vb::VbVarType(vb::vbArray | vb::vbLong),
         {std::int32_t(4)}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        Variant arr = c.arr;
        AppendToArray(arr, c.value);
        // The bounds below can be read only from an array, so the test stops here if there is
        // none.
        ASSERT_TRUE(arr.isArray());
        EXPECT_EQ(arr.varType(), c.kind);
        EXPECT_EQ(arr.lBound(), c.lower);
        EXPECT_EQ(arr.uBound(), c.upper);
        // Index i counts from the array's own lower bound: with -2 the two kept elements are
        // looked up at -2 and -1.
        for (std::size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ(arr.at(c.lower + std::int32_t(i)), c.kept[i]);
    }
}

// The element type decides: a Long array turns the text "12" into 12 and a String array turns 3
// into "3", while a Variant array keeps the value's own kind. An object is stored as its default
// value.
TEST(ArrayHelpers, AppendStoresTheValueAsTheElementKindHoldsIt) {
    struct Case {
        const char *what;
        Variant arr;
        Variant value;
        Variant stored;
    } cases[] = {
        {"variant element keeps the kind", Variant::array({}, 0), I(5), I(5)},
        {"Long element converts a text", typedArray(vb::vbLong, {}, 0), "12", std::int32_t(12)},
        {"String element converts a number", typedArray(vb::vbString, {}, 0), I(3), "3"},
        {"object gives its default value", Variant::array({}, 0), withDefault(Variant("inner")),
         "inner"},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        Variant arr = c.arr;
        AppendToArray(arr, c.value);
        EXPECT_EQ(arr.at(arr.uBound()), c.stored);
    }

    // Byte arrays made by fromBytes must stay byte arrays when they grow. 255 is the largest value
    // that fits, and 256 fails in the next test.
    Variant bytes = bytesOf({1, 2});
    AppendToArray(bytes, I(255));
    EXPECT_EQ(bytes.varType(), vb::VbVarType(vb::vbArray | vb::vbByte));
    EXPECT_EQ(bytes.bytes(), QByteArray("\x01\x02\xff", 3));
}

TEST(ArrayHelpers, AppendFailuresReachTheCallerAndLeaveTheArrayAlone) {
    // Two dimensions of one element each, so a single item fills the array; there is no one upper
    // bound to extend, and error 9 is expected.
    vb::SafeArray twoDimensions;
    twoDimensions.lowerBounds = {0, 0};
    twoDimensions.counts = {1, 1};
    twoDimensions.items = {I(1)};
    struct Case {
        const char *what;
        Variant arr;
        Variant value;
        // VB error numbers: 6 overflow, 9 subscript out of range, 13 type mismatch, 91 object
        // variable not set.
        int error;
    } cases[] = {
        {"byte too large", bytesOf({1}), I(256), 6},
        {"byte from a word", bytesOf({1}), "x", 13},
        {"Long from a word", typedArray(vb::vbLong, {std::int32_t(1)}, 0), "x", 13},
        {"Nothing", Variant::array({I(1)}, 0), Variant(nullptr), 91},
        {"Nothing into Empty", Variant(), Variant(nullptr), 91},
        {"two dimensions", Variant(twoDimensions), I(2), 9},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        Variant arr = c.arr;
        EXPECT_EQ(errorOf([&] { AppendToArray(arr, c.value); }), c.error);
        // The conversion has to succeed before the array is touched. This also holds for Empty,
        // which must not have become an array when the value is Nothing.
        EXPECT_EQ(arr, c.arr);
    }
}

// The count is upper minus lower plus one, so -5 to -4 gives 2. Values without readable bounds
// give 0 and raise no error.
TEST(ArrayHelpers, CountIsZeroForAnythingButAnArray) {
    struct Case {
        const char *what;
        Variant arr;
        std::int32_t count;
    } cases[] = {
        {"Empty", Variant(), 0},
        {"Null", Variant(vb::Null), 0},
        {"text", Variant("abc"), 0},
        {"Nothing", Variant(nullptr), 0},
        {"1 to 1", Variant::array({I(1)}, 1), 1},
        {"0 to 2", Variant::array({I(1), I(2), I(3)}, 0), 3},
        {"-5 to -4", Variant::array({I(1), I(2)}, -5), 2},
        {"no elements", Variant::array({}, 5), 0},
        {"10 bytes", countingBytes(10), 10},
        {"no bytes", Variant::fromBytes({}), 0},
        {"never dimensioned", undimensioned(), 0},
    };
    for (Case &c : cases)
        EXPECT_EQ(ArrayCount(c.arr), c.count) << c.what;
}

// Only a real Boolean, or a text reading true or false without regard to case and outer spaces, is
// accepted. Numbers are refused even where VB would convert them, such as -1, and so is an array
// that holds a Boolean.
TEST(ArrayHelpers, BooleanValuesAreBooleansAndTruthWords) {
    struct Case {
        Variant value;
        bool expected;
    } cases[] = {
        {true, true},
        {false, true},
        {"False", true},
        {"true", true},
        {" TRUE ", true},
        {I(1), false},
        {std::int32_t(0), false},
        {-1.0, false},
        {"1", false},
        {"0", false},
        {"", false},
        {"yes", false},
        {Variant(), false},
        {Variant(vb::Null), false},
        {Variant(nullptr), false},
        {Variant::array({true}, 0), false},
    };
    for (const Case &c : cases) {
        vb::Err().setNumber(5); // the caller's pending error is cleared too
        EXPECT_EQ(IsBooleanValue(c.value), c.expected) << vb::typeName(c.value).toStdString();
        EXPECT_EQ(vb::Err().Number(), 0);
    }
}

// A slice is cut off at the end of the array: start 8 with count 5 leaves the bytes 08 and 09 of
// ten. A start behind the end, or a count of zero or less, gives an empty byte array. In the last
// case start plus count does not fit in 32 bits, so the end must not be computed as a plain 32-bit
// sum.
TEST(ArrayHelpers, ByteSliceKeepsWithinTheArray) {
    const Variant ten = countingBytes(10);
    struct Case {
        std::int32_t start, count;
        // Built with an explicit length, because a literal with a zero byte would otherwise end
        // there.
        QByteArray expected;
    } cases[] = {
        {8, 5, QByteArray("\x08\x09", 2)},
        {10, 5, QByteArray()},
        {11, 5, QByteArray()},
        {0, 3, QByteArray("\x00\x01\x02", 3)},
        {0, 100, ten.bytes()},
        {9, 1, QByteArray("\x09", 1)},
        {3, 0, QByteArray()},
        {3, -4, QByteArray()},
        {-1, 0, QByteArray()},
        {2147483647, 2147483647, QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " count " << c.count);
        const Variant slice = ByteSlice(ten, c.start, c.count);
        EXPECT_EQ(slice.varType(), vb::VbVarType(vb::vbArray | vb::vbByte));
        EXPECT_EQ(slice.lBound(), 0);
        EXPECT_EQ(slice.bytes(), c.expected);
    }
    // A start below the lower bound fails once bytes are asked for, even if the range reaches into
    // the array, as -100 with 200 does. With count 0 the start -1 passed above.
    EXPECT_EQ(errorOf([&] { ByteSlice(ten, -1, 2); }), 9);
    EXPECT_EQ(errorOf([&] { ByteSlice(ten, -100, 200); }), 9);
}

// The start is an index in the array's own bounds: from 1, start 2 and count 2 give 20 and 30, and
// the slice runs from 1 to 2. Index 0 lies below the bound and raises error 9.
TEST(ArrayHelpers, ByteSliceKeepsTheLowerBoundAndRefusesOtherValues) {
    const Variant fromOne = byteSafeArray({10, 20, 30, 40, 50}, 1);
    const Variant slice = ByteSlice(fromOne, 2, 2);
    ASSERT_EQ(slice.varType(), vb::VbVarType(vb::vbArray | vb::vbByte));
    EXPECT_EQ(slice.lBound(), 1);
    EXPECT_EQ(slice.uBound(), 2);
    EXPECT_EQ(slice.at(1), Variant(std::uint8_t(20)));
    EXPECT_EQ(slice.at(2), Variant(std::uint8_t(30)));
    EXPECT_EQ(ArrayCount(ByteSlice(fromOne, 5, 9)), 1);
    EXPECT_EQ(errorOf([&] { ByteSlice(fromOne, 0, 1); }), 9);

    // Values of another kind give Empty and no error. A Variant array is refused even if its
    // elements are bytes, whereas BinaryDisplayText accepts one.
    for (const Variant &notBytes : {Variant(), Variant(vb::Null), Variant("abc"),
                                    Variant::array({std::uint8_t(1), std::uint8_t(2)}, 0)})
        EXPECT_TRUE(ByteSlice(notBytes, 0, 1).isEmpty()) << vb::typeName(notBytes).toStdString();
}

TEST(ArrayHelpers, NoOperationTakesAnyText) {
    vb::Err().Clear();
    NoOperation(QStringLiteral("Unknown column 'x'"));
    NoOperation(QString());
    EXPECT_EQ(vb::Err().Number(), 0);
}

namespace {

class BinaryDisplay : public ::testing::Test {
protected:
    void SetUp() override { testsupport::useServersIn(SERVER_FOLDER); }
};

// Writes the low byte first: 0x1C16 is stored as 16 1C, the order the display text shows. The
// array must already reach to offset + 1.
void putWord(QByteArray &bytes, int offset, int value) {
    bytes[offset] = char(value & 0xFF);
    bytes[offset + 1] = char((value >> 8) & 0xFF);
}

// A stored object as the object editor writes it: the header, the name at
// nameOffset with the given length field, and size bytes in all.
Variant storedObject(const QByteArray &name, int nameOffset, int lengthField, int size,
                     int signature = StoredObjectSignature) {
    // The filler 5A marks what was not written on purpose. The array grows past size if the name
    // needs the room; lengthField is written as given, so it can disagree with the real name.
    QByteArray bytes(std::max<qsizetype>(size, nameOffset + name.size()), '\x5A');
    putWord(bytes, 0, signature);
    putWord(bytes, 8, lengthField);
    putWord(bytes, 12, nameOffset);
    bytes.replace(nameOffset, name.size(), name);
    return Variant::fromBytes(bytes);
}

// With at most two numbers after the name this overload is chosen, and the length field then
// matches the name.
Variant storedObject(const QByteArray &name, int nameOffset = 20, int size = 64) {
    return storedObject(name, nameOffset, int(name.size()), size);
}

} // namespace

TEST_F(BinaryDisplay, TextsForValuesAndLayouts) {
    // Short values are listed in full; longer ones show eight bytes and an ellipsis. The name of a
    // stored object needs more than 16 bytes and the right signature. It is read only from the
    // first 254 bytes: "Split" at offset 251 has three of them left and gives "Spl", while "Edge"
    // at 250 just fits. A NUL or the end of the value cuts it as well.
    struct Case {
        const char *what;
        Variant value;
        QString expected;
    } cases[] = {
        {"Null", Variant(vb::Null), ""},
        {"Empty", Variant(), ""},
        {"a text", Variant("0102"), ""},
        {"a number", std::int32_t(513), ""},
        {"no bytes", Variant::fromBytes({}), "(0 bytes)"},
        {"01 02", bytesOf({0x01, 0x02}), "(2 bytes: 01 02)"},
        {"FF", bytesOf({0xFF}), "(1 byte: FF)"},
        {"00", bytesOf({0x00}), "(1 byte: 00)"},
        {"FF FF FF", bytesOf({0xFF, 0xFF, 0xFF}), "(3 bytes: FF FF FF)"},
        {"FF FF FF FF", bytesOf({0xFF, 0xFF, 0xFF, 0xFF}), "(4 bytes: FF FF FF FF)"},
        {"FF FF FF 7F", bytesOf({0xFF, 0xFF, 0xFF, 0x7F}), "(4 bytes: FF FF FF 7F)"},
        {"00 00 00 80", bytesOf({0x00, 0x00, 0x00, 0x80}), "(4 bytes: 00 00 00 80)"},
        {"5 bytes", countingBytes(5), "(5 bytes: 00 01 02 03 04)"},
        {"10 bytes", countingBytes(10),
         QStringLiteral("(10 bytes: 00 01 02 03 04 05 06 07\u2026)")},
        {"16 bytes, even with the signature", storedObject("", 0, 0, 16),
         QStringLiteral("(16 bytes: 15 1C 5A 5A 5A 5A 5A 5A\u2026)")},
        {"17 bytes without the signature", countingBytes(17),
         QStringLiteral("(17 bytes: 00 01 02 03 04 05 06 07\u2026)")},
        {"stored object", storedObject("Sketch.Drawing"), "(Sketch.Drawing)"},
        {"name ended by NUL within its length", storedObject(QByteArray("Memo\0junk", 9)),
         "(Memo)"},
        {"name in the Western code page", storedObject("Caf\xe9 \x80"),
         QStringLiteral("(Caf\u00e9 \u20ac)")},
        {"name of length 0", storedObject("", 20, 0, 40), "()"},
        {"name right after the header", storedObject("Chart", 16, 40), "(Chart)"},
        {"length beyond the value", storedObject("Tail", 30, 200, 34), "(Tail)"},
        {"name ending at byte 254", storedObject("Edge", 250, 300), "(Edge)"},
        {"name crossing byte 254", storedObject("Split", 251, 300), "(Spl)"},
        {"name beyond byte 254", storedObject("Far", 260, 300), "()"},
        {"other signature", storedObject("Sketch", 20, 6, 64, 0x1C16),
         QStringLiteral("(64 bytes: 16 1C 5A 5A 5A 5A 5A 5A\u2026)")},
        {"variant array of bytes", Variant::array({I(1), I(2)}, 0), "(2 bytes: 01 02)"},
        {"variant array of other values", Variant::array({"a", I(2)}, 0), "(bin)"},
        {"variant array out of byte range", Variant::array({I(256)}, 0), "(bin)"},
        {"bytes from 1", byteSafeArray({1, 2}, 1), "(2 bytes: 01 02)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BinaryDisplayText(c.value), c.expected) << c.what;

    EXPECT_EQ(errorOf([] { BinaryDisplayText(undimensioned()); }), 9);
}
