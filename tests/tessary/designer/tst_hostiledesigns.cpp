// The table designer's alter of tables with names from someone else's
// database, on each engine: the column of the table's own name renamed.
// The statements name the table and its columns as data: the table keeps
// its rows under the new name of the column and nothing else changes, and
// side_effect() never runs.
#include "tests/tessary/designer/designerfixture.h"

#include "tests/support/hostilenames.h"

namespace {

using hostile::HostileName;

class HostileDesigns : public designertest::Designer {
protected:
    void SetUp() override {
        designertest::Designer::SetUp();
        if (IsSkipped())
            return;
        hostile::registerSqliteSideEffect();
        hostile::sqliteCalls() = 0;
        hostile::prepareVictim(GetParam(), db);
        for (const HostileName &n : hostile::names(GetParam())) {
            const QString t = hostile::quoted(GetParam(), n.name);
            db.execute(QStringLiteral("CREATE TABLE ") + t +
                       QStringLiteral(" (id INTEGER NOT NULL PRIMARY KEY, ") + t +
                       QStringLiteral(" VARCHAR(20))"));
            db.execute(QStringLiteral("INSERT INTO ") + t +
                       QStringLiteral(" VALUES (1, 'a'), (2, 'b')"));
        }
        selectTablesFolder();
    }
};

TEST_P(HostileDesigns, AnAlterRenamesTheColumnOfTheTableItselfAndKeepsItsRows) {
    for (const HostileName &n : hostile::names(GetParam())) {
        SCOPED_TRACE(n.label);
        designExisting(n.name);
        ASSERT_TRUE(form);
        EXPECT_EQ(column(1), (QStringList{QStringLiteral("id"), n.name}));
        typeInto(2, 1, QStringLiteral("renamed"));
        testsupport::MessageBoxSeen done;
        answers.answerMessage(forms::vbOK, testsupport::readMessageBox(done));
        press("cmdAlterTable");
        EXPECT_EQ(done.text, "Table altered");
        const QString table = hostile::quoted(GetParam(), n.name);
        EXPECT_EQ(names(catalogColumns(n.name)), (QStringList{"id", "renamed"}));
        EXPECT_EQ(rows(QStringLiteral("SELECT id, renamed FROM ") + table +
                       QStringLiteral(" ORDER BY id")),
                  (QStringList{"1|a", "2|b"}));
        hostile::expectNothingElseRan(db.connection, n.label);
        delete form.data();
    }
}

INSTANTIATE_TEST_SUITE_P(SQLite, HostileDesigns, testing::Values(enginetest::engines[0]),
                         enginetest::engineName);
INSTANTIATE_TEST_SUITE_P(PostgreSQL, HostileDesigns, testing::Values(enginetest::engines[1]),
                         enginetest::engineName);
INSTANTIATE_TEST_SUITE_P(MariaDB, HostileDesigns, testing::Values(enginetest::engines[2]),
                         enginetest::engineName);

} // namespace
