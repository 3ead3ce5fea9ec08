// The layout editor of text-file tables, as a user meets it: Table >
// Schema.ini on a table of a folder of CSV files made by the test, the
// boxes, lists, grid cells and buttons of the window, and what the text
// provider of the data layer reads from the folder afterwards.
#include "tessary/designer/grd/grd.h"
#include "tessary/designer/schemaini/frmschemaini.h"
#include "tessary/model/general/viewmodes.h"
#include "tessary/model/tablewindow/frmtab.h"
#include "tessary/model/tree/ctree.h"
#include "tests/support/messageboxseen.h"
#include "tests/tessary/designer/grdfixture.h"
#include "tests/tessary/model/tablewindow/tablewindowuser.h"
#include "tests/tessary/shell/mainwindowuser.h"

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/sys/filewriter.h"
#include "platform/vb/conversions.h"
#include "tests/support/filebytes.h"
#include "tests/support/smalldisk.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <optional>

namespace {

using testsupport::chooseMenu;
using testsupport::MessageBoxSeen;

const QByteArray orders = "1;Tea;2024-01-05;12\r\n2;Coffee;2024-02-11;7\r\n";

class SchemaIniEditor : public ::testing::Test {
protected:
    void SetUp() override {
        // Each run of the program starts with professional mode off; the
        // tests after these find the mode as it was.
        professional = tessary::Global::IsProfessionalMode();
        folder = program.path(QStringLiteral("texts"));
        ASSERT_TRUE(QDir().mkpath(folder));
        window = program.start(QString());
        ASSERT_NE(window, nullptr);
        window->resize(1024, 700);
        answers.setFailureHandler([](const QString &why) { ADD_FAILURE() << why.toStdString(); });
    }
    void TearDown() override {
        EXPECT_EQ(answers.remaining(), 0u);
        program.window.reset();
        tessary::Global::SetProfessionalMode(professional);
    }

    QString file(const QString &name) const { return folder + u'/' + name; }
    void write(const QString &name, const QByteArray &bytes) {
        ASSERT_TRUE(testsupport::writeFileBytes(file(name), bytes));
    }
    QByteArray read(const QString &name) const { return testsupport::fileBytes(file(name)); }

    // File > Open on a file of the folder (writable), which selects its
    // table in the tree; then Table > Schema.ini.
    void openTable(const QString &name) {
        answers.answerFile(file(name), 0, false);
        chooseMenu(window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFOpen")});
        ASSERT_TRUE(tessary::gTree());
        ASSERT_FALSE(tessary::gTree()->ActiveTable().isNothing()) << "no table selected";
        // Its window reads the file as a job: what the test writes next is
        // a change made while the table is open, never before it was read.
        tessary::frmTab *w = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                w = tessary::FindTabForm(tessary::gTree()->ActiveTable().Node);
                return w != nullptr;
            },
            60000));
        tablewindowtest::MainWindowUser::settle(w);
    }
    void openEditor() {
        chooseMenu(window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTSchemaIni")});
        QApplication::processEvents();
        editor = shownEditor();
        ASSERT_TRUE(editor) << "the editor was not shown";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.data()));
    }
    // The class has no meta-object of its own: found by its name.
    tessary::frmSchemaIni *shownEditor() const {
        return dynamic_cast<tessary::frmSchemaIni *>(
            window->findChild<QWidget *>(QStringLiteral("frmSchemaIni")));
    }
    void edit(const QString &name) {
        openTable(name);
        openEditor();
    }

    // ---- What the user sees and does in the editor ----
    QWidget *child(const QString &name) const {
        QWidget *w = editor->findChild<QWidget *>(name);
        EXPECT_TRUE(w) << name.toStdString();
        return w;
    }
    QComboBox *comboOf(const QString &box) const { return testsupport::visibleList(child(box)); }
    QLineEdit *lineOf(const QString &box) const {
        QWidget *w = child(box);
        for (QLineEdit *e : w->findChildren<QLineEdit *>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
    // The text a box shows: its list's choice, or its text.
    QString shown(const QString &box) const {
        if (QComboBox *c = comboOf(box))
            return c->currentText();
        QLineEdit *e = lineOf(box);
        return e ? e->text() : QString();
    }
    void press(const char *name) {
        auto *b = editor->findChild<QPushButton *>(QLatin1String(name));
        ASSERT_TRUE(b && b->isVisible() && b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
        QApplication::processEvents();
    }
    void chooseIn(const QString &box, const QString &entry) {
        testsupport::chooseFromList(comboOf(box), entry);
    }
    void typeIn(const QString &box, const QString &text) {
        QLineEdit *e = lineOf(box);
        ASSERT_TRUE(e) << box.toStdString();
        QTest::mouseClick(e, Qt::LeftButton);
        e->selectAll();
        QTest::keyClicks(e, text);
    }

    tessary::grd &grid() const { return *editor->grd1(); }
    void clickCell(int row, int col) {
        testsupport::clickGridCell(editor.data(), grid(), row, col);
    }
    void typeIntoCell(int row, int col, const QString &text) {
        clickCell(row, col);
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && grid().txtEdi()->isAncestorOf(focus))
            << "no editor on the cell: the focus is on "
            << (focus
                    ? std::string(focus->metaObject()->className()) + " " +
                          focus->objectName().toStdString() + " in " +
                          (focus->parentWidget() ? focus->parentWidget()->objectName().toStdString()
                                                 : "")
                    : std::string("nothing"));
        if (auto *line = qobject_cast<QLineEdit *>(focus))
            line->selectAll();
        QTest::keyClicks(focus, text);
    }
    void chooseInCell(int row, int col, const QString &entry) {
        clickCell(row, col);
        testsupport::chooseFromList(testsupport::visibleList(grid().txtEdi()), entry);
    }
    // What the open cell editor shows: its list's choice, or its text.
    QString shownInEditor() const {
        if (QComboBox *c = testsupport::visibleList(grid().txtEdi()))
            return c->currentText();
        for (QLineEdit *e : grid().txtEdi()->findChildren<QLineEdit *>())
            if (e->isVisible())
                return e->text();
        return {};
    }
    // The grid as the user reads it: one "name|type|width" per row.
    QStringList gridRows() const {
        QStringList rows;
        for (int r = 1; r <= grid().Rows(); ++r)
            rows << grid().Text(r, 1) + u'|' + grid().Text(r, 2) + u'|' + grid().Text(r, 3);
        return rows;
    }

    void grab(const char *name) {
        const QString png = QStringLiteral(TESSARY_GRAB_FOLDER "/schemaini_%1.png").arg(name);
        EXPECT_TRUE(window->grab().save(png));
    }

    // ---- What the data layer reads from the folder ----
    ado::RecordsetPtr query(const QString &table) {
        auto c = std::make_shared<ado::Connection>();
        c->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1/\";Extended Properties=Text")
                    .arg(folder));
        auto rs = ado::Recordset::create();
        rs->Open(QStringLiteral("SELECT * FROM [%1]").arg(table), c, ado::adOpenStatic,
                 ado::adLockReadOnly);
        return rs;
    }
    QStringList fieldNames(const QString &table) {
        QStringList names;
        ado::RecordsetPtr rs = query(table);
        for (int i = 0; i < rs->Fields()->Count(); ++i)
            names << rs->Fields()->Item(i)->Name();
        return names;
    }
    QStringList records(const QString &table) {
        QStringList rows;
        for (ado::RecordsetPtr rs = query(table); !rs->EOF_(); rs->MoveNext()) {
            QStringList fields;
            for (int i = 0; i < rs->Fields()->Count(); ++i) {
                const vb::Variant v = rs->Fields()->Item(i)->Value();
                fields << (v.isNull() ? QStringLiteral("<null>") : vb::CStr(v));
            }
            rows << fields.join(u'|');
        }
        return rows;
    }

    testsupport::TessaryFixture program;
    forms::ScriptedAnswerer answers;
    tessary::MDIForm1 *window = nullptr;
    QString folder;
    QPointer<tessary::frmSchemaIni> editor;
    bool professional = false;
};

TEST_F(SchemaIniEditor, ShowsTheSectionOfTheSelectedTable) {
    write("orders.csv", orders);
    write("Schema.ini", "[other.csv]\r\nFormat=TabDelimited\r\n\r\n"
                        "[orders.csv]\r\n"
                        "Format=Delimited(;)\r\n"
                        "ColNameHeader=False\r\n"
                        "CharacterSet=UTF-8\r\n"
                        "Col1=ID Long\r\n"
                        "Col2=Item Text Width 30\r\n"
                        "Col3=\"Order Date\" Date Width 10\r\n"
                        "Col4=Qty Width 5\r\n");
    edit(QStringLiteral("orders.csv"));
    EXPECT_EQ(editor->windowTitle(), "Schema.ini [orders.csv]");
    EXPECT_EQ(editor->fileName(), file(QStringLiteral("Schema.ini")));
    EXPECT_EQ(shown("txtFormat"), "Custom delimited");
    EXPECT_EQ(shown("txtCustomDelimiter"), ";");
    EXPECT_TRUE(child("txtCustomDelimiter")->isEnabled());
    EXPECT_EQ(shown("txt1(0)"), "data");
    EXPECT_EQ(shown("txt1(1)"), "UTF-8");
    EXPECT_EQ(shown("txt1(2)"), "");
    EXPECT_EQ(gridRows(),
              (QStringList{"ID|Long|", "Item|Text|30", "Order Date|Date|10", "Qty||5"}));
    grab("shown");
}

TEST_F(SchemaIniEditor, SavingWithoutChangesLeavesTheFileByteForByte) {
    write("orders.csv", orders);
    // Odd spacing, a comment, quoted and lower-case values, a gap in the
    // column keys and keys the editor does not show: all stay as they are.
    const QByteArray ini = "; layouts\n[Orders.CSV]\nformat = delimited(;)\n"
                           "ColNameHeader=\"False\"\nMaxScanRows=0\n"
                           "Col1=ID Long\nCol2=Item Text Width 030\nCol4=Gone Text\n"
                           "DecimalSymbol=,\n\n[z.txt]\nCol1=A\n";
    write("Schema.ini", ini);
    const QByteArray data = read("orders.csv");
    edit(QStringLiteral("orders.csv"));
    EXPECT_EQ(gridRows(), (QStringList{"ID|Long|", "Item|Text|30"}));
    EXPECT_EQ(shown("txtFormat"), "Custom delimited");
    EXPECT_EQ(shown("txt1(2)"), ",");
    press("cmdApply");
    EXPECT_EQ(read("Schema.ini"), ini);
    // Entering cells and leaving them unchanged changes nothing either.
    clickCell(1, 1);
    clickCell(2, 3);
    clickCell(1, 2);
    press("cmdOK");
    EXPECT_FALSE(editor) << "OK closes the window";
    EXPECT_EQ(read("Schema.ini"), ini);
    EXPECT_EQ(read("orders.csv"), data);
}

TEST_F(SchemaIniEditor, EditsAreReadBackByTheProviderAndShownByTheTableWindow) {
    write("orders.csv", orders);
    write("Schema.ini", "[orders.csv]\r\nFormat=CSVDelimited\r\nColNameHeader=True\r\n");
    edit(QStringLiteral("orders.csv"));
    EXPECT_EQ(shown("txtFormat"), "CSV delimited");
    EXPECT_FALSE(child("txtCustomDelimiter")->isEnabled());
    EXPECT_TRUE(gridRows().isEmpty());

    chooseIn("txtFormat", "Custom delimited");
    EXPECT_TRUE(child("txtCustomDelimiter")->isEnabled());
    typeIn("txtCustomDelimiter", ";");
    chooseIn("txt1(0)", "data");
    const struct {
        const char *name, *type, *width;
    } columns[] = {
        {"Id", "Long", ""}, {"Item", "Text", "20"}, {"Day", "Date", ""}, {"Qty", "Integer", ""}};
    for (const auto &c : columns) {
        press("cmdAppend");
        const int row = grid().Rows();
        typeIntoCell(row, 1, QString::fromLatin1(c.name));
        chooseInCell(row, 2, QString::fromLatin1(c.type));
        if (*c.width)
            typeIntoCell(row, 3, QString::fromLatin1(c.width));
    }
    clickCell(1, 1);
    EXPECT_EQ(gridRows(), (QStringList{"Id|Long|", "Item|Text|20", "Day|Date|", "Qty|Integer|"}));
    grab("edited");
    press("cmdOK");
    EXPECT_FALSE(editor);

    EXPECT_EQ(read("Schema.ini"), "[orders.csv]\r\nFormat=Delimited(;)\r\nColNameHeader=False\r\n"
                                  "Col1=\"Id\" Long\r\nCol2=\"Item\" Text Width 20\r\n"
                                  "Col3=\"Day\" Date\r\nCol4=\"Qty\" Integer\r\n");
    EXPECT_EQ(fieldNames(QStringLiteral("orders#csv")), (QStringList{"Id", "Item", "Day", "Qty"}));
    EXPECT_EQ(records(QStringLiteral("orders#csv")).size(), 2);
    EXPECT_TRUE(records(QStringLiteral("orders#csv")).first().startsWith("1|Tea|"));
    // The table's window was opened and shows the new layout.
    tessary::frmTab *table = tessary::FindTabForm(tessary::gTree()->ActiveTable().Node);
    ASSERT_TRUE(table);
    tablewindowtest::MainWindowUser::settle(table);
    const tablewindowtest::Shown seen = tablewindowtest::shownBy(table);
    EXPECT_EQ(seen.captions, (QStringList{"Id", "Item", "Day", "Qty"}));
    ASSERT_EQ(seen.rows.size(), 2);
    EXPECT_EQ(seen.rows[0][1], "Tea");
    grab("table");
}

TEST_F(SchemaIniEditor, DeletedRowsTakeTheirKeysAlong) {
    write("orders.csv", "Id,Item,Qty\n1,Tea,12\n");
    write("Schema.ini", "[orders.csv]\nColNameHeader=True\nCol1=Id Long\nCol2=Item Text\n"
                        "Col3=Qty Long\nCol5=Old Text\n");
    edit(QStringLiteral("orders.csv"));
    ASSERT_EQ(gridRows(), (QStringList{"Id|Long|", "Item|Text|", "Qty|Long|"}));
    clickCell(2, 1);
    press("cmdDelete");
    EXPECT_EQ(gridRows(), (QStringList{"Id|Long|", "Qty|Long|"}));
    press("cmdApply");
    // The moved row is written under its new number; nothing is left under
    // 3 (nor behind the gap) to come back as a column.
    EXPECT_EQ(read("Schema.ini"), "[orders.csv]\nColNameHeader=True\nCol1=Id Long\n"
                                  "Col2=\"Qty\" Long\n");
    // The file's third field, without a column now, gets a name of its own.
    EXPECT_EQ(fieldNames(QStringLiteral("orders#csv")), (QStringList{"Id", "Qty", "F3"}));

    // Deleting the last row leaves the layout to the file's header.
    clickCell(2, 1);
    press("cmdDelete");
    clickCell(1, 1);
    press("cmdDelete");
    EXPECT_TRUE(gridRows().isEmpty());
    press("cmdOK");
    EXPECT_EQ(read("Schema.ini"), "[orders.csv]\nColNameHeader=True\n");
    EXPECT_EQ(fieldNames(QStringLiteral("orders#csv")), (QStringList{"Id", "Item", "Qty"}));
}

TEST_F(SchemaIniEditor, AFolderWithoutSchemaIniGetsOneWhenSomethingIsChanged) {
    write("pets.txt", "1\tCat\n2\tDog\n");
    edit(QStringLiteral("pets.txt"));
    EXPECT_EQ(editor->windowTitle(), "Schema.ini [pets.txt]");
    // The format shown is the one the file is read with: its tabs.
    EXPECT_EQ(shown("txtFormat"), "Tab delimited");
    EXPECT_TRUE(gridRows().isEmpty());
    // Nothing changed: no file is made.
    press("cmdApply");
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("Schema.ini"))));

    // The format is written with the first change, though not chosen.
    chooseIn("txt1(0)", "data");
    press("cmdAppend");
    typeIntoCell(1, 1, QStringLiteral("No"));
    chooseInCell(1, 2, QStringLiteral("Long"));
    press("cmdAppend");
    typeIntoCell(2, 1, QStringLiteral("Kind of pet"));
    chooseInCell(2, 2, QStringLiteral("Text"));
    press("cmdOK");
    EXPECT_EQ(read("Schema.ini"), "[pets.txt]\nFormat=TabDelimited\nColNameHeader=False\n"
                                  "Col1=\"No\" Long\nCol2=\"Kind of pet\" Text\n");
    EXPECT_EQ(fieldNames(QStringLiteral("pets#txt")), (QStringList{"No", "Kind of pet"}));
    EXPECT_EQ(records(QStringLiteral("pets#txt")), (QStringList{"1|Cat", "2|Dog"}));
}

// A column is entered cell by cell from the keyboard: Enter ends a cell
// and goes on to the next, as Tab does, and never presses OK; the Type
// cell takes its type by the letters typed.
TEST_F(SchemaIniEditor, AColumnIsEnteredFromTheKeyboardAlone) {
    write("orders.csv", orders);
    const QByteArray ini = "[orders.csv]\nFormat=Delimited(;)\nColNameHeader=False\nCol1=ID Long\n";
    write("Schema.ini", ini);
    edit(QStringLiteral("orders.csv"));
    press("cmdAppend");
    ASSERT_EQ(grid().Rows(), 2);
    clickCell(2, 1);
    const auto typeHere = [](const QString &text) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        if (auto *line = qobject_cast<QLineEdit *>(focus))
            line->selectAll();
        QTest::keyClicks(focus, text);
    };
    const auto enter = [] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
    };
    typeHere(QStringLiteral("Item"));
    enter();
    EXPECT_TRUE(editor && editor->isVisible()) << "Enter in a cell closed the window";
    EXPECT_EQ(read("Schema.ini"), ini) << "Enter in a cell wrote the file";
    EXPECT_EQ(grid().Row(), 2);
    EXPECT_EQ(grid().col(), 2) << "Enter goes on to the type";
    EXPECT_EQ(gridRows().at(1), "Item||");

    // Typed letters choose the type: "T" then "e" is Text; "Lo" is Long,
    // "LongC" LongChar; "Da" is DateTime, the first type so beginning, and
    // "Date" the type of that name. Each time the cell is entered again
    // from the name with Tab, which marks its whole text, so that the
    // letters replace it.
    const struct {
        const char *typed;
        const char *type;
    } types[] = {{"Te", "Text"},
                 {"Lo", "Long"},
                 {"LongC", "LongChar"},
                 {"Da", "DateTime"},
                 {"date", "Date"}};
    for (const auto &t : types) {
        SCOPED_TRACE(t.typed);
        if (grid().col() != 2) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        ASSERT_EQ(grid().col(), 2);
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && grid().txtEdi()->isAncestorOf(focus))
            << (focus ? focus->metaObject()->className() : "nothing");
        QTest::keyClicks(focus, QLatin1String(t.typed));
        EXPECT_EQ(shownInEditor(), QLatin1String(t.type));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(gridRows().at(1), QStringLiteral("Item|%1|").arg(QLatin1String(t.type)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    enter();
    EXPECT_EQ(grid().col(), 3);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
    enter();
    EXPECT_EQ(grid().col(), 3) << "the last cell stays";
    EXPECT_EQ(gridRows(), (QStringList{"ID|Long|", "Item|Date|12"}));
    EXPECT_EQ(read("Schema.ini"), ini);
    grab("keyboard");

    // Enter outside the grid presses OK, which writes the column.
    QTest::mouseClick(lineOf("txt1(1)"), Qt::LeftButton);
    QTest::keyClick(lineOf("txt1(1)"), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(editor) << "OK closes the window";
    EXPECT_EQ(read("Schema.ini"), ini + "Col2=\"Item\" Date Width 12\n");
    EXPECT_EQ(fieldNames(QStringLiteral("orders#csv")), (QStringList{"ID", "Item", "F3", "F4"}));
}

// A column with a name but no type is half entered: OK says so and writes
// nothing; with its type it is written as name and type.
TEST_F(SchemaIniEditor, AColumnWithoutATypeIsRefusedUntilItHasOne) {
    write("orders.csv", orders);
    // A column the file holds without a type stays as it is.
    const QByteArray ini = "[orders.csv]\nFormat=Delimited(;)\nCol1=ID\n";
    write("Schema.ini", ini);
    edit(QStringLiteral("orders.csv"));
    EXPECT_EQ(gridRows(), (QStringList{"ID||"}));
    press("cmdApply");
    EXPECT_EQ(read("Schema.ini"), ini);

    press("cmdAppend");
    typeIntoCell(2, 1, QStringLiteral("extra"));
    MessageBoxSeen refused;
    answers.answerMessage(forms::vbOK, testsupport::readMessageBox(refused));
    press("cmdOK");
    EXPECT_EQ(refused.text, "The column extra has no type: please choose one in its Type cell.");
    EXPECT_EQ(refused.icon, QMessageBox::Warning);
    EXPECT_TRUE(editor && editor->isVisible());
    EXPECT_EQ(read("Schema.ini"), ini);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    chooseInCell(2, 2, QStringLiteral("Text"));
    press("cmdOK");
    EXPECT_FALSE(editor);
    EXPECT_EQ(read("Schema.ini"), ini + "Col2=\"extra\" Text\n");
    EXPECT_FALSE(read("Schema.ini").contains("\"\"")) << "no doubled quotes";
}

TEST_F(SchemaIniEditor, BadInputIsRefusedAndNothingIsWritten) {
    write("orders.csv", orders);
    const QByteArray ini = "[orders.csv]\nFormat=CSVDelimited\nCol1=ID Long\n";
    write("Schema.ini", ini);
    edit(QStringLiteral("orders.csv"));
    struct Case {
        const char *what;
        std::function<void()> act;
        const char *message;
        const char *title;
    } cases[] = {
        {"a custom format without its delimiter",
         [&] { chooseIn("txtFormat", "Custom delimited"); },
         "A custom delimited format needs one delimiter character.", "Schema.ini"},
        {"a column without a name",
         [&] {
             typeIn("txtCustomDelimiter", QStringLiteral("|"));
             press("cmdAppend");
         },
         "The column in row 2 has no name.", "Schema.ini"},
        // The width's cell refuses the text itself as the user leaves it.
        {"a width that is no number",
         [&] {
             typeIntoCell(2, 1, QStringLiteral("Item"));
             typeIntoCell(2, 3, QStringLiteral("wide"));
         },
         "Width: wide is not a number.", "Illegal Input"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        MessageBoxSeen refused;
        answers.answerMessage(forms::vbOK, testsupport::readMessageBox(refused));
        press("cmdOK");
        EXPECT_EQ(refused.text, c.message);
        EXPECT_EQ(refused.title, c.title);
        EXPECT_TRUE(editor && editor->isVisible()) << "the window stays with its values";
        EXPECT_EQ(read("Schema.ini"), ini);
        // Back in the window the box came from, as the desktop brings it back.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
}

// Only the types a text-file table knows are taken: any other word typed
// into the Type cell is refused with a message and nothing is written; a
// type the file already held stays as it was. A cell without a type shows
// none in its editor, so that what is typed there is the whole type.
TEST_F(SchemaIniEditor, ATypeATextFileTableDoesNotKnowIsRefused) {
    write("orders.csv", orders);
    const QByteArray ini = "[orders.csv]\nFormat=Delimited(;)\nColNameHeader=False\n"
                           "Col1=ID Long\nCol2=Item Thing\nCol3=Qty Width 5\n";
    write("Schema.ini", ini);
    edit(QStringLiteral("orders.csv"));
    EXPECT_EQ(gridRows(), (QStringList{"ID|Long|", "Item|Thing|", "Qty||5"}));
    press("cmdApply");
    EXPECT_EQ(read("Schema.ini"), ini) << "a type the file held is kept";

    // From a typed cell to one without a type, and to a new row's.
    clickCell(1, 2);
    clickCell(2, 2);
    EXPECT_EQ(shownInEditor(), QStringLiteral("Thing"));
    clickCell(1, 2);
    EXPECT_EQ(shownInEditor(), QStringLiteral("Long"));
    clickCell(3, 2);
    EXPECT_EQ(shownInEditor(), QString()) << "an untyped cell's editor shows no type";
    press("cmdAppend");
    typeIntoCell(4, 1, QStringLiteral("when"));
    clickCell(4, 2);
    EXPECT_EQ(shownInEditor(), QString()) << "a new row's type cell shows no type";
    for (const char *typed : {"Xyzzy", "BitDateTime", "Date(when)", "Text(5)"}) {
        SCOPED_TRACE(typed);
        typeIntoCell(4, 2, QString::fromLatin1(typed));
        clickCell(4, 1);
        ASSERT_EQ(grid().Text(4, 2), QLatin1String(typed));
        MessageBoxSeen refused;
        answers.answerMessage(forms::vbOK, testsupport::readMessageBox(refused));
        press("cmdOK");
        EXPECT_EQ(refused.text, QStringLiteral("The column when has the type %1, which a "
                                               "text-file table does not know: please choose "
                                               "one in its Type cell.")
                                    .arg(QLatin1String(typed)));
        EXPECT_EQ(refused.icon, QMessageBox::Warning);
        EXPECT_TRUE(editor && editor->isVisible());
        EXPECT_EQ(read("Schema.ini"), ini);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // A date with its pattern is a type of its own.
    typeIntoCell(4, 2, QStringLiteral("Date(yyyy-mm-dd)"));
    press("cmdOK");
    EXPECT_FALSE(editor);
    EXPECT_EQ(read("Schema.ini"), ini + "Col4=\"when\" Date(yyyy-mm-dd)\n");
}

TEST_F(SchemaIniEditor, AColumnValueThatCannotBeReadIsReportedAndNoWindowShown) {
    write("orders.csv", orders);
    write("Schema.ini", "[orders.csv]\nCol1=ID Long\n");
    openTable(QStringLiteral("orders.csv"));
    // Changed by hand while the table is open.
    write("Schema.ini", "[orders.csv]\nCol1=ID Long\nCol2=Item Text Width\n");
    MessageBoxSeen told;
    answers.answerMessage(forms::vbOK, testsupport::readMessageBox(told));
    chooseMenu(window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTSchemaIni")});
    QApplication::processEvents();
    EXPECT_TRUE(told.text.startsWith("The column Col2 of [orders.csv]")) << told.text.toStdString();
    EXPECT_TRUE(told.text.endsWith("Item Text Width"));
    EXPECT_EQ(shownEditor(), nullptr);
}

TEST_F(SchemaIniEditor, RowsMoveUpAndDownWithinTheList) {
    write("orders.csv", orders);
    write("Schema.ini", "[orders.csv]\nCol1=A Long\nCol2=B Text\nCol3=C Date\n");
    edit(QStringLiteral("orders.csv"));
    struct Step {
        int row;
        const char *button;
        QStringList rows;
        int current;
    } steps[] = {
        {1, "cmdUpDown(0)", {"A|Long|", "B|Text|", "C|Date|"}, 1}, // the first row stays
        {1, "cmdUpDown(2)", {"B|Text|", "A|Long|", "C|Date|"}, 2},
        {2, "cmdUpDown(2)", {"B|Text|", "C|Date|", "A|Long|"}, 3},
        {3, "cmdUpDown(2)", {"B|Text|", "C|Date|", "A|Long|"}, 3}, // the last row stays
        {2, "cmdUpDown(0)", {"C|Date|", "B|Text|", "A|Long|"}, 1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.button);
        clickCell(s.row, 1);
        press(s.button);
        EXPECT_EQ(gridRows(), s.rows);
        EXPECT_EQ(grid().Row(), s.current);
    }
    // Leaving the moved cells writes nothing back over them.
    clickCell(3, 2);
    EXPECT_EQ(gridRows(), steps[4].rows);
    press("cmdOK");
    EXPECT_EQ(read("Schema.ini"), "[orders.csv]\nCol1=\"C\" Date\nCol2=B Text\nCol3=\"A\" Long\n");
}

TEST_F(SchemaIniEditor, AnEmptiedBoxGivesUpItsKeyAndEscapeApplies) {
    write("orders.csv", orders);
    write("Schema.ini", "[orders.csv]\nCharacterSet=ANSI\nDecimalSymbol=.\nCol1=ID Long\n");
    edit(QStringLiteral("orders.csv"));
    EXPECT_EQ(shown("txt1(1)"), "ANSI");
    typeIn("txt1(1)", QString());
    QTest::keyClick(lineOf("txt1(1)"), Qt::Key_Backspace);
    typeIn("txt1(2)", QStringLiteral(","));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(read("Schema.ini"), "[orders.csv]\nDecimalSymbol=,\nCol1=ID Long\n");
    EXPECT_TRUE(editor) << "Escape applies and keeps the window";
}

} // namespace

namespace {

// OK on a disk that takes no more (the writer's seam, and a small disk
// filled to its last byte where one can be made): the box says the
// system's reason, the window stays open with the edit, and schema.ini
// keeps both its sections byte for byte. With room again OK saves.
class SchemaIniFullDisk : public SchemaIniEditor, public ::testing::WithParamInterface<bool> {};

TEST_P(SchemaIniFullDisk, RefusesTheSaveWithTheReasonAndKeepsTheFile) {
    const QByteArray ini = "[orders.csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\n"
                           "Col1=id Long\r\nCol2=name Text Width 50\r\nCol3=qty Long\r\n"
                           "[items.txt]\r\nColNameHeader=True\r\nFormat=TabDelimited\r\n"
                           "Col1=code Text Width 10\r\nCol2=price Currency\r\n";
    std::optional<testsupport::SmallDisk> disk;
    if (GetParam()) {
        disk.emplace(256);
        if (!disk->mounted())
            GTEST_SKIP() << disk->why().toStdString();
        folder = disk->filePath(QStringLiteral("texts"));
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    write("orders.csv", "id,name,qty\r\n1,Tea,2\r\n");
    write("items.txt", "code\tprice\r\nA1\t2.50\r\n");
    write("Schema.ini", ini);
    edit(QStringLiteral("orders.csv"));
    ASSERT_EQ(gridRows(), (QStringList{"id|Long|", "name|Text|50", "qty|Long|"}));
    typeIntoCell(2, 3, QStringLiteral("255"));
    clickCell(1, 1);
    if (disk)
        disk->fill();
    else
        sys::failFileWritesAfter(0);
    MessageBoxSeen failure;
    answers.answerMessage(forms::vbOK, testsupport::readMessageBox(failure));
    press("cmdOK");
    sys::clearFileFaults();
    EXPECT_TRUE(failure.text.contains(QLatin1String("No space left on device")))
        << failure.text.toStdString();
    EXPECT_TRUE(failure.text.contains(file(QStringLiteral("Schema.ini"))))
        << failure.text.toStdString();
    ASSERT_TRUE(editor) << "the window stays with the edit";
    EXPECT_EQ(read("Schema.ini"), ini);
    EXPECT_EQ(gridRows(), (QStringList{"id|Long|", "name|Text|255", "qty|Long|"}));

    if (disk)
        disk->empty();
    press("cmdOK");
    EXPECT_FALSE(editor);
    QByteArray saved = ini;
    saved.replace("Col2=name Text Width 50", "Col2=\"name\" Text Width 255");
    EXPECT_EQ(read("Schema.ini"), saved);
    program.window.reset();
}

INSTANTIATE_TEST_SUITE_P(Disks, SchemaIniFullDisk, ::testing::Bool(), [](const auto &info) {
    return std::string(info.param ? "SmallDisk" : "WritersSeam");
});

} // namespace
