// The recent files at the end of the File menu and the external tools of
// the Table menu, as the user meets them.
#include "tessary/model/tree/nodetag.h"
#include "tessary/shell/mdiform1_files_p.h"
#include "tessary/shell/recentfiles.h"
#include "tessary/shell/shellsettings.h"

#include "platform/forms/scriptedanswerer.h"
#include "platform/forms/treeview.h"
#include "tests/support/messageboxseen.h"
#include "tests/support/tessaryfixture.h"
#include "tests/tessary/shell/mainwindowuser.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using testsupport::connectionTexts;

using testsupport::TessaryFixture;

// The visible items of a menu, as the user reads them.
QStringList shownItems(QMenu *menu) {
    QStringList texts;
    for (QAction *a : menu->actions())
        if (a->isVisible() && !a->isSeparator())
            texts << a->text();
    return texts;
}

// Opens a menu of the menu bar with a click and clicks one of its items
// (in a sub-menu: first the sub-menu's entry).
void clickMenu(tessary::MDIForm1 *window, const QString &menuName, QAction *item,
               QMenu *subMenu = nullptr) {
    QMenu *menu = window->menu(menuName);
    ASSERT_NE(menu, nullptr);
    QMenuBar *bar = window->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    QMenu *target = menu;
    if (subMenu) {
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          menu->actionGeometry(subMenu->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return subMenu->isVisible(); }, 2000));
        target = subMenu;
    }
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->actionGeometry(item).center());
}

TEST(RecentFiles, KeepsOrderCapacityAndStoredForm) {
    TessaryFixture program; // a settings folder of its own
    using tessary::RecentFiles;
    tessary::ShellSettings::write(QStringLiteral("RecentCount"), QStringLiteral("3"));
    RecentFiles list;
    list.load();
    EXPECT_EQ(list.capacity(), 3);
    list.add(QStringLiteral("/d/a.db"), 0, QString());
    list.add(QStringLiteral("/d/b.txt/"), 1, QStringLiteral("Text"));
    list.add(QStringLiteral("/d/a.db"), 0, QString());                // moves to the top
    list.add(QStringLiteral("/d/A.db"), 0, QString());                // case counts: a new entry
    list.add(QStringLiteral("/d/s.conn"), 0, QStringLiteral("conn")); // drops the oldest
    const QList<RecentFiles::Entry> expected{{QStringLiteral("/d/s.conn"), QStringLiteral("0conn")},
                                             {QStringLiteral("/d/A.db"), QStringLiteral("0")},
                                             {QStringLiteral("/d/a.db"), QStringLiteral("0")}};
    EXPECT_EQ(list.entries(), expected);
    list.save();
    EXPECT_EQ(tessary::ShellSettings::read(QStringLiteral("Recent0")), QStringLiteral("/d/s.conn"));
    EXPECT_EQ(tessary::ShellSettings::read(QStringLiteral("RecentAttr0")), QStringLiteral("0conn"));
    RecentFiles again;
    again.load();
    EXPECT_EQ(again.entries(), expected);
    EXPECT_EQ(RecentFiles::attrOf(QStringLiteral("1Text")), 1);
    EXPECT_EQ(RecentFiles::fileTypeOf(QStringLiteral("1Text")), QStringLiteral("Text"));
    EXPECT_EQ(RecentFiles::attrOf(QStringLiteral("xconn")), -1);

    // "RecentCount" 0, or no number, shows nothing.
    for (const char *count : {"0", "many"}) {
        tessary::ShellSettings::write(QStringLiteral("RecentCount"), QLatin1String(count));
        RecentFiles none;
        none.load();
        EXPECT_TRUE(none.entries().isEmpty()) << count;
        EXPECT_EQ(tessary::ShellSettings::read(QStringLiteral("RecentCount")), QStringLiteral("0"));
    }
}

// The files of the last run are at the end of the File menu; a click opens
// one; one that no longer exists is told, leaves the list at once and is
// not there at the next start.
TEST(RecentFiles, AClickOnAnEntryOpensItAndADeletedFileLeavesTheList) {
    TessaryFixture program;
    const QString file = program.makeDatabase();
    const QString missing = program.path(QStringLiteral("gone & lost.sqlite"));
    const QString other = program.makeDatabase(QStringLiteral("other.sqlite"));
    tessary::ShellSettings::write(QStringLiteral("Recent0"), missing);
    tessary::ShellSettings::write(QStringLiteral("RecentAttr0"), QStringLiteral("0"));
    tessary::ShellSettings::write(QStringLiteral("Recent1"), file);
    tessary::ShellSettings::write(QStringLiteral("RecentAttr1"), QStringLiteral("1"));
    tessary::ShellSettings::write(QStringLiteral("Recent2"), other);
    tessary::ShellSettings::write(QStringLiteral("RecentAttr2"), QStringLiteral("0"));
    forms::ScriptedAnswerer user;
    tessary::MDIForm1 *window = program.start(QString());
    ASSERT_NE(window, nullptr);
    QMenu *fileMenu = window->menu(QStringLiteral("mnuFile"));
    EXPECT_TRUE(window->menuItem(QStringLiteral("mnuF_Recent"))->isVisible());
    EXPECT_EQ(
        shownItems(fileMenu).mid(shownItems(fileMenu).size() - 3),
        (QStringList{QStringLiteral("&1 ") + QString(missing).replace(u'&', QStringLiteral("&&")),
                     QStringLiteral("&2 ") + file, QStringLiteral("&3 ") + other}));

    clickMenu(window, QStringLiteral("mnuFile"), window->menuItem(QStringLiteral("mnuFRecent(1)")));
    const QStringList opened = connectionTexts(window->treeView());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.at(0).endsWith(file + QStringLiteral(" - ReadOnly")))
        << opened.at(0).toStdString();

    // The other file is deleted while the program runs.
    ASSERT_TRUE(QFile::remove(other));
    for (const QString &gone : {missing, other}) {
        SCOPED_TRACE(gone.toStdString());
        testsupport::MessageBoxSeen told;
        user.answerMessage(forms::vbOK, testsupport::readMessageBox(told));
        const int index = gone == missing ? 0 : 1;
        clickMenu(window, QStringLiteral("mnuFile"),
                  window->menuItem(QStringLiteral("mnuFRecent(%1)").arg(index)));
        EXPECT_EQ(user.remaining(), 0u);
        EXPECT_EQ(told.text, QStringLiteral("\"%1\" no longer exists. It is taken off the list of "
                                            "recent files.")
                                 .arg(gone));
        EXPECT_EQ(told.icon, QMessageBox::Warning);
        EXPECT_EQ(connectionTexts(window->treeView()).size(), 1);
    }
    // Only the file that is there is left, at once.
    EXPECT_EQ(shownItems(fileMenu).filter(program.path(QString())),
              QStringList{QStringLiteral("&1 ") + file});
    EXPECT_EQ(tessary::ShellSettings::read(QStringLiteral("Recent0")), file);
    EXPECT_TRUE(tessary::ShellSettings::read(QStringLiteral("Recent1")).isEmpty());

    // A closed file goes on top at once and is there at the next start;
    // the deleted ones do not come back. Quitting closes the file still
    // open, which then goes on top.
    window->AddRecentFile(program.path(QStringLiteral("shop2.sqlite")), 0, QString());
    EXPECT_EQ(window->menuItem(QStringLiteral("mnuFRecent(0)"))->text(),
              QStringLiteral("&1 ") + program.path(QStringLiteral("shop2.sqlite")));
    ASSERT_TRUE(program.quit());
    tessary::MDIForm1 *next = program.start(QString());
    ASSERT_NE(next, nullptr);
    QMenu *menu = next->menu(QStringLiteral("mnuFile"));
    EXPECT_EQ(shownItems(menu).filter(program.path(QString())),
              (QStringList{QStringLiteral("&1 ") + file,
                           QStringLiteral("&2 ") + program.path(QStringLiteral("shop2.sqlite"))}));
    // The File menu as the user opens it, with the list at its end.
    QMenuBar *bar = next->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    EXPECT_TRUE(menu->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/recentfiles.png")));
    // The entry's number opens it from the open menu.
    EXPECT_TRUE(connectionTexts(next->treeView()).isEmpty());
    QTest::keyClick(menu, Qt::Key_1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !connectionTexts(next->treeView()).isEmpty(); }));
    EXPECT_TRUE(
        connectionTexts(next->treeView()).at(0).endsWith(file + QStringLiteral(" - ReadOnly")))
        << connectionTexts(next->treeView()).at(0).toStdString();
}

class ToolsMenu : public ::testing::Test {
protected:
    void TearDown() override { tessary::setToolsFolder(QString()); }

    // A tool: a script writing each argument it got on a line of its own.
    void makeTool(const QString &path) {
        makeScript(path, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.out\"\n"
                         "for a in \"$@\"; do cat \"$a\" >> \"$0.out\" 2>/dev/null; done\n");
    }
    void makeScript(const QString &path, const QByteArray &body) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile tool(path);
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\n" + body);
        tool.close();
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Selects an object of the branch with a click in the tree.
    static void selectObject(tessary::MDIForm1 *window, const QString &objectName) {
        forms::TreeView *tree = window->treeView();
        const forms::NodePtr root = tree->Nodes().find(tessary::RootKey);
        ASSERT_TRUE(root && root->Child());
        const QString folderKey =
            root->Child()->Key() + tessary::KeySeparator + QStringLiteral("Tables");
        tree->Nodes().find(folderKey)->setExpanded(true);
        const forms::NodePtr object =
            tree->Nodes().find(folderKey + tessary::KeySeparator + objectName);
        ASSERT_TRUE(object);
        tree->scrollTo(object->index());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualRect(object->index()).center());
        ASSERT_EQ(tree->SelectedItem(), object);
    }
};

// Files of the folder "Menu" are items of the Table menu, up to three
// sub-folders its sub-menus; a click runs the tool on the selected object
// with an argument list: names with blanks and quotes arrive whole.
TEST_F(ToolsMenu, TheMenuRunsAToolWithTheObjectsFilesAsArguments) {
    TessaryFixture program;
    const QString tools = program.path(QStringLiteral("Menu"));
    QDir().mkpath(tools);
    for (const char *sub : {"01Diff", "02Compare", "03Lint", "04Extra", ".05Hidden"}) {
        QDir(tools).mkpath(QLatin1String(sub));
        makeTool(tools + u'/' + QLatin1String(sub) + QStringLiteral("/01Side.cmd"));
    }
    makeTool(tools + QStringLiteral("/01Argv.cmd"));
    tessary::setToolsFolder(tools);

    const QString file = program.makeDatabase();
    const QString objectName = QStringLiteral("Cust \"Q\" 'List'");
    {
        auto connection = std::make_shared<ado::Connection>();
        connection->Open(QStringLiteral("Provider=SQLite;Data Source=") + file);
        connection->Execute(QStringLiteral("CREATE TABLE \"Cust \"\"Q\"\" 'List'\" (Id INTEGER)"));
        connection->Close();
    }
    forms::ScriptedAnswerer user;
    tessary::MDIForm1 *window = program.start(u'"' + file + u'"');
    ASSERT_NE(window, nullptr);
    window->setTreeMode(tessary::MDIForm1::TreeDocked);
    window->resize(1024, 700);

    QMenu *table = window->menu(QStringLiteral("mnuTable"));
    QStringList items = shownItems(table);
    EXPECT_TRUE(items.contains(QStringLiteral("Argv")));
    QStringList subMenus;
    for (const char *name : {"mnuTExt0", "mnuTExt1", "mnuTExt2"})
        if (window->menuItem(QLatin1String(name))->isVisible())
            subMenus << window->menuItem(QLatin1String(name))->text();
    // The first three of the four plain sub-folders by name, without their
    // first two characters; the dot folder never.
    EXPECT_EQ(subMenus, (QStringList{QStringLiteral("Diff"), QStringLiteral("Compare"),
                                     QStringLiteral("Lint")}));
    EXPECT_EQ(items.filter(QStringLiteral("Hidden")), QStringList());

    // Select the table in the tree with a click, then Table > Argv.
    selectObject(window, objectName);

    clickMenu(window, QStringLiteral("mnuTable"), window->menuItem(QStringLiteral("mnuTExt(0)")));
    QFile out(tools + QStringLiteral("/01Argv.cmd.out"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(out.readAll()).split(u'\n');
    ASSERT_GE(lines.size(), 3);
    // The object's text from the database, in a temporary file removed
    // afterwards, then the object's script file.
    EXPECT_FALSE(QFile::exists(lines.at(0)));
    EXPECT_EQ(lines.at(1), QDir(QDir::tempPath()).filePath(objectName + QStringLiteral(".sql")));
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("SELECT * FROM ")))
        << lines.at(2).toStdString();
    EXPECT_TRUE(window->StatusBar1()->currentMessage().isEmpty());

    // The item of a sub-menu runs its own tool.
    QMenu *sub = window->menu(QStringLiteral("mnuTExt1"));
    ASSERT_EQ(shownItems(sub), QStringList{QStringLiteral("Side")});
    clickMenu(window, QStringLiteral("mnuTable"), sub->actions().at(0), sub);
    const QString folder = window->menuItem(QStringLiteral("mnuTExt1"))->data().toString();
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("01Side.cmd.out"))) << folder.toStdString();
    EXPECT_EQ(user.remaining(), 0u);
}

// The program's folder cannot be written in an installed copy: the user's
// own tools come from the user's data folder, beside those installed with
// the program, in the order of their names, shown without the two
// characters that order them and without their extension.
TEST_F(ToolsMenu, TheUsersOwnToolsJoinThoseOfTheProgramInTheOrderOfTheirNames) {
    TessaryFixture program;
    const QString installed = program.path(QStringLiteral("Menu"));
    const QString own = program.dataHome() + QStringLiteral("/Corvane/Tessary/Menu");
    makeTool(installed + QStringLiteral("/03Lint.exe"));
    makeTool(installed + QStringLiteral("/01Compare.exe"));
    makeTool(own + QStringLiteral("/02Count.sh"));
    makeTool(own + QStringLiteral("/04Save & check.py"));
    makeTool(own + QStringLiteral("/05Run"));
    makeTool(own + QStringLiteral("/.06Hidden.sh"));
    // A sub-folder of the same name in both places is one sub-menu.
    makeTool(installed + QStringLiteral("/07Reports/02Monthly.sh"));
    makeTool(own + QStringLiteral("/07Reports/01Daily.sh"));
    makeTool(own + QStringLiteral("/08Mine/01Export.sh"));
    tessary::setToolsFolder(installed);
    ASSERT_EQ(tessary::userToolsFolder(), own);

    forms::ScriptedAnswerer user;
    tessary::MDIForm1 *window = program.start(u'"' + program.makeDatabase() + u'"');
    ASSERT_NE(window, nullptr);
    window->setTreeMode(tessary::MDIForm1::TreeDocked);
    window->resize(1024, 700);
    QStringList tools;
    for (int i = 0; QAction *item = window->menuItem(QStringLiteral("mnuTExt(%1)").arg(i)); ++i)
        if (item->isVisible())
            tools << item->text();
    EXPECT_EQ(tools, (QStringList{QStringLiteral("Compare"), QStringLiteral("Count"),
                                  QStringLiteral("Lint"), QStringLiteral("Save && check"),
                                  QStringLiteral("Run")}));
    EXPECT_EQ(window->menuItem(QStringLiteral("mnuTExt0"))->text(), QStringLiteral("Reports"));
    EXPECT_EQ(shownItems(window->menu(QStringLiteral("mnuTExt0"))),
              (QStringList{QStringLiteral("Daily"), QStringLiteral("Monthly")}));
    EXPECT_EQ(window->menuItem(QStringLiteral("mnuTExt1"))->text(), QStringLiteral("Mine"));
    EXPECT_FALSE(window->menuItem(QStringLiteral("mnuTExt2"))->isVisible());

    // The user's tool runs like any other.
    selectObject(window, QStringLiteral("Category"));
    QMenu *table = window->menu(QStringLiteral("mnuTable"));
    QMenuBar *bar = window->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(table->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->isVisible(); }, 2000));
    EXPECT_TRUE(testsupport::pictureWithMenus(window).save(
        QStringLiteral(TESSARY_GRAB_FOLDER "/tools-menu.png")));
    QTest::mouseClick(
        table, Qt::LeftButton, {},
        table->actionGeometry(window->menuItem(QStringLiteral("mnuTExt(1)"))).center());
    EXPECT_TRUE(QFile::exists(own + QStringLiteral("/02Count.sh.out")));
    EXPECT_EQ(user.remaining(), 0u);
}

// While a tool runs, the program says it is busy: the waiting pointer, and
// the status bar's "Waiting for external program" with one more dot each
// second; the window keeps drawing itself meanwhile. Both go when it ends.
TEST_F(ToolsMenu, ARunningToolShowsTheProgramBusy) {
    TessaryFixture program;
    const QString tools = program.path(QStringLiteral("Menu"));
    // The tool marks its end, so that a look taken after it, while the
    // click that ran it still ends, is not taken for one while it ran.
    makeScript(tools + QStringLiteral("/01Slow.sh"), "sleep 3\ntouch \"$0.done\"\n");
    const QString ended = tools + QStringLiteral("/01Slow.sh.done");
    tessary::setToolsFolder(tools);
    forms::ScriptedAnswerer user;
    tessary::MDIForm1 *window = program.start(u'"' + program.makeDatabase() + u'"');
    ASSERT_NE(window, nullptr);
    window->setTreeMode(tessary::MDIForm1::TreeDocked);
    window->resize(1024, 700);
    selectObject(window, QStringLiteral("Category"));

    QStringList seen;
    bool busyPointer = false;
    QImage statusBar;
    // Timers still run while the tool is waited for: they look at the window.
    QTimer look;
    look.setInterval(700);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (QFileInfo::exists(ended))
            return;
        seen << window->StatusBar1()->currentMessage();
        busyPointer = busyPointer || (QApplication::overrideCursor() &&
                                      QApplication::overrideCursor()->shape() == Qt::WaitCursor);
        statusBar = window->StatusBar1()->grab().toImage();
    });
    look.start();
    QMenu *table = window->menu(QStringLiteral("mnuTable"));
    QMenuBar *bar = window->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(table->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->isVisible(); }, 2000));
    QTest::mouseClick(
        table, Qt::LeftButton, {},
        table->actionGeometry(window->menuItem(QStringLiteral("mnuTExt(0)"))).center());
    look.stop();
    ASSERT_GE(seen.size(), 2) << "the window took no turn while the tool ran";
    EXPECT_TRUE(busyPointer);
    for (const QString &text : seen)
        EXPECT_TRUE(text.startsWith(QStringLiteral("Waiting for external program.")))
            << text.toStdString();
    EXPECT_GT(seen.last().size(), seen.first().size()) << "one more dot each second";
    EXPECT_TRUE(statusBar.save(QStringLiteral(TESSARY_GRAB_FOLDER "/tool-waiting.png")));
    // Done: the status bar and the pointer are as before.
    EXPECT_TRUE(window->StatusBar1()->currentMessage().isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(user.remaining(), 0u);
}

} // namespace
