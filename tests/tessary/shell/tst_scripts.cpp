// DDL script files as the user meets them: Table > Save Script writes the
// scripts of the selected object or folder into the connection's script
// folder; with View > Compare Script Files an object whose database text
// has changed shows the differing picture and its folder a " #" mark.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include "platform/vb/conversions.h"
#include "tessary/model/general/viewmodes.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/shell/connectionfile.h"
#include "tessary/shell/mdiform1_files_p.h"
#include "tessary/sqlwindow/frmsqlcommand.h"
#include "tests/platform/ado/providers/engines.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopeGuard>

namespace {

using namespace tablewindowtest;
using enginetest::Engine;
using enginetest::PerEngine;

QString contentOf(const QString &file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromUtf8(f.readAll());
}

void writeText(const QString &file, const QString &text) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// Every file below a folder, as paths relative to it, sorted.
QStringList filesBelow(const QString &folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

QString withLineFeeds(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString oneLine(QString text) {
    return text.simplified();
}

// The user's steps on the main window: clicking nodes, the menus.
struct ScriptUser {
    explicit ScriptUser(MainWindowUser &u) : u(u) {}

    void saveScript(const QString &key) {
        u.click(key);
        testsupport::chooseMenu(u.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTSave")});
        QApplication::processEvents();
    }
    void compareScriptFiles() {
        testsupport::chooseMenu(
            u.window, {QStringLiteral("mnuView"), QStringLiteral("mnuVCompareScriptFiles")});
        QApplication::processEvents();
    }
    void refresh(const QString &key) {
        u.click(key);
        testsupport::refreshFromFileMenu(u.window);
        QApplication::processEvents();
    }
    QString text(const QString &key) const {
        forms::NodePtr n = u.node(key);
        return n ? n->Text() : QStringLiteral("<no node>");
    }
    // The picture the node shows among the tree's pictures, -1 for none.
    int picture(const QString &key) const {
        for (int image = 1; image <= tessary::imgLast; ++image)
            if (u.nodeShows(key, image))
                return image;
        return -1;
    }
    void grab(const char *name) {
        u.window->repaint();
        QApplication::processEvents();
        u.window->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/%1.png").arg(name));
    }

    MainWindowUser &u;
};

// A file database opened directly: its scripts go beside it into
// "<base name> Scripts".
class SqliteScripts : public ::testing::Test {
protected:
    SqliteScripts()
        : u({QStringLiteral("CREATE VIEW Teas AS SELECT Name FROM Product WHERE CategoryId = 1")}),
          s(u) {}
    void SetUp() override {
        ASSERT_TRUE(u.window);
        folder = QFileInfo(u.file).absoluteDir().filePath(QStringLiteral("shop Scripts"));
    }
    QString script(const char *name) const { return folder + u'/' + QLatin1String(name); }
    // The database changed behind the program's back.
    void change(const QStringList &statements) {
        auto con = std::make_shared<ado::Connection>();
        con->Open(QStringLiteral("Provider=SQLite;Data Source=") + u.file);
        for (const QString &sql : statements)
            con->Execute(sql);
        con->Close();
    }

    MainWindowUser u;
    ScriptUser s;
    QString folder;
};

TEST_F(SqliteScripts, SaveScriptWritesTheObjectsTextAndTheTreeMarksWhatChanges) {
    s.compareScriptFiles();
    const QString views = keyOf({u.branch, QStringLiteral("Views")});
    const QString teas = u.view(QStringLiteral("Teas"));
    s.saveScript(teas);
    EXPECT_EQ(contentOf(script("Teas.vw.sql")),
              QStringLiteral("CREATE VIEW Teas AS SELECT Name FROM Product WHERE CategoryId = "
                             "1\r\n"));
    EXPECT_EQ(s.picture(teas), tessary::imgViewScript);
    // The folder saves the scripts of all its objects; the triggers' too.
    s.saveScript(views);
    const QString triggers = keyOf({u.branch, QStringLiteral("Triggers")});
    s.saveScript(triggers);
    EXPECT_EQ(filesBelow(folder), (QStringList{QStringLiteral("ProductNames.vw.sql"),
                                               QStringLiteral("Product_Insert.trg.sql"),
                                               QStringLiteral("Teas.vw.sql")}));
    EXPECT_EQ(oneLine(contentOf(script("ProductNames.vw.sql"))),
              sqliteRows(u.file, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = "
                                                "'ProductNames'"))
                  .value(0)
                  .value(0));
    EXPECT_EQ(s.picture(keyOf({triggers, QStringLiteral("Product_Insert")})),
              tessary::imgTriggerScript);

    // The view changes in the database: after a refresh the view shows the
    // differing picture, its folder the mark.
    change({QStringLiteral("DROP VIEW Teas"),
            QStringLiteral("CREATE VIEW Teas AS SELECT Name FROM Product WHERE CategoryId = 2")});
    s.refresh(views);
    EXPECT_EQ(s.text(views), QStringLiteral("Views #"));
    EXPECT_EQ(s.picture(teas), tessary::imgViewScript + 2);
    EXPECT_EQ(s.picture(u.view(QStringLiteral("ProductNames"))), tessary::imgViewScript);
    s.grab("scripts_unsynced");

    // Saving again asks, as the file differs, and with Yes writes the new
    // text; the folder loses its mark.
    u.user.answerMessage(forms::vbYes);
    s.saveScript(views);
    EXPECT_EQ(u.user.remaining(), 0u);
    EXPECT_TRUE(contentOf(script("Teas.vw.sql")).contains(QStringLiteral("CategoryId = 2")));
    EXPECT_EQ(s.picture(teas), tessary::imgViewScript);
    EXPECT_EQ(s.text(views), QStringLiteral("Views"));
}

// What a file may differ in and still be in step, and the read-only state.
TEST_F(SqliteScripts, OnlyTextBeyondBlanksAndCommentsMakesAFileDiffer) {
    struct Case {
        const char *file;
        bool readOnly;
        int picture;
    } cases[] = {
        {"-- kept by hand\r\nCREATE VIEW Teas\n  AS SELECT Name\tFROM Product /* tea */ WHERE "
         "CategoryId = 1",
         false, tessary::imgViewScript},
        {"create view Teas AS SELECT Name FROM Product WHERE CategoryId = 1", false,
         tessary::imgViewScript + 2},
        {"CREATE VIEW Teas AS SELECT Name FROM Product WHERE CategoryId = 1", true,
         tessary::imgViewScript + 1},
        {"CREATE VIEW Teas AS SELECT * FROM Product", true, tessary::imgViewScript + 3},
    };
    s.compareScriptFiles();
    const QString views = keyOf({u.branch, QStringLiteral("Views")});
    for (const Case &c : cases) {
        const QString file = script("Teas.vw.sql");
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        writeText(file, QString::fromUtf8(c.file));
        if (c.readOnly)
            QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup);
        s.refresh(views);
        EXPECT_EQ(s.picture(u.view(QStringLiteral("Teas"))), c.picture) << c.file;
        EXPECT_EQ(s.text(views), c.picture >= tessary::imgViewScript + 2 ? QStringLiteral("Views #")
                                                                         : QStringLiteral("Views"))
            << c.file;
    }
    // A read-only file that differs is not written over: the user is told.
    const QString file = script("Teas.vw.sql");
    testsupport::MessageBoxSeen seen;
    u.user.answerMessage(forms::vbOK, testsupport::readMessageBox(seen));
    s.saveScript(u.view(QStringLiteral("Teas")));
    EXPECT_EQ(u.user.remaining(), 0u);
    EXPECT_EQ(seen.text,
              file + QStringLiteral(" is read-only, so the script of Teas was not written."));
    EXPECT_EQ(contentOf(file), QStringLiteral("CREATE VIEW Teas AS SELECT * FROM Product"));
    EXPECT_EQ(s.picture(u.view(QStringLiteral("Teas"))), tessary::imgViewScript + 3);

    // Without the comparison no file counts as differing.
    s.compareScriptFiles();
    EXPECT_FALSE(tessary::Global::IsCompareScriptFiles());
}

// A script file edited outside the program is read again: File > Refresh
// on the object, on its folder or on the connection, and View > Compare
// Script Files switched off and on, each show whether it now differs.
TEST_F(SqliteScripts, AnEditedScriptFileIsReadAgainAndMarked) {
    s.compareScriptFiles();
    const QString views = keyOf({u.branch, QStringLiteral("Views")});
    const QString teas = u.view(QStringLiteral("Teas"));
    s.saveScript(teas);
    const QString file = script("Teas.vw.sql");
    const QString inStep = contentOf(file);
    const QString differing = QStringLiteral("CREATE VIEW Teas AS SELECT * FROM Product\r\n");
    struct Step {
        const char *what;
        QString text;
        std::function<void()> reread;
    } steps[] = {
        {"refresh of the object", differing, [&] { s.refresh(teas); }},
        {"refresh of the connection", inStep, [&] { s.refresh(u.connection); }},
        {"refresh of the folder", differing, [&] { s.refresh(views); }},
        {"refresh of the object again", inStep, [&] { s.refresh(teas); }},
        {"comparison switched off and on", differing,
         [&] {
             u.click(teas);
             s.compareScriptFiles();
             s.compareScriptFiles();
         }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        writeText(file, step.text);
        step.reread();
        const bool differs = step.text == differing;
        EXPECT_EQ(s.picture(teas), tessary::imgViewScript + (differs ? 2 : 0));
        EXPECT_EQ(s.text(views), differs ? QStringLiteral("Views #") : QStringLiteral("Views"));
    }
}

// A script file that differs from the database may hold the user's own
// edits: Save Script asks before it writes over it, and No keeps it; on a
// folder the question offers Cancel, which stops at that file. Tables have
// no script files, and Save Script says so instead of doing nothing.
TEST_F(SqliteScripts, SaveScriptAsksBeforeWritingOverAFileThatDiffers) {
    s.compareScriptFiles();
    const QString views = keyOf({u.branch, QStringLiteral("Views")});
    const QString teas = u.view(QStringLiteral("Teas"));
    const QString names = u.view(QStringLiteral("ProductNames"));
    s.saveScript(views);
    const QString teasFile = script("Teas.vw.sql");
    const QString namesFile = script("ProductNames.vw.sql");
    const QString teasInStep = contentOf(teasFile);
    const QString namesInStep = contentOf(namesFile);
    const QString mine = QStringLiteral("-- mine\nCREATE VIEW Teas AS SELECT * FROM Product\n");
    const QString mineToo = QStringLiteral("CREATE VIEW ProductNames AS SELECT 1\n");
    writeText(teasFile, mine);
    writeText(namesFile, mineToo);
    s.refresh(views);

    testsupport::MessageBoxSeen asked;
    u.user.answerMessage(forms::vbNo, testsupport::readMessageBox(asked));
    s.saveScript(teas);
    EXPECT_EQ(asked.text, teasFile + QStringLiteral(" differs from the script of Teas in the "
                                                    "database.\n\nWrite the database's script "
                                                    "over the file?"));
    EXPECT_EQ(asked.buttons, (QStringList{QStringLiteral("No"), QStringLiteral("Yes")}));
    EXPECT_EQ(asked.icon, QMessageBox::Question);
    EXPECT_EQ(contentOf(teasFile), mine);
    EXPECT_EQ(s.picture(teas), tessary::imgViewScript + 2);

    // The folder: Cancel at the first file that differs writes nothing.
    u.user.answerMessage(forms::vbCancel, testsupport::readMessageBox(asked));
    s.saveScript(views);
    EXPECT_EQ(asked.buttons,
              (QStringList{QStringLiteral("Cancel"), QStringLiteral("No"), QStringLiteral("Yes")}));
    EXPECT_TRUE(asked.text.startsWith(namesFile)) << asked.text.toStdString();
    EXPECT_EQ(u.user.remaining(), 0u);
    EXPECT_EQ(contentOf(namesFile), mineToo);
    EXPECT_EQ(contentOf(teasFile), mine);
    // No to the first, Yes to the second: only the second is written (in
    // the line ends the user's file had), and the folder stays marked for
    // the first.
    u.user.answerMessage(forms::vbNo).answerMessage(forms::vbYes);
    s.saveScript(views);
    EXPECT_EQ(u.user.remaining(), 0u);
    EXPECT_EQ(contentOf(namesFile), mineToo);
    EXPECT_EQ(contentOf(teasFile), withLineFeeds(teasInStep));
    EXPECT_EQ(s.picture(teas), tessary::imgViewScript);
    EXPECT_EQ(s.picture(names), tessary::imgViewScript + 2);
    EXPECT_EQ(s.text(views), QStringLiteral("Views #"));
    u.user.answerMessage(forms::vbYes);
    s.saveScript(names);
    EXPECT_EQ(contentOf(namesFile), withLineFeeds(namesInStep));
    EXPECT_EQ(s.text(views), QStringLiteral("Views"));

    // A table, and a folder of tables, say why they write nothing.
    const QStringList files = filesBelow(folder);
    const QString tables = keyOf({u.branch, QStringLiteral("Tables")});
    testsupport::MessageBoxSeen table, folderOfTables;
    u.user.answerMessage(forms::vbOK, testsupport::readMessageBox(table))
        .answerMessage(forms::vbOK, testsupport::readMessageBox(folderOfTables));
    s.saveScript(u.table(QStringLiteral("Product")));
    s.saveScript(tables);
    EXPECT_EQ(u.user.remaining(), 0u);
    EXPECT_EQ(table.text, QStringLiteral("Product has no script file: script files are kept of "
                                         "views, sequences, procedures, functions, packages, "
                                         "triggers and synonyms, not of tables."));
    EXPECT_EQ(table.title, QStringLiteral("Save Script"));
    EXPECT_EQ(table.icon, QMessageBox::Warning);
    EXPECT_EQ(folderOfTables.text,
              QStringLiteral("Tables holds no object with a script file: script files are kept "
                             "of views, sequences, procedures, functions, packages, triggers "
                             "and synonyms."));
    EXPECT_EQ(filesBelow(folder), files);
}

// Names that look like paths stay names: every file lies in the folder.
TEST_F(SqliteScripts, NamesWithSlashesOrDotsStayInsideTheScriptFolder) {
    change({QStringLiteral("CREATE VIEW \"../x\" AS SELECT 1 AS one"),
            QStringLiteral("CREATE VIEW \"a/b\" AS SELECT 2 AS two"),
            QStringLiteral("CREATE VIEW \"..\" AS SELECT 3 AS three")});
    const QString views = keyOf({u.branch, QStringLiteral("Views")});
    s.refresh(views);
    s.saveScript(views);
    const QDir parent = QFileInfo(u.file).absoluteDir();
    EXPECT_EQ(filesBelow(folder),
              (QStringList{QStringLiteral("%2E%2E.vw.sql"), QStringLiteral("..%2Fx.vw.sql"),
                           QStringLiteral("ProductNames.vw.sql"), QStringLiteral("Teas.vw.sql"),
                           QStringLiteral("a%2Fb.vw.sql")}));
    EXPECT_FALSE(parent.exists(QStringLiteral("x.vw.sql")));
    EXPECT_FALSE(QFileInfo::exists(parent.filePath(QStringLiteral("../x.vw.sql"))));
    EXPECT_EQ(contentOf(script("..%2Fx.vw.sql")),
              QStringLiteral("CREATE VIEW \"../x\" AS SELECT 1 AS one\r\n"));
}

// A text the database cannot give is never written: a missing file stays
// missing (and the user is told), an existing one keeps its bytes.
TEST_F(SqliteScripts, AFailedReadWritesNothing) {
    const QString teas = u.view(QStringLiteral("Teas"));
    const QString names = u.view(QStringLiteral("ProductNames"));
    u.click(teas);
    u.click(names);
    writeText(script("ProductNames.vw.sql"), QStringLiteral("CREATE VIEW ProductNames AS -- mine"));
    s.compareScriptFiles();
    change({QStringLiteral("DROP VIEW Teas"), QStringLiteral("DROP VIEW ProductNames")});

    testsupport::MessageBoxSeen seen;
    u.user.answerMessage(forms::vbOK, testsupport::readMessageBox(seen));
    s.saveScript(teas);
    EXPECT_EQ(u.user.remaining(), 0u);
    EXPECT_EQ(seen.title, QStringLiteral("Save Script"));
    EXPECT_TRUE(seen.text.startsWith(QStringLiteral("The script of Teas could not be read")))
        << seen.text.toStdString();
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_FALSE(QFileInfo::exists(script("Teas.vw.sql")));

    s.saveScript(names);
    EXPECT_EQ(contentOf(script("ProductNames.vw.sql")),
              QStringLiteral("CREATE VIEW ProductNames AS -- mine"));
    EXPECT_EQ(s.picture(names), tessary::imgViewScript);
}

// A tool of the Table menu gets the view's DDL text in a temporary file and
// the view's own script file.
TEST(ScriptTools, AToolGetsTheDatabaseTextAndTheScriptFileOfAView) {
    testsupport::TessaryFixture program;
    const QString tools = program.path(QStringLiteral("Menu"));
    QDir().mkpath(tools);
    const QString tool = tools + QStringLiteral("/01Diff.cmd");
    writeText(tool, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > "
                                   "\"$0.out\"\ncat \"$1\" >> \"$0.out\"\n"));
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    tessary::setToolsFolder(tools);
    const auto programsTools = qScopeGuard([] { tessary::setToolsFolder(QString()); });
    const QString file = program.makeDatabase();
    forms::ScriptedAnswerer user;
    tessary::MDIForm1 *window = testsupport::startOn(program, file);
    ASSERT_NE(window, nullptr);
    forms::TreeView *tree = window->treeView();
    const QString views = keyOf({QStringLiteral("Z1"), QStringLiteral("Views")});
    tree->Nodes().find(views)->setExpanded(true);
    const forms::NodePtr view = tree->Nodes().find(keyOf({views, QStringLiteral("ProductNames")}));
    ASSERT_TRUE(view);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualRect(view->index()).center());
    testsupport::chooseMenu(window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTExt(0)")});

    const QStringList lines = contentOf(tool + QStringLiteral(".out")).split(u'\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_FALSE(QFile::exists(lines.at(0)));
    EXPECT_EQ(lines.at(1), QFileInfo(file).absoluteDir().filePath(
                               QStringLiteral("shop Scripts/ProductNames.vw.sql")));
    EXPECT_EQ(lines.at(2), QStringLiteral("CREATE VIEW ProductNames AS SELECT Name FROM Product"));
}

// The same on each engine, opened from a connection file whose "ScriptPath"
// is taken from the file's folder.
class EngineScripts : public ::testing::TestWithParam<Engine> {
protected:
    struct Object {
        QString folder;
        QString name;
        int picture;      // with an in-step script file
        QString expected; // a part of the script file
    };

    void SetUp() override {
        if (!db.open())
            GTEST_SKIP() << "no " << GetParam().environment
                         << " in the environment; run under scripts/servers.sh";
        for (const QString &sql : setup.of(GetParam()))
            db.execute(sql);
        u = std::make_unique<MainWindowUser>();
        ASSERT_TRUE(u->window);
        const QString conn = u->program.path(QStringLiteral("conns/engine.conn"));
        QDir().mkpath(QFileInfo(conn).absolutePath());
        vb::Variant props = tessary::ConnectionFile::read(conn);
        props.at(tessary::cpTitle) = QLatin1String(GetParam().name);
        props.at(tessary::cpConnectionString) = db.connectionString();
        props.at(tessary::cpCursor) = QStringLiteral("3");
        // The file opens in professional mode: routines and triggers are listed.
        props.at(tessary::cpProfessionalMode) = QStringLiteral("1");
        props.at(tessary::cpScriptFolder) = QStringLiteral("../shared/ddl");
        tessary::ConnectionFile::write(props);
        u->window->OpenJet(conn, 0);
        u->findConnection();
        const QString name = QString::fromLatin1(GetParam().name);
        if (name == QLatin1String("PostgreSQL"))
            u->branch = keyOf({u->connection, db.database(), QStringLiteral("public")});
        else if (name == QLatin1String("MariaDB"))
            u->branch = keyOf({u->connection, db.database()});
        folder = u->program.path(QStringLiteral("shared/ddl"));
        if (name == QLatin1String("PostgreSQL"))
            folder += QStringLiteral("/public");
        s = std::make_unique<ScriptUser>(*u);
    }
    QString key(const Object &o) const { return keyOf({u->branch, o.folder, o.name}); }
    QString folderKey(const QString &caption) const { return keyOf({u->branch, caption}); }
    QString fileOf(const Object &o, const char *extension) const {
        return folder + u'/' + o.name + QLatin1String(extension);
    }
    void change(const QString &sql) {
        auto con = std::make_shared<ado::Connection>();
        con->Open(db.connectionString());
        con->Execute(sql);
        con->Close();
    }

    bool is(const char *name) const {
        return QLatin1String(GetParam().name) == QLatin1String(name);
    }
    // The objects of every kind the engine has, with their files' extensions.
    std::vector<std::pair<Object, const char *>> objects() const {
        const Object view{QStringLiteral("Views"), QStringLiteral("it's"), tessary::imgViewScript,
                          is("PostgreSQL") ? QStringLiteral("CREATE VIEW public.\"it's\" AS\n")
                          : is("SQLite")
                              ? QStringLiteral("CREATE VIEW \"it's\" AS SELECT name FROM item")
                              : QStringLiteral("CREATE VIEW `it's` AS\n")};
        std::vector<std::pair<Object, const char *>> objects{{view, ".vw.sql"}};
        objects.push_back({{QStringLiteral("Triggers"), QStringLiteral("item_log"),
                            tessary::imgTriggerScript, QStringLiteral("TRIGGER")},
                           ".trg.sql"});
        if (is("SQLite"))
            return objects;
        objects.push_back({{QStringLiteral("Functions"), QStringLiteral("twice"),
                            tessary::imgFunctionScript, QStringLiteral("n * 2")},
                           ".fnc.sql"});
        objects.push_back({{QStringLiteral("Procedures"), QStringLiteral("tidy"),
                            tessary::imgViewScript, QStringLiteral("DELETE FROM item")},
                           ".prc.sql"});
        objects.push_back({{QStringLiteral("Sequences"), QStringLiteral("ticket"),
                            tessary::imgSequenceScript, QStringLiteral("\nINCREMENT BY 3\n")},
                           ".seq.sql"});
        return objects;
    }

    const PerEngine<QStringList> setup{
        {QStringLiteral("CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT)"),
         QStringLiteral("CREATE VIEW \"it's\" AS SELECT name FROM item"),
         QStringLiteral("CREATE TRIGGER item_log AFTER INSERT ON item BEGIN SELECT 1; END")},
        {QStringLiteral("CREATE TABLE item (id integer PRIMARY KEY, name text)"),
         QStringLiteral("CREATE VIEW \"it's\" AS SELECT name FROM item"),
         QStringLiteral("CREATE FUNCTION twice(n integer) RETURNS integer LANGUAGE sql AS $$ "
                        "SELECT n * 2 $$"),
         QStringLiteral("CREATE FUNCTION item_stamp() RETURNS trigger LANGUAGE plpgsql AS $$ "
                        "BEGIN RETURN NEW; END $$"),
         QStringLiteral("CREATE PROCEDURE tidy() LANGUAGE sql AS $$ DELETE FROM item $$"),
         QStringLiteral("CREATE TRIGGER item_log BEFORE INSERT ON item FOR EACH ROW EXECUTE "
                        "FUNCTION item_stamp()"),
         QStringLiteral("CREATE SEQUENCE ticket INCREMENT BY 3")},
        {QStringLiteral("CREATE TABLE item (id int PRIMARY KEY, name varchar(40))"),
         QStringLiteral("CREATE VIEW `it's` AS SELECT name FROM item"),
         QStringLiteral("CREATE FUNCTION twice(n int) RETURNS int RETURN n * 2"),
         QStringLiteral("CREATE PROCEDURE tidy() DELETE FROM item"),
         QStringLiteral("CREATE TRIGGER item_log BEFORE INSERT ON item FOR EACH ROW SET "
                        "NEW.name = UPPER(NEW.name)"),
         QStringLiteral("CREATE SEQUENCE ticket INCREMENT BY 3")}};

    enginetest::EngineConnection db{GetParam()};
    std::unique_ptr<MainWindowUser> u;
    std::unique_ptr<ScriptUser> s;
    QString folder;
};

TEST_P(EngineScripts, ScriptsOfEveryKindAreWrittenAndChangesAreMarked) {
    const bool sqlite = is("SQLite");
    const bool postgres = is("PostgreSQL");
    const auto objects = this->objects();
    const Object view = objects.front().first;
    s->compareScriptFiles();
    for (const auto &[o, extension] : objects) {
        s->saveScript(key(o));
        const QString text = withLineFeeds(contentOf(fileOf(o, extension)));
        EXPECT_TRUE(text.contains(o.expected))
            << o.name.toStdString() << ": " << text.toStdString();
        EXPECT_TRUE(text.startsWith(QStringLiteral("CREATE "))) << text.toStdString();
        EXPECT_EQ(s->picture(key(o)), o.picture) << o.name.toStdString();
    }
    // Nothing is written outside the folder the connection file names.
    EXPECT_EQ(filesBelow(u->program.path(QStringLiteral("conns"))),
              QStringList{QStringLiteral("engine.conn")});

    // The view changes in the database: marked after a refresh of its folder.
    const QString changed =
        PerEngine<QString>{
            QStringLiteral("DROP VIEW \"it's\"; CREATE VIEW \"it's\" AS SELECT id FROM item"),
            QStringLiteral("CREATE OR REPLACE VIEW \"it's\" AS SELECT name, id FROM item"),
            QStringLiteral("CREATE OR REPLACE VIEW `it's` AS SELECT id FROM item")}
            .of(GetParam());
    for (const QString &sql : changed.split(QStringLiteral("; ")))
        change(sql);
    s->refresh(folderKey(QStringLiteral("Views")));
    EXPECT_EQ(s->picture(key(view)), tessary::imgViewScript + 2);
    EXPECT_EQ(s->text(folderKey(QStringLiteral("Views"))), QStringLiteral("Views #"));
    if (!sqlite) {
        const Object twice = objects[2].first;
        change(postgres ? QStringLiteral("CREATE OR REPLACE FUNCTION twice(n integer) RETURNS "
                                         "integer LANGUAGE sql AS $$ SELECT n + n $$")
                        : QStringLiteral("DROP FUNCTION twice"));
        if (!postgres)
            change(QStringLiteral("CREATE FUNCTION twice(n int) RETURNS int RETURN n + n"));
        s->refresh(folderKey(QStringLiteral("Functions")));
        EXPECT_EQ(s->picture(key(twice)), tessary::imgFunctionScript + 2);
        EXPECT_EQ(s->text(folderKey(QStringLiteral("Functions"))), QStringLiteral("Functions #"));
    }
    u->click(key(view));
    s->grab((QStringLiteral("scripts_") + QLatin1String(GetParam().name)).toUtf8().constData());

    // Saved again, after the question the differing file asks, the file
    // follows the database.
    u->user.answerMessage(forms::vbYes);
    s->saveScript(folderKey(QStringLiteral("Views")));
    EXPECT_EQ(u->user.remaining(), 0u);
    EXPECT_EQ(s->picture(key(view)), tessary::imgViewScript);
    EXPECT_EQ(s->text(folderKey(QStringLiteral("Views"))), QStringLiteral("Views"));
}

// A script file holds the very text the design window opens for its object
// (whose create clause the window shows in the strip above the text), so
// that the comparison compares the file with what the user would edit.
TEST_P(EngineScripts, AScriptFileHoldsWhatTheDesignWindowOpens) {
    for (const auto &[o, extension] : objects()) {
        SCOPED_TRACE(o.name.toStdString());
        s->saveScript(key(o));
        u->click(key(o));
        testsupport::chooseMenu(u->window,
                                {QStringLiteral("mnuTable"), QStringLiteral("mnuTStruct")});
        QApplication::processEvents();
        tessary::frmSqlCommand *design = nullptr;
        for (tessary::frmSqlCommand *w : u->window->findChildren<tessary::frmSqlCommand *>())
            if (w->isVisible())
                design = w;
        ASSERT_NE(design, nullptr);
        const QString opened = withLineFeeds(design->txtSql()->toPlainText());
        EXPECT_FALSE(opened.isEmpty());
        EXPECT_EQ(withLineFeeds(contentOf(fileOf(o, extension))),
                  QStringLiteral("CREATE ") + opened + u'\n');
        if (o.folder == QLatin1String("Views")) {
            design->resize(640, 420);
            design->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/scripts_design_%1.png")
                                    .arg(QLatin1String(GetParam().name)));
        }
        design->setDirty(false);
        design->close();
        QApplication::processEvents();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, EngineScripts, ::testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

} // namespace
