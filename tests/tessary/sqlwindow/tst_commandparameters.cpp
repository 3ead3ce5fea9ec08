// Commands with parameters, and commands kept under Temp Commands, in the
// running program on each engine. A query with "?" or ":name" parameters
// typed into Open Command/SQL's window and run with F5 has its values asked
// in the parameter input and bound, and its table window shows what the
// engine answers for them; a kept command that changes data runs again from
// its node only when the user says so, a query opens its rows. The touched
// tables are dumped before and after each step.
#include "tests/platform/ado/providers/engines.h"
#include "tests/support/messageboxseen.h"
#include "tests/tessary/model/tablewindow/tablewindowuser.h"
#include "tests/tessary/sqlwindow/sqlwindowuser.h"

#include "tessary/model/scribble/scribblenodes.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/sqlwindow/frmsqlcommand.h"

#include <QMdiSubWindow>
#include <QScopeGuard>

#include <optional>

#include <gtest/gtest.h>

using namespace tessary;
using namespace sqlwindowtest;
using tablewindowtest::MainWindowUser;
using tablewindowtest::shownBy;
using testsupport::MessageBoxSeen;
using testsupport::readMessageBox;

namespace {

const QString parameterGrabFolder = QStringLiteral(SQLWINDOW_GRAB_FOLDER);
const QString inputTitle = QStringLiteral("Input Command Parameters");
const QString writeOutBox = QStringLiteral("[Write parameters to scribbling-table]");

// The parameter input while the program shows it.
frmSqlCommand *parameterInput() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *input = qobject_cast<frmSqlCommand *>(w);
            input && input->isVisible() && input->windowTitle() == inputTitle)
            return input;
    return nullptr;
}

// What the user does in the parameter input: the values typed into its
// inputs in order, then Execute, or Cancel when `cancel`.
struct ParameterAnswer {
    QStringList values;
    bool cancel = false;
    bool writeOut = false; // "Write parameters to scribbling-table" ticked
    bool byReturn = false; // Return in the last input instead of Execute
};

class CommandsOnEngine : public testing::TestWithParam<enginetest::Engine> {
protected:
    void SetUp() override {
        OPEN_ENGINE_OR_SKIP(db);
        db.execute(QStringLiteral("CREATE TABLE product (product_id integer PRIMARY KEY, name "
                                  "varchar(40))"));
        db.execute(
            QStringLiteral("INSERT INTO product VALUES (1, 'Tea'), (2, 'Coffee'), (3, 'Cocoa')"));
        db.execute(QStringLiteral("CREATE TABLE note (body varchar(40))"));
        u = std::make_unique<MainWindowUser>(db.connection);
        ASSERT_TRUE(u->window);
    }
    void TearDown() override {
        u.reset();
        delete frmSqlCommand::instance();
    }
    const char *engine() const { return GetParam().name; }

    // A table's rows as the engine holds them, in the order of its first column.
    QList<QStringList> dump(const QString &table) {
        QList<QStringList> rows;
        ado::RecordsetPtr rs =
            db.connection->Execute(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList row;
            for (std::int32_t i = 0; i < rs->Fields()->Count(); ++i)
                row << vb::CStr(rs->Fields()->Item(vb::Variant(i))->Value());
            rows << row;
        }
        return rows;
    }

    // Open Command/SQL from the toolbar with the connection selected, the
    // text typed over the window's and run with F5; the parameter input, when
    // it comes, answered as given, and a command window that comes back
    // (after Cancel there) read and closed. The captions the parameter input
    // showed.
    QStringList run(const QString &sql, const std::optional<ParameterAnswer> &answer = {}) {
        u->select(u->connection);
        QStringList captions;
        whenShown(&frmSqlCommand::instance, [&, sql](frmSqlCommand &w) {
            ASSERT_TRUE(makeActive(w));
            typeCommand(w, sql);
            // The program asks the values once the window has gone.
            if (answer)
                whenVisible([]() -> QWidget * { return parameterInput(); },
                            [&](QWidget &shown) { answerParameters(shown, *answer, captions); });
            QTest::keyClick(w.txtSql(), Qt::Key_F5);
        });
        openCommandAndWait(u->window);
        return captions;
    }
    void answerParameters(QWidget &shown, const ParameterAnswer &answer, QStringList &captions) {
        auto &input = static_cast<frmSqlCommand &>(shown);
        captions = shownInputs(input);
        QStringList texts;
        for (QWidget *t : input.txt1())
            if (const auto *label = t ? t->findChild<QLabel *>(QStringLiteral("lbl1")) : nullptr;
                t && t->isVisible() && label)
                texts << label->text();
        for (qsizetype i = 0; i < answer.values.size() && i < texts.size(); ++i)
            typeInto(visibleInput(input, texts.at(i)), answer.values.at(i));
        if (answer.writeOut) {
            QCheckBox *box =
                visibleCheck(input, QStringLiteral("Write parameters to scribbling-table"));
            ASSERT_NE(box, nullptr);
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            ASSERT_TRUE(box->isChecked());
        }
        input.grab().save(parameterGrabFolder +
                          QStringLiteral("/commandparameters-%1.png").arg(QLatin1String(engine())));
        if (!answer.cancel && answer.byReturn) {
            ASSERT_TRUE(makeActive(input));
            QWidget *focus = QApplication::focusWidget();
            ASSERT_TRUE(focus && focus->window() == &input);
            QTest::keyClick(focus, Qt::Key_Return);
            return;
        }
        if (!answer.cancel) {
            click(input.cmdOk());
            return;
        }
        // The command window comes back with the text, to be changed or left.
        whenShown(&frmSqlCommand::instance, [this](frmSqlCommand &again) {
            textBack = again.txtSql()->toPlainText();
            errorBack = again.txtError()->isVisible() ? again.txtError()->toPlainText() : QString();
            discard(again);
        });
        click(input.cmdCancel());
    }

    // The table window of the selected node, once its rows are fetched.
    frmTab *shownWindow() {
        const forms::NodePtr selected = u->tree->SelectedItem();
        frmTab *w = selected ? FindTabForm(selected) : nullptr;
        MainWindowUser::settle(w);
        return w;
    }

    // A double click on a node of the tree, as the user opens it.
    void doubleClick(const forms::NodePtr &node) {
        ASSERT_TRUE(node);
        node->EnsureVisible();
        const QPoint at = u->tree->visualRect(node->index()).center();
        QTest::mousePress(u->tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(u->tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(u->tree->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }
    void closeWindow(frmTab *w) {
        if (QWidget *frame = w ? w->frame() : nullptr)
            frame->close();
        QApplication::processEvents();
    }

    enginetest::EngineConnection db{GetParam()};
    std::unique_ptr<MainWindowUser> u;
    QString textBack, errorBack;
};

// Each query's values are asked by the names its text gives them, bound
// (never written into the text), and the window shows the engine's rows for
// them; a name used twice is asked once.
TEST_P(CommandsOnEngine, AParameterQueryAsksItsValuesAndShowsTheirRows) {
    struct Case {
        const char *sql;
        QStringList values;
        QStringList captions;
        const char *same; // the query with the values written in
    };
    const Case cases[] = {
        {"SELECT product_id, name FROM product WHERE product_id = ?",
         {QStringLiteral("2")},
         {QStringLiteral("?1")},
         "SELECT product_id, name FROM product WHERE product_id = 2"},
        {"SELECT product_id, name FROM product WHERE name = :name OR (product_id > :low AND "
         "name = :name) ORDER BY product_id",
         {QStringLiteral("Tea"), QStringLiteral("0")},
         {QStringLiteral(":name"), QStringLiteral(":low")},
         "SELECT product_id, name FROM product WHERE name = 'Tea'"},
        {"SELECT name FROM product WHERE name <> ? ORDER BY name",
         {QStringLiteral("x' OR '1'='1")},
         {QStringLiteral("?1")},
         "SELECT name FROM product ORDER BY name"},
    };
    const QList<QStringList> before = dump(QStringLiteral("product"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        const QStringList captions = run(QString::fromUtf8(c.sql), ParameterAnswer{c.values});
        EXPECT_EQ(captions, QStringList{writeOutBox} + c.captions);
        frmTab *w = shownWindow();
        ASSERT_TRUE(w) << "no window for the query";
        EXPECT_EQ(u->tree->SelectedItem()->Parent()->Text(), QStringLiteral("Temp Commands"));
        QList<QStringList> expected;
        for (ado::RecordsetPtr rs = db.connection->Execute(QString::fromUtf8(c.same)); !rs->EOF_();
             rs->MoveNext()) {
            QStringList row;
            for (std::int32_t i = 0; i < rs->Fields()->Count(); ++i)
                row << vb::CStr(rs->Fields()->Item(vb::Variant(i))->Value());
            expected << row;
        }
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(shownBy(w).rows, expected);
        closeWindow(w);
    }
    EXPECT_EQ(dump(QStringLiteral("product")), before) << "a query changed the table";
}

// An INSERT with parameters stores the values as typed, apostrophe and all,
// once; Cancel in the parameter input runs nothing and gives the text back.
TEST_P(CommandsOnEngine, AnActionWithParametersRunsOnceWithItsValuesOrNotAtAll) {
    const QString insert = QStringLiteral("INSERT INTO note (body) VALUES (?)");
    run(insert, ParameterAnswer{{QStringLiteral("O'Hara")}, true});
    EXPECT_EQ(textBack, insert);
    EXPECT_TRUE(errorBack.isEmpty()) << errorBack.toStdString();
    EXPECT_TRUE(dump(QStringLiteral("note")).isEmpty()) << "Cancel ran the command";

    MessageBoxSeen seen;
    u->user.answerMessage(forms::vbOK, readMessageBox(seen));
    run(insert, ParameterAnswer{{QStringLiteral("O'Hara")}});
    EXPECT_EQ(seen.text, QStringLiteral("Command executed: 1 row affected"));
    EXPECT_EQ(dump(QStringLiteral("note")), (QList<QStringList>{{QStringLiteral("O'Hara")}}));
    EXPECT_EQ(u->user.remaining(), 0u);
}

// Return in the parameter input runs the command as Execute does, from the
// input the user typed into.
TEST_P(CommandsOnEngine, ReturnInTheParameterInputRunsTheCommand) {
    const QString insert = QStringLiteral("INSERT INTO note (body) VALUES (?)");
    MessageBoxSeen seen;
    u->user.answerMessage(forms::vbOK, readMessageBox(seen));
    run(insert, ParameterAnswer{{QStringLiteral("typed")}, false, false, true});
    EXPECT_EQ(seen.text, QStringLiteral("Command executed: 1 row affected"));
    EXPECT_EQ(dump(QStringLiteral("note")), (QList<QStringList>{{QStringLiteral("typed")}}));
    EXPECT_EQ(u->user.remaining(), 0u);
}

// The kept nodes of the journey: a query opens its rows again at a double
// click, a query with parameters asks them again, an INSERT asks first and
// runs only after Yes.
TEST_P(CommandsOnEngine, AKeptCommandRunsAgainFromItsNodeOnlyWhenTheUserSaysSo) {
    // A query, run and its window closed; its node opens it again.
    run(QStringLiteral("SELECT product_id, name FROM product ORDER BY product_id"));
    frmTab *first = shownWindow();
    ASSERT_TRUE(first);
    const forms::NodePtr queryNode = u->tree->SelectedItem();
    const QList<QStringList> shown = shownBy(first).rows;
    EXPECT_EQ(shown, dump(QStringLiteral("product")));
    closeWindow(first);
    doubleClick(queryNode);
    frmTab *again = FindTabForm(queryNode);
    MainWindowUser::settle(again);
    ASSERT_TRUE(again) << "the query's node opened no window";
    EXPECT_EQ(shownBy(again).rows, shown);
    closeWindow(again);

    // A query with a parameter asks it again and shows the rows of the new value.
    run(QStringLiteral("SELECT product_id, name FROM product WHERE product_id = ?"),
        ParameterAnswer{{QStringLiteral("1")}});
    frmTab *one = shownWindow();
    ASSERT_TRUE(one);
    const forms::NodePtr parameterNode = u->tree->SelectedItem();
    closeWindow(one);
    QStringList captions;
    whenVisible([]() -> QWidget * { return parameterInput(); },
                [&](QWidget &shownInput) {
                    answerParameters(shownInput, ParameterAnswer{{QStringLiteral("3")}}, captions);
                });
    doubleClick(parameterNode);
    frmTab *three = FindTabForm(parameterNode);
    MainWindowUser::settle(three);
    ASSERT_TRUE(three);
    EXPECT_EQ(captions, (QStringList{writeOutBox, QStringLiteral("?1")}));
    EXPECT_EQ(shownBy(three).rows,
              (QList<QStringList>{{QStringLiteral("3"), QStringLiteral("Cocoa")}}));
    closeWindow(three);

    // An INSERT: run once, then its node asks; No runs nothing, Yes runs it.
    const QList<QStringList> products = dump(QStringLiteral("product"));
    u->user.answerMessage(forms::vbOK);
    run(QStringLiteral("INSERT INTO note (body) VALUES ('once')"));
    const forms::NodePtr insertNode = u->tree->SelectedItem();
    ASSERT_EQ(insertNode->Parent()->Text(), QStringLiteral("Temp Commands"));
    const QList<QStringList> once{{QStringLiteral("once")}};
    ASSERT_EQ(dump(QStringLiteral("note")), once);

    MessageBoxSeen asked;
    u->user.answerMessage(forms::vbNo, readMessageBox(asked));
    doubleClick(insertNode);
    EXPECT_EQ(asked.text, QStringLiteral("This command does more than read rows:\n\nINSERT INTO "
                                         "note (body) VALUES ('once')\n\nDo you want to run it "
                                         "again?"));
    EXPECT_EQ(asked.title, insertNode->Text());
    EXPECT_EQ(asked.icon, QMessageBox::Question);
    EXPECT_EQ(dump(QStringLiteral("note")), once) << "the INSERT ran again without a Yes";
    EXPECT_FALSE(FindTabForm(insertNode));

    MessageBoxSeen executed;
    u->user.answerMessage(forms::vbYes).answerMessage(forms::vbOK, readMessageBox(executed));
    doubleClick(insertNode);
    EXPECT_EQ(executed.text, QStringLiteral("Command executed: 1 row affected"));
    EXPECT_EQ(dump(QStringLiteral("note")),
              (QList<QStringList>{{QStringLiteral("once")}, {QStringLiteral("once")}}));
    EXPECT_EQ(dump(QStringLiteral("product")), products);
    EXPECT_EQ(u->user.remaining(), 0u);
}

// A kept command that the engine refuses when it runs again, from its
// node's double click and from Table > Open: the box names the command and
// says the engine's reason in its text, no window is left for it, and the
// tables are as they were.
TEST_P(CommandsOnEngine, AKeptCommandRefusedWhenRunAgainSaysTheEnginesReason) {
    db.execute(QStringLiteral("CREATE TABLE gone (id integer)"));
    run(QStringLiteral("SELECT id FROM gone"));
    frmTab *first = shownWindow();
    ASSERT_TRUE(first);
    const forms::NodePtr queryNode = u->tree->SelectedItem();
    ASSERT_EQ(queryNode->Parent()->Text(), QStringLiteral("Temp Commands"));
    closeWindow(first);
    db.execute(QStringLiteral("DROP TABLE gone"));
    const QString gone = enginetest::PerEngine<QString>{QStringLiteral("no such table: gone"),
                                                        QStringLiteral("\"gone\" does not exist"),
                                                        QStringLiteral("gone' doesn't exist")}
                             .of(GetParam());
    const QString opened =
        QStringLiteral("The command %1 could not be opened:\n\n").arg(queryNode->Text());
    for (const bool fromMenu : {false, true}) {
        SCOPED_TRACE(fromMenu ? "Table > Open" : "double click");
        MessageBoxSeen refused;
        u->user.answerMessage(forms::vbOK, [&, fromMenu](const forms::Prompt &prompt) {
            readMessageBox(refused)(prompt);
            if (!fromMenu)
                prompt.dialog->grab().save(
                    parameterGrabFolder +
                    QStringLiteral("/command-refused-%1.png").arg(QLatin1String(engine())));
        });
        if (fromMenu) {
            u->select(queryNode->Key());
            testsupport::chooseMenu(u->window,
                                    {QStringLiteral("mnuTable"), QStringLiteral("mnuTOpen")});
            QApplication::processEvents();
        } else {
            doubleClick(queryNode);
        }
        EXPECT_EQ(u->user.remaining(), 0u);
        EXPECT_TRUE(refused.text.startsWith(opened)) << refused.text.toStdString();
        EXPECT_TRUE(refused.text.contains(gone)) << refused.text.toStdString();
        EXPECT_EQ(refused.icon, QMessageBox::Critical);
        EXPECT_FALSE(FindTabForm(queryNode)) << "a window was left for the command";
    }

    // An INSERT that the primary key refuses the second time.
    const QList<QStringList> before = dump(QStringLiteral("product"));
    u->user.answerMessage(forms::vbOK);
    run(QStringLiteral("INSERT INTO product VALUES (4, 'Mate')"));
    const forms::NodePtr insertNode = u->tree->SelectedItem();
    ASSERT_EQ(insertNode->Parent()->Text(), QStringLiteral("Temp Commands"));
    const QList<QStringList> inserted = dump(QStringLiteral("product"));
    const QList<QStringList> mate{{QStringLiteral("4"), QStringLiteral("Mate")}};
    EXPECT_EQ(inserted, before + mate);
    MessageBoxSeen refused;
    u->user.answerMessage(forms::vbYes).answerMessage(forms::vbOK, readMessageBox(refused));
    doubleClick(insertNode);
    EXPECT_EQ(u->user.remaining(), 0u);
    const QString duplicate =
        enginetest::PerEngine<QString>{QStringLiteral("UNIQUE constraint failed: product"),
                                       QStringLiteral("duplicate key value"),
                                       QStringLiteral("Duplicate entry '4'")}
            .of(GetParam());
    EXPECT_TRUE(refused.text.startsWith(
        QStringLiteral("The command %1 could not be opened:\n\n").arg(insertNode->Text())))
        << refused.text.toStdString();
    EXPECT_TRUE(refused.text.contains(duplicate)) << refused.text.toStdString();
    EXPECT_FALSE(FindTabForm(insertNode));
    EXPECT_EQ(dump(QStringLiteral("product")), inserted);
}

// An INSERT with parameters whose values are written to the scribbling block:
// the row is stored once, the values show in a scribble table, and the kept
// command stands under the Temp Commands of the connection it ran on (not
// of the scribbling block, which the report selected), where its double
// click asks first, then asks the values again and stores them.
TEST_P(CommandsOnEngine, AParameterInsertWrittenToTheScribblingBlockRunsAgainFromItsNode) {
    const QString insert =
        QStringLiteral("INSERT INTO product (product_id, name) VALUES (:id, :nm)");
    MessageBoxSeen executed;
    u->user.answerMessage(forms::vbOK, readMessageBox(executed));
    const QStringList captions =
        run(insert, ParameterAnswer{{QStringLiteral("7"), QStringLiteral("Yerba")}, false, true});
    EXPECT_EQ(captions, (QStringList{writeOutBox, QStringLiteral(":id"), QStringLiteral(":nm")}));
    EXPECT_EQ(executed.text, QStringLiteral("Command executed: 1 row affected"));
    const QList<QStringList> once{{QStringLiteral("1"), QStringLiteral("Tea")},
                                  {QStringLiteral("2"), QStringLiteral("Coffee")},
                                  {QStringLiteral("3"), QStringLiteral("Cocoa")},
                                  {QStringLiteral("7"), QStringLiteral("Yerba")}};
    EXPECT_EQ(dump(QStringLiteral("product")), once);
    const forms::NodePtr insertNode = u->tree->SelectedItem();
    ASSERT_TRUE(insertNode);
    ASSERT_TRUE(insertNode->Parent());
    EXPECT_EQ(insertNode->Parent()->Text(), QStringLiteral("Temp Commands"));
    EXPECT_TRUE(insertNode->Key().startsWith(u->connection + KeySeparator))
        << "the command is not under the connection it ran on";
    // The values written out stand in a table of the scribbling block, which
    // keeps no commands.
    const forms::NodePtr block = u->tree->Nodes().find(ScribbleBlockKey());
    ASSERT_TRUE(block) << "no scribbling block";
    QStringList scribbled;
    for (forms::NodePtr n = block->Child(); n; n = n->Next())
        scribbled << n->Text();
    EXPECT_EQ(scribbled.filter(QStringLiteral("Parameters")).size(), 1)
        << scribbled.join(u'|').toStdString();
    EXPECT_FALSE(scribbled.contains(QStringLiteral("Temp Commands")));

    MessageBoxSeen asked, again;
    QStringList askedCaptions;
    u->user.answerMessage(forms::vbYes, readMessageBox(asked))
        .answerMessage(forms::vbOK, readMessageBox(again));
    whenVisible([]() -> QWidget * { return parameterInput(); },
                [&](QWidget &shownInput) {
                    answerParameters(
                        shownInput,
                        ParameterAnswer{{QStringLiteral("8"), QStringLiteral("Rooibos")}},
                        askedCaptions);
                });
    doubleClick(insertNode);
    EXPECT_EQ(u->user.remaining(), 0u);
    EXPECT_TRUE(asked.text.startsWith(QStringLiteral("This command does more than read rows")))
        << asked.text.toStdString();
    EXPECT_EQ(askedCaptions,
              (QStringList{writeOutBox, QStringLiteral(":id"), QStringLiteral(":nm")}));
    EXPECT_EQ(again.text, QStringLiteral("Command executed: 1 row affected"));
    const QList<QStringList> twice =
        once + QList<QStringList>{{QStringLiteral("8"), QStringLiteral("Rooibos")}};
    EXPECT_EQ(dump(QStringLiteral("product")), twice);
}

// The same INSERT on a server that lists other databases before the test's
// own, one of them with a table (as other sessions' databases are listed):
// finding where the kept command goes reads past them, and leaves the
// connection in the database the command ran in, the tree's selection on
// the command, and the other database as it was.
TEST_P(CommandsOnEngine, AKeptCommandFoundPastOtherDatabasesLeavesTheConnectionInItsOwn) {
    const bool databasesAreCatalogs = QLatin1String(engine()) == QLatin1String("MariaDB");
    const QString earlier = QStringLiteral("corvane_a%1").arg(QCoreApplication::applicationPid());
    if (databasesAreCatalogs) {
        db.execute(QStringLiteral("CREATE DATABASE %1").arg(earlier));
        db.execute(QStringLiteral("CREATE TABLE %1.kept (id integer)").arg(earlier));
        db.execute(QStringLiteral("INSERT INTO %1.kept VALUES (5)").arg(earlier));
        // The program started again, so that its tree lists it.
        u.reset();
        u = std::make_unique<MainWindowUser>(db.connection);
        ASSERT_TRUE(u->window);
    }
    const auto dropEarlier = qScopeGuard([&] {
        if (databasesAreCatalogs)
            db.tryExecute({QStringLiteral("DROP DATABASE %1").arg(earlier)});
    });
    const QString before = db.connection->DefaultDatabase();
    MessageBoxSeen executed;
    u->user.answerMessage(forms::vbOK, readMessageBox(executed));
    run(QStringLiteral("INSERT INTO product (product_id, name) VALUES (:id, :nm)"),
        ParameterAnswer{{QStringLiteral("9"), QStringLiteral("Mate")}, false, true});
    EXPECT_EQ(executed.text, QStringLiteral("Command executed: 1 row affected"));
    EXPECT_EQ(db.connection->DefaultDatabase(), before)
        << "the connection was switched to another database";
    const forms::NodePtr insertNode = u->tree->SelectedItem();
    ASSERT_TRUE(insertNode);
    EXPECT_EQ(insertNode->Parent()->Text(), QStringLiteral("Temp Commands"));
    if (databasesAreCatalogs) {
        EXPECT_TRUE(insertNode->Key().startsWith(
            tablewindowtest::keyOf({u->connection, db.database()}) + KeySeparator))
            << "the command is not under its own database";
        EXPECT_EQ(vb::CStr(db.scalar(QStringLiteral("SELECT count(*) FROM %1.kept").arg(earlier))),
                  QStringLiteral("1"));
    }
    EXPECT_EQ(dump(QStringLiteral("product")),
              (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("Tea")},
                                  {QStringLiteral("2"), QStringLiteral("Coffee")},
                                  {QStringLiteral("3"), QStringLiteral("Cocoa")},
                                  {QStringLiteral("9"), QStringLiteral("Mate")}}));
    EXPECT_EQ(u->user.remaining(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Engines, CommandsOnEngine, testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

} // namespace
