// Closing what holds an edited record, as the user does it: the table
// window's close box, Table > Close, File > Close of its connection and
// File > Quit. Each asks the one question about the record; Save writes it,
// Discard drops it and Cancel keeps every window and connection open. After
// each step the database is compared with what the answer must leave.
#include "tests/tessary/shell/closinguser.h"

#include "platform/sys/profile.h"
#include "tessary/model/connection/connections.h"
#include "tests/platform/ado/providers/engines.h"

namespace {

using namespace closingtest;
using testsupport::MessageBoxSeen;
using testsupport::readMessageBox;

struct Case {
    Path path;
    Edit edit;
    int answer;
};

std::vector<Case> everyCase() {
    std::vector<Case> cases;
    for (Path path : {Path::CloseBox, Path::TableClose, Path::FileClose, Path::Quit})
        for (Edit edit : {Edit::EditedCell, Edit::TextInEditor})
            for (int answer : {forms::vbYes, forms::vbNo, forms::vbCancel})
                cases.push_back({path, edit, answer});
    return cases;
}

} // namespace

TEST(Closing, EveryWayOfClosingAsksAboutTheEditedRecordAndDoesWhatTheAnswerSays) {
    for (const Case &c : everyCase()) {
        SCOPED_TRACE(testing::Message()
                     << nameOf(c.path) << ", " << nameOf(c.edit) << ", " << nameOf(c.answer));
        MainWindowUser u;
        ASSERT_TRUE(u.window);
        ClosingUser user(u, QStringLiteral("Product"), QStringLiteral("Name"));
        ASSERT_TRUE(user.w);
        ASSERT_GE(user.nameCol, 0);
        const ado::ConnectionPtr file = testsupport::openReadOnly(u.file);
        const QList<QStringList> before = dump(file, QStringLiteral("Product"));
        const QList<QStringList> categories = dump(file, QStringLiteral("Category"));
        ASSERT_EQ(before.value(1).value(1), QStringLiteral("Java"));
        QList<QStringList> saved = before;
        saved[1][1] = QStringLiteral("Green tea");

        user.typeName(QStringLiteral("Green tea"), c.edit);
        EXPECT_EQ(user.shownName(), QStringLiteral("Green tea"));
        EXPECT_EQ(dump(file, QStringLiteral("Product")), before) << "nothing saved yet";

        MessageBoxSeen seen;
        const bool grab =
            c.path == Path::CloseBox && c.edit == Edit::TextInEditor && c.answer == forms::vbCancel;
        u.user.answerMessage(c.answer, [&](const forms::Prompt &prompt) {
            readMessageBox(seen)(prompt);
            if (grab) {
                EXPECT_TRUE(
                    prompt.dialog->grab().save(Grabs + QStringLiteral("/closing-question.png")));
            }
        });
        user.close(c.path);
        EXPECT_EQ(u.user.remaining(), 0u) << "the question was asked";
        EXPECT_EQ(seen.text, Question);
        EXPECT_EQ(seen.title, QStringLiteral("Product"));
        EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("No"),
                                             QStringLiteral("Yes")}));

        if (c.answer == forms::vbCancel) {
            // Everything stays as it was: the window, the typed text, the
            // connection, the program, the database.
            EXPECT_TRUE(user.windowOpen());
            EXPECT_TRUE(user.frame() && user.frame()->isVisible());
            EXPECT_EQ(user.shownName(), QStringLiteral("Green tea"));
            EXPECT_TRUE(user.connectionOpen());
            EXPECT_TRUE(u.window->isVisible());
            EXPECT_EQ(dump(file, QStringLiteral("Product")), before);
            // Asked again the same way, the user saves.
            u.user.answerMessage(forms::vbYes);
            user.close(c.path);
            EXPECT_EQ(u.user.remaining(), 0u);
            user.expectClosed(c.path);
            EXPECT_EQ(dump(file, QStringLiteral("Product")), saved);
        } else {
            user.expectClosed(c.path);
            EXPECT_EQ(dump(file, QStringLiteral("Product")),
                      c.answer == forms::vbYes ? saved : before);
        }
        EXPECT_EQ(dump(file, QStringLiteral("Category")), categories);
        if (u.window->isVisible()) {
            // The program ends as the user ends it: nothing more is asked.
            testsupport::chooseMenu(u.window,
                                    {QStringLiteral("mnuFile"), QStringLiteral("mnuFQuit")});
            EXPECT_TRUE(QTest::qWaitFor([&] { return !u.window->isVisible(); }, 30000));
        }
        EXPECT_EQ(dump(file, QStringLiteral("Product")), c.answer == forms::vbNo ? before : saved);
    }
}

// Commands that take an edited window away or move it without closing it:
// Table > Design's Alter Table, Table > Delete and a value-dependent child
// of Table > Children that moves the window to its related record. Each asks
// about the edited record as closing does, Cancel ending the command with
// the edit kept. File > Refresh reads the tree again and keeps the window
// with its edit, asking nothing.
enum class Command { Alter, Delete, Children, Refresh };

const char *nameOf(Command command) {
    switch (command) {
    case Command::Alter:
        return "Alter Table";
    case Command::Delete:
        return "Table > Delete";
    case Command::Children:
        return "Table > Children";
    case Command::Refresh:
        return "File > Refresh";
    }
    return "";
}

TEST(Closing, CommandsThatTakeTheWindowAwayAskAboutTheEditedRecordToo) {
    struct Row {
        Command command;
        Edit edit;
        int answer;
    };
    std::vector<Row> rows;
    for (Command command : {Command::Alter, Command::Delete, Command::Children})
        for (Edit edit : {Edit::EditedCell, Edit::TextInEditor})
            for (int answer : {forms::vbYes, forms::vbNo, forms::vbCancel})
                rows.push_back({command, edit, answer});
    for (Edit edit : {Edit::EditedCell, Edit::TextInEditor})
        rows.push_back({Command::Refresh, edit, 0});

    for (const Row &c : rows) {
        SCOPED_TRACE(testing::Message() << nameOf(c.command) << ", " << nameOf(c.edit) << ", "
                                        << (c.answer ? nameOf(c.answer) : "no question"));
        MainWindowUser u;
        ASSERT_TRUE(u.window);
        // The edited window is Category: Product's categories lead to it.
        const QString table = QStringLiteral("Category");
        tessary::frmTab *product = nullptr;
        if (c.command == Command::Children) {
            // The window reads the relations of the connection's file when
            // it opens; the entry of each value when it is followed.
            const QString file = u.program.path(QStringLiteral("shop.tsy"));
            sys::WritePrivateProfileString(QStringLiteral("..Product"), QStringLiteral("R1"),
                                           QStringLiteral("CategoryId?"), file);
            tessary::Global::SetConnProp(u.node(u.connection), tessary::cpFileName, file);
            product = u.open(u.table(QStringLiteral("Product")));
            ASSERT_TRUE(product);
            const QString section =
                tessary::CNode(u.node(u.table(QStringLiteral("Product")))).SqlName(QString(), true);
            for (const char *value : {"1", "2"})
                sys::WritePrivateProfileString(
                    section, QStringLiteral("CategoryId?") + QLatin1String(value),
                    QStringLiteral("CategoryId-<Category.CategoryId"), file);
        }
        ClosingUser user(u, table, QStringLiteral("Name"));
        ASSERT_TRUE(user.w);
        ASSERT_GE(user.nameCol, 0);
        const ado::ConnectionPtr file = testsupport::openReadOnly(u.file);
        const QList<QStringList> before = dump(file, table);
        const QList<QStringList> products = dump(file, QStringLiteral("Product"));
        ASSERT_EQ(before.value(1).value(1), QStringLiteral("Coffee"));
        QList<QStringList> saved = before;
        saved[1][1] = QStringLiteral("Green tea");

        user.typeName(QStringLiteral("Green tea"), c.edit);
        EXPECT_EQ(user.shownName(), QStringLiteral("Green tea"));

        MessageBoxSeen seen, refused;
        tessary::frmStruct *designer = nullptr;
        switch (c.command) {
        case Command::Alter: {
            designer = designWithNewColumn(u, user.tableKey);
            ASSERT_TRUE(designer);
            EXPECT_EQ(user.shownName(), QStringLiteral("Green tea")) << "the designer took it";
            u.user.answerMessage(c.answer, readMessageBox(seen));
            if (c.answer != forms::vbCancel)
                u.user.answerMessage(forms::vbOK);
            designertest::press(designer, "cmdAlterTable");
            break;
        }
        case Command::Delete:
            // Product's rows refer to the categories: the engine refuses the
            // drop once the record has been settled.
            u.user.answerMessage(forms::vbOK).answerMessage(c.answer, readMessageBox(seen));
            if (c.answer != forms::vbCancel)
                u.user.answerMessage(forms::vbOK, readMessageBox(refused));
            u.select(user.tableKey);
            testsupport::chooseMenu(
                u.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTDeleteTable")});
            break;
        case Command::Children:
            // On Assam, of the first category, Table > Children > CategoryId?
            u.clickCell(product, 1, gridOf(product)->FixedCols());
            EXPECT_EQ(user.shownName(), QStringLiteral("Green tea")) << "leaving took it";
            u.select(u.table(QStringLiteral("Product")));
            u.user.answerMessage(c.answer, readMessageBox(seen));
            testsupport::chooseMenu(u.window,
                                    {QStringLiteral("mnuTable"), QStringLiteral("mnuChildren"),
                                     QStringLiteral("mnuChild(0)")});
            break;
        case Command::Refresh:
            u.select(user.tableKey);
            testsupport::refreshFromFileMenu(u.window);
            break;
        }
        QApplication::processEvents();
        // A record saved on the way: the command goes on once it is written.
        ASSERT_TRUE(testsupport::untilTablesSaved());
        EXPECT_EQ(u.user.remaining(), 0u) << "every question was asked";
        if (c.answer) {
            EXPECT_EQ(seen.text, Question);
            EXPECT_EQ(seen.title, table);
        }
        EXPECT_EQ(dump(file, QStringLiteral("Product")), products);

        if (c.answer == forms::vbCancel || c.command == Command::Refresh) {
            // The window stays on the edited record, with the text typed;
            // the command did nothing.
            EXPECT_TRUE(user.windowOpen());
            EXPECT_EQ(gridOf(user.w)->Row(), 2);
            EXPECT_EQ(user.shownName(), QStringLiteral("Green tea"));
            EXPECT_TRUE(tableExists(u.file, table));
            EXPECT_EQ(dump(file, table), before);
            if (designer) {
                EXPECT_TRUE(designer->isVisible()) << "the designer keeps its rows";
            }
            // Closed now, the edit is saved.
            u.user.answerMessage(forms::vbYes);
            user.close(Path::CloseBox);
            EXPECT_EQ(u.user.remaining(), 0u);
            EXPECT_FALSE(user.windowOpen());
            EXPECT_EQ(dump(file, table), saved);
        } else if (c.command == Command::Delete) {
            // The window went; what the user answered is in the table, which
            // the engine kept.
            EXPECT_EQ(refused.title, QStringLiteral("Deleting table"));
            EXPECT_TRUE(refused.text.contains(QStringLiteral("FOREIGN KEY")))
                << refused.text.toStdString();
            EXPECT_FALSE(user.windowOpen());
            EXPECT_TRUE(u.node(user.tableKey));
            EXPECT_EQ(dump(file, table), c.answer == forms::vbYes ? saved : before);
        } else {
            QList<QStringList> expected = c.answer == forms::vbYes ? saved : before;
            if (c.command == Command::Alter) {
                // The window went and the table has its new, empty column.
                EXPECT_FALSE(user.windowOpen());
                for (QStringList &row : expected)
                    row << QString();
            } else {
                // The window moved to the first category.
                EXPECT_TRUE(user.windowOpen());
                EXPECT_EQ(gridOf(user.w)->Row(), 1);
                EXPECT_EQ(gridOf(user.w)->TextMatrix(2, user.nameCol), expected.value(1).value(1));
            }
            EXPECT_EQ(dump(file, table), expected);
        }
        if (designer) {
            // Its column, where it was not applied, is dropped with it.
            if (designer->HasUnappliedChanges())
                u.user.answerMessage(forms::vbYes);
            designer->parentWidget()->close();
        }
        // The relations' file changed the connection's parameters.
        if (c.command == Command::Children)
            u.user.answerMessage(forms::vbNo);
        testsupport::chooseMenu(u.window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFQuit")});
        EXPECT_TRUE(QTest::qWaitFor([&] { return !u.window->isVisible(); }, 30000));
    }
}

// In the form view a name typed into its box, whether still there or taken
// by a Tab to the next box, is the edited record the close asks about.
TEST(Closing, TheFormViewsBoxesAreAskedAboutToo) {
    for (const Edit edit : {Edit::TextInEditor, Edit::EditedCell})
        for (const int answer : {forms::vbYes, forms::vbNo}) {
            SCOPED_TRACE(testing::Message()
                         << (edit == Edit::EditedCell ? "left by Tab" : "text in the box") << ", "
                         << nameOf(answer));
            MainWindowUser u;
            ASSERT_TRUE(u.window);
            ClosingUser user(u, QStringLiteral("Product"), QStringLiteral("Name"));
            ASSERT_TRUE(user.w);
            const ado::ConnectionPtr file = testsupport::openReadOnly(u.file);
            const QList<QStringList> before = dump(file, QStringLiteral("Product"));
            QList<QStringList> saved = before;
            saved[1][1] = QStringLiteral("Green tea");

            u.clickCell(user.w, 2, user.nameCol);
            QWidget *form = tablewindowtest::toolButtonOf(user.w, QStringLiteral("Form"));
            ASSERT_TRUE(form);
            QTest::mouseClick(form, Qt::LeftButton);
            QApplication::processEvents();
            QLineEdit *name = nullptr;
            for (QLineEdit *box : user.w->findChildren<QLineEdit *>())
                if (box->isVisible() && box->text() == QStringLiteral("Java"))
                    name = box;
            ASSERT_TRUE(name) << "the form shows record 2";
            QTest::mouseClick(name, Qt::LeftButton);
            QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(name, QStringLiteral("Green tea"));
            if (edit == Edit::EditedCell)
                QTest::keyClick(name, Qt::Key_Tab);
            QApplication::processEvents();
            EXPECT_EQ(name->text(), QStringLiteral("Green tea"));
            EXPECT_EQ(dump(file, QStringLiteral("Product")), before);

            MessageBoxSeen seen;
            u.user.answerMessage(answer, readMessageBox(seen));
            user.close(Path::CloseBox);
            EXPECT_EQ(seen.text, Question);
            user.expectClosed(Path::CloseBox);
            EXPECT_EQ(dump(file, QStringLiteral("Product")),
                      answer == forms::vbYes ? saved : before);
            testsupport::chooseMenu(u.window,
                                    {QStringLiteral("mnuFile"), QStringLiteral("mnuFQuit")});
            EXPECT_TRUE(QTest::qWaitFor([&] { return !u.window->isVisible(); }, 30000));
        }
}

// File > Quit closes each connection as File > Close does: its changed
// parameters are asked about, Cancel there keeps the program running, and
// the files still open go on the recent list, where the next run finds them.
TEST(Closing, QuitClosesEachConnectionAsFileCloseDoes) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    ASSERT_TRUE(u.node(u.connection));
    // The user renames the connection's branch, which changes its parameters.
    u.select(u.connection);
    QTest::keyClick(u.tree, Qt::Key_F2);
    QWidget *label = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit *>(label));
    QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(label, QStringLiteral("Shop"));
    QTest::keyClick(label, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(u.node(u.connection)->Text(), QStringLiteral("Shop"));

    MessageBoxSeen seen;
    u.user.answerMessage(forms::vbCancel, readMessageBox(seen));
    testsupport::chooseMenu(u.window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFQuit")});
    EXPECT_EQ(seen.text,
              QStringLiteral("Do you want to save the changes of the connection parameters?"));
    EXPECT_EQ(seen.title, QStringLiteral("Close connection - Shop"));
    EXPECT_TRUE(u.window->isVisible()) << "Cancel keeps the program";
    EXPECT_TRUE(u.node(u.connection)) << "and the connection";

    u.user.answerMessage(forms::vbNo);
    testsupport::chooseMenu(u.window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFQuit")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !u.window->isVisible(); }, 30000));
    EXPECT_EQ(u.user.remaining(), 0u);

    // The next run offers the file on the File menu.
    u.program.window.reset();
    tessary::MDIForm1 *next = u.program.start(QString());
    ASSERT_TRUE(next);
    const QAction *recent = next->menuItem(QStringLiteral("mnuFRecent(0)"));
    ASSERT_TRUE(recent);
    EXPECT_TRUE(recent->isVisible());
    EXPECT_EQ(recent->text(), QStringLiteral("&1 ") + u.file);
}

// The main road on the servers: a record typed over and left in the editor,
// closed by the close box and by File > Quit, saved and discarded.
class ClosingOnServer : public testing::TestWithParam<enginetest::Engine> {};

TEST_P(ClosingOnServer, TheQuestionSavesOrDropsTheRecord) {
    struct Step {
        Path path;
        int answer;
    };
    for (const Step step : {Step{Path::CloseBox, forms::vbNo}, Step{Path::CloseBox, forms::vbYes},
                            Step{Path::Quit, forms::vbYes}}) {
        SCOPED_TRACE(testing::Message() << nameOf(step.path) << ", " << nameOf(step.answer));
        enginetest::EngineConnection db{GetParam()};
        OPEN_ENGINE_OR_SKIP(db);
        db.execute(QStringLiteral("CREATE TABLE product (id integer PRIMARY KEY, name "
                                  "varchar(60), price numeric(8,2))"));
        db.execute(QStringLiteral(
            "INSERT INTO product VALUES (1, 'Assam', 4.50), (2, 'Java', 7.25), (3, 'Criollo', "
            "NULL)"));
        const QList<QStringList> before = dump(db.connection, QStringLiteral("product"));
        QList<QStringList> saved = before;
        saved[1][1] = QStringLiteral("Green tea");

        // The program's own connection, apart from the one that reads the
        // database for the test.
        auto own = std::make_shared<ado::Connection>();
        own->Open(db.connectionString());
        MainWindowUser u(own);
        ASSERT_TRUE(u.window);
        u.setBranchOf(GetParam().name, db.database());
        ClosingUser user(u, QStringLiteral("product"), QStringLiteral("name"));
        ASSERT_TRUE(user.w);
        ASSERT_GE(user.nameCol, 0);
        user.typeName(QStringLiteral("Green tea"), Edit::TextInEditor);
        EXPECT_EQ(user.shownName(), QStringLiteral("Green tea"));

        MessageBoxSeen seen;
        u.user.answerMessage(step.answer, readMessageBox(seen));
        user.close(step.path);
        EXPECT_EQ(seen.text, Question);
        user.expectClosed(step.path);
        EXPECT_EQ(dump(db.connection, QStringLiteral("product")),
                  step.answer == forms::vbYes ? saved : before);
        if (u.window->isVisible())
            testsupport::chooseMenu(u.window,
                                    {QStringLiteral("mnuFile"), QStringLiteral("mnuFQuit")});
        EXPECT_TRUE(QTest::qWaitFor([&] { return !u.window->isVisible(); }, 30000));
    }
}

// Alter Table on the servers: Cancel at the question leaves the table and
// the typed text as they were; asked again, Save writes the record before
// the column is added.
TEST_P(ClosingOnServer, AlterTableAsksAboutTheRecordBeforeTheTableChanges) {
    enginetest::EngineConnection db{GetParam()};
    OPEN_ENGINE_OR_SKIP(db);
    db.execute(QStringLiteral("CREATE TABLE product (id integer PRIMARY KEY, name varchar(60))"));
    db.execute(QStringLiteral("INSERT INTO product VALUES (1, 'Assam'), (2, 'Java')"));
    const QList<QStringList> before = dump(db.connection, QStringLiteral("product"));
    const QList<QStringList> altered{{QStringLiteral("1"), QStringLiteral("Assam"), QString()},
                                     {QStringLiteral("2"), QStringLiteral("Green tea"), QString()}};
    auto own = std::make_shared<ado::Connection>();
    own->Open(db.connectionString());
    MainWindowUser u(own);
    ASSERT_TRUE(u.window);
    u.setBranchOf(GetParam().name, db.database());
    ClosingUser user(u, QStringLiteral("product"), QStringLiteral("name"));
    ASSERT_TRUE(user.w);
    ASSERT_GE(user.nameCol, 0);
    user.typeName(QStringLiteral("Green tea"), Edit::TextInEditor);
    tessary::frmStruct *designer = designWithNewColumn(u, user.tableKey);
    ASSERT_TRUE(designer);

    MessageBoxSeen seen;
    u.user.answerMessage(forms::vbCancel, readMessageBox(seen));
    designertest::press(designer, "cmdAlterTable");
    EXPECT_EQ(seen.text, Question);
    EXPECT_TRUE(user.windowOpen());
    EXPECT_EQ(user.shownName(), QStringLiteral("Green tea"));
    EXPECT_EQ(dump(db.connection, QStringLiteral("product")), before);

    MessageBoxSeen done;
    u.user.answerMessage(forms::vbYes).answerMessage(forms::vbOK, readMessageBox(done));
    designertest::press(designer, "cmdAlterTable");
    // The record is written first; the alter follows once it is.
    ASSERT_TRUE(testsupport::untilTablesSaved());
    EXPECT_EQ(u.user.remaining(), 0u);
    EXPECT_EQ(done.text, QStringLiteral("Table altered"));
    EXPECT_FALSE(user.windowOpen());
    EXPECT_EQ(dump(db.connection, QStringLiteral("product")), altered);
    designer->parentWidget()->close();
    testsupport::chooseMenu(u.window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFQuit")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !u.window->isVisible(); }, 30000));
}

INSTANTIATE_TEST_SUITE_P(Servers, ClosingOnServer,
                         testing::Values(enginetest::engines[1], enginetest::engines[2]),
                         enginetest::engineName);
