// A delete that takes records of other tables with it (foreign keys ON
// DELETE CASCADE) or changes them (ON DELETE SET NULL): before the record
// goes, the user is told how many records of which tables go or change with
// it, and No keeps every one of them as it was; records that cannot be
// counted are asked about too, and a count stopped at its depth says "at
// least".
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include "tests/platform/ado/providers/engines.h"

#include <QMessageBox>

namespace {

using namespace tablewindowtest;
using tessary::frmTab;

class CascadingDelete : public ::testing::TestWithParam<enginetest::Engine> {
protected:
    void SetUp() override {
        if (!db.open())
            GTEST_SKIP() << "no " << GetParam().environment
                         << " in the environment; run under scripts/servers.sh";
        for (const char *sql : {
                 "CREATE TABLE parent (id INTEGER PRIMARY KEY, name VARCHAR(20))",
                 "CREATE TABLE child (id INTEGER PRIMARY KEY, parentid INTEGER, "
                 "FOREIGN KEY (parentid) REFERENCES parent (id) ON DELETE CASCADE)",
                 "CREATE TABLE grandchild (id INTEGER PRIMARY KEY, childid INTEGER, "
                 "FOREIGN KEY (childid) REFERENCES child (id) ON DELETE CASCADE)",
                 // Set to NULL, not deleted: among what changes.
                 "CREATE TABLE remark (id INTEGER PRIMARY KEY, parentid INTEGER, "
                 "FOREIGN KEY (parentid) REFERENCES parent (id) ON DELETE SET NULL)",
                 "INSERT INTO parent VALUES (1, 'one'), (2, 'two'), (3, 'three'), (4, 'four')",
                 "INSERT INTO child VALUES (10, 1), (11, 1), (12, 2)",
                 "INSERT INTO grandchild VALUES (100, 10), (101, 10), (102, 11), (103, 12)",
                 "INSERT INTO remark VALUES (1, 1), (2, 2), (3, 3)",
                 // A tree of records whose chain is deeper than the count goes.
                 "CREATE TABLE node (id INTEGER PRIMARY KEY, up INTEGER, FOREIGN KEY (up) "
                 "REFERENCES node (id) ON DELETE CASCADE)",
                 "INSERT INTO node VALUES (1, NULL), (2, 1), (3, 2), (4, 3), (5, 4), (6, 5), "
                 "(7, NULL)",
             })
            db.execute(QString::fromLatin1(sql));
        u = std::make_unique<MainWindowUser>(db.connection);
        ASSERT_TRUE(u->window);
        u->setBranchOf(GetParam().name, db.database());
    }

    QList<QList<QStringList>> dump() {
        QList<QList<QStringList>> tables;
        for (const char *t : {"parent", "child", "grandchild", "remark"})
            tables << storedRows(db.connection, QString::fromLatin1(t));
        return tables;
    }

    enginetest::EngineConnection db{GetParam()};
    std::unique_ptr<MainWindowUser> u;
};

// Marks the record of that id in the grid and deletes it: the toolbar's
// Delete clicked twice, or Ctrl+Minus pressed twice.
void deleteThroughGrid(MainWindowUser &u, frmTab *w, const QString &id, bool byKeys = false) {
    int row = 0;
    const QList<QStringList> rows = shownBy(w).rows;
    for (int r = 0; r < rows.size(); ++r)
        if (rows[r].value(0) == id)
            row = r + 1;
    ASSERT_GT(row, 0) << "no row shows " << id.toStdString();
    u.clickCell(w, row, 2);
    for (int i = 0; i < 2; ++i) {
        if (byKeys) {
            u.press(Qt::Key_Minus, Qt::ControlModifier);
            continue;
        }
        QWidget *button = toolButtonOf(w, QStringLiteral("Delete"));
        ASSERT_TRUE(button && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
        testsupport::untilTablesSaved();
    }
}

TEST_P(CascadingDelete, TheQuestionNamesWhatGoesAndWhatChangesAndNoKeepsIt) {
    struct Case {
        const char *id;
        const char *question; // empty: nothing goes or changes with it, nobody is asked
    };
    const Case cases[] = {
        {"1", "Deleting this record also deletes 2 records of child and 3 records of grandchild "
              "that depend on it, and empties the reference of 1 record of remark.\n\n"
              "Do you want to delete them all?"},
        {"2", "Deleting this record also deletes 1 record of child and 1 record of grandchild "
              "that depend on it, and empties the reference of 1 record of remark.\n\n"
              "Do you want to delete them all?"},
        {"3", "Deleting this record empties the reference of 1 record of remark.\n\n"
              "Do you want to delete it?"},
        {"4", ""},
    };
    frmTab *w = u->open(u->table(QStringLiteral("parent")));
    ASSERT_TRUE(w);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const QString question = QString::fromLatin1(c.question);
        const QList<QList<QStringList>> before = dump();
        if (!question.isEmpty()) {
            // No: every record stays, and the row is no longer marked.
            testsupport::MessageBoxSeen seen;
            u->user.answerMessage(forms::vbNo, testsupport::readMessageBox(seen));
            deleteThroughGrid(*u, w, QString::fromLatin1(c.id));
            ASSERT_EQ(u->user.remaining(), 0u);
            EXPECT_EQ(seen.text, question);
            EXPECT_EQ(seen.title, w->windowTitle() + QStringLiteral(" - Delete record"));
            EXPECT_EQ(seen.icon, QMessageBox::Warning);
            EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("No"), QStringLiteral("Yes")}));
            EXPECT_EQ(dump(), before);
            EXPECT_EQ(shownBy(w).rows.size(), before[0].size()) << "the record still shows";
            u->user.answerMessage(forms::vbYes);
        }
        // The second record goes by the keys.
        deleteThroughGrid(*u, w, QString::fromLatin1(c.id), c.id[0] == '2');
        ASSERT_EQ(u->user.remaining(), 0u);
        // Yes: the record and what depends on it are gone; a remark that
        // referred to it keeps its row with the reference cleared.
        const QList<QList<QStringList>> after = dump();
        for (const QStringList &row : after[0])
            EXPECT_NE(row.value(0), QString::fromLatin1(c.id));
        EXPECT_EQ(after[0].size(), before[0].size() - 1);
        EXPECT_EQ(after[3].size(), 3);
        for (const QStringList &row : after[3])
            EXPECT_NE(row.value(1), QString::fromLatin1(c.id));
    }
    const QList<QList<QStringList>> end = dump();
    EXPECT_TRUE(end[0].isEmpty() && end[1].isEmpty() && end[2].isEmpty());
    EXPECT_EQ(end[3], (QList<QStringList>{{QStringLiteral("1"), QString()},
                                          {QStringLiteral("2"), QString()},
                                          {QStringLiteral("3"), QString()}}));
}

// A chain deeper than the count goes (a tree of records that cascades to
// itself): the question says that at least the records counted go, and Yes
// deletes the whole chain.
TEST_P(CascadingDelete, ACountStoppedAtItsDepthSaysAtLeast) {
    frmTab *w = u->open(u->table(QStringLiteral("node")));
    ASSERT_TRUE(w);
    testsupport::MessageBoxSeen seen;
    u->user.answerMessage(forms::vbYes, testsupport::readMessageBox(seen));
    deleteThroughGrid(*u, w, QStringLiteral("1"));
    ASSERT_EQ(u->user.remaining(), 0u);
    EXPECT_EQ(seen.text, QStringLiteral("Deleting this record also deletes at least 3 records of "
                                        "node that depend on it.\n\nDo you want to delete them "
                                        "all?"));
    EXPECT_EQ(storedRows(db.connection, QStringLiteral("node")),
              (QList<QStringList>{{QStringLiteral("7"), QString()}}));
}

// The only record deleted, with what depends on it: the grid starts a new
// record for the user to fill, and nothing of it is stored until typed.
TEST_P(CascadingDelete, DeletingTheOnlyRecordStoresNothingNew) {
    db.execute(QStringLiteral("DELETE FROM parent WHERE id <> 1"));
    frmTab *w = u->open(u->table(QStringLiteral("parent")));
    ASSERT_TRUE(w);
    u->user.answerMessage(forms::vbYes);
    deleteThroughGrid(*u, w, QStringLiteral("1"));
    ASSERT_EQ(u->user.remaining(), 0u);
    const QList<QList<QStringList>> after = dump();
    EXPECT_TRUE(after[0].isEmpty() && after[1].isEmpty() && after[2].isEmpty());
    EXPECT_TRUE(shownBy(w).rows.isEmpty());
    w->frame()->close();
    QApplication::processEvents();
    EXPECT_TRUE(dump()[0].isEmpty()) << "closing the window stored nothing either";
}

// The records that would go with it cannot be counted (the user may not read
// the table that refers to it, while the engine deletes there all the
// same): the user is asked with the engine's reason, No keeps everything,
// Yes deletes.
TEST_P(CascadingDelete, RecordsThatCannotBeCountedAreAskedAbout) {
    if (QLatin1String(GetParam().name) != QLatin1String("PostgreSQL"))
        GTEST_SKIP() << "the rights of one table are taken away on PostgreSQL";
    const QString role =
        QStringLiteral("corvane_reader_%1").arg(QCoreApplication::applicationPid());
    db.execute(QStringLiteral("CREATE ROLE %1").arg(role));
    db.execute(QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(role));
    db.execute(QStringLiteral("GRANT SELECT, DELETE ON parent TO %1").arg(role));
    struct RoleDropped {
        enginetest::EngineConnection &db;
        QString role;
        ~RoleDropped() {
            // The table window's work on the shared connection ends first.
            untilConnectionFree(db.connection);
            db.execute(QStringLiteral("RESET ROLE"));
            db.execute(QStringLiteral("DROP OWNED BY %1").arg(role));
            db.execute(QStringLiteral("DROP ROLE %1").arg(role));
        }
    } dropped{db, role};
    frmTab *w = u->open(u->table(QStringLiteral("parent")));
    ASSERT_TRUE(w);
    const QList<QList<QStringList>> before = dump();
    for (const int answer : {forms::vbNo, forms::vbYes}) {
        SCOPED_TRACE(answer == forms::vbNo ? "No" : "Yes");
        ASSERT_TRUE(untilConnectionFree(db.connection));
        db.execute(QStringLiteral("SET ROLE %1").arg(role));
        testsupport::MessageBoxSeen seen;
        u->user.answerMessage(answer, testsupport::readMessageBox(seen));
        deleteThroughGrid(*u, w, QStringLiteral("1"));
        ASSERT_EQ(u->user.remaining(), 0u);
        ASSERT_TRUE(untilConnectionFree(db.connection));
        db.execute(QStringLiteral("RESET ROLE"));
        EXPECT_TRUE(seen.text.startsWith(
            QStringLiteral("Deleting this record may also delete or change records of other "
                           "tables that refer to it, and they could not be counted:\n\n")))
            << seen.text.toStdString();
        EXPECT_TRUE(seen.text.contains(QStringLiteral("permission denied")))
            << seen.text.toStdString();
        EXPECT_TRUE(seen.text.endsWith(QStringLiteral("\n\nDo you want to delete it?")));
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
        if (answer == forms::vbNo) {
            EXPECT_EQ(dump(), before);
        }
    }
    const QList<QList<QStringList>> after = dump();
    EXPECT_EQ(after[0].size(), before[0].size() - 1);
    EXPECT_EQ(after[1], (QList<QStringList>{{QStringLiteral("12"), QStringLiteral("2")}}));
}

INSTANTIATE_TEST_SUITE_P(Engines, CascadingDelete, ::testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

} // namespace
