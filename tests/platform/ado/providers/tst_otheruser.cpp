// Two connections on one row: a recordset opened with optimistic locking
// writes a change only while the columns it changes still hold what it read,
// so that another user's change is never written over without a word.
// Floats, long texts, Nulls and texts that differ only in case compare
// exactly; a change of other columns goes through beside the other user's.
#include "tests/platform/ado/providers/engines.h"
#include "tests/support/errorof.h"

using namespace ado;
using namespace enginetest;

namespace {

using V = vb::Variant;

class OtherUser : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        makeTable(
            QStringLiteral("ou_row"),
            QStringLiteral("id INTEGER NOT NULL PRIMARY KEY, d DOUBLE PRECISION, r %1, "
                           "t %2, n INTEGER, s VARCHAR(20)")
                .arg(QLatin1String(PerEngine<const char *>{"REAL", "REAL", "FLOAT"}.of(engine())),
                     QLatin1String(
                         PerEngine<const char *>{"TEXT", "TEXT", "MEDIUMTEXT"}.of(engine()))));
        other = std::make_shared<Connection>();
        other->Open(db.connectionString());
        reset();
    }
    void TearDown() override {
        if (other)
            other->Close();
    }
    void reset() {
        other->Execute(QStringLiteral("DELETE FROM ou_row"));
        other->Execute(QStringLiteral("INSERT INTO ou_row (id, d, r, t, n, s) VALUES (1, ?, ?, ?, "
                                      "NULL, 'abc'), (2, 2.5, 2.5, 'two', 2, 'two')"),
                       {V(0.1), V(1.1f), V(longText())});
    }
    static QString longText() {
        QString text;
        for (int i = 0; i < 7000; ++i)
            text += QStringLiteral("line %1 \u00e4\u20ac\n").arg(i);
        return text;
    }
    RecordsetPtr openRow() {
        RecordsetPtr rs = Recordset::create();
        rs->Open(V(QStringLiteral("SELECT id, d, r, t, n, s FROM ou_row WHERE id = 1")),
                 V(db.connection), adOpenKeyset, adLockOptimistic, adCmdText);
        // The record as the user sees it before changing it.
        for (const FieldPtr &f : *rs->Fields())
            (void)f->Value();
        return rs;
    }
    // The row as the other user reads it, each value as text.
    QStringList stored(int id = 1) {
        QStringList row;
        const RecordsetPtr rs = other->Execute(
            QStringLiteral("SELECT id, d, r, t, n, s FROM ou_row WHERE id = %1").arg(id));
        if (rs->EOF_())
            return row;
        for (const FieldPtr &f : *rs->Fields()) {
            const V v = f->Value();
            row << (v.isNull() ? QStringLiteral("(null)") : vb::CStr(v));
        }
        return row;
    }

    ConnectionPtr other;
};

struct ColumnCase {
    const char *column;
    const char *theirs; // what the other user writes, as SQL
    V mine;             // what the recordset writes
};

const ColumnCase columnCases[] = {
    {"d", "0.30000000000000004", V(0.7)},
    {"r", "2.25", V(3.5f)},
    {"t", "'changed by the other user'", V(QStringLiteral("mine"))},
    {"n", "7", V(std::int32_t(8))},
    // Only the case differs: a comparison that ignores case would miss it.
    {"s", "'ABC'", V(QStringLiteral("mine"))},
};

// Read, changed and saved with nobody else at work: every kind of value read
// compares equal to what is stored, so no save is refused.
TEST_P(OtherUser, ValuesReadCompareExactlySoAnUnchangedRowIsWritten) {
    for (const ColumnCase &c : columnCases) {
        SCOPED_TRACE(c.column);
        reset();
        const QStringList before = stored();
        RecordsetPtr rs = openRow();
        rs->Fields()->Item(V(QLatin1String(c.column)))->setValue(c.mine);
        ASSERT_NO_THROW(rs->Update());
        const QStringList after = stored();
        for (int i = 0; i < after.size(); ++i)
            if (rs->Fields()->Item(V(std::int32_t(i)))->Name() != QLatin1String(c.column)) {
                EXPECT_EQ(after[i], before[i]) << "column " << i;
            }
        EXPECT_EQ(
            vb::CStr(db.scalar(
                QStringLiteral("SELECT %1 FROM ou_row WHERE id = 1").arg(QLatin1String(c.column)))),
            vb::CStr(c.mine));
        EXPECT_EQ(stored(2), (QStringList{"2", "2.5", "2.5", "two", "2", "two"}));
        rs->Close();
    }
}

// The other user changed the column since it was read: the save is refused
// with the reason, the change stays pending, and the row keeps the other
// user's values. Read again with the edit kept, the same values are written.
TEST_P(OtherUser, AColumnChangedByAnotherUserRefusesTheSaveUntilItIsReadAgain) {
    for (const ColumnCase &c : columnCases) {
        SCOPED_TRACE(c.column);
        reset();
        RecordsetPtr rs = openRow();
        other->Execute(QStringLiteral("UPDATE ou_row SET %1 = %2 WHERE id = 1")
                           .arg(QLatin1String(c.column), QLatin1String(c.theirs)));
        const QStringList theirs = stored();
        rs->Fields()->Item(V(QLatin1String(c.column)))->setValue(c.mine);
        QString said;
        EXPECT_EQ(errorOf([&] { rs->Update(); }, &said), hr::DB_E_CONCURRENCYVIOLATION);
        EXPECT_TRUE(said.contains(QStringLiteral("another user"))) << said.toStdString();
        EXPECT_EQ(rs->EditMode(), adEditInProgress) << "the change stays pending";
        EXPECT_EQ(vb::CStr(rs->Fields()->Item(V(QLatin1String(c.column)))->Value()),
                  vb::CStr(c.mine));
        EXPECT_EQ(stored(), theirs) << "nothing was written over";

        // Read again, the edit kept: now it is written.
        rs->Resync(adAffectCurrent, adResyncUnderlyingValues);
        EXPECT_EQ(rs->EditMode(), adEditInProgress);
        ASSERT_NO_THROW(rs->Update());
        EXPECT_EQ(
            vb::CStr(db.scalar(
                QStringLiteral("SELECT %1 FROM ou_row WHERE id = 1").arg(QLatin1String(c.column)))),
            vb::CStr(c.mine));
        rs->Close();
    }
}

// The other user changed other columns: both changes are kept.
TEST_P(OtherUser, AChangeOfOtherColumnsGoesThroughBesideTheOtherUsers) {
    RecordsetPtr rs = openRow();
    other->Execute(QStringLiteral("UPDATE ou_row SET n = 50, d = 1.5 WHERE id = 1"));
    rs->Fields()->Item(V(QStringLiteral("s")))->setValue(V(QStringLiteral("mine")));
    ASSERT_NO_THROW(rs->Update());
    const QStringList now = stored();
    ASSERT_EQ(now.size(), 6);
    EXPECT_EQ(now[1], QStringLiteral("1.5"));
    EXPECT_EQ(now[4], QStringLiteral("50"));
    EXPECT_EQ(now[5], QStringLiteral("mine"));
    // The record read back shows the other user's values too.
    EXPECT_EQ(vb::CLng(rs->Fields()->Item(V(QStringLiteral("n")))->Value()), 50);
}

// The other user deleted the row: the save is refused, the record is marked
// as deleted, and no row comes back.
TEST_P(OtherUser, ARowDeletedByAnotherUserIsNotWrittenAgain) {
    RecordsetPtr rs = openRow();
    other->Execute(QStringLiteral("DELETE FROM ou_row WHERE id = 1"));
    rs->Fields()->Item(V(QStringLiteral("s")))->setValue(V(QStringLiteral("mine")));
    EXPECT_EQ(errorOf([&] { rs->Update(); }), hr::DB_E_CONCURRENCYVIOLATION);
    EXPECT_TRUE(rs->Status() & adRecDBDeleted);
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(vb::CLng(db.scalar(QStringLiteral("SELECT COUNT(*) FROM ou_row"))), 1);
    rs->CancelUpdate();
}

// A column whose type has no "=" (json on PostgreSQL) is written by key, as
// before: comparing it would refuse every save.
TEST_P(OtherUser, AColumnOfATypeWithoutEqualityIsStillSaved) {
    if (QLatin1String(engine().name) != QLatin1String("PostgreSQL"))
        GTEST_SKIP() << "only PostgreSQL has types without equality";
    makeTable(QStringLiteral("ou_json"), QStringLiteral("id INTEGER PRIMARY KEY, j json"));
    db.execute(QStringLiteral("INSERT INTO ou_json VALUES (1, '{\"a\": 1}')"));
    RecordsetPtr rs = Recordset::create();
    rs->Open(V(QStringLiteral("ou_json")), V(db.connection), adOpenKeyset, adLockOptimistic,
             adCmdTable);
    (void)rs->Fields()->Item(V(QStringLiteral("j")))->Value();
    rs->Fields()->Item(V(QStringLiteral("j")))->setValue(V(QStringLiteral("{\"a\": 2}")));
    ASSERT_NO_THROW(rs->Update());
    EXPECT_EQ(vb::CStr(db.scalar(QStringLiteral("SELECT j::text FROM ou_json WHERE id = 1"))),
              QStringLiteral("{\"a\": 2}"));
}

INSTANTIATE_TEST_SUITE_P(Engines, OtherUser, testing::ValuesIn(engines), engineName);

} // namespace
