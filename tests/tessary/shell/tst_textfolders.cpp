// Folders of text files as a user meets them: a row typed into a file's
// table window with the keyboard, the file compared byte for byte with what
// its layout says, and the folder closed and opened again; a folder holding
// a file it cannot read; what the window says when a file refuses a value
// or an edit; a large file read while the window opens, with its progress,
// and Escape.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"
#include "tests/tessary/shell/mainwindowuser.h"

#include "platform/ado/textsession.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/forms/treeview.h"
#include "tests/support/filebytes.h"
#include "tests/support/messageboxseen.h"
#include "tests/support/shownitem.h"
#include "tests/support/tessaryfixture.h"

#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>

#include <atomic>

#include <gtest/gtest.h>

namespace {

using testsupport::chooseMenu;
using testsupport::MessageBoxSeen;
using testsupport::readMessageBox;

class TextFolderWindows : public ::testing::Test {
protected:
    void SetUp() override {
        folder = program.path(QStringLiteral("texts"));
        ASSERT_TRUE(QDir().mkpath(folder));
        window = program.start(QString());
        ASSERT_NE(window, nullptr);
        window->resize(1024, 700);
        tree = window->treeView();
        user.setFailureHandler([](const QString &why) { ADD_FAILURE() << why.toStdString(); });
    }
    void TearDown() override { EXPECT_EQ(user.remaining(), 0u) << "questions never asked"; }

    QString file(const QString &name) const { return folder + u'/' + name; }
    void write(const QString &name, const QByteArray &bytes) {
        ASSERT_TRUE(testsupport::writeFileBytes(file(name), bytes));
    }
    QByteArray read(const QString &name) const { return testsupport::fileBytes(file(name)); }

    testsupport::ShownItem root() const { return testsupport::ShownItem::topLevel(tree, 0); }
    QStringList branches() const {
        QStringList texts;
        for (int i = 0; i < root().childCount(); ++i)
            texts << root().child(i).text(0);
        return texts;
    }
    // The folder opened writable, as File > Open does for a folder of a
    // recent-files entry.
    void openFolder() {
        window->OpenJet(folder + u'/', 0, false, QStringLiteral("Text"));
        ASSERT_EQ(branches().size(), 1);
    }
    void closeFolder() {
        const testsupport::ShownItem connection = root().child(0);
        tree->scrollTo(connection.index());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, connection.rect().center());
        chooseMenu(window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFClose")});
        ASSERT_TRUE(branches().isEmpty());
    }
    // The table's window, opened from its node as Table > Open does.
    // Clicks a data cell of the window's grid (row 1 the first record).
    void clickCell(tessary::frmTab *w, int row, int col) {
        w->activateWindow();
        (void)QTest::qWaitForWindowActive(w->window());
        forms::FlexGrid *grid = tablewindowtest::gridOf(w);
        ASSERT_TRUE(grid);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellRect(row, col).center());
        QApplication::processEvents();
    }
    // Keys typed where the focus is (the grid's, when no editor has it).
    void typeKeys(tessary::frmTab *w, const QString &text) {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClicks(focus ? focus : tablewindowtest::gridOf(w)->viewport(), text);
        QApplication::processEvents();
    }
    // A click on the window's New button and on the first cell of the new
    // line, then the values typed with Tab between them.
    void typeNewRecord(tessary::frmTab *w, const QStringList &values) {
        w->activateWindow();
        (void)QTest::qWaitForWindowActive(w->window());
        forms::FlexGrid *grid = tablewindowtest::gridOf(w);
        ASSERT_TRUE(grid);
        QWidget *add = tablewindowtest::toolButtonOf(w, QStringLiteral("New"));
        ASSERT_TRUE(add && add->isEnabled());
        QTest::mouseClick(add, Qt::LeftButton);
        QApplication::processEvents();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->cellRect(grid->Row(), grid->FixedCols()).center());
        QApplication::processEvents();
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (i > 0)
                press(Qt::Key_Tab);
            typeKeys(w, values[i]);
        }
    }
    void press(Qt::Key key) {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : static_cast<QWidget *>(window), key);
        QApplication::processEvents();
        // A key that leaves an edited record moves once it is saved.
        testsupport::untilTablesSaved();
    }
    // The toolbar's Form button, clicked: the window shows one record in
    // boxes.
    void showForm(tessary::frmTab *w) {
        QWidget *form = tablewindowtest::toolButtonOf(w, QStringLiteral("Form"));
        ASSERT_TRUE(form && form->isVisible());
        QTest::mouseClick(form, Qt::LeftButton, {}, form->rect().center());
        QApplication::processEvents();
        ASSERT_FALSE(tablewindowtest::gridOf(w)->isVisible());
    }
    void clickTool(tessary::frmTab *w, const QString &key) {
        QWidget *button = tablewindowtest::toolButtonOf(w, key);
        ASSERT_TRUE(button && button->isEnabled()) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QApplication::processEvents();
        testsupport::untilTablesSaved();
    }
    static QList<QLineEdit *> formBoxes(tessary::frmTab *w) {
        return tablewindowtest::formBoxes(w);
    }
    // Whether each box of the form view takes typing, and looks it: the
    // background of an open box, not the grey of a locked one.
    static QList<bool> formOpen(tessary::frmTab *w) {
        QList<bool> open;
        const QColor base = QApplication::palette().color(QPalette::Base);
        for (const QLineEdit *box : formBoxes(w))
            open << (!box->isReadOnly() && box->palette().color(QPalette::Base) == base);
        return open;
    }
    static QStringList formTexts(tessary::frmTab *w) {
        QStringList texts;
        for (const QLineEdit *box : formBoxes(w))
            texts << box->text();
        return texts;
    }
    // A click into the form's box at that place, and the text typed there.
    void typeIntoBox(tessary::frmTab *w, int index, const QString &text) {
        w->activateWindow();
        (void)QTest::qWaitForWindowActive(w->window());
        const QList<QLineEdit *> boxes = formBoxes(w);
        ASSERT_LT(index, boxes.size());
        QTest::mouseClick(boxes[index], Qt::LeftButton);
        QApplication::processEvents();
        typeKeys(w, text);
    }
    // The line of the window's cell editor, shown.
    static QLineEdit *editorLine(tessary::frmTab *w) {
        QWidget *editor = w->findChild<QWidget *>(QStringLiteral("txtEdi"));
        QLineEdit *line = editor ? editor->findChild<QLineEdit *>() : nullptr;
        return line && line->isVisible() ? line : nullptr;
    }

    tessary::frmTab *openTable(const QString &table) {
        const forms::NodePtr connection = tree->Nodes().find(tessary::RootKey)->Child();
        const QString key =
            tablewindowtest::keyOf({connection->Key(), QStringLiteral("Tables"), table});
        if (!tree->Nodes().find(key)) {
            tessary::gTree()->SelectNode(vb::Variant(connection));
            QTest::keyClick(tree, Qt::Key_Right);
            const QString tables =
                tablewindowtest::keyOf({connection->Key(), QStringLiteral("Tables")});
            tessary::gTree()->SelectNode(vb::Variant(tables));
            QTest::keyClick(tree, Qt::Key_Right);
        }
        const forms::NodePtr node = tree->Nodes().find(key);
        EXPECT_TRUE(node) << "no node for " << table.toStdString();
        if (!node)
            return nullptr;
        tessary::gTree()->SelectNode(vb::Variant(node));
        tessary::gTree()->OpenTbl();
        tessary::frmTab *w = tessary::FindTabForm(node);
        tablewindowtest::MainWindowUser::settle(w);
        return w;
    }

    testsupport::TessaryFixture program;
    forms::ScriptedAnswerer user;
    tessary::MDIForm1 *window = nullptr;
    forms::TreeView *tree = nullptr;
    QString folder;
};

// Each kind of file takes a record typed on its window's new line: the
// values typed cell by cell with Tab between them, Down saves the record.
struct TypedCase {
    const char *what = "";
    const char *file = "";
    QByteArray before{};
    QByteArray schemaIni{}; // the whole Schema.ini, empty for none
    QStringList typed{};
    QByteArray after{};
    QStringList captions{};
    QList<QStringList> rows{}; // as the window shows them afterwards
};

void PrintTo(const TypedCase &c, std::ostream *os) {
    *os << c.what;
}

class TypedRows : public TextFolderWindows, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedRows, ARowTypedIntoTheWindowIsOneLineOfTheFile) {
    const TypedCase &c = GetParam();
    const QString name = QString::fromLatin1(c.file);
    const QString table = QString(name).replace(u'.', u'#');
    write(name, c.before);
    if (!c.schemaIni.isEmpty()) {
        write(QStringLiteral("Schema.ini"), c.schemaIni);
    }
    openFolder();
    tessary::frmTab *w = openTable(table);
    ASSERT_TRUE(w);
    EXPECT_EQ(tablewindowtest::shownBy(w).captions, c.captions);
    forms::FlexGrid *grid = tablewindowtest::gridOf(w);
    ASSERT_TRUE(grid);

    QWidget *add = tablewindowtest::toolButtonOf(w, QStringLiteral("New"));
    ASSERT_TRUE(add && add->isEnabled()) << "the New button is offered";
    QTest::mouseClick(add, Qt::LeftButton);
    QApplication::processEvents();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->cellRect(grid->Row(), grid->FixedCols()).center());
    QApplication::processEvents();
    for (qsizetype i = 0; i < c.typed.size(); ++i) {
        if (i > 0)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), c.typed[i]);
        QApplication::processEvents();
    }
    // Tab never saved a half record on the way.
    EXPECT_EQ(read(name), c.before);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(read(name), c.after);
    EXPECT_EQ(tablewindowtest::shownBy(w).rows, c.rows);
    EXPECT_TRUE(w->grab().save(
        QStringLiteral(TESSARY_GRAB_FOLDER "/textfolder-typed-%1.png").arg(QLatin1String(c.what))));

    closeFolder();
    openFolder();
    w = openTable(table);
    ASSERT_TRUE(w);
    const tablewindowtest::Shown again = tablewindowtest::shownBy(w);
    EXPECT_EQ(again.captions, c.captions);
    EXPECT_EQ(again.rows, c.rows);
    if (!c.schemaIni.isEmpty()) {
        EXPECT_EQ(read(QStringLiteral("Schema.ini")), c.schemaIni);
    } else {
        EXPECT_FALSE(QFile::exists(file(QStringLiteral("Schema.ini"))));
    }
}

// Each kind of file, as a user types a record into it.
const std::vector<TypedCase> &typedCases() {
    static const std::vector<TypedCase> cases{
        TypedCase{.what = "CsvWithHeader",
                  .file = "people.csv",
                  .before = "Id,Name,Score\r\n1,Ann,1.5\r\n",
                  .typed = {"2", "Weber, \"Jo\"", "2.25"},
                  .after = "Id,Name,Score\r\n1,Ann,1.5\r\n2,\"Weber, \"\"Jo\"\"\",2.25\r\n",
                  .captions = {"Id", "Name", "Score"},
                  .rows = {{"1", "Ann", "1.5"}, {"2", "Weber, \"Jo\"", "2.25"}}},
        TypedCase{.what = "TabsWithoutASection",
                  .file = "cities.txt",
                  .before = "City\tPop\tArea\nZurich\t402762\t87.88\n",
                  .typed = {"Bern", "134000", "51.62"},
                  .after = "City\tPop\tArea\nZurich\t402762\t87.88\nBern\t134000\t51.62\n",
                  .captions = {"City", "Pop", "Area"},
                  .rows = {{"Zurich", "402762", "87.88"}, {"Bern", "134000", "51.62"}}},
        TypedCase{.what = "TabsWithASection",
                  .file = "pets.txt",
                  .before = "1\tCat\n",
                  .schemaIni = "[pets.txt]\nFormat=TabDelimited\nColNameHeader=False\n"
                               "Col1=No Long\nCol2=\"Kind of pet\" Text\n",
                  .typed = {"2", "Dog, small"},
                  .after = "1\tCat\n2\tDog, small\n",
                  .captions = {"No", "Kind of pet"},
                  .rows = {{"1", "Cat"}, {"2", "Dog, small"}}},
        TypedCase{.what = "DatDelimited",
                  .file = "prices.dat",
                  .before = "Tea;2,5\n",
                  .schemaIni = "[prices.dat]\nFormat=Delimited(;)\nColNameHeader=False\n"
                               "DecimalSymbol=,\nCol1=Name Text\nCol2=Price Double\n",
                  .typed = {"Mate; green", "4.75"},
                  .after = "Tea;2,5\n\"Mate; green\";4,75\n",
                  .captions = {"Name", "Price"},
                  .rows = {{"Tea", "2.5"}, {"Mate; green", "4.75"}}},
        TypedCase{.what = "FixedWidth",
                  .file = "stock.dat",
                  .before = "0001Apples    \n",
                  .schemaIni = "[stock.dat]\nFormat=FixedLength\nColNameHeader=False\n"
                               "Col1=Id Long Width 4\nCol2=Name Text Width 10\n",
                  .typed = {"2", "Olives"},
                  .after = "0001Apples    \n0002Olives    \n",
                  .captions = {"Id", "Name"},
                  .rows = {{"1", "Apples"}, {"2", "Olives"}}}};
    return cases;
}

INSTANTIATE_TEST_SUITE_P(TextFolderWindows, TypedRows, ::testing::ValuesIn(typedCases()),
                         [](const auto &info) { return std::string(info.param.what); });

// A file the engine cannot hold (a name kept for the engine's own tables)
// and a section whose column cannot be read: the folder opens with its
// other files, and the user reads which files were left out.
TEST_F(TextFolderWindows, AFolderWithFilesItCannotReadOpensAndNamesThem) {
    write(QStringLiteral("good.csv"), "Id,Name\n1,Ann\n");
    write(QStringLiteral("sqlite_sequence.txt"), "name,seq\nnoblob,3\n");
    write(QStringLiteral("bad.txt"), "1\n");
    write(QStringLiteral("Schema.ini"), "[bad.txt]\nCol1=Id Long Width\n");
    const QByteArray ini = read(QStringLiteral("Schema.ini"));
    MessageBoxSeen told;
    user.answerMessage(forms::vbOK, readMessageBox(told));
    openFolder();
    EXPECT_TRUE(told.text.contains(file(QStringLiteral("sqlite_sequence.txt"))))
        << told.text.toStdString();
    EXPECT_TRUE(told.text.contains(file(QStringLiteral("bad.txt"))) ||
                told.text.contains(QStringLiteral("[bad.txt]")))
        << told.text.toStdString();
    EXPECT_FALSE(told.text.contains(QStringLiteral("good.csv")));
    EXPECT_EQ(told.icon, QMessageBox::Warning);
    tessary::frmTab *w = openTable(QStringLiteral("good#csv"));
    ASSERT_TRUE(w);
    EXPECT_EQ(tablewindowtest::shownBy(w).rows, (QList<QStringList>{{"1", "Ann"}}));
    // File > Refresh keeps the folder and its table.
    tessary::gTree()->SelectNode(vb::Variant(tree->Nodes().find(tessary::RootKey)->Child()));
    chooseMenu(window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFRefresh")});
    EXPECT_EQ(branches().size(), 1);
    EXPECT_TRUE(openTable(QStringLiteral("good#csv")));
    EXPECT_EQ(read(QStringLiteral("Schema.ini")), ini);
    EXPECT_EQ(read(QStringLiteral("sqlite_sequence.txt")), QByteArray("name,seq\nnoblob,3\n"));
}

// Typing into a record the file already holds: the rows of a text file
// are never changed in place, and the window says so at the first key
// instead of ignoring it. The file and the grid stay as they were.
TEST_F(TextFolderWindows, TypingIntoARecordOfTheFileSaysItCannotBeChanged) {
    const QByteArray before = "City\tPop\tArea\nZurich\t402762\t87.88\n";
    write(QStringLiteral("cities.txt"), before);
    openFolder();
    tessary::frmTab *w = openTable(QStringLiteral("cities#txt"));
    ASSERT_TRUE(w);
    const tablewindowtest::Shown shown = tablewindowtest::shownBy(w);
    MessageBoxSeen told;
    user.answerMessage(forms::vbOK, readMessageBox(told));
    clickCell(w, 1, 1);
    typeKeys(w, QStringLiteral("Bern"));
    press(Qt::Key_Down);
    EXPECT_EQ(told.text, QStringLiteral("The records of this table cannot be changed; new records "
                                        "can be added at its end."));
    EXPECT_EQ(told.icon, QMessageBox::Warning);
    EXPECT_EQ(read(QStringLiteral("cities.txt")), before);
    EXPECT_EQ(tablewindowtest::shownBy(w).rows, shown.rows);
    // A new record is taken as ever.
    typeNewRecord(w, {QStringLiteral("Bern"), QStringLiteral("134000"), QStringLiteral("51.62")});
    press(Qt::Key_Down);
    EXPECT_EQ(read(QStringLiteral("cities.txt")), before + "Bern\t134000\t51.62\n");
}

// The form view takes a record added there as the grid's new line does:
// the boxes of the new record take what is typed, box by box with Tab, and
// moving off the record makes it one line of the file.
class FormTypedRows : public TextFolderWindows, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(FormTypedRows, ARecordTypedIntoTheFormViewIsOneLineOfTheFile) {
    const TypedCase &c = GetParam();
    const QString name = QString::fromLatin1(c.file);
    write(name, c.before);
    if (!c.schemaIni.isEmpty())
        write(QStringLiteral("Schema.ini"), c.schemaIni);
    openFolder();
    tessary::frmTab *w = openTable(QString(name).replace(u'.', u'#'));
    ASSERT_TRUE(w);
    showForm(w);
    EXPECT_EQ(formTexts(w), c.rows.first());
    EXPECT_EQ(formOpen(w), QList<bool>(c.captions.size(), false));
    clickTool(w, QStringLiteral("New"));
    ASSERT_EQ(formTexts(w), QStringList(c.captions.size(), QString()));
    EXPECT_EQ(formOpen(w), QList<bool>(c.captions.size(), true));
    typeIntoBox(w, 0, c.typed.first());
    for (qsizetype i = 1; i < c.typed.size(); ++i) {
        press(Qt::Key_Tab);
        typeKeys(w, c.typed[i]);
    }
    EXPECT_EQ(formTexts(w), c.typed);
    EXPECT_EQ(read(name), c.before) << "Tab never saves a half record";
    EXPECT_TRUE(w->grab().save(
        QStringLiteral(TESSARY_GRAB_FOLDER "/textfolder-form-%1.png").arg(QLatin1String(c.what))));
    // Page Up leaves the record for the one before it, saving it.
    press(Qt::Key_PageUp);
    EXPECT_EQ(read(name), c.after);
    EXPECT_EQ(formTexts(w), c.rows[c.rows.size() - 2]);
    EXPECT_EQ(formOpen(w), QList<bool>(c.captions.size(), false));
    press(Qt::Key_PageDown);
    EXPECT_EQ(formTexts(w), c.rows.last());
    EXPECT_EQ(formOpen(w), QList<bool>(c.captions.size(), false));
    EXPECT_EQ(tablewindowtest::shownBy(w).rows, c.rows);
    EXPECT_EQ(read(name), c.after);
}

INSTANTIATE_TEST_SUITE_P(TextFolderWindows, FormTypedRows, ::testing::ValuesIn(typedCases()),
                         [](const auto &info) { return std::string(info.param.what); });

// In the form view a record the file holds refuses typing as the grid's
// does, with the same words, the record's own and one saved there alike;
// the boxes show what the file holds and the file stays as it was.
TEST_F(TextFolderWindows, TypingIntoARecordOfTheFileInTheFormViewSaysItCannotBeChanged) {
    const QByteArray before = "City\tPop\tArea\nZurich\t402762\t87.88\n";
    const QString said = QStringLiteral("The records of this table cannot be changed; new records "
                                        "can be added at its end.");
    write(QStringLiteral("cities.txt"), before);
    openFolder();
    tessary::frmTab *w = openTable(QStringLiteral("cities#txt"));
    ASSERT_TRUE(w);
    showForm(w);
    const QStringList zurich{"Zurich", "402762", "87.88"};
    ASSERT_EQ(formTexts(w), zurich);
    // Typed into a box of the record shown: said, and the record as it was.
    const auto refused = [&](int box, const QString &typed, const QStringList &shown) {
        MessageBoxSeen told;
        user.answerMessage(forms::vbOK, readMessageBox(told));
        typeIntoBox(w, box, typed);
        EXPECT_EQ(told.text, said);
        EXPECT_EQ(told.icon, QMessageBox::Warning);
        EXPECT_EQ(formTexts(w), shown);
    };
    refused(1, QStringLiteral("9"), zurich);
    EXPECT_TRUE(w->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/textfolder-form-refused.png")));
    clickTool(w, QStringLiteral("New"));
    typeIntoBox(w, 0, QStringLiteral("Bern"));
    press(Qt::Key_PageUp);
    EXPECT_EQ(formTexts(w), zurich);
    EXPECT_EQ(read(QStringLiteral("cities.txt")), before + "Bern\t\t\n");
    press(Qt::Key_PageDown);
    const QStringList bern{"Bern", "", ""};
    ASSERT_EQ(formTexts(w), bern);
    refused(1, QStringLiteral("134000"), bern);
    press(Qt::Key_PageUp);
    EXPECT_EQ(read(QStringLiteral("cities.txt")), before + "Bern\t\t\n");
}

// A value a fixed-width file's column cannot hold is refused as it is
// typed, with the reason (an Integer's 16-bit range, a text longer than the
// column's width); the typed text stays to be corrected, nothing reaches
// the file, and the corrected record is one line, its number right-aligned
// as the file's own lines have theirs.
struct RefusedCase {
    const char *what = "";
    QStringList typed{};
    const char *said = "";
    const char *kept = "";      // what the editor still shows
    const char *corrected = ""; // typed over it
    QByteArray line{};
};

void PrintTo(const RefusedCase &c, std::ostream *os) {
    *os << c.what;
}

class RefusedValues : public TextFolderWindows,
                      public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedValues, AreSaidWithTheReasonAndKeptToBeCorrected) {
    const RefusedCase &c = GetParam();
    const QByteArray before = "   1Figs           5\n";
    write(QStringLiteral("stock.dat"), before);
    write(QStringLiteral("Schema.ini"), "[stock.dat]\nFormat=FixedLength\nColNameHeader=False\n"
                                        "Col1=Id Long Width 4\nCol2=Name Text Width 10\n"
                                        "Col3=Qty Integer Width 6\n");
    openFolder();
    tessary::frmTab *w = openTable(QStringLiteral("stock#dat"));
    ASSERT_TRUE(w);
    MessageBoxSeen told;
    user.answerMessage(forms::vbOK, readMessageBox(told));
    typeNewRecord(w, c.typed);
    press(Qt::Key_Down);
    EXPECT_EQ(told.text, QLatin1String(c.said));
    EXPECT_EQ(told.icon, QMessageBox::Warning);
    QLineEdit *line = editorLine(w);
    ASSERT_TRUE(line) << "the editor went with the refused text";
    EXPECT_EQ(line->text(), QLatin1String(c.kept));
    EXPECT_TRUE(w->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/textfolder-refused-%1.png")
                                   .arg(QLatin1String(c.what))));
    EXPECT_EQ(read(QStringLiteral("stock.dat")), before);
    w->activateWindow();
    (void)QTest::qWaitForWindowActive(w->window());
    QTest::mouseClick(line, Qt::LeftButton);
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(line, QLatin1String(c.corrected));
    press(Qt::Key_Down);
    EXPECT_EQ(read(QStringLiteral("stock.dat")), before + c.line);
    EXPECT_EQ(user.remaining(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    TextFolderWindows, RefusedValues,
    ::testing::Values(
        RefusedCase{.what = "IntegerPastItsRange",
                    .typed = {"2", "Olives", "40000"},
                    .said = "Qty: 40000 is outside the numbers this field holds, -32768 to 32767.",
                    .kept = "40000",
                    .corrected = "32767",
                    .line = "   2Olives     32767\n"},
        RefusedCase{.what = "TextWiderThanItsColumn",
                    .typed = {"3", "Much too long"},
                    .said = "Name: the text is longer than the 10 characters the field takes.",
                    .kept = "Much too long",
                    .corrected = "Dates",
                    .line = "   3Dates           \n"}),
    [](const auto &info) { return std::string(info.param.what); });

// A file too large to be read with its folder is read when its window
// opens, off the window's thread: the status bar tells how far the reading
// is, Escape stops it and the window goes, the file stays as it was, and
// the table opened again shows every record.
TEST_F(TextFolderWindows, ALargeFileIsReadWithProgressAndEscapeStopsIt) {
    const ado::text::TextSession::Limits saved = ado::text::TextSession::limits();
    ado::text::TextSession::limits().readWithFolderBytes = 1000;
    ado::text::TextSession::limits().pieceBytes = 4096;
    QByteArray bytes = "Id,Name\n";
    for (int i = 1; i <= 3000; ++i)
        bytes += QByteArray::number(i) + ",Name " + QByteArray::number(i) + "\n";
    write(QStringLiteral("big.csv"), bytes);
    openFolder();
    // The reading waits at its second piece until the user has pressed
    // Escape, so that the test sees it under way.
    std::atomic<int> pieces{0};
    std::atomic<bool> escaped{false};
    const auto shown = ado::text::TextSession::setReadProgress({});
    ado::text::TextSession::setReadProgress(
        [&, shown](const QString &path, qint64 done, qint64 size) {
            shown(path, done, size);
            if (++pieces == 2 && !QTest::qWaitFor([&] { return escaped.load(); }, 30000))
                ADD_FAILURE() << "Escape never pressed while the file was read";
        });
    QString status;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (escaped)
            return;
        status = window->statusBar()->currentMessage();
        if (!status.startsWith(QStringLiteral("Reading big.csv: ")))
            return;
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : static_cast<QWidget *>(window), Qt::Key_Escape);
        escaped = true;
    });
    watch.start();
    tessary::frmTab *w = openTable(QStringLiteral("big#csv"));
    watch.stop();
    ado::text::TextSession::setReadProgress(shown);
    EXPECT_TRUE(escaped) << "never read while the window waited";
    EXPECT_TRUE(status.endsWith(u'%')) << status.toStdString();
    EXPECT_FALSE(w && w->isVisible()) << "the cancelled window stays";
    EXPECT_EQ(read(QStringLiteral("big.csv")), bytes);
    w = openTable(QStringLiteral("big#csv"));
    ASSERT_TRUE(w);
    tablewindowtest::MainWindowUser::settle(w);
    EXPECT_EQ(tablewindowtest::shownBy(w).captions, (QStringList{"Id", "Name"}));
    ado::RecordsetPtr rs =
        com::callByName(w->dvw1(), u"Recordset", com::InvokePropertyGet).objectAs<ado::Recordset>();
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->RecordCount(), 3000);
    ado::text::TextSession::limits() = saved;
}

} // namespace
