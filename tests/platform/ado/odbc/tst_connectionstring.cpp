// What the ODBC provider hands the driver manager, and what it reports of
// the driver it reached.
#include "platform/ado/connection.h"
#include "platform/ado/connectionstring.h"
#include "platform/ado/odbcprovider.h"
#include "platform/ado/provider.h"
#include "platform/vb/conversions.h"

#include <gtest/gtest.h>

using namespace ado;

namespace {

// Whole strings are compared, so the order of the keys and what is left out count as much as the
// values. Data Source, User ID, Password and Initial Catalog come out as DSN, UID, PWD and
// DATABASE in the order given, while Provider, Prompt and Persist Security Info do not reach the
// driver.
TEST(OdbcConnectionString, LayerKeysBecomeOdbcKeysAndValuesAreBraced) {
    struct Case {
        const char *given;
        const char *odbc;
    };
    // The quoted password "a;b" must come out as {a;b}, or its semicolon would end the value.
    // Where Extended Properties holds a DSN, that one is passed on and the outer DSN leaves no
    // trace, though it stands later in the string.
    const Case cases[] = {
        {"Provider=MSDASQL.1;DSN=corvane_pg;UID=postgres", "DSN=corvane_pg;UID=postgres"},
        {"Provider=MSDASQL;Data Source=sales;User ID=ann;Password=pw;Initial Catalog=north",
         "DSN=sales;UID=ann;PWD=pw;DATABASE=north"},
        {"Provider=MSDASQL;Password=\"a;b\";DSN=x", "PWD={a;b};DSN=x"},
        {"Provider=MSDASQL;Extended Properties=\"DSN=inner;UID=u\";DSN=outer;Prompt=4",
         "DSN=inner;UID=u"},
        {"Provider=MSDASQL;Driver={MariaDB};Server=127.0.0.1;Persist Security Info=False",
         "Driver={MariaDB};Server=127.0.0.1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(OdbcProvider::odbcConnectionString(ConnectionString(QLatin1String(c.given))),
                  QLatin1String(c.odbc));
    }
}

// IM002 is the driver manager's own state for a data source name it cannot find, so this needs
// neither a server nor a registered driver.
TEST(OdbcConnectionString, UnknownDataSourceFailsWithTheDriverManagersState) {
    auto connection = std::make_shared<Connection>();
    EXPECT_THROW(connection->Open(QStringLiteral("Provider=MSDASQL;DSN=corvane_no_such_dsn")),
                 vb::VbError);
    // Fatal on purpose: Item(0) below needs at least one record.
    ASSERT_GE(connection->Errors()->Count(), 1);
    EXPECT_EQ(connection->Errors()->Item(0)->SQLState(), QStringLiteral("IM002"));
    EXPECT_EQ(connection->State(), adStateClosed);
}

// A refused login is told without the password it was tried with, and the
// driver's completed string, shown as a property, holds none either.
TEST(OdbcConnectionString, NeitherTheRefusalNorThePropertiesShowThePassword) {
    // This half needs no server, so it runs before the skip below and its failures still count.
    auto refused = std::make_shared<Connection>();
    try {
        refused->Open(
            QStringLiteral("Provider=MSDASQL;DSN=corvane_no_such_dsn;UID=ann;PWD=Se{cr}et"));
        ADD_FAILURE() << "opened";
    } catch (const vb::VbError &e) {
        EXPECT_FALSE(e.info().description.contains(QStringLiteral("Se{cr}et")))
            << e.info().description.toStdString();
        // The password could also come back in a record's text, so each one is searched besides
        // the raised error.
        for (int i = 0; i < refused->Errors()->Count(); ++i)
            EXPECT_FALSE(
                refused->Errors()->Item(i)->Description().contains(QStringLiteral("Se{cr}et")));
    }
    const QString odbc = qEnvironmentVariable("CORVANE_TEST_MARIADB_DRIVER");
    if (odbc.isEmpty())
        GTEST_SKIP() << "no server in the environment; run under scripts/servers.sh";
    auto connection = std::make_shared<Connection>();
    connection->Open(QStringLiteral("Provider=MSDASQL.1;") + odbc);
    const QString completed =
        vb::CStr(connection->Properties()
                     ->Item(vb::Variant(QStringLiteral("Extended Properties")))
                     ->Value());
    // Proves the property is filled; an empty string would pass the next check without showing
    // anything.
    EXPECT_TRUE(completed.contains(QStringLiteral("corvane_test"))) << completed.toStdString();
    // The key is looked for, not the value, since the password comes from the environment and is
    // not known here. Even a PWD with nothing after it fails.
    EXPECT_FALSE(completed.contains(QStringLiteral("PWD"), Qt::CaseInsensitive))
        << completed.toStdString();
}

TEST(OdbcConnectionString, DriverFormReachesTheServerAndNamesTheDriverFile) {
    struct Case {
        const char *environment;
        const char *driverFile;
    };
    const Case cases[] = {{"CORVANE_TEST_PG_DRIVER", "psqlodbcw.so"},
                          {"CORVANE_TEST_MARIADB_DRIVER", "libmaodbc.so"}};
    int ran = 0;
    for (const Case &c : cases) {
        const QString odbc = qEnvironmentVariable(c.environment);
        // One missing engine is passed over; GTEST_SKIP here would leave the whole test and the
        // other engine with it.
        if (odbc.isEmpty())
            continue;
        SCOPED_TRACE(c.environment);
        ++ran;
        auto connection = std::make_shared<Connection>();
        connection->Open(QStringLiteral("Provider=MSDASQL.1;") + odbc);
        EXPECT_EQ(vb::CStr(connection->Properties()
                               ->Item(vb::Variant(QStringLiteral("Driver Name")))
                               ->Value()),
                  QLatin1String(c.driverFile));
    }
    // Skipped only when neither engine was there; one is enough for a result.
    if (ran == 0)
        GTEST_SKIP() << "no server in the environment; run under scripts/servers.sh";
}

// Works on the provider's session directly, below Connection, so errors arrive as ProviderError
// and not as VbError.
TEST(OdbcSessionClosed, EveryCallAfterCloseRaisesInsteadOfReachingTheDriver) {
    const QString odbc = qEnvironmentVariable("CORVANE_TEST_PG_DSN");
    if (odbc.isEmpty())
        GTEST_SKIP() << "no CORVANE_TEST_PG_DSN in the environment; run under scripts/servers.sh";
    const ProviderPtr provider = findProvider(QStringLiteral("MSDASQL"));
    ASSERT_TRUE(provider);
    std::unique_ptr<Session> session = provider->open(ConnectionString(odbc), adModeReadWrite);
    session->close();
    std::int64_t affected = 0;
    CommandRequest select;
    select.text = QStringLiteral("SELECT 1");
    CommandRequest procedure;
    procedure.text = QStringLiteral("some_procedure");
    procedure.commandType = adCmdStoredProc;
    const std::function<void()> calls[] = {
        [&] { session->execute(select, affected); },
        [&] { session->openRowset(select); },
        [&] { session->schema(adSchemaTables, {}); },
        [&] { session->describeParameters(procedure); },
        [&] { session->beginTransaction(1); },
        [&] { session->setDefaultDatabase(QStringLiteral("other")); },
    };
    // One closed session serves all the calls, so a refusal must leave it fit to refuse the next.
    // ADD_FAILURE does not return, so a call that answers is noted and the rest still run.
    for (const auto &call : calls) {
        try {
            call();
            ADD_FAILURE() << "a closed session answered";
        } catch (const ProviderError &e) {
            // 08003 is the standard state for a connection that is not open.
            EXPECT_EQ(e.records().front().sqlState, QStringLiteral("08003"));
        }
    }
    // Unlike the calls above, this one does not raise on a closed session but answers with an
    // empty name.
    EXPECT_TRUE(session->defaultDatabase().isEmpty());
}

} // namespace
