// The program's start and end as the user meets them: the start-up check of
// the control library, the layout kept between runs, the tree window's mode
// and the forwarding of a file to the desktop's application.
#include "tessary/shell/commandline.h"
#include "tessary/shell/shellsettings.h"
#include "tessary/shell/start.h"

#include "platform/forms/scriptedanswerer.h"
#include "platform/forms/treeview.h"
#include "platform/forms/twips.h"
#include "platform/sys/process.h"
#include "platform/sys/settings.h"
#include "tests/support/messageboxseen.h"
#include "tests/support/tessaryfixture.h"
#include "tests/tessary/shell/mainwindowuser.h"

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QStatusBar>

#include <cstdio>

#include <gtest/gtest.h>

namespace {

using testsupport::TessaryFixture;
namespace Keys = tessary::ShellSettings;

// An absent key reads as "<missing>", so a test can tell a setting that was not written from one
// stored as an empty text.
QString stored(const QString &key) {
    return sys::GetSetting(Keys::AppName, Keys::Section, key, QStringLiteral("<missing>"));
}
void store(const QString &key, const QString &value) {
    sys::SaveSetting(Keys::AppName, Keys::Section, key, value);
}

// Fixes the scale at 96 dots per inch, where one pixel is 1440 / 96 = 15 twips, so the stored
// numbers do not depend on the screen the test runs on. Declare it before the TessaryFixture:
// locals are destroyed in reverse order, so the scale then still holds while the fixture takes its
// window down.
struct Dpi96 {
    Dpi96() { forms::setLogicalDpiOverride(96, 96); }
    ~Dpi96() { forms::setLogicalDpiOverride(0, 0); }
};

using testsupport::MessageBoxSeen;
using testsupport::readMessageBox;

// Starts the program from the process's arguments, as the executable gets
// them; the window, when there is one, is shown.
tessary::MDIForm1 *startWith(TessaryFixture &program, const QStringList &arguments) {
    // The fixture keeps ownership of the window and receives the exit code. A null window means
    // that the program ended during its start, and the exit code then tells success (0) from an
    // error (1).
    program.window = tessary::Start::MainFromArguments(arguments, program.exitCode);
    if (program.window)
        program.exposed = QTest::qWaitForWindowExposed(program.window.get());
    return program.window.get();
}

TEST(StartupCheck, AMissingControlLibraryShowsInitialCheckAndEndsWithoutTouchingTheSettings) {
    TessaryFixture program;
    // One known entry is stored before the start, so that the comparison of the whole section
    // below notices a key that was added, changed or removed.
    store(Keys::MainWidth, QStringLiteral("12345"));
    program.withoutControlLibrary();
    MessageBoxSeen seen;
    // The answer is queued before the start because the message box comes up inside that call;
    // afterwards it would be too late to read or close it.
    forms::ScriptedAnswerer user;
    user.answerMessage(forms::vbOK, readMessageBox(seen));

    EXPECT_EQ(program.start(QString()), nullptr);
    EXPECT_EQ(program.exitCode, 1);
    EXPECT_EQ(seen.title, QStringLiteral("Initial check"));
    EXPECT_EQ(seen.text, QStringLiteral("ActiveX component can't create object"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    // Nothing left in the queue means that the box really appeared and took its answer.
    EXPECT_EQ(user.remaining(), 0u);
    EXPECT_EQ(sys::GetAllSettings(Keys::AppName, Keys::Section),
              (QList<QPair<QString, QString>>{{Keys::MainWidth, QStringLiteral("12345")}}));
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->objectName() == QStringLiteral("MDIForm1"));
}

TEST(Layout, TheWindowsSizeAndTheTreeModeAreStoredAtQuitAndComeBack) {
    Dpi96 dpi;
    TessaryFixture program;
    tessary::MDIForm1 *window = program.start(QString());
    ASSERT_NE(window, nullptr);
    window->resize(700, 500);
    ASSERT_TRUE(program.quit());
    // Sizes are stored in twips: 700 pixels * 15 = 10500 and 500 * 15 = 7500.
    EXPECT_EQ(stored(Keys::MainWidth), QStringLiteral("10500"));
    EXPECT_EQ(stored(Keys::MainHeight), QStringLiteral("7500"));
    EXPECT_EQ(stored(Keys::MainMaximized), QStringLiteral("False"));
    EXPECT_EQ(stored(Keys::TreeMode), QStringLiteral("1"));
    // The tree's width is only required to be there, as no size was given to the tree here. With
    // the tree Off the key stays absent, which a TreeMode test below checks.
    EXPECT_NE(stored(Keys::TreeWidth), QStringLiteral("<missing>"));

    // The second start in the same process reads what quit() has just written. The pointer is
    // taken anew, since the one from the first start must not be used past quit().
    window = program.start(QString());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(700, 500));
    EXPECT_TRUE(window->frmFree()->isVisible());
    EXPECT_TRUE(window->StatusBar1()->isVisible());
}

// The window comes back where the user left it, not only in its size.
TEST(Layout, TheWindowsPlaceIsStoredAtQuitAndComesBack) {
    Dpi96 dpi;
    TessaryFixture program;
    tessary::MDIForm1 *window = program.start(QString());
    ASSERT_NE(window, nullptr);
    window->resize(600, 450);
    window->move(40, 30);
    ASSERT_TRUE(program.quit());
    // These are twips of the place, 40 * 15 = 600 and 30 * 15 = 450. That they have the same
    // digits as the size in pixels set above is a coincidence.
    EXPECT_EQ(stored(Keys::MainLeft), QStringLiteral("600"));
    EXPECT_EQ(stored(Keys::MainTop), QStringLiteral("450"));

    window = program.start(QString());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->pos(), QPoint(40, 30));
    EXPECT_EQ(window->size(), QSize(600, 450));
}

// The stored place is -3000 / 15 = -200 pixels across and 300 / 15 = 20 down. The height alone
// would be on the screen, yet both coordinates go to 0: the place is given up as a whole, not
// corrected one coordinate at a time.
TEST(Layout, AWindowStoredBeforeTheScreenStartsAtTheTopLeft) {
    Dpi96 dpi;
    TessaryFixture program;
    store(Keys::MainWidth, QStringLiteral("6000"));
    store(Keys::MainHeight, QStringLiteral("6000"));
    store(Keys::MainLeft, QStringLiteral("-3000"));
    store(Keys::MainTop, QStringLiteral("300"));
    tessary::MDIForm1 *window = program.start(QString());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->pos(), QPoint(0, 0));
}

TEST(Layout, AWindowStoredPastTheScreenStartsAtTheTopLeftWithItsSize) {
    Dpi96 dpi;
    TessaryFixture program;
    // This is 150000 / 15 = 10000 pixels. No left or top is stored, and the width must come back
    // uncut even though the window starts at the top left.
    store(Keys::MainWidth, QStringLiteral("150000"));
    store(Keys::MainHeight, QStringLiteral("6000"));
    tessary::MDIForm1 *window = program.start(QString());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->pos(), QPoint(0, 0));
    EXPECT_EQ(window->width(), 10000);
}

TEST(Layout, SettingsThatAreNoNumbersKeepTheirDefaults) {
    Dpi96 dpi;
    TessaryFixture program;
    store(Keys::MainWidth, QStringLiteral("wide"));
    store(Keys::MainHeight, QStringLiteral("6000"));
    store(Keys::TreeMode, QStringLiteral("docked"));
    tessary::MDIForm1 *window = program.start(QString());
    ASSERT_NE(window, nullptr);
    // Each setting is judged by itself: the unreadable width falls back to 1024, while the height
    // beside it still counts, 6000 / 15 = 400.
    EXPECT_EQ(window->size(), QSize(1024, 400));
    EXPECT_TRUE(window->frmFree()->isVisible());
}

// No fixed scale is needed here, as no size is compared. The quit at the end checks that the
// maximized state survives a further run, not only the first reading.
TEST(Layout, AStoredMaximizedWindowStartsMaximized) {
    TessaryFixture program;
    store(Keys::MainMaximized, QStringLiteral("True"));
    tessary::MDIForm1 *window = program.start(QString());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isMaximized());
    ASSERT_TRUE(program.quit());
    EXPECT_EQ(stored(Keys::MainMaximized), QStringLiteral("True"));
}

TEST(TreeMode, AnEmptyCommandLineStartsWithTheStoredMode) {
    TessaryFixture program;
    // Mode 0 is Off. Quit replaces it with 1, so hiding the tree lasts for one run, and a later
    // start with an empty command line shows it again.
    store(Keys::TreeMode, QStringLiteral("0"));
    tessary::MDIForm1 *window = program.start(QString());
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->frmFree()->isVisible());
    ASSERT_TRUE(program.quit());
    EXPECT_EQ(stored(Keys::TreeMode), QStringLiteral("1")) << "the last mode other than Off";
    EXPECT_EQ(stored(Keys::TreeWidth), QStringLiteral("<missing>"))
        << "the tree window was Off: its place is not stored";
}

TEST(TreeMode, AnyCommandLineDocksTheTreeAfterItsFiles) {
    struct Case {
        const char *what;
        QString commandLine;
    };
    TessaryFixture program;
    // Stored once for both cases, so each of them has to overrule a stored Off.
    store(Keys::TreeMode, QStringLiteral("0"));
    const QString file = program.makeDatabase();
    for (const Case &c :
         {Case{"only a switch", QStringLiteral("-r")}, Case{"a file", u'"' + file + u'"'}}) {
        SCOPED_TRACE(c.what);
        tessary::MDIForm1 *window = program.start(c.commandLine);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->frmFree()->isVisible());
        // Visibility only rules out Off; the mode itself has to be the docked one.
        EXPECT_EQ(window->treeMode(), tessary::MDIForm1::TreeDocked);
        // The window is dropped without quit(), which would write the tree mode: the test above
        // sees a stored 0 turn into 1 that way, and the second case would then no longer begin
        // from Off.
        program.window.reset();
    }
}

// A start on a text file: its table's window fills the main window,
// whose caption names the program and the table; the status bar is off and
// View > Status bar says so, and brings it back when clicked. The next start
// without a file shows it again.
TEST(OneTableStart, TheStatusBarAndItsViewItemStayInStep) {
    TessaryFixture program;
    const QString folder = program.path(QStringLiteral("texts"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/people.csv");
    {
        // The block ends the file object's life before the checksum is taken: its destructor
        // flushes and closes, so the checksum and the program both see the complete text.
        QFile people(file);
        ASSERT_TRUE(people.open(QIODevice::WriteOnly));
        people.write("Id,Name\n1,Ann\n2,Bob\n");
    }
    // Compared again after quit(), to show that opening, viewing and closing the table leave the
    // text file's bytes as they were.
    const QByteArray before = testsupport::checksum(file);
    tessary::MDIForm1 *window = startWith(program, QStringList{file});
    ASSERT_NE(window, nullptr);
    window->resize(1024, 700);
    QAction *item = window->menuItem(QStringLiteral("mnuVStatusbar"));
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(window->mdiArea()->subWindowList().size(), 1);
    EXPECT_TRUE(window->mdiArea()->subWindowList().first()->isMaximized());
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Corvane Tessary - [people")))
        << window->windowTitle().toStdString();
    EXPECT_FALSE(window->StatusBar1()->isVisible());
    EXPECT_FALSE(item->isChecked());
    // With true the menus are opened and left open for the picture, and the item is not chosen.
    // Were it chosen here too, the click below would be the second one and would hide the status
    // bar again.
    testsupport::chooseMenu(window, {QStringLiteral("mnuView"), QStringLiteral("mnuVStatusbar")},
                            true);
    testsupport::pictureWithMenus(window).save(QStringLiteral(TESSARY_GRAB_FOLDER) +
                                               QStringLiteral("/onetable-viewmenu.png"));
    testsupport::closeMenus(window);
    testsupport::chooseMenu(window, {QStringLiteral("mnuView"), QStringLiteral("mnuVStatusbar")});
    EXPECT_TRUE(window->StatusBar1()->isVisible());
    EXPECT_TRUE(item->isChecked());
    ASSERT_TRUE(program.quit());
    EXPECT_EQ(testsupport::checksum(file), before);

    window = program.start(QString());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Corvane Tessary"));
    EXPECT_TRUE(window->StatusBar1()->isVisible());
    EXPECT_TRUE(window->menuItem(QStringLiteral("mnuVStatusbar"))->isChecked());
}

// The names a desktop hands over as arguments: blanks and double quotes in
// one name, a switch before it. Each file opens whole, read-only where the
// switch says so, and nothing is written to either.
TEST(CommandLine, ArgumentsHoldingBlanksAndDoubleQuotesOpenTheirFiles) {
    TessaryFixture program;
    // One name holds a pair of double quotes and the other a single unpaired one, so a start that
    // joined the arguments and split them again at quotes would lose a name or cut it.
    const QString quoted = program.makeDatabase(QStringLiteral("my \"best\" shop.sqlite"));
    const QString other = program.makeDatabase(QStringLiteral("other \"shop.sqlite"));
    const QByteArray before[] = {testsupport::checksum(quoted), testsupport::checksum(other)};
    tessary::MDIForm1 *window =
        startWith(program, QStringList{QStringLiteral("-r"), quoted, other});
    ASSERT_NE(window, nullptr);
    const QStringList shown = testsupport::connectionTexts(window->treeView());
    // The count is asserted, not just expected, because the lines below index both entries.
    ASSERT_EQ(shown.size(), 2) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown[0].endsWith(quoted + QStringLiteral(" - ReadOnly")))
        << shown[0].toStdString();
    // Ending in the bare file name also shows that there is no read-only mark: -r applies to the
    // file right after it and not to the next one.
    EXPECT_TRUE(shown[1].endsWith(other)) << shown[1].toStdString();
    ASSERT_TRUE(program.quit());
    EXPECT_EQ(testsupport::checksum(quoted), before[0]);
    EXPECT_EQ(testsupport::checksum(other), before[1]);
}

// A name given in another character set than UTF-8 (here Latin-1's é as
// the byte E9) names no file a text can name: it is told, readably, and
// left out; the other names open as given.
TEST(CommandLine, ANameThatIsNoUtf8IsToldAndLeftOut) {
    TessaryFixture program;
    const QString good = program.makeDatabase(QStringLiteral("café.sqlite"));
    const QString folder = QFileInfo(good).absolutePath();
    // The file is there, under a name that only its bytes can give.
    const QByteArray strange = QFile::encodeName(folder) + "/caf\xE9.sqlite";
    // The file is made with fopen because a QString cannot carry the lone byte E9. A null result
    // is accepted, as a file system may refuse such a name; the checks below concern the name's
    // bytes and not the file's content.
    if (std::FILE *f = std::fopen(strange.constData(), "w"))
        std::fclose(f);
    // Kept in a variable because argv stores only the pointer; the bytes of a temporary would be
    // gone before the start reads them.
    const QByteArray goodBytes = QFile::encodeName(good);
    const char *argv[] = {"tessary", strange.constData(), goodBytes.constData()};
    forms::ScriptedAnswerer user;
    MessageBoxSeen told;
    user.answerMessage(forms::vbOK, readMessageBox(told));
    // This entry takes the raw bytes of argv, so startWith, which takes texts already decoded,
    // cannot serve here. The count of 3 includes the program's own name.
    program.window = tessary::Start::MainFromSystem(3, argv, program.exitCode);
    ASSERT_NE(program.window, nullptr);
    EXPECT_EQ(user.remaining(), 0u);
    // The byte that cannot be decoded is shown as the four characters \xE9, which keeps the
    // message readable and still identifies the file.
    EXPECT_TRUE(told.text.contains(QStringLiteral("/caf\\xE9.sqlite' is not UTF-8")))
        << told.text.toStdString();
    // The files open once the window shows.
    program.exposed = QTest::qWaitForWindowExposed(program.window.get());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !testsupport::connectionTexts(program.window->treeView()).isEmpty(); },
        60000));
    const QStringList shown = testsupport::connectionTexts(program.window->treeView());
    ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown[0].endsWith(good)) << shown[0].toStdString();
    // The same arguments go straight through the splitting step: the result leaves out the
    // program's name and the undecodable one, which is returned separately in its readable form.
    QStringList refused;
    EXPECT_EQ(tessary::Start::ArgumentsOf(3, argv, &refused), QStringList{good});
    EXPECT_EQ(refused, QStringList{folder + QStringLiteral("/caf\\xE9.sqlite")});
    ASSERT_TRUE(program.quit());
}

// Puts a recorder in place of the desktop's opener, so a test sees which URLs were handed over and
// no application is launched.
class Forward : public ::testing::Test {
protected:
    Forward() {
        sys::setShellOpener([this](const QUrl &url) {
            opened << url;
            // True reports a successful launch, which lets the program end with exit code 0.
            return true;
        });
    }
    // The opener is process-wide and its lambda holds this fixture's address, so it is replaced
    // before the members go; a later call would otherwise write into a destroyed list.
    ~Forward() override { sys::setShellOpener({}); }
    TessaryFixture program;
    QList<QUrl> opened;
};

TEST_F(Forward, HandsTheDatabaseToTheDesktopsApplicationAndEnds) {
    // The apostrophe, the semicolon and "Mode=Write" would mean something inside a quoted text or
    // a connection string; here they are plain parts of the name.
    const QString file = program.makeDatabase(QStringLiteral("it's my;Mode=Write.sqlite"));
    for (const QString &sw : {QStringLiteral("-a"), QStringLiteral("-A")}) {
        SCOPED_TRACE(sw.toStdString());
        // The list is compared whole, so without this the second pass would find two URLs.
        opened.clear();
        EXPECT_EQ(program.start(sw + QStringLiteral(" \"") + file + u'"'), nullptr);
        EXPECT_EQ(program.exitCode, 0);
        EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(file)});
    }
}

TEST_F(Forward, ANameWithBlanksAndDoubleQuotesIsHandedOverWhole) {
    const QString file = program.makeDatabase(QStringLiteral("the \"shop\" of ann.sqlite"));
    // The arguments go in as a list because the name has double quotes of its own, which the
    // quoted command line of the test above would have to escape.
    EXPECT_EQ(startWith(program, QStringList{QStringLiteral("-a"), file}), nullptr);
    EXPECT_EQ(program.exitCode, 0);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(file)});
}

TEST_F(Forward, WithoutAFileShowsTheErrorAndOpensNothing) {
    struct Case {
        const char *what;
        QString commandLine;
        QString message;
    };
    const Case cases[] = {
        {"no file", QStringLiteral("-a"), QStringLiteral("No database file was named after -a.")},
        {"a missing file", QStringLiteral("-a /nonexistent/shop.sqlite"),
         QStringLiteral("File not found: /nonexistent/shop.sqlite")},
        {"a file that is no database",
         QStringLiteral("-a ") + program.path(QStringLiteral("notes.txt")),
         QStringLiteral("file is not a database: ") + program.path(QStringLiteral("notes.txt"))},
    };
    // The table above needs only the path of this file; the file itself has to exist before the
    // loop reaches its case.
    QFile notes(program.path(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    // The content matters: SQLite takes an empty file for an empty database, whereas bytes without
    // its header bring the error "file is not a database".
    notes.write(QByteArray(2048, 'x'));
    // Closed by hand because the object lives until the end of the test, and bytes still in its
    // buffer would be missing from the file the program reads.
    notes.close();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so a message left from the case before cannot satisfy the
        // checks.
        MessageBoxSeen seen;
        forms::ScriptedAnswerer user;
        user.answerMessage(forms::vbOK, readMessageBox(seen));
        EXPECT_EQ(program.start(c.commandLine), nullptr);
        EXPECT_EQ(program.exitCode, 1);
        EXPECT_EQ(seen.text, c.message);
        EXPECT_EQ(seen.icon, QMessageBox::Critical);
        EXPECT_TRUE(opened.isEmpty());
    }
}

} // namespace
