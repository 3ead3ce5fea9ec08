// Record copies that the world gets in the way of: a destination whose disk
// fills up or fails under the copy, and the user saving in other windows of
// the destination's connection while the copy's transaction is open. The
// destination's rows are read with the engine's own tools afterwards.
#include "tests/support/faultyvfs.h"
#include "tests/tessary/shell/recordcopyuser.h"

#include "tessary/model/connection/cconnection.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>

#include <sqlite3.h>

namespace {

using namespace recordcopytest;
using tablewindowtest::keyOf;
using tablewindowtest::sqliteRows;

// The destination: shelf.sqlite beside the source, its table shelf holding
// three records of its own, opened in the tree as the second connection.
QString makeShelf(const QString &sourceFile) {
    const QString file = QFileInfo(sourceFile).dir().filePath(QStringLiteral("shelf.sqlite"));
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(
        db,
        "CREATE TABLE shelf (Id INTEGER PRIMARY KEY, Name VARCHAR(40), Price DOUBLE, "
        "Stock INTEGER, Origin VARCHAR(30), Note VARCHAR(60));"
        "INSERT INTO shelf VALUES (9001, 'kept one', 1.5, 3, 'here', NULL), "
        "(9002, 'kept two', 2.5, 4, 'there', 'a note'), (9003, 'kept three', 0, 0, '', '')",
        nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return file;
}

QList<QStringList> shelfRows(const QString &file) {
    return testsupport::sqliteDump(
        file, QStringLiteral("SELECT %1 FROM shelf ORDER BY Id").arg(teaColumns));
}

struct DiskFailure {
    const char *name;
    int code;
    const char *engineSays; // the engine's words for it
};

void PrintTo(const DiskFailure &f, std::ostream *os) {
    *os << f.name;
}

class RecordCopyDiskFailures : public testing::TestWithParam<DiskFailure> {
protected:
    // Table > Export of Tea into shelf, up to the designer's OK.
    void startCopy() {
        ASSERT_TRUE(u.window);
        shelf = makeShelf(u.file);
        before = shelfRows(shelf);
        ASSERT_EQ(before.size(), 3);
        u.window->OpenJet(shelf, 0);
        destination = tessary::gTree()->Connection(2).AdoConnection();
        ASSERT_TRUE(destination);
        const QString tables = keyOf({QStringLiteral("Z2"), QStringLiteral("Tables")});
        ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Tea"))));
        tessary::gTree()->SelectNode(vb::Variant(tables));
        u.click(keyOf({tables, QStringLiteral("shelf")}));
        ASSERT_EQ(u.boxText("txtTbl"), QStringLiteral("shelf"));
        u.pressButton("optStart");
    }
    // Nothing of the copy is in shelf, the file is whole, and the program's
    // connection to it is out of any transaction.
    void expectShelfAsBefore() {
        EXPECT_EQ(shelfRows(shelf), before);
        EXPECT_EQ(testsupport::sqliteIntegrity(shelf), QStringLiteral("ok"));
        EXPECT_EQ(destination->transactionLevel(), 0);
    }
    // Once the disk takes writes again, the same copy goes through whole.
    void copyAgainAndCommit() {
        u.pressButton("optStart");
        u.acceptDesigner();
        ASSERT_TRUE(u.waitForState(frmExport::Transferred));
        u.user.answerMessage(forms::vbNo);
        u.pressButton("optStart");
        EXPECT_EQ(shelfRows(shelf), teaRows(u.file) + before);
        EXPECT_EQ(testsupport::sqliteIntegrity(shelf), QStringLiteral("ok"));
    }

    testsupport::FaultyVfs disk;
    RecordCopyUser u{teaStatements(6000)};
    QString shelf;
    QList<QStringList> before;
    ado::ConnectionPtr destination;
};

// The disk fails while the records go: the engine rolls the whole
// transaction back, as it may, and the copy stops there, saying the engine's
// cause and that nothing of it is kept, instead of going on outside its
// transaction.
TEST_P(RecordCopyDiskFailures, AFailureThatEndsTheTransactionStopsTheCopyAndSaysSo) {
    ASSERT_NO_FATAL_FAILURE(startCopy());
    // A small page cache: the engine writes to the file while the copy runs,
    // not only at its commit.
    destination->Execute(QStringLiteral("PRAGMA cache_size = 4"));
    MessageBoxSeen said;
    u.user.answerMessage(forms::vbOK, readMessageBox(said));
    u.acceptDesigner();
    // The disk fills up once the first records are in: those of the first
    // ten steps, which go in one batch.
    ASSERT_TRUE(QTest::qWaitFor([&] { return u.progress()->value() > 12 * 201; }, 30000));
    disk.failAfter(0, GetParam().code);
    ASSERT_TRUE(QTest::qWaitFor([&] { return u.user.remaining() == 0; }, 30000));
    EXPECT_GT(disk.failures(), 0);
    EXPECT_EQ(said.icon, QMessageBox::Critical);
    EXPECT_TRUE(said.text.startsWith(QStringLiteral("The destination ended the export's "
                                                    "transaction:\n\n") +
                                     QLatin1String(GetParam().engineSays)))
        << said.text.toStdString();
    static const QRegularExpression holds(
        QStringLiteral("\n\nNone of the [1-9][0-9]* records copied are kept: \"shelf\" holds "
                       "what it held before the copy.$"));
    EXPECT_TRUE(holds.match(said.text).hasMatch()) << said.text.toStdString();
    EXPECT_EQ(u.copyWindow()->state(), frmExport::DefiningDestination);
    EXPECT_EQ(u.status(), QStringLiteral("Export stopped: the destination ended its transaction. "
                                         "Ready to start new export."));
    u.grab((QStringLiteral("recordcopy_diskfailure_") + QLatin1String(GetParam().name))
               .toUtf8()
               .constData());
    disk.heal();
    // Nothing goes on meanwhile, in autocommit or otherwise.
    QTest::qWait(50);
    expectShelfAsBefore();
    ASSERT_NO_FATAL_FAILURE(copyAgainAndCommit());
}

// The disk fails at Commit, where the engine writes what the copy held in
// its cache: the failure is said with the engine's cause, and the
// destination holds what it held before.
TEST_P(RecordCopyDiskFailures, AFailureAtCommitIsSaidAndNothingOfTheCopyStays) {
    ASSERT_NO_FATAL_FAILURE(startCopy());
    u.acceptDesigner();
    ASSERT_TRUE(u.waitForState(frmExport::Transferred));
    disk.failAfter(20000, GetParam().code);
    MessageBoxSeen said;
    u.user.answerMessage(forms::vbNo, readMessageBox(said));
    u.pressButton("optStart");
    ASSERT_EQ(u.user.remaining(), 0u);
    EXPECT_GT(disk.failures(), 0);
    EXPECT_EQ(said.icon, QMessageBox::Critical);
    EXPECT_TRUE(said.text.contains(QLatin1String(GetParam().engineSays)))
        << said.text.toStdString();
    EXPECT_FALSE(said.text.contains(QStringLiteral("completed"))) << said.text.toStdString();
    disk.heal();
    expectShelfAsBefore();
    ASSERT_NO_FATAL_FAILURE(copyAgainAndCommit());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, RecordCopyDiskFailures,
    testing::Values(DiskFailure{"Full", SQLITE_FULL, "database or disk is full"},
                    DiskFailure{"IoError", SQLITE_IOERR_WRITE, "disk I/O error"}),
    [](const auto &info) { return std::string(info.param.name); });

// While a finished copy waits for Commit, its transaction is the
// connection's: a record saved meanwhile in another window of the same
// connection would join it and go with a Rollback while its grid still
// shows it. The save is refused, saying why; the edit stays in the grid, and
// once the copy is committed or rolled back, it is saved and stays.
TEST(RecordCopyHeldTransaction, ASaveInAnotherWindowWaitsForTheCopysCommitOrRollback) {
    struct Case {
        const char *what;
        const char *button; // ends the copy
        int copied;         // the records of TeaCopy then, -1 when it is gone
    } cases[] = {
        {"rolled back", "optStop", -1},
        {"committed", "optStart", 450},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordCopyUser u;
        ASSERT_TRUE(u.window);
        ASSERT_TRUE(u.exportFrom(u.table(QStringLiteral("Tea"))));
        u.copyIntoNewTable(QStringLiteral("TeaCopy"));
        ASSERT_TRUE(u.waitForState(frmExport::Transferred));

        tessary::frmTab *category = u.open(u.table(QStringLiteral("Category")));
        ASSERT_TRUE(category);
        const QList<QStringList> stored =
            sqliteRows(u.file, QStringLiteral("SELECT CategoryId, Name FROM Category"));
        u.clickCell(category, 1, 2);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Zq"));
        tablewindowtest::ErrorBoxSeen refused;
        tablewindowtest::answerErrorBoxWithOk(u.user, refused);
        u.press(Qt::Key_Down);
        ASSERT_EQ(u.user.remaining(), 0u) << "the save was refused with a word";
        EXPECT_TRUE(refused.text.contains(QStringLiteral("The record copy into TeaCopy holds "
                                                         "this connection's transaction")))
            << refused.text.toStdString();
        u.grab((QStringLiteral("recordcopy_heldsave_") + QLatin1String(c.button))
                   .toUtf8()
                   .constData());
        // Nothing reached the file, and the grid keeps what was typed.
        EXPECT_EQ(sqliteRows(u.file, QStringLiteral("SELECT CategoryId, Name FROM Category")),
                  stored);
        const QString typed = tablewindowtest::shownBy(category).rows.front().at(1);
        EXPECT_TRUE(typed.endsWith(QStringLiteral("Zq"))) << typed.toStdString();

        // The copy window comes to the front, and the copy ends; the user
        // says No to leaving the copy window.
        ASSERT_EQ(u.copyWindow()->state(), frmExport::Transferred);
        auto *frame = qobject_cast<QMdiSubWindow *>(u.copyWindow()->parentWidget());
        ASSERT_TRUE(frame && frame->mdiArea());
        frame->mdiArea()->setActiveSubWindow(frame);
        u.user.answerMessage(forms::vbNo);
        u.pressButton(c.button);
        ASSERT_EQ(u.user.remaining(), 0u);
        ASSERT_TRUE(u.waitForState(frmExport::DefiningDestination));

        u.clickCell(category, 1, 2);
        u.press(Qt::Key_Down);
        EXPECT_EQ(sqliteRows(u.file, QStringLiteral("SELECT Name FROM Category WHERE "
                                                    "CategoryId = %1")
                                         .arg(stored.front().at(0))),
                  QList<QStringList>{{typed}});
        const QList<QStringList> tables = sqliteRows(
            u.file, QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'TeaCopy'"));
        if (c.copied < 0) {
            EXPECT_TRUE(tables.isEmpty());
        } else {
            EXPECT_EQ(teaRows(u.file, QStringLiteral("TeaCopy")).size(), c.copied);
        }
    }
}

} // namespace
