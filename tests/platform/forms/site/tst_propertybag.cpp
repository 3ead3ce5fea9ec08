/*
 * Exercises a bag of named values and the file that stores such bags, from the rule that keeps
 * default values out to the errors a malformed file raises. Values enter through WriteProperty,
 * are saved with their control's name and progId by FormPropertyFile::write, and come back through
 * FormPropertyFile::read and ReadProperty. The tests share no state: each fills its own bag or
 * files, and those that touch the disk do so in a temporary folder.
 */
#include "platform/forms/formpropertyfile.h"
#include "platform/forms/picture.h"
#include "platform/forms/propertybag.h"
#include "platform/vb/err.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using forms::FormPropertyFile;
using forms::PropertyBag;
using forms::StoredControl;
using vb::Variant;

namespace {

// Builds three elements at indexes 0 to 2: a mixed array with lower bound 0, a two-element array
// running from 5 to 6, and an empty one whose bounds are 1 and 0. The round-trip test reads these
// positions and bounds by number, so a change here has to be made there too.
Variant nested() {
    // A per-column array as controls store them: lower bound 0, elements that
    // are themselves arrays with their own bounds and kinds.
    Variant format = Variant::array({Variant(vb::Null), Variant(std::int32_t(1)),
                                     Variant(std::int32_t(1)), Variant("yyyy-mm-dd"), Variant(""),
                                     Variant(true), Variant(std::int32_t(1))},
                                    0);
    Variant inner = Variant::array({Variant(std::int16_t(3)), Variant(std::int16_t(-1))}, 5);
    return Variant::array({format, inner, Variant::array({}, 1)}, 0);
}

// The sides differ so that a swapped width and height would show. QPixmap needs a running
// QGuiApplication, so call this from inside a test, not while statics are initialized.
std::shared_ptr<forms::StdPicture> redPicture() {
    QPixmap p(4, 3);
    p.fill(Qt::red);
    return std::make_shared<forms::StdPicture>(p);
}

} // namespace

TEST(PropertyBag, ValuesEqualToTheirDefaultAreNotStored) {
    struct Case {
        const char *key;
        Variant value;
        Variant defaultValue;
        bool stored;
    };
    // Equality here covers the kind as well as the number: an Integer 7 is stored against a Long
    // 7, and a Single 0 against Empty, since dropping either would give the default's kind back on
    // reading. Text is compared with case. A missing default means there is nothing to compare
    // with, so even a Long 0 is stored.
    const Case cases[] = {
        {"SameText", "abc", "abc", false},
        {"TextOtherCase", "ABC", "abc", true},
        {"SameLong", std::int32_t(7), std::int32_t(7), false},
        {"IntegerAgainstLong", std::int16_t(7), std::int32_t(7), true},
        {"NullAgainstNull", vb::Null, vb::Null, false},
        {"ArrayAgainstNull", nested(), vb::Null, true},
        {"EmptyAgainstEmpty", Variant(), Variant(), false},
        {"ZeroAgainstEmpty", 0.0f, Variant(), true},
        {"NoDefault", std::int32_t(0), Variant::missing(), true},
        {"NothingAgainstNothing", nullptr, nullptr, false},
    };
    PropertyBag bag;
    for (const Case &c : cases) {
        bag.WriteProperty(QString::fromLatin1(c.key), c.value, c.defaultValue);
        EXPECT_EQ(bag.contains(QString::fromLatin1(c.key)), c.stored) << c.key;
        // Reading must pass the same default as writing did: for a value that was left out, that
        // default is all there is to return. Where no default was given, Empty takes its place.
        const Variant read = bag.ReadProperty(
            QString::fromLatin1(c.key), c.defaultValue.isMissing() ? Variant() : c.defaultValue);
        EXPECT_EQ(read, c.value) << c.key << ": reading gives back what was written";
    }
    // Writing the default again removes a value stored before.
    bag.WriteProperty(QStringLiteral("textothercase"), "abc", "abc");
    // The loop stored "ABC" under TextOtherCase. The write above spells the key in lower case and
    // still removes that entry, so keys are matched without regard to case.
    EXPECT_FALSE(bag.contains(QStringLiteral("TextOtherCase")));
    EXPECT_EQ(bag.ReadProperty(QStringLiteral("Absent"), std::int32_t(42)),
              Variant(std::int32_t(42)));
}

TEST(PropertyBag, ObjectsOtherThanPicturesAreRefused) {
    PropertyBag bag;
    auto other = std::make_shared<PropertyBag>();
    try {
        bag.WriteProperty(QStringLiteral("Object"), other);
        // FAIL returns from the test at once, so the checks after the try block run just when the
        // error was thrown.
        FAIL() << "no error";
    } catch (const vb::VbError &e) {
        // 5 is Visual Basic's "Invalid procedure call or argument".
        EXPECT_EQ(e.number(), 5);
    }
    EXPECT_FALSE(bag.contains(QStringLiteral("Object")));
}

TEST(PropertyBag, EveryKindComesBackThroughTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("form.props"));
    // Mantissa and scale together stand for -123456789012.345678. The mantissa is beyond 2^53 and
    // would be rounded if the file passed it through a double, as would the Currency integer
    // below.
    vb::Decimal dec;
    dec.mantissa = -123456789012345678;
    dec.scale = 6;
    // One entry per kind, many at an edge: the lowest Integer, the highest Long, the highest Byte,
    // and fractions that binary cannot hold exactly. The text and the bytes contain a zero, which
    // is why their lengths are passed explicitly. Variant::missing() stands for "no default" in
    // the defaults test, but here it is a value and has to be stored like the others.
    const std::vector<std::pair<QString, Variant>> values = {
        {"Empty", Variant()},
        {"Null", vb::Null},
        {"Integer", std::int16_t(-32768)},
        {"Long", std::int32_t(2147483647)},
        {"Single", 0.1f},
        {"Double", 1.0 / 3.0},
        {"Currency", vb::Currency{-922337203685477580}},
        {"Date", vb::Date{36525.75}},
        {"Text", QString::fromUtf16(u"a\0b \"quoted\" \u00e9\u20ac\n", 15)},
        {"Boolean", true},
        {"Byte", std::uint8_t(255)},
        {"Decimal", dec},
        {"Error", Variant::missing()},
        {"Bytes", Variant::fromBytes(QByteArray("\x00\x01\xff", 3))},
        {"Nested", nested()},
        {"Nothing", nullptr},
    };
    StoredControl c;
    c.name = QStringLiteral("dvw1");
    c.progId = QStringLiteral("CorvaneVm2.dvw");
    for (const auto &[key, value] : values)
        c.properties.WriteProperty(key, value);
    // Written after the loop because the picture is checked by its pixels further down, not by
    // comparing Variants as the loop over values does.
    c.properties.WriteProperty(QStringLiteral("Picture"), redPicture());
    std::vector<StoredControl> controls;
    controls.push_back(c);
    FormPropertyFile::write(path, controls);

    const auto read = FormPropertyFile::read(path);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, QStringLiteral("dvw1"));
    EXPECT_EQ(read[0].progId, QStringLiteral("CorvaneVm2.dvw"));
    // Compares the lists in order, so a reader that sorted the keys or returned them in hash order
    // would fail.
    EXPECT_EQ(read[0].properties.names(), c.properties.names()) << "the writing order is kept";
    for (const auto &[key, value] : values) {
        // The fallback is a text that none of the written values equals. With Empty as the
        // fallback, a lost "Empty" key would go unnoticed.
        const Variant back = read[0].properties.ReadProperty(key, QStringLiteral("absent"));
        // The kind is checked apart from the value, so the result doesn't hang on how strictly
        // Variant's equality treats numbers of different kinds.
        EXPECT_EQ(back.varType(), value.varType()) << key.toStdString();
        EXPECT_EQ(back, value) << key.toStdString();
    }
    const Variant nestedBack = read[0].properties.ReadProperty(QStringLiteral("Nested"));
    EXPECT_EQ(nestedBack.at(1).lBound(), 5);
    EXPECT_EQ(nestedBack.at(2).uBound(), 0) << "an empty array keeps its bounds";
    auto picture =
        read[0].properties.ReadProperty(QStringLiteral("Picture")).objectAs<forms::StdPicture>();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixmap().size(), QSize(4, 3));
    // An exact colour match is possible because the picture must be stored without loss; a lossy
    // format could shift the red slightly.
    EXPECT_EQ(picture->pixmap().toImage().pixelColor(1, 1), QColor(Qt::red));
}

// Each case pairs a broken content with a fragment its error text must contain. Reading must throw
// error 321, name the file's path, and leave the bytes on disk as they were.
TEST(PropertyBag, MalformedFilesGiveAClearErrorAndLoseNothing) {
    QTemporaryDir dir;
    struct Case {
        const char *what;
        QByteArray content;
        const char *inDescription;
    };
    // Ends inside the open controls array, so a case built on it has to close with "]}" after its
    // last control, unless being cut short is the point.
    const QByteArray head = R"({"format":"Corvane form properties","version":1,"controls":[)";
    // Wraps an Empty value from the inside out, one single-element array per turn: depth 1 gives
    // {"vt":8204,...,"items":[{"vt":0}]}. 8204 is the array flag 8192 plus 12 for Variant.
    const auto nestedArrays = [](int depth) {
        QByteArray value = R"({"vt":0})";
        for (int i = 0; i < depth; ++i)
            value = R"({"vt":8204,"lbounds":[0],"counts":[1],"items":[)" + value + "]}";
        return value;
    };
    // The numeric cases sit where careless arithmetic would let them through. Four counts of 65536
    // multiply to 2^64, which wraps to 0 in 64 bits and would then agree with the empty item list.
    // Lower bound 2147483647 with two elements needs upper bound 2147483648, one past a Long. 1e20
    // fits no 64-bit integer, so its range has to be checked before converting it. Names and keys
    // that differ just in case, "a" and "A" or "K" and "k", count as duplicates.
    const Case cases[] = {
        {"not JSON", "{\"format\": \n  nonsense", "line 2"},
        {"truncated", head + R"({"name":"a","properties":[["K",{"vt":3,"v":1}])", "line 1"},
        {"other format", R"({"format":"something else","version":1,"controls":[]})",
         "not a form property file"},
        {"newer version", R"({"format":"Corvane form properties","version":9,"controls":[]})",
         "version 9"},
        {"no name", head + R"({"progId":"x"}]})", "controls[0] has no name"},
        {"twice", head + R"({"name":"a"},{"name":"A"}]})", "stored twice"},
        {"unknown kind", head + R"({"name":"a","properties":[["K",{"vt":99}]]}]})",
         "unknown value type 99"},
        {"integer too big", head + R"({"name":"a","properties":[["K",{"vt":2,"v":40000}]]}]})",
         "out of range"},
        {"uneven array",
         head +
             R"({"name":"a","properties":[["K",{"vt":8204,"lbounds":[0],"counts":[2],"items":[{"vt":0}]}]]}]})",
         "1 items where its bounds give 2"},
        {"bad picture", head + R"({"name":"a","properties":[["P",{"vt":9,"picture":["AAAA"]}]]}]})",
         "not a PNG"},
        {"key twice", head + R"({"name":"a","properties":[["K",{"vt":0}],["k",{"vt":0}]]}]})",
         "stored twice"},
        {"counts whose product overflows",
         head +
             R"({"name":"a","properties":[["K",{"vt":8204,"lbounds":[0,0,0,0],"counts":[65536,65536,65536,65536],"items":[]}]]}]})",
         "0 items where its bounds give"},
        {"upper bound past a Long",
         head +
             R"({"name":"a","properties":[["K",{"vt":8204,"lbounds":[2147483647],"counts":[2],"items":[{"vt":0},{"vt":0}]}]]}]})",
         "out of range"},
        {"lower bound 1e20",
         head +
             R"({"name":"a","properties":[["K",{"vt":8204,"lbounds":[1e20],"counts":[1],"items":[{"vt":0}]}]]}]})",
         "out of range"},
        {"error value 1e20", head + R"({"name":"a","properties":[["K",{"vt":10,"v":1e20}]]}]})",
         "out of range"},
        {"decimal past 96 bits",
         head +
             R"({"name":"a","properties":[["K",{"vt":14,"v":"99999999999999999999999999999"}]]}]})",
         "out of range"},
        {"arrays nested 65 deep",
         head + R"({"name":"a","properties":[["K",)" + nestedArrays(65) + "]]}]}",
         "nested deeper than 64"},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QStringLiteral("bad.props"));
        QFile f(path);
        // The cases reuse one path, so Truncate keeps the tail of a longer earlier content from
        // remaining behind a shorter one.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        // Closing flushes QFile's buffer; without it the reader could meet a partly written file.
        f.close();
        try {
            FormPropertyFile::read(path);
            // ADD_FAILURE notes the failure and goes on, so one accepted file doesn't hide the
            // results of the remaining cases.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const vb::VbError &e) {
            EXPECT_EQ(e.number(), 321) << c.what;
            EXPECT_TRUE(e.description().contains(QLatin1String(c.inDescription)))
                << c.what << ": " << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(path)) << c.what;
        }
        QFile again(path);
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        EXPECT_EQ(again.readAll(), c.content) << c.what << ": reading leaves the file alone";
    }
    try {
        FormPropertyFile::read(dir.filePath(QStringLiteral("missing.props")));
        ADD_FAILURE() << "a missing file gave no error";
    } catch (const vb::VbError &e) {
        // A file that isn't there is told apart from one that can't be parsed: 53 is "File not
        // found", 321 "Invalid file format".
        EXPECT_EQ(e.number(), 53);
    }
}
