// Renaming tables by label edit on each engine, with names that hold every
// quote character the engines use; the engine's own catalog is read back.
#include "tests/platform/ado/providers/engines.h"
#include "tests/support/treereads.h"
#include "tests/tessary/model/treewindow/treewindowfixture.h"

#include "platform/forms/nodes.h"
#include "platform/forms/treeview.h"
#include "platform/vb/conversions.h"
#include "tessary/model/connection/connections.h"
#include "tessary/model/connection/maketree.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/model/treewindow/frmtree.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using enginetest::Engine;
using enginetest::PerEngine;

// Renames a table through simulated mouse and keyboard input in a real tree window, once per
// engine, and compares the engine's catalog with the typed name. The fixture owns the database
// connection and the window, while the tree and the connection lists are globals that it sets up
// before a test and clears after it. The helpers address nodes by key, and a node's key can be
// found only after its parent has been expanded and the reads have finished.
class TreeWindowEngines : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        // The skip leaves SetUp before the window exists. GoogleTest still calls TearDown, which
        // therefore has to work with a null window.
        if (!db.open())
            GTEST_SKIP() << "no " << GetParam().environment
                         << " in the environment; run under scripts/servers.sh";
        // The keys built below start with Z1, so the connection of the test has to be the first
        // one registered; entries left by an earlier test would shift it.
        tessary::gConnections().clear();
        tessary::gCOConnections().clear();
        window = std::make_unique<tessary::frmTree>();
        window->resize(420, 640);
        // The tree works on the window's tree view, so the window must be created first.
        tessary::setGTree(std::make_unique<tessary::CTree>(window->tv1()));
        tessary::gTree()->nodeClick = [this](const forms::NodePtr &n) { window->tv1_NodeClick(n); };
        tessary::AddRootNode();
        window->show();
    }
    void TearDown() override {
        // The tree goes before the window, because it was built on the window's view and its click
        // handler captures this fixture.
        tessary::setGTree(nullptr);
        window.reset();
        tessary::gConnections().clear();
        tessary::gCOConnections().clear();
    }
    bool is(const char *name) const {
        return QLatin1String(GetParam().name) == QLatin1String(name);
    }

    // Joins the parts below the first connection: the parts a and b give Z1, a and b with the
    // separator between them, and an empty list gives Z1 alone.
    QString key(std::initializer_list<QString> parts) const {
        QString k = QStringLiteral("Z1");
        for (const QString &p : parts)
            k += tessary::KeySeparator + p;
        return k;
    }
    forms::NodePtr node(const QString &k) const { return window->tv1()->Nodes().find(k); }
    // Scrolls first because a node outside the viewport has no rectangle there to click. A failed
    // ASSERT returns from this helper only, so the calling test goes on.
    void click(const QString &k) {
        forms::TreeView *tv = window->tv1();
        forms::NodePtr n = node(k);
        ASSERT_TRUE(n) << "no node " << k.toStdString();
        tv->scrollTo(n->index());
        QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, tv->visualRect(n->index()).center());
    }
    // The Right key acts on the current node, hence the click before it. Waiting for the reads
    // lets the caller look up the children straight away.
    void expand(const QString &k) {
        click(k);
        QTest::keyClick(window->tv1(), Qt::Key_Right);
        testsupport::waitForTreeReads();
    }
    // The folder of tables, opened down from the connection as the user does.
    QString openTables() {
        // The depth depends on the engine: PostgreSQL has database and schema above the folder,
        // MariaDB the database, and SQLite neither, so its key is Z1 followed by Tables.
        QString branch = QStringLiteral("Z1");
        if (is("PostgreSQL")) {
            expand(key({db.database()}));
            branch = key({db.database(), QStringLiteral("public")});
            expand(branch);
        } else if (is("MariaDB")) {
            branch = key({db.database()});
            expand(branch);
        }
        const QString tables = branch + tessary::KeySeparator + QStringLiteral("Tables");
        expand(tables);
        return tables;
    }
    QStringList catalogTables() {
        // The texts stand in the order SQLite, PostgreSQL, MariaDB, and the test parameter picks
        // one. For PostgreSQL, relkind r and p select ordinary and partitioned tables.
        const QString sql =
            PerEngine<QString>{
                QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"),
                QStringLiteral("SELECT c.relname FROM pg_catalog.pg_class c JOIN "
                               "pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE "
                               "n.nspname = 'public' AND c.relkind IN ('r', 'p')"),
                QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE "
                               "TABLE_SCHEMA = DATABASE() AND TABLE_TYPE = 'BASE TABLE'")}
                .of(GetParam());
        QStringList names;
        for (ado::RecordsetPtr rs = db.connection->Execute(sql); !rs->EOF_(); rs->MoveNext())
            names << vb::CStr(rs->Fields()->Item(std::int32_t(0))->Value());
        return names;
    }

    enginetest::EngineConnection db{GetParam()};
    std::unique_ptr<tessary::frmTree> window;
};

TEST_P(TreeWindowEngines, LabelEditRenamesWithEveryQuoteCharacter) {
    // Created before MakeTree and the expansion, so that the first reading of the folder already
    // finds the table.
    db.connection->Execute(QStringLiteral("CREATE TABLE plain (id INTEGER PRIMARY KEY)"));
    tessary::MakeTree(QString(), QString(), QStringLiteral("test"), db.connection);
    const QString tables = openTables();
    const QString plain = tables + tessary::KeySeparator + QStringLiteral("plain");
    ASSERT_TRUE(node(plain));
    const QString name = QStringLiteral("Odd \"q\" [b] `c` 'd'");
    // Expanding selected the first table; the folder first, so that the
    // click on the table selects it instead of starting a slow-click edit.
    click(tables);
    click(plain);
    QTest::keyClick(window->tv1(), Qt::Key_F2);
    treewindowtest::typeLabel(window->tv1(), name);
    // The node is looked up by the key made from its old name: the edit is expected to change the
    // text and keep the key.
    EXPECT_EQ(node(plain)->Text(), name);
    // Comparing the whole list also proves that the old name is gone, and it needs a database that
    // held no other tables.
    EXPECT_EQ(catalogTables(), QStringList{name});
}

INSTANTIATE_TEST_SUITE_P(Engines, TreeWindowEngines, testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

} // namespace
