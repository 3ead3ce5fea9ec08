// Connection files as the user meets them: a connection made in the
// connection dialog, saved with File > Save as through the properties
// dialog, read back (no password in it) and opened again; files that are
// malformed or hand-written.
#include "tessary/model/connection/connections.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/shell/connectionfile.h"
#include "tessary/shell/frmconnprops.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/connection.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/forms/treeview.h"
#include "platform/sys/help.h"
#include "platform/sys/profile.h"
#include "platform/vb/conversions.h"
#include "tests/support/choiceclick.h"
#include "tests/support/filebytes.h"
#include "tests/support/messageboxseen.h"
#include "tests/support/tessaryfixture.h"
#include "tests/tessary/shell/mainwindowuser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTextBrowser>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using testsupport::connectionTexts;

using testsupport::TessaryFixture;

using testsupport::fileBytes;

void writeBytes(const QString &file, const QByteArray &bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Chooses a menu item as the user does: opens the menu bar's menu with a
// click and clicks the item in the menu that opened.
void chooseMenuItem(tessary::MDIForm1 *window, const QString &menuName, const QString &itemName,
                    const QString &subMenuName = {}) {
    QMenu *menu = window->menu(menuName);
    ASSERT_NE(menu, nullptr);
    QMenuBar *bar = window->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    if (!subMenuName.isEmpty()) {
        QMenu *sub = window->menu(subMenuName);
        ASSERT_NE(sub, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          menu->actionGeometry(sub->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return sub->isVisible(); }, 2000));
        menu = sub;
    }
    QAction *item = window->menuItem(itemName);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

void click(QWidget *parent, const char *name) {
    auto *button = parent->findChild<QPushButton *>(QLatin1String(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

// The program started without a file, and its user.
class ConnectionFiles : public ::testing::Test {
protected:
    void SetUp() override {
        window = program.start(QString());
        ASSERT_NE(window, nullptr);
    }
    // File > Open; the user's answers, the file first, are scripted before.
    void chooseOpen() {
        chooseMenuItem(window, QStringLiteral("mnuFile"), QStringLiteral("mnuFOpen"));
        QApplication::processEvents();
    }

    TessaryFixture program;
    forms::ScriptedAnswerer user;
    tessary::MDIForm1 *window = nullptr;
};

// The Data Links dialog filled in as the user does: the ODBC provider, the
// connection string without its user and password, then those two in
// their boxes.
void fillDataLinks(QDialog *links, const QString &connectionString, const QString &userName,
                   const QString &password) {
    ASSERT_EQ(links->objectName(), QStringLiteral("frmDataLinks"));
    auto *provider = links->findChild<QComboBox *>(QStringLiteral("cboProvider"));
    provider->setFocus();
    provider->lineEdit()->selectAll();
    QTest::keyClicks(provider->lineEdit(), QStringLiteral("MSDASQL.1"));
    QString source = connectionString;
    for (const char *key : {"Uid", "Pwd"})
        source.remove(QRegularExpression(QStringLiteral(";?%1=[^;]*").arg(QLatin1String(key)),
                                         QRegularExpression::CaseInsensitiveOption));
    QTest::keyClicks(links->findChild<QPlainTextEdit *>(QStringLiteral("txtSource")), source);
    QTest::keyClicks(links->findChild<QLineEdit *>(QStringLiteral("txtUser")), userName);
    auto *secret = links->findChild<QLineEdit *>(QStringLiteral("txtPassword"));
    QTest::keyClicks(secret, password);
    EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
}

// The text box of a control-library box in the properties dialog.
QLineEdit *editOf(tessary::frmConnProps *dialog, int index) {
    return dialog->txtConnProps(index)->widget()->findChild<QLineEdit *>();
}

void saveGrab(QWidget *widget, const char *name) {
    EXPECT_TRUE(widget->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/") + QLatin1String(name) +
                                    QStringLiteral(".png")));
}

// A hand-written file: comments, blanks around names, quotes, CR LF line
// ends and a relation section the program does not own.
const QByteArray handWritten = "; made by hand\r\n"
                               "[1]\r\n"
                               "Title = Shop \"copy\"\r\n"
                               "Connection=\"Provider=SQLite;Data Source=shop.sqlite\"\r\n"
                               "Login prompt=2\r\n"
                               "Cursor=3\r\n"
                               "ProfessionalMode=0\r\n"
                               "ScriptPath=\r\n"
                               "\r\n"
                               "[main.Product]\r\n"
                               "CategoryId?1=>-Category.CategoryId\r\n";

TEST(ConnectionFile, AFileReadAndWrittenUnchangedStaysByteForByte) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shop.conn"));
    writeBytes(file, handWritten);
    const vb::Variant props = tessary::ConnectionFile::read(file);
    EXPECT_EQ(vb::CStr(props.at(tessary::cpTitle)), QStringLiteral("Shop \"copy\""));
    EXPECT_EQ(vb::CStr(props.at(tessary::cpConnectionString)),
              QStringLiteral("Provider=SQLite;Data Source=shop.sqlite"));
    tessary::ConnectionFile::write(props);
    EXPECT_EQ(fileBytes(file), handWritten);
}

TEST(ConnectionFile, MissingKeysTakeTheirDefaultsAndPasswordsNeverReachTheFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("server.conn"));
    writeBytes(file, "[1]\nTitle=Server\n");
    vb::Variant props = tessary::ConnectionFile::read(file);
    EXPECT_EQ(vb::CStr(props.at(tessary::cpLoginPrompt)), QStringLiteral("2"));
    EXPECT_EQ(vb::CStr(props.at(tessary::cpCursor)), QStringLiteral("3"));
    EXPECT_EQ(vb::CStr(props.at(tessary::cpProfessionalMode)), QStringLiteral("0"));
    EXPECT_EQ(vb::CStr(props.at(tessary::cpScriptFolder)), QString());

    const struct {
        const char *given;
        const char *written;
    } cases[] = {
        {"Provider=MSDASQL.1;DSN=shop;UID=ann;PWD=s3cr;et",
         "Provider=MSDASQL.1;DSN=shop;UID=ann;et"},
        {"Driver={PostgreSQL Unicode};Server=h;Uid=ann;Pwd=\"a;b\";Database=d",
         "Driver={PostgreSQL Unicode};Server=h;Uid=ann;Database=d"},
        {"Provider=SQLite;Data Source=x.db;Password=p;Jet OLEDB:Database Password=q",
         "Provider=SQLite;Data Source=x.db"},
        {"Provider=SQLite;Data Source=x.db", "Provider=SQLite;Data Source=x.db"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        props.at(tessary::cpConnectionString) = QString::fromLatin1(c.given);
        tessary::ConnectionFile::write(props);
        EXPECT_EQ(sys::GetPrivateProfileString(QStringLiteral("1"), QStringLiteral("Connection"),
                                               QString(), file),
                  QString::fromLatin1(c.written));
        EXPECT_FALSE(fileBytes(file).contains("s3cr"));
    }
}

// A connection file that is no INI file at all, or one cut off in the
// middle, opens nothing without asking what to connect to, and stays as it was.
TEST_F(ConnectionFiles, AMalformedFileAsksForTheConnectionAndIsLeftAsItWas) {
    static const char garbageBytes[] = "\x00\xff\xfe[1\nTitle\x01=\x02\n\x00Connection";
    const QByteArray garbage(garbageBytes, sizeof garbageBytes - 1);
    const QByteArray truncated("[1]\nTitle=Half\nConnection=\"Provider=SQ");
    for (const QByteArray &bytes : {garbage, truncated}) {
        const QString file = program.path(QStringLiteral("bad.conn"));
        writeBytes(file, bytes);
        bool askedConnection = false;
        user.answerFile(file);
        // A truncated value is taken as it stands; its open fails and is told.
        if (bytes == truncated)
            user.answerMessage(forms::vbOK);
        user.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
            askedConnection = prompt.dialog->objectName() == QLatin1String("frmDataLinks") ||
                              prompt.dialog->objectName() == QLatin1String("frmConnProps");
            prompt.dialog->reject();
        });
        // Cancelled, nothing is left in the tree: no closed connection
        // without a branch.
        chooseOpen();
        EXPECT_TRUE(askedConnection);
        EXPECT_EQ(fileBytes(file), bytes);
        EXPECT_EQ(user.remaining(), 0u);
        EXPECT_TRUE(connectionTexts(window->treeView()).isEmpty());
        EXPECT_TRUE(tessary::gConnections().size() <= 1 || !tessary::gConnections().back());
    }
}

// The box of a connection that cannot be opened offers Help, which opens
// the help's section on connecting and keeps the box; OK goes on to the
// connection's properties.
TEST_F(ConnectionFiles, TheHelpOfAFailedOpenShowsHowToConnect) {
    const QString file = program.path(QStringLiteral("nowhere.conn"));
    writeBytes(file, "[1]\nTitle=Nowhere\nConnection=Provider=MSDASQL.1;DSN=no such source\n");
    testsupport::HelpSeen help;
    user.answerFile(file);
    testsupport::answerWithHelpThenOk(user, help);
    user.cancel();
    chooseOpen();
    EXPECT_EQ(user.remaining(), 0u);
    EXPECT_EQ(help.buttons, (QStringList{QStringLiteral("Help"), QStringLiteral("OK")}));
    EXPECT_EQ(help.titleAfterHelp, QStringLiteral("Open Connection"));
    const QUrl shown = help.page;
    EXPECT_EQ(shown.fragment(), QStringLiteral("104"));
    EXPECT_TRUE(shown.toLocalFile().endsWith(QStringLiteral("/Tessary/index.html")))
        << shown.toString().toStdString();
    QTextBrowser *browser = sys::helpBrowser();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Connecting to a server")));
    browser->window()->resize(640, 480);
    saveGrab(browser->window(), "help-connecting");
    sys::CloseAllHelp();
    EXPECT_TRUE(connectionTexts(window->treeView()).isEmpty());
}

// A connection file that names no title, whose connection does not open:
// the properties dialog offered after the failure shows a title made of
// what is known of the connection, with no label left over from what is
// not (no ": Connection: " of an engine and a place unknown).
TEST_F(ConnectionFiles, AFailedOpenOffersATitleWithoutEmptyParts) {
    const QString missing = program.path(QStringLiteral("gone/shop.sqlite"));
    const struct {
        QString connection;
        QString title;
    } cases[] = {
        {QStringLiteral("Provider=MSDASQL.1;DSN=no such source"), QString()},
        {QStringLiteral("Provider=SQLite;Data Source=") + missing,
         QStringLiteral("Connection: ") + missing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.connection.toStdString());
        const QString file = program.path(QStringLiteral("untitled.conn"));
        writeBytes(file, "[1]\nTitle=\nConnection=" + c.connection.toUtf8() + "\nCursor=3\n");
        QString shownTitle = QStringLiteral("<not shown>");
        user.answerFile(file);
        user.answerMessage(forms::vbOK);
        user.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
            auto *dialog = dynamic_cast<tessary::frmConnProps *>(prompt.dialog);
            ASSERT_NE(dialog, nullptr);
            shownTitle = editOf(dialog, tessary::cpTitle)->text();
            saveGrab(dialog, "connprops-failed-title");
            click(dialog, "cmdCancel");
        });
        chooseOpen();
        EXPECT_EQ(user.remaining(), 0u);
        EXPECT_EQ(shownTitle, c.title);
        EXPECT_FALSE(shownTitle.startsWith(u':'));
        EXPECT_FALSE(shownTitle.trimmed().endsWith(u':'));
        EXPECT_TRUE(connectionTexts(window->treeView()).isEmpty());
    }
}

// A file that cannot be read is told as such; nothing is asked or opened.
TEST_F(ConnectionFiles, AnUnreadableFileIsReportedAndNothingOpens) {
    const QString folder = program.path(QStringLiteral("folder.conn"));
    QDir().mkpath(folder); // a folder by a connection file's name cannot be read
    testsupport::MessageBoxSeen told;
    user.answerMessage(forms::vbOK, testsupport::readMessageBox(told));
    window->OpenJet(folder, 0);
    EXPECT_EQ(user.remaining(), 0u);
    EXPECT_EQ(told.title, QStringLiteral("Read connection file"));
    EXPECT_EQ(told.icon, QMessageBox::Critical);
    EXPECT_TRUE(connectionTexts(window->treeView()).isEmpty());
}

// A connection file from someone else names a library as its ODBC driver
// by a path (or by a name the driver manager has not registered, or a file
// data source): the open is refused with the reason before the driver
// manager sees the string, so the library never loads into the program,
// and nothing is left in the tree. The file stays as it was.
TEST_F(ConnectionFiles, ADriverNamedByAPathIsRefusedAndNeverLoaded) {
    const QString mark = program.path(QStringLiteral("loaded.mark"));
    qputenv("CORVANE_STRANGE_DRIVER_MARK", mark.toUtf8());
    const QString library = QStringLiteral(TESSARY_STRANGE_DRIVER);
    ASSERT_TRUE(QFileInfo::exists(library));
    struct Case {
        const char *label;
        QString connection;
        QString reason;
    } cases[] = {
        {"path", QStringLiteral("Provider=MSDASQL;Driver=%1;Database=sales").arg(library),
         QStringLiteral("by the path '%1'").arg(library)},
        {"braced path", QStringLiteral("Provider=MSDASQL;Driver={%1};Database=sales").arg(library),
         QStringLiteral("by the path '%1'").arg(library)},
        {"nested path",
         QStringLiteral("Provider=MSDASQL;Extended Properties=\"Driver=%1;Database=sales\"")
             .arg(library),
         QStringLiteral("by the path '%1'").arg(library)},
        {"unregistered name",
         QStringLiteral("Provider=MSDASQL;Driver=%1;Database=sales")
             .arg(QFileInfo(library).fileName()),
         QStringLiteral("which the ODBC driver manager has not registered")},
        {"file data source", QStringLiteral("Provider=MSDASQL;FileDSN=%1").arg(library),
         QStringLiteral("file data source")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString file = program.path(QStringLiteral("sales.conn"));
        const QByteArray bytes =
            "[1]\r\nTitle=Sales\r\nConnection=" + c.connection.toUtf8() + "\r\nCursor=3\r\n";
        writeBytes(file, bytes);
        testsupport::MessageBoxSeen told;
        user.answerMessage(forms::vbOK, testsupport::readMessageBox(told));
        window->OpenJet(file, 0);
        EXPECT_EQ(user.remaining(), 0u);
        EXPECT_EQ(told.title, QStringLiteral("Open Connection"));
        EXPECT_TRUE(told.text.contains(c.reason)) << told.text.toStdString();
        EXPECT_TRUE(told.text.contains(QStringLiteral("registered"))) << told.text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(mark)) << "the library was loaded";
        EXPECT_TRUE(connectionTexts(window->treeView()).isEmpty());
        EXPECT_EQ(fileBytes(file), bytes);
    }
    qunsetenv("CORVANE_STRANGE_DRIVER_MARK");
}

// Opening a connection while the program runs, from a file that asks for
// either mode or as a new connection, leaves View > Professional and View >
// Compare Script Files as the user set them; a file named on the command
// line still starts the program in the mode it asks for.
TEST_F(ConnectionFiles, OpeningAConnectionLeavesTheViewModesAsTheUserSetThem) {
    const QString database = program.makeDatabase();
    auto connFile = [&](const char *name, const char *mode) {
        const QString file = program.path(QLatin1String(name));
        writeBytes(file, "[1]\nTitle=" + QByteArray(name) +
                             "\nConnection=\"Provider=SQLite;Data Source=" + database.toUtf8() +
                             "\"\nCursor=3\nProfessionalMode=" + mode + "\n");
        return file;
    };
    const QString on = connFile("on.conn", "1");
    const QString off = connFile("off.conn", "0");
    const QByteArray files[] = {fileBytes(on), fileBytes(off)};
    QAction *professional = window->menuItem(QStringLiteral("mnuVProfessional"));
    QAction *compare = window->menuItem(QStringLiteral("mnuVCompareScriptFiles"));
    auto modes = [&] { return std::pair(professional->isChecked(), compare->isChecked()); };
    auto openByMenu = [&](const QString &file) {
        user.answerFile(file);
        chooseOpen();
        EXPECT_EQ(user.remaining(), 0u);
    };

    openByMenu(on);
    EXPECT_EQ(connectionTexts(window->treeView()).value(0), QStringLiteral("on.conn"));
    EXPECT_EQ(modes(), std::pair(false, false)) << "a file asking for professional mode";
    EXPECT_EQ(window->menu(QStringLiteral("mnuTable"))->title(), QStringLiteral("&Table"));

    chooseMenuItem(window, QStringLiteral("mnuView"), QStringLiteral("mnuVProfessional"));
    chooseMenuItem(window, QStringLiteral("mnuView"), QStringLiteral("mnuVCompareScriptFiles"));
    ASSERT_EQ(modes(), std::pair(true, true));
    openByMenu(off);
    EXPECT_EQ(connectionTexts(window->treeView()).size(), 2);
    EXPECT_EQ(modes(), std::pair(true, true)) << "a file asking for plain mode";
    EXPECT_EQ(window->menu(QStringLiteral("mnuTable"))->title(), QStringLiteral("&Object"));

    // A new connection whose dialog is cancelled.
    user.act(forms::PromptKind::Form, [](forms::Prompt &prompt) { prompt.dialog->reject(); });
    chooseMenuItem(window, QStringLiteral("mnuFile"), QStringLiteral("mnuFNOleDbConnection"),
                   QStringLiteral("mnuFNew"));
    QApplication::processEvents();
    EXPECT_EQ(user.remaining(), 0u);
    EXPECT_EQ(modes(), std::pair(true, true)) << "a new connection";
    EXPECT_EQ(connectionTexts(window->treeView()).size(), 2);

    program.window.reset();
    window = program.start(u'"' + on + u'"');
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->menuItem(QStringLiteral("mnuVProfessional"))->isChecked())
        << "the file named at start sets the mode it asks for";
    program.window.reset();
    EXPECT_EQ(fileBytes(on), files[0]);
    EXPECT_EQ(fileBytes(off), files[1]);
}

// The choice of the properties dialog's cursor box, as the user clicks it.
void chooseOption(QWidget *box, const QString &text) {
    ASSERT_TRUE(testsupport::clickChoice(box, text)) << "no option " << text.toStdString();
    for (const QRadioButton *option : box->findChildren<QRadioButton *>()) {
        if (option->isVisible() && option->text().remove(u'&') == text) {
            EXPECT_TRUE(option->isChecked()) << text.toStdString();
        }
    }
}

// The choices of an option box as the user reads them, without mnemonics.
QStringList choicesOf(QWidget *box) {
    QStringList texts;
    for (const QRadioButton *option : box->findChildren<QRadioButton *>())
        if (option->isVisible())
            texts << option->text().remove(u'&');
    for (const QListWidget *list : box->findChildren<QListWidget *>())
        for (int i = 0; list->isVisible() && i < list->count(); ++i)
            texts << list->item(i)->text().remove(u'&');
    return texts;
}

// The login prompt's choices read as words spelt right.
TEST_F(ConnectionFiles, TheLoginPromptOffersItsChoicesInPlainWords) {
    const QString database = program.makeDatabase();
    const QString source = program.path(QStringLiteral("shop.conn"));
    writeBytes(source, "[1]\nTitle=Shop\nConnection=\"Provider=SQLite;Data Source=" +
                           database.toUtf8() + "\"\n");
    user.answerFile(source);
    chooseOpen();
    ASSERT_EQ(user.remaining(), 0u);
    QStringList choices;
    user.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
        auto *dialog = dynamic_cast<tessary::frmConnProps *>(prompt.dialog);
        ASSERT_NE(dialog, nullptr);
        choices = choicesOf(dialog->txtConnProps(tessary::cpLoginPrompt)->widget());
        saveGrab(dialog, "connprops-loginprompt");
        click(dialog, "cmdCancel");
    });
    chooseMenuItem(window, QStringLiteral("mnuFile"), QStringLiteral("mnuFSaveAs"));
    ASSERT_EQ(user.remaining(), 0u);
    EXPECT_EQ(choices,
              (QStringList{QStringLiteral("Prompt if necessary"), QStringLiteral("Prompt always"),
                           QStringLiteral("Prompt only what needed")}));
}

struct StartModeCase {
    const char *name;
    bool programProfessional; // the mode the program runs in at the save
    bool boxTicked;           // "Professional Mode on Startup" as the user leaves it
    const char *cursor;       // the cursor chosen
    const char *modeWritten;
    const char *cursorWritten;
    int cursorLocation; // of the connection opened from the file
};

class ConnectionFileStartMode : public ConnectionFiles,
                                public ::testing::WithParamInterface<StartModeCase> {};

// File > Save as writes the start mode the dialog's box shows, whatever
// mode the program runs in, and the cursor chosen; the dialog shows both
// again, and the file opens a connection with that cursor. The file the
// connection came from stays as it was.
TEST_P(ConnectionFileStartMode, SaveAsWritesWhatTheDialogShows) {
    const StartModeCase &c = GetParam();
    const QString database = program.makeDatabase();
    const QString source = program.path(QStringLiteral("shop.conn"));
    writeBytes(source,
               "[1]\nTitle=Shop\nConnection=\"Provider=SQLite;Data Source=" + database.toUtf8() +
                   "\"\nCursor=" + (c.cursorWritten[0] == '3' ? "2" : "3") +
                   "\nProfessionalMode=" + (c.boxTicked ? "0" : "1") + "\n");
    const QByteArray sourceBytes = fileBytes(source);
    user.answerFile(source);
    chooseOpen();
    ASSERT_EQ(user.remaining(), 0u);
    ASSERT_EQ(connectionTexts(window->treeView()), QStringList{QStringLiteral("Shop")});
    QAction *professional = window->menuItem(QStringLiteral("mnuVProfessional"));
    if (professional->isChecked() != c.programProfessional)
        chooseMenuItem(window, QStringLiteral("mnuView"), QStringLiteral("mnuVProfessional"));
    ASSERT_EQ(professional->isChecked(), c.programProfessional);

    const QString saved = program.path(QStringLiteral("saved.conn"));
    user.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
        auto *dialog = dynamic_cast<tessary::frmConnProps *>(prompt.dialog);
        ASSERT_NE(dialog, nullptr);
        auto *box = dialog->findChild<QCheckBox *>(QStringLiteral("chkConnProps(5)"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isChecked(), !c.boxTicked) << "the box shows the file's mode";
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        ASSERT_EQ(box->isChecked(), c.boxTicked);
        chooseOption(dialog->txtConnProps(tessary::cpCursor)->widget(),
                     QString::fromLatin1(c.cursor));
        click(dialog, "cmdEditFilename");
        click(dialog, "cmdOK");
    });
    user.answerFile(saved);
    chooseMenuItem(window, QStringLiteral("mnuFile"), QStringLiteral("mnuFSaveAs"));
    ASSERT_EQ(user.remaining(), 0u);
    EXPECT_EQ(professional->isChecked(), c.programProfessional) << "the save switched the mode";
    EXPECT_EQ(sys::GetPrivateProfileString(QStringLiteral("1"), QStringLiteral("ProfessionalMode"),
                                           QString(), saved),
              QLatin1String(c.modeWritten));
    EXPECT_EQ(sys::GetPrivateProfileString(QStringLiteral("1"), QStringLiteral("Cursor"), QString(),
                                           saved),
              QLatin1String(c.cursorWritten));
    EXPECT_EQ(fileBytes(source), sourceBytes);

    // The dialog shows again what the user chose; Cancel writes nothing.
    const QByteArray savedBytes = fileBytes(saved);
    bool shownTicked = !c.boxTicked;
    user.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
        auto *box = prompt.dialog->findChild<QCheckBox *>(QStringLiteral("chkConnProps(5)"));
        ASSERT_NE(box, nullptr);
        shownTicked = box->isChecked();
        click(prompt.dialog, "cmdCancel");
    });
    chooseMenuItem(window, QStringLiteral("mnuFile"), QStringLiteral("mnuFSaveAs"));
    ASSERT_EQ(user.remaining(), 0u);
    EXPECT_EQ(shownTicked, c.boxTicked);
    EXPECT_EQ(fileBytes(saved), savedBytes);

    // Opened from the file, the connection has the cursor chosen.
    user.answerFile(saved);
    chooseOpen();
    ASSERT_EQ(user.remaining(), 0u);
    ASSERT_EQ(connectionTexts(window->treeView()).size(), 2);
    ASSERT_TRUE(tessary::gConnections().back());
    EXPECT_EQ(tessary::gConnections().back()->CursorLocation(), c.cursorLocation);
    EXPECT_EQ(fileBytes(saved), savedBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, ConnectionFileStartMode,
    ::testing::Values(StartModeCase{"UntickedWhileProfessional", true, false, "Client cursor", "0",
                                    "3", ado::adUseClient},
                      StartModeCase{"TickedWhilePlain", false, true, "Server cursor", "1", "2",
                                    ado::adUseServer}),
    [](const auto &info) { return std::string(info.param.name); });

class ConnectionFilesOnServer : public ::testing::Test {
protected:
    void SetUp() override {
        driver = qEnvironmentVariable("CORVANE_TEST_PG_DRIVER");
        if (driver.isEmpty())
            GTEST_SKIP() << "no PostgreSQL server (run through scripts/servers.sh)";
    }
    QString driver;
};

// File > New > OLE DB Connection on a machine with ODBC data sources: the
// dialog lists them, says that a connection string may be typed and speaks
// of ODBC, not of providers; a click on a data source and OK connect to it.
TEST_F(ConnectionFilesOnServer, TheDialogListsTheOdbcDataSourcesAndConnectsToTheOneClicked) {
    if (qEnvironmentVariable("CORVANE_TEST_PG_DSN") != QLatin1String("DSN=corvane_pg"))
        GTEST_SKIP() << "no data source corvane_pg (run through scripts/servers.sh)";
    TessaryFixture program;
    forms::ScriptedAnswerer user;
    tessary::MDIForm1 *window = program.start(QString());
    ASSERT_NE(window, nullptr);
    window->resize(1024, 700);
    QStringList listed;
    QStringList labels;
    QString chosen;
    QString through;
    user.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
        QDialog *links = prompt.dialog;
        ASSERT_EQ(links->objectName(), QStringLiteral("frmDataLinks"));
        for (QLabel *label : links->findChildren<QLabel *>())
            if (label->isVisible())
                labels << label->text().remove(u'&');
        auto *sources = links->findChild<QListWidget *>(QStringLiteral("lstDataSources"));
        ASSERT_TRUE(sources && sources->isVisible());
        QListWidgetItem *pg = nullptr;
        for (int i = 0; i < sources->count(); ++i) {
            listed << sources->item(i)->text();
            if (sources->item(i)->text().startsWith(QStringLiteral("corvane_pg ")))
                pg = sources->item(i);
        }
        ASSERT_NE(pg, nullptr);
        sources->scrollToItem(pg);
        QTest::mouseClick(sources->viewport(), Qt::LeftButton, {},
                          sources->visualItemRect(pg).center());
        chosen = links->findChild<QPlainTextEdit *>(QStringLiteral("txtSource"))->toPlainText();
        through = links->findChild<QComboBox *>(QStringLiteral("cboProvider"))->currentText();
        saveGrab(links, "datalinks-sources");
        click(links, "cmdOK");
    });
    chooseMenuItem(window, QStringLiteral("mnuFile"), QStringLiteral("mnuFNOleDbConnection"),
                   QStringLiteral("mnuFNew"));
    ASSERT_EQ(user.remaining(), 0u);
    EXPECT_EQ(listed.filter(QStringLiteral("corvane_pg ")).size(), 1) << "each source once";
    EXPECT_EQ(listed.filter(QStringLiteral("corvane_mariadb ")).size(), 1);
    EXPECT_EQ(chosen, QStringLiteral("DSN=corvane_pg"));
    EXPECT_EQ(through, QStringLiteral("ODBC data source or driver"));
    EXPECT_TRUE(labels.contains(QStringLiteral("ODBC data sources:")))
        << labels.join(u'|').toStdString();
    EXPECT_FALSE(labels.filter(QStringLiteral("type a connection string")).isEmpty());
    for (const QString &label : labels) {
        EXPECT_FALSE(label.contains(QStringLiteral("Provider"), Qt::CaseInsensitive))
            << label.toStdString();
        EXPECT_FALSE(label.contains(QStringLiteral("OLE DB"))) << label.toStdString();
    }
    const QStringList connections = connectionTexts(window->treeView());
    ASSERT_EQ(connections.size(), 1);
    EXPECT_TRUE(connections.at(0).startsWith(QStringLiteral("PostgreSQL: Connection: ")))
        << connections.at(0).toStdString();
    EXPECT_EQ(tessary::gConnections().back()->State(), ado::adStateOpen);
}

// The user makes a connection in the connection dialog (with a password),
// saves it with File > Save as, and opens the file again: the file holds
// no password, the tree shows the same connection twice.
TEST_F(ConnectionFilesOnServer, SaveAsWritesTheFileWithoutPasswordAndItOpensAgain) {
    TessaryFixture program;
    forms::ScriptedAnswerer user;
    tessary::MDIForm1 *window = program.start(QString());
    ASSERT_NE(window, nullptr);
    window->resize(1024, 700);
    forms::TreeView *tree = window->treeView();
    const QString file = program.path(QStringLiteral("server.conn"));
    const QString password = QStringLiteral("Pa55;word\"x");

    user.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
        QDialog *links = prompt.dialog;
        fillDataLinks(links, driver, QStringLiteral("postgres"), password);
        links->resize(520, 320);
        saveGrab(links, "datalinks");
        click(links, "cmdOK");
    });
    chooseMenuItem(window, QStringLiteral("mnuFile"), QStringLiteral("mnuFNOleDbConnection"),
                   QStringLiteral("mnuFNew"));
    ASSERT_EQ(user.remaining(), 0u);
    const QStringList first = connectionTexts(tree);
    ASSERT_EQ(first.size(), 1);
    EXPECT_TRUE(first.at(0).startsWith(QStringLiteral("PostgreSQL: Connection: ")))
        << first.at(0).toStdString();
    EXPECT_FALSE(first.at(0).contains(password));

    // File > Save as: the properties dialog, the file name through its
    // "..." button, then OK.
    user.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
        auto *dialog = dynamic_cast<tessary::frmConnProps *>(prompt.dialog);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Connection properties"));
        // The connection box shows no password.
        const QString shown =
            vb::CStr(com::callByName(dialog->txtConnProps(tessary::cpConnectionString),
                                     QStringLiteral("Text"), com::InvokePropertyGet));
        EXPECT_TRUE(shown.contains(QStringLiteral("Uid=postgres"), Qt::CaseInsensitive) ||
                    shown.contains(QStringLiteral("User ID=postgres")))
            << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("Pa55")));
        QLineEdit *title = editOf(dialog, tessary::cpTitle);
        ASSERT_NE(title, nullptr);
        title->selectAll();
        QTest::keyClicks(title, QStringLiteral("Shop server"));
        QTest::keyClicks(editOf(dialog, tessary::cpScriptFolder), QStringLiteral("scripts"));
        EXPECT_TRUE(dialog->chkScriptFolder()->isChecked());
        saveGrab(dialog, "connprops");
        click(dialog, "cmdEditFilename");
        EXPECT_EQ(editOf(dialog, tessary::cpFileName)->text(), file);
        click(dialog, "cmdOK");
    });
    // Typed without a dot, the name gets ".conn".
    user.answerFile(program.path(QStringLiteral("server")));
    chooseMenuItem(window, QStringLiteral("mnuFile"), QStringLiteral("mnuFSaveAs"));
    ASSERT_EQ(user.remaining(), 0u);

    const QByteArray written = fileBytes(file);
    ASSERT_FALSE(written.isEmpty());
    EXPECT_FALSE(written.contains("Pa55")) << written.constData();
    EXPECT_FALSE(written.toLower().contains("pwd")) << written.constData();
    EXPECT_FALSE(written.toLower().contains("password")) << written.constData();
    EXPECT_EQ(sys::GetPrivateProfileKeys(QStringLiteral("1"), file),
              (QStringList{QStringLiteral("Title"), QStringLiteral("Connection"),
                           QStringLiteral("Login prompt"), QStringLiteral("Cursor"),
                           QStringLiteral("ProfessionalMode"), QStringLiteral("ScriptPath")}));
    EXPECT_EQ(connectionTexts(tree), QStringList{QStringLiteral("Shop server")});

    // Opened again from the file: the server takes the login without the
    // password (trust), so no question is asked.
    window->OpenJet(file, 0);
    EXPECT_EQ(connectionTexts(tree),
              (QStringList{QStringLiteral("Shop server"), QStringLiteral("Shop server")}));
    EXPECT_EQ(fileBytes(file), written);
    EXPECT_EQ(user.remaining(), 0u);
    saveGrab(window, "connfile-reopened");
}

// Two connection files without titles, to two databases of one server:
// each connection's title names its engine, server, database and user, so
// that the two nodes are told apart.
TEST_F(ConnectionFilesOnServer, TwoDatabasesOfOneServerGetTitlesThatTellThemApart) {
    TessaryFixture program;
    forms::ScriptedAnswerer user;
    tessary::MDIForm1 *window = program.start(QString());
    ASSERT_NE(window, nullptr);
    window->resize(1024, 700);
    const QString other = QString(driver).replace(QStringLiteral("Database=corvane_test"),
                                                  QStringLiteral("Database=postgres"));
    ASSERT_NE(other, driver);
    QStringList files;
    for (const QString &connection : {driver, other}) {
        const QString file = program.path(QStringLiteral("db%1.conn").arg(files.size()));
        vb::Variant props = tessary::ConnectionFile::read(file);
        props.at(tessary::cpConnectionString) = QStringLiteral("Provider=MSDASQL.1;") + connection;
        props.at(tessary::cpCursor) = QStringLiteral("3");
        tessary::ConnectionFile::write(props);
        files << file;
        user.answerFile(file);
        chooseMenuItem(window, QStringLiteral("mnuFile"), QStringLiteral("mnuFOpen"));
        QApplication::processEvents();
        ASSERT_EQ(user.remaining(), 0u);
    }
    const QStringList titles = connectionTexts(window->treeView());
    ASSERT_EQ(titles.size(), 2);
    EXPECT_NE(titles.at(0), titles.at(1));
    const char *databases[] = {"corvane_test", "postgres"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(titles.at(i).toStdString());
        EXPECT_TRUE(titles.at(i).startsWith(QStringLiteral("PostgreSQL: Connection: ")));
        EXPECT_TRUE(
            titles.at(i).contains(QStringLiteral("  Database: ") + QLatin1String(databases[i])));
        EXPECT_TRUE(titles.at(i).endsWith(QStringLiteral("  User: postgres")));
        EXPECT_FALSE(titles.at(i).contains(QStringLiteral(": :")));
    }
    // The tree as wide as the titles, to see them whole.
    window->resizeDocks({window->frmFree()}, {560}, Qt::Horizontal);
    QApplication::processEvents();
    saveGrab(window, "connection-titles");
}

// A MariaDB server, which checks passwords, and the program started
// without files.
class ConnectionFilesWithPassword : public ::testing::Test {
protected:
    void SetUp() override {
        driver = qEnvironmentVariable("CORVANE_TEST_MARIADB_DRIVER");
        if (driver.isEmpty())
            GTEST_SKIP() << "no MariaDB server (run through scripts/servers.sh)";
        window = program.start(QString());
        ASSERT_NE(window, nullptr);
    }
    // The next password box, which hides what is typed, answered with text
    // and Return; the box is grabbed to a picture when a name is given.
    void typePassword(const QString &text, const char *grabName = nullptr) {
        user.act(forms::PromptKind::Form, [text, grabName](forms::Prompt &prompt) {
            ASSERT_EQ(prompt.dialog->objectName(), QStringLiteral("frmLogin"));
            auto *edit = prompt.dialog->findChild<QLineEdit *>();
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            QTest::keyClicks(edit, text);
            if (grabName)
                saveGrab(prompt.dialog, grabName);
            QTest::keyClick(edit, Qt::Key_Return);
        });
    }
    // A connection file "Maria" to the server, which keeps no password.
    QString writeMariaFile() {
        const QString file = program.path(QStringLiteral("maria.conn"));
        vb::Variant props = tessary::ConnectionFile::read(file);
        props.at(tessary::cpTitle) = QStringLiteral("Maria");
        props.at(tessary::cpConnectionString) = QStringLiteral("Provider=MSDASQL.1;") + driver;
        tessary::ConnectionFile::write(props);
        return file;
    }
    QString driver;
    TessaryFixture program;
    forms::ScriptedAnswerer user;
    tessary::MDIForm1 *window = nullptr;
};

// A server that checks the password: the file keeps none, so the open
// asks it in a box that hides what is typed; a wrong one is told without
// the password and leaves the file as it was.
TEST_F(ConnectionFilesWithPassword, TheOpenAsksThePasswordTheFileDoesNotKeep) {
    const QString file = writeMariaFile();
    const QByteArray written = fileBytes(file);
    ASSERT_FALSE(written.toLower().contains("pwd")) << written.constData();

    // A wrong password, or none (Cancel in the password box): the failure
    // is told, without the password; a wrong one is asked again first.
    // Cancelled, the properties dialog is offered; cancelled there too,
    // nothing is left in the tree.
    for (const char *answer : {"wrong-pw", ""}) {
        SCOPED_TRACE(answer);
        if (*answer)
            typePassword(QLatin1String(answer));
        else
            user.cancel();
        testsupport::MessageBoxSeen failure;
        user.answerMessage(forms::vbOK, testsupport::readMessageBox(failure));
        if (*answer)
            user.act(forms::PromptKind::Form, [](forms::Prompt &prompt) {
                EXPECT_EQ(prompt.dialog->objectName(), QStringLiteral("frmLogin"));
                prompt.dialog->reject();
            });
        user.cancel();
        window->OpenJet(file, 0);
        EXPECT_EQ(user.remaining(), 0u);
        EXPECT_EQ(failure.title, QStringLiteral("Open Connection"));
        EXPECT_FALSE(failure.text.contains(QStringLiteral("wrong-pw")))
            << failure.text.toStdString();
        EXPECT_TRUE(connectionTexts(window->treeView()).isEmpty());
    }

    typePassword(QStringLiteral("corvane"));
    window->OpenJet(file, 0);
    EXPECT_EQ(user.remaining(), 0u);
    EXPECT_EQ(connectionTexts(window->treeView()), QStringList{QStringLiteral("Maria")});
    EXPECT_EQ(fileBytes(file), written);

    // The tree as the user sees it afterwards: the one connection that opened.
    window->resize(1024, 700);
    saveGrab(window, "connfile-after-failed-logins");
}

// A file from someone else keeps a password: in ODBC's braces ("}}" for a
// brace, a ";" inside), or in the driver's own string inside Extended
// Properties. The password is read whole, so the connection opens without a
// question; File > Save as shows none and writes a file that holds none,
// and File > Properties shows none.
TEST_F(ConnectionFilesWithPassword, APasswordAtAnyDepthIsReadWholeAndNeitherSavedNorShown) {
    auto admin = std::make_shared<ado::Connection>();
    admin->Open(QStringLiteral("Provider=MSDASQL.1;") + driver);
    admin->Execute(QStringLiteral(
        "CREATE OR REPLACE USER 'braced'@'127.0.0.1' IDENTIFIED BY 'Se;cr}et{Brace'"));
    admin->Execute(QStringLiteral("GRANT ALL ON *.* TO 'braced'@'127.0.0.1'"));
    QString base = driver;
    base.remove(QRegularExpression(QStringLiteral(";(Uid|Pwd)=[^;]*"),
                                   QRegularExpression::CaseInsensitiveOption));
    const QString braced = QStringLiteral(";Uid=braced;Pwd={Se;cr}}et{Brace}");
    const struct {
        const char *label;
        QString connection;
    } cases[] = {
        {"braced", QStringLiteral("Provider=MSDASQL.1;") + base + braced},
        {"nested braced",
         QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"") + base + braced + u'"'},
        {"nested in braces", QStringLiteral("Provider=MSDASQL.1;Extended Properties={") +
                                 QString(base + braced).replace(u'}', QStringLiteral("}}")) + u'}'},
    };
    auto holdsSecret = [](const QString &text) {
        for (const char *part : {"Se;cr", "cr}}et", "cr}et", "Brace"})
            if (text.contains(QLatin1String(part)))
                return true;
        return false;
    };
    int opened = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QString file = program.path(QStringLiteral("given.conn"));
        writeBytes(file, "[1]\r\nTitle=Given\r\nConnection=" + c.connection.toUtf8() +
                             "\r\nCursor=3\r\n");
        window->OpenJet(file, 0);
        ASSERT_EQ(user.remaining(), 0u);
        ASSERT_EQ(connectionTexts(window->treeView()).size(), ++opened);
        EXPECT_EQ(tessary::gConnections().back()->State(), ado::adStateOpen);

        // File > Save as: the dialog shows no secret; the file holds none.
        const QString saved = program.path(QStringLiteral("saved.conn"));
        QFile::remove(saved);
        QString shown;
        user.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
            auto *dialog = dynamic_cast<tessary::frmConnProps *>(prompt.dialog);
            ASSERT_NE(dialog, nullptr);
            shown = vb::CStr(com::callByName(dialog->txtConnProps(tessary::cpConnectionString),
                                             QStringLiteral("Text"), com::InvokePropertyGet));
            click(dialog, "cmdEditFilename");
            click(dialog, "cmdOK");
        });
        user.answerFile(saved);
        chooseMenuItem(window, QStringLiteral("mnuFile"), QStringLiteral("mnuFSaveAs"));
        ASSERT_EQ(user.remaining(), 0u);
        EXPECT_FALSE(holdsSecret(shown)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("braced"))) << shown.toStdString();
        const QByteArray written = fileBytes(saved);
        ASSERT_FALSE(written.isEmpty());
        EXPECT_FALSE(holdsSecret(QString::fromUtf8(written))) << written.constData();
        EXPECT_FALSE(written.toLower().contains("pwd")) << written.constData();

        // File > Properties of the connection: no value shows the secret.
        QStringList values;
        user.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
            auto *grid = prompt.dialog->findChild<QTableWidget *>(QStringLiteral("grdProperties"));
            ASSERT_NE(grid, nullptr);
            for (int r = 0; r < grid->rowCount(); ++r)
                if (grid->item(r, 1))
                    values << grid->item(r, 1)->text();
            prompt.dialog->reject();
        });
        chooseMenuItem(window, QStringLiteral("mnuFile"), QStringLiteral("mnuFProperties"));
        ASSERT_EQ(user.remaining(), 0u);
        EXPECT_FALSE(values.isEmpty());
        for (const QString &value : values)
            EXPECT_FALSE(holdsSecret(value)) << value.toStdString();
    }
    admin->Execute(QStringLiteral("DROP USER 'braced'@'127.0.0.1'"));
}

// What was asked, in order: a form by its name, any other question by its kind.
QStringList askedInOrder(const forms::ScriptedAnswerer &user) {
    QStringList asked;
    for (const forms::Prompt &prompt : user.asked())
        asked << (prompt.kind == forms::PromptKind::Form ? prompt.text
                                                         : forms::promptKindName(prompt.kind));
    return asked;
}

// A password the server refuses, typed in the connection dialog or in the
// password box of a connection file: the refusal is told and the password
// asked again at once, before any properties dialog or file name; the
// right one then opens the connection, once, and no file is written.
TEST_F(ConnectionFilesWithPassword, ARefusedPasswordIsAskedAgainBeforeAnythingElse) {
    testsupport::MessageBoxSeen refused;

    // File > New > OLE DB Connection, a wrong password in its dialog.
    user.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
        fillDataLinks(prompt.dialog, driver, QStringLiteral("corvane"),
                      QStringLiteral("not-the-password"));
        click(prompt.dialog, "cmdOK");
    });
    user.answerMessage(forms::vbOK, testsupport::readMessageBox(refused));
    typePassword(QStringLiteral("corvane"));
    chooseMenuItem(window, QStringLiteral("mnuFile"), QStringLiteral("mnuFNOleDbConnection"),
                   QStringLiteral("mnuFNew"));
    EXPECT_EQ(user.remaining(), 0u);
    EXPECT_EQ(askedInOrder(user), (QStringList{QStringLiteral("frmDataLinks"),
                                               forms::promptKindName(forms::PromptKind::Message),
                                               QStringLiteral("frmLogin")}));
    EXPECT_EQ(refused.title, QStringLiteral("Open Connection"));
    EXPECT_FALSE(refused.text.contains(QStringLiteral("not-the-password")));
    QStringList titles = connectionTexts(window->treeView());
    ASSERT_EQ(titles.size(), 1);
    EXPECT_TRUE(titles.at(0).endsWith(QStringLiteral("  User: corvane")))
        << titles.at(0).toStdString();
    EXPECT_FALSE(titles.at(0).startsWith(u':'));
    ASSERT_TRUE(tessary::gConnections().back());
    EXPECT_EQ(tessary::gConnections().back()->State(), ado::adStateOpen);

    // A connection file: two wrong passwords, then the right one.
    const QString file = writeMariaFile();
    const QByteArray written = fileBytes(file);
    const std::size_t before = user.asked().size();
    user.answerFile(file);
    typePassword(QStringLiteral("wrong-1"));
    user.answerMessage(forms::vbOK);
    typePassword(QStringLiteral("wrong-2"));
    user.answerMessage(forms::vbOK);
    typePassword(QStringLiteral("corvane"), "password-asked-again");
    chooseMenuItem(window, QStringLiteral("mnuFile"), QStringLiteral("mnuFOpen"));
    QApplication::processEvents();
    EXPECT_EQ(user.remaining(), 0u);
    const QString message = forms::promptKindName(forms::PromptKind::Message);
    EXPECT_EQ(
        askedInOrder(user).mid(qsizetype(before)),
        (QStringList{forms::promptKindName(forms::PromptKind::OpenFile), QStringLiteral("frmLogin"),
                     message, QStringLiteral("frmLogin"), message, QStringLiteral("frmLogin")}));
    titles = connectionTexts(window->treeView());
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles.at(1), QStringLiteral("Maria"));
    EXPECT_EQ(fileBytes(file), written);
    window->resize(1024, 700);
    saveGrab(window, "connection-after-refused-password");
}

// Connecting to a server with File > New > OLE DB Connection and a wrong
// password: the failure is told, the password asked again and, that
// cancelled, the properties offered; cancelled, no dead connection is left
// in the tree.
TEST_F(ConnectionFilesWithPassword, AFailedLoginLeavesNoConnectionInTheTree) {
    const auto login = [&](const QString &password) {
        user.act(forms::PromptKind::Form, [&, password](forms::Prompt &prompt) {
            fillDataLinks(prompt.dialog, driver, QStringLiteral("corvane"), password);
            click(prompt.dialog, "cmdOK");
        });
    };
    login(QStringLiteral("not-the-password"));
    testsupport::MessageBoxSeen failure;
    user.answerMessage(forms::vbOK, testsupport::readMessageBox(failure));
    // The password is asked again first; cancelled, the properties follow.
    user.act(forms::PromptKind::Form, [](forms::Prompt &prompt) {
        ASSERT_EQ(prompt.dialog->objectName(), QStringLiteral("frmLogin"));
        prompt.dialog->reject();
    });
    QString offeredTitle = QStringLiteral("<not shown>");
    user.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
        ASSERT_EQ(prompt.dialog->objectName(), QStringLiteral("frmConnProps"));
        offeredTitle =
            editOf(static_cast<tessary::frmConnProps *>(prompt.dialog), tessary::cpTitle)->text();
        click(prompt.dialog, "cmdCancel");
    });
    chooseMenuItem(window, QStringLiteral("mnuFile"), QStringLiteral("mnuFNOleDbConnection"),
                   QStringLiteral("mnuFNew"));
    EXPECT_EQ(user.remaining(), 0u);
    EXPECT_EQ(failure.title, QStringLiteral("Open Connection"));
    EXPECT_FALSE(failure.text.contains(QStringLiteral("not-the-password")))
        << failure.text.toStdString();
    EXPECT_TRUE(connectionTexts(window->treeView()).isEmpty());
    EXPECT_TRUE(tessary::gConnections().size() <= 1 || !tessary::gConnections().back());
    // Nothing is known of a connection that never opened: no title is made
    // up of empty parts, the next open composes it.
    EXPECT_EQ(offeredTitle, QString());

    // The right password then opens it, once.
    login(QStringLiteral("corvane"));
    chooseMenuItem(window, QStringLiteral("mnuFile"), QStringLiteral("mnuFNOleDbConnection"),
                   QStringLiteral("mnuFNew"));
    EXPECT_EQ(user.remaining(), 0u);
    EXPECT_EQ(connectionTexts(window->treeView()).size(), 1);
}

} // namespace
