// The data table on a server that stops answering (its processes stopped,
// its sockets open) at the moment a Refresh's job has read the rows: the
// window shows what the job read and never waits for the server on its own
// thread; once the server answers again the refresh ends with the rows the
// server holds, shown where the view was.

#include "platform/ado/connection.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/forms/flexgrid.h"
#include "platform/vb/conversions.h"
#include "rok2/datatable/data/dvw.h"

#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/dvwfixture.h"
#include "tests/support/incaseoffreeze.h"
#include "tests/support/stallwatch.h"
#include "tests/support/stoppedserver.h"
#include "tests/support/tablefixture.h"

namespace {

struct Spare {
    const char *name;
    const char *dsnVariable;
    const char *service;
};

constexpr int Records = 400;

class DvwStalledServer : public ::testing::TestWithParam<Spare> {
protected:
    void SetUp() override {
        testsupport::useServersIn(SERVER_FOLDER);
        const QString dsn = qEnvironmentVariable(GetParam().dsnVariable);
        if (dsn.isEmpty())
            GTEST_SKIP() << "no " << GetParam().dsnVariable
                         << " in the environment; run under scripts/servers.sh";
        con = std::make_shared<ado::Connection>();
        con->Open(QStringLiteral("Provider=MSDASQL.1;") + dsn);
        try {
            con->Execute(QStringLiteral("DROP TABLE stall_t"));
        } catch (const vb::VbError &) {
        }
        con->Execute(QStringLiteral("CREATE TABLE stall_t (id INTEGER PRIMARY KEY, "
                                    "name VARCHAR(30))"));
        QStringList values;
        for (int i = 1; i <= Records; ++i)
            values << QStringLiteral("(%1, 'Name %1')").arg(i);
        con->Execute(QStringLiteral("INSERT INTO stall_t VALUES ") +
                     values.join(QStringLiteral(", ")));
    }
    void TearDown() override {
        if (con)
            vb::resumeNext([&] { con->Close(); });
        vb::Err().Clear();
    }

    // The records of the grid as the user reads them: id and name.
    static QList<QStringList> shown(CorvaneVm2::dvw &table) {
        forms::FlexGrid &grid = table.GridControl();
        QList<QStringList> rows;
        for (int r = grid.FixedRows(); r < grid.Rows(); ++r) {
            const QString id = grid.TextMatrix(r, 1);
            if (!id.isEmpty())
                rows << QStringList{id, grid.TextMatrix(r, 2)};
        }
        return rows;
    }
    // The records the server holds from that position (from 1) on.
    QList<QStringList> stored(int from, qsizetype count) {
        QList<QStringList> rows;
        const ado::RecordsetPtr rs =
            con->Execute(QStringLiteral("SELECT id, name FROM stall_t ORDER BY id"));
        for (int at = 1; !rs->EOF_() && rows.size() < count; rs->MoveNext(), ++at)
            if (at >= from)
                rows << QStringList{vb::CStr(rs->Fields()->Item(std::int32_t(0))->Value()),
                                    vb::CStr(rs->Fields()->Item(std::int32_t(1))->Value())};
        return rows;
    }

    ado::ConnectionPtr con;
};

// The table scrolled to the middle of its records, then Refresh; the server
// stops as the Refresh's job has read the rows. The window's thread never
// stalls for a second while the server stands still (a thread of the test
// continues the server after seconds should the window wait for it all the
// same), and once it answers the refresh ends showing the same place.
TEST_P(DvwStalledServer, ARefreshWhoseServerStopsAsItsJobEndsShowsTheRowsWithoutWaiting) {
    testsupport::HostForm host(QStringLiteral("frmStalled"), QSize(580, 320), QSize(560, 300));
    CorvaneVm2::dvw &table = *host.table;
    table.setOpenInBackground(true);
    ASSERT_TRUE(
        testsupport::showAndOpen(host, con, QStringLiteral("stall_t"), QStringLiteral("id")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !table.Refreshing(); }, 60000));
    const CorvaneVm2::RecordsetPtr rs = table.Recordset();
    ASSERT_TRUE(rs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(rs->State() & ado::adStateFetching); }, 60000));
    constexpr int Top = Records / 2;
    table.RecordScrollBar().setValue(Top);
    // Records not read yet are read from the server first, then shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !table.ReadingRows(); }, 60000));
    QApplication::processEvents();
    const QList<QStringList> before = shown(table);
    ASSERT_FALSE(before.isEmpty());
    ASSERT_EQ(before, stored(Top, before.size()));

    testsupport::StoppedServer server(QString::fromLatin1(GetParam().service));
    bool stoppedAtEnd = false;
    rs->RecordsetChangeComplete.connect([&](ado::EventReasonEnum &reason, ado::ErrorPtr &,
                                            ado::EventStatusEnum &, ado::RecordsetPtr &) {
        if (reason == ado::adRsnRequery && !server.stopped())
            stoppedAtEnd = server.stop();
    });
    testsupport::StallWatch stall;
    stall.start();
    testsupport::InCaseOfFreeze freeze(std::chrono::seconds(6), [&] { server.resume(); });
    table.Refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stoppedAtEnd; }, 60000))
        << "the server was not stopped as the refresh's job ended";
    // The server stands still a while; the window answers meanwhile.
    QTest::qWait(1500);
    const bool froze = freeze.callOff();
    server.resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !table.Refreshing(); }, 60000));
    QApplication::processEvents();
    stall.stop();
    EXPECT_FALSE(froze) << "the window's thread waited for the stopped server";
    EXPECT_LT(stall.longest(), 1000);
    EXPECT_EQ(shown(table), before);
    EXPECT_EQ(shown(table), stored(Top, before.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Spares, DvwStalledServer,
    ::testing::Values(Spare{"PostgreSQL", "CORVANE_TEST_PG_SPARE_DSN", "pg-spare"},
                      Spare{"MariaDB", "CORVANE_TEST_MARIADB_SPARE_DSN", "mariadb-spare"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
