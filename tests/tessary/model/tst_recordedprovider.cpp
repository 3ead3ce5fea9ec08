// Engines with no server here, on a recording provider: packages read as
// containers whose members load when opened, with the object parameters
// bound, and the dialect's lists keyed by the provider name.
#include "tests/tessary/model/treefixture.h"

#include "platform/ado/recordingprovider.h"
#include "platform/vb/conversions.h"
#include "tessary/model/dialect/sqlini.h"
#include "tessary/model/general/viewmodes.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/objects/ctable.h"

#include <QFile>
#include <QTemporaryDir>

using namespace tessary;
using modeltest::keyOf;

namespace {

using V = vb::Variant;

// Builds a tree for Oracle without a server: a written Sql.ini supplies the dialect's statements,
// and a recording provider answers them with fixed rows. The dialect file, the answers and the
// provider must all be in place before the connection opens and MakeTree runs. The test then opens
// the schema and a package, compares the nodes with the rows, and reads the recorded calls to see
// what was sent. The dialect file's path is shared by the whole process and is reset at the end.
TEST(RecordedOracle, PackagesAreContainersWhoseMembersLoadWhenOpened) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Sql.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The provider's name leads to Oracle, and that to the section SQL_Oracle. The ending *PACKAGE
    // of the last key is the kind of the node being opened, so this statement serves packages.
    f.write("[_Providers]\nOraOLEDB.Oracle.1=Oracle\n[SQL_Oracle]\n"
            "SV_ObjectsPro=SELECT NULL, OWNER, OBJECT_NAME, OBJECT_TYPE, OBJECT_TYPE FROM "
            "ALL_OBJECTS WHERE OWNER = '<?Schema>'\n"
            "SV_ObjectObjects*PACKAGE=SELECT NAME, NAME, TYPE, TYPE FROM MEMBERS WHERE OWNER = "
            "'<?Schema>' AND PACKAGE = '<?ObjectName>'\n");
    // The text must be on disk before the path is handed over.
    f.close();
    SqlIni::instance().setPath(ini);
    Global::SetProfessionalMode(true);

    auto script = std::make_shared<ado::RecordingScript>();
    // The catalog is null, so the schema sits directly under the connection, as in the key Z1,
    // SCOTT used below.
    script->answerSchema(
        ado::adSchemaSchemata,
        ado::ScriptedRows::of({QStringLiteral("CATALOG_NAME"), QStringLiteral("SCHEMA_NAME")},
                              {{vb::Null, V("SCOTT")}}));
    script->answerSchema(
        ado::adSchemaTables,
        ado::ScriptedRows::of({QStringLiteral("TABLE_CATALOG"), QStringLiteral("TABLE_SCHEMA"),
                               QStringLiteral("TABLE_NAME"), QStringLiteral("TABLE_TYPE")},
                              {{vb::Null, V("SCOTT"), V("EMP"), V("TABLE")}}));
    // An answer is chosen by a piece of the statement's text. The rows follow the order of its
    // select list, not the column names given here. The apostrophe in PAY'S is deliberate and
    // matters for the bound values below.
    script->answer(
        QStringLiteral("FROM ALL_OBJECTS"),
        ado::ScriptedRows::of({QStringLiteral("C"), QStringLiteral("O"), QStringLiteral("N"),
                               QStringLiteral("T"), QStringLiteral("K")},
                              {{vb::Null, V("SCOTT"), V("PAY'S"), V("PACKAGE"), V("PACKAGE")},
                               {vb::Null, V("SCOTT"), V("EMP_SYN"), V("SYNONYM"), V("SYNONYM")}}));
    // The first column gives the caption and the last key part, the second the object's name. They
    // differ for the package body, which is shown as Package Body but is named PAY'S.
    script->answer(
        QStringLiteral("FROM MEMBERS"),
        ado::ScriptedRows::of(
            {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")},
            {{V("RAISE"), V("RAISE"), V("PROCEDURE"), V("PROCEDURE")},
             {V("NET"), V("NET"), V("FUNCTION"), V("FUNCTION")},
             {V("Package Body"), V("PAY'S"), V("PACKAGE BODY"), V("PACKAGE BODY")}}));
    // Opening the connection finds its provider by name, so this has to come first.
    ado::registerProvider(
        std::make_shared<ado::RecordingProvider>(QStringLiteral("OraOLEDB.Oracle.1"), script));

    modeltest::TreeFixture tree;
    auto con = std::make_shared<ado::Connection>();
    con->Open(QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=far"));
    MakeTree(QString(), QString(), QStringLiteral("far"), con);
    EXPECT_EQ(companionAt(1)->SqlIniSection(), QStringLiteral("SQL_Oracle"));

    const QString scott = keyOf({"Z1", "SCOTT"});
    tree.expand(scott);
    // Tables comes from the schema rows, the other two folders from the dialect's statement. Both
    // sources meet under one schema.
    EXPECT_EQ(tree.childTexts(scott),
              (QStringList{QStringLiteral("Tables"), QStringLiteral("Packages"),
                           QStringLiteral("Synonyms")}));
    const QString package = keyOf({"Z1", "SCOTT", "Packages", "PAY'S"});
    ASSERT_TRUE(tree.node(package));
    EXPECT_EQ(CTable(tree.node(package)).ObjectType(), otPackageContainer);
    // The row said PACKAGE, but the node's kind has the star, which is what matches the ending of
    // the dialect's key.
    EXPECT_EQ(CNode(tree.node(package)).Kind(), QStringLiteral("*PACKAGE"));
    EXPECT_EQ(CTable(tree.node(keyOf({"Z1", "SCOTT", "Synonyms", "EMP_SYN"}))).ObjectType(),
              otSynonym);

    // Emptied here so that the last recorded call is the one that reads the members.
    script->clearCalls();
    tree.expand(keyOf({"Z1", "SCOTT", "Packages"}));
    tree.expand(package);
    // Members hang directly under the package in the order of the rows, with no folders by type
    // between.
    EXPECT_EQ(tree.childTexts(package), (QStringList{QStringLiteral("RAISE"), QStringLiteral("NET"),
                                                     QStringLiteral("Package Body")}));
    EXPECT_TRUE(tree.shows(package, imgFolderOpen));
    EXPECT_EQ(CTable(tree.node(keyOf({package, "NET"}))).ObjectType(), otFunction);
    EXPECT_EQ(CTable(tree.node(keyOf({package, "Package Body"}))).ObjectType(), otPackageBody);
    EXPECT_TRUE(tree.shows(keyOf({package, "RAISE"}), imgProcedureClosed));
    // The package's name went to the engine as a value, not as SQL.
    ASSERT_FALSE(script->calls.empty());
    const ado::RecordedCall &members = script->calls.back();
    // Each placeholder is replaced together with the quotes around it, so '<?Schema>' becomes a
    // bare question mark. A mark left inside quotes would be plain text and bind nothing.
    EXPECT_TRUE(members.text.endsWith(QStringLiteral("OWNER = ? AND PACKAGE = ?")));
    ASSERT_EQ(members.parameters.size(), 2u);
    // Values are bound in the order of the marks: 0 is the schema, 1 the package. Pasted into the
    // statement, the apostrophe in PAY'S would have ended the text literal early.
    EXPECT_EQ(vb::CStr(members.parameters[1]), QStringLiteral("PAY'S"));
    // A member's terms name its package by the package's kind.
    const auto parameters = CTable(tree.node(keyOf({package, "NET"}))).ObjectParameters(false);
    // The comparison includes the order: schema, then the object, then the package that holds it.
    const std::vector<std::pair<QString, QString>> expected = {
        {QStringLiteral("Schema"), QStringLiteral("SCOTT")},
        {QStringLiteral("ObjectName"), QStringLiteral("NET")},
        {QStringLiteral("*PACKAGE"), QStringLiteral("PAY'S")}};
    EXPECT_EQ(parameters, expected);
    // The temporary directory with the file goes away after the test, so later tests must not find
    // this path set.
    SqlIni::instance().setPath(QString());
    con->Close();
}

} // namespace
