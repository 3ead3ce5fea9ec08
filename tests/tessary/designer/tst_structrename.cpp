// Renaming columns in the table designer: a view that reads the column
// reads it under its new name on every engine (MariaDB changes no view by
// itself), and an alter refused half-way on an engine that keeps each change
// at once can be pressed again once mended.
#include "tests/tessary/designer/designerfixture.h"

namespace {

using designertest::Designer;
using testsupport::MessageBoxSeen;

class DesignerRename : public Designer {};

// The view's own columns keep their names; its rows come from the renamed
// column. Before, MariaDB said "Table altered" and the view no longer opened.
TEST_P(DesignerRename, AViewThatReadsARenamedColumnReadsItStill) {
    db.execute(QStringLiteral("CREATE TABLE vt (id INTEGER NOT NULL PRIMARY KEY, a INTEGER, "
                              "b INTEGER)"));
    db.execute(QStringLiteral("INSERT INTO vt VALUES (1, 10, 100), (2, 20, 200)"));
    db.execute(QStringLiteral("CREATE VIEW vv AS SELECT x.a, b AS bee FROM vt x WHERE x.a > 15"));
    db.execute(QStringLiteral("CREATE VIEW vw AS SELECT vt.a + vt.b AS total FROM vt"));
    selectTablesFolder();
    designExisting(QStringLiteral("vt"));
    typeInto(2, 1, QStringLiteral("renamed"));
    MessageBoxSeen done;
    answers.answerMessage(forms::vbOK, testsupport::readMessageBox(done));
    press("cmdAlterTable");
    EXPECT_EQ(done.text, "Table altered");
    EXPECT_EQ(names(catalogColumns(QStringLiteral("vt"))), (QStringList{"id", "renamed", "b"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM vv")), QStringList{"20|200"});
    EXPECT_EQ(rows(QStringLiteral("SELECT total FROM vw ORDER BY total")),
              (QStringList{"110", "220"}));
}

// A column renamed and given a type its value does not take: the engine
// refuses the type after the rename. On MariaDB, which keeps the rename,
// the type chosen back and Alter pressed again finds the column by its new
// name and leaves it so. Before, the second press looked for the column by
// its old name ("Item cannot be found in the collection") until the
// designer was opened again.
TEST_P(DesignerRename, AnAlterRefusedHalfWayIsMendedAndPressedAgain) {
    if (is("SQLite"))
        GTEST_SKIP() << "SQLite takes any value into a column of any type";
    db.execute(QStringLiteral("CREATE TABLE twice (id INTEGER NOT NULL PRIMARY KEY, a INTEGER, "
                              "b INTEGER)"));
    db.execute(QStringLiteral("INSERT INTO twice VALUES (1, 10, 100)"));
    selectTablesFolder();
    designExisting(QStringLiteral("twice"));
    const QString type = grid().Text(2, 2);
    typeInto(2, 1, QStringLiteral("c"));
    pick(2, 2, QStringLiteral("Date"));
    MessageBoxSeen refused;
    answers.answerMessage(forms::vbOK, testsupport::readMessageBox(refused));
    press("cmdAlterTable");
    EXPECT_EQ(refused.title, "Alter Table");
    if (is("MariaDB")) {
        EXPECT_TRUE(refused.text.contains(QLatin1String("the column a was renamed c")))
            << refused.text.toStdString();
    }
    // The box gone, the designer is the user's window again.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.data()));
    pick(2, 2, type);
    MessageBoxSeen done;
    answers.answerMessage(forms::vbOK, testsupport::readMessageBox(done));
    press("cmdAlterTable");
    EXPECT_EQ(done.text, "Table altered");
    EXPECT_EQ(names(catalogColumns(QStringLiteral("twice"))), (QStringList{"id", "c", "b"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT id, c, b FROM twice")), QStringList{"1|10|100"});
}

INSTANTIATE_TEST_SUITE_P(Engines, DesignerRename, testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

} // namespace
