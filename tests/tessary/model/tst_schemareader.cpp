// The schema reader on each engine, driven through the tree view as the
// user opens it: folders and objects with their images against the engine's
// own catalog, selecting by key path, reloading with open windows and
// copies, deleting, reading without writing, and a server that goes away.
#include "tests/tessary/model/enginetree.h"
#include "tests/tessary/model/tablewindowstandin.h"

#include "platform/forms/scriptedanswerer.h"
#include "tessary/model/general/viewmodes.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/schema/databases.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

using namespace tessary;
using enginetest::PerEngine;
using modeltest::keyOf;

namespace {

// Runs the schema reader against real engines and compares what the tree shows with what the
// engine's own catalog lists. The fixture creates the same small set of objects for each engine,
// then every test opens the tree and acts on it through clicks, expansions and scripted message
// boxes. Keys come from the helpers for branch, folder and object, which hide how deep an engine's
// tree is. Two tests stand apart: one browses a SQLite file and compares checksums, the other
// stops a spare server while the tree is in use.
class SchemaReader : public modeltest::EngineTree {
protected:
    void SetUp() override {
        EngineTree::SetUp();
        // A skip in the base class does not end this method, so it has to return itself before it
        // uses the database.
        if (IsSkipped())
            return;
        // The lists stand for SQLite, PostgreSQL and MariaDB, in that order. Within a list alpha
        // comes before the view and the trigger that refer to it, and trg_fn before its trigger.
        // PostgreSQL turns unquoted names into lower case, so Beta is quoted there to keep its
        // capital.
        const QStringList ddl =
            PerEngine<QStringList>{
                {QStringLiteral("CREATE TABLE alpha (id INTEGER PRIMARY KEY, a TEXT)"),
                 QStringLiteral("CREATE TABLE Beta (b INTEGER)"),
                 QStringLiteral("CREATE TABLE gamma (g INTEGER)"),
                 QStringLiteral("CREATE VIEW v_alpha AS SELECT * FROM alpha"),
                 QStringLiteral(
                     "CREATE TRIGGER trg_alpha AFTER INSERT ON alpha BEGIN SELECT 1; END")},
                {QStringLiteral("CREATE TABLE alpha (id INTEGER PRIMARY KEY, a TEXT)"),
                 QStringLiteral("CREATE TABLE \"Beta\" (b INTEGER)"),
                 QStringLiteral("CREATE TABLE gamma (g INTEGER)"),
                 QStringLiteral("CREATE VIEW v_alpha AS SELECT * FROM alpha"),
                 QStringLiteral("CREATE SEQUENCE s_one"),
                 QStringLiteral(
                     "CREATE FUNCTION f_one() RETURNS integer LANGUAGE sql AS 'SELECT 1'"),
                 QStringLiteral("CREATE FUNCTION trg_fn() RETURNS trigger LANGUAGE plpgsql AS "
                                "'BEGIN RETURN NEW; END'"),
                 QStringLiteral("CREATE TRIGGER trg_alpha AFTER INSERT ON alpha FOR EACH ROW "
                                "EXECUTE FUNCTION trg_fn()")},
                {QStringLiteral("CREATE TABLE alpha (id INTEGER PRIMARY KEY, a TEXT)"),
                 QStringLiteral("CREATE TABLE Beta (b INTEGER)"),
                 QStringLiteral("CREATE TABLE gamma (g INTEGER)"),
                 QStringLiteral("CREATE VIEW v_alpha AS SELECT * FROM alpha"),
                 QStringLiteral("CREATE FUNCTION f_one() RETURNS INT RETURN 1"),
                 QStringLiteral("CREATE PROCEDURE p_one() SELECT 1"),
                 QStringLiteral(
                     "CREATE TRIGGER trg_alpha AFTER INSERT ON alpha FOR EACH ROW SET @x = 1")}}
                .of(GetParam());
        for (const QString &sql : ddl)
            db.execute(sql);
        Global::SetProfessionalMode(true);
    }
};

TEST_P(SchemaReader, ShowsTheFoldersAndObjectsOfTheDatabaseAsTheUserOpensThem) {
    open();
    openBranch();
    const QStringList folders = tree.childTexts(branch());
    ASSERT_GE(folders.size(), 3) << folders.join(QLatin1Char(',')).toStdString();
    // Tables and Views must come first and in this order. The remaining folders are sorted before
    // comparing, so their order in the tree is left open.
    EXPECT_EQ(folders.mid(0, 2), (QStringList{QStringLiteral("Tables"), QStringLiteral("Views")}));
    const QStringList others = PerEngine<QStringList>{
        {QStringLiteral("Triggers")},
        {QStringLiteral("Functions"), QStringLiteral("Sequences"), QStringLiteral("Triggers")},
        {QStringLiteral("Functions"), QStringLiteral("Procedures"),
         QStringLiteral(
             "Triggers")}}.of(GetParam());
    QStringList rest = folders.mid(2);
    rest.sort();
    EXPECT_EQ(rest, others);

    tree.expand(folder("Tables"));
    EXPECT_TRUE(tree.node(folder("Tables"))->Expanded());
    EXPECT_TRUE(tree.shows(folder("Tables"), imgFolderOpen));
    // The list is compared with the engine's catalog and not with fixed names, and the order has
    // to agree too.
    EXPECT_EQ(tree.childTexts(folder("Tables")), catalogTables());
    for (const QString &name : catalogTables())
        EXPECT_TRUE(tree.shows(object("Tables", name), imgTableClosed)) << name.toStdString();

    tree.expand(folder("Views"));
    EXPECT_EQ(tree.childTexts(folder("Views")), QStringList{QStringLiteral("v_alpha")});
    EXPECT_EQ(CTable(tree.node(object("Views", QStringLiteral("v_alpha")))).ObjectType(), otView);

    struct Shown {
        const char *folder;
        const char *name;
        int image;
        int objectType;
    };
    // The trigger exists on each engine. The other kinds are added only where the setup created
    // such an object.
    std::vector<Shown> shown = {{"Triggers", "trg_alpha", imgTrigger, otTrigger}};
    if (!is("SQLite"))
        shown.push_back({"Functions", "f_one", imgFunctionClosed, otFunction});
    if (is("PostgreSQL"))
        shown.push_back({"Sequences", "s_one", imgSequenceClosed, otSequence});
    if (is("MariaDB"))
        shown.push_back({"Procedures", "p_one", imgProcedureClosed, otProcedure});
    for (const Shown &s : shown) {
        SCOPED_TRACE(s.name);
        // A folder's objects are read when it is opened, so this precedes the lookups by key.
        tree.expand(folder(s.folder));
        const QString key = object(s.folder, QLatin1String(s.name));
        // Contains is used and not equality, because a folder may hold more: on PostgreSQL the
        // trigger's function trg_fn exists next to f_one.
        EXPECT_TRUE(tree.childTexts(folder(s.folder)).contains(QLatin1String(s.name)));
        EXPECT_TRUE(tree.shows(key, s.image));
        EXPECT_EQ(CTable(tree.node(key)).ObjectType(), s.objectType);
        EXPECT_FALSE(CNode(tree.node(key)).Kind().isEmpty());
    }
    tree.click(object("Tables", QStringLiteral("alpha")));
    EXPECT_EQ(tree.tree().ActiveTable().DbTableName(), QStringLiteral("alpha"));
    // Leaves one picture per engine in the temporary directory for a person to look at; no check
    // reads it.
    tree.grab(
        QDir::temp().filePath(QStringLiteral("tessary_tree_%1.png").arg(QLatin1String(engine()))));
}

TEST_P(SchemaReader, SelectingAKeyPathLoadsEveryLevelOnTheWay) {
    open();
    // The branch is not opened beforehand, so the nodes on the way to the trigger have to be
    // loaded by SelectNode itself.
    const QString trigger = object("Triggers", QStringLiteral("trg_alpha"));
    tree.tree().SelectNode(trigger);
    ASSERT_TRUE(tree.node(trigger));
    EXPECT_TRUE(tree.node(trigger)->Selected());
    EXPECT_TRUE(tree.node(trigger)->Visible());
    EXPECT_EQ(tree.tree().ActiveCNode().Caption(), QStringLiteral("trg_alpha"));

    // A last part that does not exist leaves its deepest ancestor selected.
    tree.tree().SelectNode(object("Views", QStringLiteral("no such view")));
    EXPECT_EQ(tree.tree().ActiveCNode().Node->Key(), folder("Views"));
    // The folder was opened in the search for the missing view and stays open.
    EXPECT_TRUE(tree.node(folder("Views"))->Expanded());
}

TEST_P(SchemaReader, ReloadingKeepsOpenWindowsAndTheirCopiesTiedToTheirNodes) {
    open();
    openBranch();
    const QString alpha = object("Tables", QStringLiteral("alpha"));
    ASSERT_TRUE(tree.node(alpha));
    // A second window on alpha is tied to a copy node after it.
    const QString copyKey = alpha + QStringLiteral("1");
    forms::NodePtr copy =
        tree.tv->Nodes().Add(alpha, forms::tvwNext, copyKey, QStringLiteral("alpha (id > 1)"));
    // The empty name and the key of alpha in the tag mark this node as a copy, so its table is
    // found through the original.
    Global::InitNodeTag(copy, ntObject, QString(), alpha, QString(), otNone);
    modeltest::RecordedWindow window(alpha), second(copyKey);

    // Created behind the tree's back, so the reload has something new to show and cannot pass by
    // leaving the nodes as they were.
    db.execute(QStringLiteral("CREATE TABLE delta (d INTEGER)"));
    tree.click(folder("Tables"));
    DataBases::RefreshNode(CNode(tree.node(folder("Tables"))));

    QStringList shown = tree.childTexts(folder("Tables"));
    // The copy is no table of the engine, so its caption is removed before the comparison with the
    // catalog.
    shown.removeAll(QStringLiteral("alpha (id > 1)"));
    EXPECT_EQ(shown, catalogTables());
    ASSERT_TRUE(tree.node(copyKey));
    EXPECT_EQ(tree.node(copyKey)->Text(), QStringLiteral("alpha (id > 1)"));
    // The window is tied to its node by key, so it must lead to whatever node has that key after
    // the reload.
    EXPECT_EQ(Global::FindFormNode(&second), tree.node(copyKey));
    EXPECT_EQ(CTable(tree.node(copyKey)).DbTableName(), QStringLiteral("alpha"));
    // A table with a window on it keeps the open image, which a freshly read node would not have
    // by itself.
    EXPECT_TRUE(tree.shows(alpha, imgTableOpen));
    EXPECT_TRUE(CTable(tree.node(alpha)).IsOpen());
    // The folder was selected before the reload and has to be selected again after it.
    EXPECT_EQ(tree.tree().ActiveCNode().Node->Key(), folder("Tables"));
}

TEST_P(SchemaReader, DeletingAnObjectDropsItAndUnloadsEveryWindowOfIt) {
    open();
    openBranch();
    tree.expand(folder("Tables"));
    const QString gamma = object("Tables", QStringLiteral("gamma"));
    const QString copyKey = gamma + QStringLiteral("1");
    forms::NodePtr copy =
        tree.tv->Nodes().Add(gamma, forms::tvwNext, copyKey, QStringLiteral("gamma (1)"));
    Global::InitNodeTag(copy, ntObject, QString(), gamma, QString(), otNone);
    // The window on alpha is the counterpart: it must survive the deletion of gamma.
    modeltest::RecordedWindow window(gamma), second(copyKey),
        other(object("Tables", QStringLiteral("alpha")));

    // DeleteActiveObject takes no argument and works on the selected node.
    tree.click(gamma);
    forms::ScriptedAnswerer answers;
    // The answer is queued before the question comes up, and its checks run when the box is shown.
    // Beginning and end are tested apart, because what precedes the table's name may differ
    // between engines.
    answers.answerMessage(forms::vbOK, [](const forms::Prompt &p) {
        EXPECT_EQ(p.title, QStringLiteral("Delete object"));
        EXPECT_TRUE(p.text.startsWith(QStringLiteral("Do you really want to delete table ")));
        EXPECT_TRUE(p.text.endsWith(QStringLiteral("gamma?")));
    });
    DataBases::DeleteActiveObject();
    EXPECT_TRUE(window.unloaded);
    EXPECT_TRUE(second.unloaded);
    EXPECT_FALSE(other.unloaded);
    EXPECT_FALSE(tree.node(gamma));
    // The copy's node goes with the original, since its key in the tag would lead nowhere.
    EXPECT_FALSE(tree.node(copyKey));
    // The tree alone could mislead, so the engine is asked whether the table is really gone.
    EXPECT_FALSE(catalogTables().contains(QStringLiteral("gamma")));

    // A view goes by its own statement.
    tree.expand(folder("Views"));
    tree.click(object("Views", QStringLiteral("v_alpha")));
    answers.answerMessage(forms::vbOK);
    DataBases::DeleteActiveObject();
    EXPECT_FALSE(tree.node(object("Views", QStringLiteral("v_alpha"))));
    DataBases::RefreshNode(CNode(tree.node(branch())));
    // The view was the only one, and a folder without objects is not shown after the reload.
    EXPECT_FALSE(tree.childTexts(branch()).contains(QStringLiteral("Views")));
}

TEST_P(SchemaReader, CancellingTheDeleteQuestionKeepsTheObject) {
    open();
    openBranch();
    tree.expand(folder("Tables"));
    tree.click(object("Tables", QStringLiteral("gamma")));
    forms::ScriptedAnswerer answers;
    answers.answerMessage(forms::vbCancel);
    DataBases::DeleteActiveObject();
    // Cancelling has to leave both sides alone, the node in the tree and the table in the engine.
    EXPECT_TRUE(tree.node(object("Tables", QStringLiteral("gamma"))));
    EXPECT_TRUE(catalogTables().contains(QStringLiteral("gamma")));
}

INSTANTIATE_TEST_SUITE_P(Engines, SchemaReader, testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

// Hashing the whole content shows a changed byte anywhere in the file, even where the tables read
// the same.
QByteArray checksum(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

TEST(SchemaReaderOnAFile, BrowsingEveryNodeWritesNothingToTheDatabase) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("browse.db"));
    ado::SqliteProvider::createDatabase(path);
    {
        auto setup = std::make_shared<ado::Connection>();
        setup->Open(QStringLiteral("Provider=SQLite;Data Source=") + path);
        // AUTOINCREMENT makes SQLite keep a table of its own for the counters, which is where the
        // System Tables folder expected below comes from.
        setup->Execute(QStringLiteral("CREATE TABLE t1 (a INTEGER PRIMARY KEY AUTOINCREMENT)"));
        setup->Execute(QStringLiteral("CREATE VIEW v1 AS SELECT * FROM t1"));
        setup->Execute(QStringLiteral("CREATE TRIGGER g1 AFTER INSERT ON t1 BEGIN SELECT 1; END"));
        setup->Execute(QStringLiteral("INSERT INTO t1 DEFAULT VALUES"));
        // Closed before the first checksum, so the setup's own writes cannot be counted as a
        // change.
        setup->Close();
    }
    const QByteArray before = checksum(path);
    modeltest::TreeFixture tree;
    auto con = std::make_shared<ado::Connection>();
    con->Open(QStringLiteral("Provider=SQLite;Data Source=") + path);
    MakeTree(QString(), QString(), QStringLiteral("browse.db"), con);
    // Every node once opened and selected, as a user walks the whole tree.
    std::vector<QString> keys;
    // The keys are gathered first because expanding adds nodes, which would alter the collection
    // during the loop. Nodes without an image are passed over.
    for (const forms::NodePtr &n : tree.tv->Nodes())
        if (!forms::ImageList::isNoImage(n->Image()))
            keys.push_back(n->Key());
    for (const QString &key : keys)
        tree.expand(key);
    EXPECT_EQ(tree.childTexts(QStringLiteral("Z1")),
              (QStringList{QStringLiteral("Tables"), QStringLiteral("Views"),
                           QStringLiteral("System Tables"), QStringLiteral("Triggers")}));
    // Compared while the connection is open and again after closing, as a write could also be held
    // back until then.
    EXPECT_EQ(checksum(path), before);
    con->Close();
    EXPECT_EQ(checksum(path), before);
}

TEST(SchemaReaderOnAServer, ThatGoesAwayShowsTheErrorBoxAndLeavesTheTreeUsable) {
    const QString dsn = qEnvironmentVariable("CORVANE_TEST_PG_SPARE_DSN");
    const QString control = qEnvironmentVariable("CORVANE_TEST_SERVER_CONTROL");
    // Both variables are needed, one to reach the spare server and one to stop it. Without them
    // the test is skipped, not failed.
    if (dsn.isEmpty() || control.isEmpty())
        GTEST_SKIP()
            << "no CORVANE_TEST_PG_SPARE_DSN in the environment; run under scripts/servers.sh";
    modeltest::TreeFixture tree;
    auto con = std::make_shared<ado::Connection>();
    con->Open(QStringLiteral("Provider=MSDASQL.1;") + dsn);
    // The name of the database is part of the catalog node's key, so it is asked for and not
    // assumed.
    const QString database = con->DefaultDatabase();
    MakeTree(QString(), QString(), QStringLiteral("spare"), con);
    const QString catalog = keyOf({QStringLiteral("Z1"), database});
    ASSERT_TRUE(tree.node(catalog));

    // Runs the control program with the verb and the server's name. A run that takes over 60
    // seconds or ends with a code other than 0 counts as failed.
    auto server = [&](const char *verb) {
        QProcess p;
        p.start(control, {QLatin1String(verb), QStringLiteral("pg-spare")});
        return p.waitForFinished(60000) && p.exitCode() == 0;
    };
    // The server stops after the tree is built but before the catalog is expanded, so that
    // expansion is what meets the lost connection.
    ASSERT_TRUE(server("stop"));
    forms::ScriptedAnswerer answers;
    QString shownTitle;
    answers.answerMessage(forms::vbOK, [&](const forms::Prompt &p) { shownTitle = p.title; });
    tree.expand(catalog);
    // Started again before the checks, so the server is back even if one of them fails. Whether
    // that worked is checked last.
    const bool restarted = server("start");
    // One answer was queued, so none remaining means the box came up and used it.
    EXPECT_EQ(answers.remaining(), 0u) << "the error box was shown";
    EXPECT_TRUE(shownTitle.contains(QStringLiteral("Read database objects")));
    // The tree still answers the user.
    tree.click(QStringLiteral("Z1"));
    EXPECT_EQ(tree.tree().ActiveCNode().Node->Key(), QStringLiteral("Z1"));
    tree.click(RootKey);
    EXPECT_EQ(tree.tree().ActiveCNode().Caption(), RootKey);
    EXPECT_TRUE(restarted);
}

} // namespace
