// The file types the program opens and makes: dialog filters, the type a
// dialog's answer chooses, and the desktop's integration by the installer runs.
#include "tessary/shell/desktopintegration.h"
#include "tessary/shell/filetypes.h"

#include "platform/forms/promptservice.h"
#include "platform/forms/scriptedanswerer.h"
#include "tests/support/errorof.h"
#include "tests/support/filebytes.h"
#include "tests/support/tessaryfixture.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMultiMap>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

using tessary::CFileTypes;

// The separator is a QChar because a zero inside a plain char literal would end the QString made
// from it at that point.
const QChar nul(0);

// Joins captions and pattern lists, given alternately, with one zero character between parts and
// two at the end: {"A", "*.a"} becomes A, zero, *.a, zero, zero. The closing pair is part of every
// expected filter.
QString entries(const QStringList &parts) {
    return parts.join(nul) + nul + nul;
}

TEST(FileTypes, FiltersListTheRequestedEntries) {
    struct Case {
        const char *what;
        bool all;
        bool conn;
        int list;
        QString unknown;
        QString filter;
    };
    // The comparison covers the whole string, so the order of entries counts too. The entry for
    // all types comes first and its patterns are those of the entries after it, in the same order.
    // With an unknown pattern, *.xyz is added to each type's patterns while the captions stay as
    // they are.
    const Case cases[] = {
        {"the connection entry alone",
         false,
         true,
         CFileTypes::NoList,
         {},
         entries({"Connection (*.conn)", "*.conn"})},
        {"all, connection and the openable types",
         true,
         true,
         CFileTypes::OpenList,
         {},
         entries({"Database files", "*.conn;*.sqlite;*.sqlite3;*.db;*.txt;*.csv;*.tab;*.asc",
                  "Connection (*.conn)", "*.conn", "SQLite database (*.sqlite;*.sqlite3;*.db)",
                  "*.sqlite;*.sqlite3;*.db", "Text Files (*.txt;*.csv;*.tab;*.asc)",
                  "*.txt;*.csv;*.tab;*.asc"})},
        {"the creatable types",
         false,
         false,
         CFileTypes::CreateList,
         {},
         entries({"SQLite 3 database (*.sqlite)", "*.sqlite",
                  "Text Files (*.txt;*.csv;*.tab;*.asc)", "*.txt;*.csv;*.tab;*.asc"})},
        {"a file of unknown type", false, false, CFileTypes::OpenList, QStringLiteral("*.xyz"),
         entries({"<<Please select DB type>>", ";*.xyz",
                  "SQLite database (*.sqlite;*.sqlite3;*.db)", "*.sqlite;*.sqlite3;*.db;*.xyz",
                  "Text Files (*.txt;*.csv;*.tab;*.asc)", "*.txt;*.csv;*.tab;*.asc;*.xyz"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CFileTypes types;
        EXPECT_EQ(types.GetFilterListString(c.all, c.conn, c.list, c.unknown), c.filter);
    }
}

TEST(FileTypes, TheDialogsAnswerChoosesTheType) {
    struct Case {
        const char *what;
        QString fileName;
        int filterIndex;
        bool found;
        QString fileNameAfter;
    };
    const Case cases[] = {
        {"the third entry is the first type; its extension is added", QStringLiteral("/data/shop"),
         3, true, QStringLiteral("/data/shop.sqlite")},
        {"a name with an extension is kept", QStringLiteral("/data/shop.db"), 3, true,
         QStringLiteral("/data/shop.db")},
        {"all files: matched in lower case", QStringLiteral("/data/SHOP.SQLITE"), 1, true,
         QStringLiteral("/data/SHOP.SQLITE")},
        {"all files: no type fits", QStringLiteral("/data/shop.xyz"), 1, false,
         QStringLiteral("/data/shop.xyz")},
        {"a connection file is not a type", QStringLiteral("/data/shop.conn"), 2, false,
         QStringLiteral("/data/shop.conn")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CFileTypes types;
        // The filter indexes in the cases count the entries of this list from 1: all files,
        // connection, SQLite, text. A change to these arguments would shift what index 3 stands
        // for.
        types.GetFilterListString(true, true, CFileTypes::OpenList);
        forms::FileDialogResult result;
        result.fileName = c.fileName;
        result.filterIndex = c.filterIndex;
        const qsizetype dot = c.fileName.lastIndexOf(u'.');
        // The offset is that of the first character after the dot, or 0 without an extension. In
        // /data/shop.db the dot is at 10, giving 11; in /data/shop there is no dot, so -1 is not
        // beyond the slash at 5 and the result is 0. Comparing with the last slash keeps a dot in
        // a folder's name from counting.
        result.extensionOffset = dot > c.fileName.lastIndexOf(u'/') ? int(dot + 1) : 0;
        // The result is changed in place: with index 3 and offset 0, /data/shop comes back as
        // /data/shop.sqlite.
        EXPECT_EQ(types.ReadDialogResult(result), c.found);
        EXPECT_EQ(result.fileName, c.fileNameAfter);
        // Every case that finds a type finds SQLite, so one pattern list serves them all; a case
        // that finds the text type would need its own expectation. Where nothing was found, asking
        // for the selected type raises error 5.
        if (c.found)
            EXPECT_EQ(types.SelectedFileType().Patterns, QStringLiteral("*.sqlite;*.sqlite3;*.db"));
        else
            EXPECT_EQ(errorOf([&] { types.SelectedFileType(); }), 5);
    }
}

TEST(FileTypes, TextFilesAreChosenByTheirPatternsAndOpenAFolder) {
    CFileTypes types;
    types.GetFilterListString(true, true, CFileTypes::OpenList);
    forms::FileDialogResult result;
    result.fileName = QStringLiteral("/data/Orders.CSV");
    result.filterIndex = 1;
    // Offset 13 is the C of CSV: the dot of /data/Orders.CSV is at 12. Index 1 is the entry for
    // all files, so the extension alone has to lead to the text type, whatever its case.
    result.extensionOffset = 13;
    ASSERT_TRUE(types.ReadDialogResult(result));
    const tessary::FileType type = types.SelectedFileType();
    EXPECT_EQ(type.Isam, QStringLiteral("Text"));
    EXPECT_TRUE(type.OneTablePerFile);
}

TEST(FileTypes, FindFileTypeGivesTheEntryToPreselect) {
    CFileTypes types;
    types.GetFilterListString(true, true, CFileTypes::OpenList);
    // Positions count from 1 over the whole list. An empty name gives 3, the first real type after
    // the all-files and connection entries, and a name that no entry carries gives -1.
    EXPECT_EQ(types.FindFileType(QStringLiteral("conn")), 2);
    EXPECT_EQ(types.FindFileType(QString()), 3);
    EXPECT_EQ(types.FindFileType(QStringLiteral("Text")), 4);
    EXPECT_EQ(types.FindFileType(QStringLiteral("dBASE IV")), -1);
    // Building another list on the same object replaces the one that lookups answer for: the name
    // that gave 2 above now gives -1.
    types.GetFilterListString(false, true, CFileTypes::OpenList);
    EXPECT_EQ(types.FindFileType(QStringLiteral("conn")), -1) << "the connection entry is first";
}

// The installer runs, as the program runs them from its command line.
class DesktopIntegration : public ::testing::Test {
protected:
    // The tessary:: prefix is needed, since inside this fixture the bare name DesktopIntegration
    // means the fixture class itself.
    QString entryFile() const { return tessary::DesktopIntegration::desktopEntryPath(); }
    QString packageFile() const { return tessary::DesktopIntegration::mimePackagePath(); }
    QByteArray contents(const QString &file) const { return testsupport::fileBytes(file); }
    // Google Test constructs the fixture anew for each test, so files and exit codes do not carry
    // over from one test to the next.
    testsupport::TessaryFixture program;
};

TEST_F(DesktopIntegration, InstallWritesTheEntryAndTheTypesIntoTheUsersDataFolder) {
    // An installer run yields no main window, hence the null; its outcome is read from the exit
    // code.
    EXPECT_EQ(program.start(QStringLiteral("-install")), nullptr);
    EXPECT_EQ(program.exitCode, 0);
    EXPECT_TRUE(entryFile().startsWith(program.dataHome()));

    const QByteArray entry = contents(entryFile());
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\nType=Application\nName=Tessary\n"));
    // Never every plain text file there is: only the text types of tables.
    EXPECT_TRUE(
        entry.contains("\nMimeType=application/vnd.sqlite3;application/x-corvane-connection;"
                       "text/csv;text/tab-separated-values;\n"));
    EXPECT_FALSE(entry.contains("text/plain"));
    // The line breaks on both sides make this match the whole line, so a second action added to
    // the list would fail here.
    EXPECT_TRUE(entry.contains("\nActions=TessaryView;\n"));
    EXPECT_TRUE(entry.contains("[Desktop Action TessaryView]\nName=Tessary View\nExec="));
    EXPECT_TRUE(entry.contains(" -r %f\n"));
    EXPECT_FALSE(entry.contains("Forward")) << "forwarding a connection file can only fail";
    EXPECT_FALSE(entry.contains(" -a "));

    // Forwarding is offered for databases alone.
    const QByteArray forward = contents(tessary::DesktopIntegration::forwardEntryPath());
    EXPECT_TRUE(forward.startsWith("[Desktop Entry]\nType=Application\nName=Tessary Forward\n"));
    EXPECT_TRUE(forward.contains(" -a %f\n"));
    // NoDisplay keeps the entry out of the application menus while it can still be offered for
    // opening a file.
    EXPECT_TRUE(forward.contains("\nNoDisplay=true\n"));
    EXPECT_TRUE(forward.contains("\nMimeType=application/vnd.sqlite3;\n"));

    // Each pattern under its own type, and under that type alone.
    QMultiMap<QString, QString> typesOf;
    // The reader passes each mime-type element before the globs nested in it, so the type
    // remembered last is the one a glob belongs to.
    QXmlStreamReader xml(contents(packageFile()));
    QString type;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"mime-type")
            type = xml.attributes().value(QStringLiteral("type")).toString();
        else if (xml.name() == u"glob")
            typesOf.insert(xml.attributes().value(QStringLiteral("pattern")).toString(), type);
    }
    // A syntax error also ends the loop above, so without this check a broken file would pass for
    // a short one.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    const struct {
        const char *pattern;
        const char *type;
    } globs[] = {
        {"*.sqlite", "application/vnd.sqlite3"},
        {"*.sqlite3", "application/vnd.sqlite3"},
        {"*.db", "application/vnd.sqlite3"},
        {"*.conn", "application/x-corvane-connection"},
        {"*.csv", "text/csv"},
        {"*.tab", "text/tab-separated-values"},
    };
    // All types under a pattern are fetched, so a pattern listed under two types gives two values
    // and fails.
    for (const auto &g : globs)
        EXPECT_EQ(typesOf.values(QLatin1String(g.pattern)), QStringList{QLatin1String(g.type)})
            << g.pattern;
    // With each of the six pairs found above, an equal total rules out further patterns; a *.txt
    // glob would make it seven.
    EXPECT_EQ(typesOf.size(), std::size(globs));
    // Plain text keeps the desktop's own patterns.
    EXPECT_FALSE(contents(packageFile()).contains("<mime-type type=\"text/plain\""));
}

TEST_F(DesktopIntegration, InstallingTwiceChangesNothing) {
    program.start(QStringLiteral("-install"));
    const QByteArray entry = contents(entryFile());
    // An unchanged time shows that the second run did not even rewrite the same bytes. That run
    // also spells the switch in capitals, which must make no difference.
    const QDateTime written = QFileInfo(entryFile()).lastModified();
    program.start(QStringLiteral("-INSTALL"));
    EXPECT_EQ(contents(entryFile()), entry);
    EXPECT_EQ(QFileInfo(entryFile()).lastModified(), written);
}

TEST_F(DesktopIntegration, UninstallRemovesBothFilesAndMayRunAgain) {
    program.start(QStringLiteral("-install"));
    // Without these two checks an install that wrote nothing would let the removal below pass.
    ASSERT_TRUE(QFileInfo::exists(entryFile()));
    ASSERT_TRUE(QFileInfo::exists(tessary::DesktopIntegration::forwardEntryPath()));
    program.start(QStringLiteral("-uninstall"));
    EXPECT_FALSE(QFileInfo::exists(entryFile()));
    EXPECT_FALSE(QFileInfo::exists(tessary::DesktopIntegration::forwardEntryPath()));
    EXPECT_FALSE(QFileInfo::exists(packageFile()));
    // The second run finds nothing left to remove and must still end with exit code 0.
    program.start(QStringLiteral("-Uninstall"));
    EXPECT_EQ(program.exitCode, 0);
}

TEST_F(DesktopIntegration, AFolderThatCannotBeWrittenSaysSoUnderFileTypes) {
    // A folder cannot be created below a plain file, whatever the user's permissions, so the
    // failure also occurs when the tests run as root.
    QFile blocker(program.path(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_DATA_HOME", program.path(QStringLiteral("blocker/data")).toUtf8());
    QString title;
    forms::ScriptedAnswerer user;
    // The answer is queued before the start because the message appears while the start is still
    // running; the callback keeps its title for the check below.
    user.answerMessage(forms::vbOK, [&](const forms::Prompt &p) { title = p.title; });
    EXPECT_EQ(program.start(QStringLiteral("-install")), nullptr);
    EXPECT_EQ(program.exitCode, 1);
    EXPECT_EQ(title, QStringLiteral("File types"));
}

TEST_F(DesktopIntegration, AnOrdinaryStartWritesNothing) {
    ASSERT_NE(program.start(QString()), nullptr);
    // The folder itself must be absent, so even an empty one left by an ordinary start would fail.
    EXPECT_FALSE(QFileInfo::exists(program.dataHome()));
}

TEST(DesktopEntry, TheProgramPathIsQuotedSoThatNoCharacterChangesTheCommand) {
    struct Case {
        const char *what;
        QString program;
        QString exec;
    };
    // Inside the quotes a backslash goes before each quote, dollar, backquote and backslash, and a
    // percent sign is doubled so that it is not read as a field code: \%u becomes \\%%u.
    const Case cases[] = {
        {"plain", QStringLiteral("/opt/tessary"), QStringLiteral("\"/opt/tessary\" %f")},
        {"blank", QStringLiteral("/opt/my apps/tessary"),
         QStringLiteral("\"/opt/my apps/tessary\" %f")},
        {"quote, dollar, backquote, backslash and percent",
         QStringLiteral("/opt/a\"$HOME`x`\\%u/tessary"),
         QStringLiteral("\"/opt/a\\\"\\$HOME\\`x\\`\\\\%%u/tessary\" %f")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Only the program's path is quoted and escaped. The argument %f stays bare with its
        // single percent sign, as the desktop has to replace it with the file's name.
        EXPECT_EQ(tessary::DesktopIntegration::execLine(c.program, {QStringLiteral("%f")}), c.exec);
    }
}

} // namespace
