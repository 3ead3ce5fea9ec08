// Designing database objects as a user does: the object chosen in the tree
// of the real main window and Table > Design clicked, the command window's
// text read back and compared with what the engine's own catalog keeps, and
// the design run again unchanged. The object's name as the window finds it
// in a text, read from the window's caption; the Oracle dictionary reading
// on a recording provider, with the statements it would send.
#include "tests/tessary/sqlwindow/designuser.h"
#include "tests/tessary/sqlwindow/sqlwindowuser.h"

#include "platform/ado/recordingprovider.h"
#include "tessary/model/dialect/sqlini.h"
#include "tessary/model/general/viewmodes.h"
#include "tessary/sqlwindow/frmsqlcommand.h"
#include "tests/platform/ado/providers/engines.h"
#include "tests/tessary/model/treefixture.h"

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessary;
using designtest::closeDesigns;
using designtest::designFromTree;
using designtest::text;
using tablewindowtest::keyOf;
using tablewindowtest::MainWindowUser;

namespace {

// The folder is fixed when the tests are built, by the OBJECTDESIGN_GRAB_FOLDER macro. The tests
// save pictures of design windows there; no check reads them back.
const QString grabFolder = QStringLiteral(OBJECTDESIGN_GRAB_FOLDER);
using V = vb::Variant;

// --- The engines here.

struct EngineObject {
    // The folder is a part of the object's key in the tree, and the test also reads the kind of
    // object from it: "Views" gets a picture, "Sequences" expects ALTER. It must be spelled as the
    // tree spells it.
    const char *folder;
    // The bare name, without schema or quotes, as the tree key needs it; the caption may put a
    // schema in front, as in "public.big orders".
    const char *name;
    // What the window shows: its caption and the text's start.
    QString title;
    // Head and catalog are compared with the two ends of the text separately. They may overlap,
    // and whatever stands between them is not compared.
    QString head;
    // The engine's own definition, which the text ends with.
    QString catalog;
};

// One run of each test per engine. The database is filled first and the main window is built on
// the same connection afterwards, so the tree finds the objects already there. What a test changes
// can be read back through db at once.
class ObjectDesignOnEngine : public testing::TestWithParam<enginetest::Engine> {
protected:
    // A skip or a failed assertion here keeps the test body from running, but GoogleTest still
    // calls TearDown, which therefore has to cope with a window that was not made.
    void SetUp() override {
        if (!db.open())
            GTEST_SKIP() << "no " << GetParam().environment
                         << " in the environment; run under scripts/servers.sh";
        // The statements run in the order of the list, since later ones name objects made by
        // earlier ones.
        for (const QString &sql : statements())
            db.execute(sql);
        u = std::make_unique<MainWindowUser>(db.connection);
        ASSERT_TRUE(u->window);
        // The branch is the key of the node that holds the object folders: connection, database
        // and schema on PostgreSQL, connection and database on MariaDB. For SQLite it stays as
        // MainWindowUser set it.
        if (is("PostgreSQL"))
            u->branch = keyOf({u->connection, db.database(), QStringLiteral("public")});
        else if (is("MariaDB"))
            u->branch = keyOf({u->connection, db.database()});
    }
    // Both checks are needed: u is null when SetUp skipped, and the window inside it may be
    // missing when the assertion in SetUp failed.
    void TearDown() override {
        if (u && u->window)
            closeDesigns(u->window);
    }
    // Compares the characters, not the pointers: two equal literals need not share one address.
    bool is(const char *name) const {
        return QLatin1String(GetParam().name) == QLatin1String(name);
    }

    // The set-up script of the engine, one statement to an entry. The table comes first because
    // the view and the trigger refer to it; the last return is the one MariaDB gets.
    QStringList statements() const {
        if (is("SQLite"))
            return {QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY, amount INTEGER)"),
                    QStringLiteral("CREATE VIEW \"big orders\" AS SELECT id, amount FROM orders "
                                   "WHERE amount > 5"),
                    QStringLiteral("CREATE TRIGGER orders_clamp AFTER INSERT ON orders BEGIN "
                                   "UPDATE orders SET amount = 0 WHERE amount < 0; END")};
        // On PostgreSQL a trigger only calls a function, so clamp_amount has to exist before
        // orders_clamp is made. This list has no procedure, and objects() accordingly expects
        // none.
        if (is("PostgreSQL"))
            return {QStringLiteral("CREATE TABLE orders (id serial PRIMARY KEY, amount integer)"),
                    QStringLiteral("CREATE VIEW \"big orders\" AS SELECT id, amount FROM orders "
                                   "WHERE amount > 5"),
                    QStringLiteral("CREATE FUNCTION clamp_amount() RETURNS trigger LANGUAGE "
                                   "plpgsql AS $$\nBEGIN\n  IF NEW.amount < 0 THEN NEW.amount "
                                   ":= 0; END IF;\n  RETURN NEW;\nEND\n$$"),
                    QStringLiteral("CREATE TRIGGER orders_clamp BEFORE INSERT ON orders FOR EACH "
                                   "ROW EXECUTE FUNCTION clamp_amount()"),
                    QStringLiteral("CREATE SEQUENCE order_no INCREMENT BY 5 START WITH 100")};
        // MariaDB quotes names with backticks by default, so the view with a blank in its name is
        // written with them here. The sequence gets an increment and a start other than 1, so that
        // both have to come from the engine to be right in the text.
        return {QStringLiteral("CREATE TABLE orders (id INT PRIMARY KEY, amount INT)"),
                QStringLiteral("CREATE VIEW `big orders` AS SELECT id, amount FROM orders WHERE "
                               "amount > 5"),
                QStringLiteral("CREATE FUNCTION add_tax(amount INT) RETURNS INT DETERMINISTIC "
                               "RETURN amount * 2"),
                QStringLiteral("CREATE PROCEDURE log_it(IN x INT) SELECT x AS logged"),
                QStringLiteral("CREATE TRIGGER orders_clamp BEFORE INSERT ON orders FOR EACH ROW "
                               "SET NEW.amount = GREATEST(NEW.amount, 0)"),
                QStringLiteral("CREATE SEQUENCE order_no INCREMENT BY 5 START WITH 100")};
    }

    // Runs a query with one placeholder and gives its single value as text. The name is bound as a
    // value, so a blank in it needs no quoting, except where the engine itself reads the value as
    // an identifier, as PostgreSQL's regclass cast does.
    QString scalar(const QString &sql, const QString &name) {
        return vb::CStr(db.scalar(sql, {V(name)}));
    }

    // The objects and what the engine's catalog says of each.
    std::vector<EngineObject> objects() {
        // Asks the engine anew at each call. The tests rely on this: a list taken before a run and
        // one taken after it can be compared to see whether the definition changed.
        if (is("SQLite")) {
            const QString source = QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?");
            // SQLite keeps the whole CREATE statement as its definition. mid(7) cuts the seven
            // characters of "CREATE ", so the catalog part begins at VIEW or TRIGGER and covers
            // the full text the window should show.
            return {{"Views", "big orders", QStringLiteral("Design View: big orders"),
                     QStringLiteral("VIEW \"big orders\" AS"),
                     scalar(source, QStringLiteral("big orders")).mid(7)},
                    {"Triggers", "orders_clamp", QStringLiteral("Design Trigger: orders_clamp"),
                     QStringLiteral("TRIGGER orders_clamp AFTER INSERT"),
                     scalar(source, QStringLiteral("orders_clamp")).mid(7)}};
        }
        // Each kind keeps a different share of its definition. The view gives only its query, and
        // its name carries quotes inside the value because regclass parses it as an identifier.
        // The function gives only its body, so the closing $function$ is added. The trigger gives
        // a whole statement, cut after "CREATE ". The sequence is put together from its increment
        // and start, here 5 and 100, with PostgreSQL's defaults for the other options.
        if (is("PostgreSQL"))
            return {
                {"Views", "big orders", QStringLiteral("Design View: public.big orders"),
                 QStringLiteral("VIEW public.\"big orders\" AS\n"),
                 scalar(QStringLiteral("SELECT pg_get_viewdef(?::regclass, true)"),
                        QStringLiteral("\"big orders\""))},
                {"Functions", "clamp_amount",
                 QStringLiteral("Design Function: public.clamp_amount"),
                 QStringLiteral("FUNCTION public.clamp_amount()\n RETURNS trigger"),
                 scalar(QStringLiteral("SELECT prosrc FROM pg_proc WHERE proname = ?"),
                        QStringLiteral("clamp_amount")) +
                     QStringLiteral("$function$\n")},
                {"Triggers", "orders_clamp", QStringLiteral("Design Trigger: orders_clamp"),
                 QStringLiteral("TRIGGER orders_clamp BEFORE INSERT ON"),
                 scalar(QStringLiteral("SELECT pg_get_triggerdef(oid, true) FROM pg_trigger WHERE "
                                       "tgname = ?"),
                        QStringLiteral("orders_clamp"))
                     .mid(7)},
                {"Sequences", "order_no", QStringLiteral("Design Sequence: public.order_no"),
                 QStringLiteral("SEQUENCE public.order_no\n"),
                 QStringLiteral("INCREMENT BY ") +
                     scalar(QStringLiteral("SELECT increment_by FROM pg_sequences WHERE "
                                           "sequencename = ?"),
                            QStringLiteral("order_no")) +
                     QStringLiteral("\nMINVALUE 1\nMAXVALUE 9223372036854775807\nSTART WITH ") +
                     scalar(QStringLiteral("SELECT start_value FROM pg_sequences WHERE "
                                           "sequencename = ?"),
                            QStringLiteral("order_no")) +
                     QStringLiteral("\nCACHE 1\nNO CYCLE")}};
        // Shared by the function and the procedure. It gives the body alone, so the parameters,
        // the return type and DETERMINISTIC are checked through the head instead.
        const QString routine = QStringLiteral(
            "SELECT ROUTINE_DEFINITION FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = "
            "DATABASE() AND ROUTINE_NAME = ?");
        // MariaDB's information_schema keeps the query of a view and the body of a trigger without
        // their clauses, which the heads cover. INT comes back as int(11), the engine's own
        // spelling of the type. The increment of the sequence is selected from the sequence
        // itself, as from a table; a table name cannot be bound as a value, so scalar() is not
        // used for it.
        return {{"Views", "big orders", QStringLiteral("Design View: big orders"),
                 QStringLiteral("VIEW `big orders` AS\n"),
                 scalar(QStringLiteral("SELECT VIEW_DEFINITION FROM information_schema.VIEWS WHERE "
                                       "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ?"),
                        QStringLiteral("big orders"))},
                {"Functions", "add_tax", QStringLiteral("Design Function: add_tax"),
                 QStringLiteral(
                     "FUNCTION `add_tax`(`amount` int(11))\nRETURNS int(11)\nDETERMINISTIC\n"),
                 scalar(routine, QStringLiteral("add_tax"))},
                {"Procedures", "log_it", QStringLiteral("Design Procedure: log_it"),
                 QStringLiteral("PROCEDURE `log_it`(IN `x` int(11))\n"),
                 scalar(routine, QStringLiteral("log_it"))},
                {"Triggers", "orders_clamp", QStringLiteral("Design Trigger: orders_clamp"),
                 QStringLiteral("TRIGGER `orders_clamp` BEFORE INSERT ON `orders`\nFOR EACH ROW\n"),
                 scalar(QStringLiteral("SELECT ACTION_STATEMENT FROM information_schema.TRIGGERS "
                                       "WHERE TRIGGER_SCHEMA = DATABASE() AND TRIGGER_NAME = ?"),
                        QStringLiteral("orders_clamp"))},
                {"Sequences", "order_no", QStringLiteral("Design Sequence: order_no"),
                 QStringLiteral("SEQUENCE order_no\nSTART WITH 100\n"),
                 QStringLiteral("INCREMENT BY ") +
                     vb::CStr(db.scalar(QStringLiteral("SELECT increment FROM order_no"))) +
                     QStringLiteral("\nCACHE 1000\nNOCYCLE")}};
    }

    // The connection is declared before the window's user, so it is destroyed after it: the main
    // window goes while its connection still exists.
    enginetest::EngineConnection db{GetParam()};
    std::unique_ptr<MainWindowUser> u;
};

// Each object opens with its engine's definition, without the create clause
// (which the strip above the text shows with the clause that changes an
// existing object); run again unchanged, it leaves the engine's definition
// as it was and reads back the same text.
TEST_P(ObjectDesignOnEngine, TableDesignShowsTheEnginesDefinition) {
    // SQLite stands apart from the servers in this test: its Execute creates, theirs alters, and
    // only theirs is run again further down.
    const bool server = !is("SQLite");
    // The list is read once, before any design runs, so o.catalog holds the definition as it was
    // at the start and can serve as the measure after the run.
    for (const EngineObject &o : objects()) {
        SCOPED_TRACE(o.name);
        const QString key = keyOf({u->branch, QLatin1String(o.folder), QLatin1String(o.name)});
        // A QPointer turns null when its window is deleted. The same check made again after F5
        // therefore also shows that the run did not close the window.
        QPointer<frmSqlCommand> w = designFromTree(*u, key);
        ASSERT_TRUE(w) << "no design window for " << o.name;
        // Kept for the comparison after the run, when the window has read the object again.
        const QString loaded = text(w);
        // The head proves the clause and the quoting of the name, the catalog part proves the
        // definition. On SQLite the catalog part alone already reaches from the first word to the
        // last.
        EXPECT_TRUE(loaded.startsWith(o.head)) << loaded.toStdString();
        EXPECT_TRUE(loaded.endsWith(o.catalog)) << loaded.toStdString() << "\n---\n"
                                                << o.catalog.toStdString();
        EXPECT_EQ(w->windowTitle(), o.title);
        EXPECT_EQ(w->cmdCancel()->text(), QStringLiteral("Close"));
        EXPECT_EQ(w->menu(QStringLiteral("mnuDVariant"))->title(), QStringLiteral("Variant: Auto"));
        EXPECT_TRUE(w->txtVariant()->isVisible());
        // Execute names the clause the text runs with: SQLite drops the
        // object and creates it again, the servers alter or replace it.
        const QString execute =
            server ? QStringLiteral("E&xecute Alter") : QStringLiteral("E&xecute Create");
        EXPECT_EQ(w->cmdOk()->text(), execute);
        EXPECT_EQ(w->menuItem(QStringLiteral("mnuDExecute"))->text(), execute);
        // The strip shows both clauses whole, above the text.
        EXPECT_GE(w->txtVariant()->width(),
                  w->txtVariant()->fontMetrics().horizontalAdvance(w->txtVariant()->text()));
        EXPECT_LE(w->txtVariant()->geometry().bottom(), w->txtSql()->geometry().top());
        if (server) {
            // A sequence is changed with ALTER, the other kinds are replaced whole. The blank at
            // the end belongs to the clause and shows in the strip, so the expected text has it
            // too.
            const QString alter = QLatin1String(o.folder) == QLatin1String("Sequences")
                                      ? QStringLiteral("ALTER ")
                                      : QStringLiteral("CREATE OR REPLACE ");
            EXPECT_EQ(w->txtVariant()->text(), QStringLiteral("CREATE / ") + alter);
            // Only the end of the message is compared, because what stands before the state may
            // differ from run to run.
            EXPECT_TRUE(w->StatusBar1()->currentMessage().endsWith(QStringLiteral("VALID")))
                << w->StatusBar1()->currentMessage().toStdString();
        }
        // One picture per engine, since the name of the file holds the engine and only the view is
        // grabbed. The window is made smaller only now, after the strip was measured at the size
        // the window opened with.
        if (QLatin1String(o.folder) == QLatin1String("Views")) {
            w->resize(640, 420);
            w->grab().save(grabFolder + QStringLiteral("/objectdesign-") +
                           QLatin1String(GetParam().name) + QStringLiteral(".png"));
        }
        if (!server)
            continue; // SQLite changes no object in place
        // Run as loaded: the engine keeps the definition it had.
        w->activateWindow();
        // Keys go to the active window, so F5 must wait until the platform has really activated
        // this one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        sqlwindowtest::pressF5(w);
        ASSERT_TRUE(w);
        EXPECT_FALSE(w->txtError()->isVisible()) << w->txtError()->toPlainText().toStdString();
        // After a run the window reads the definition back from the engine. An equal text shows
        // that what the window writes and what it reads agree, so running a design again and again
        // does not make it drift.
        EXPECT_EQ(text(w), loaded);
        EXPECT_FALSE(w->Dirty());
        // The tree was read again and shows the object chosen.
        const forms::NodePtr selected = u->tree->SelectedItem();
        ASSERT_TRUE(selected);
        EXPECT_EQ(selected->Key(), key);
        // The catalog is read a second time and the object is found by its name, so the check does
        // not depend on the order of the list.
        const std::vector<EngineObject> after = objects();
        const auto same = std::find_if(after.begin(), after.end(), [&](const EngineObject &a) {
            return QLatin1String(a.name) == QLatin1String(o.name);
        });
        // The iterator may be used only once it is known to point at an object, so this has to be
        // an assertion that ends the test.
        ASSERT_NE(same, after.end());
        EXPECT_EQ(same->catalog, o.catalog);
    }
}

// A new view made with the wizard where the tree has a schema selected (on
// MariaDB: a database other than the connection's own, which the connection
// then works in): the name the user gives takes that schema in front of it,
// the caption follows at once, and Execute makes the view there, where the
// tree shows it.
TEST_P(ObjectDesignOnEngine, ANewViewGoesToTheSchemaSelectedInTheTree) {
    if (is("SQLite"))
        GTEST_SKIP() << "SQLite has no schemas";
    // Declared outside the branch that fills it, so that the second MariaDB connection lives until
    // the last checks on its database are done. On PostgreSQL it stays null.
    std::unique_ptr<enginetest::EngineConnection> other;
    QString place, placeKey;
    // On PostgreSQL the place is a second schema of the same database, so its key has three parts.
    // The table is made there for the new view to select from.
    if (is("PostgreSQL")) {
        db.execute(QStringLiteral("CREATE SCHEMA sales"));
        db.execute(QStringLiteral("CREATE TABLE sales.orders (id integer)"));
        place = QStringLiteral("sales");
        placeKey = keyOf({u->connection, db.database(), place});
    } else {
        // On MariaDB a schema is a database, so the place is the database of a second connection,
        // and its key has only two parts.
        other = std::make_unique<enginetest::EngineConnection>(GetParam());
        ASSERT_TRUE(other->open());
        other->execute(QStringLiteral("CREATE TABLE orders (id INT)"));
        place = other->database();
        placeKey = keyOf({u->connection, place});
    }
    // The tree reads the connection again and shows the new place.
    u->click(u->connection);
    testsupport::refreshFromFileMenu(u->window);
    // This click has to follow the refresh, as the node of the new place was not in the tree
    // before. It also makes that place the selected one when the menu is used.
    u->click(placeKey);
    testsupport::chooseMenu(u->window,
                            {QStringLiteral("mnuTable"), QStringLiteral("mnuTCreateObject"),
                             QStringLiteral("mnuTCreateObjectX(1)")});
    // Lets the pending events run, so that the window the menu opened is shown before it is looked
    // for.
    QApplication::processEvents();
    QPointer<frmSqlCommand> w = designtest::shownDesign(u->window);
    ASSERT_TRUE(w);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // The first Next leads to the page with the inputs, the second one, after both are filled in,
    // to the finished text.
    sqlwindowtest::click(w->cmdNext());
    QStringList inputs = sqlwindowtest::shownInputs(*w);
    // The whole list is compared, so a third input or another order of the two would also fail
    // here.
    EXPECT_EQ(inputs, (QStringList{QStringLiteral("View name"), QStringLiteral("Table name")}));
    sqlwindowtest::typeInto(sqlwindowtest::visibleInput(*w, QStringLiteral("View name")),
                            QStringLiteral("recent"));
    // The table is typed with its schema and has to arrive in the text just as typed; only the
    // name of the view is completed by the window.
    sqlwindowtest::typeInto(sqlwindowtest::visibleInput(*w, QStringLiteral("Table name")),
                            place + QStringLiteral(".orders"));
    sqlwindowtest::click(w->cmdNext());
    // MariaDB works in the database selected in the tree: the name stays bare.
    const QString name =
        is("PostgreSQL") ? place + QStringLiteral(".recent") : QStringLiteral("recent");
    // The star at the end marks a text that has not been run yet.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Design View: ") + name + QStringLiteral(" *"));
    EXPECT_EQ(text(w), QStringLiteral("VIEW ") + name + QStringLiteral(" AS\nSELECT *\nFROM ") +
                           place + QStringLiteral(".orders"));

    sqlwindowtest::pressF5(w);
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->txtError()->isVisible()) << w->txtError()->toPlainText().toStdString();
    // The schema is bound rather than taken from DATABASE(), because on MariaDB the window may
    // have moved the connection to the other database by now.
    const QString views = QStringLiteral("SELECT COUNT(*) FROM information_schema.views WHERE "
                                         "table_schema = ? AND table_name = 'recent'");
    EXPECT_EQ(scalar(views, place), QStringLiteral("1"));
    // The counterpart of the check above: a view made in the connection's own schema or database
    // would count 1 here.
    EXPECT_EQ(scalar(views, is("PostgreSQL") ? QStringLiteral("public") : db.database()),
              QStringLiteral("0"));
    const forms::NodePtr selected = u->tree->SelectedItem();
    ASSERT_TRUE(selected);
    // The key in the tree ends in the bare name on both engines, although the caption on
    // PostgreSQL shows "sales.recent".
    EXPECT_EQ(selected->Key(),
              keyOf({placeKey, QStringLiteral("Views"), QStringLiteral("recent")}));
}

// Auto on a server: a view changed or renamed, and a trigger changed, run
// with the clause that replaces them there (a renamed view is made beside
// the old one, once the user has been told and said yes); a change the
// engine cannot make in place says why in the error pane and leaves the
// object as it was. SQLite's drop and create is walked in
// tst_designscripts.cpp.
TEST_P(ObjectDesignOnEngine, AutoReplacesAChangedOrRenamedObjectOrSaysWhy) {
    if (is("SQLite"))
        GTEST_SKIP() << "SQLite replaces by dropping and creating";
    // Two servers are left after the skip, so one flag is enough to tell them apart.
    const bool pg = is("PostgreSQL");
    const QString viewDefinition =
        pg ? QStringLiteral("SELECT pg_get_viewdef(?::regclass, true)")
           : QStringLiteral("SELECT VIEW_DEFINITION FROM information_schema.VIEWS WHERE "
                            "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ?");
    // Reads the definition of a view by its bare name. PostgreSQL parses the value as an
    // identifier, so it is put in quotes, without which "big orders" would fail at the blank;
    // MariaDB compares it as plain text.
    auto view = [&](const QString &name) {
        return scalar(viewDefinition, pg ? u'"' + name + u'"' : name);
    };
    // MariaDB's ACTION_STATEMENT holds the body alone. Timing and event are joined in front of it,
    // so that a change from INSERT to UPDATE shows in the one string.
    const QString triggerDefinition =
        pg ? QStringLiteral("SELECT pg_get_triggerdef(oid, true) FROM pg_trigger WHERE tgname = ?")
           : QStringLiteral("SELECT CONCAT(ACTION_TIMING, ' ', EVENT_MANIPULATION, ' ', "
                            "ACTION_STATEMENT) FROM information_schema.TRIGGERS WHERE "
                            "TRIGGER_SCHEMA = DATABASE() AND TRIGGER_NAME = ?");
    // Captions and typed names carry the schema only on PostgreSQL; on MariaDB the prefix is empty
    // and the same expressions serve both.
    const QString schema = pg ? QStringLiteral("public.") : QString();
    // One change the user types, with what the window, the tree and the error pane should show
    // after the run.
    struct Case {
        // More than a label for the trace: the loop compares this text to decide whether a
        // question is expected and which definitions to check. A changed wording has to be changed
        // there as well.
        const char *what;
        const char *folder, *name;
        QString typed;
        QString title;    // of the window after the run
        QString selected; // the node the tree shows selected
        QString error;    // a part of the error pane, or none
    };
    // The name as it must be typed into the text, in the quotes of the engine and, on PostgreSQL,
    // with its schema.
    const QString bigOrders =
        pg ? QStringLiteral("public.\"big orders\"") : QStringLiteral("`big orders`");
    // The cases run in this order on the same objects, so each starts from what the one before
    // left. After the first, "big orders" selects amounts over 7, and the rename that follows must
    // leave exactly that in place. The trigger moves from INSERT to UPDATE, a word its old
    // definition does not contain.
    std::vector<Case> cases = {
        {"view changed", "Views", "big orders",
         QStringLiteral("VIEW %1 AS SELECT id, amount FROM orders WHERE amount > 7").arg(bigOrders),
         QStringLiteral("Design View: ") + schema + QStringLiteral("big orders"),
         QStringLiteral("big orders"), QString()},
        {"view renamed", "Views", "big orders",
         QStringLiteral("VIEW %1small_orders AS SELECT id, amount FROM orders WHERE amount < 5")
             .arg(schema),
         QStringLiteral("Design View: ") + schema + QStringLiteral("small_orders"),
         QStringLiteral("small_orders"), QString()},
        {"trigger changed", "Triggers", "orders_clamp",
         pg ? QStringLiteral("TRIGGER orders_clamp BEFORE UPDATE ON public.orders FOR EACH ROW "
                             "EXECUTE FUNCTION clamp_amount()")
            : QStringLiteral("TRIGGER orders_clamp BEFORE UPDATE ON orders FOR EACH ROW SET "
                             "NEW.amount = GREATEST(NEW.amount, 1)"),
         QStringLiteral("Design Trigger: orders_clamp"), QStringLiteral("orders_clamp"), QString()},
    };
    // PostgreSQL replaces a view only with the columns it had: the engine's
    // reason shows, the typed text stays to be mended.
    if (pg)
        cases.push_back({"view loses a column", "Views", "big orders",
                         QStringLiteral("VIEW %1 AS SELECT id FROM orders").arg(bigOrders),
                         QStringLiteral("Design View: public.big orders *"),
                         QStringLiteral("big orders"),
                         QStringLiteral("cannot drop columns from view")});
    // Each case chooses the object in the tree anew and opens its design from there, so it starts
    // from a text just read from the engine.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Read before the run of each case, since the first case changes this view on purpose and
        // the later ones have to keep what it left.
        const QString bigBefore = view(QStringLiteral("big orders"));
        const QString key = keyOf({u->branch, QLatin1String(c.folder), QLatin1String(c.name)});
        QPointer<frmSqlCommand> w = designFromTree(*u, key);
        ASSERT_TRUE(w);
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        EXPECT_EQ(w->menu(QStringLiteral("mnuDVariant"))->title(), QStringLiteral("Variant: Auto"));
        sqlwindowtest::typeCommand(*w, c.typed);
        // A text that names another object is run once the user says so.
        const bool renamed = QLatin1String(c.what) == QLatin1String("view renamed");
        // The answer is set up before F5 is pressed, because the question comes up while the run
        // is under way. The box's contents are kept in asked for the check below.
        testsupport::MessageBoxSeen asked;
        if (renamed)
            u->user.answerMessage(forms::vbYes, testsupport::readMessageBox(asked));
        sqlwindowtest::pressF5(w);
        ASSERT_TRUE(w);
        // Nothing left over means that the prepared answer was used, so the question did come up
        // in the renamed case.
        EXPECT_EQ(u->user.remaining(), 0u);
        if (renamed) {
            EXPECT_EQ(asked.text,
                      QStringLiteral("The text now names the view \"small_orders\", not \"big "
                                     "orders\", which was loaded.\n\n\"small_orders\" will be "
                                     "made (a view of that name is replaced) and \"big orders\" "
                                     "stays as it is.\n\nDo you want to go on?"));
        }
        // The pane must be visible exactly when the case names an error. In the other cases
        // c.error is empty, and the check after this one holds for whatever text the pane has,
        // since each string contains the empty one.
        EXPECT_EQ(w->txtError()->isVisible(), !c.error.isEmpty())
            << w->txtError()->toPlainText().toStdString();
        EXPECT_TRUE(w->txtError()->toPlainText().contains(c.error))
            << w->txtError()->toPlainText().toStdString();
        if (!c.error.isEmpty()) {
            // After a refused run the window keeps what was typed instead of reading the object
            // again; the star in the expected caption goes with it.
            EXPECT_EQ(text(w), c.typed);
        }
        EXPECT_EQ(w->windowTitle(), c.title);
        const forms::NodePtr selected = u->tree->SelectedItem();
        ASSERT_TRUE(selected);
        // Compares the shown name instead of the key. After the rename the selection has to move
        // from "big orders" to the new "small_orders"; after a failure it stays on the object
        // loaded.
        EXPECT_EQ(selected->Text(), c.selected);
        const QString what = QLatin1String(c.what);
        const QString big = view(QStringLiteral("big orders"));
        // Only the first case may change this view. For the rename, the trigger and the refused
        // change, its definition must equal the one read before the run.
        if (what == QLatin1String("view changed")) {
            EXPECT_TRUE(big.contains(QLatin1String("7"))) << big.toStdString();
        } else {
            EXPECT_EQ(big, bigBefore);
        }
        if (what == QLatin1String("view renamed")) {
            // The new view holds the typed condition, amount < 5, so it was made from the typed
            // text and is no copy of the old view.
            EXPECT_TRUE(view(QStringLiteral("small_orders")).contains(QLatin1String("5")));
        }
        if (what == QLatin1String("trigger changed")) {
            const QString trigger = scalar(triggerDefinition, QStringLiteral("orders_clamp"));
            EXPECT_TRUE(trigger.contains(QLatin1String("UPDATE"))) << trigger.toStdString();
        }
    }
}

// Each test of the fixture is run once per entry of the engine list; an engine that cannot be
// opened is skipped in SetUp and does not fail.
INSTANTIATE_TEST_SUITE_P(Engines, ObjectDesignOnEngine, testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

// --- The object's name in the text.

struct NameCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores only.
    const char *label;
    // The kind of object the design is opened for, handed to PopDesign together with the source.
    std::int32_t type;
    const char *source; // a new object's text
    const char *title;
    const char *shown; // the text after the create clause went
};

// The name stands after the earliest keyword outside comments, in any
// letter case and after any blanks and line breaks; quoted names keep their
// blanks and doubled quotes; a name that is still a template term is no
// name yet.
const NameCase nameCases[] = {
    {"QuotedAfterOrReplace", otView, "CREATE OR REPLACE VIEW \"a b\" AS SELECT 1",
     "Design View: a b", "OR REPLACE VIEW \"a b\" AS SELECT 1"},
    {"CommentsBefore", otView,
     "-- VIEW not_this\n/* FUNCTION nor_this */\nCREATE VIEW   \n  totals AS SELECT 1",
     "Design View: totals",
     "-- VIEW not_this\n/* FUNCTION nor_this */\nVIEW   \n  totals AS SELECT 1"},
    {"DoubledQuote", otTrigger, "CREATE TRIGGER \"x\"\"y\" AFTER INSERT ON t BEGIN SELECT 1; END",
     "Design Trigger: x\"y", "TRIGGER \"x\"\"y\" AFTER INSERT ON t BEGIN SELECT 1; END"},
    {"SchemaQualified", otView, "CREATE VIEW main.\"v 1\" AS SELECT 1", "Design View: main.v 1",
     "VIEW main.\"v 1\" AS SELECT 1"},
    {"LowerCase", otView, "create view lower_case as select 1", "Design View: lower_case",
     "view lower_case as select 1"},
    {"LineBreaksAfterKeyword", otView, "CREATE VIEW\n\n  spaced AS SELECT 1", "Design View: spaced",
     "VIEW\n\n  spaced AS SELECT 1"},
    {"NameStillATerm", otView, "CREATE VIEW \xc2\xab#=:View name:view\xc2\xbb AS SELECT 1",
     "Design View: ", "VIEW \xc2\xab#=:View name:view\xc2\xbb AS SELECT 1"},
};

// Holds no state of its own; it only ties the tests to the type of their parameter.
class ObjectNameDetection : public testing::TestWithParam<NameCase> {};

// A design window of a new object from a text, on a SQLite file chosen in
// the tree.
struct NewObjectDesign {
    // The connection is registered and its node clicked before the window is made, so the design
    // finds this SQLite file as the chosen connection. The table t gives typed views something to
    // select from.
    NewObjectDesign(std::int32_t type, const QString &source) {
        db =
            modeltest::TreeFixture::registerSqlite(dir.filePath(QStringLiteral("names.db")),
                                                   {QStringLiteral("CREATE TABLE t (id INTEGER)")});
        tree.click(QStringLiteral("Z1"));
        w = new frmSqlCommand;
        // Closing then deletes the window, and the QPointer turns null with it. Nobody else has to
        // delete what new made here.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->PopDesign(type, source);
    }
    // The window is closed before its connection. The check covers a window that went away during
    // the test.
    ~NewObjectDesign() {
        if (w)
            w->close();
        db->Close();
    }
    // Declared first and so destroyed last: the folder with the database file is removed only
    // after the other members are gone.
    QTemporaryDir dir;
    modeltest::TreeFixture tree;
    ado::ConnectionPtr db;
    QPointer<frmSqlCommand> w;
};

// Two results from one source: the caption shows the name without its quotes, with a doubled quote
// made single, while the text loses the word CREATE and keeps the rest unchanged, comments and
// blanks included. "CREATE OR REPLACE VIEW" thus begins with "OR REPLACE VIEW".
TEST_P(ObjectNameDetection, TheCaptionNamesTheObjectOfTheText) {
    const NameCase c = GetParam();
    // The strings of the table are UTF-8 bytes, and the marks around a template term are not
    // ASCII, so they have to be decoded as UTF-8 to be recognised as a term.
    NewObjectDesign design(c.type, QString::fromUtf8(c.source));
    QPointer<frmSqlCommand> &w = design.w;
    ASSERT_TRUE(w && w->isVisible());
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.title));
    EXPECT_EQ(text(w), QString::fromUtf8(c.shown));
}

// The label of each case names its test, so a failure tells which text was misread.
INSTANTIATE_TEST_SUITE_P(Texts, ObjectNameDetection, testing::ValuesIn(nameCases),
                         [](const testing::TestParamInfo<NameCase> &info) {
                             return std::string(info.param.label);
                         });

// Execute reads the name again from what the user typed: the caption
// follows, without writing the schema into the text.
TEST(ObjectNameDetectionOnExecute, TheCaptionFollowsTheTypedName) {
    // The window opens under first_name, which is never run; only the name typed over it may reach
    // the engine and the caption.
    NewObjectDesign design(otView, QStringLiteral("CREATE VIEW first_name AS SELECT 1"));
    QPointer<frmSqlCommand> &w = design.w;
    const ado::ConnectionPtr &db = design.db;
    ASSERT_TRUE(w);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // With everything selected, the first key typed replaces the old text.
    w->txtSql()->selectAll();
    // Typed without CREATE, as the window shows its texts; the clause is added when the text is
    // run.
    QTest::keyClicks(w->txtSql(), QStringLiteral("VIEW \"second name\" AS SELECT id FROM t"));
    sqlwindowtest::pressF5(w);
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->txtError()->isVisible()) << w->txtError()->toPlainText().toStdString();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Design View: second name"));
    // The window now shows the view as the engine keeps it.
    EXPECT_EQ(text(w), QStringLiteral("VIEW \"second name\" AS SELECT id FROM t"));
    // Asks the engine itself, on the design's own connection, so the caption cannot be right while
    // the view is missing.
    EXPECT_EQ(vb::CStr(db->Execute(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE "
                                                  "name = 'second name'"))
                           ->Fields()
                           ->Item(std::int32_t(0))
                           ->Value()),
              QStringLiteral("1"));
}

// --- Oracle, on a recording provider.

class RecordedOracleDesign : public testing::Test {
protected:
    // The order matters: the settings file is written and chosen, the script gets its answers, the
    // provider is registered, and only then is the connection opened and the main window built,
    // which reads the tree from those answers.
    void SetUp() override {
        const QString ini = dir.filePath(QStringLiteral("Sql.ini"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The first section ties the provider's name to the Oracle dialect, whose section follows.
        // SF_UndecoratedNamePattern decides which names need quotes: ORDER_NO fits the pattern and
        // stays bare, PAY'S does not and is written as "PAY'S" in double quotes. SV_ObjectsPro is
        // the query that the answer for ALL_OBJECTS below replies to.
        f.write("[_Providers]\nOraOLEDB.Oracle.1=Oracle\n[SQL_Oracle]\n"
                "SF_UndecoratedNamePattern=[A-Z_][A-Z0-9_$#]*\n"
                "SV_ObjectsPro=SELECT NULL, OWNER, OBJECT_NAME, OBJECT_TYPE, OBJECT_TYPE FROM "
                "ALL_OBJECTS WHERE OWNER = '<?Schema>'\n"
                "KP_PROCEDURE=ODP\nKP_SEQUENCE=ODP\nKP_SYNONYM=ODP\nKP_TRIGGER=DP\n"
                "KP_*PACKAGE=DP\n");
        // Closed before the path is set, so the whole content is on disk when the settings are
        // read.
        f.close();
        // The settings are one instance shared by the whole program, so a path set here would
        // outlast this test; TearDown sets it again.
        SqlIni::instance().setPath(ini);

        // The provider reports the double quote for both ends of a quoted name, which the expected
        // texts use around PAY'S.
        script->answerSchema(
            ado::adSchemaDBInfoLiterals,
            ado::ScriptedRows::of({QStringLiteral("LiteralName"), QStringLiteral("LiteralValue")},
                                  {{V("QUOTE"), V("\"")}, {V("QUOTE_SUFFIX"), V("\"")}}));
        // The catalog is Null, so the tree has no level for it and the branch below is made of
        // connection and SCOTT only.
        script->answerSchema(
            ado::adSchemaSchemata,
            ado::ScriptedRows::of({QStringLiteral("CATALOG_NAME"), QStringLiteral("SCHEMA_NAME")},
                                  {{vb::Null, V("SCOTT")}}));
        // The view EMP_V comes to the tree from this rowset; the procedure, sequence, synonym,
        // trigger and package come from the query on ALL_OBJECTS.
        script->answerSchema(
            ado::adSchemaTables,
            ado::ScriptedRows::of({QStringLiteral("TABLE_CATALOG"), QStringLiteral("TABLE_SCHEMA"),
                                   QStringLiteral("TABLE_NAME"), QStringLiteral("TABLE_TYPE")},
                                  {{vb::Null, V("SCOTT"), V("EMP"), V("TABLE")},
                                   {vb::Null, V("SCOTT"), V("EMP_V"), V("VIEW")}}));
        // A statement is matched by a pattern found in its text. The rows follow the five columns
        // SV_ObjectsPro selects, so the object type stands there twice.
        script->answer(QStringLiteral("FROM ALL_OBJECTS WHERE OWNER"),
                       ado::ScriptedRows::of(
                           {QStringLiteral("C"), QStringLiteral("O"), QStringLiteral("N"),
                            QStringLiteral("T"), QStringLiteral("K")},
                           {{vb::Null, V("SCOTT"), V("PAY'S"), V("PROCEDURE"), V("PROCEDURE")},
                            {vb::Null, V("SCOTT"), V("ORDER_NO"), V("SEQUENCE"), V("SEQUENCE")},
                            {vb::Null, V("SCOTT"), V("EMP_SYN"), V("SYNONYM"), V("SYNONYM")},
                            {vb::Null, V("SCOTT"), V("EMP_AUDIT"), V("TRIGGER"), V("TRIGGER")},
                            {vb::Null, V("SCOTT"), V("PAY_PKG"), V("PACKAGE"), V("PACKAGE")}}));
        // Registered under the same name that the settings file and the connection string use; a
        // difference in any of the three would lose the dialect or the connection.
        ado::registerProvider(
            std::make_shared<ado::RecordingProvider>(QStringLiteral("OraOLEDB.Oracle.1"), script));
        auto con = std::make_shared<ado::Connection>();
        con->Open(QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=far"));
        u = std::make_unique<MainWindowUser>(con);
        ASSERT_TRUE(u->window);
        u->branch = keyOf({u->connection, QStringLiteral("SCOTT")});
    }
    // The windows are closed and the main window is destroyed first, while the settings they
    // worked with are still in force; only then does the path change.
    void TearDown() override {
        if (u && u->window)
            closeDesigns(u->window);
        u.reset();
        SqlIni::instance().setPath(QString());
    }
    // The key of an object of SCOTT, from its folder and its bare name.
    QString object(const char *folder, const char *name) const {
        return keyOf({u->branch, QLatin1String(folder), QLatin1String(name)});
    }
    // The dictionary statements sent since the last clear, with their bound values.
    QStringList sent() const {
        // Gives each statement as "text | value,value", or the text alone when nothing is bound. A
        // value after the bar was sent apart from the statement, so the tests can see that a name
        // was not written into the SQL.
        QStringList lines;
        for (const ado::RecordedCall &c : script->calls) {
            // Reads of schema rowsets are left out, as they carry no statement of the dictionary.
            if (c.kind != ado::RecordedCall::Execute && c.kind != ado::RecordedCall::Open)
                continue;
            QStringList values;
            for (const vb::Variant &v : c.parameters)
                values << vb::CStr(v);
            lines << c.text + (values.isEmpty()
                                   ? QString()
                                   : QStringLiteral(" | ") + values.join(QLatin1Char(',')));
        }
        return lines;
    }

    QTemporaryDir dir;
    // Shared with the registered provider, so an answer added in the middle of a test counts for
    // the statements sent after it.
    ado::RecordingScriptPtr script = std::make_shared<ado::RecordingScript>();
    std::unique_ptr<MainWindowUser> u;
};

// A procedure's lines come from the dictionary in line order, owner and
// name bound as values (the name holds an apostrophe); the text opens as
// the word PROCEDURE with the owner written in front of the name.
TEST_F(RecordedOracleDesign, AProcedureOpensWithItsSourceLinesAndState) {
    // The source is split over two rows, as the dictionary delivers it in pieces; the window has
    // to join them without adding line breaks, since the rows bring their own. The word CREATE is
    // not part of what ALL_SOURCE keeps.
    script->answer(
        QStringLiteral("FROM ALL_SOURCE"),
        ado::ScriptedRows::of({QStringLiteral("TEXT")},
                              {{V("PROCEDURE \"PAY'S\" IS\n")}, {V("BEGIN\n  NULL;\nEND;\n")}}));
    // Answers the second statement of the design; the status bar shows its two values joined by a
    // blank.
    script->answer(
        QStringLiteral("LAST_DDL_TIME"),
        ado::ScriptedRows::of({QStringLiteral("LAST_DDL_TIME"), QStringLiteral("STATUS")},
                              {{V("2026-12-01 10:00:00"), V("VALID")}}));
    // The object is clicked once before the calls are cleared, so whatever the tree reads on the
    // way to it stays out of the list checked below.
    u->click(object("Procedures", "PAY'S"));
    script->clearCalls();
    QPointer<frmSqlCommand> w = designFromTree(*u, object("Procedures", "PAY'S"));
    ASSERT_TRUE(w);
    // Only the name in the first line changes, from "PAY'S" to SCOTT."PAY'S"; the rest of the
    // source stays as delivered.
    EXPECT_EQ(text(w), QStringLiteral("PROCEDURE SCOTT.\"PAY'S\" IS\nBEGIN\n  NULL;\nEND;\n"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Design Procedure: SCOTT.PAY'S"));
    EXPECT_EQ(w->txtVariant()->text(), QStringLiteral("CREATE / CREATE OR REPLACE "));
    EXPECT_EQ(w->menu(QStringLiteral("mnuDVariant"))->title(), QStringLiteral("Variant: Auto"));
    EXPECT_EQ(w->StatusBar1()->currentMessage(), QStringLiteral("2026-12-01 10:00:00 VALID"));
    // The full list is compared, so a further statement would fail too. The apostrophe appears
    // single in the values, where a name written into the SQL would have had to double it.
    EXPECT_EQ(sent(),
              (QStringList{QStringLiteral("SELECT TEXT FROM ALL_SOURCE WHERE OWNER = ? AND NAME = "
                                          "? AND TYPE = ? ORDER BY LINE | SCOTT,PAY'S,PROCEDURE"),
                           QStringLiteral("SELECT LAST_DDL_TIME, STATUS FROM ALL_OBJECTS WHERE "
                                          "OWNER = ? AND OBJECT_NAME = ? AND OBJECT_TYPE = ? | "
                                          "SCOTT,PAY'S,PROCEDURE")}));
    w->resize(640, 420);
    w->grab().save(grabFolder + QStringLiteral("/objectdesign-oracle.png"));
}

// A package's design offers its body, which opens in a window of its own
// from the dictionary's lines of the package body; the package's window
// stays.
TEST_F(RecordedOracleDesign, APackageOpensItsBodyInAWindowOfItsOwn) {
    // Sets the source the dictionary gives next. The same pattern is answered twice in this test,
    // and the later answer has to win, or the second window would show the package again.
    auto source = [&](const char *head) {
        script->answer(QStringLiteral("FROM ALL_SOURCE"),
                       ado::ScriptedRows::of({QStringLiteral("TEXT")}, {{V(head)}, {V("END;\n")}}));
    };
    source("PACKAGE PAY_PKG IS\n");
    QPointer<frmSqlCommand> package = designFromTree(*u, object("Packages", "PAY_PKG"));
    ASSERT_TRUE(package);
    EXPECT_EQ(package->windowTitle(), QStringLiteral("Design Package: SCOTT.PAY_PKG"));
    // The entry for the body is offered only where there is one to open; the one for a structure
    // has to stay hidden for a package.
    EXPECT_TRUE(package->menuItem(QStringLiteral("mnuDOpenBody"))->isVisible());
    EXPECT_FALSE(package->menuItem(QStringLiteral("mnuDOpenStructure"))->isVisible());

    // The new answer has to be in place before the menu is chosen, as the body is read at that
    // moment. Clearing the calls makes the body's query the first one recorded.
    source("PACKAGE BODY PAY_PKG IS\n");
    script->clearCalls();
    package->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(package));
    sqlwindowtest::chooseMenu(*package, QStringLiteral("mnuDesign"),
                              QStringLiteral("mnuDOpenBody"));
    // Two design windows are open now, so the body is found as the visible one that is not the
    // package's.
    frmSqlCommand *body = nullptr;
    for (frmSqlCommand *w : u->window->findChildren<frmSqlCommand *>())
        if (w->isVisible() && w != package)
            body = w;
    ASSERT_NE(body, nullptr);
    // The pointer is tested first: it would be null if opening the body had closed and deleted the
    // package's window.
    EXPECT_TRUE(package && package->isVisible());
    EXPECT_EQ(body->windowTitle(), QStringLiteral("Design Package Body: SCOTT.PAY_PKG"));
    // The owner goes in front of the name after both words of the kind, not after PACKAGE.
    EXPECT_EQ(text(body), QStringLiteral("PACKAGE BODY SCOTT.PAY_PKG IS\nEND;\n"));
    ASSERT_FALSE(sent().isEmpty());
    // The same query as for the package; only the bound type, PACKAGE BODY, tells the two sources
    // apart.
    EXPECT_EQ(sent().first(),
              QStringLiteral("SELECT TEXT FROM ALL_SOURCE WHERE OWNER = ? AND NAME = "
                             "? AND TYPE = ? ORDER BY LINE | "
                             "SCOTT,PAY_PKG,PACKAGE BODY"));
}

// One row of ALL_SEQUENCES and the option lines the design should write for it.
struct SequenceCase {
    const char *label;
    // Kept as text because the limits are longer than a 64-bit integer can hold.
    const char *increment, *maxValue, *minValue, *cycle, *cache, *order;
    // Lines in the order the text writes them, each with its line break; empty where each option
    // has its default.
    const char *lines; // the options the text lists
};

// The defaults for the limits depend on the direction: with an increment of -1 a maximum of -1 is
// the default and is not listed, only the increment is. A cache of 20 is left out, 50 gives CACHE
// 50, and 0 gives NOCACHE. The last case changes everything but the cache, so no CACHE line
// appears between CYCLE and ORDER.
const SequenceCase sequenceCases[] = {
    {"Defaults", "1", "999999999999999999999999999", "1", "N", "20", "N", ""},
    {"DescendingDefaults", "-1", "-1", "-99999999999999999999999999", "N", "20", "N",
     "INCREMENT BY -1\n"},
    {"CacheOf50", "1", "999999999999999999999999999", "1", "N", "50", "N", "CACHE 50\n"},
    {"NoCache", "1", "999999999999999999999999999", "1", "N", "0", "N", "NOCACHE\n"},
    {"Everything", "5", "1000", "10", "Y", "20", "Y",
     "INCREMENT BY 5\nMAXVALUE 1000\nMINVALUE 10\nCYCLE\nORDER\n"},
};

// A sequence lists only the options that differ from the engine's
// defaults, and offers the ALTER terms.
TEST_F(RecordedOracleDesign, ASequenceListsTheOptionsThatDifferFromTheDefaults) {
    for (const SequenceCase &c : sequenceCases) {
        SCOPED_TRACE(c.label);
        // Each round replaces the row for the same sequence, so one tree and one window user serve
        // all the cases.
        script->answer(
            QStringLiteral("FROM ALL_SEQUENCES"),
            ado::ScriptedRows::of({QStringLiteral("INCREMENT_BY"), QStringLiteral("MAX_VALUE"),
                                   QStringLiteral("MIN_VALUE"), QStringLiteral("CYCLE_FLAG"),
                                   QStringLiteral("CACHE_SIZE"), QStringLiteral("ORDER_FLAG")},
                                  {{V(c.increment), V(c.maxValue), V(c.minValue), V(c.cycle),
                                    V(c.cache), V(c.order)}}));
        // Chosen before the calls are cleared, as with the procedure, so that only the statements
        // of the design are counted.
        u->click(object("Sequences", "ORDER_NO"));
        script->clearCalls();
        QPointer<frmSqlCommand> w = designFromTree(*u, object("Sequences", "ORDER_NO"));
        ASSERT_TRUE(w);
        // The line with the name ends in a line break even when no option follows, as in the first
        // case.
        EXPECT_EQ(text(w), QStringLiteral("SEQUENCE SCOTT.ORDER_NO\n") + QLatin1String(c.lines));
        EXPECT_EQ(w->txtVariant()->text(), QStringLiteral("CREATE / ALTER "));
        EXPECT_TRUE(w->menuItem(QStringLiteral("mnuSAppAlterSequenceTerms"))->isVisible());
        // A single statement: unlike a procedure, a sequence is opened without asking ALL_OBJECTS
        // for its time and state.
        EXPECT_EQ(sent(), QStringList{QStringLiteral("SELECT * FROM ALL_SEQUENCES WHERE "
                                                     "SEQUENCE_OWNER = ? AND SEQUENCE_NAME = ? | "
                                                     "SCOTT,ORDER_NO")});
    }
}

// A view's column names are written after its name only where its query
// names them otherwise; a synonym opens in the unknown variant; a trigger
// joins its description and body.
TEST_F(RecordedOracleDesign, ViewsSynonymsAndTriggersOpenInTheirOwnForm) {
    // Three answers work together: the text of the view, the columns its query gives and the
    // columns the view itself has. The query names ENAME and the view NAME, so the list (NAME) has
    // to be written or the view would lose its column name when run.
    script->answer(QStringLiteral("FROM ALL_VIEWS"),
                   ado::ScriptedRows::of({QStringLiteral("TEXT")}, {{V("SELECT ENAME FROM EMP")}}));
    // The pattern is anchored at both ends to match only the query run by itself. The answer has
    // columns but no rows, since only the names matter.
    script->answer(QStringLiteral("^SELECT ENAME FROM EMP$"),
                   ado::ScriptedRows::of({QStringLiteral("ENAME")}));
    script->answer(QStringLiteral("FROM SCOTT\\.EMP_V WHERE 1=0"),
                   ado::ScriptedRows::of({QStringLiteral("NAME")}));
    QPointer<frmSqlCommand> view = designFromTree(*u, object("Views", "EMP_V"));
    ASSERT_TRUE(view);
    EXPECT_EQ(text(view), QStringLiteral("VIEW SCOTT.EMP_V(NAME) AS\nSELECT ENAME FROM EMP"));
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Design View: SCOTT.EMP_V"));
    // The same names: no column list.
    script->answer(QStringLiteral("FROM SCOTT\\.EMP_V WHERE 1=0"),
                   ado::ScriptedRows::of({QStringLiteral("ENAME")}));
    // Opened a second time after the view's column was changed to ENAME; now both names agree and
    // the list must be gone.
    view = designFromTree(*u, object("Views", "EMP_V"));
    ASSERT_TRUE(view);
    EXPECT_EQ(text(view), QStringLiteral("VIEW SCOTT.EMP_V AS\nSELECT ENAME FROM EMP"));

    // The link is Null, so the target is written as owner and name alone, HR.EMPLOYEES.
    script->answer(QStringLiteral("FROM ALL_SYNONYMS"),
                   ado::ScriptedRows::of({QStringLiteral("TABLE_OWNER"),
                                          QStringLiteral("TABLE_NAME"), QStringLiteral("DB_LINK")},
                                         {{V("HR"), V("EMPLOYEES"), vb::Null}}));
    QPointer<frmSqlCommand> synonym = designFromTree(*u, object("Synonyms", "EMP_SYN"));
    ASSERT_TRUE(synonym);
    EXPECT_EQ(text(synonym), QStringLiteral("SYNONYM SCOTT.EMP_SYN FOR\nHR.EMPLOYEES"));
    EXPECT_EQ(synonym->menu(QStringLiteral("mnuDVariant"))->title(), QStringLiteral("Variant: ?"));
    // With the variant unknown there is no pair of clauses to show, so the strip is hidden.
    EXPECT_FALSE(synonym->txtVariant()->isVisible());

    // The description already ends in a line break, which puts the body on a line of its own. The
    // name is kept as the dictionary gives it, without SCOTT in front, in the text as well as in
    // the caption.
    script->answer(
        QStringLiteral("FROM ALL_TRIGGERS"),
        ado::ScriptedRows::of({QStringLiteral("DESCRIPTION"), QStringLiteral("TRIGGER_BODY")},
                              {{V("EMP_AUDIT AFTER INSERT ON EMP\n"), V("BEGIN\n  NULL;\nEND;")}}));
    script->clearCalls();
    QPointer<frmSqlCommand> trigger = designFromTree(*u, object("Triggers", "EMP_AUDIT"));
    ASSERT_TRUE(trigger);
    EXPECT_EQ(text(trigger),
              QStringLiteral("TRIGGER EMP_AUDIT AFTER INSERT ON EMP\nBEGIN\n  NULL;\nEND;"));
    EXPECT_EQ(trigger->windowTitle(), QStringLiteral("Design Trigger: EMP_AUDIT"));
    ASSERT_FALSE(sent().isEmpty());
    EXPECT_EQ(sent().first(), QStringLiteral("SELECT DESCRIPTION, TRIGGER_BODY FROM ALL_TRIGGERS "
                                             "WHERE OWNER = ? AND TRIGGER_NAME = ? | "
                                             "SCOTT,EMP_AUDIT"));
}

// A dictionary without the object's row: the user is told, and no window
// stays behind.
TEST_F(RecordedOracleDesign, AMissingRowIsReportedAndOpensNoWindow) {
    // Columns without a row: the query succeeds but finds nothing, which is another matter than a
    // statement that fails.
    script->answer(QStringLiteral("FROM ALL_SEQUENCES"),
                   ado::ScriptedRows::of({QStringLiteral("INCREMENT_BY")}));
    testsupport::MessageBoxSeen seen;
    // The answer must be waiting before the design is asked for, because the message comes up
    // during that call.
    u->user.answerMessage(forms::vbOK, testsupport::readMessageBox(seen));
    EXPECT_EQ(designFromTree(*u, object("Sequences", "ORDER_NO")), nullptr);
    QApplication::processEvents();
    EXPECT_EQ(seen.text, QStringLiteral("The design can't be retrieved from the provider."));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(u->user.remaining(), 0u);
    // A window given to deleteLater stays a child of the main window until its DeferredDelete
    // event is handled, and processEvents need not do that. The events are sent here explicitly,
    // so that the search finds only windows that were really left behind.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(u->window->findChildren<frmSqlCommand *>().isEmpty());
}

// A provider whose dialect names no source query: the definitions come from
// its views and procedures rowsets, each under its own clause, restricted
// to the object's catalog, owner and name.
TEST(RecordedProviderDesign, DefinitionsComeFromTheProvidersRowsets) {
    // This test needs no fixture and no settings file: the provider's name is in no dialect
    // section, so the definitions have to come from the schema rowsets.
    auto script = std::make_shared<ado::RecordingScript>();
    script->defaultDatabase = QStringLiteral("shop");
    script->databases = QStringList{QStringLiteral("shop")};
    // This provider quotes with a different sign at each end, so the view is expected as [Big
    // Orders], while Refresh needs no quotes.
    script->answerSchema(
        ado::adSchemaDBInfoLiterals,
        ado::ScriptedRows::of({QStringLiteral("LiteralName"), QStringLiteral("LiteralValue")},
                              {{V("QUOTE"), V("[")}, {V("QUOTE_SUFFIX"), V("]")}}));
    const QStringList tableColumns{QStringLiteral("TABLE_CATALOG"), QStringLiteral("TABLE_SCHEMA"),
                                   QStringLiteral("TABLE_NAME"), QStringLiteral("TABLE_TYPE")};
    script->answerSchema(
        ado::adSchemaTables,
        ado::ScriptedRows::of(tableColumns, {{V("shop"), V("dbo"), V("Orders"), V("TABLE")},
                                             {V("shop"), V("dbo"), V("Big Orders"), V("VIEW")}}));
    // The rowset gives the query alone; the clause "VIEW dbo.[Big Orders] AS" in front of it is
    // the window's work.
    script->answerSchema(
        ado::adSchemaViews,
        ado::ScriptedRows::of(
            {QStringLiteral("TABLE_CATALOG"), QStringLiteral("TABLE_SCHEMA"),
             QStringLiteral("TABLE_NAME"), QStringLiteral("VIEW_DEFINITION")},
            {{V("shop"), V("dbo"), V("Big Orders"), V("SELECT * FROM Orders WHERE Amount > 5")}}));
    // As with the view, the definition is the bare body, and the window adds the PROCEDURE clause
    // and AS.
    script->answerSchema(
        ado::adSchemaProcedures,
        ado::ScriptedRows::of({QStringLiteral("PROCEDURE_CATALOG"),
                               QStringLiteral("PROCEDURE_SCHEMA"), QStringLiteral("PROCEDURE_NAME"),
                               QStringLiteral("PROCEDURE_TYPE"),
                               QStringLiteral("PROCEDURE_DEFINITION")},
                              {{V("shop"), V("dbo"), V("Refresh"), V("PROCEDURE"),
                                V("UPDATE Orders SET Amount = 0")}}));
    ado::registerProvider(
        std::make_shared<ado::RecordingProvider>(QStringLiteral("Tabular.Recorded.1"), script));
    auto con = std::make_shared<ado::Connection>();
    con->Open(QStringLiteral("Provider=Tabular.Recorded.1;Data Source=far"));
    MainWindowUser u(con);
    ASSERT_TRUE(u.window);
    // This provider has a catalog as well as an owner, so the key has three parts where the
    // recorded Oracle has two.
    u.branch = keyOf({u.connection, QStringLiteral("shop"), QStringLiteral("dbo")});

    QPointer<frmSqlCommand> view =
        designFromTree(u, keyOf({u.branch, QStringLiteral("Views"), QStringLiteral("Big Orders")}));
    ASSERT_TRUE(view);
    EXPECT_EQ(text(view),
              QStringLiteral("VIEW dbo.[Big Orders] AS\nSELECT * FROM Orders WHERE Amount > 5"));
    EXPECT_EQ(view->menu(QStringLiteral("mnuDVariant"))->title(), QStringLiteral("Variant: Auto"));
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Design View: dbo.Big Orders"));
    // Searched from the end, to find the latest read of the views rowset; the tree may have read
    // the same one earlier without naming a view.
    const auto viewsCall =
        std::find_if(script->calls.rbegin(), script->calls.rend(), [](const ado::RecordedCall &c) {
            return c.kind == ado::RecordedCall::Schema && c.schema == ado::adSchemaViews;
        });
    ASSERT_NE(viewsCall, script->calls.rend());
    // The count is asserted before the third value is used. The restrictions stand in the order
    // catalog, owner, name, so index 2 is the name, unquoted.
    ASSERT_EQ(viewsCall->parameters.size(), 3u);
    EXPECT_EQ(vb::CStr(viewsCall->parameters[2]), QStringLiteral("Big Orders"));

    QPointer<frmSqlCommand> procedure = designFromTree(
        u, keyOf({u.branch, QStringLiteral("Procedures"), QStringLiteral("Refresh")}));
    ASSERT_TRUE(procedure);
    EXPECT_EQ(text(procedure),
              QStringLiteral("PROCEDURE dbo.Refresh AS\nUPDATE Orders SET Amount = 0"));
    // There is no TearDown here, so the test closes its design windows itself before the main
    // window goes out of scope.
    closeDesigns(u.window);
}

} // namespace
