// Script files in the SQL command window as a user meets them: a script
// opened into an object's design keeps its text and its create clause, runs
// under the Auto variant and is saved back byte for byte but for what the
// user typed; on SQLite, which alters no view or trigger, Auto drops the
// object and creates it again in one transaction, and a create that fails
// changes nothing. Every step through the real main window, its tree and
// menus, compared with the file's bytes and the database's catalog.
#include "tests/tessary/sqlwindow/designuser.h"
#include "tests/tessary/sqlwindow/sqlwindowuser.h"

#include "tessary/designer/grd/grd.h"
#include "tessary/designer/struct/designericon.h"
#include "tessary/designer/struct/frmstruct.h"
#include "tessary/sqlwindow/frmsqlcommand.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include "tests/support/messageboxseen.h"

#include <gtest/gtest.h>

#include <map>

using namespace tessary;
using designtest::designFromTree;
using designtest::text;
using tablewindowtest::keyOf;
using tablewindowtest::MainWindowUser;
using tablewindowtest::sqliteRows;

namespace {

const QString scriptGrabFolder = QStringLiteral(OBJECTDESIGN_GRAB_FOLDER);

QByteArray bytesOf(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString &file, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Every object of the database by name, with its statement, and the rows of
// the tables the designs touch.
using Dump = std::map<QString, QString>;

class SqliteDesignScripts : public ::testing::Test {
protected:
    SqliteDesignScripts()
        : u({QStringLiteral("CREATE VIEW Teas AS SELECT Name FROM Product WHERE CategoryId = 1"),
             QStringLiteral("CREATE TRIGGER Teas_Insert INSTEAD OF INSERT ON Teas BEGIN INSERT "
                            "INTO Product (Name, CategoryId) VALUES (NEW.Name, 1); END")}) {}
    void SetUp() override {
        ASSERT_TRUE(u.window);
        folder = QFileInfo(u.file).absoluteDir().filePath(QStringLiteral("shop Scripts"));
    }
    void TearDown() override {
        if (u.window)
            designtest::closeDesigns(u.window);
    }

    Dump dump() const {
        Dump objects;
        for (const QStringList &row : sqliteRows(
                 u.file, QStringLiteral("SELECT type || ' ' || name, sql FROM sqlite_master")))
            objects[row.value(0)] = row.value(1);
        for (const char *table : {"Product", "Category"}) {
            QStringList rows;
            for (const QStringList &row :
                 sqliteRows(u.file, QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table))))
                rows << row.join(u'|');
            objects[QStringLiteral("rows ") + QLatin1String(table)] = rows.join(u',');
        }
        return objects;
    }
    QStringList names(const QString &sql) const {
        QStringList all;
        for (const QStringList &row : sqliteRows(u.file, sql))
            all << row.value(0);
        return all;
    }
    // The window brought to the front, as a click on it does.
    static void activate(QWidget *w) {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == w; }));
    }
    // A click on a node of the tree, which brings the main window to the
    // front as a desktop does.
    void clickInMainWindow(const QString &key) {
        activate(u.window);
        u.click(key);
    }
    // A click on the variant strip, then on an item of the menu it pops up.
    static void chooseVariant(frmSqlCommand *w, const char *item, QPoint *shownAt = nullptr) {
        QMenu *variants = w->menu(QStringLiteral("mnuDVariant"));
        const QPoint at(12, w->txtVariant()->height() / 2);
        QTest::mouseClick(w->txtVariant(), Qt::LeftButton, {}, at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return variants->isVisible(); }));
        if (shownAt)
            *shownAt = variants->geometry().topLeft() - w->txtVariant()->mapToGlobal(at);
        QAction *action = w->menuItem(QLatin1String(item));
        QTest::mouseClick(variants, Qt::LeftButton, {}, variants->actionGeometry(action).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !variants->isVisible(); }));
        activate(w);
    }

    MainWindowUser u;
    QString folder;
};

// A script of the view, written by hand with a comment, a create clause in
// lower case and line feeds, opens into the view's design: the dialog starts
// at the view's script file, the clause is cut and the Auto variant chosen,
// with no message. The strip offers the variants; Ctrl+S writes the file
// again with only the line the user typed added; Execute replaces the view
// (SQLite alters none) and leaves everything else as it was.
TEST_F(SqliteDesignScripts, AScriptOpensWithoutItsClauseRunsAndSavesAsItWasWritten) {
    const QString file = folder + QStringLiteral("/Teas.vw.sql");
    const QByteArray written("-- kept by hand\ncreate view Teas AS\n"
                             "SELECT Name FROM Product WHERE CategoryId = 2\n");
    writeBytes(file, written);
    const Dump before = dump();

    QPointer<frmSqlCommand> w = designFromTree(u, u.view(QStringLiteral("Teas")));
    ASSERT_TRUE(w);
    activate(w);
    EXPECT_EQ(w->txtVariant()->text(), QStringLiteral("CREATE / DROP + CREATE "));
    QString dialogStart;
    u.user.answerFile(file, 0, false,
                      [&](const forms::Prompt &p) { dialogStart = p.file.fileName; });
    sqlwindowtest::chooseMenu(*w, QStringLiteral("mnuDesign"), QStringLiteral("mnuDOpen"));
    EXPECT_EQ(u.user.remaining(), 0u);
    EXPECT_EQ(dialogStart, file);
    EXPECT_EQ(text(w), QStringLiteral("-- kept by hand\nview Teas AS\n"
                                      "SELECT Name FROM Product WHERE CategoryId = 2\n"));
    EXPECT_EQ(w->menu(QStringLiteral("mnuDVariant"))->title(), QStringLiteral("Variant: Auto"));
    EXPECT_TRUE(w->txtVariant()->isVisible());
    // SQLite alters no view: Execute drops it and creates it again.
    EXPECT_EQ(w->cmdOk()->text(), QStringLiteral("E&xecute Create"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Command ") + file);

    // The strip pops up the Variant menu where it was clicked.
    QPoint offset;
    chooseVariant(w, "mnuDVX(3)", &offset);
    EXPECT_LE(offset.manhattanLength(), 2);
    EXPECT_EQ(text(w), QStringLiteral("-- kept by hand\nCREATE view Teas AS\n"
                                      "SELECT Name FROM Product WHERE CategoryId = 2\n"));
    EXPECT_EQ(w->menu(QStringLiteral("mnuDVariant"))->title(), QStringLiteral("Variant: Create"));
    EXPECT_FALSE(w->txtVariant()->isVisible());
    // Back to Auto through Design > Variant, as the strip is hidden now.
    auto *bar = w->findChild<QMenuBar *>(QStringLiteral("menuBar"));
    QMenu *design = w->menu(QStringLiteral("mnuDesign"));
    QMenu *variants = w->menu(QStringLiteral("mnuDVariant"));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(design->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return design->isVisible(); }));
    QTest::mouseClick(design, Qt::LeftButton, {},
                      design->actionGeometry(variants->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return variants->isVisible(); }));
    QTest::mouseClick(variants, Qt::LeftButton, {},
                      variants->actionGeometry(w->menuItem(QStringLiteral("mnuDVX(1)"))).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !design->isVisible(); }));
    activate(w);
    EXPECT_EQ(w->menu(QStringLiteral("mnuDVariant"))->title(), QStringLiteral("Variant: Auto"));

    QTest::keyClick(w->txtSql(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(w->txtSql(), QStringLiteral("-- checked"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Command ") + file + QStringLiteral(" *"));
    QTest::keyClick(w->txtSql(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(bytesOf(file), written + "-- checked\n");
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Command ") + file);
    w->resize(640, 420);
    w->grab().save(scriptGrabFolder + QStringLiteral("/designscripts-opened.png"));

    sqlwindowtest::pressF5(w);
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->txtError()->isVisible()) << w->txtError()->toPlainText().toStdString();
    EXPECT_EQ(names(QStringLiteral("SELECT Name FROM Teas ORDER BY Name")),
              names(QStringLiteral("SELECT Name FROM Product WHERE CategoryId = 2 ORDER BY Name")));
    // The design is read again from the database, and the file stays.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Design View: Teas"));
    EXPECT_EQ(bytesOf(file), written + "-- checked\n");
    Dump after = dump();
    EXPECT_TRUE(after[QStringLiteral("view Teas")].contains(QStringLiteral("CategoryId = 2")));
    after[QStringLiteral("view Teas")] = before.at(QStringLiteral("view Teas"));
    EXPECT_EQ(after, before);
}

QImage pictureOf(const QIcon &icon) {
    return icon.pixmap(16, 16).toImage();
}

// A view's design offers its structure, which opens in the table designer
// with the view's columns; both windows show the designer's picture. Each
// time a command window comes to the front, the tree selects the node it
// works on again: a design's object, the plain command's node.
TEST_F(SqliteDesignScripts, ADesignOpensItsStructureAndSelectsItsNodeWhenActivated) {
    const QString teas = u.view(QStringLiteral("Teas"));
    QPointer<frmSqlCommand> w = designFromTree(u, teas);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->menuItem(QStringLiteral("mnuDOpenStructure"))->isVisible());
    EXPECT_FALSE(w->menuItem(QStringLiteral("mnuDOpenBody"))->isVisible());
    EXPECT_FALSE(w->windowIcon().isNull());
    EXPECT_EQ(pictureOf(w->windowIcon()), pictureOf(DesignerIcon()));

    clickInMainWindow(u.table(QStringLiteral("Product")));
    EXPECT_EQ(u.tree->SelectedItem()->Key(), u.table(QStringLiteral("Product")));
    activate(w);
    EXPECT_EQ(u.tree->SelectedItem()->Key(), teas);

    clickInMainWindow(u.table(QStringLiteral("Category")));
    activate(w);
    sqlwindowtest::chooseMenu(*w, QStringLiteral("mnuDesign"), QStringLiteral("mnuDOpenStructure"));
    // The designer is no meta-object of its own: found by its name.
    QPointer<frmStruct> structure;
    for (QWidget *f : u.window->findChildren<QWidget *>(QStringLiteral("frmStruct")))
        if (f->isVisible())
            structure = dynamic_cast<frmStruct *>(f);
    ASSERT_TRUE(structure);
    EXPECT_TRUE(structure->windowTitle().contains(QStringLiteral("Teas")))
        << structure->windowTitle().toStdString();
    QStringList columns;
    for (std::int32_t row = 1; row <= structure->grd1()->Rows(); ++row)
        columns << structure->grd1()->Text(row, 1);
    columns.removeAll(QString());
    EXPECT_EQ(columns, QStringList{QStringLiteral("Name")});
    EXPECT_EQ(pictureOf(structure->windowIcon()), pictureOf(w->windowIcon()));
    structure->grab().save(scriptGrabFolder + QStringLiteral("/designscripts-structure.png"));
    structure->close();

    // The plain command window of Table > Open Command/SQL too.
    const QString product = u.table(QStringLiteral("Product"));
    QString selectedAfterActivation;
    sqlwindowtest::whenShown(&frmSqlCommand::instance, [&](frmSqlCommand &command) {
        clickInMainWindow(u.table(QStringLiteral("Category")));
        activate(&command);
        selectedAfterActivation = u.tree->SelectedItem()->Key();
        sqlwindowtest::click(command.cmdCancel());
    });
    u.click(product);
    testsupport::chooseMenu(u.window,
                            {QStringLiteral("mnuTable"), QStringLiteral("mnuTOpenCommand")});
    sqlwindowtest::waitUntilCommandDone();
    EXPECT_EQ(selectedAfterActivation, product);
}

// What the user types in a script, saved with Ctrl+S from the command window
// of Table > Open Command/SQL: the file keeps its line ends, its character
// set, its byte-order mark and its last line as it ended.
struct FormCase {
    const char *label;
    QByteArray bytes;
    QByteArray saved; // after "-- x" and Return at the start
};

const FormCase formCases[] = {
    {"CrLf", "SELECT Name\r\nFROM Product\r\n", "-- x\r\nSELECT Name\r\nFROM Product\r\n"},
    {"Lf", "SELECT Name\nFROM Product\n", "-- x\nSELECT Name\nFROM Product\n"},
    {"LastLineOpen", "SELECT Name\r\nFROM Product", "-- x\r\nSELECT Name\r\nFROM Product"},
    {"Latin1", "SELECT 'Caf\xe9'\nFROM Product\n", "-- x\nSELECT 'Caf\xe9'\nFROM Product\n"},
    {"ByteOrderMark", "\xef\xbb\xbfSELECT 'Caf\xc3\xa9'\r\n",
     "\xef\xbb\xbf-- x\r\nSELECT 'Caf\xc3\xa9'\r\n"},
};

TEST_F(SqliteDesignScripts, AScriptSavedAgainKeepsItsForm) {
    for (const FormCase &c : formCases) {
        SCOPED_TRACE(c.label);
        const QString file = folder + QStringLiteral("/%1.sql").arg(QLatin1String(c.label));
        writeBytes(file, c.bytes);
        QString dialogFolder, titleAfterSave;
        bool saveOffered = false;
        u.user.answerFile(file, 0, false,
                          [&](const forms::Prompt &p) { dialogFolder = p.file.initialDir; });
        sqlwindowtest::whenShown(&frmSqlCommand::instance, [&](frmSqlCommand &w) {
            sqlwindowtest::chooseMenu(w, QStringLiteral("mnuDesign"), QStringLiteral("mnuDOpen"));
            saveOffered = w.menuItem(QStringLiteral("mnuDSave"))->isEnabled();
            QTest::keyClick(w.txtSql(), Qt::Key_Home, Qt::ControlModifier);
            QTest::keyClicks(w.txtSql(), QStringLiteral("-- x"));
            QTest::keyClick(w.txtSql(), Qt::Key_Return);
            QTest::keyClick(w.txtSql(), Qt::Key_S, Qt::ControlModifier);
            titleAfterSave = w.windowTitle();
            sqlwindowtest::click(w.cmdCancel());
        });
        u.click(u.connection);
        testsupport::chooseMenu(u.window,
                                {QStringLiteral("mnuTable"), QStringLiteral("mnuTOpenCommand")});
        sqlwindowtest::waitUntilCommandDone();
        EXPECT_EQ(dialogFolder, folder);
        EXPECT_TRUE(saveOffered);
        EXPECT_EQ(bytesOf(file), c.saved);
        EXPECT_EQ(titleAfterSave, QStringLiteral("Command ") + file);
        EXPECT_EQ(u.user.remaining(), 0u);
    }
}

// SQLite alters no view or trigger: Auto drops the object the text names
// and creates it in one transaction, with the triggers of a view made again
// after it; a renamed view is made beside the old one once the user says
// so, having been told that the old one stays; a create that fails leaves
// the database as it was and says why in the error pane.
struct ReplaceCase {
    const char *label;
    const char *folder, *name;
    const char *typed; // the whole text typed, or nothing to run it as loaded
    const char *error; // a part of the error pane's text, or nothing
    // The objects the run changes: name and statement (empty: none).
    std::vector<std::pair<const char *, const char *>> changed;
    const char *title;
    const char *asked = nullptr; // the question before the run, or none
    int answer = 0;              // to it
};

const char *const teasRenamed =
    "The text now names the view \"TeasToo\", not \"Teas\", which was loaded.\n\n\"TeasToo\" "
    "will be made (a view of that name is replaced) and \"Teas\" stays as it is.\n\nDo you want "
    "to go on?";

const ReplaceCase replaceCases[] = {
    {"TriggerAsLoaded",
     "Triggers",
     "Product_Insert",
     nullptr,
     nullptr,
     {},
     "Design Trigger: Product_Insert"},
    {"TriggerChanged",
     "Triggers",
     "Product_Insert",
     "TRIGGER Product_Insert AFTER INSERT ON Product BEGIN UPDATE Category SET Name = "
     "UPPER(Name) WHERE CategoryId = NEW.CategoryId; END",
     nullptr,
     {{"trigger Product_Insert",
       "CREATE TRIGGER Product_Insert AFTER INSERT ON Product BEGIN UPDATE Category SET Name = "
       "UPPER(Name) WHERE CategoryId = NEW.CategoryId; END"}},
     "Design Trigger: Product_Insert"},
    {"ViewWithItsTrigger",
     "Views",
     "Teas",
     "VIEW Teas AS SELECT Name FROM Product WHERE CategoryId = 2",
     nullptr,
     {{"view Teas", "CREATE VIEW Teas AS SELECT Name FROM Product WHERE CategoryId = 2"}},
     "Design View: Teas"},
    {"ViewRenamed",
     "Views",
     "Teas",
     "VIEW TeasToo AS SELECT Name FROM Product WHERE CategoryId = 2",
     nullptr,
     {{"view TeasToo", "CREATE VIEW TeasToo AS SELECT Name FROM Product WHERE CategoryId = 2"}},
     "Design View: TeasToo",
     teasRenamed,
     forms::vbYes},
    {"ViewRenamedNotRun",
     "Views",
     "Teas",
     "VIEW TeasToo AS SELECT Name FROM Product WHERE CategoryId = 2",
     nullptr,
     {},
     "Design View: TeasToo *",
     teasRenamed,
     forms::vbNo},
    {"CreateFails",
     "Views",
     "Teas",
     "VIEW Teas AS SELEC Name FROM Product",
     "syntax error",
     {},
     "Design View: Teas *"},
};

class SqliteReplace : public SqliteDesignScripts,
                      public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(SqliteReplace, AutoDropsAndCreatesInOneTransaction) {
    const ReplaceCase &c = GetParam();
    const Dump before = dump();
    const QString key = keyOf({u.branch, QLatin1String(c.folder), QLatin1String(c.name)});
    QPointer<frmSqlCommand> w = designFromTree(u, key);
    ASSERT_TRUE(w);
    activate(w);
    EXPECT_EQ(w->menu(QStringLiteral("mnuDVariant"))->title(), QStringLiteral("Variant: Auto"));
    if (c.typed)
        sqlwindowtest::typeCommand(*w, QString::fromUtf8(c.typed));
    testsupport::MessageBoxSeen asked;
    if (c.asked)
        u.user.answerMessage(c.answer, testsupport::readMessageBox(asked));
    sqlwindowtest::pressF5(w);
    ASSERT_TRUE(w);
    EXPECT_EQ(u.user.remaining(), 0u);
    EXPECT_EQ(asked.text, QString::fromUtf8(c.asked ? c.asked : ""));
    EXPECT_EQ(w->txtError()->isVisible(), c.error != nullptr);
    if (c.error) {
        EXPECT_TRUE(w->txtError()->toPlainText().contains(QLatin1String(c.error)))
            << w->txtError()->toPlainText().toStdString();
        EXPECT_EQ(text(w), QString::fromUtf8(c.typed));
    }
    EXPECT_EQ(w->windowTitle(), QLatin1String(c.title));
    Dump expected = before;
    for (const auto &[name, sql] : c.changed)
        expected[QLatin1String(name)] = QLatin1String(sql);
    EXPECT_EQ(dump(), expected);
    if (!c.error && c.answer != forms::vbNo) {
        // The tree shows the object that was run, selected.
        const forms::NodePtr selected = u.tree->SelectedItem();
        ASSERT_TRUE(selected);
        EXPECT_EQ(selected->Text(), w->windowTitle().section(QStringLiteral(": "), 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Objects, SqliteReplace, ::testing::ValuesIn(replaceCases),
                         [](const ::testing::TestParamInfo<ReplaceCase> &info) {
                             return std::string(info.param.label);
                         });

// SQLite alters no view or trigger: the Alter variant, chosen on the strip,
// says so in the error pane instead of sending a statement the engine can
// only refuse, and changes nothing; Auto replaces the view.
TEST_F(SqliteDesignScripts, AlterSaysWhyTheEngineCannotRunIt) {
    const Dump before = dump();
    QPointer<frmSqlCommand> w = designFromTree(u, u.view(QStringLiteral("Teas")));
    ASSERT_TRUE(w);
    activate(w);
    chooseVariant(w, "mnuDVX(2)");
    const QString altered = text(w);
    EXPECT_TRUE(altered.startsWith(QLatin1String("ALTER VIEW Teas"))) << altered.toStdString();
    sqlwindowtest::pressF5(w);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->txtError()->isVisible());
    EXPECT_EQ(w->txtError()->toPlainText(),
              QStringLiteral("This database alters no view in place: run the Auto variant, which "
                             "drops the view and creates it again."));
    EXPECT_EQ(text(w), altered);
    EXPECT_EQ(dump(), before);
    w->resize(640, 420);
    w->grab().save(scriptGrabFolder + QStringLiteral("/design-alter-sqlite.png"));

    // Opened again, the design runs in Auto.
    w = designFromTree(u, u.view(QStringLiteral("Teas")));
    ASSERT_TRUE(w);
    activate(w);
    sqlwindowtest::typeCommand(*w, QStringLiteral("VIEW Teas AS SELECT Name FROM Product"));
    sqlwindowtest::pressF5(w);
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->txtError()->isVisible()) << w->txtError()->toPlainText().toStdString();
    Dump expected = before;
    expected[QStringLiteral("view Teas")] =
        QStringLiteral("CREATE VIEW Teas AS SELECT Name FROM Product");
    EXPECT_EQ(dump(), expected);
}

} // namespace

namespace {

// A saved command opened into a view's design window is no definition of
// the view: F5 runs it, its rows show in a table window of their own, and
// the window stays open with the file's text, to run it again; a command
// the engine refuses says why in the error pane. The view and the tables
// stay as they were.
TEST_F(SqliteDesignScripts, ACommandFileOpenedIntoADesignRunsWithF5AndShowsItsRows) {
    const QString file = folder + QStringLiteral("/teas.sql");
    const QByteArray written("-- the teas\nSELECT Name FROM Product WHERE CategoryId = 1 "
                             "ORDER BY Name\n");
    writeBytes(file, written);
    const Dump before = dump();
    QPointer<frmSqlCommand> w = designFromTree(u, u.view(QStringLiteral("Teas")));
    ASSERT_TRUE(w);
    activate(w);
    u.user.answerFile(file);
    sqlwindowtest::chooseMenu(*w, QStringLiteral("mnuDesign"), QStringLiteral("mnuDOpen"));
    EXPECT_EQ(u.user.remaining(), 0u);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Command ") + file);
    EXPECT_EQ(w->cmdOk()->text(), QStringLiteral("E&xecute"));
    const QList<QStringList> teas{{QStringLiteral("Assam")}, {QStringLiteral("Darjeeling")}};
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        activate(w);
        sqlwindowtest::pressF5(w);
        ASSERT_TRUE(w) << "the window went";
        const forms::NodePtr selected = u.tree->SelectedItem();
        ASSERT_TRUE(selected);
        EXPECT_EQ(selected->Parent()->Text(), QStringLiteral("Temp Commands"));
        frmTab *rows = FindTabForm(selected);
        MainWindowUser::settle(rows);
        ASSERT_TRUE(rows) << "no table window shows the rows";
        EXPECT_EQ(tablewindowtest::shownBy(rows).rows, teas);
        EXPECT_TRUE(w->isVisible()) << "the window closed";
        EXPECT_FALSE(w->txtError()->isVisible()) << w->txtError()->toPlainText().toStdString();
        EXPECT_EQ(text(w), QString::fromLatin1(written));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Command ") + file);
        if (run == 1) {
            rows->frame()->resize(360, 200);
            QApplication::processEvents();
            activate(w);
            w->resize(640, 420);
            w->grab().save(scriptGrabFolder + QStringLiteral("/designscripts-command-run.png"));
            u.window->grab().save(scriptGrabFolder +
                                  QStringLiteral("/designscripts-command-rows.png"));
        }
    }
    EXPECT_EQ(bytesOf(file), written);

    // A command the engine refuses: its reason, and the text stays.
    activate(w);
    QTest::keyClick(w->txtSql(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(w->txtSql(), QStringLiteral("x"));
    sqlwindowtest::pressF5(w);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->txtError()->isVisible());
    EXPECT_TRUE(w->txtError()->toPlainText().contains(QStringLiteral("x")))
        << w->txtError()->toPlainText().toStdString();
    EXPECT_EQ(text(w), QString::fromLatin1(written) + QStringLiteral("x"));
    EXPECT_EQ(dump(), before);
}

// A long command run from a design window runs while the program goes on,
// the pointer busy and the status bar counting the time; Escape stops it on
// the engine, the error pane says so, no rows show, and the window keeps the
// file's text. The database stays as it was.
TEST_F(SqliteDesignScripts, ALongCommandOfADesignWindowRunsWhileTheProgramGoesOnAndEscapeStopsIt) {
    const QString file = folder + QStringLiteral("/long.sql");
    const QByteArray written("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                             "WHERE i < 4000000000) SELECT count(*) FROM n\n");
    writeBytes(file, written);
    const Dump before = dump();
    QPointer<frmSqlCommand> w = designFromTree(u, u.view(QStringLiteral("Teas")));
    ASSERT_TRUE(w);
    activate(w);
    u.user.answerFile(file);
    sqlwindowtest::chooseMenu(*w, QStringLiteral("mnuDesign"), QStringLiteral("mnuDOpen"));
    ASSERT_EQ(text(w), QString::fromLatin1(written));

    int ticks = 0;
    bool busyPointer = false;
    QString status;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!w || !w->running() || ticks >= 5)
            return;
        if (QApplication::overrideCursor())
            busyPointer = QApplication::overrideCursor()->shape() == Qt::BusyCursor;
        status = w->StatusBar1()->currentMessage();
        if (++ticks == 5)
            QTest::keyClick(w, Qt::Key_Escape);
    });
    watch.start();
    activate(w);
    // Returns once the statement has ended.
    sqlwindowtest::pressF5(w);
    watch.stop();
    ASSERT_TRUE(w) << "the window went";
    EXPECT_EQ(ticks, 5) << "the statement ended before it was stopped";
    EXPECT_TRUE(busyPointer);
    EXPECT_TRUE(status.startsWith(QStringLiteral("Executing"))) << status.toStdString();
    EXPECT_FALSE(w->running());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->txtError()->isVisible());
    EXPECT_EQ(w->txtError()->toPlainText(), frmSqlCommand::cancelledText());
    EXPECT_EQ(text(w), QString::fromLatin1(written));
    for (TableWindow *t : TableWindows::loaded())
        EXPECT_EQ(dynamic_cast<frmTab *>(t), nullptr) << "a table window opened";
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(bytesOf(file), written);
}

// A script in the single-byte code page, a character beyond it typed: Save
// asks before it writes the file as UTF-8. Cancel leaves the file's bytes
// as they were; OK writes the text whole in UTF-8, nothing of it lost.
TEST_F(SqliteDesignScripts, ALatin1ScriptIsWrittenAsUtf8OnlyWhenTheUserSaysSo) {
    const QString file = folder + QStringLiteral("/latin.sql");
    const QByteArray written("SELECT 'caf\xe9' AS Name\n");
    writeBytes(file, written);
    QPointer<frmSqlCommand> w = designFromTree(u, u.view(QStringLiteral("Teas")));
    ASSERT_TRUE(w);
    activate(w);
    u.user.answerFile(file);
    sqlwindowtest::chooseMenu(*w, QStringLiteral("mnuDesign"), QStringLiteral("mnuDOpen"));
    ASSERT_EQ(text(w), QString::fromLatin1(written));
    activate(w);
    QTest::keyClick(w->txtSql(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(w->txtSql(), QStringLiteral("-- 5 "));
    // A key of another keyboard layout: its text is the euro sign.
    QTest::sendKeyEvent(QTest::Click, w->txtSql(), Qt::Key_unknown, QStringLiteral("\u20AC"),
                        Qt::NoModifier);
    testsupport::MessageBoxSeen asked;
    u.user.answerMessage(forms::vbCancel, testsupport::readMessageBox(asked));
    sqlwindowtest::chooseMenu(*w, QStringLiteral("mnuDesign"), QStringLiteral("mnuDSave"));
    EXPECT_EQ(u.user.remaining(), 0u);
    EXPECT_TRUE(asked.text.contains(QStringLiteral("Latin-1"))) << asked.text.toStdString();
    EXPECT_EQ(bytesOf(file), written);
    u.user.answerMessage(forms::vbOK);
    sqlwindowtest::chooseMenu(*w, QStringLiteral("mnuDesign"), QStringLiteral("mnuDSave"));
    EXPECT_EQ(u.user.remaining(), 0u);
    EXPECT_EQ(bytesOf(file),
              (QString::fromLatin1(written) + QStringLiteral("-- 5 \u20AC\n")).toUtf8());
}

// In the program's own window: a saved command opened through the command
// window's Open and run with F5 runs, and its rows show in a table window.
TEST_F(SqliteDesignScripts, ACommandOpenedFromItsFileRunsWithF5) {
    const QString file = folder + QStringLiteral("/teas.sql");
    writeBytes(file, "SELECT Name FROM Product WHERE CategoryId = 1 ORDER BY Name\r\n");
    u.user.answerFile(file);
    bool closedByF5 = false;
    sqlwindowtest::whenShown(&frmSqlCommand::instance, [&](frmSqlCommand &w) {
        sqlwindowtest::chooseMenu(w, QStringLiteral("mnuDesign"), QStringLiteral("mnuDOpen"));
        ASSERT_TRUE(sqlwindowtest::makeActive(w));
        sqlwindowtest::pressF5(&w, QApplication::focusWidget() ? QApplication::focusWidget() : &w);
        closedByF5 = !w.isVisible();
    });
    u.click(u.connection);
    testsupport::chooseMenu(u.window,
                            {QStringLiteral("mnuTable"), QStringLiteral("mnuTOpenCommand")});
    sqlwindowtest::waitUntilCommandDone();
    EXPECT_EQ(u.user.remaining(), 0u);
    EXPECT_TRUE(closedByF5);
    QList<QStringList> rows;
    for (TableWindow *t : TableWindows::loaded())
        if (auto *tab = dynamic_cast<frmTab *>(t); tab && tab->frame()->isVisible()) {
            MainWindowUser::settle(tab);
            rows = tablewindowtest::shownBy(tab).rows;
        }
    EXPECT_EQ(rows,
              (QList<QStringList>{{QStringLiteral("Assam")}, {QStringLiteral("Darjeeling")}}));
}

} // namespace
