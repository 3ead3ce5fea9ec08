#include "adotestdb.h"

#include "platform/ado/recordset.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

using namespace ado;
using namespace adotest;
using vb::Variant;

namespace {

constexpr int Rows = 20000;

struct BigDb {
    QTemporaryDir dir;
    QString path;
    BigDb() {
        path = dir.filePath("big.db");
        exec(path,
             QStringLiteral(
                 "CREATE TABLE big (id INTEGER PRIMARY KEY, label TEXT, n INTEGER);"
                 "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %1)"
                 " INSERT INTO big SELECT i, 'row ' || i, i % 7 FROM k;")
                 .arg(Rows));
    }
};

struct FetchWatch {
    std::vector<std::int32_t> counts; // RecordCount seen at each progress report
    std::vector<std::int32_t> progress;
    int completes = 0;
    EventStatusEnum status = adStatusOK;
    ErrorPtr error;
    void attach(const RecordsetPtr &rs) {
        rs->FetchProgress.connect(
            [this](std::int32_t &p, std::int32_t &max, EventStatusEnum &, RecordsetPtr &r) {
                progress.push_back(max);
                counts.push_back(r->RecordCount());
                (void)p;
            });
        rs->FetchComplete.connect([this](ErrorPtr &e, EventStatusEnum &s, RecordsetPtr &) {
            ++completes;
            status = s;
            error = e;
        });
    }
    // Lets the event loop run until the fetch ends (a guard, not a timing check).
    void wait(const RecordsetPtr &rs) {
        QDeadlineTimer guard(60000);
        while ((rs->State() & adStateFetching) && !guard.hasExpired())
            QCoreApplication::processEvents();
    }
};

} // namespace

TEST(AdoAsyncFetch, OpenReturnsWithTheFirstRowsAndTheRestArrive) {
    BigDb db;
    auto c = open(db.path);
    struct Case {
        const char *what;
        int location;
        int cursor;
    } cases[] = {
        {"server keyset", adUseServer, adOpenKeyset},
        {"client", adUseClient, adOpenStatic},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        auto rs = Recordset::create();
        rs->setCursorLocation(k.location);
        FetchWatch watch;
        watch.attach(rs);
        rs->Open("big", c, k.cursor, adLockOptimistic, adCmdTable | adAsyncFetch);
        EXPECT_EQ(rs->State(), adStateOpen | adStateFetching);
        EXPECT_EQ(rs->RecordCount(), 50) << "the first window only";
        EXPECT_EQ(rs->Fields()->Item("label")->Value(), Variant("row 1"));
        rs->Move(49);
        EXPECT_EQ(rs->Fields()->Item("id")->Value(), Variant(std::int32_t(50)));
        watch.wait(rs);
        EXPECT_EQ(rs->State(), adStateOpen);
        EXPECT_EQ(watch.completes, 1);
        EXPECT_EQ(watch.status, adStatusOK);
        EXPECT_FALSE(watch.error);
        ASSERT_FALSE(watch.counts.empty());
        EXPECT_TRUE(std::is_sorted(watch.counts.begin(), watch.counts.end()))
            << "the count grows while rows arrive";
        EXPECT_EQ(watch.progress, watch.counts) << "MaxProgress is the rows so far";
        EXPECT_EQ(watch.counts.back(), Rows);
        EXPECT_EQ(rs->RecordCount(), Rows);
        EXPECT_EQ(rs->Fields()->Item("id")->Value(), Variant(std::int32_t(50)))
            << "the position stays while rows arrive";
        rs->MoveLast();
        EXPECT_EQ(rs->Fields()->Item("label")->Value(),
                  Variant(QStringLiteral("row %1").arg(Rows)));
    }
}

TEST(AdoAsyncFetch, CancelStopsAndMovingToTheEndCompletes) {
    BigDb db;
    auto c = open(db.path);

    auto rs = Recordset::create();
    FetchWatch watch;
    watch.attach(rs);
    rs->Open("big", c, adOpenKeyset, adLockReadOnly, adCmdTable | adAsyncFetch);
    rs->Cancel();
    EXPECT_EQ(rs->State(), adStateOpen);
    EXPECT_EQ(watch.completes, 1);
    EXPECT_NE(watch.status, adStatusOK);
    ASSERT_TRUE(watch.error);
    EXPECT_EQ(watch.error->Number(), adErrOperationCancelled);
    const std::int32_t kept = rs->RecordCount();
    EXPECT_LT(kept, Rows);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(rs->RecordCount(), kept) << "nothing arrives after Cancel";
    rs->MoveLast();
    EXPECT_EQ(rs->AbsolutePosition(), kept);

    // MoveLast while rows arrive waits for all of them; clones see them too.
    auto other = Recordset::create();
    FetchWatch otherWatch;
    otherWatch.attach(other);
    other->Open("SELECT * FROM big WHERE n = 3", c, adOpenKeyset, adLockOptimistic, adAsyncFetch);
    RecordsetPtr clone = other->Clone();
    other->MoveLast();
    EXPECT_EQ(other->State(), adStateOpen);
    EXPECT_EQ(otherWatch.completes, 1);
    EXPECT_EQ(otherWatch.status, adStatusOK);
    EXPECT_EQ(other->RecordCount(), Rows / 7);
    EXPECT_EQ(clone->RecordCount(), Rows / 7);
    EXPECT_EQ(other->Fields()->Item("n")->Value(), Variant(std::int32_t(3)));
}

TEST(AdoAsyncFetch, KeysetHoldsKeysOnly) {
    BigDb db;
    auto c = open(db.path);
    auto rs = Recordset::create();
    rs->Open("big", c, adOpenKeyset, adLockOptimistic, adCmdTable);
    ASSERT_TRUE(rs->store());
    EXPECT_EQ(rs->store()->mode(), RowStore::Mode::Keyset);
    EXPECT_LE(rs->store()->keyBytes(), std::size_t(Rows) * 16) << "at most 16 bytes a row";
    // Reading the rows by key in windows gives every row in order.
    std::int64_t sum = 0;
    while (!rs->EOF_()) {
        sum += std::int64_t(rs->Fields()->Item("id")->Value().numericValue());
        rs->MoveNext();
    }
    EXPECT_EQ(sum, std::int64_t(Rows) * (Rows + 1) / 2);
    // ... and backwards.
    rs->MoveLast();
    sum = 0;
    while (!rs->BOF()) {
        sum += std::int64_t(rs->Fields()->Item("id")->Value().numericValue());
        rs->MovePrevious();
    }
    EXPECT_EQ(sum, std::int64_t(Rows) * (Rows + 1) / 2);
}
