// A folder of text files in the program while other programs change it, and
// statements typed into the SQL command window on it, as a user meets them:
// a statement a folder cannot carry out is refused in a box with the reason
// and shows nothing in the tree; CREATE TABLE and INSERT reach the files and
// are there after the folder is opened again; a row typed into a table whose
// folder was replaced asks as a replaced database file does; a row typed
// into a file another program emptied comes after the header again; a file
// another program shortened reads to its end; a row typed after lines
// another program appended follows them, and only those are read; Table > New Table on a full
// disk says the system's reason and leaves the folder as it was.
#include "tests/tessary/shell/textfolderuser.h"

#include "platform/ado/textsession.h"
#include "platform/sys/filewriter.h"
#include "tessary/sqlwindow/frmsqlcommand.h"
#include "tests/support/messageboxseen.h"
#include "tests/support/smalldisk.h"
#include "tests/tessary/designer/designeruser.h"
#include "tests/tessary/sqlwindow/sqlwindowuser.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include <mutex>
#include <optional>

#include <QToolButton>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using testsupport::MessageBoxSeen;
using textfolderwindowtest::TextFolderWindows;

class TextFolderChangesByUser : public TextFolderWindows {
protected:
    void TearDown() override {
        delete tessary::frmSqlCommand::instance();
        TextFolderWindows::TearDown();
    }
    forms::NodePtr tableNode(const QString &table) {
        const forms::NodePtr connection = tree->Nodes().find(tessary::RootKey)->Child();
        return tree->Nodes().find(
            tablewindowtest::keyOf({connection->Key(), QStringLiteral("Tables"), table}));
    }
    // Open Command/SQL on a table's node, the text typed and run with F5.
    // A statement carried out says so in a box (answered with OK) and the
    // window goes; one refused brings the window back with the reason in
    // its error pane, and the user then cancels it. What the box or the
    // pane said.
    QString runStatement(const QString &table, const QString &sql, bool refused) {
        auto seen = std::make_shared<QString>();
        auto ran = std::make_shared<bool>(false);
        if (!refused)
            user.answerMessage(forms::vbOK, [seen](const forms::Prompt &prompt) {
                MessageBoxSeen box;
                testsupport::readMessageBox(box)(prompt);
                *seen = box.text;
            });
        tessary::gTree()->SelectNode(vb::Variant(tableNode(table)));
        sqlwindowtest::whenShown(&tessary::frmSqlCommand::instance,
                                 [&, ran](tessary::frmSqlCommand &w) {
                                     ASSERT_TRUE(sqlwindowtest::makeActive(w));
                                     sqlwindowtest::typeCommand(w, sql);
                                     QTest::keyClick(w.txtSql(), Qt::Key_F5);
                                     *ran = true;
                                 });
        QTimer again;
        again.setInterval(10);
        QObject::connect(&again, &QTimer::timeout, [&] {
            tessary::frmSqlCommand *w = tessary::frmSqlCommand::instance();
            if (!*ran || !w || !w->isVisible() || w->running() || QApplication::activeModalWidget())
                return;
            again.stop();
            *seen = w->txtError()->isVisible() ? w->txtError()->toPlainText() : QString();
            if (!seen->isEmpty()) {
                EXPECT_TRUE(
                    w->grab().save(QDir(QStringLiteral(TESSARY_GRAB_FOLDER))
                                       .filePath(QStringLiteral("textfolder-refused.png"))));
            }
            sqlwindowtest::discard(*w);
        });
        again.start();
        QToolButton *button = testsupport::toolButton(window, QStringLiteral("TOpenCommand"));
        EXPECT_TRUE(button && button->isVisible());
        if (button)
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        // The statement runs as a job: the window shows its end later, or
        // goes once it ran.
        sqlwindowtest::waitUntilCommandDone();
        EXPECT_EQ(user.remaining(), 0u) << "no box came up";
        return *seen;
    }
    void pressRefresh(tessary::frmTab *w) {
        QWidget *refresh = tablewindowtest::toolButtonOf(w, QStringLiteral("Refresh"));
        ASSERT_TRUE(refresh && refresh->isEnabled());
        QTest::mouseClick(refresh, Qt::LeftButton);
        QApplication::processEvents();
        tablewindowtest::MainWindowUser::settle(w);
    }
};

TEST_F(TextFolderChangesByUser, StatementsOfTheSqlWindowReachTheFilesOrAreRefused) {
    write(QStringLiteral("orders.csv"), "Id,Name\r\n1,Tea\r\n");
    write(QStringLiteral("Schema.ini"), "[orders.csv]\r\nColNameHeader=True\r\n");
    openFolder();
    ASSERT_TRUE(openTable(QStringLiteral("orders#csv")));
    struct Case {
        const char *sql;
        const char *said;    // in the box
        const char *made;    // a table shown in the tree afterwards, or nullptr
        const char *missing; // a table not shown, or nullptr
    };
    const Case cases[] = {
        {"CREATE TABLE t5 (a INTEGER, b TEXT)", "is named after its file", nullptr, "t5"},
        {"CREATE TABLE [t3.csv] (a INTEGER)", "is named after its file", nullptr, "t3.csv"},
        {"CREATE TABLE \"t4#csv\" (a INTEGER, b TEXT)", "Command executed", "t4#csv", nullptr},
        {"INSERT INTO \"t4#csv\" VALUES (1, 'kept?')", "Command executed: 1 row affected", "t4#csv",
         nullptr},
        {"CREATE VIEW v AS SELECT * FROM [orders#csv]", "A view cannot be kept", nullptr, "v"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        const QByteArray ini = read(QStringLiteral("Schema.ini"));
        const QString seen =
            runStatement(QStringLiteral("orders#csv"), QString::fromUtf8(c.sql), c.missing);
        EXPECT_TRUE(seen.contains(QLatin1String(c.said))) << seen.toStdString();
        if (c.made) {
            EXPECT_TRUE(tableNode(QString::fromUtf8(c.made)));
        }
        if (c.missing) {
            EXPECT_FALSE(tableNode(QString::fromUtf8(c.missing)));
            EXPECT_EQ(read(QStringLiteral("Schema.ini")), ini);
        }
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("Schema.ini"), QStringLiteral("orders.csv"),
                           QStringLiteral("t4.csv")}));
    EXPECT_EQ(read(QStringLiteral("t4.csv")), QByteArray("a,b\n1,kept?\n"));

    // Opened again, the folder has the table and its row.
    closeFolder();
    openFolder();
    tessary::frmTab *w = openTable(QStringLiteral("t4#csv"));
    ASSERT_TRUE(w);
    EXPECT_EQ(tablewindowtest::shownBy(w).rows,
              (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("kept?")}}));
}

// The folder moved away and another put at its path while a table of it is
// open: the row typed is not written to the other folder's file; the user
// is asked, as for a replaced database file, and Yes reads the folder there
// now and saves the row into its file. The folder moved away keeps its
// file as it was.
TEST_F(TextFolderChangesByUser, ARowTypedIntoAReplacedFolderAsksBeforeItIsSaved) {
    write(QStringLiteral("orders.csv"), "Id,Name,Qty\n1,a,1\n2,b,1\n3,c,1\n");
    openFolder();
    tessary::frmTab *w = openTable(QStringLiteral("orders#csv"));
    ASSERT_TRUE(w);
    ASSERT_EQ(tablewindowtest::shownBy(w).rows.size(), 3);
    const QString old = folder + QStringLiteral(".old");
    ASSERT_TRUE(QDir().rename(folder, old));
    ASSERT_TRUE(QDir().mkpath(folder));
    write(QStringLiteral("orders.csv"), "Id,Name,Qty\n8,y,1\n9,z,1\n");

    MessageBoxSeen asked;
    user.answerMessage(forms::vbYes, testsupport::readMessageBox(asked));
    typeNewRecord(w, {QStringLiteral("4"), QStringLiteral("d"), QStringLiteral("1")});
    press(Qt::Key_Up);
    ASSERT_EQ(user.remaining(), 0u) << "asked";
    EXPECT_TRUE(asked.text.contains(QStringLiteral("\"%1/\" was moved or replaced").arg(folder)))
        << asked.text.toStdString();
    EXPECT_EQ(testsupport::fileBytes(old + QStringLiteral("/orders.csv")),
              QByteArray("Id,Name,Qty\n1,a,1\n2,b,1\n3,c,1\n"));
    EXPECT_EQ(read(QStringLiteral("orders.csv")), QByteArray("Id,Name,Qty\n8,y,1\n9,z,1\n4,d,1\n"));
    pressRefresh(w);
    EXPECT_EQ(tablewindowtest::shownBy(w).rows,
              (QList<QStringList>{{"8", "y", "1"}, {"9", "z", "1"}, {"4", "d", "1"}}));
    QDir(old).removeRecursively();
}

// Another program empties a file of a header row while its window is open:
// after Refresh, a row typed comes after the header, in the file's CR LF,
// and the folder opened again shows the columns and the row.
TEST_F(TextFolderChangesByUser, ARowTypedIntoAFileAnotherProgramEmptiedComesAfterTheHeader) {
    write(QStringLiteral("orders.csv"), "Id,Name,Qty\r\n7,a,1\r\n8,b,2\r\n");
    write(QStringLiteral("Schema.ini"), "[orders.csv]\r\nColNameHeader=True\r\n"
                                        "Col1=Id Long\r\nCol2=Name Text Width 50\r\n"
                                        "Col3=Qty Long\r\n");
    openFolder();
    tessary::frmTab *w = openTable(QStringLiteral("orders#csv"));
    ASSERT_TRUE(w);
    write(QStringLiteral("orders.csv"), QByteArray());
    pressRefresh(w);
    EXPECT_TRUE(tablewindowtest::shownBy(w).rows.isEmpty());
    typeNewRecord(w, {QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("2")});
    press(Qt::Key_Down);
    EXPECT_EQ(read(QStringLiteral("orders.csv")), QByteArray("Id,Name,Qty\r\n1,x,2\r\n"));
    closeFolder();
    openFolder();
    w = openTable(QStringLiteral("orders#csv"));
    ASSERT_TRUE(w);
    const tablewindowtest::Shown shown = tablewindowtest::shownBy(w);
    EXPECT_EQ(shown.captions, (QStringList{"Id", "Name", "Qty"}));
    EXPECT_EQ(shown.rows, (QList<QStringList>{{"1", "x", "2"}}));
}

// Another program shortens a file while its window is open at the end of
// it: Refresh shows the records there are now, and Ctrl+End goes to the
// end of them, with no error on the way.
TEST_F(TextFolderChangesByUser, AfterAnotherProgramShortensAFileCtrlEndGoesToItsLastRecord) {
    QByteArray rows = "Id,Name\n";
    for (int i = 1; i <= 5000; ++i)
        rows += QByteArray::number(i) + ",Name " + QByteArray::number(i) + "\n";
    write(QStringLiteral("orders.csv"), rows);
    openFolder();
    tessary::frmTab *w = openTable(QStringLiteral("orders#csv"));
    ASSERT_TRUE(w);
    forms::FlexGrid *grid = tablewindowtest::gridOf(w);
    clickCell(w, 1, 1);
    // Ctrl+End goes to the last record read: pressed until that is the
    // file's last.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QTest::keyClick(grid->viewport(), Qt::Key_End, Qt::ControlModifier);
            return tablewindowtest::shownBy(w).rows.contains(
                QStringList{QStringLiteral("5000"), QStringLiteral("Name 5000")});
        },
        60000))
        << tablewindowtest::shownBy(w).rows.value(0).join(u',').toStdString();

    write(QStringLiteral("orders.csv"), "Id,Name\n1,Name 1\n2,Name 2\n3,Name 3\n");
    pressRefresh(w);
    EXPECT_EQ(tablewindowtest::shownBy(w).rows,
              (QList<QStringList>{{"1", "Name 1"}, {"2", "Name 2"}, {"3", "Name 3"}}));
    clickCell(w, 1, 1);
    QTest::keyClick(grid->viewport(), Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(user.asked().empty()) << "a box: " << user.asked().front().title.toStdString();
    // The last line, past the last record, is the one for a new record.
    EXPECT_EQ(grid->Row(), grid->Rows() - 1);
    EXPECT_EQ(grid->TextMatrix(grid->Row() - 1, grid->FixedCols()), QStringLiteral("3"));
}

// Another program appends to a large file while its window is open (a log
// still written): a row typed and saved comes after their lines, each save
// reads only what they appended since, never the file from its start, and
// the folder opened again shows their rows and the user's, each once.
TEST_F(TextFolderChangesByUser, ARowTypedAfterAnotherProgramAppendedFollowsTheirLines) {
    const ado::text::TextSession::Limits saved = ado::text::TextSession::limits();
    ado::text::TextSession::limits().readWithFolderBytes = 1000;
    ado::text::TextSession::limits().pieceBytes = 4096;
    auto lines = [](int from, int to) {
        QByteArray bytes;
        for (int i = from; i <= to; ++i)
            bytes += QByteArray::number(i) + ",Name " + QByteArray::number(i) + "\n";
        return bytes;
    };
    QByteArray bytes = "Id,Name\n" + lines(1, 3000);
    write(QStringLiteral("log.csv"), bytes);
    std::mutex mutex;
    std::vector<qint64> readFrom; // where each read of the file was when it told its progress
    ado::text::TextSession::setReadProgress([&](const QString &path, qint64 done, qint64) {
        if (path == file(QStringLiteral("log.csv"))) {
            std::lock_guard lock(mutex);
            readFrom.push_back(done);
        }
    });
    openFolder();
    tessary::frmTab *w = openTable(QStringLiteral("log#csv"));
    ASSERT_TRUE(w);
    for (int round = 0; round < 2; ++round) {
        const qint64 before = bytes.size();
        const QByteArray theirs = lines(3001 + round * 100, 3100 + round * 100);
        QFile log(file(QStringLiteral("log.csv")));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Append));
        log.write(theirs);
        log.close();
        bytes += theirs + QByteArray::number(9000 + round) + ",Mine\n";
        {
            std::lock_guard lock(mutex);
            readFrom.clear();
        }
        typeNewRecord(w, {QString::number(9000 + round), QStringLiteral("Mine")});
        press(Qt::Key_Down);
        EXPECT_EQ(read(QStringLiteral("log.csv")), bytes);
        std::lock_guard lock(mutex);
        for (const qint64 at : readFrom)
            EXPECT_GT(at, before) << "the file was read again from its start";
    }
    ado::text::TextSession::setReadProgress({});
    closeFolder();
    ado::text::TextSession::limits() = saved;
    openFolder();
    w = openTable(QStringLiteral("log#csv"));
    ASSERT_TRUE(w);
    forms::FlexGrid *grid = tablewindowtest::gridOf(w);
    clickCell(w, 1, 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QTest::keyClick(grid->viewport(), Qt::Key_End, Qt::ControlModifier);
            return tablewindowtest::shownBy(w).rows.contains(
                QStringList{QStringLiteral("9001"), QStringLiteral("Mine")});
        },
        60000));
    // The last lines: the second round of theirs, then the user's second.
    EXPECT_EQ(grid->TextMatrix(grid->Rows() - 2, grid->FixedCols()), QStringLiteral("9001"));
    EXPECT_EQ(grid->TextMatrix(grid->Rows() - 3, grid->FixedCols()), QStringLiteral("3200"));
}

// Files whose names hold a byte that is no UTF-8 text (a Latin-1 é): a
// table file of a folder is named among the files the folder skipped, with
// the byte written out, instead of missing without a word; a database
// file of such a name, given as the command line gives it, is refused with
// the reason, and no file is made in its place.
TEST_F(TextFolderChangesByUser, AFileNamedInBytesThatAreNoTextIsSaidNotMissed) {
    write(QStringLiteral("good.csv"), "Id,Name\n1,Ann\n");
    const QByteArray latin1 = QFile::encodeName(folder) + "/caf\xE9.csv";
    {
        const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "Id,Name\n2,Bea\n", 14), 14);
        ::close(fd);
    }
    MessageBoxSeen told;
    user.answerMessage(forms::vbOK, testsupport::readMessageBox(told));
    openFolder();
    EXPECT_TRUE(told.text.contains(QStringLiteral("%1/caf\\xe9.csv' was skipped").arg(folder)))
        << told.text.toStdString();
    EXPECT_TRUE(told.text.contains(QStringLiteral("Rename it"))) << told.text.toStdString();
    EXPECT_TRUE(openTable(QStringLiteral("good#csv")));
    closeFolder();

    const QByteArray database = QFile::encodeName(folder) + "/caf\xE9.sqlite";
    ASSERT_TRUE(::link(latin1.constData(), database.constData()) == 0);
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    MessageBoxSeen refused;
    user.answerMessage(forms::vbOK, testsupport::readMessageBox(refused));
    window->OpenJet(QFile::decodeName(database), 0, false);
    EXPECT_TRUE(refused.text.contains(QStringLiteral("holds bytes that are no UTF-8 text")))
        << refused.text.toStdString();
    EXPECT_TRUE(branches().isEmpty());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), before);
}

// Table > New Table in a folder on a full disk (by the writer's seam, and
// on a small disk filled to its last byte where one can be made): the box
// says the system's reason, the folder keeps its files byte for byte and no
// table shows; with room again, the same designer makes the file and its
// section beside the other table's.
class NewTableOnAFullDisk : public TextFolderChangesByUser,
                            public ::testing::WithParamInterface<bool> {};

TEST_P(NewTableOnAFullDisk, SaysTheReasonAndLeavesTheFolderAsItWas) {
    std::optional<testsupport::SmallDisk> disk;
    if (GetParam()) {
        disk.emplace(256);
        if (!disk->mounted())
            GTEST_SKIP() << disk->why().toStdString();
        folder = disk->filePath(QStringLiteral("texts"));
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    const QByteArray orders = "id,name\r\n1,Tea\r\n";
    const QByteArray ini = "[orders.csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\n"
                           "Col1=id Long\r\nCol2=name Text Width 50\r\n";
    write(QStringLiteral("orders.csv"), orders);
    write(QStringLiteral("Schema.ini"), ini);
    openFolder();
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);

    const testsupport::ShownItem connection = root().child(0);
    tree->scrollTo(connection.index());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, connection.rect().center());
    testsupport::chooseMenu(window,
                            {QStringLiteral("mnuTable"), QStringLiteral("mnuTCreateTable")});
    QApplication::processEvents();
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window);
    tessary::frmStruct *form = designertest::shownDesigner(window);
    ASSERT_TRUE(form);
    designertest::typeInto(form, 1, 1, QStringLiteral("Id"));
    designertest::pick(form, 1, 2, QStringLiteral("Long"));
    designertest::press(form, "cmdAppend");
    designertest::typeInto(form, 2, 1, QStringLiteral("Note"));
    designertest::pick(form, 2, 2, QStringLiteral("Text"));
    designertest::typeInto(form, 2, 3, QStringLiteral("40"));

    if (disk)
        disk->fill();
    else
        sys::failFileWritesAfter(0);
    MessageBoxSeen failure;
    user.answerText(QStringLiteral("made#csv"))
        .answerMessage(forms::vbOK, testsupport::readMessageBox(failure));
    designertest::press(form, "cmdCreateTable");
    sys::clearFileFaults();
    EXPECT_TRUE(failure.text.contains(QLatin1String("No space left on device")))
        << failure.text.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
    EXPECT_EQ(read(QStringLiteral("Schema.ini")), ini);
    EXPECT_EQ(read(QStringLiteral("orders.csv")), orders);
    EXPECT_FALSE(tableNode(QStringLiteral("made#csv")));
    ASSERT_TRUE(form->isVisible()) << "the designer stays with its rows";

    if (disk)
        disk->empty();
    const QPointer<tessary::frmStruct> made(form);
    user.answerText(QStringLiteral("made#csv"));
    designertest::press(form, "cmdCreateTable");
    EXPECT_TRUE(!made || !made->isVisible()) << "the designer stays after creating";
    EXPECT_TRUE(tableNode(QStringLiteral("made#csv")));
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("made.csv"))));
    const QByteArray after = read(QStringLiteral("Schema.ini"));
    EXPECT_TRUE(after.startsWith(ini)) << after.toStdString();
    EXPECT_TRUE(after.contains("[made.csv]")) << after.toStdString();
    EXPECT_EQ(read(QStringLiteral("orders.csv")), orders);
}

INSTANTIATE_TEST_SUITE_P(Disks, NewTableOnAFullDisk, ::testing::Bool(), [](const auto &info) {
    return std::string(info.param ? "SmallDisk" : "WritersSeam");
});

} // namespace
