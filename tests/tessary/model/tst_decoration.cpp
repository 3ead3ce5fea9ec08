// Names that need quotes, on each engine: tables made through the decorated
// names are found again in the tree under their own names and dropped from it.
#include "tests/tessary/model/enginetree.h"

#include "platform/forms/scriptedanswerer.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/schema/databases.h"

using namespace tessary;
using modeltest::keyOf;

namespace {

// Takes awkward table names through a full round on each engine: decorate, create, fill, read,
// undecorate, find in the tree and drop. The test first creates all tables by SQL behind the
// tree's back, then refreshes the folder and works through the nodes one by one. The catalog
// serves as the reference for what the tree shows, before and after the drops.
class Decoration : public modeltest::EngineTree {};

TEST_P(Decoration, RoundTripsNamesThatNeedQuotesThroughTheTree) {
    // The anchor is never dropped, so the final comparisons show that deleting the other tables
    // left an unrelated one alone.
    db.execute(QStringLiteral("CREATE TABLE anchor (a INTEGER)"));
    open();
    openBranch();
    const QStringList names = {QStringLiteral("with blank"),    QStringLiteral("quo\"te"),
                               QStringLiteral("brack[et]"),     QStringLiteral("back`tick"),
                               QStringLiteral("dot.ted"),       QStringLiteral("it's"),
                               QStringLiteral("Ünïcødé Ωμέγα"), QStringLiteral("MixedCase"),
                               QStringLiteral("select"),        QStringLiteral("plain_name")};
    const CConnection connection = tree.tree().Connection(1);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString decorated = connection.DecorateName(name);
        db.execute(QStringLiteral("CREATE TABLE ") + decorated + QStringLiteral(" (id INTEGER)"));
        db.execute(QStringLiteral("INSERT INTO ") + decorated + QStringLiteral(" (id) VALUES (7)"));
        // Reading 7 back shows that the decorated name meant the same table in all three
        // statements.
        EXPECT_EQ(vb::CLng(db.scalar(QStringLiteral("SELECT id FROM ") + decorated)), 7);
        // What a written name splits into is the name again.
        EXPECT_EQ(vb::CStr(connection.UndecoratedNameArray(decorated).at(2)), name);
    }
    tree.click(folder("Tables"));
    // The tables were created after the branch was opened, so the folder is read again before its
    // children are compared.
    DataBases::RefreshNode(CNode(tree.node(folder("Tables"))));
    tree.expand(folder("Tables"));
    const QStringList shown = tree.childTexts(folder("Tables"));
    // The comparison includes the order, so tree and catalog must list the names in the same
    // sequence.
    EXPECT_EQ(shown, catalogTables());
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(shown.contains(name));
        const auto found = CNode(tree.node(folder("Tables"))).FindObject(name, otTable);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(CTable(found->Node).DbTableName(), name);
        EXPECT_EQ(CTable(found->Node).Sql().stringRef(),
                  QStringLiteral("SELECT * FROM ") + connection.DecorateName(name));

        tree.click(object("Tables", name));
        // The answer must be queued before the deletion asks for it. DeleteActiveObject takes no
        // name and works on the node clicked above; no answers remaining afterwards proves that
        // the message really appeared.
        forms::ScriptedAnswerer answers;
        answers.answerMessage(forms::vbOK);
        DataBases::DeleteActiveObject();
        EXPECT_EQ(answers.remaining(), 0u);
        EXPECT_FALSE(tree.node(object("Tables", name)));
        EXPECT_FALSE(catalogTables().contains(name));
    }
    EXPECT_EQ(catalogTables(), QStringList{QStringLiteral("anchor")});
    EXPECT_EQ(tree.childTexts(folder("Tables")), QStringList{QStringLiteral("anchor")});
}

INSTANTIATE_TEST_SUITE_P(Engines, Decoration, testing::ValuesIn(enginetest::engines),
                         modeltest::engineName);

} // namespace
