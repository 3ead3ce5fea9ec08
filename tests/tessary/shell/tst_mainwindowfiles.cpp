// File > Open, New > File Database, Close and Refresh as the user meets
// them: through the file dialogs, on SQLite files made by the test and on
// folders of text files; and what bad files do to the program.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"
#include "tests/tessary/shell/mainwindowuser.h"

#include "tessary/designer/grd/grd.h"
#include "tessary/designer/struct/frmstruct.h"
#include "tessary/model/connection/connections.h"
#include "tessary/model/tree/nodetag.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/recordset.h"
#include "platform/forms/promptfiledialog.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/forms/treeview.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tests/support/messageboxseen.h"
#include "tests/support/shownitem.h"
#include "tests/support/tessaryfixture.h"
#include "tests/tessary/designer/designeruser.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

using testsupport::chooseMenu;
using testsupport::MessageBoxSeen;
using testsupport::readMessageBox;
using testsupport::TessaryFixture;

using testsupport::checksum;

// Replaces whatever the file held. The QFile closes when it goes out of scope, so the bytes are on
// disk when the caller goes on. A failed assertion leaves this helper but not the test that called
// it.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The names of the tables of a database file, read with the data layer.
QStringList tablesOf(const QString &file) {
    // A connection apart from the program's own shows what the file holds, not what the tree or an
    // open connection believes. Names that start with "sqlite_" are included, so a test comparing
    // with the tree has to remove them.
    const ado::ConnectionPtr connection = testsupport::openReadOnly(file);
    QStringList names;
    ado::RecordsetPtr rs = connection->Execute(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    while (!rs->EOF_()) {
        names << vb::CStr(rs->Fields()->Item(0)->Value());
        rs->MoveNext();
    }
    connection->Close();
    return names;
}

// Starts the program without a file, so a test begins with an empty tree and opens what it needs.
// Dialogs run inside the menu call that raises them, so their answers are queued on user
// beforehand, in the order the prompts will come. remaining() at 0 afterwards shows that the
// queued prompts really appeared.
class FileMenu : public ::testing::Test {
protected:
    void SetUp() override {
        window = program.start(QString());
        ASSERT_NE(window, nullptr);
        window->resize(1024, 700);
        tree = window->treeView();
        root = testsupport::ShownItem::topLevel(tree, 0);
        ASSERT_TRUE(root.isValid());
    }

    // Reads the tree anew at each call, so a result taken before an action can be compared with
    // one taken after it.
    QStringList branches() const {
        QStringList texts;
        for (int i = 0; i < root.childCount(); ++i)
            texts << root.child(i).text(0);
        return texts;
    }
    // Scrolls first, since a click at the centre of an item outside the viewport would not reach
    // it. The menu commands used after it work on the node selected here.
    void select(testsupport::ShownItem item) {
        tree->scrollTo(item.index());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, item.rect().center());
    }

    TessaryFixture program;
    forms::ScriptedAnswerer user;
    tessary::MDIForm1 *window = nullptr;
    forms::TreeView *tree = nullptr;
    testsupport::ShownItem root;
};

// File > Open on a folder of database files: the list shows each file's
// size, type and date whole, not cut to "984…KiB".
TEST_F(FileMenu, TheOpenDialogShowsItsColumnsWhole) {
    const QString folder = program.path(QStringLiteral("files"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString big = program.makeDatabase(QStringLiteral("files/a rather large shop.sqlite"));
    {
        // Only the size matters to the list, so the database file is simply stretched: 1019961 /
        // 1024 = 996.056, shown as 996.06. The block closes the file before the dialog reads the
        // folder.
        QFile grow(big);
        ASSERT_TRUE(grow.open(QIODevice::ReadWrite));
        ASSERT_TRUE(grow.resize(1019961)); // "996.06 KiB", about the widest size text
    }
    program.makeDatabase(QStringLiteral("files/small.sqlite"));
    QStringList seen;
    // This runs while the dialog is open, inside the chooseMenu() call below. An ASSERT in it
    // leaves only the lambda, so the sizes are collected in seen and checked again once the menu
    // call has returned.
    user.act(forms::PromptKind::OpenFile, [&](forms::Prompt &prompt) {
        auto *dialog = qobject_cast<forms::PromptFileDialog *>(prompt.dialog);
        ASSERT_NE(dialog, nullptr);
        auto *details = dialog->findChild<QToolButton *>(QStringLiteral("detailModeButton"));
        ASSERT_NE(details, nullptr);
        // Size, type and date are columns of the detail view, so the dialog is switched to it
        // before the list is looked up and measured.
        QTest::mouseClick(details, Qt::LeftButton);
        dialog->setDirectory(folder);
        auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_TRUE(list && list->isVisible());
        QAbstractItemModel *model = list->model();
        const int margin =
            list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        // The cells of size, type and date whose text does not fit.
        const auto cut = [&] {
            // Collects the texts that are wider than their cell, counting the margin on both sides
            // as the style draws it. Column 0, the file name, is left out: a long name may be
            // shortened, the other three may not.
            QStringList texts;
            const QModelIndex in = list->rootIndex();
            for (int row = 0; row < model->rowCount(in); ++row)
                for (int column = 1; column <= 3; ++column) {
                    const QModelIndex cell = model->index(row, column, in);
                    const QString text = cell.data().toString();
                    if (list->visualRect(cell).width() <
                        list->fontMetrics().horizontalAdvance(text) + 2 * margin)
                        texts << text;
                }
            return texts;
        };
        // The folder is read in the background; its list settles once read.
        const bool settled = QTest::qWaitFor([&] {
            const QModelIndex in = list->rootIndex();
            return model->rowCount(in) == 2 &&
                   !model->index(0, 1, in).data().toString().isEmpty() && cut().isEmpty();
        });
        // A timeout does not end the handler here, so the checks that follow can still name the
        // cells that stayed cut.
        EXPECT_TRUE(settled);
        ASSERT_EQ(model->rowCount(list->rootIndex()), 2);
        EXPECT_EQ(cut(), QStringList());
        for (int row = 0; row < 2; ++row)
            seen << model->index(row, 1, list->rootIndex()).data().toString();
        EXPECT_TRUE(dialog->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/open-dialog.png")));
        // The menu call returns only after the dialog has closed. Rejecting it also means that no
        // file is opened, which the empty branch list at the end confirms.
        dialog->reject();
    });
    chooseMenu(window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFOpen")});
    EXPECT_EQ(user.remaining(), 0u);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen.filter(QStringLiteral(" KiB")).size() == 2) << seen.join(u'|').toStdString();
    EXPECT_TRUE(branches().isEmpty());
}

TEST_F(FileMenu, FileOpenTakesTheTypedPathAndTheReadOnlyBox) {
    const QString file = program.makeDatabase();
    const QByteArray before = checksum(file);
    QStringList filters;
    user.act(forms::PromptKind::OpenFile, [&](forms::Prompt &prompt) {
        auto *dialog = qobject_cast<forms::PromptFileDialog *>(prompt.dialog);
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        // Aims at the tick box at the left end of the widget. The default position is the widget's
        // centre, which can lie beyond the label and hit nothing.
        QTest::mouseClick(dialog->readOnlyBox(), Qt::LeftButton, {}, QPoint(6, 6));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // The user has gone to the file's folder and types its name.
        dialog->setDirectory(QFileInfo(file).absolutePath());
        // Changing the folder can leave text in the name box, and the typed name would be added to
        // it.
        name->clear();
        QTest::mouseClick(name, Qt::LeftButton);
        ASSERT_TRUE(name->hasFocus());
        QTest::keyClicks(name, QFileInfo(file).fileName());
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        ASSERT_NE(buttons, nullptr);
        QPushButton *open = buttons->button(QDialogButtonBox::Open);
        ASSERT_NE(open, nullptr);
        ASSERT_TRUE(open->isEnabled());
        // The name's completions, listed below the box, go away with the
        // Escape key before the click.
        if (QWidget *completions = QApplication::activePopupWidget())
            QTest::keyClick(completions, Qt::Key_Escape);
        // An open popup would take the next mouse click for itself, and the Open button would
        // never see it.
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
        QTest::mouseClick(open, Qt::LeftButton);
    });
    chooseMenu(window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFOpen")});
    EXPECT_EQ(user.remaining(), 0u);
    ASSERT_GE(filters.size(), 3);
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("Database files")));
    EXPECT_EQ(filters[1], QStringLiteral("Connection (*.conn)"));
    EXPECT_EQ(branches(),
              QStringList{QStringLiteral("SQLite  ") + file + QStringLiteral(" - ReadOnly")});
    // The new branch is selected and its first level read; the status text
    // of the opening is gone.
    testsupport::ShownItem selected = testsupport::ShownItem::current(tree);
    // The opening may leave the selection on the branch itself or on something below it. Climbing
    // stops at the ancestor directly under the root; a selection outside the branches ends as an
    // invalid item and fails the comparison.
    while (selected && !(selected.parent() == root))
        selected = selected.parent();
    EXPECT_EQ(selected, root.child(0));
    EXPECT_GT(root.child(0).childCount(), 0);
    EXPECT_TRUE(window->StatusBar1()->currentMessage().isEmpty());
    EXPECT_EQ(checksum(file), before);
}

TEST_F(FileMenu, TheSameFileReadOnlyTwiceGivesTwoBranchesAndWritesNothing) {
    const QString file = program.makeDatabase();
    const QByteArray before = checksum(file);
    // Two answers for two ways in: the menu command takes the first and the toolbar button the
    // second. The last argument ticks the dialog's read-only box.
    user.answerFile(file, 0, true).answerFile(file, 0, true);
    chooseMenu(window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFOpen")});
    QTest::mouseClick(testsupport::toolButton(window, QStringLiteral("FOpen")), Qt::LeftButton);
    const QString title = QStringLiteral("SQLite  ") + file + QStringLiteral(" - ReadOnly");
    EXPECT_EQ(branches(), (QStringList{title, title}));
    // Expanding both branches makes each connection read the catalog, so the checksum at the end
    // covers reading as well as opening.
    for (int i = 0; i < 2; ++i) {
        select(root.child(i));
        QTest::keyClick(tree, Qt::Key_Right);
    }
    // Opened connections are numbered from 1, so two of them make a size of 3 with slot 0 counted.
    // Mode 1 is ADO's adModeRead.
    EXPECT_EQ(tessary::gConnections().size(), 3u);
    EXPECT_EQ(tessary::gConnections()[1]->Mode(), 1);
    EXPECT_EQ(checksum(file), before);
}

TEST_F(FileMenu, CancellingTheDialogsOpensNothing) {
    // One cancel for each of the two dialogs below. If either did not appear, its answer would be
    // left over and remaining() would not be 0.
    user.cancel().cancel();
    chooseMenu(window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFOpen")});
    chooseMenu(window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFNew"),
                        QStringLiteral("mnuFNFileDatabase")});
    EXPECT_EQ(user.remaining(), 0u);
    EXPECT_TRUE(branches().isEmpty());
}

TEST_F(FileMenu, NewFileDatabaseMakesAnEmptyDatabase) {
    // Taken as a setting, ";Mode=Read" would cut the name short and make the connection read-only.
    // The CREATE TABLE further down goes through the program's own connection and would fail in
    // that case.
    const QString file = program.path(QStringLiteral("new db;Mode=Read.sqlite"));
    QString title;
    user.answerFile(file, 0, false, [&](const forms::Prompt &p) { title = p.title; });
    chooseMenu(window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFNew"),
                        QStringLiteral("mnuFNFileDatabase")});
    EXPECT_EQ(title, QStringLiteral("Create new database file"));
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(tablesOf(file).isEmpty());
    EXPECT_EQ(branches(), QStringList{QStringLiteral("SQLite  ") + file});
    // The name's ";Mode=Read" is part of the name: the database takes tables.
    tessary::gConnections()[1]->Execute(QStringLiteral("CREATE TABLE T (Id INTEGER)"));
    EXPECT_EQ(tablesOf(file), QStringList{QStringLiteral("T")});
}

TEST_F(FileMenu, NewFileDatabaseOverAFileReplacesItOnlyWhenTheNewOneIsMade) {
    const QString file = program.makeDatabase(QStringLiteral("old.sqlite"));
    user.answerFile(file).answerMessage(forms::vbYes); // "... already exists. Replace it?"
    chooseMenu(window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFNew"),
                        QStringLiteral("mnuFNFileDatabase")});
    // The sample tables being gone shows that the old file was replaced and not merely opened.
    EXPECT_TRUE(tablesOf(file).isEmpty());
    EXPECT_EQ(branches(), QStringList{QStringLiteral("SQLite  ") + file});
    // Nothing is left beside it.
    EXPECT_EQ(QDir(program.path(QString())).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("old.sqlite")});

    // A folder of that name cannot be replaced: it stays, with what it
    // holds, and the user is told.
    const QString folder = program.path(QStringLiteral("keep.sqlite"));
    // mkpath() creates keep.sqlite and the folder inside it in one go. The inner folder lets the
    // test see that the contents survived too, not just the name.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inside")));
    MessageBoxSeen seen;
    user.answerMessage(forms::vbOK, readMessageBox(seen));
    // The dialog refuses a folder as a file; the program is asked directly.
    window->OpenJet(folder, 0, true);
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/inside")).isDir());
    EXPECT_EQ(seen.title, QStringLiteral("Could not open ") + folder);
    // The one branch is old.sqlite from the first half; the refused folder has added none.
    EXPECT_EQ(branches().size(), 1);
}

// A file that a connection of the tree reads is never replaced under it:
// New File Database on it, by its own name or by a link to it, is refused
// and leaves the file, its rows and the branch as they were. Closed, the
// connection no longer holds it and the file is replaced.
TEST_F(FileMenu, NewFileDatabaseRefusesAFileThatAnOpenConnectionReads) {
    const QString file = program.makeDatabase(QStringLiteral("open.sqlite"));
    const QString link = program.path(QStringLiteral("link.sqlite"));
    // The link has a different path but leads to the same file, so comparing names alone would not
    // notice that the file is open.
    ASSERT_TRUE(QFile::link(file, link));
    user.answerFile(file);
    chooseMenu(window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFOpen")});
    ASSERT_EQ(branches().size(), 1);
    const QString branch = branches().first();
    const QByteArray before = checksum(file);
    const QString rowsQuery = QStringLiteral("SELECT CategoryId, Name FROM Category");
    // Takes the connection as an argument so that the same query can run on the program's own
    // connection and on a fresh one. Only together do they show that the branch and the file still
    // agree.
    auto rowsOf = [&](const ado::ConnectionPtr &connection) {
        QStringList rows;
        for (ado::RecordsetPtr rs = connection->Execute(rowsQuery); !rs->EOF_(); rs->MoveNext())
            rows << vb::CStr(rs->Fields()->Item(0)->Value()) + u'|' +
                        vb::CStr(rs->Fields()->Item(1)->Value());
        return rows;
    };
    const QStringList rowsBefore = rowsOf(testsupport::openReadOnly(file));
    // Without rows the comparisons in the loop would hold for an emptied file as well.
    ASSERT_FALSE(rowsBefore.isEmpty());

    for (const QString &name : {file, link}) {
        SCOPED_TRACE(name.toStdString());
        MessageBoxSeen seen;
        // The order matters: the file dialog, its question about replacing, then the program's own
        // refusal. Saying Yes to the question must not be enough to replace an open file.
        user.answerFile(name)
            .answerMessage(forms::vbYes) // "... already exists. Replace it?"
            .answerMessage(forms::vbOK, readMessageBox(seen));
        chooseMenu(window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFNew"),
                            QStringLiteral("mnuFNFileDatabase")});
        // The first place takes the name as the user gave it, the second the title of the branch
        // that holds the file. For link.sqlite the message therefore names the link first and then
        // the branch of open.sqlite.
        EXPECT_EQ(seen.text, QStringLiteral("\"%1\" is open in the tree as \"%2\". Close that "
                                            "connection before you replace the file with a new "
                                            "database.")
                                 .arg(name, branch));
        EXPECT_EQ(seen.title, QStringLiteral("Create new database file"));
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
        EXPECT_EQ(checksum(file), before) << "the open file was written";
        EXPECT_EQ(branches(), QStringList{branch});
        // The branch and the file agree: the connection reads the file's rows.
        EXPECT_EQ(rowsOf(tessary::gConnections()[1]), rowsBefore);
        EXPECT_EQ(rowsOf(testsupport::openReadOnly(file)), rowsBefore);
    }
    // Hidden files are listed too, so a temporary file left by a refused attempt would show. Only
    // the link and the database may be there.
    EXPECT_EQ(QDir(program.path(QString())).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("link.sqlite"), QStringLiteral("open.sqlite")}));

    select(root.child(0));
    chooseMenu(window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFClose")});
    ASSERT_TRUE(branches().isEmpty());
    // Two answers are enough now: with the connection closed, no refusal follows the question
    // about replacing.
    user.answerFile(file).answerMessage(forms::vbYes);
    chooseMenu(window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFNew"),
                        QStringLiteral("mnuFNFileDatabase")});
    EXPECT_TRUE(tablesOf(file).isEmpty());
    EXPECT_EQ(branches(), QStringList{QStringLiteral("SQLite  ") + file});
    EXPECT_EQ(user.remaining(), 0u);
}

TEST_F(FileMenu, CloseRemovesTheBranchAndTellsTheRecentList) {
    const QString a = program.makeDatabase(QStringLiteral("a.sqlite"));
    const QString b = program.makeDatabase(QStringLiteral("b.sqlite"));
    // The second argument asks for read-only with 1. It comes back as the digit after the bar in
    // the recent list, which is why a is expected as "|1".
    window->OpenJet(a, 1);
    window->OpenJet(b, 0);
    ASSERT_EQ(branches().size(), 2);
    // The recent files the File menu shows, each with its tag (the
    // read-only digit and the file type).
    auto recentShown = [&] {
        QStringList shown;
        // The menu items are numbered from 0 and the loop ends at the first number without an
        // item. A hidden item is skipped but does not end the loop, so unused places in the menu
        // do no harm.
        for (int n = 0;; ++n) {
            const QAction *item = window->menuItem(QStringLiteral("mnuFRecent(%1)").arg(n));
            if (!item)
                break;
            // section(' ', 1) drops what stands before the first space and keeps the rest,
            // including spaces inside the path. The tag is added after a bar.
            if (item->isVisible())
                shown << item->text().section(u' ', 1) + u'|' + item->data().toString();
        }
        return shown;
    };
    select(root.child(0));
    chooseMenu(window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFClose")});
    EXPECT_EQ(branches(), QStringList{QStringLiteral("SQLite  ") + b});
    // Only the closed file is listed; b is still open at this point and has not reached the list.
    EXPECT_EQ(recentShown(), QStringList{a + QStringLiteral("|1")});
    // The slot is emptied and not removed, so the second connection keeps its number. The key Z2
    // used next still means b.
    EXPECT_EQ(tessary::gConnections()[1], nullptr);

    // Changed connection parameters: Cancel keeps the branch, No closes it.
    tessary::Global::SetNodeTag(window->treeView()->Nodes().Item(vb::Variant(QStringLiteral("Z2"))),
                                tessary::tsChanged, true);
    // After the first close, b has moved up to be the root's first child, so the same expression
    // now selects the other file.
    select(root.child(0));
    MessageBoxSeen seen;
    user.answerMessage(forms::vbCancel, readMessageBox(seen));
    chooseMenu(window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFClose")});
    EXPECT_EQ(seen.title, QStringLiteral("Close connection - SQLite  ") + b);
    EXPECT_EQ(seen.text,
              QStringLiteral("Do you want to save the changes of the connection parameters?"));
    EXPECT_EQ(seen.buttons,
              (QStringList{QStringLiteral("Cancel"), QStringLiteral("No"), QStringLiteral("Yes")}));
    EXPECT_EQ(branches().size(), 1);
    user.answerMessage(forms::vbNo);
    chooseMenu(window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFClose")});
    EXPECT_TRUE(branches().isEmpty());
    // Closing with No gives up the changed parameters but still puts b on the recent list, next to
    // a.
    EXPECT_EQ(recentShown().size(), 2);
}

TEST_F(FileMenu, RefreshOpensAClosedConnectionAndReadsTheBranchAgain) {
    const QString file = program.makeDatabase();
    window->OpenJet(file, 0);
    select(root.child(0));
    QTest::keyClick(tree, Qt::Key_Right);
    {
        // A second connection changes the schema without the program's knowledge, so the branch in
        // the tree is out of date until it is refreshed. The block closes it before the refresh
        // reads the file.
        auto other = std::make_shared<ado::Connection>();
        ado::ConnectionString text;
        text.set(QStringLiteral("Provider"), QStringLiteral("SQLite"));
        text.set(QStringLiteral("Data Source"), file);
        other->Open(text.toString());
        other->Execute(QStringLiteral("CREATE TABLE Added (Id INTEGER)"));
        other->Close();
    }
    // Closes only the data connection: the branch stays in the tree. This is the state that
    // Refresh has to recover from, by opening the connection before it reads.
    tessary::gConnections()[1]->Close();
    select(root.child(0));
    chooseMenu(window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFRefresh")});
    EXPECT_EQ(tessary::gConnections()[1]->State(), ado::adStateOpen);
    QStringList all;
    // Held in a std::function because a lambda has no name by which to call itself. Walking the
    // whole branch means the test does not depend on the depth at which the new table appears.
    std::function<void(testsupport::ShownItem)> walk = [&](testsupport::ShownItem item) {
        all << item.text(0);
        for (int i = 0; i < item.childCount(); ++i)
            walk(item.child(i));
    };
    walk(root.child(0));
    EXPECT_TRUE(all.contains(QStringLiteral("Added"))) << all.join(u',').toStdString();
}

// The folders the user had opened are open again after File > Refresh, and
// show what the database holds now; the others stay closed.
TEST_F(FileMenu, RefreshKeepsTheFoldersTheUserHadOpened) {
    const QString file = program.makeDatabase();
    window->OpenJet(file, 0);
    testsupport::ShownItem connection = root.child(0);
    select(connection);
    QTest::keyClick(tree, Qt::Key_Right);
    // Captures connection by reference. Once connection is set again after the refresh, the same
    // helper looks through the new branch and not the old one.
    auto folder = [&](const QString &text) {
        for (int i = 0; i < connection.childCount(); ++i)
            if (connection.child(i).text(0) == text)
                return connection.child(i);
        return testsupport::ShownItem();
    };
    ASSERT_TRUE(folder(QStringLiteral("Tables")).isValid());
    ASSERT_TRUE(folder(QStringLiteral("Views")).isValid());
    // Only Tables is opened by the user; Views is left closed on purpose, so the test can tell
    // keeping the open folders from opening them all.
    select(folder(QStringLiteral("Tables")));
    QTest::keyClick(tree, Qt::Key_Right);
    ASSERT_TRUE(folder(QStringLiteral("Tables")).isExpanded());
    {
        auto other = std::make_shared<ado::Connection>();
        other->Open(QStringLiteral("Provider=SQLite;Data Source=") + file);
        other->Execute(QStringLiteral("CREATE TABLE Added (Id INTEGER)"));
        other->Close();
    }
    select(connection);
    chooseMenu(window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFRefresh")});

    // The branch is read again during the refresh, so its item is taken anew and not reused from
    // before.
    connection = root.child(0);
    EXPECT_TRUE(connection.isExpanded());
    const testsupport::ShownItem tables = folder(QStringLiteral("Tables"));
    ASSERT_TRUE(tables.isValid());
    EXPECT_TRUE(tables.isExpanded());
    EXPECT_FALSE(folder(QStringLiteral("Views")).isExpanded());
    QStringList names;
    for (int i = 0; i < tables.childCount(); ++i)
        names << tables.child(i).text(0);
    QStringList expected = tablesOf(file);
    // The tree does not list SQLite's internal tables, while tablesOf() returns them. Added stays
    // in the list, so an outdated folder would fail the comparison.
    expected.removeIf([](const QString &n) { return n.startsWith(QLatin1String("sqlite_")); });
    // Both lists are sorted the same way because only their contents are tested here, not the
    // order in the tree.
    names.sort(Qt::CaseInsensitive);
    expected.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(testsupport::ShownItem::current(tree), connection) << "the selection stays";
    EXPECT_TRUE(
        tree->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/refresh-keeps-folders.png")));
}

TEST_F(FileMenu, ATextFileOpensItsFolderOnceAndSelectsItsTable) {
    const QString folder = program.path(QStringLiteral("texts"));
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFile(folder + QStringLiteral("/people.csv"), "Id,Name\n1,Ann\n2,Bob\n");
    writeFile(folder + QStringLiteral("/pets.csv"), "Id,Kind\n1,Cat\n");
    const QByteArray before = checksum(folder + QStringLiteral("/people.csv"));
    user.answerFile(folder + QStringLiteral("/people.csv"), 0, true);
    chooseMenu(window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFOpen")});
    // The branch stands for the folder, not the file: its title ends with the folder's slash and
    // the read-only mark. This is why pets.csv can share it later.
    const QString title = QStringLiteral("SQLite Text ") + folder + QStringLiteral("/ - ReadOnly");
    ASSERT_EQ(branches(), QStringList{title});
    ASSERT_TRUE(testsupport::ShownItem::current(tree).isValid());
    EXPECT_TRUE(testsupport::ShownItem::current(tree).text(0).startsWith(QStringLiteral("people")));
    // The user opens the next file once the first one's window has read its
    // records: a second open while that work holds the connection is
    // refused as busy.
    for (const ado::ConnectionPtr &c : tessary::gConnections())
        EXPECT_TRUE(tablewindowtest::untilConnectionFree(c));

    // The other file of the folder, read-only too: the same branch.
    EXPECT_EQ(window->OpenJet(folder + QStringLiteral("/pets.csv"), 1), 0);
    EXPECT_EQ(branches(), QStringList{title});
    EXPECT_TRUE(testsupport::ShownItem::current(tree).text(0).startsWith(QStringLiteral("pets")));
    // Writable, it is another connection.
    window->OpenJet(folder + QStringLiteral("/pets.csv"), 0);
    // The mode is part of what makes a connection the same: the folder opened for writing gets a
    // branch of its own beside the read-only one.
    EXPECT_EQ(branches().size(), 2);
    EXPECT_EQ(checksum(folder + QStringLiteral("/people.csv")), before);
}

// A file of an open text-file folder that is not there yet: File > Open
// opens the table designer for it (not the table whose name begins like it),
// at the folder's connection; the table made from it is that file, and the
// folder's other file is left as it was.
TEST_F(FileMenu, ANewFileOfAnOpenTextFolderOpensTheDesignerForIt) {
    const QString folder = program.path(QStringLiteral("texts"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString people = folder + QStringLiteral("/people.csv");
    writeFile(people, "Id,Name\n1,Ann\n2,Bob\n");
    const QByteArray before = checksum(people);
    user.answerFile(people);
    chooseMenu(window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFOpen")});
    ASSERT_EQ(branches().size(), 1);
    // Opening people.csv can leave its table window open. With the windows closed, the designer
    // found below can only come from the next File > Open.
    for (QMdiSubWindow *w : window->mdiArea()->subWindowList())
        w->close();

    // "peo" is the beginning of "people", so a search by prefix would pick the existing table
    // instead of reporting that the file is not there.
    const QString fresh = folder + QStringLiteral("/peo.csv");
    testsupport::MessageBoxSeen createAsked;
    user.answerFile(fresh).answerMessage(forms::vbYes, readMessageBox(createAsked));
    chooseMenu(window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFOpen")});
    EXPECT_EQ(user.remaining(), 0u);
    EXPECT_TRUE(createAsked.text.contains(QStringLiteral("Do you want to create it?")));
    EXPECT_EQ(branches().size(), 1) << "the folder's connection serves the new file";
    tessary::frmStruct *designer = designertest::shownDesigner(window->mdiArea());
    ASSERT_NE(designer, nullptr) << "no designer opened";
    ASSERT_TRUE(designer->isVisible());
    EXPECT_EQ(designer->windowTitle(), QStringLiteral("Table Structure"));
    // Answering Yes only opens the designer. The file comes into being when the table is created,
    // so a user who gives up at this point leaves nothing behind.
    EXPECT_FALSE(QFileInfo::exists(fresh));

    tessary::grd &grid = *designer->grd1();
    // In the first row, column 1 takes the column's name and column 2 its type. The click opens
    // the cell's editor, which then has the focus and receives the typed keys.
    testsupport::clickGridCell(designer, grid, 1, 1);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Code"));
    testsupport::clickGridCell(designer, grid, 1, 2);
    testsupport::chooseFromList(testsupport::visibleList(grid.txtEdi()), QStringLiteral("Text"));
    window->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/newtextfile-designer.png"));
    QString proposed;
    // The table is named after the file with "#" in place of the dot: peo.csv becomes peo#csv. The
    // callback records the name the prompt offers, since the typed answer alone would hide a wrong
    // proposal.
    user.answerText(QStringLiteral("peo#csv"),
                    [&](const forms::Prompt &p) { proposed = p.defaultText; });
    auto *create = designer->findChild<QPushButton *>(QStringLiteral("cmdCreateTable"));
    ASSERT_NE(create, nullptr);
    QTest::mouseClick(create, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(user.remaining(), 0u);
    EXPECT_EQ(proposed, QStringLiteral("peo#csv"));
    ASSERT_TRUE(QFileInfo::exists(fresh)) << "the table made is the file asked for";
    QFile made(fresh);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    EXPECT_TRUE(made.readAll().startsWith("Code")) << "its heading names the column";
    EXPECT_EQ(checksum(people), before);
    EXPECT_EQ(branches().size(), 1);
}

// A text file's table takes new rows from its window: the toolbar's New
// starts a record, the values typed are appended to the file as a line, and
// the rows already there cannot be changed in place. Closed and opened
// again, the window shows the file's rows, the new one last.
TEST_F(FileMenu, ATextFilesTableTakesNewRowsFromItsWindow) {
    const QString folder = program.path(QStringLiteral("texts"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString people = folder + QStringLiteral("/people.csv");
    writeFile(people, "Id,Name\n1,Ann\n2,Bob\n");
    user.answerFile(people, 0, false);
    chooseMenu(window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFOpen")});
    auto *w = qobject_cast<tessary::frmTab *>(tessary::FindTabForm(tree->SelectedItem()));
    ASSERT_TRUE(w);
    // The window reads its records after it opens, so the test waits for that before it looks at
    // the grid or types into it.
    tablewindowtest::MainWindowUser::settle(w);
    forms::FlexGrid *grid = tablewindowtest::gridOf(w);
    ASSERT_TRUE(grid);
    // Events are processed after each click so that the cell's editor is open and focused before
    // the first key is sent.
    auto click = [&](int row, int col) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellRect(row, col).center());
        QApplication::processEvents();
    };
    // Keys go where the focus is: the grid's, when no editor has it.
    auto focused = [&]() -> QWidget * {
        QWidget *focus = QApplication::focusWidget();
        return focus ? focus : grid->viewport();
    };
    auto type = [&](const QString &text) {
        QTest::keyClicks(focused(), text);
        QApplication::processEvents();
    };
    auto key = [&](Qt::Key k) {
        QTest::keyClick(focused(), k);
        QApplication::processEvents();
    };

    // A row already in the file stays as it is, and the window says why.
    testsupport::MessageBoxSeen told;
    user.answerMessage(forms::vbOK, testsupport::readMessageBox(told));
    // Grid row 1 is the first record, shown as entry 0 by shownBy(), and column 2 is Name. The
    // typing would turn Ann into Zed.
    click(1, 2);
    type(QStringLiteral("Zed"));
    // Moving down leaves the record, and that is when the change would be saved. The refusal
    // therefore appears here and not while typing.
    key(Qt::Key_Down);
    EXPECT_EQ(told.text, QStringLiteral("The records of this table cannot be changed; new records "
                                        "can be added at its end."));
    // The message box has taken the activation away. Without it back, the keys typed later might
    // not reach the window's editor.
    w->activateWindow();
    (void)QTest::qWaitForWindowActive(w->window());
    // The rejected Zed must not stay on screen either. value(0) gives an empty list when there are
    // no rows, so the test fails with a message and does not crash.
    EXPECT_EQ(tablewindowtest::shownBy(w).rows.value(0),
              (QStringList{QStringLiteral("1"), QStringLiteral("Ann")}));

    QWidget *add = tablewindowtest::toolButtonOf(w, QStringLiteral("New"));
    ASSERT_TRUE(add);
    ASSERT_TRUE(add->isEnabled()) << "the New button is offered";
    QTest::mouseClick(add, Qt::LeftButton);
    QApplication::processEvents();
    // New has moved the current row to the fresh record, so its number is asked from the grid and
    // not assumed. Tab then goes from Id to Name.
    click(grid->Row(), 1);
    type(QStringLiteral("3"));
    key(Qt::Key_Tab);
    type(QStringLiteral("Cyd"));
    EXPECT_TRUE(w->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/text-file-new-row.png")));
    key(Qt::Key_Up); // leaving the record saves it
    // The user reads the file once the window no longer says it saves.
    ASSERT_TRUE(testsupport::untilTablesSaved());
    QFile file(people);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compares the whole file byte by byte: the old lines are untouched and the new record is one
    // more line, with its own line end.
    EXPECT_EQ(file.readAll(), QByteArray("Id,Name\n1,Ann\n2,Bob\n3,Cyd\n"));
    file.close();

    // Closing the connection first makes the second window read its rows from the file, not from
    // records still held in memory.
    select(root.child(0));
    chooseMenu(window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFClose")});
    ASSERT_TRUE(branches().isEmpty());
    window->OpenJet(people, 0);
    w = qobject_cast<tessary::frmTab *>(tessary::FindTabForm(tree->SelectedItem()));
    ASSERT_TRUE(w);
    tablewindowtest::MainWindowUser::settle(w);
    EXPECT_EQ(tablewindowtest::shownBy(w).rows,
              (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("Ann")},
                                  {QStringLiteral("2"), QStringLiteral("Bob")},
                                  {QStringLiteral("3"), QStringLiteral("Cyd")}}));
}

TEST_F(FileMenu, AFileOfNoKnownTypeIsNamedAsSuch) {
    const QString file = program.path(QStringLiteral("notes.xyz"));
    writeFile(file, "hello");
    MessageBoxSeen seen;
    // The type is asked in the dialog; its first entry asks for it.
    QStringList filters;
    // OpenJet() cannot tell the type from ".xyz" and raises the file dialog to ask for it. The
    // filters are read in the callback because the dialog is open only then. The answer gives the
    // same file without a known type, so the error message follows.
    user.answerFile(file, 0, false,
                    [&](const forms::Prompt &p) {
                        filters = qobject_cast<QFileDialog *>(p.dialog)->nameFilters();
                    })
        .answerMessage(forms::vbOK, readMessageBox(seen));
    window->OpenJet(file, 0);
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("<<Please select DB type>>")));
    EXPECT_EQ(seen.text, QStringLiteral("File \"%1\" has an unknown file type.").arg(file));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_TRUE(branches().isEmpty());
}

// Bad files: each is named in a clear message, nothing is added, nothing is
// written, and the program goes on working with what it had open.
struct BadFile {
    // Labels the case in the test's output.
    const char *name;
    // Prepares the bad file and returns its path. A case that needs a second process puts it into
    // the holder, which the loop keeps alive until its checks are done. An empty path means the
    // case cannot be set up here and is skipped.
    std::function<QString(TessaryFixture &, std::unique_ptr<QProcess> &)> make; // the path to open
    const char *message; // a part of what the user reads
};

TEST_F(FileMenu, BadFilesAreReportedAndLeaveTheProgramWorking) {
    const QString good = program.makeDatabase(QStringLiteral("good.sqlite"));
    window->OpenJet(good, 0);
    ASSERT_EQ(branches().size(), 1);
    const BadFile cases[] = {
        {"not a database",
         [](TessaryFixture &p, std::unique_ptr<QProcess> &) {
             const QString f = p.path(QStringLiteral("letter.sqlite"));
             QFile file(f);
             file.open(QIODevice::WriteOnly);
             // A SQLite database starts with a fixed header text. A block of 4096 x's has none, so
             // the file is refused despite its ".sqlite" ending.
             file.write(QByteArray(4096, 'x'));
             return f;
         },
         "file is not a database"},
        {"locked by another process",
         [](TessaryFixture &p, std::unique_ptr<QProcess> &holder) {
             const QString f = p.makeDatabase(QStringLiteral("locked.sqlite"));
             // The lock has to be held by another process, and the sqlite3 shell serves for that.
             // Where it is not installed, the empty path makes the loop pass over this case.
             if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
                 return QString();
             holder = std::make_unique<QProcess>();
             holder->start(QStringLiteral("sqlite3"), {f});
             holder->waitForStarted();
             // BEGIN EXCLUSIVE takes the lock and no COMMIT follows, so it stays while the shell
             // waits for more input. The last statement exists for its output, which tells that
             // the ones before it have run.
             holder->write("BEGIN EXCLUSIVE;\nINSERT INTO Category (Name) VALUES ('x');\n"
                           "SELECT 'held';\n");
             // Waits for "held" to arrive. Going on earlier could open the file before the lock is
             // taken, and the case would fail by chance.
             holder->waitForReadyRead(10000);
             return f;
         },
         "database is locked"},
        {"unreadable file",
         [](TessaryFixture &p, std::unique_ptr<QProcess> &) {
             const QString f = p.makeDatabase(QStringLiteral("secret.sqlite"));
             ::chmod(QFile::encodeName(f).constData(), 0);
             return f;
         },
         "not readable"},
        {"text folder without permission",
         [](TessaryFixture &p, std::unique_ptr<QProcess> &) {
             // The permission is taken from the folder and not from the file. The file is written
             // and closed first, because afterwards nothing could be created in the folder.
             const QString folder = p.path(QStringLiteral("closed"));
             QDir().mkpath(folder);
             QFile file(folder + QStringLiteral("/a.csv"));
             file.open(QIODevice::WriteOnly);
             file.write("Id\n1\n");
             file.close();
             ::chmod(QFile::encodeName(folder).constData(), 0);
             return folder + QStringLiteral("/a.csv");
         },
         "cannot be read"},
    };
    for (const BadFile &bad : cases) {
        SCOPED_TRACE(bad.name);
        std::unique_ptr<QProcess> holder;
        const QString path = bad.make(program, holder);
        if (path.isEmpty())
            continue; // no second engine process here
        const QByteArray before = checksum(path);
        MessageBoxSeen seen;
        // The answer is queued anew for each case. A bad file that opened without a message would
        // leave it over, and remaining() at the end would not be 0.
        user.answerMessage(forms::vbOK, readMessageBox(seen));
        EXPECT_EQ(window->OpenJet(path, 0), 0);
        EXPECT_TRUE(seen.text.contains(QLatin1String(bad.message))) << seen.text.toStdString();
        EXPECT_TRUE(seen.title.startsWith(QStringLiteral("Could not open ")));
        EXPECT_EQ(seen.icon, QMessageBox::Critical) << "an error says so";
        EXPECT_EQ(branches().size(), 1);
        EXPECT_EQ(checksum(path), before);
        // The status text of an opening must go away after a failure too, or the window would seem
        // to be still at work.
        EXPECT_TRUE(window->StatusBar1()->currentMessage().isEmpty());
        if (holder) {
            // The lock is held until the checksum has been compared. Ending the shell without a
            // COMMIT discards its insert, and the wait makes sure that the process is gone before
            // its QProcess is destroyed.
            holder->kill();
            holder->waitForFinished();
        }
    }
    // The file that was open still reads.
    select(root.child(0));
    QTest::keyClick(tree, Qt::Key_Right);
    EXPECT_GT(root.child(0).childCount(), 0);
    EXPECT_EQ(tablesOf(good).size(), 3);
    EXPECT_EQ(user.remaining(), 0u);
}

TEST_F(FileMenu, AReadOnlyFileOpensWithoutBeingWritten) {
    const QString file = program.makeDatabase(QStringLiteral("fixed.sqlite"));
    ::chmod(QFile::encodeName(file).constData(), 0444);
    const QByteArray before = checksum(file);
    // Opened without asking for read-only, so the refusal of the DELETE below comes from the
    // file's permissions and not from the connection's mode.
    window->OpenJet(file, 0);
    ASSERT_EQ(branches().size(), 1);
    select(root.child(0));
    QTest::keyClick(tree, Qt::Key_Right);
    // A change is refused by the database, not written.
    EXPECT_FALSE(vb::resumeNext(
        [] { tessary::gConnections()[1]->Execute(QStringLiteral("DELETE FROM Category")); }));
    // resumeNext() returns false for the failed DELETE and leaves the error recorded; it is
    // cleared so that it does not carry over into later code.
    vb::Err().Clear();
    EXPECT_EQ(checksum(file), before);
    // SQLite creates the "-journal" file when it starts to write in its default journal mode. Its
    // absence shows that the DELETE was refused before that.
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("-journal")));
}

} // namespace
