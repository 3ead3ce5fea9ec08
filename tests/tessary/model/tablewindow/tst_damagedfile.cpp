// A SQLite file damaged on disk (bytes of a few pages written over by
// something else): what the engine cannot read is said with the engine's
// words and marked in the grid, never shown as empty records or left out
// as if the table ended there.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include <QFile>
#include <QRandomGenerator>

namespace {

using namespace tablewindowtest;
using tessary::frmTab;

// Track: 3000 records, every tenth with a composer long enough to need
// three pages of its own beside the record's.
QStringList trackTable() {
    return {QStringLiteral("CREATE TABLE Track (TrackId INTEGER PRIMARY KEY, Name TEXT, Composer "
                           "TEXT)"),
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                           "i < 3000) INSERT INTO Track SELECT i, 'Track ' || i, CASE WHEN i % 10 "
                           "= 0 THEN 'long ' || printf('%.12000c', 'x') ELSE 'Composer ' || i END "
                           "FROM n")};
}

// The pages of the table of a kind ('leaf', 'overflow'), in the order of
// the file.
QList<int> pagesOf(const QString &file, const QString &kind) {
    QList<int> pages;
    for (const QStringList &row :
         sqliteRows(file, QStringLiteral("SELECT pageno FROM dbstat WHERE name = 'Track' AND "
                                         "pagetype = '%1' ORDER BY pageno")
                              .arg(kind)))
        pages << row.front().toInt();
    return pages;
}

// Writes over the start of a page, where the engine keeps what the page is:
// a page of records, its kind and its first free space; a page of a long
// value, the page its value goes on in.
void damage(const QString &file, int page) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(qint64(page - 1) * 4096));
    f.write(QByteArray(4, char(0xEE)));
}

bool blankRowShown(QWidget *w) {
    forms::FlexGrid *grid = gridOf(w);
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
        bool blank = true;
        for (int c = grid->FixedCols(); c < grid->Cols(); ++c)
            blank = blank && grid->TextMatrix(r, c).isEmpty();
        // The line for a new record at the end is empty on purpose.
        if (blank && r + 1 < grid->Rows())
            return true;
    }
    return false;
}

TEST(DamagedFile, WhatTheEngineCannotReadIsSaidAndMarkedNeverBlankOrMissing) {
    MainWindowUser u(trackTable());
    ASSERT_TRUE(u.window);
    const QList<int> leaves = pagesOf(u.file, QStringLiteral("leaf"));
    const QList<int> overflow = pagesOf(u.file, QStringLiteral("overflow"));
    ASSERT_GT(leaves.size(), 20);
    ASSERT_GT(overflow.size(), 20);
    // The pages of a record shown at once (the tenth's composer), and a
    // page of records half way down the table, which its keys pass too.
    const QList<QStringList> first =
        sqliteRows(u.file, QStringLiteral("SELECT TrackId, Name, Composer FROM Track WHERE "
                                          "TrackId < 10 ORDER BY 1"));
    ASSERT_NO_FATAL_FAILURE(damage(u.file, overflow.front()));
    ASSERT_NO_FATAL_FAILURE(damage(u.file, leaves.at(leaves.size() / 2)));
    ASSERT_NE(testsupport::sqliteIntegrity(u.file), QStringLiteral("ok"));

    // One box: the keys that could not all be read and the record that
    // cannot be read fail with the same words, said once.
    QStringList said;
    u.user.answerMessage(
        forms::vbOK, [&](const forms::Prompt &p) { said << p.title + QLatin1Char('|') + p.text; });
    u.user.setFailureHandler([](const QString &why) { ADD_FAILURE() << why.toStdString(); });
    frmTab *w = u.open(u.table(QStringLiteral("Track")));
    ASSERT_TRUE(w);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !said.isEmpty(); }, 10000)) << "nothing was said";
    QApplication::processEvents();
    for (const QString &box : said) {
        EXPECT_TRUE(box.startsWith(QStringLiteral("Track - "))) << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("malformed"))) << box.toStdString();
    }
    // The records that can be read are shown as stored; the one that
    // cannot says so in its cells.
    const Shown shown = shownBy(w);
    ASSERT_GE(shown.rows.size(), 10);
    for (int i = 0; i < first.size(); ++i)
        EXPECT_EQ(shown.rows.at(i), first.at(i));
    EXPECT_EQ(shown.rows.at(9).at(0), QStringLiteral("#Error"));
    EXPECT_FALSE(blankRowShown(w));
    EXPECT_EQ(u.user.remaining(), 0u);
    w->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/damagedfile_track.png"));
}

// Track of 3,503 short records (a page holds a few dozen), two of its pages
// of records overwritten with 2,000 random bytes each: the table shows
// every record after them too (read by key past the damage), the records
// that stood on those pages show #Error, and the box says how many could
// not be read. The engine, asked for each record one by one, can read the
// same records and no others.
TEST(DamagedFile, RecordsAfterADamagedPageAreReadByKeyAndTheLostOnesCounted) {
    constexpr int Records = 3503;
    MainWindowUser u(
        {QStringLiteral("CREATE TABLE Track (TrackId INTEGER PRIMARY KEY, Name TEXT, Milliseconds "
                        "INTEGER)"),
         QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                        "i < %1) INSERT INTO Track SELECT i, 'Track ' || i, 200000 + i FROM n")
             .arg(Records)});
    ASSERT_TRUE(u.window);
    const QList<int> leaves = pagesOf(u.file, QStringLiteral("leaf"));
    ASSERT_GT(leaves.size(), 10);
    QRandomGenerator random(65);
    for (const int page : {leaves.at(leaves.size() / 4), leaves.at(leaves.size() / 2)}) {
        QFile f(u.file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(qint64(page - 1) * 4096));
        QByteArray noise(2000, Qt::Uninitialized);
        for (char &c : noise)
            c = char(random.bounded(256));
        f.write(noise);
    }
    // The records the engine reads one by one, by key.
    QList<QStringList> readable;
    QList<int> lost;
    for (int id = 1; id <= Records; ++id) {
        const QList<QStringList> row =
            sqliteRows(u.file, QStringLiteral("SELECT TrackId, Name, Milliseconds FROM Track "
                                              "WHERE TrackId = %1")
                                   .arg(id));
        if (row.size() == 1)
            readable << row.front();
        else
            lost << id;
    }
    ASSERT_FALSE(lost.isEmpty());
    ASSERT_GT(readable.size(), Records / 2);
    ASSERT_GT(readable.back().front().toInt(), lost.back()) << "records follow the damage";

    QStringList said;
    u.user.answerMessage(
        forms::vbOK, [&](const forms::Prompt &p) { said << p.title + QLatin1Char('|') + p.text; });
    u.user.setFailureHandler([](const QString &why) { ADD_FAILURE() << why.toStdString(); });
    frmTab *w = u.open(u.table(QStringLiteral("Track")));
    ASSERT_TRUE(w);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !said.isEmpty(); }, 30000)) << "nothing was said";
    QApplication::processEvents();
    ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said.front().startsWith(QStringLiteral("Track - "))) << said.front().toStdString();
    EXPECT_TRUE(said.front().contains(QStringLiteral("malformed"))) << said.front().toStdString();
    EXPECT_TRUE(
        said.front().contains(QStringLiteral("%1 records could not be read").arg(lost.size())))
        << said.front().toStdString();

    // Every record the window holds, in order, as a clone of its records
    // reads them: the readable ones as stored, the lost ones as errors.
    ado::RecordsetPtr rs =
        com::callByName(w->dvw1(), u"Recordset", com::InvokePropertyGet).objectAs<ado::Recordset>();
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->RecordCount(), Records);
    ado::RecordsetPtr each = rs->Clone(ado::adLockReadOnly);
    QList<QStringList> shownReadable;
    QList<int> shownLost;
    int position = 0;
    for (each->MoveFirst(); !each->EOF_(); each->MoveNext()) {
        ++position;
        QStringList values;
        const bool read = vb::resumeNext([&] {
            for (int c = 0; c < 3; ++c)
                values << vb::CStr(each->Fields()->Item(std::int32_t(c))->Value());
        });
        vb::Err().Clear();
        if (read && !values.contains(QString()))
            shownReadable << values;
        else
            shownLost << position;
    }
    EXPECT_EQ(shownReadable, readable);
    EXPECT_EQ(shownLost, lost) << "each lost record in its place";

    // The window goes to the records after the damage, to the table's end:
    // Ctrl+End goes to the last record read, pressed until that is the
    // table's last.
    u.clickCell(w, 1, 1);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QTest::keyClick(gridOf(w)->viewport(), Qt::Key_End, Qt::ControlModifier);
            return shownBy(w).rows.contains(readable.back());
        },
        30000))
        << "the last record is shown";
    EXPECT_EQ(u.user.remaining(), 0u);
    w->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/damagedfile_pages.png"));
}

} // namespace
