// A statement opened with adAsyncExecute runs on a thread of its own while
// the event loop goes on; Connection::Cancel, called from the event loop
// while that thread holds the connection, stops it on the engine, and
// closing the connection meanwhile stops it too and never crashes. A
// cancel with nothing running touches nothing.
#include "tests/platform/ado/providers/engines.h"

#include "platform/ado/field.h"
#include "platform/ado/fields.h"

#include <QTimer>

using namespace ado;
using namespace enginetest;

namespace {

class Cancel : public EngineTest {
protected:
    // A query that runs for minutes unless it is stopped.
    QString longQuery() const {
        return QString::fromLatin1(
            PerEngine<const char *>{"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                    "FROM n WHERE i < 4000000000) SELECT count(*) FROM n",
                                    "SELECT pg_sleep(600), 1", "SELECT SLEEP(600), 1 FROM cx"}
                .of(engine()));
    }

    // Opens the query as the command window does; `meanwhile` is called on
    // each turn of a timer of the event loop while it runs, with the turns
    // so far, until it answers true. The error number the open ended with
    // (0 when it ran to its end).
    std::int32_t openWhile(const QString &sql, const std::function<bool(int)> &meanwhile,
                           int *turns) {
        QTimer timer;
        timer.setInterval(10);
        int n = 0;
        bool done = false;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (!done)
                done = meanwhile(++n);
        });
        timer.start();
        std::int32_t number = 0;
        try {
            auto rs = Recordset::create();
            rs->Open(sql, vb::Variant(db.connection), adOpenKeyset, adLockOptimistic,
                     adAsyncFetch | adAsyncExecute);
        } catch (const vb::VbError &e) {
            number = e.number();
        }
        if (turns)
            *turns = n;
        return number;
    }
};

TEST_P(Cancel, CancelStopsTheStatementWhileTheEventLoopGoesOn) {
    makeTable(QStringLiteral("cx"), QStringLiteral("id INTEGER PRIMARY KEY"));
    db.execute(QStringLiteral("INSERT INTO cx (id) VALUES (1)"));
    // Nothing runs: nothing is cancelled, and what runs next is not touched.
    db.connection->Cancel();
    EXPECT_EQ(vb::CStr(db.scalar(QStringLiteral("SELECT count(*) FROM cx"))), QStringLiteral("1"));
    int turns = 0;
    const std::int32_t number = openWhile(
        longQuery(),
        [&](int n) {
            // Some turns of the event loop go by while the statement runs.
            if (n < 5)
                return false;
            db.connection->Cancel();
            return true;
        },
        &turns);
    EXPECT_EQ(number, adErrOperationCancelled);
    EXPECT_GE(turns, 5);
    ASSERT_GE(db.connection->Errors()->Count(), 1);
    EXPECT_EQ(db.connection->Errors()->Item(0)->Number(), adErrOperationCancelled);
    // The connection goes on, and the next statement runs to its end.
    EXPECT_EQ(vb::CStr(db.scalar(QStringLiteral("SELECT count(*) FROM cx"))), QStringLiteral("1"));
    EXPECT_EQ(openWhile(
                  QStringLiteral("SELECT id FROM cx"), [](int) { return true; }, nullptr),
              0);
}

TEST_P(Cancel, ClosingTheConnectionStopsTheStatement) {
    makeTable(QStringLiteral("cx"), QStringLiteral("id INTEGER PRIMARY KEY"));
    db.execute(QStringLiteral("INSERT INTO cx (id) VALUES (1)"));
    const std::int32_t number = openWhile(
        longQuery(),
        [&](int n) {
            if (n < 5)
                return false;
            db.connection->Close();
            return true;
        },
        nullptr);
    EXPECT_NE(number, 0);
    EXPECT_EQ(db.connection->State(), adStateClosed);
    // Open again, the connection works as before.
    db.connection->Open(db.connectionString());
    EXPECT_EQ(vb::CStr(db.scalar(QStringLiteral("SELECT count(*) FROM cx"))), QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(Engines, Cancel, testing::ValuesIn(engines), engineName);

} // namespace
