// A text file that another program appends to while its table is open (a
// log, an export that runs on): the lines it adds are read alone, once,
// before the user's own rows are written after them, and a file changed in
// any other way is read again whole. Nothing is lost, nothing comes twice,
// and the bytes of the file are those the two programs wrote.
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ado/textsession.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tests/platform/ado/textfiles/textfolderfixture.h"

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <mutex>

using namespace ado;
using text::TextSession;

namespace {

class TextGrowth : public textfoldertest::TextFolderFixture {
protected:
    void SetUp() override {
        saved = TextSession::limits();
        // Every file here is a large one, read in small pieces, with progress.
        TextSession::limits().readWithFolderBytes = 1000;
        TextSession::limits().sampleBytes = 200;
        TextSession::limits().pieceBytes = 4096;
        TextSession::setReadProgress([this](const QString &file, qint64 done, qint64 size) {
            if (file != path(QStringLiteral("log.csv")))
                return;
            std::lock_guard lock(mutex);
            told.emplace_back(done, size);
            if (duringRead)
                std::exchange(duringRead, {})();
        });
    }
    void TearDown() override {
        TextSession::setReadProgress({});
        TextSession::limits() = saved;
    }

    // Lines "i,Name i" for i in [from, to].
    static QByteArray lines(int from, int to) {
        QByteArray bytes;
        for (int i = from; i <= to; ++i)
            bytes += QByteArray::number(i) + ",Name " + QByteArray::number(i) + "\n";
        return bytes;
    }
    // What another program appends: written at the end of the file itself.
    void append(const QByteArray &bytes) {
        QFile f(path(QStringLiteral("log.csv")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    std::vector<std::pair<qint64, qint64>> takeTold() {
        std::lock_guard lock(mutex);
        return std::exchange(told, {});
    }
    static RecordsetPtr openTable(const ConnectionPtr &c) {
        auto rs = Recordset::create();
        rs->Open(QStringLiteral("SELECT * FROM [log#csv]"), c, adOpenKeyset, adLockOptimistic);
        return rs;
    }
    // Every row, as the folder opened anew reads it from the file.
    QStringList rowsOfFile() {
        return rows(connect(), QStringLiteral("SELECT Id, Name FROM [log#csv] ORDER BY Id"));
    }

    TextSession::Limits saved;
    std::mutex mutex;
    std::vector<std::pair<qint64, qint64>> told;
    std::function<void()> duringRead; // runs once, on the reading thread
};

// The user adds a record after another program appended lines, with each
// way a record is saved: the appended lines are read alone (the progress
// starts where the read before ended), the record's line follows them, and
// the table holds the file's rows once each, the next command reading
// nothing again. Twice over, so that the second save finds where the first
// one left off.
TEST_F(TextGrowth, LinesAppendedByAnotherProgramAreReadAloneBeforeTheUsersRecord) {
    enum class Save { Alone, InTransaction, ByInsert };
    const struct Case {
        const char *what;
        Save save;
    } cases[] = {{"a record saved alone", Save::Alone},
                 {"a record saved by a transaction's commit", Save::InTransaction},
                 {"an INSERT after a commit", Save::ByInsert}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        QByteArray bytes = "Id,Name\n" + lines(1, 2000);
        write(QStringLiteral("log.csv"), bytes);
        auto c = connect();
        RecordsetPtr rs = openTable(c);
        takeTold();
        int next = 2001;
        for (int round = 0; round < 2; ++round) {
            const qint64 readBefore = bytes.size();
            const QByteArray theirs = lines(next, next + 99);
            append(theirs);
            bytes += theirs;
            next += 100;
            const int mine = 9000 + round;
            switch (k.save) {
            case Save::Alone:
                rs->AddNew();
                rs->Fields()->Item(0)->setValue(mine);
                rs->Fields()->Item(1)->setValue(QStringLiteral("Mine"));
                rs->Update();
                break;
            case Save::InTransaction:
                c->BeginTrans();
                rs->AddNew();
                rs->Fields()->Item(0)->setValue(mine);
                rs->Fields()->Item(1)->setValue(QStringLiteral("Mine"));
                rs->Update();
                c->CommitTrans();
                break;
            case Save::ByInsert:
                c->BeginTrans();
                c->CommitTrans();
                c->Execute(QStringLiteral("INSERT INTO [log#csv] VALUES (%1, 'Mine')").arg(mine));
                break;
            }
            bytes += QByteArray::number(mine) + ",Mine\n";
            const auto progress = takeTold();
            ASSERT_FALSE(progress.empty()) << "the appended lines were read";
            EXPECT_GT(progress.front().first, readBefore) << "read from where the read ended";
            EXPECT_EQ(progress.back().first, readBefore + theirs.size());
            EXPECT_EQ(read(QStringLiteral("log.csv")), bytes);
            EXPECT_EQ(rows(c, QStringLiteral("SELECT count(*), count(DISTINCT Id) FROM "
                                             "[log#csv]")),
                      QStringList{QStringLiteral("%1|%1").arg(next - 1 + round + 1)});
            EXPECT_TRUE(takeTold().empty()) << "nothing read again";
        }
        EXPECT_EQ(rows(c, QStringLiteral("SELECT Id, Name FROM [log#csv] ORDER BY Id")),
                  rowsOfFile());
        rs->Close();
        c->Close();
    }
}

// A file changed otherwise than by lines added after those read is read
// again whole: the rows are the file's, none lost, none twice.
TEST_F(TextGrowth, AFileChangedOtherwiseIsReadAgainWhole) {
    const QByteArray start = "Id,Name\n" + lines(1, 2000);
    const struct Case {
        const char *what;
        QByteArray before; // the file as read
        QByteArray after;  // as the other program leaves it
    } cases[] = {
        {"a line changed near the start, lines added", start,
         QByteArray(start).replace("1,Name 1\n", "1,Name X\n") + lines(2001, 2010)},
        {"a line changed near the end, lines added", start,
         QByteArray(start).replace("2000,Name 2000\n", "2000,Name Y\n") + lines(2001, 2010)},
        {"written over, longer", start, "Id,Name\n" + lines(5001, 7100)},
        {"a last line without its end, completed", start + "2001,Na",
         start + "2001,Name 2001\n" + lines(2002, 2010)},
        {"a quoted field open at the end, closed", start + "2001,\"Na\n",
         start + "2001,\"Na\nme\"\n" + lines(2002, 2010)},
        {"emptied and written again", start, "Id,Name\n" + lines(1, 10)},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        write(QStringLiteral("log.csv"), k.before);
        auto c = connect();
        EXPECT_EQ(rows(c, QStringLiteral("SELECT Id, Name FROM [log#csv] ORDER BY Id")),
                  rowsOfFile());
        // Over the same file, as an editor writes it: its name, its inode.
        QFile f(path(QStringLiteral("log.csv")));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
        ASSERT_EQ(f.write(k.after), k.after.size());
        f.close();
        const QStringList expected = rowsOfFile();
        EXPECT_EQ(rows(c, QStringLiteral("SELECT Id, Name FROM [log#csv] ORDER BY Id")), expected);
        c->Close();
    }
}

// Lines appended while the file is read are not chased: the read ends at
// the size the file had when it began, or at the end of the line that size
// cuts, and the next command reads only the rest.
TEST_F(TextGrowth, ARunningReadStopsAtTheSizeTheFileHadWhenItBegan) {
    const QByteArray start = "Id,Name\n" + lines(1, 2000);
    const struct Case {
        const char *what;
        QByteArray before;
        QByteArray added; // while the file is read
        int rowsRead;     // by the first command
    } cases[] = {
        {"at a line's end", start, lines(2001, 2500), 2000},
        {"in a line", start + "2001,Na", "me 2001\n" + lines(2002, 2500), 2001},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        write(QStringLiteral("log.csv"), k.before);
        auto c = connect();
        takeTold();
        duringRead = [&] { append(k.added); };
        EXPECT_EQ(rows(c, QStringLiteral("SELECT count(*) FROM [log#csv]")),
                  QStringList{QString::number(k.rowsRead)});
        const auto first = takeTold();
        ASSERT_FALSE(first.empty());
        EXPECT_LE(first.back().first, k.before.size() + 20);
        EXPECT_EQ(rows(c, QStringLiteral("SELECT count(*), count(DISTINCT Id), max(Id) FROM "
                                         "[log#csv]")),
                  QStringList{"2500|2500|2500"});
        const auto second = takeTold();
        ASSERT_FALSE(second.empty());
        EXPECT_GT(second.front().first, first.back().first) << "only the rest was read";
        EXPECT_EQ(rows(c, QStringLiteral("SELECT Id, Name FROM [log#csv] ORDER BY Id")),
                  rowsOfFile());
        c->Close();
    }
}

// A cancelled read of appended lines leaves the rows as they were, and the
// next command reads those lines, once.
TEST_F(TextGrowth, ACancelledReadOfAppendedLinesIsReadAgainByTheNextCommand) {
    write(QStringLiteral("log.csv"), "Id,Name\n" + lines(1, 2000));
    auto c = connect();
    EXPECT_EQ(rows(c, QStringLiteral("SELECT count(*) FROM [log#csv]")), QStringList{"2000"});
    append(lines(2001, 4000));
    takeTold();
    duringRead = [&] { c->Cancel(); };
    std::int32_t number = 0;
    try {
        c->runInBackground([&] { c->Execute(QStringLiteral("SELECT count(*) FROM [log#csv]")); });
    } catch (const vb::VbError &e) {
        number = e.number();
    }
    EXPECT_EQ(number, adErrOperationCancelled);
    EXPECT_EQ(rows(c, QStringLiteral("SELECT count(*), count(DISTINCT Id) FROM [log#csv]")),
              QStringList{"4000|4000"});
    EXPECT_EQ(rows(c, QStringLiteral("SELECT Id, Name FROM [log#csv] ORDER BY Id")), rowsOfFile());
}

} // namespace
