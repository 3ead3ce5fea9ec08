// A database server that goes away in the middle of a session: the next
// call fails at once with a clear error in Errors, and once the server is
// back the connection opens again. Each engine has a spare server of its own
// (scripts/servers.sh), so that the other tests keep theirs.
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/vb/conversions.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace ado;

namespace {

using V = vb::Variant;

struct SpareServer {
    const char *name;
    const char *environment; // the ODBC connection string
    const char *server;      // the name servers.sh knows it by
    QStringList lostStates;  // SQLSTATEs for the lost connection (PostgreSQL says it shuts down)
};

const SpareServer spares[] = {
    {"PostgreSQL", "CORVANE_TEST_PG_SPARE_DSN", "pg-spare", {"57P01", "08S01"}},
    {"MariaDB", "CORVANE_TEST_MARIADB_SPARE_DSN", "mariadb-spare", {"08S01", "HY000"}},
};

class ServerLoss : public testing::TestWithParam<SpareServer> {
protected:
    void SetUp() override {
        odbc = qEnvironmentVariable(GetParam().environment);
        control = qEnvironmentVariable("CORVANE_TEST_SERVER_CONTROL");
        if (odbc.isEmpty() || control.isEmpty())
            GTEST_SKIP() << "no " << GetParam().environment
                         << " in the environment; run under scripts/servers.sh";
    }
    void TearDown() override {
        if (stopped)
            serverControl(QStringLiteral("start"));
    }
    void serverControl(const QString &action) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(control, {action, QLatin1String(GetParam().server)});
        ASSERT_TRUE(p.waitForFinished(120000)) << "servers.sh " << action.toStdString();
        ASSERT_EQ(p.exitCode(), 0) << "servers.sh " << action.toStdString();
        stopped = action == QLatin1String("stop");
    }
    QString connectionString() const { return QStringLiteral("Provider=MSDASQL;") + odbc; }

    QString odbc, control;
    bool stopped = false;
};

TEST_P(ServerLoss, NextCallFailsClearlyAndReopenWorksOnceTheServerIsBack) {
    auto connection = std::make_shared<Connection>();
    connection->Open(connectionString());
    try {
        connection->Execute(QStringLiteral("DROP TABLE sl_rows"));
    } catch (const vb::VbError &) {
    }
    connection->Execute(QStringLiteral("CREATE TABLE sl_rows (id INTEGER PRIMARY KEY, name "
                                       "VARCHAR(20))"));
    connection->Execute(QStringLiteral("INSERT INTO sl_rows (id, name) VALUES (?, ?)"),
                        {V(std::int32_t(1)), V(QStringLiteral("kept"))});
    RecordsetPtr rs = Recordset::create();
    rs->Open(V(QStringLiteral("sl_rows")), V(connection), adOpenKeyset, adLockOptimistic,
             adCmdTable);
    ASSERT_FALSE(rs->EOF_());

    serverControl(QStringLiteral("stop"));

    // Statements, schema reads and changes of rows all fail, each with the
    // reason in Errors; none waits for the server.
    const std::function<void()> calls[] = {
        [&] { connection->Execute(QStringLiteral("SELECT COUNT(*) FROM sl_rows")); },
        [&] { connection->OpenSchema(adSchemaTables); },
        [&] {
            rs->Fields()->Item(V(QStringLiteral("name")))->setValue(V(QStringLiteral("lost")));
            rs->Update();
        },
    };
    for (const auto &call : calls) {
        connection->Errors()->Clear();
        EXPECT_THROW(call(), vb::VbError);
        ASSERT_GE(connection->Errors()->Count(), 1);
        const ErrorPtr e = connection->Errors()->Item(0);
        EXPECT_TRUE(GetParam().lostStates.contains(e->SQLState())) << e->SQLState().toStdString();
        EXPECT_FALSE(e->Description().isEmpty());
    }
    if (rs->EditMode() != adEditNone)
        rs->CancelUpdate();

    // While the server is away, opening fails at once too.
    auto again = std::make_shared<Connection>();
    EXPECT_THROW(again->Open(connectionString()), vb::VbError);
    ASSERT_GE(again->Errors()->Count(), 1);
    EXPECT_TRUE(again->Errors()->Item(0)->SQLState().startsWith(QLatin1String("08")) ||
                again->Errors()->Item(0)->SQLState() == QLatin1String("HY000"))
        << again->Errors()->Item(0)->SQLState().toStdString();

    serverControl(QStringLiteral("start"));

    connection->Close();
    connection->Open(connectionString());
    RecordsetPtr back =
        connection->Execute(QStringLiteral("SELECT name FROM sl_rows WHERE id = 1"));
    ASSERT_FALSE(back->EOF_());
    EXPECT_EQ(vb::CStr(back->Fields()->Item(V(std::int32_t(0)))->Value()), QStringLiteral("kept"));
}

INSTANTIATE_TEST_SUITE_P(Spares, ServerLoss, testing::ValuesIn(spares),
                         [](const testing::TestParamInfo<SpareServer> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
