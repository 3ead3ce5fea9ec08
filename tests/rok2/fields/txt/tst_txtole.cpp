/*
 * Exercises the stored layout of an OLE object, the editor window for such objects, and the text
 * field that shows an object's name and opens that editor. The layout tests check offsets and
 * damaged headers byte by byte, with headers either written by the code under test or built by
 * hand. The editor tests move objects between files, a SQLite BLOB column, the clipboard and the
 * window, watching both the value and its changed mark. The field tests place a field on a form in
 * a real window and follow a value into the editor and back when the editor closes. Both fixtures
 * work at 72 dpi, so 20 twips make one pixel, and keep their files in a temporary folder.
 */
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/forms/extender.h"
#include "platform/forms/form.h"
#include "platform/forms/twips.h"
#include "rok2/fields/txt.h"
#include "rok2/fields/txtole.h"
#include "rok2/fields/txtolelayout.h"
#include "tests/support/errorof.h"
#include "tests/support/tablefixture.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace CorvaneVm2;
using vb::Variant;

namespace {

// Does no range check, so the caller must make sure that offset + 2 lies within the bytes. The
// result is signed, which lets the unused words compare as -1; the signature is cast to unsigned
// before it is compared.
std::int16_t wordAt(const QByteArray &bytes, int offset) {
    return qFromLittleEndian<std::int16_t>(bytes.constData() + offset);
}

// A header written by hand, for values no editor would write.
QByteArray header(std::int16_t headerSize, std::int16_t nameLength, std::int16_t classLength,
                  std::int16_t nameOffset, std::int16_t classOffset) {
    // The two words at 16 and 18 stay zero here, whereas write() puts -1 in both; the read cases
    // below are accepted or refused without regard to them. The name and class bytes are not part
    // of the result: callers append them.
    QByteArray bytes(20, '\0');
    qToLittleEndian<std::int16_t>(std::int16_t(OleStoredObject::Signature), bytes.data());
    qToLittleEndian<std::int16_t>(headerSize, bytes.data() + 2);
    qToLittleEndian<std::int32_t>(2, bytes.data() + 4);
    qToLittleEndian<std::int16_t>(nameLength, bytes.data() + 8);
    qToLittleEndian<std::int16_t>(classLength, bytes.data() + 10);
    qToLittleEndian<std::int16_t>(nameOffset, bytes.data() + 12);
    qToLittleEndian<std::int16_t>(classOffset, bytes.data() + 14);
    return bytes;
}

// The image is filled because a new QImage has undefined pixels. Tests compare the result of one
// call with that of another, so equal sizes must give equal bytes.
QByteArray pngOf(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A failed ASSERT leaves only this helper; the test is marked failed but runs on. The file is
// closed when the QFile goes out of scope, so the content is complete by the time the caller uses
// the path.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that can't be opened gives the same empty array as an empty file, so a missing file shows
// up as a failed comparison with the expected content.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ---- The stored layout ----

TEST(OleStoredLayout, HeaderAndDataRoundTrip) {
    // Since 7 is odd, i * 7 cut to a byte runs through all 256 values, zero included: i = 37 gives
    // 259, stored as 3. Data that was cut at a NUL or converted as text would not come back equal.
    QByteArray binary(1000, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 7);
    const struct {
        const char *what;
        OleStoredObject object;
    } cases[] = {
        {"embedded picture", {OleStoredObject::Embedded, "Bitmap Image", "Paint.Picture", "BM.."}},
        {"linked, nothing but the header", {OleStoredObject::Linked, "", "", ""}},
        {"Western characters and binary data",
         {OleStoredObject::Embedded, QStringLiteral("Caf\u00e9 \u00c4rger"), "image/png", binary}},
    };
    for (const auto &c : cases) {
        const QByteArray stored = c.object.write();
        // Lengths in the header count the closing NUL, so "Bitmap Image" has 13 and an empty name
        // 1. Counting characters is enough for the accented name too, because each of its
        // characters takes one byte.
        const int nameLength = int(c.object.typeName.size()) + 1;
        const int classLength = int(c.object.className.size()) + 1;
        EXPECT_EQ(std::uint16_t(wordAt(stored, 0)), 0x1C15) << c.what;
        // The header size covers the fixed 20 bytes and both texts: 20 + 13 + 14 = 47 for the
        // embedded picture, and 20 + 1 + 1 = 22 when both texts are empty.
        EXPECT_EQ(wordAt(stored, 2), 20 + nameLength + classLength) << c.what;
        EXPECT_EQ(qFromLittleEndian<std::int32_t>(stored.constData() + 4), c.object.objectType)
            << c.what;
        EXPECT_EQ(wordAt(stored, 8), nameLength) << c.what;
        EXPECT_EQ(wordAt(stored, 10), classLength) << c.what;
        EXPECT_EQ(wordAt(stored, 12), 20) << c.what;
        EXPECT_EQ(wordAt(stored, 14), 20 + nameLength) << c.what;
        EXPECT_EQ(wordAt(stored, 16), -1) << c.what;
        EXPECT_EQ(wordAt(stored, 18), -1) << c.what;
        // No length is checked for the data because it simply runs from the header size to the end
        // of the value. In the linked case that start equals the end, and mid() gives an empty
        // array.
        EXPECT_EQ(stored.mid(wordAt(stored, 2)), c.object.data) << c.what;
        const std::optional<OleStoredObject> back = OleStoredObject::read(stored);
        // Must stop the test here, since the next line dereferences the optional.
        ASSERT_TRUE(back.has_value()) << c.what;
        EXPECT_EQ(*back, c.object) << c.what;
    }
}

TEST(OleStoredLayout, NameFieldIsWesternBytesClosedByNul) {
    const QByteArray stored =
        OleStoredObject{OleStoredObject::Embedded, "Bitmap Image", "Paint.Picture", {}}.write();
    // The name starts at 20 and takes 13 bytes with its NUL, so the class name starts at 33.
    EXPECT_EQ(wordAt(stored, 8), 13);
    EXPECT_EQ(wordAt(stored, 14), 33);
    // The length is passed explicitly because a QByteArray made from a plain C string would stop
    // before the NUL that is being checked.
    EXPECT_EQ(stored.mid(20, 13), QByteArray("Bitmap Image\0", 13));
    EXPECT_EQ(stored.mid(33), QByteArray("Paint.Picture\0", 14));
    const OleStoredObject accented{OleStoredObject::Embedded, QStringLiteral("\u00e9"), "", {}};
    // One byte E9 is the Western form; UTF-8 would start with C3. The cast keeps the comparison
    // right where char is signed.
    EXPECT_EQ(accented.write().at(20), char(0xE9));
}

// Reading has three outcomes: an object, nothing without an error when the bytes are not in this
// layout, and error 9 when the signature fits but the sizes or offsets don't.
TEST(OleStoredLayout, ValuesThatAreNoObjectOrAreDamaged) {
    const QByteArray good = OleStoredObject{2, "Doc", "doc.1", "data"}.write();
    QByteArray wrongSignature = good;
    // The signature is little-endian, so its low byte comes first and the word now reads 0x1C14.
    wrongSignature[0] = 0x14;
    // The first case is cut to 20 bytes although its header claims 20 + 4 + 6 = 30, and still
    // counts as no object rather than as damaged, so the length test comes before the range
    // checks. With 21 bytes the value is long enough. The damaged cases are 22 bytes long and
    // break one field each, such as a name that would end at 20 + 90 = 110.
    const struct {
        const char *what;
        QByteArray stored;
        bool object;
        std::int32_t error;
    } cases[] = {
        {"twenty bytes with the signature", good.left(20), false, 0},
        {"another signature", wrongSignature, false, 0},
        {"21 bytes, empty name and data", header(21, 1, 0, 20, 21) + '\0', true, 0},
        {"header size past the end", header(200, 1, 1, 20, 21) + QByteArray(2, '\0'), false, 9},
        {"header size below 20", header(4, 1, 1, 20, 21) + QByteArray(2, '\0'), false, 9},
        {"name past the end", header(22, 90, 1, 20, 21) + QByteArray(2, '\0'), false, 9},
        {"negative class length", header(22, 1, -3, 20, 21) + QByteArray(2, '\0'), false, 9},
        {"class offset before the value", header(22, 1, 1, 20, -5) + QByteArray(2, '\0'), false, 9},
    };
    for (const auto &c : cases) {
        // Stays empty when read() raises, so the has_value() check below also covers the error
        // cases.
        std::optional<OleStoredObject> read;
        QString description;
        EXPECT_EQ(errorOf([&] { read = OleStoredObject::read(c.stored); }, &description), c.error)
            << c.what;
        EXPECT_EQ(read.has_value(), c.object) << c.what;
        if (c.error) {
            EXPECT_TRUE(description.contains(QStringLiteral("damaged"))) << c.what;
        }
    }
    // The header size equals the length of the value here, the limit at which the data is empty
    // but the object is still valid.
    EXPECT_EQ(OleStoredObject::read(header(21, 1, 0, 20, 21) + '\0')->data, QByteArray());
}

// ---- The editor ----

class OleEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useServersIn(SERVER_FOLDER);
        // At 72 dpi one pixel is 1440 / 72 = 20 twips, which makes the expected pixel sizes the
        // same on every screen.
        forms::setLogicalDpiOverride(72, 72);
    }
    // The override is not held by the fixture, so it has to be put back or it would reach the
    // tests that run afterwards.
    void TearDown() override { forms::setLogicalDpiOverride(0, 0); }

    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    // The stored value of a row of a table with a BLOB column, read back
    // through a connection of its own.
    Variant storedPicture(const QString &file, int id) {
        // A separate connection sees what has reached the database file, so a value that is merely
        // held by the test's own recordset can't satisfy the check.
        auto reader = std::make_shared<ado::Connection>();
        reader->Open(QStringLiteral("Provider=SQLite;Data Source=") + file);
        auto rs = reader->Execute(QStringLiteral("SELECT Picture FROM Item WHERE Id = %1").arg(id));
        return rs->Fields()->Item(0)->Value();
    }

    QTemporaryDir dir;
};

TEST_F(OleEditorTest, LoadSaveAndClearThroughABlobColumn) {
    const QByteArray png = pngOf(40, 30);
    writeFile(path("in.png"), png);
    const QString db = path("items.sqlite");
    auto con = testsupport::openNewDatabase(db);
    con->Execute(QStringLiteral("CREATE TABLE Item (Id INTEGER PRIMARY KEY, Picture BLOB)"));
    con->Execute(QStringLiteral("INSERT INTO Item VALUES (1, NULL), (2, NULL)"));
    auto rs = ado::Recordset::create();
    // The query is ordered by Id, so the recordset opens on row 1, the row that is updated and
    // read back below. The optimistic lock makes it updatable; the change is written by Update().
    rs->Open(QStringLiteral("SELECT Id, Picture FROM Item ORDER BY Id"), Variant(con),
             ado::adOpenKeyset, ado::adLockOptimistic);

    frmOLE editor;
    editor.LoadFromFile(path("in.png"));
    EXPECT_EQ(editor.Object().className, QStringLiteral("image/png"));
    EXPECT_EQ(editor.TypeName(), QStringLiteral("PNG image"));
    // The star stands for Changed(): loading a file is a change, while setValue() below is not.
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("PNG image *"));
    EXPECT_FALSE(editor.container()->findChild<QWidget *>()); // a plain view
    rs->Fields()->Item(QStringLiteral("Picture"))->setValue(editor.Value());
    rs->Update();

    const Variant stored = storedPicture(db, 1);
    ASSERT_TRUE(stored.isArray());
    frmOLE reader;
    reader.setValue(stored);
    // The data is the picture file alone, without the layout's header and names, which is why
    // SaveToFile() can reproduce the input byte for byte.
    EXPECT_EQ(reader.Object().data, png);
    EXPECT_EQ(reader.TypeName(), QStringLiteral("PNG image"));
    EXPECT_FALSE(reader.Changed());
    reader.SaveToFile(path("out.png"));
    EXPECT_EQ(readFile(path("out.png")), png);

    // Clearing is a change whose value is Null, not an empty byte array, so the column ends up
    // NULL again.
    reader.Clear();
    EXPECT_TRUE(reader.Changed());
    EXPECT_TRUE(reader.Value().isNull());
    rs->MoveFirst();
    rs->Fields()->Item(QStringLiteral("Picture"))->setValue(reader.Value());
    rs->Update();
    EXPECT_TRUE(storedPicture(db, 1).isNull());
}

TEST_F(OleEditorTest, BadInputRaisesAndKeepsTheObject) {
    writeFile(path("keep.bin"), "kept object");
    writeFile(path("existing.bin"), "existing content");
    // The signature is intact, so the bytes can't pass as a plain object without a header; the
    // name length of 90 then makes them damaged.
    const Variant damaged = Variant::fromBytes(header(22, 90, 1, 20, 21) + QByteArray(2, '\0'));
    // A file that is not there gives 53, while a path that exists but can't be opened as a file,
    // here the folder itself, gives 75, as does a target that can't be created.
    const struct {
        const char *what;
        std::function<void(frmOLE &)> call;
        std::int32_t error;
    } cases[] = {
        {"damaged stored value", [&](frmOLE &e) { e.setValue(damaged); }, 9},
        {"a text", [&](frmOLE &e) { e.setValue(Variant("text")); }, 9},
        {"missing file", [&](frmOLE &e) { e.LoadFromFile(path("none.bin")); }, 53},
        {"unreadable file", [&](frmOLE &e) { e.LoadFromFile(dir.path()); }, 75},
        {"unwritable folder", [&](frmOLE &e) { e.SaveToFile(path("no/such/folder/x.bin")); }, 75},
    };
    for (const auto &c : cases) {
        frmOLE editor;
        editor.LoadFromFile(path("keep.bin"));
        // Taken before the failing call, so that a call which replaced the object first and raised
        // afterwards would be noticed.
        const Variant before = editor.Value();
        EXPECT_EQ(errorOf([&] { c.call(editor); }), c.error) << c.what;
        EXPECT_EQ(editor.Value(), before) << c.what;
        EXPECT_EQ(editor.Object().data, QByteArray("kept object")) << c.what;
    }
    EXPECT_EQ(readFile(path("existing.bin")), QByteArray("existing content"));
}

// Bytes without the stored layout's header are the object itself, as most
// databases keep pictures: shown, written to a file as they are, and handed
// back unchanged; an object put in their place is kept the same way.
TEST_F(OleEditorTest, PlainBytesAreTheObjectAndComeBackAsTheyWere) {
    const QByteArray png = pngOf(20, 10);
    frmOLE editor;
    editor.setValue(Variant::fromBytes(png));
    ASSERT_TRUE(editor.HasObject());
    EXPECT_EQ(editor.TypeName(), QStringLiteral("PNG image"));
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("PNG image"));
    EXPECT_FALSE(editor.Changed());
    // The pixmap has the picture's own 20 x 10 pixels.
    EXPECT_EQ(editor.container()->pixmap().size(), QSize(20, 10));
    EXPECT_EQ(editor.Value(), Variant::fromBytes(png)) << "read and given back unchanged";
    editor.SaveToFile(path("plain.png"));
    EXPECT_EQ(readFile(path("plain.png")), png);

    writeFile(path("other.png"), pngOf(5, 5));
    // The editor remembers that its value came without a header. A newly loaded file takes on that
    // form, and Clear() does not reset it.
    editor.LoadFromFile(path("other.png"));
    EXPECT_EQ(editor.Value(), Variant::fromBytes(pngOf(5, 5))) << "no header is added";
    editor.Clear();
    editor.LoadFromFile(path("other.png"));
    EXPECT_EQ(editor.Value(), Variant::fromBytes(pngOf(5, 5))) << "not after Clear either";

    // Other bytes are named by their kind and size.
    frmOLE text;
    text.setValue(Variant::fromBytes("plain bytes that are no picture"));
    ASSERT_TRUE(text.HasObject());
    EXPECT_TRUE(text.container()->pixmap().isNull());
    // The text has 31 characters, and the closing NUL of the literal is not counted.
    EXPECT_TRUE(text.container()->text().endsWith(QStringLiteral("31 bytes")))
        << text.container()->text().toStdString();
}

TEST_F(OleEditorTest, ClipboardCarriesObjectsAndPictures) {
    const QByteArray png = pngOf(12, 10);
    writeFile(path("pic.png"), png);
    frmOLE source;
    source.LoadFromFile(path("pic.png"));
    source.Copy();

    // Another editor takes the whole object; a picture from elsewhere comes
    // in as a PNG file would.
    frmOLE target;
    ASSERT_TRUE(target.CanPaste());
    target.Paste();
    // Equal values mean that the type and class names travelled along with the data.
    EXPECT_EQ(target.Value(), source.Value());
    EXPECT_EQ(target.windowTitle(), QStringLiteral("PNG image *"));

    QImage picture(5, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // Setting an image replaces the whole clipboard, so the object copied above can no longer be
    // what is pasted.
    QApplication::clipboard()->setImage(picture);
    frmOLE fromPicture;
    fromPicture.Paste();
    EXPECT_EQ(fromPicture.Object().className, QStringLiteral("image/png"));
    // Only the decoded size is compared, since the PNG bytes are produced by the editor and are
    // not known here.
    EXPECT_EQ(QImage::fromData(fromPicture.Object().data).size(), QSize(5, 4));

    QApplication::clipboard()->setText(QStringLiteral("no object"));
    frmOLE nothing;
    EXPECT_FALSE(nothing.CanPaste());
    // With nothing suitable on the clipboard Paste() has no effect: it raises no error and doesn't
    // set the changed mark.
    nothing.Paste();
    EXPECT_FALSE(nothing.HasObject());
    EXPECT_FALSE(nothing.Changed());
}

TEST_F(OleEditorTest, OriginalSizeFollowsTheObjectUntilResizedByHand) {
    const struct {
        const char *what;
        QSize picture;
        QSize inner; // at least 2000 x 500 twips, 100 x 25 pixels here
    } cases[] = {{"large picture", {300, 200}, {300, 200}}, {"small picture", {10, 10}, {100, 25}}};
    for (const auto &c : cases) {
        writeFile(path("pic.png"), pngOf(c.picture.width(), c.picture.height()));
        frmOLE editor;
        editor.LoadFromFile(path("pic.png"));
        // A visible widget gets its resize event at once, while a hidden one gets it only when
        // shown; the check after resize() depends on that.
        editor.show();
        editor.setSizeMode(frmOLE::SizeOriginal);
        // The container takes the picture's exact size, even when the window is held at its
        // minimum: a 10 x 10 picture sits in an area of at least 100 x 25.
        EXPECT_EQ(editor.container()->size(), c.picture) << c.what;
        EXPECT_GE(editor.width(), c.inner.width()) << c.what;
        // What lies above the container doesn't count as room for the object, so its top is taken
        // off the height.
        EXPECT_GE(editor.height() - editor.container()->y(), c.inner.height()) << c.what;
        // A size that doesn't come from the editor itself ends the original size mode. In zoom
        // mode the container follows the window, leaving the same margin left and right.
        editor.resize(editor.width() + 50, editor.height() + 50);
        EXPECT_EQ(editor.SizeMode(), frmOLE::SizeZoom) << c.what;
        EXPECT_EQ(editor.container()->width(), editor.width() - 2 * editor.container()->x())
            << c.what;
    }
}

// ---- The field and its editor ----

class OleFieldTest : public OleEditorTest {
protected:
    // Width is in twips: the default of 4000 is 200 pixels, and the field lies at 30, 30 with a
    // height of 18 pixels.
    std::shared_ptr<txt> sited(double width = 4000) {
        auto control = forms::makeControl<txt>();
        site = form->Controls().Site(control, QStringLiteral("txtPicture"));
        control->setVarType(txt::BytesType);
        control->setCaption(QStringLiteral("Picture"));
        site->Move(600, 600, width, 360);
        site->setVisible(true);
        window.resize(600, 400);
        window.show();
        // An ASSERT can't be used in a function that returns a value, so this one only records the
        // failure.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Focus starts outside the field, so each test decides itself when the field gets it.
        outside.setFocus();
        QCoreApplication::processEvents();
        return control;
    }
    static Variant storedPng() {
        return Variant::fromBytes(
            OleStoredObject{2, "PNG image", "image/png", pngOf(8, 8)}.write());
    }

    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    forms::ExtenderPtr site;
    // Declared after the window so that it is destroyed first and leaves its parent; otherwise the
    // window would delete a child that is a member of this fixture.
    QLineEdit outside{&window};
};

TEST_F(OleFieldTest, FieldShowsTheObjectsNameReadOnly) {
    auto control = sited();
    // The name comes from the stored header. Bytes without one are described by their count and
    // the first eight in hex, with an ellipsis when more follow: 40 times 'x' gives eight times
    // 78.
    const struct {
        const char *what;
        Variant value;
        QString text;
    } cases[] = {
        {"stored object", storedPng(), QStringLiteral("(PNG image)")},
        {"short bytes", Variant::fromBytes(QByteArray("\x05\x00", 2)),
         QStringLiteral("(2 bytes: 05 00)")},
        {"other bytes", Variant::fromBytes(QByteArray(40, 'x')),
         QStringLiteral("(40 bytes: 78 78 78 78 78 78 78 78\u2026)")},
        {"Null", vb::Null, QString()},
    };
    for (const auto &c : cases) {
        control->LetValue(c.value);
        EXPECT_EQ(control->Text(), c.text) << c.what;
        // The text is for display only; the value keeps all its bytes, whatever the field shows.
        EXPECT_EQ(control->Value(), c.value) << c.what;
    }
    QLineEdit *line = control->findChild<QLineEdit *>();
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->isReadOnly());
    ASSERT_TRUE(control->dropButton());
    EXPECT_TRUE(control->dropButton()->isVisible());
}

TEST_F(OleFieldTest, ButtonOpensTheEditorAndAChangedObjectComesBack) {
    auto control = sited();
    control->LetValue(storedPng());
    QTest::mouseClick(control->dropButton(), Qt::LeftButton);
    frmOLE *editor = control->oleEditor();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("PNG image"));
    EXPECT_EQ(editor->HostName(), QStringLiteral("Picture"));
    EXPECT_EQ(editor->Value(), control->Value());

    writeFile(path("new.txt"), "a new object");
    editor->LoadFromFile(path("new.txt"));
    EXPECT_EQ(editor->windowTitle(), editor->TypeName() + QStringLiteral(" *"));
    // Kept for the comparison after closing, when the editor no longer exists. It still fits after
    // Undo() because the same file is loaded again.
    const Variant handed = editor->Value();
    // Undo reloads the field's object and keeps the changed mark.
    editor->Undo();
    // Undo can fall back on the field because the field still holds the old object: a change is
    // handed over when the editor closes, not when it is made.
    EXPECT_EQ(editor->Value(), storedPng());
    EXPECT_TRUE(editor->Changed());
    editor->LoadFromFile(path("new.txt"));
    const QString typeName = editor->TypeName(); // the editor goes when it closes

    QTest::mouseClick(control->dropButton(), Qt::LeftButton); // a second click closes
    QCoreApplication::processEvents();
    EXPECT_FALSE(control->oleEditor());
    EXPECT_EQ(control->Value(), handed);
    EXPECT_EQ(control->Text(), QLatin1Char('(') + typeName + QLatin1Char(')'));
}

TEST_F(OleFieldTest, KeysOpenAndCloseTheEditorWithoutChanges) {
    auto control = sited();
    control->LetValue(storedPng());
    QLineEdit *line = control->findChild<QLineEdit *>();
    ASSERT_TRUE(line);
    const struct {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } opening[] = {{"F4", Qt::Key_F4, Qt::NoModifier}, {"Alt+Down", Qt::Key_Down, Qt::AltModifier}};
    // Each opening key is tried with each closing key, four rounds in all. An unchanged object
    // leaves the field's value as it was, whichever key closes the editor.
    const Qt::Key closing[] = {Qt::Key_Escape, Qt::Key_F4};
    for (const auto &c : opening) {
        for (Qt::Key close : closing) {
            line->setFocus();
            QTest::keyClick(line, c.key, c.modifiers);
            // The editor is destroyed after closing, and a QPointer then turns null instead of
            // dangling.
            QPointer<frmOLE> editor = control->oleEditor();
            ASSERT_TRUE(editor) << c.what;
            QTest::keyClick(editor, close);
            QCoreApplication::processEvents();
            EXPECT_FALSE(control->oleEditor()) << c.what;
            EXPECT_EQ(control->Value(), storedPng()) << c.what;
        }
    }
    // Delete empties the field.
    line->setFocus();
    // The line is read-only for typing, but Delete still acts on the field and leaves Null.
    QTest::keyClick(line, Qt::Key_Delete);
    EXPECT_TRUE(control->Value().isNull());
}

TEST_F(OleFieldTest, LosingActivationClosesTheEditorAndHandsTheChangeBack) {
    auto control = sited();
    control->LetValue(storedPng());
    QTest::mouseClick(control->dropButton(), Qt::LeftButton);
    QPointer<frmOLE> editor = control->oleEditor();
    ASSERT_TRUE(editor);
    // The editor has to be active first, since otherwise activating the window below would take
    // nothing away from it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    writeFile(path("new.bin"), "replacement");
    editor->LoadFromFile(path("new.bin"));
    // Must be read now, because activating the other window closes the editor.
    const Variant handed = editor->Value();

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QCoreApplication::processEvents();
    EXPECT_FALSE(control->oleEditor());
    EXPECT_EQ(control->Value(), handed);
}

TEST_F(OleFieldTest, OpensAboveAFieldAtTheBottomOfTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    auto control = sited(8000);
    const struct {
        const char *what;
        // The field begins 30 pixels down in the window and is 18 high, so a window placed 60
        // pixels above the screen's lower edge leaves at most 12 pixels below the field, too few
        // for the editor.
        int windowTop;
        bool above;
    } cases[] = {{"room below", 0, false}, {"at the bottom", screen.height() - 60, true}};
    for (const auto &c : cases) {
        window.move(0, c.windowTop);
        QCoreApplication::processEvents();
        QTest::mouseClick(control->dropButton(), Qt::LeftButton);
        frmOLE *editor = control->oleEditor();
        ASSERT_TRUE(editor) << c.what;
        const QPoint corner = control->mapToGlobal(QPoint(0, 0));
        const QRect placed = editor->frameGeometry();
        // QRect::bottom() and right() name the last pixel inside the rectangle, hence the 1 in
        // these checks: the editor touches the field without a gap or overlap, and the right edges
        // line up.
        if (c.above)
            EXPECT_EQ(placed.bottom() + 1, corner.y()) << c.what;
        else
            EXPECT_EQ(placed.top(), corner.y() + control->height()) << c.what;
        EXPECT_EQ(placed.right(), corner.x() + control->width() - 1) << c.what;
        // Closed before the next case, where a click on the button would otherwise close this
        // editor instead of opening a new one.
        editor->close();
        QCoreApplication::processEvents();
    }
}

} // namespace
