// A delete that takes records of other tables with it (foreign keys ON
// DELETE CASCADE): before the record goes, the user is told how many records
// of which tables go with it, and No keeps every one of them.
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
                 // Set to NULL, not deleted: not among what goes.
                 "CREATE TABLE remark (id INTEGER PRIMARY KEY, parentid INTEGER, "
                 "FOREIGN KEY (parentid) REFERENCES parent (id) ON DELETE SET NULL)",
                 "INSERT INTO parent VALUES (1, 'one'), (2, 'two'), (3, 'three'), (4, 'four')",
                 "INSERT INTO child VALUES (10, 1), (11, 1), (12, 2)",
                 "INSERT INTO grandchild VALUES (100, 10), (101, 10), (102, 11), (103, 12)",
                 "INSERT INTO remark VALUES (1, 1), (2, 2)",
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
    }
}

TEST_P(CascadingDelete, TheQuestionNamesWhatGoesAndNoKeepsIt) {
    struct Case {
        const char *id;
        const char *going; // empty: nothing goes with it, nobody is asked
    };
    const Case cases[] = {
        {"1", "2 records of child and 3 records of grandchild"},
        {"2", "1 record of child and 1 record of grandchild"},
        {"3", ""},
    };
    frmTab *w = u->open(u->table(QStringLiteral("parent")));
    ASSERT_TRUE(w);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const QString going = QString::fromLatin1(c.going);
        const QString question =
            QStringLiteral("Deleting this record also deletes %1 that depend on it.\n\n"
                           "Do you want to delete them all?")
                .arg(going);
        const QList<QList<QStringList>> before = dump();
        if (!going.isEmpty()) {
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
        EXPECT_EQ(after[3].size(), 2);
        for (const QStringList &row : after[3])
            EXPECT_NE(row.value(1), QString::fromLatin1(c.id));
    }
    const QList<QList<QStringList>> end = dump();
    EXPECT_EQ(end[0], (QList<QStringList>{{QStringLiteral("4"), QStringLiteral("four")}}));
    EXPECT_TRUE(end[1].isEmpty() && end[2].isEmpty());
    EXPECT_EQ(end[3], (QList<QStringList>{{QStringLiteral("1"), QString()},
                                          {QStringLiteral("2"), QString()}}));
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

INSTANTIATE_TEST_SUITE_P(Engines, CascadingDelete, ::testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

} // namespace
