// Quit and File > Close with everything open that closing may lose: a
// command typed in the SQL window, a designer's column not applied, a record
// typed over, the connection's parameters changed, a scribble table. Every
// question comes before anything closes, in the order the user meets the
// windows; Cancel (or No) at any of them leaves every window, text, record
// and connection as it was and the database untouched, even where earlier
// questions were answered Yes. Answered to the end, each answer is what
// happens.
#include "tests/tessary/shell/closinguser.h"
#include "tests/tessary/sqlwindow/sqlwindowuser.h"

#include "tessary/model/scribble/scribblenodes.h"
#include "tessary/sqlwindow/frmsqlcommand.h"

#include <QPlainTextEdit>
#include <QPointer>

namespace {

using namespace closingtest;
using testsupport::MessageBoxSeen;
using testsupport::readMessageBox;

// The questions Quit asks here, in order, with the answer that lets the
// close go on and the one that keeps everything.
struct Question {
    const char *what;
    const char *text; // the start of the question
    int goOn;
    int keep;
};
const Question questions[] = {
    {"the command typed", "Do you want to discard the changes?", forms::vbYes, forms::vbNo},
    {"the designer's column", "The changes of the design are not applied", forms::vbYes,
     forms::vbNo},
    {"the record typed over", "Save the changes of the current record?", forms::vbYes,
     forms::vbCancel},
    {"the connection's parameters", "Do you want to save the changes of the connection parameters?",
     forms::vbNo, forms::vbCancel},
    {"the scribble table", "The scribbling-block will be closed", forms::vbOK, forms::vbCancel},
};
constexpr int questionCount = int(std::size(questions));

// Renames the connection's branch, which changes its parameters.
void renameConnection(MainWindowUser &u, const QString &name) {
    u.select(u.connection);
    QTest::keyClick(u.tree, Qt::Key_F2);
    QWidget *label = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit *>(label));
    QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(label, name);
    QTest::keyClick(label, Qt::Key_Return);
    QApplication::processEvents();
}

// Category copied from its window and pasted: a scribble table with a window.
QString pasteScribbleTable(MainWindowUser &u) {
    tessary::frmTab *category = u.open(u.table(QStringLiteral("Category")));
    EXPECT_TRUE(category);
    if (!category)
        return {};
    category->showInFront();
    testsupport::chooseMenu(u.window, {QStringLiteral("mnuEdit"), QStringLiteral("mnuECopy")});
    testsupport::chooseMenu(u.window, {QStringLiteral("mnuEdit"), QStringLiteral("mnuEPaste")});
    const forms::NodePtr pasted = u.tree->SelectedItem();
    return pasted ? pasted->Key() : QString();
}

// The program with everything open, and what the database held then.
struct Everything {
    MainWindowUser u;
    std::unique_ptr<ClosingUser> product;
    QPointer<tessary::frmStruct> designer;
    QString scribbleTable;
    ado::ConnectionPtr file;
    QList<QStringList> products, categories, schema;

    Everything() {
        if (!u.window)
            return;
        // Renamed while no table window takes its keys.
        renameConnection(u, QStringLiteral("Shop"));
        scribbleTable = pasteScribbleTable(u);
        product =
            std::make_unique<ClosingUser>(u, QStringLiteral("Product"), QStringLiteral("Name"));
        product->typeName(QStringLiteral("Green tea"), Edit::TextInEditor);
        designer = designWithNewColumn(u, u.table(QStringLiteral("Category")));
        file = testsupport::openReadOnly(u.file);
        products = dump(file, QStringLiteral("Product"));
        categories = dump(file, QStringLiteral("Category"));
        schema = tablewindowtest::sqliteRows(
            u.file, QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"));
    }

    // Every window, text and connection still there, as the user left them.
    void expectAllThere(tessary::frmSqlCommand &command, const QString &typed) {
        EXPECT_TRUE(u.window->isVisible()) << "the program";
        EXPECT_TRUE(command.isVisible()) << "the SQL window";
        EXPECT_EQ(command.txtSql()->toPlainText(), typed);
        EXPECT_TRUE(command.windowTitle().endsWith(QStringLiteral(" *")));
        EXPECT_TRUE(designer && designer->isVisible()) << "the designer";
        if (designer) {
            EXPECT_EQ(designer->windowTitle(), QStringLiteral("Design: Category *"));
            EXPECT_EQ(designer->grd1()->Text(designer->grd1()->Rows(), 1), QStringLiteral("Note"));
        }
        EXPECT_TRUE(product->windowOpen()) << "the table window";
        EXPECT_EQ(product->shownName(), QStringLiteral("Green tea"));
        EXPECT_TRUE(product->connectionOpen());
        EXPECT_EQ(u.node(u.connection) ? u.node(u.connection)->Text() : QString(),
                  QStringLiteral("Shop"));
        EXPECT_TRUE(u.node(scribbleTable)) << "the scribble table";
        EXPECT_TRUE(tessary::Global::FindTableForm(scribbleTable)) << "its window";
        expectDatabaseUntouched();
    }
    void expectDatabaseUntouched() {
        EXPECT_EQ(dump(file, QStringLiteral("Product")), products);
        EXPECT_EQ(dump(file, QStringLiteral("Category")), categories);
        EXPECT_EQ(
            tablewindowtest::sqliteRows(
                u.file, QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name")),
            schema);
    }
};

void quitFromMenu(MainWindowUser &u) {
    testsupport::chooseMenu(u.window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFQuit")});
    QApplication::processEvents();
    // A record saved on the way ends the program once it is written.
    ASSERT_TRUE(testsupport::untilTablesSaved());
}

} // namespace

// Quit with a command typed in the SQL window, a designer, a record, the parameters and a scribble
// table: the questions come in order, nothing closes before the last answer, and the answer that
// keeps the program at any of them keeps all of it.
TEST(Quitting, EveryQuestionComesFirstAndCancelAtAnyKeepsEverything) {
    for (int keepAt = 0; keepAt <= questionCount; ++keepAt) {
        SCOPED_TRACE(keepAt < questionCount ? std::string("kept at ") + questions[keepAt].what
                                            : std::string("answered to the end"));
        Everything all;
        MainWindowUser &u = all.u;
        ASSERT_TRUE(u.window);
        ASSERT_TRUE(all.designer);
        ASSERT_FALSE(all.scribbleTable.isEmpty());
        const QString typed = QStringLiteral("SELECT Name FROM Product WHERE ProductId = 2");
        std::vector<MessageBoxSeen> seen(questionCount);
        bool stepsRan = false;
        sqlwindowtest::whenShown(&tessary::frmSqlCommand::instance, [&](tessary::frmSqlCommand &w) {
            stepsRan = true;
            ASSERT_TRUE(sqlwindowtest::makeActive(w));
            sqlwindowtest::typeCommand(w, typed);
            const int asked = std::min(keepAt + 1, questionCount);
            for (int q = 0; q < asked; ++q) {
                const bool last = q == asked - 1;
                u.user.answerMessage(q == keepAt ? questions[q].keep : questions[q].goOn,
                                     [&, q, last](const forms::Prompt &prompt) {
                                         readMessageBox(seen[std::size_t(q)])(prompt);
                                         if (q == 0 && keepAt == 0) {
                                             EXPECT_TRUE(prompt.dialog->grab().save(
                                                 Grabs + QStringLiteral("/quit-command.png")));
                                         }
                                         // Nothing has closed before the
                                         // last answer.
                                         if (last)
                                             all.expectAllThere(w, typed);
                                     });
            }
            quitFromMenu(u);
            EXPECT_EQ(u.user.remaining(), 0u) << "every question was asked";
            for (int q = 0; q < asked; ++q)
                EXPECT_TRUE(seen[std::size_t(q)].text.startsWith(QLatin1String(questions[q].text)))
                    << q << ": " << seen[std::size_t(q)].text.toStdString();
            EXPECT_EQ(seen[0].title, w.windowTitle());
            if (asked > 1) {
                EXPECT_EQ(seen[1].title, QStringLiteral("Design: Category *"));
            }
            if (asked > 2) {
                EXPECT_EQ(seen[2].title, QStringLiteral("Product"));
            }
            if (keepAt < questionCount) {
                all.expectAllThere(w, typed);
                // The user leaves the SQL window as it is and goes on.
                sqlwindowtest::discard(w);
            } else {
                EXPECT_FALSE(u.window->isVisible()) << "the program ended";
                EXPECT_FALSE(w.isVisible());
            }
        });
        sqlwindowtest::openCommandAndWait(u.window);
        ASSERT_TRUE(stepsRan);
        if (keepAt == questionCount) {
            // Discarded, saved, left unwritten, dropped: as answered.
            QList<QStringList> saved = all.products;
            saved[1][1] = QStringLiteral("Green tea");
            EXPECT_EQ(dump(all.file, QStringLiteral("Product")), saved);
            EXPECT_EQ(dump(all.file, QStringLiteral("Category")), all.categories);
            EXPECT_EQ(tablewindowtest::sqliteRows(
                          u.file, QStringLiteral(
                                      "SELECT type, name, sql FROM sqlite_master ORDER BY name")),
                      all.schema);
            continue;
        }
        EXPECT_TRUE(u.window->isVisible());
        all.expectDatabaseUntouched();
        // Quit again, dropping everything: the same questions, less the
        // command's.
        u.user.answerMessage(forms::vbYes)
            .answerMessage(forms::vbNo)
            .answerMessage(forms::vbNo)
            .answerMessage(forms::vbOK);
        quitFromMenu(u);
        EXPECT_EQ(u.user.remaining(), 0u);
        EXPECT_FALSE(u.window->isVisible());
        all.expectDatabaseUntouched();
    }
}

// File > Close of the connection asks the same questions of what works on
// it (its designer, its record, its parameters) before anything closes;
// Cancel keeps them all, and the connection.
TEST(Quitting, FileCloseAsksEveryQuestionOfItsConnectionFirst) {
    for (const int keepAt : {0, 1, 2, 3}) {
        SCOPED_TRACE(keepAt < 3 ? std::to_string(keepAt) : std::string("answered to the end"));
        Everything all;
        MainWindowUser &u = all.u;
        ASSERT_TRUE(u.window);
        ASSERT_TRUE(all.designer);
        // The designer's, the record's and the parameters' questions.
        const int answers[3][2] = {{forms::vbYes, forms::vbNo},
                                   {forms::vbYes, forms::vbCancel},
                                   {forms::vbNo, forms::vbCancel}};
        std::vector<MessageBoxSeen> seen(3);
        for (int q = 0; q < std::min(keepAt + 1, 3); ++q)
            u.user.answerMessage(answers[q][q == keepAt ? 1 : 0],
                                 readMessageBox(seen[std::size_t(q)]));
        u.select(u.connection);
        testsupport::chooseMenu(u.window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFClose")});
        QApplication::processEvents();
        ASSERT_TRUE(testsupport::untilTablesSaved());
        EXPECT_EQ(u.user.remaining(), 0u);
        EXPECT_TRUE(seen[0].text.startsWith(QLatin1String(questions[1].text)));
        if (keepAt > 0) {
            EXPECT_EQ(seen[1].text, QLatin1String(questions[2].text));
        }
        if (keepAt > 1) {
            EXPECT_EQ(seen[2].text, QLatin1String(questions[3].text));
        }
        if (keepAt < 3) {
            EXPECT_TRUE(all.designer && all.designer->isVisible());
            EXPECT_TRUE(all.product->windowOpen());
            EXPECT_EQ(all.product->shownName(), QStringLiteral("Green tea"));
            EXPECT_TRUE(all.product->connectionOpen());
            all.expectDatabaseUntouched();
        } else {
            EXPECT_FALSE(all.designer && all.designer->isVisible()) << "the designer closed";
            EXPECT_FALSE(all.product->connectionOpen());
            // The scribble table is no part of the connection.
            EXPECT_TRUE(u.node(all.scribbleTable));
            QList<QStringList> saved = all.products;
            saved[1][1] = QStringLiteral("Green tea");
            EXPECT_EQ(dump(all.file, QStringLiteral("Product")), saved);
        }
        if (all.product->connectionOpen())
            u.user.answerMessage(forms::vbYes)
                .answerMessage(forms::vbNo)
                .answerMessage(forms::vbNo);
        u.user.answerMessage(forms::vbOK);
        quitFromMenu(u);
        EXPECT_EQ(u.user.remaining(), 0u);
        EXPECT_FALSE(u.window->isVisible());
    }
}

// The designer's own close box asks about the column not applied: No keeps
// it with its rows, Yes closes it and the table stays as it was. A designer
// with nothing changed closes without a word.
TEST(Quitting, TheDesignersCloseBoxAsksAboutChangesNotApplied) {
    MainWindowUser u;
    ASSERT_TRUE(u.window);
    const QList<QStringList> schema = tablewindowtest::sqliteRows(
        u.file, QStringLiteral("SELECT sql FROM sqlite_master ORDER BY name"));
    QPointer<tessary::frmStruct> designer =
        designWithNewColumn(u, u.table(QStringLiteral("Category")));
    ASSERT_TRUE(designer);
    auto *frame = qobject_cast<QMdiSubWindow *>(designer->parentWidget());
    ASSERT_TRUE(frame);
    MessageBoxSeen seen;
    u.user.answerMessage(forms::vbNo, readMessageBox(seen));
    frame->close();
    QApplication::processEvents();
    EXPECT_EQ(u.user.remaining(), 0u);
    EXPECT_EQ(seen.title, QStringLiteral("Design: Category *"));
    EXPECT_EQ(seen.text, QStringLiteral("The changes of the design are not applied to the "
                                        "table.\n\nDo you want to discard them?"));
    ASSERT_TRUE(designer);
    EXPECT_TRUE(designer->isVisible());
    EXPECT_EQ(designer->grd1()->Text(designer->grd1()->Rows(), 1), QStringLiteral("Note"));

    u.user.answerMessage(forms::vbYes);
    frame->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !designer || !designer->isVisible(); }));
    EXPECT_EQ(u.user.remaining(), 0u);
    EXPECT_EQ(tablewindowtest::sqliteRows(
                  u.file, QStringLiteral("SELECT sql FROM sqlite_master ORDER BY name")),
              schema);

    // Unchanged, it closes without a question.
    u.select(u.table(QStringLiteral("Product")));
    testsupport::chooseMenu(u.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTStruct")});
    QPointer<tessary::frmStruct> plain = designertest::shownDesigner(u.window);
    ASSERT_TRUE(plain);
    plain->parentWidget()->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !plain || !plain->isVisible(); }));
    quitFromMenu(u);
    EXPECT_FALSE(u.window->isVisible());
}

// A record another user changed since it was read, found as its window
// closes with Save: the same choice as a save in the grid, each answer
// doing what it says, and Cancel keeping the window with the edit.
TEST(Quitting, ARecordAnotherUserChangedAsksAsTheGridDoesWhenClosing) {
    struct Case {
        int answer;
        const char *stored; // the name the database holds afterwards
        bool stays;         // the window stays with the edit
    } cases[] = {
        {forms::vbYes, "Green tea", false},
        {forms::vbNo, "Theirs", false},
        {forms::vbCancel, "Theirs", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(nameOf(c.answer));
        MainWindowUser u;
        ASSERT_TRUE(u.window);
        ClosingUser user(u, QStringLiteral("Product"), QStringLiteral("Name"));
        ASSERT_TRUE(user.w);
        user.typeName(QStringLiteral("Green tea"), Edit::EditedCell);
        auto other = std::make_shared<ado::Connection>();
        other->Open(QStringLiteral("Provider=SQLite;Data Source=") + u.file);
        other->Execute(QStringLiteral("UPDATE Product SET Name = 'Theirs' WHERE ProductId = 2"));
        MessageBoxSeen conflict;
        u.user.answerMessage(forms::vbYes).answerMessage(c.answer, readMessageBox(conflict));
        user.close(Path::CloseBox);
        EXPECT_EQ(u.user.remaining(), 0u);
        EXPECT_TRUE(conflict.text.startsWith(QStringLiteral("Another user changed this record")))
            << conflict.text.toStdString();
        EXPECT_EQ(conflict.buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("No"),
                                                 QStringLiteral("Yes")}));
        EXPECT_EQ(dump(other, QStringLiteral("Product")).value(1).value(1),
                  QLatin1String(c.stored));
        EXPECT_EQ(user.windowOpen(), c.stays);
        if (c.stays) {
            EXPECT_EQ(user.shownName(), QStringLiteral("Green tea"));
            u.user.answerMessage(forms::vbNo);
        }
        other->Close();
        quitFromMenu(u);
        EXPECT_EQ(u.user.remaining(), 0u);
        EXPECT_FALSE(u.window->isVisible());
    }
}
