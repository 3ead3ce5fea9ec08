// Closing what holds an edited record, as the user does it: the table
// window's close box, Table > Close, File > Close of its connection and
// File > Quit. Each asks the one question about the record; Save writes it,
// Discard drops it and Cancel keeps every window and connection open. After
// each step the database is compared with what the answer must leave.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"
#include "tests/tessary/shell/mainwindowuser.h"

#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "tessary/model/connection/connections.h"
#include "tessary/shell/mdiform1.h"
#include "tests/platform/ado/providers/engines.h"

#include <QLineEdit>
#include <QMdiSubWindow>

namespace {

using tablewindowtest::gridOf;
using tablewindowtest::keyOf;
using tablewindowtest::MainWindowUser;
using testsupport::MessageBoxSeen;
using testsupport::readMessageBox;

const QString Grabs = QStringLiteral(TESSARY_GRAB_FOLDER);
const QString Question = QStringLiteral("Save the changes of the current record?");

enum class Path { CloseBox, TableClose, FileClose, Quit };
enum class Edit { EditedCell, TextInEditor };

const char *nameOf(Path path) {
    switch (path) {
    case Path::CloseBox:
        return "the window's close box";
    case Path::TableClose:
        return "Table > Close";
    case Path::FileClose:
        return "File > Close";
    case Path::Quit:
        return "File > Quit";
    }
    return "";
}

const char *nameOf(int answer) {
    return answer == forms::vbYes ? "Save" : answer == forms::vbNo ? "Discard" : "Cancel";
}

// The rows of a table as text, NULL as empty, ordered by its first column.
QList<QStringList> dump(const ado::ConnectionPtr &connection, const QString &table) {
    QList<QStringList> rows;
    for (ado::RecordsetPtr rs =
             connection->Execute(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
         !rs->EOF_(); rs->MoveNext()) {
        QStringList row;
        for (std::int32_t c = 0; c < rs->Fields()->Count(); ++c) {
            const vb::Variant v = rs->Fields()->Item(vb::Variant(c))->Value();
            row << (v.isNull() ? QString() : vb::CStr(v));
        }
        rows << row;
    }
    return rows;
}

// A user of the main window with one table open, its second record's name
// typed over.
class ClosingUser {
public:
    ClosingUser(MainWindowUser &u, const QString &table, const QString &nameColumn)
        : u(u), tableKey(u.table(table)) {
        u.click(tableKey);
        testsupport::chooseMenu(u.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTOpen")});
        w = tessary::FindTabForm(u.node(tableKey));
        MainWindowUser::settle(w);
        if (forms::FlexGrid *grid = gridOf(w))
            for (int c = grid->FixedCols(); c < grid->Cols(); ++c)
                if (grid->TextMatrix(0, c).compare(nameColumn, Qt::CaseInsensitive) == 0)
                    nameCol = c;
    }

    // Types the name into record 2; with Edit::EditedCell the cell is left
    // for another cell of the same record, which keeps the record edited.
    void typeName(const QString &name, Edit edit) {
        u.clickCell(w, 2, nameCol);
        u.press(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), name);
        QApplication::processEvents();
        if (edit == Edit::EditedCell)
            u.clickCell(w, 2, gridOf(w)->FixedCols());
    }

    // What the user sees of record 2's name: the editor's text while it is
    // open over that cell, else the cell's.
    QString shownName() const {
        if (auto *box = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            box && w->isAncestorOf(box) && gridOf(w)->Row() == 2 && gridOf(w)->Col() == nameCol)
            return box->text();
        return gridOf(w)->TextMatrix(2, nameCol);
    }

    QMdiSubWindow *frame() const { return qobject_cast<QMdiSubWindow *>(w->frame()); }
    bool windowOpen() const { return tessary::FindTabForm(u.node(tableKey)) == w; }
    bool connectionOpen() const { return u.node(u.connection) != nullptr; }

    // Closes the way the path does; the scripted user answers the question.
    void close(Path path) {
        // A closed question gives the activation back to the main window, as
        // a desktop's window manager does; the offscreen platform does not.
        if (!QApplication::activeWindow()) {
            u.window->activateWindow();
            (void)QTest::qWaitForWindowActive(u.window);
        }
        switch (path) {
        case Path::CloseBox: {
            QMdiSubWindow *f = frame();
            ASSERT_TRUE(f);
            // The pointer comes to the button from inside the window, as the
            // user's does (a question in between has taken it away).
            const QPoint button = testsupport::closeButtonOf(f);
            QTest::mouseMove(f, f->rect().center());
            QTest::mouseMove(f, button);
            QTest::mouseClick(f, Qt::LeftButton, {}, button);
            break;
        }
        case Path::TableClose:
            testsupport::chooseMenu(u.window,
                                    {QStringLiteral("mnuTable"), QStringLiteral("mnuTClose")});
            break;
        case Path::FileClose:
            testsupport::chooseMenu(u.window,
                                    {QStringLiteral("mnuFile"), QStringLiteral("mnuFClose")});
            break;
        case Path::Quit:
            testsupport::chooseMenu(u.window,
                                    {QStringLiteral("mnuFile"), QStringLiteral("mnuFQuit")});
            break;
        }
        QApplication::processEvents();
    }

    // What the path leaves open after the question was answered Save or
    // Discard.
    void expectClosed(Path path) {
        if (path == Path::Quit) {
            EXPECT_FALSE(u.window->isVisible()) << "the program ended";
            return;
        }
        EXPECT_FALSE(windowOpen()) << "the window closed";
        EXPECT_EQ(connectionOpen(), path != Path::FileClose);
        EXPECT_TRUE(u.window->isVisible());
    }

    MainWindowUser &u;
    QString tableKey;
    tessary::frmTab *w = nullptr;
    int nameCol = -1;
};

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
                     << nameOf(c.path) << ", "
                     << (c.edit == Edit::EditedCell ? "edited cell" : "text in the editor") << ", "
                     << nameOf(c.answer));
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
            EXPECT_FALSE(u.window->isVisible());
        }
        EXPECT_EQ(dump(file, QStringLiteral("Product")), c.answer == forms::vbNo ? before : saved);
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
            EXPECT_FALSE(u.window->isVisible());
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
    EXPECT_EQ(u.user.remaining(), 0u);
    EXPECT_FALSE(u.window->isVisible());

    // The next run offers the file on the File menu.
    u.program.window.reset();
    tessary::MDIForm1 *next = u.program.start(QString());
    ASSERT_TRUE(next);
    const QAction *recent = next->menuItem(QStringLiteral("mnuFRecent(0)"));
    ASSERT_TRUE(recent);
    EXPECT_TRUE(recent->isVisible());
    EXPECT_EQ(recent->text(), u.file);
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
        const bool postgres = QLatin1String(GetParam().name) == QLatin1String("PostgreSQL");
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
        u.branch = postgres ? keyOf({u.connection, db.database(), QStringLiteral("public")})
                            : keyOf({u.connection, db.database()});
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
        EXPECT_FALSE(u.window->isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, ClosingOnServer,
                         testing::Values(enginetest::engines[1], enginetest::engines[2]),
                         enginetest::engineName);
