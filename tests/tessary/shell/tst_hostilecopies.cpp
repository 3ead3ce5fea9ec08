// Record copies (Table > Export) of tables with names from someone else's
// database, both ways between a SQLite file and each server: from the file
// into a new table of the server, named as the source, and from there into
// a new table of a second file. Every statement names the tables and their
// columns as data: each new table holds the source's rows under its name,
// and side_effect() never runs on either side.
#include "tests/support/hostilenames.h"
#include "tests/tessary/shell/recordcopyuser.h"

#include "tessary/model/connection/maketree.h"

namespace {

using hostile::HostileName;
using recordcopytest::connectionRows;
using recordcopytest::RecordCopyUser;
using tablewindowtest::keyOf;

QStringList victimStatements(const std::vector<HostileName> &names) {
    QStringList statements{
        QStringLiteral("CREATE TABLE victim (id INTEGER PRIMARY KEY)"),
        QStringLiteral("INSERT INTO victim VALUES (1), (2), (3)"),
        QStringLiteral("CREATE TABLE audit (what VARCHAR(40))"),
    };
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

class HostileCopies : public testing::TestWithParam<enginetest::Engine> {
protected:
    void SetUp() override {
        hostile::registerSqliteSideEffect();
        hostile::sqliteCalls() = 0;
        if (!server.open())
            GTEST_SKIP() << "no " << GetParam().name << "; run under scripts/servers.sh";
        hostile::prepareVictim(GetParam(), server);
        // The server's names: SQLite keeps them all.
        names = hostile::names(GetParam());
        u = std::make_unique<RecordCopyUser>(victimStatements(names));
        ASSERT_TRUE(u->window);
        tessary::MakeTree(QString(), QString(), QStringLiteral("server"), server.connection);
        serverPlace =
            is("PostgreSQL")
                ? keyOf({QStringLiteral("Z2"), server.database(), QStringLiteral("public")})
                : keyOf({QStringLiteral("Z2"), server.database()});
        // The second file, empty but for its own victim.
        second = u->program.path(QStringLiteral("second.sqlite"));
        auto made = testsupport::openNewDatabase(second);
        for (const QString &sql : victimStatements({}))
            made->Execute(sql);
        made->Close();
        u->window->OpenJet(second, 0, false);
        secondConnection = std::make_shared<ado::Connection>();
        secondConnection->Open(QStringLiteral("Provider=SQLite;Data Source=") + second);
        sourceConnection = std::make_shared<ado::Connection>();
        sourceConnection->Open(QStringLiteral("Provider=SQLite;Data Source=") + u->file);
    }
    bool is(const char *engine) const { return QLatin1String(GetParam().name) == engine; }

    // Table > Export of the table at key into a new table at the place, the
    // name the copy proposes (the source's), the designer's OK, and Commit.
    void copyInto(const QString &key, const QString &place, const HostileName &n) {
        ASSERT_TRUE(u->exportFrom(key));
        tessary::gTree()->SelectNode(vb::Variant(place));
        u->click(place);
        EXPECT_EQ(u->boxText("txtTbl"), n.name) << "the proposed name";
        u->pressButton("optStart");
        u->acceptDesigner();
        ASSERT_TRUE(u->waitForState(tessary::frmExport::Transferred));
        u->user.answerMessage(forms::vbYes);
        u->pressButton("optStart");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !u->copyWindow(); }));
        for (QMdiSubWindow *w : u->window->mdiArea()->subWindowList())
            w->close();
    }
    QString serverTable(const HostileName &n) const {
        return keyOf({serverPlace, QStringLiteral("Tables"), n.name});
    }

    enginetest::EngineConnection server{GetParam()};
    std::vector<HostileName> names;
    std::unique_ptr<RecordCopyUser> u;
    QString serverPlace, second;
    ado::ConnectionPtr secondConnection, sourceConnection;
};

TEST_P(HostileCopies, EachTableIsCopiedToTheServerAndBackUnderItsOwnName) {
    const QList<QStringList> bothRows{{"1", "a"}, {"2", "b"}};
    const QString secondNode =
        u->tree->Nodes().find(tessary::RootKey)->Child()->LastSibling()->Key();
    for (const HostileName &n : names) {
        SCOPED_TRACE(n.label);
        const QString select = QStringLiteral("SELECT * FROM %1 ORDER BY id");
        copyInto(u->table(n.name), serverPlace, n);
        EXPECT_EQ(
            connectionRows(server.connection, select.arg(hostile::quoted(GetParam(), n.name))),
            bothRows);
        copyInto(serverTable(n), secondNode, n);
        EXPECT_EQ(connectionRows(secondConnection,
                                 select.arg(hostile::quoted(enginetest::engines[0], n.name))),
                  bothRows);
        for (const ado::ConnectionPtr &c : {server.connection, secondConnection, sourceConnection})
            hostile::expectNothingElseRan(c, n.label);
        EXPECT_EQ(connectionRows(sourceConnection,
                                 select.arg(hostile::quoted(enginetest::engines[0], n.name))),
                  bothRows);
    }
}

INSTANTIATE_TEST_SUITE_P(PostgreSQL, HostileCopies, testing::Values(enginetest::engines[1]),
                         enginetest::engineName);
INSTANTIATE_TEST_SUITE_P(MariaDB, HostileCopies, testing::Values(enginetest::engines[2]),
                         enginetest::engineName);

} // namespace
