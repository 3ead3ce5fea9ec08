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

// No table of a hostile name beforehand: the designer makes each.
class HostileCreates : public designertest::Designer {
protected:
    void SetUp() override {
        designertest::Designer::SetUp();
        if (IsSkipped())
            return;
        hostile::registerSqliteSideEffect();
        hostile::sqliteCalls() = 0;
        hostile::prepareVictim(GetParam(), db);
        selectTablesFolder();
    }
    // The names of the table's plain (not unique) indexes.
    QStringList plainIndexes(const QString &table) {
        const QString literal = u'\'' + QString(table).replace(u'\'', QStringLiteral("''")) + u'\'';
        return rows(modeltest::PerEngine<QString>{
            QStringLiteral("SELECT name FROM pragma_index_list(%1) WHERE \"unique\" = 0")
                .arg(literal),
            QStringLiteral("SELECT indexname FROM pg_indexes WHERE tablename = %1 AND "
                           "indexdef NOT LIKE '%UNIQUE%'")
                .arg(literal),
            QStringLiteral("SELECT INDEX_NAME FROM information_schema.STATISTICS WHERE "
                           "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = %1 AND NON_UNIQUE = 1")
                .arg(literal)}
                        .of(GetParam()));
    }
};

// A table given a hostile name at Create Table is made under that name with
// its key and its indexed column, and takes rows; its key and its index are
// named after it, within the longest name the engine keeps.
TEST_P(HostileCreates, ANewTableAndItsIndexAreMadeUnderTheirOwnNames) {
    for (const HostileName &n : hostile::names(GetParam())) {
        SCOPED_TRACE(n.label);
        designNew();
        ASSERT_TRUE(form);
        typeInto(1, 1, QStringLiteral("id"));
        pick(1, 2, QStringLiteral("Long"));
        pick(1, 6, QStringLiteral("Primary"));
        press("cmdAppend");
        typeInto(2, 1, QStringLiteral("v"));
        typeInto(2, 3, QStringLiteral("20"));
        pick(2, 6, QStringLiteral("Index"));
        answers.answerText(n.name);
        press("cmdCreateTable");
        QCoreApplication::processEvents();
        EXPECT_EQ(answers.remaining(), 0u);
        EXPECT_EQ(names(catalogColumns(n.name)), (QStringList{"id", "v"}));
        const QString table = hostile::quoted(GetParam(), n.name);
        db.execute(QStringLiteral("INSERT INTO ") + table +
                   QStringLiteral(" (id, v) VALUES (1, 'a'), (2, 'a')"));
        EXPECT_EQ(
            rows(QStringLiteral("SELECT id, v FROM ") + table + QStringLiteral(" ORDER BY id")),
            (QStringList{"1|a", "2|a"}));
        const QStringList indexes = plainIndexes(n.name);
        ASSERT_EQ(indexes.size(), 1);
        EXPECT_TRUE(indexes[0].startsWith(QStringLiteral("IX_") + n.name.left(20)))
            << hostile::printable(indexes[0]);
        hostile::expectNothingElseRan(db.connection, n.label);
        if (form)
            delete form.data();
    }
}

INSTANTIATE_TEST_SUITE_P(SQLite, HostileCreates, testing::Values(enginetest::engines[0]),
                         enginetest::engineName);
INSTANTIATE_TEST_SUITE_P(PostgreSQL, HostileCreates, testing::Values(enginetest::engines[1]),
                         enginetest::engineName);
INSTANTIATE_TEST_SUITE_P(MariaDB, HostileCreates, testing::Values(enginetest::engines[2]),
                         enginetest::engineName);

INSTANTIATE_TEST_SUITE_P(SQLite, HostileDesigns, testing::Values(enginetest::engines[0]),
                         enginetest::engineName);
INSTANTIATE_TEST_SUITE_P(PostgreSQL, HostileDesigns, testing::Values(enginetest::engines[1]),
                         enginetest::engineName);
INSTANTIATE_TEST_SUITE_P(MariaDB, HostileDesigns, testing::Values(enginetest::engines[2]),
                         enginetest::engineName);

} // namespace
