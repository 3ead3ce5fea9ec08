// A SQLite file damaged on disk (bytes of a few pages written over by
// something else): what the engine cannot read is said with the engine's
// words and marked in the grid, never shown as empty records or left out
// as if the table ended there.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include <QFile>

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

} // namespace
