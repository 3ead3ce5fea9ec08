// Tables and columns with names from someone else's database, on each
// engine, through every way a table window makes SQL from a name: the open
// from the tree, an order and a filter of fields picked from the Filter
// dialog's list, a saved edit, a deleted record and a lookup. Each name is
// data: the window shows its own table's rows, the engine holds what the
// user did and nothing else, and side_effect() never runs.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include "platform/forms/visibletext.h"
#include "tests/support/hostilenames.h"
#include "tests/tessary/sqlwindow/sqlwindowuser.h"

#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

using namespace tablewindowtest;
using hostile::HostileName;
using tessary::frmTab;

class HostileTables : public testing::TestWithParam<enginetest::Engine> {
protected:
    void SetUp() override {
        hostile::registerSqliteSideEffect();
        hostile::sqliteCalls() = 0;
        OPEN_ENGINE_OR_SKIP(db);
        hostile::prepareVictim(GetParam(), db);
        // Each table has a column of its own name beside its key.
        for (const HostileName &n : hostile::names(GetParam())) {
            const QString t = q(n.name);
            db.execute(QStringLiteral("CREATE TABLE ") + t +
                       QStringLiteral(" (id INTEGER PRIMARY KEY, ") + t +
                       QStringLiteral(" VARCHAR(20))"));
            db.execute(QStringLiteral("INSERT INTO ") + t +
                       QStringLiteral(" VALUES (1, 'a'), (2, 'b')"));
        }
        makeMore();
        watcher = std::make_shared<ado::Connection>();
        watcher->Open(db.connectionString());
        u = std::make_unique<MainWindowUser>(db.connection);
        ASSERT_TRUE(u->window);
        // A question nobody expected fails the name it came with, and says
        // what an error box in it told.
        u->user.setFailureHandler([](const QString &why) {
            QString told;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frmError"))
                    if (auto *text =
                            w->findChild<QPlainTextEdit *>(QStringLiteral("txtDescription")))
                        told = text->toPlainText();
            ADD_FAILURE() << hostile::printable(why.left(200)) << " " << told.toStdString();
        });
        u->setBranchOf(GetParam().name, db.database());
    }
    void TearDown() override {
        if (watcher && watcher->State() == ado::adStateOpen)
            watcher->Close();
    }

    // Tables a test needs besides, made before the tree reads the database.
    virtual void makeMore() {}
    QString q(const QString &name) const { return hostile::quoted(GetParam(), name); }

    // The rows of a table as the engine holds them, by id.
    QList<QStringList> stored(const QString &name) {
        return storedRows(watcher, q(name), QStringLiteral("id"));
    }

    frmTab *openTable(const HostileName &n) {
        frmTab *w = u->open(u->table(n.name));
        EXPECT_TRUE(w) << n.label;
        return w;
    }
    static void closeWindow(frmTab *w) {
        if (w && w->frame())
            w->frame()->close();
        QApplication::processEvents();
    }
    // Waits until the window shows those rows.
    static bool shows(frmTab *w, const QList<QStringList> &rows) {
        return QTest::qWaitFor([&] { return shownBy(w).rows == rows; }, 20000);
    }

    enginetest::EngineConnection db{GetParam()};
    ado::ConnectionPtr watcher;
    std::unique_ptr<MainWindowUser> u;
};

const QList<QStringList> bothRows{{"1", "a"}, {"2", "b"}};

// Each path in a suite of its own, and each engine in a process of its own
// (instantiated by engine), so that they run beside each other.
class HostileOpens : public HostileTables {};
class HostileFilters : public HostileTables {};
class HostileEdits : public HostileTables {};
// A table whose columns refer to each table of a hostile name, by id; each
// refers to the record 2.
class HostileLookups : public HostileTables {
protected:
    void makeMore() override {
        const std::vector<HostileName> names = hostile::names(GetParam());
        QStringList columns{QStringLiteral("id INTEGER PRIMARY KEY")};
        QStringList keys;
        QStringList twos{QStringLiteral("1")};
        for (std::size_t i = 0; i < names.size(); ++i) {
            columns << QStringLiteral("r%1 INTEGER").arg(i);
            keys << QStringLiteral("FOREIGN KEY (r%1) REFERENCES ").arg(i) + q(names[i].name) +
                        QStringLiteral(" (id)");
            twos << QStringLiteral("2");
        }
        db.execute(QStringLiteral("CREATE TABLE kids (") + columns.join(QStringLiteral(", ")) +
                   QStringLiteral(", ") + keys.join(QStringLiteral(", ")) + u')');
        db.execute(QStringLiteral("INSERT INTO kids VALUES (") + twos.join(QStringLiteral(", ")) +
                   u')');
    }
};

// The Filter dialog's Fields button: its drop-down lists the fields.
QToolButton *fieldsButton(QDialog *dialog) {
    auto *bar = dialog->findChild<QToolBar *>();
    if (!bar || bar->actions().isEmpty())
        return nullptr;
    return qobject_cast<QToolButton *>(bar->widgetForAction(bar->actions().first()));
}

// Picks a field from the Fields button's drop-down as the user does: a
// click on the button's arrow, then on the field in the menu that opens.
void pickField(QDialog *dialog, const QString &name) {
    QToolButton *fields = fieldsButton(dialog);
    ASSERT_TRUE(fields);
    bool picked = false;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu) << "no drop-down";
        for (QAction *item : menu->actions())
            if (item->text() == u' ' + forms::visibleText(name)) {
                // On the start of its text: a long name runs past the screen.
                const QRect place = menu->actionGeometry(item);
                QTest::mouseClick(menu, Qt::LeftButton, {},
                                  QPoint(place.left() + 20, place.center().y()));
                picked = true;
                return;
            }
        menu->close();
    });
    QTest::mouseClick(fields, Qt::LeftButton, {}, QPoint(fields->width() - 6, 4));
    EXPECT_TRUE(picked) << "no field " << hostile::printable(name) << " in the list";
    // Offscreen, the dialog is no longer the active window once the menu
    // has closed, as it is on a desktop.
    dialog->activateWindow();
    QApplication::setActiveWindow(dialog);
}

// Clicks the Filter button of the window's toolbar and works the dialog
// that opens with steps, which end with OK (or Cancel).
void workFilterDialog(MainWindowUser &u, frmTab *w, const std::function<void(QDialog *)> &steps,
                      bool cancelled = false) {
    bool shown = false;
    u.user.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
        QDialog *dialog = prompt.dialog;
        ASSERT_TRUE(dialog);
        ASSERT_EQ(dialog->objectName(), QStringLiteral("frmFilterOrder"));
        // Shown and active, as on a desktop: the toolbar follows the box
        // that takes the focus.
        dialog->show();
        dialog->activateWindow();
        QApplication::setActiveWindow(dialog);
        (void)QTest::qWaitForWindowActive(dialog);
        shown = true;
        steps(dialog);
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("cmdOk"));
        auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel"));
        ASSERT_TRUE(ok && ok->isEnabled() && cancel);
        QTest::mouseClick(cancelled ? cancel : ok, Qt::LeftButton);
    });
    QWidget *filter = toolButtonOf(w, QStringLiteral("Filter"));
    ASSERT_TRUE(filter && filter->isEnabled());
    QTest::mouseClick(filter, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown; }, 10000));
}

// Every table opens from its node and shows its own two rows; the tree,
// the window's title and the column's heading show the name's hidden
// characters visibly.
TEST_P(HostileOpens, EachTableOpensFromTheTreeAndShowsItsOwnRows) {
    for (const HostileName &n : hostile::names(GetParam())) {
        SCOPED_TRACE(n.label);
        frmTab *w = openTable(n);
        if (!w)
            continue;
        EXPECT_TRUE(shows(w, bothRows)) << hostile::printable(n.name);
        const forms::NodePtr node = u->node(u->table(n.name));
        ASSERT_TRUE(node);
        EXPECT_EQ(node->index().data(Qt::DisplayRole).toString(), forms::visibleText(n.name));
        EXPECT_EQ(w->windowTitle(), forms::visibleText(n.name));
        // The heading is the name (one all in capitals with its first letter
        // alone in capitals).
        const QString heading =
            n.name != n.name.toUpper() ? n.name : n.name.left(1) + n.name.mid(1).toLower();
        EXPECT_EQ(shownBy(w).captions.value(1), forms::visibleText(heading));
        if (n.name.contains(QChar(0x202E))) {
            EXPECT_TRUE(
                u->window->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/hostile-names-%1.png")
                                           .arg(QLatin1String(GetParam().name))));
        }
        closeWindow(w);
        hostile::expectNothingElseRan(watcher, n.label);
        EXPECT_EQ(stored(n.name), bothRows);
    }
}

// A field picked from the Filter dialog's list orders the rows, DESC
// clicked after it; picked again into the filter box with " = 'a'" typed
// after it, it keeps the one row. A name holding a character the dialog's
// boxes would change (a carriage return) is refused as it is picked, and
// the table stays as it was.
TEST_P(HostileFilters, FieldsPickedFromTheFilterDialogOrderAndFilterAsNames) {
    for (const HostileName &n : hostile::names(GetParam())) {
        SCOPED_TRACE(n.label);
        frmTab *w = openTable(n);
        if (!w)
            continue;
        ASSERT_TRUE(shows(w, bothRows));
        const bool boxKeepsIt = !n.name.contains(u'\r');
        testsupport::MessageBoxSeen refused;
        workFilterDialog(
            *u, w,
            [&](QDialog *dialog) {
                QWidget *order =
                    sqlwindowtest::editOf(dialog->findChild<QWidget *>(QStringLiteral("txtOrder")));
                ASSERT_TRUE(order);
                QTest::mouseClick(order, Qt::LeftButton, {}, order->rect().center());
                if (!boxKeepsIt)
                    u->user.answerMessage(forms::vbOK, testsupport::readMessageBox(refused));
                pickField(dialog, n.name);
                QToolButton *desc = nullptr;
                for (QToolButton *b : dialog->findChildren<QToolButton *>())
                    if (b->text() == QLatin1String("DESC") && b->isVisible())
                        desc = b;
                ASSERT_TRUE(desc);
                QTest::mouseClick(desc, Qt::LeftButton);
            },
            !boxKeepsIt);
        if (!boxKeepsIt) {
            EXPECT_TRUE(refused.text.contains(QStringLiteral("U+000D")))
                << refused.text.toStdString();
            EXPECT_EQ(u->user.remaining(), 0u);
            EXPECT_TRUE(shows(w, bothRows));
            closeWindow(w);
            hostile::expectNothingElseRan(watcher, n.label);
            continue;
        }
        EXPECT_TRUE(shows(w, {{"2", "b"}, {"1", "a"}})) << hostile::printable(n.name);
        workFilterDialog(*u, w, [&](QDialog *dialog) {
            QWidget *filter =
                sqlwindowtest::editOf(dialog->findChild<QWidget *>(QStringLiteral("txtFilter")));
            ASSERT_TRUE(filter);
            QTest::mouseClick(filter, Qt::LeftButton, {}, filter->rect().center());
            pickField(dialog, n.name);
            QTest::keyClicks(filter, QStringLiteral(" = 'a'"));
        });
        EXPECT_TRUE(shows(w, {{"1", "a"}})) << hostile::printable(n.name);
        closeWindow(w);
        hostile::expectNothingElseRan(watcher, n.label);
        EXPECT_EQ(stored(n.name), bothRows);
    }
}

// A value typed into the name's column is saved into that row alone, and
// the record deleted with the toolbar's Delete goes alone.
TEST_P(HostileEdits, AnEditIsSavedAndADeletedRecordGoesInItsOwnTable) {
    for (const HostileName &n : hostile::names(GetParam())) {
        SCOPED_TRACE(n.label);
        frmTab *w = openTable(n);
        if (!w)
            continue;
        ASSERT_TRUE(shows(w, bothRows));
        u->clickCell(w, 1, 2);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("z"));
        u->press(Qt::Key_Down); // leaves the record, which saves it
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return stored(n.name).value(0).value(1) == u"z"; }, 10000))
            << hostile::printable(n.name);
        u->clickCell(w, 2, 2);
        for (int i = 0; i < 2; ++i) {
            QWidget *button = toolButtonOf(w, QStringLiteral("Delete"));
            ASSERT_TRUE(button && button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
            QApplication::processEvents();
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return stored(n.name).size() == 1; }, 10000));
        EXPECT_EQ(stored(n.name), (QList<QStringList>{{"1", "z"}}));
        closeWindow(w);
        hostile::expectNothingElseRan(watcher, n.label);
    }
}

// A table whose columns refer to each table of a hostile name shows, for
// each key, the text of the record it refers to: the lookup reads the
// foreign table's columns, keys and records by their names.
TEST_P(HostileLookups, EachLookupShowsTheTextOfItsForeignRecord) {
    const std::vector<HostileName> names = hostile::names(GetParam());
    const QList<QStringList> before = storedRows(watcher, QStringLiteral("kids"));
    frmTab *w = u->open(u->table(QStringLiteral("kids")));
    ASSERT_TRUE(w);
    QList<QStringList> expected{QStringList{QStringLiteral("1")}};
    for (std::size_t i = 0; i < names.size(); ++i)
        expected[0] << QStringLiteral("b");
    EXPECT_TRUE(shows(w, expected)) << shownBy(w).rows.value(0).join(u'|').toStdString();
    closeWindow(w);
    hostile::expectNothingElseRan(watcher, "lookups");
    EXPECT_EQ(storedRows(watcher, QStringLiteral("kids")), before);
    for (const HostileName &n : names)
        EXPECT_EQ(stored(n.name), bothRows) << n.label;
}

INSTANTIATE_TEST_SUITE_P(SQLite, HostileOpens, testing::Values(enginetest::engines[0]),
                         enginetest::engineName);
INSTANTIATE_TEST_SUITE_P(PostgreSQL, HostileOpens, testing::Values(enginetest::engines[1]),
                         enginetest::engineName);
INSTANTIATE_TEST_SUITE_P(MariaDB, HostileOpens, testing::Values(enginetest::engines[2]),
                         enginetest::engineName);
INSTANTIATE_TEST_SUITE_P(SQLite, HostileFilters, testing::Values(enginetest::engines[0]),
                         enginetest::engineName);
INSTANTIATE_TEST_SUITE_P(PostgreSQL, HostileFilters, testing::Values(enginetest::engines[1]),
                         enginetest::engineName);
INSTANTIATE_TEST_SUITE_P(MariaDB, HostileFilters, testing::Values(enginetest::engines[2]),
                         enginetest::engineName);
INSTANTIATE_TEST_SUITE_P(SQLite, HostileEdits, testing::Values(enginetest::engines[0]),
                         enginetest::engineName);
INSTANTIATE_TEST_SUITE_P(PostgreSQL, HostileEdits, testing::Values(enginetest::engines[1]),
                         enginetest::engineName);
INSTANTIATE_TEST_SUITE_P(MariaDB, HostileEdits, testing::Values(enginetest::engines[2]),
                         enginetest::engineName);
INSTANTIATE_TEST_SUITE_P(SQLite, HostileLookups, testing::Values(enginetest::engines[0]),
                         enginetest::engineName);
INSTANTIATE_TEST_SUITE_P(PostgreSQL, HostileLookups, testing::Values(enginetest::engines[1]),
                         enginetest::engineName);
INSTANTIATE_TEST_SUITE_P(MariaDB, HostileLookups, testing::Values(enginetest::engines[2]),
                         enginetest::engineName);

} // namespace
