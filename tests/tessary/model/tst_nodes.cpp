// Node data and the small rules of the model: folder captions, object types,
// images, provider keys, windows of a connection or an object, name
// splitting, temporary commands, drop statements and external tools.
#include "tests/tessary/model/tablewindowstandin.h"
#include "tests/tessary/model/treefixture.h"

#include "platform/ado/recordingprovider.h"
#include "platform/ado/sqliteprovider.h"
#include "platform/adox/catalog.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/schema/databases.h"
#include "tessary/model/schema/providerkey.h"
#include "tests/support/errorof.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tessary;
using modeltest::keyOf;

namespace {

// Holds the model's small rules to tables of inputs and expected results, from plain text and
// number mappings up to rules that need a tree, open windows or a live connection. The early tests
// call static functions and build no tree. The window tests add nodes by hand, and the SqliteTree
// tests start from a real database file with one table. Provider tests register recording
// providers under real provider names, so the provider registry is state shared between tests, and
// so is the list of loaded table windows that one test counts.
TEST(NodeRules, FolderCaptionsComeFromTheTypeText) {
    // A type in capitals gets a capital at the start of each word and an s, so SYSTEM VIEW gives
    // System Views, while the lower-case trigger keeps its case and just gains the s. The star of
    // *PACKAGE is dropped. The number 3 depends on the provider: it gives Functions without one,
    // but Procedures for the Jet provider.
    const struct {
        QString type, provider, caption;
    } cases[] = {
        {QStringLiteral("TABLE"), {}, QStringLiteral("Tables")},
        {QStringLiteral("VIEW"), {}, QStringLiteral("Views")},
        {QStringLiteral("SYSTEM VIEW"), {}, QStringLiteral("System Views")},
        {QStringLiteral("trigger"), {}, QStringLiteral("triggers")},
        {QStringLiteral("LINKED TABLE"), {}, QStringLiteral("Linked Tables")},
        {QStringLiteral("*PACKAGE"), {}, QStringLiteral("Packages")},
        {QStringLiteral("2"), {}, QStringLiteral("Procedures")},
        {QStringLiteral("3"), {}, QStringLiteral("Functions")},
        {QStringLiteral("3"), QStringLiteral("Microsoft.Jet.OLEDB.4.0"),
         QStringLiteral("Procedures")},
    };
    for (const auto &c : cases) {
        // The trace puts the row's type into a failure message, as the failing line is the same
        // for all rows.
        SCOPED_TRACE(c.type.toStdString());
        EXPECT_EQ(DataBases::FolderTypeOfRow(c.type, c.provider), c.caption);
    }
}

TEST(NodeRules, RowTypesGiveObjectTypes) {
    // Several texts fold onto one object type. A number works like its word, so 2 equals PROCEDURE
    // and 3 equals FUNCTION, and a package is a container with or without the star. SYSTEM TABLE
    // and LINK count as plain tables.
    const std::pair<const char *, int> rows[] = {
        {"VIEW", otView},
        {"SYSTEM VIEW", otView},
        {"SYNONYM", otSynonym},
        {"PROCEDURE", otProcedure},
        {"2", otProcedure},
        {"FUNCTION", otFunction},
        {"3", otFunction},
        {"TRIGGER", otTrigger},
        {"SEQUENCE", otSequence},
        {"COMMAND TEXT", otCommand},
        {"*PACKAGE", otPackageContainer},
        {"PACKAGE", otPackageContainer},
        {"TABLE", otTable},
        {"SYSTEM TABLE", otTable},
        {"LINK", otTable},
    };
    for (const auto &[type, objectType] : rows) {
        SCOPED_TRACE(type);
        EXPECT_EQ(DataBases::ObjectTypeOfRow(QLatin1String(type)), objectType);
    }
    // Members of a package have their own mapping, which tells PACKAGE BODY apart from the package
    // itself.
    EXPECT_EQ(DataBases::MemberTypeOfRow(QStringLiteral("FUNCTION")), otFunction);
    EXPECT_EQ(DataBases::MemberTypeOfRow(QStringLiteral("PACKAGE BODY")), otPackageBody);
    // The star alone marks a container here: *X names no known type and still gives
    // otPackageContainer.
    EXPECT_EQ(DataBases::MemberTypeOfRow(QStringLiteral("*X")), otPackageContainer);
    EXPECT_EQ(DataBases::MemberTypeOfRow(QStringLiteral("PROCEDURE")), otProcedure);
}

TEST(NodeRules, OpenAndClosedImagesPairUp) {
    // An open image is numbered one above its closed one, so these constants must stay in adjacent
    // pairs. Putting a new image between the two of a pair would break both directions.
    for (int closed : {imgFolderClosed, imgTableClosed, imgProcedureClosed, imgFunctionClosed,
                       imgSequenceClosed}) {
        EXPECT_EQ(Global::OpenImage(closed), closed + 1);
        EXPECT_EQ(Global::ClosedImage(closed + 1), closed);
    }
    // Images without an open and closed form come back unchanged instead of moving on to the
    // neighbouring number.
    EXPECT_EQ(Global::OpenImage(imgTrigger), imgTrigger);
    EXPECT_EQ(Global::ClosedImage(imgConnection), imgConnection);
}

TEST(NodeRules, AdoTypesMapToValueTypesAndCategories) {
    const struct {
        // Several ADO types share a value type: 2 and 16 both give 2, 3 and 18 both give 3. The
        // category is coarser and does not follow from the value type alone in an obvious way: 131
        // has value type 14, yet falls into category 1 with them.
        int ado, varType, category;
    } rows[] = {{2, 2, 1},    {16, 2, 1},   {3, 3, 1},   {18, 3, 1},  {131, 14, 1},
                {7, 7, 2},    {135, 7, 2},  {202, 8, 0}, {11, 11, 3}, {205, 8209, 4},
                {201, 12, 4}, {203, 12, 4}, {72, 12, 4}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.ado);
        EXPECT_EQ(AdoTypeToVarType(r.ado), r.varType);
        EXPECT_EQ(AdoTypeCategory(r.ado), r.category);
    }
}

// Stands a recording provider in for the ODBC provider for the length of a
// test, and gives the real one back afterwards.
class OdbcProviderStandIn {
public:
    // The real provider is looked up before the test registers anything, because a later lookup
    // could return the recording one. The shared pointer keeps it alive while it is replaced.
    OdbcProviderStandIn() : m_real(ado::findProvider(QStringLiteral("MSDASQL"))) {}
    // The test replaces two names, so two must be restored. As a destructor this also runs when an
    // assertion ends the test early.
    ~OdbcProviderStandIn() {
        ado::registerProvider(std::make_shared<Alias>(QStringLiteral("MSDASQL.1"), m_real));
        ado::registerProvider(m_real);
    }

private:
    // Registration takes just a provider and no name, so offering one provider under a second name
    // needs an object that reports that name and passes the work on.
    class Alias : public ado::Provider {
    public:
        Alias(QString name, ado::ProviderPtr real)
            : m_name(std::move(name)), m_real(std::move(real)) {}
        QString name() const override { return m_name; }
        std::unique_ptr<ado::Session> open(const ado::ConnectionString &options,
                                           int mode) override {
            // The options go through unaltered, so a connection string that says MSDASQL.1 reaches
            // the real provider as written.
            return m_real->open(options, mode);
        }

    private:
        QString m_name;
        ado::ProviderPtr m_real;
    };
    ado::ProviderPtr m_real;
};

TEST(NodeRules, TheOdbcProviderKeyIsATildeAndTheDriverFile) {
    // Declared first and therefore destroyed last, after both connections of the test are gone.
    OdbcProviderStandIn standIn;
    auto script = std::make_shared<ado::RecordingScript>();
    // The driver file is a property of the open connection, not part of the connection string, so
    // the script has to supply it for the key to be built.
    script->setProperty(QStringLiteral("Driver Name"), QStringLiteral("myodbc3.dll"));
    ado::registerProvider(
        std::make_shared<ado::RecordingProvider>(QStringLiteral("MSDASQL.1"), script));
    auto con = std::make_shared<ado::Connection>();
    con->Open(QStringLiteral("Provider=MSDASQL.1;DSN=x"));
    EXPECT_EQ(ProviderKey(con), QStringLiteral("~myodbc3.dll"));
    // The same script, with the same driver name, now answers under the name without the version
    // suffix. The key is then the bare provider name, which shows that the tilde form hangs on
    // MSDASQL.1 and not on the driver being known.
    ado::registerProvider(
        std::make_shared<ado::RecordingProvider>(QStringLiteral("MSDASQL"), script));
    auto plain = std::make_shared<ado::Connection>();
    plain->Open(QStringLiteral("Provider=MSDASQL;DSN=x"));
    EXPECT_EQ(ProviderKey(plain), QStringLiteral("MSDASQL"));
}

TEST(TableWindowsOfAConnection, ArePickedByTheConnectionsKeyNotByNodePosition) {
    // The keys are chosen to catch a loose comparison: Z12 also starts with the text Z1, so the
    // connection's key has to match as a whole key part. Window a3 stands for a copy of a and
    // belongs to Z1 like it.
    modeltest::RecordedWindow one(keyOf({"Z1", "Tables", "a"}));
    modeltest::RecordedWindow oneCopy(keyOf({"Z1", "Tables", "a3"}));
    modeltest::RecordedWindow twelve(keyOf({"Z12", "Tables", "a"}));
    modeltest::RecordedWindow two(keyOf({"Z2", "db", "Tables", "b"}));
    modeltest::TreeFixture tree;
    // Only the connection's node is added. The windows' own nodes are not in the tree, so the
    // windows can be matched by their keys alone.
    forms::NodePtr z1 =
        tree.tv->Nodes().Add(RootKey, forms::tvwChild, QStringLiteral("Z1"), QStringLiteral("one"));
    Global::CloseTableFormsOfConnection(z1);
    EXPECT_TRUE(one.unloaded);
    EXPECT_TRUE(oneCopy.unloaded);
    EXPECT_FALSE(twelve.unloaded);
    EXPECT_FALSE(two.unloaded);
    // The two left are twelve and two, so unloading also took the closed windows off the list. The
    // count covers the whole process, so a window left loaded by another test would break it.
    EXPECT_EQ(TableWindows::loaded().size(), 2u);
}

TEST(TableWindowsOfAnObject, AreItsOwnAndThoseOfItsCopiesOnly) {
    modeltest::TreeFixture tree;
    const QString folder = keyOf({"Z1", "Tables"});
    // Parents must be added before their children, since each node is attached by its parent's
    // key.
    auto add = [&](const QString &parent, const QString &key, const QString &text) {
        forms::NodePtr n = tree.tv->Nodes().Add(parent, forms::tvwChild, key, text);
        return n;
    };
    add(RootKey, QStringLiteral("Z1"), QStringLiteral("c"));
    add(QStringLiteral("Z1"), folder, QStringLiteral("Tables"));
    const QString t = keyOf({"Z1", "Tables", "t"});
    // An original carries its own name and object type in the tag, and no key of another node.
    Global::InitNodeTag(add(folder, t, QStringLiteral("t")), ntObject, QStringLiteral("t"),
                        QString(), QString(), otTable);
    // A copy is the reverse: its name is empty, its type is otNone, and the tag holds the
    // original's key. That link is what makes it a copy of t, whatever its caption says.
    Global::InitNodeTag(add(folder, t + QStringLiteral("1"), QStringLiteral("t (1)")), ntObject,
                        QString(), t, QString(), otNone);
    // The name tab begins with t, as the copy's key t1 does. Closing by a common beginning of the
    // key would therefore take this window too, although it shows another table.
    const QString tab = keyOf({"Z1", "Tables", "tab"});
    Global::InitNodeTag(add(folder, tab, QStringLiteral("tab")), ntObject, QStringLiteral("tab"),
                        QString(), QString(), otTable);
    modeltest::RecordedWindow own(t), copy(t + QStringLiteral("1")), other(tab);
    Global::CloseTableFormsBelow(t);
    EXPECT_TRUE(own.unloaded);
    EXPECT_TRUE(copy.unloaded);
    EXPECT_FALSE(other.unloaded);
    // The untouched window can still be found by its key, so closing the others did not disturb
    // the lookup.
    EXPECT_EQ(Global::FindTableForm(tab), &other);
}

class SqliteTree : public testing::Test {
protected:
    // The members exist before this runs, so the connection is registered into a tree that is
    // already there.
    void SetUp() override {
        connection = modeltest::TreeFixture::registerSqlite(
            dir.filePath(QStringLiteral("t.db")), {QStringLiteral("CREATE TABLE alpha (a)")});
    }
    // The connection is closed while the temporary directory still exists, since its database file
    // lies in there.
    void TearDown() override { connection->Close(); }
    // Connections are counted from 1, and SetUp registers just one.
    CConnection wrapper() const { return gTree()->Connection(1); }

    // Members are destroyed in reverse order, so the directory outlives the tree and the
    // connection.
    QTemporaryDir dir;
    modeltest::TreeFixture tree;
    ado::ConnectionPtr connection;
};

TEST_F(SqliteTree, WrittenNamesSplitIntoCatalogSchemaAndObject) {
    const CConnection c = wrapper();
    // Parts fill from the right: one part is the object, two are schema and object. Of a.b.c.d the
    // first three are kept and d is dropped. Brackets or quotes protect a dot, so [a.b].c has the
    // schema a.b, and a doubled quote inside quotes stands for one. Outside quotes a blank or an
    // opening parenthesis ends the name, so f(x) gives f.
    const struct {
        QString written;
        QStringList parts;
    } cases[] = {
        {QStringLiteral("name"), {QString(), QString(), QStringLiteral("name")}},
        {QStringLiteral("s.name"), {QString(), QStringLiteral("s"), QStringLiteral("name")}},
        {QStringLiteral("[a.b].c"), {QString(), QStringLiteral("a.b"), QStringLiteral("c")}},
        {QStringLiteral("a.b.c.d"),
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {QStringLiteral("\"x\"\"y\""), {QString(), QString(), QStringLiteral("x\"y")}},
        {QStringLiteral("\"dot.ted\""), {QString(), QString(), QStringLiteral("dot.ted")}},
        {QStringLiteral("abc def"), {QString(), QString(), QStringLiteral("abc")}},
        {QStringLiteral("f(x)"), {QString(), QString(), QStringLiteral("f")}},
    };
    for (const auto &cs : cases) {
        SCOPED_TRACE(cs.written.toStdString());
        const vb::Variant parts = c.UndecoratedNameArray(cs.written);
        // The array has catalog, schema and object at 0, 1 and 2, and a missing part reads as an
        // empty string.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(vb::CStr(parts.at(i)), cs.parts[i]) << i;
    }
    // A blank straight after the dot leaves the last part without a name. That raises error 5 and
    // does not return an empty object.
    EXPECT_EQ(errorOf([&] { c.UndecoratedNameArray(QStringLiteral("a. b")); }), 5);
}

TEST_F(SqliteTree, DecoratedNamesDoubleTheQuoteInside) {
    const CConnection c = wrapper();
    // Quotes are added for a blank, a quote, a reserved word in either case or a leading digit. In
    // quo"te the inner quote is doubled first and the whole then enclosed, which gives "quo""te".
    // An empty name stays empty and does not become a pair of quotes.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral("with blank"), QStringLiteral("\"with blank\"")},
        {QStringLiteral("quo\"te"), QStringLiteral("\"quo\"\"te\"")},
        {QStringLiteral("select"), QStringLiteral("\"select\"")},
        {QStringLiteral("SELECT"), QStringLiteral("\"SELECT\"")},
        {QStringLiteral("9lives"), QStringLiteral("\"9lives\"")},
        {QString(), QString()},
    };
    for (const auto &[name, decorated] : cases) {
        SCOPED_TRACE(name.toStdString());
        const QString d = c.DecorateName(name);
        EXPECT_EQ(d, decorated);
        // What is decorated splits back into the name.
        if (!name.isEmpty()) {
            // Index 2 is the object part. The empty name is left out because it has nothing to
            // split.
            EXPECT_EQ(vb::CStr(c.UndecoratedNameArray(d).at(2)), name);
        }
    }
}

TEST_F(SqliteTree, LiteralInformationIsMatchedByItsExactName) {
    // The literal is looked up by name in the provider's schema rows, and the column asked for is
    // returned, here the quote character itself.
    EXPECT_EQ(
        vb::CStr(basDDL::InfoLiteral(connection, ado::adSchemaDBInfoLiterals,
                                     QStringLiteral("QUOTE"), QStringLiteral("LiteralValue"))),
        QStringLiteral("\""));
    // Neither a beginning of the name nor the name with a blank behind it may match. A miss gives
    // an empty value, not an error.
    EXPECT_TRUE(basDDL::InfoLiteral(connection, ado::adSchemaDBInfoLiterals, QStringLiteral("QUOT"),
                                    QStringLiteral("LiteralValue"))
                    .isEmpty());
    EXPECT_TRUE(basDDL::InfoLiteral(connection, ado::adSchemaDBInfoLiterals,
                                    QStringLiteral("QUOTE "), QStringLiteral("LiteralValue"))
                    .isEmpty());
}

TEST_F(SqliteTree, TemporaryCommandsAreNumberedAndCaptionedInTurn) {
    tree.click(QStringLiteral("Z1"));
    const CConnection c = wrapper();
    // The tab and the line break are there to tell the caption from the stored statement further
    // down.
    ado::RecordsetPtr rs = connection->Execute(QStringLiteral("SELECT\t1\r\nAS x"));
    const CNode first = c.NewTblCommand(rs);
    const CNode second = c.NewTblCommand(rs);
    ASSERT_FALSE(first.isNothing());
    ASSERT_FALSE(second.isNothing());
    const QString folder = keyOf({"Z1", "_TempCommands"});
    EXPECT_EQ(tree.childTexts(QStringLiteral("Z1")).last(), QStringLiteral("Temp Commands"));
    // The number is read back from the last key part and not assumed to be 1, so the test holds
    // wherever counting starts. If the first key ends in 4, the second must end in 5.
    const int a = first.Node->Key().section(KeySeparator, -1).toInt();
    EXPECT_EQ(second.Node->Key(), folder + KeySeparator + QString::number(a + 1));
    // In the caption the tab becomes one blank, and so does the pair of carriage return and line
    // feed. The statement kept for running stays exactly as it was given.
    EXPECT_EQ(first.Caption(), QStringLiteral("SELECT 1 AS x"));
    EXPECT_EQ(CTable(first.Node).ObjectType(), otCommand);
    EXPECT_EQ(CTable(first.Node).Sql().stringRef(), QStringLiteral("SELECT\t1\r\nAS x"));

    // No caption starts with Query yet, so numbering begins at 1.
    EXPECT_EQ(c.NextCommandCaption(QStringLiteral("Query")), QStringLiteral("Query1"));
    first.Node->setText(QStringLiteral("Query1"));
    second.Node->setText(QStringLiteral("Query3"));
    // The next number is the highest in use plus one. With Query1 and Query3 present it is 4, and
    // the gap at 2 is not filled.
    EXPECT_EQ(c.NextCommandCaption(QStringLiteral("Query")), QStringLiteral("Query4"));
    // A reload keeps the temporary commands.
    DataBases::RefreshNode(CNode(tree.node(QStringLiteral("Z1"))));
    EXPECT_TRUE(tree.node(folder));
    // The reloaded folders go before the kept one, so Tables is first again.
    EXPECT_EQ(tree.childTexts(QStringLiteral("Z1")).first(), QStringLiteral("Tables"));
}

TEST_F(SqliteTree, FindingANodeOfATypeLooksUpOrAtTheSelectedChild) {
    const forms::NodePtr table = tree.node(keyOf({"Z1", "Tables", "alpha"}));
    ASSERT_TRUE(table);
    // The search begins with the node itself, then climbs: from alpha over Tables to Z1.
    EXPECT_EQ(Global::FindNodeOfType(table, ntObject), table);
    EXPECT_EQ(Global::FindNodeOfType(table, ntConnection)->Key(), QStringLiteral("Z1"));
    // This SQLite tree has no catalog level, so the climb ends at the top with a null node.
    EXPECT_FALSE(Global::FindNodeOfType(table, ntCatalog));
    const forms::NodePtr z1 = tree.node(QStringLiteral("Z1"));
    tree.click(QStringLiteral("Z1"));
    // With Z1 itself selected there is no selected child to look at, and nothing above Z1 is a
    // folder.
    EXPECT_FALSE(Global::FindNodeOfType(z1, ntFolder));
    tree.click(keyOf({"Z1", "Tables", "alpha"}));
    // Now the selection lies below Z1, so the same call finds the folder on the way to alpha. The
    // result depends on the selection as well as on the node passed in.
    EXPECT_EQ(Global::FindNodeOfType(z1, ntFolder)->Key(), keyOf({"Z1", "Tables"}));
    // Where there is no catalog node, the connection's node stands in for it.
    EXPECT_EQ(CNode(z1).Catalog(true).Node, z1);
}

TEST(DropStatements, NameTheObjectsTypeAlsoWhereItHasNoTypeName) {
    auto script = std::make_shared<ado::RecordingScript>();
    ado::registerProvider(
        std::make_shared<ado::RecordingProvider>(QStringLiteral("OraOLEDB.Oracle.1"), script));
    auto con = std::make_shared<ado::Connection>();
    con->Open(QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=far"));
    auto catalog = adox::Catalog::create();
    // The catalog sends its statements over this connection, which is how they reach the script.
    catalog->setActiveConnection(vb::Variant(con));
    const struct {
        int type;
        const char *sql;
    } cases[] = {{otSynonym, "DROP SYNONYM S1"},
                 {otView, "DROP VIEW S1"},
                 {otSequence, "DROP SEQUENCE S1"},
                 {otPackageContainer, "DROP PACKAGE S1"},
                 {otTrigger, "DROP TRIGGER S1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        // Each row expects a list with exactly one statement, so the calls of the row before must
        // go first.
        script->clearCalls();
        // Just the number of the type is passed, so the word after DROP has to be derived from it.
        DataBases::DropObject(catalog, QStringLiteral("S1"), c.type);
        EXPECT_EQ(script->sentSql(), QStringList{QLatin1String(c.sql)});
    }
    // A temporary command is no object of the database, so there is nothing to drop and error 5 is
    // raised.
    EXPECT_EQ(errorOf([&] { DataBases::DropObject(catalog, QStringLiteral("C"), otCommand); }), 5);
}

TEST(ExternalTools, GetTheScriptFileAsOneArgumentWhateverItsName) {
    QTemporaryDir dir;
    const QString tool = dir.filePath(QStringLiteral("tool.sh"));
    QFile f(tool);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The tool writes each argument on a line of its own, then appends the contents of those
    // arguments that are existing files. An argument split at a blank would show up as extra
    // lines.
    f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n"
            "for a in \"$@\"; do [ -f \"$a\" ] && cat \"$a\" >> \"$0.args\"; done\nexit 0\n");
    // Closing writes out the buffered text, which must be on disk before the tool is started.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Quotes, a semicolon, a variable and backticks would each change the command if a shell read
    // this name. No file of that name is created, so the tool prints the name but appends nothing
    // for it.
    const QString script =
        dir.filePath(QStringLiteral("My \"Scripts\"/it's; rm -rf $HOME `x`.vw.sql"));
    // The arguments file is read straight after this call, so the tool must have ended by the time
    // it returns.
    const int code =
        CTable::ExecuteExternalCommand(tool, script, true, QStringLiteral("CREATE VIEW v"));
    EXPECT_EQ(code, 0);
    QFile args(tool + QStringLiteral(".args"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'));
    // The lines are indexed below, so a short file has to end the test here.
    ASSERT_GE(lines.size(), 3);
    // The first argument is the temporary file with the statement, the second the script's name.
    // The third line is the temporary file's content, so that file still existed while the tool
    // ran.
    EXPECT_TRUE(lines[0].startsWith(QDir::tempPath()));
    EXPECT_EQ(lines[1], script);
    EXPECT_EQ(lines[2], QStringLiteral("CREATE VIEW v"));
    EXPECT_FALSE(QFile::exists(lines[0])) << "the temporary file is removed";
}

} // namespace
