// Names and files from someone else, where they become files: views of
// hostile names saved as DDL scripts on each engine, a backup of a database
// file whose name and whose tables' names are hostile, and a folder of text
// files whose schema.ini and whose copies would reach outside it. Each name
// is data: the files go where the folder says, hold what the database does,
// nothing outside changes, and side_effect() never runs.
#include "tests/support/filebytes.h"
#include "tests/support/hostilenames.h"
#include "tests/support/tablefixture.h"
#include "tests/tessary/model/tablewindow/tablewindowuser.h"
#include "tests/tessary/shell/recordcopyuser.h"

#include "tessary/model/scripts/scriptfiles.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/shell/connectionfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace {

using hostile::HostileName;
using tablewindowtest::keyOf;
using tablewindowtest::MainWindowUser;

QString textOfFile(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
}

// Every file below a folder, as paths relative to it, sorted.
QStringList everyFileBelow(const QString &folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// The victim, its audit and a table of each name, as SQLite statements.
QStringList victimTables(const std::vector<HostileName> &names) {
    QStringList statements{QStringLiteral("CREATE TABLE victim (id INTEGER PRIMARY KEY)"),
                           QStringLiteral("INSERT INTO victim VALUES (1), (2), (3)"),
                           QStringLiteral("CREATE TABLE audit (what VARCHAR(40))")};
    for (const HostileName &n : names) {
        const QString t = hostile::quoted(enginetest::engines[0], n.name);
        statements << QStringLiteral("CREATE TABLE ") + t +
                          QStringLiteral(" (id INTEGER PRIMARY KEY, ") + t +
                          QStringLiteral(" VARCHAR(20))")
                   << QStringLiteral("INSERT INTO ") + t +
                          QStringLiteral(" VALUES (1, 'a'), (2, 'b')");
    }
    return statements;
}

// Views of hostile names on each engine, opened from a connection file
// whose script folder is "ddl" beside it.
class HostileScripts : public testing::TestWithParam<enginetest::Engine> {
protected:
    void SetUp() override {
        hostile::registerSqliteSideEffect();
        hostile::sqliteCalls() = 0;
        OPEN_ENGINE_OR_SKIP(db);
        hostile::prepareVictim(GetParam(), db);
        for (const HostileName &n : hostile::names(GetParam()))
            db.execute(QStringLiteral("CREATE VIEW ") + hostile::quoted(GetParam(), n.name) +
                       QStringLiteral(" AS SELECT id FROM victim"));
        u = std::make_unique<MainWindowUser>();
        ASSERT_TRUE(u->window);
        u->user.setFailureHandler([](const QString &why) { ADD_FAILURE() << why.toStdString(); });
        const QString conn = u->program.path(QStringLiteral("engine.conn"));
        vb::Variant props = tessary::ConnectionFile::read(conn);
        props.at(tessary::cpTitle) = QLatin1String(GetParam().name);
        props.at(tessary::cpConnectionString) = db.connectionString();
        props.at(tessary::cpCursor) = QStringLiteral("3");
        props.at(tessary::cpScriptFolder) = QStringLiteral("ddl");
        tessary::ConnectionFile::write(props);
        u->window->OpenJet(conn, 0);
        u->findConnection();
        u->setBranchOf(GetParam().name, db.database());
        folder = u->program.path(QStringLiteral("ddl"));
        if (QLatin1String(GetParam().name) == QLatin1String("PostgreSQL"))
            folder += QStringLiteral("/public");
    }
    enginetest::EngineConnection db{GetParam()};
    std::unique_ptr<MainWindowUser> u;
    QString folder;
};

// Table > Save Script of the Views folder writes each view's script into
// the script folder, under its name with the characters a file name cannot
// hold written as %XX: the file holds the view's own text. A name longer
// than a file name may be is told, and nothing of it is written.
TEST_P(HostileScripts, EachViewsScriptGoesIntoTheFolderUnderItsName) {
    const std::vector<HostileName> names = hostile::names(GetParam());
    int tooLong = 0;
    for (const HostileName &n : names)
        if (tessary::ScriptFiles::fileComponent(n.name).toUtf8().size() + 7 > 255)
            ++tooLong;
    std::vector<testsupport::MessageBoxSeen> told(static_cast<std::size_t>(tooLong));
    for (auto &seen : told)
        u->user.answerMessage(forms::vbOK, testsupport::readMessageBox(seen));
    u->click(keyOf({u->branch, QStringLiteral("Views")}));
    testsupport::chooseMenu(u->window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTSave")});
    QApplication::processEvents();
    EXPECT_EQ(u->user.remaining(), 0u);
    for (const testsupport::MessageBoxSeen &seen : told)
        EXPECT_TRUE(seen.text.contains(QStringLiteral("name too long"), Qt::CaseInsensitive))
            << seen.text.toStdString();
    QStringList expected;
    for (const HostileName &n : names) {
        const QString file =
            tessary::ScriptFiles::fileComponent(n.name) + QStringLiteral(".vw.sql");
        if (file.toUtf8().size() > 255)
            continue;
        expected << file;
        const QString text = textOfFile(folder + u'/' + file);
        EXPECT_TRUE(text.contains(QStringLiteral("victim")))
            << n.label << ": " << text.toStdString();
    }
    expected.sort();
    EXPECT_EQ(everyFileBelow(folder), expected);
    EXPECT_EQ(everyFileBelow(u->program.path(QString())).filter(QStringLiteral(".vw.sql")).size(),
              expected.size())
        << "no script outside the folder";
    hostile::expectNothingElseRan(db.connection, "scripts");
}

INSTANTIATE_TEST_SUITE_P(SQLite, HostileScripts, testing::Values(enginetest::engines[0]),
                         enginetest::engineName);
INSTANTIATE_TEST_SUITE_P(PostgreSQL, HostileScripts, testing::Values(enginetest::engines[1]),
                         enginetest::engineName);
INSTANTIATE_TEST_SUITE_P(MariaDB, HostileScripts, testing::Values(enginetest::engines[2]),
                         enginetest::engineName);

// A database file whose name and whose tables' names are hostile, backed
// up (File > Backup/Compact) to a file whose name is hostile as well: the
// backup and the compacted file hold every table with its rows.
TEST(HostileBackup, ABackupOfHostileNamesKeepsEveryTableAndRow) {
    hostile::registerSqliteSideEffect();
    hostile::sqliteCalls() = 0;
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    const QString folder = QFileInfo(u.file).absolutePath();
    const QString file = folder + QStringLiteral("/shop' OR side_effect() OR '\x01.sqlite");
    const QString backup = folder + QStringLiteral("/kept' OR side_effect() OR '\u202E.sqlite");
    const std::vector<HostileName> names = hostile::names(enginetest::engines[0]);
    {
        auto made = testsupport::openNewDatabase(file);
        for (const QString &sql : victimTables(names))
            made->Execute(sql);
        made->Close();
    }
    u.window->OpenJet(file, 0, false);
    u.findConnection();
    u.user.answerFile(backup).answerMessage(forms::vbOK).answerMessage(forms::vbOK);
    u.select(u.connection);
    testsupport::chooseMenu(u.window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFBackup")});
    // It runs on a thread of its own: its end is the last box it shows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return u.user.remaining() == 0; }, 120000));
    for (const QString &copy : {backup, file}) {
        SCOPED_TRACE(copy.toStdString());
        for (const HostileName &n : names)
            EXPECT_EQ(tablewindowtest::sqliteRows(
                          copy, QStringLiteral("SELECT * FROM ") +
                                    hostile::quoted(enginetest::engines[0], n.name) +
                                    QStringLiteral(" ORDER BY id")),
                      (QList<QStringList>{{"1", "a"}, {"2", "b"}}))
                << n.label;
        EXPECT_EQ(tablewindowtest::sqliteRows(copy, QStringLiteral("SELECT count(*) FROM victim")),
                  QList<QStringList>{{"3"}});
        EXPECT_EQ(tablewindowtest::sqliteRows(copy, QStringLiteral("SELECT count(*) FROM audit")),
                  QList<QStringList>{{"0"}});
    }
    EXPECT_EQ(hostile::sqliteCalls().load(), 0);
}

// A folder of text files from someone else: its schema.ini names a file
// outside it. The folder opens, says that the section is refused and why,
// and shows no table of it. A copy of a SQLite table whose name is a path
// ("../outside/plain", "../outside/evil#desktop" with a column "Desktop
// Entry") into the folder is refused as its table is made: no file appears
// outside, and the file outside keeps its bytes.
TEST(HostileTextFolder, NoSectionTableOrCopyReachesOutsideTheFolder) {
    recordcopytest::RecordCopyUser u{{
        QStringLiteral("CREATE TABLE \"../outside/plain\" (id INTEGER PRIMARY KEY, v TEXT)"),
        QStringLiteral("INSERT INTO \"../outside/plain\" VALUES (1, 'x')"),
        QStringLiteral("CREATE TABLE \"../outside/evil#desktop\" (\"Desktop Entry\" TEXT)"),
        QStringLiteral("INSERT INTO \"../outside/evil#desktop\" VALUES ('Type=Application'), "
                       "('Exec=touch /tmp/corvane-evil')"),
    }};
    ASSERT_TRUE(u.window);
    const QString base = u.program.path(QStringLiteral("given"));
    const QString folder = base + QStringLiteral("/texts");
    const QString outside = base + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(outside));
    ASSERT_TRUE(
        testsupport::writeFileBytes(outside + QStringLiteral("/target.csv"), "secret\nkept\n"));
    ASSERT_TRUE(testsupport::writeFileBytes(folder + QStringLiteral("/own.csv"), "a\n1\n"));
    ASSERT_TRUE(testsupport::writeFileBytes(
        folder + QStringLiteral("/schema.ini"),
        "[../outside/target.csv]\nFormat=CSVDelimited\nColNameHeader=True\n"));
    const QStringList outsideBefore = everyFileBelow(outside);
    const QByteArray targetBefore = testsupport::fileBytes(outside + QStringLiteral("/target.csv"));

    testsupport::MessageBoxSeen told;
    u.user.answerMessage(forms::vbOK, testsupport::readMessageBox(told));
    u.window->OpenJet(folder + u'/', 0, false, QStringLiteral("Text"));
    EXPECT_TRUE(told.text.contains(QStringLiteral("'../outside/target.csv' is refused")))
        << told.text.toStdString();
    const forms::NodePtr texts = u.tree->Nodes().find(tessary::RootKey)->Child()->LastSibling();
    ASSERT_TRUE(texts);
    const QString tables = keyOf({texts->Key(), QStringLiteral("Tables")});
    u.expand(tables);
    QStringList shown;
    if (const forms::NodePtr folderNode = u.node(tables))
        for (forms::NodePtr n = folderNode->Child(); n; n = n->Next())
            shown << n->Text();
    EXPECT_EQ(shown, QStringList{QStringLiteral("own#csv")});

    for (const QString &source :
         {QStringLiteral("../outside/plain"), QStringLiteral("../outside/evil#desktop")}) {
        SCOPED_TRACE(source.toStdString());
        ASSERT_TRUE(u.exportFrom(u.table(source)));
        u.click(texts->Key());
        u.pressButton("optStart");
        testsupport::MessageBoxSeen refused;
        u.user.answerMessage(forms::vbOK, testsupport::readMessageBox(refused));
        u.acceptDesigner();
        EXPECT_TRUE(refused.text.contains(QStringLiteral("named without a path")))
            << refused.text.toStdString();
        if (auto *w = u.copyWindow())
            delete w;
        if (tessary::frmStruct *d = u.designer())
            delete d;
    }
    EXPECT_EQ(everyFileBelow(outside), outsideBefore);
    EXPECT_EQ(testsupport::fileBytes(outside + QStringLiteral("/target.csv")), targetBefore);
    EXPECT_EQ(everyFileBelow(base).filter(QStringLiteral("outside/")).size(), outsideBefore.size());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/corvane-evil")));
}

} // namespace
