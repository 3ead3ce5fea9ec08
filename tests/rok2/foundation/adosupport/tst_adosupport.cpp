/*
 * Tests the recordset search, the connection error check and the mapping of ADO types against a
 * real SQLite file. The fixture fills a table with six rows and opens rs over them in the order of
 * Id, so id() tells where the cursor stands and goToId() places it before a search. The pending
 * error in vb::Err is shared by the whole code under test, which is why tests clear it before or
 * after they provoke one.
 */
#include "platform/ado/connection.h"
#include "platform/ado/error.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/foundation/basadosupport.h"

#include <QFile>
#include <QTemporaryDir>

#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

using namespace basAdoSupport;
using vb::Variant;

namespace {

// Members are destroyed in reverse order, so the recordset and the connection let go of the
// database file before dir removes the folder. SetUp replaces the first connection by the one
// opened on the new file.
class AdoSupport : public ::testing::Test {
protected:
    void SetUp() override {
        const QString file = dir.filePath(QStringLiteral("f.sqlite"));
        con = testsupport::openNewDatabase(file);
        con->Execute(QStringLiteral("CREATE TABLE T (Id INTEGER PRIMARY KEY, Kind TEXT)"));
        con->Execute(QStringLiteral("INSERT INTO T VALUES (1,'a'),(2,'b'),(3,'a'),(4,'c'),"
                                    "(5,'a'),(6,'b')"));
        rs->Open(QStringLiteral("SELECT * FROM T ORDER BY Id"), Variant(con), ado::adOpenKeyset,
                 ado::adLockOptimistic);
    }
    int id() const { return vb::CLng(rs->Fields()->Item(QStringLiteral("Id"))->Value()); }
    // Needs an n from 1 to 6: the loop has no check for the end, so an Id that is not in the table
    // would carry it past the last record.
    void goToId(int n) {
        rs->MoveFirst();
        while (id() != n)
            rs->MoveNext();
    }

    QTemporaryDir dir;
    ado::ConnectionPtr con = std::make_shared<ado::Connection>();
    ado::RecordsetPtr rs = ado::Recordset::create();
};

} // namespace

TEST_F(AdoSupport, FindRecordInFourDirections) {
    // The table pins where the cursor ends as well as the result. From 3, a search for the next
    // 'a' skips record 3, though it matches, and lands on 5.
    struct Case {
        int from;
        const char *criteria;
        int direction;
        bool found;
        int at; // the current Id afterwards; 0 at EOF, -1 at BOF
    } cases[] = {
        {6, "Kind = 'a'", 0, true, 1}, // first: wherever the cursor was
        {1, "Kind = 'c'", 0, true, 4},
        {3, "Kind = 'a'", 2, true, 5},  // next starts after the current record
        {5, "Kind = 'a'", 2, false, 5}, // none later: the current record stays
        {6, "Kind = 'a'", 2, false, 6}, // next on the last record: it stays
        {5, "Kind = 'a'", 1, true, 3},  // previous
        {1, "Kind = 'b'", 1, false, 1}, // previous on the first record: it stays
        {1, "Kind = 'b'", 3, true, 6},  // last
        {2, "Kind = 'z'", 3, false, 2},
        {2, "Nope = 1", 0, false, 2}, // rejected criterion: false, the record stays
    };
    for (const Case &c : cases) {
        goToId(c.from);
        // Cleared in each round, so the check at the end sees only what this search left behind,
        // also for the criterion that is rejected.
        vb::Err().Clear();
        EXPECT_EQ(FindRecord(rs, QString::fromUtf8(c.criteria), c.direction), c.found)
            << c.criteria << " dir " << c.direction << " from " << c.from;
        if (c.at == 0)
            EXPECT_TRUE(rs->EOF_());
        else if (c.at == -1)
            EXPECT_TRUE(rs->BOF());
        else
            EXPECT_EQ(id(), c.at) << c.criteria << " dir " << c.direction;
        EXPECT_EQ(vb::Err().Number(), 0);
    }
}

TEST_F(AdoSupport, ARefusedSearchHandsItsErrorToACallerThatAsks) {
    goToId(3);
    vb::ErrInfo refused;
    // The doubled equals sign makes the criterion invalid. With a fourth argument the error is
    // handed over there, while vb::Err stays at 0 and the cursor stays on record 3.
    EXPECT_FALSE(FindRecord(rs, QStringLiteral("Kind = = 'a'"), 2, &refused));
    EXPECT_NE(refused.number, 0);
    EXPECT_EQ(vb::Err().Number(), 0) << "nothing is left pending";
    EXPECT_EQ(id(), 3);
    vb::ErrInfo none;
    EXPECT_TRUE(FindRecord(rs, QStringLiteral("Kind = 'b'"), 0, &none));
    EXPECT_EQ(none.number, 0);
}

TEST_F(AdoSupport, FindRecordOnAnEmptyRecordset) {
    auto empty = ado::Recordset::create();
    empty->Open(QStringLiteral("SELECT * FROM T WHERE Id < 0"), Variant(con), ado::adOpenKeyset,
                ado::adLockOptimistic);
    for (int direction = 0; direction < 4; ++direction)
        EXPECT_FALSE(FindRecord(empty, QStringLiteral("Kind = 'a'"), direction));
}

TEST_F(AdoSupport, HasErrorsAndValueKinds) {
    EXPECT_FALSE(HasErrors(nullptr));
    EXPECT_FALSE(HasErrors(con));
    // resumeNext keeps the failed query from ending the test, and the connection still holds its
    // error for HasErrors to find.
    vb::resumeNext([&] { con->Execute(QStringLiteral("SELECT * FROM Missing")); });
    EXPECT_TRUE(HasErrors(con));
    vb::Err().Clear();

    // 8209 is 8192 for an array plus 17 for Byte. The unsigned 16-bit type goes to 3 (Long) and
    // not to 2 (Integer), which ends at 32767 and could not hold 65535.
    struct Case {
        int adoType, varType;
    } kinds[] = {
        {ado::adSmallInt, 2},         {ado::adTinyInt, 2},       {ado::adInteger, 3},
        {ado::adUnsignedSmallInt, 3}, {ado::adDouble, 5},        {ado::adCurrency, 6},
        {ado::adDBTimeStamp, 7},      {ado::adVarWChar, 8},      {ado::adBoolean, 11},
        {ado::adBigInt, 14},          {ado::adNumeric, 14},      {ado::adUnsignedTinyInt, 17},
        {ado::adLongVarBinary, 8209}, {ado::adLongVarWChar, 12}, {ado::adGUID, 12},
        {ado::adVarBinary, 8209},     {ado::adBinary, 8209}};
    for (const Case &k : kinds)
        EXPECT_EQ(AdoTypeToVarType(k.adoType), k.varType) << k.adoType;
}
