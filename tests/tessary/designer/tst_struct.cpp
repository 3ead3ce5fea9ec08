// The table designer driven as a user drives it: typing names into the
// grid, choosing types from the cell's list, pressing the buttons; the
// result read back from each engine's own catalog.
#include "tests/tessary/designer/designerfixture.h"

#include "platform/com/stddataformat.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/scriptedanswerer.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

namespace {

using designertest::CatalogColumn;
using designertest::Designer;
using testsupport::MessageBoxSeen;
using vb::Variant;

TEST_P(Designer, CreatesATableFromTheTypedRowsWithNamesThatNeedQuoting) {
    selectTablesFolder();
    designNew();
    EXPECT_EQ(form->windowTitle(), "Table Structure");
    EXPECT_FALSE(button("cmdAlterTable")->isVisible());
    EXPECT_EQ(grid().Rows(), 1);

    typeInto(1, 1, QStringLiteral("id"));
    pick(1, 2, QStringLiteral("AutoNumber"));
    pick(1, 6, QStringLiteral("Primary"));
    press("cmdAppend");
    typeInto(2, 1, QStringLiteral("full \"name\" [x]"));
    pick(2, 2, QStringLiteral("Text"));
    typeInto(2, 3, QStringLiteral("40"));
    tick(2, 5);
    appendColumn(3, QStringLiteral("price"), QStringLiteral("Double"), false);
    EXPECT_EQ(form->windowTitle(), "Table Structure *");
    EXPECT_EQ(column(1), (QStringList{"id", "full \"name\" [x]", "price"}));
    EXPECT_EQ(column(2), (QStringList{"AutoNumber", "Text", "Double"}));
    grab("new");

    const QString name = QStringLiteral("it's \"my\" [table]");
    MessageBoxSeen seen;
    answers.answerText(name, [&](const forms::Prompt &p) {
        EXPECT_EQ(p.title, "Create Table");
        EXPECT_TRUE(p.text.endsWith("Please insert the tablename:"));
    });
    press("cmdCreateTable");
    QCoreApplication::processEvents();
    EXPECT_FALSE(form && form->isVisible()) << "the designer closes after creating";

    const std::vector<CatalogColumn> columns = catalogColumns(name);
    ASSERT_EQ(names(columns), (QStringList{"id", "full \"name\" [x]", "price"}));
    EXPECT_TRUE(columns[0].nullable == is("SQLite")); // SQLite reports no NOT NULL on its row key
    EXPECT_TRUE(columns[1].nullable);
    EXPECT_FALSE(columns[2].nullable);
    EXPECT_TRUE(columns[1].type.contains("char")) << columns[1].type.toStdString();
    // The AutoNumber numbers the rows itself and is the primary key.
    db.execute(QStringLiteral("INSERT INTO %1 (%2, price) VALUES ('a', 1.5)")
                   .arg(quoted(name), quoted("full \"name\" [x]")));
    db.execute(QStringLiteral("INSERT INTO %1 (%2, price) VALUES ('b', 2.5)")
                   .arg(quoted(name), quoted("full \"name\" [x]")));
    EXPECT_EQ(rows(QStringLiteral("SELECT id, price FROM %1 ORDER BY id").arg(quoted(name))),
              (QStringList{"1|1.5", "2|2.5"}));
    EXPECT_THROW(
        db.execute(QStringLiteral("INSERT INTO %1 (id, price) VALUES (1, 3)").arg(quoted(name))),
        vb::VbError);
    // The new table shows in the tree.
    tree.expand(folder("Tables"));
    EXPECT_TRUE(tree.childTexts(folder("Tables")).contains(name));
}

// A table with the kinds of column a database holds, as the designer reads
// it: each type by a name of the list (an exact number as Decimal with its
// precision and scale, bytes as Binary, a flag as Boolean), never the
// engine's own spelling nor the data layer's; the key column takes no Null.
TEST_P(Designer, ReadsEveryKindOfColumnByItsTypeName) {
    const QString bytes =
        modeltest::PerEngine<QString>{QStringLiteral("BLOB"), QStringLiteral("BYTEA"),
                                      QStringLiteral("LONGBLOB")}
            .of(GetParam());
    db.execute(QStringLiteral("CREATE TABLE kinds (id INTEGER NOT NULL PRIMARY KEY, price "
                              "DECIMAL(10,2), note VARCHAR(30), pic %1, done BOOLEAN, ratio "
                              "DOUBLE PRECISION)")
                   .arg(bytes));
    selectTablesFolder();
    designExisting(QStringLiteral("kinds"));
    EXPECT_EQ(column(2), (QStringList{is("SQLite") ? "AutoNumber" : "Long", "Decimal", "Text",
                                      "Binary", "Boolean", "Double"}));
    EXPECT_EQ(column(3), (QStringList{"", "10", "30", "", "", ""}));
    EXPECT_EQ(column(4), (QStringList{"", "2", "", "", "", ""}));
    EXPECT_EQ(checks(5), (std::vector<bool>{false, true, true, true, true, true}));
    EXPECT_EQ(column(6)[0], "Primary");
    grab("kinds");
}

TEST_P(Designer, ReadsATableAndAltersItKeepingItsRows) {
    db.execute(QStringLiteral("CREATE TABLE parts (id INTEGER NOT NULL PRIMARY KEY, "
                              "name VARCHAR(20), old VARCHAR(10), qty INTEGER, code VARCHAR(8))"));
    db.execute(QStringLiteral("CREATE UNIQUE INDEX ux_code ON parts (code)"));
    db.execute(QStringLiteral("INSERT INTO parts VALUES (1, 'bolt', 'x', 10, 'B1')"));
    db.execute(QStringLiteral("INSERT INTO parts VALUES (2, 'nut', NULL, 20, 'N1')"));
    selectTablesFolder();
    designExisting(QStringLiteral("parts"));
    EXPECT_EQ(form->windowTitle(), "Design: parts");
    EXPECT_EQ(column(1), (QStringList{"id", "name", "old", "qty", "code"}));
    // SQLite numbers an integer primary key itself.
    EXPECT_EQ(column(2)[0], is("SQLite") ? "AutoNumber" : "Long");
    EXPECT_EQ(column(3)[1], "20");
    EXPECT_EQ(checks(5), (std::vector<bool>{false, true, true, true, true}));
    EXPECT_EQ(column(6), (QStringList{"Primary", "-", "-", "-", "Unique"}));
    EXPECT_FALSE(button("cmdAlterTable")->isEnabled());
    grab("design");

    typeInto(2, 1, QStringLiteral("title"));
    EXPECT_TRUE(button("cmdAlterTable")->isEnabled());
    clickCell(3, 1);
    press("cmdDelete");
    EXPECT_EQ(column(1), (QStringList{"id", "title", "qty", "code"}));
    pick(3, 2, QStringLiteral("Double"));
    pick(4, 6, QStringLiteral("-"));
    appendColumn(5, QStringLiteral("note"), QStringLiteral("Text"), true);
    grab("altered");

    alterDropping("The column old holds data in 1 rows");

    const std::vector<CatalogColumn> columns = catalogColumns(QStringLiteral("parts"));
    EXPECT_EQ(names(columns), (QStringList{"id", "title", "qty", "code", "note"}));
    EXPECT_TRUE(columns[2].type.contains("double") || columns[2].type.contains("real") ||
                columns[2].type.contains("float"))
        << columns[2].type.toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT id, title, qty, code, note FROM parts ORDER BY id")),
              (QStringList{"1|bolt|10|B1|NULL", "2|nut|20|N1|NULL"}));
    // The unique index on code went; a second B1 is taken now.
    db.execute(QStringLiteral("INSERT INTO parts (id, title, qty, code) VALUES (3, 'x', 1, 'B1')"));
    // The designer was loaded again from the table.
    EXPECT_EQ(column(1), (QStringList{"id", "title", "qty", "code", "note"}));
    EXPECT_EQ(form->windowTitle(), "Design: parts");
}

TEST_P(Designer, ARefusedTableIsReportedAndTheDesignerKeepsItsRows) {
    db.execute(QStringLiteral("CREATE TABLE taken (id INTEGER NOT NULL PRIMARY KEY, note "
                              "VARCHAR(10))"));
    db.execute(QStringLiteral("INSERT INTO taken VALUES (1, 'kept')"));
    selectTablesFolder();
    designNew();
    typeInto(1, 1, QStringLiteral("other"));
    pick(1, 2, QStringLiteral("Long"));
    MessageBoxSeen refused;
    answers.answerText(QStringLiteral("taken"))
        .answerMessage(forms::vbOK, testsupport::readMessageBox(refused));
    press("cmdCreateTable");
    EXPECT_EQ(refused.title, "Creating table - Table taken");
    EXPECT_FALSE(refused.text.isEmpty());
    EXPECT_TRUE(form && form->isVisible()) << "the designer stays open with its rows";
    EXPECT_EQ(column(1), QStringList{"other"});
    EXPECT_EQ(names(catalogColumns(QStringLiteral("taken"))), (QStringList{"id", "note"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM taken")), QStringList{"1|kept"});
}

TEST_P(Designer, AnUnchangedTableIsLeftAsItWasWhateverCellsWereVisited) {
    db.execute(QStringLiteral("CREATE TABLE kept (id INTEGER NOT NULL PRIMARY KEY, "
                              "name VARCHAR(20), qty INTEGER)"));
    db.execute(QStringLiteral("INSERT INTO kept VALUES (1, 'bolt', 10)"));
    selectTablesFolder();
    designExisting(QStringLiteral("kept"));
    const QStringList types = column(2);
    // Every cell entered and left, by click and by key, changes nothing.
    for (int row = 1; row <= 3; ++row) {
        clickCell(row, 1);
        for (int col = 1; col < 7; ++col)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    clickCell(1, 2);
    clickCell(1, 6);
    clickCell(2, 1);
    EXPECT_EQ(column(1), (QStringList{"id", "name", "qty"}));
    EXPECT_EQ(column(2), types);
    EXPECT_FALSE(button("cmdAlterTable")->isEnabled());
    // The same name typed again counts as an edit; altering keeps every column.
    typeInto(1, 1, QStringLiteral("id"));
    ASSERT_TRUE(button("cmdAlterTable")->isEnabled());
    MessageBoxSeen done;
    answers.answerMessage(forms::vbOK, testsupport::readMessageBox(done));
    press("cmdAlterTable");
    EXPECT_EQ(done.text, "Table altered");
    EXPECT_EQ(names(catalogColumns(QStringLiteral("kept"))), (QStringList{"id", "name", "qty"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT id, name, qty FROM kept")), QStringList{"1|bolt|10"});
}

TEST_P(Designer, ARefusedAlterLeavesTheTableAndTheRowsAsTheyWere) {
    db.execute(QStringLiteral("CREATE TABLE twice (id INTEGER NOT NULL PRIMARY KEY, "
                              "code VARCHAR(8))"));
    db.execute(QStringLiteral("INSERT INTO twice VALUES (1, 'A1')"));
    db.execute(QStringLiteral("INSERT INTO twice VALUES (2, 'A1')"));
    selectTablesFolder();
    designExisting(QStringLiteral("twice"));
    // The engine refuses a unique index over the two equal codes.
    pick(2, 6, QStringLiteral("Unique"));
    const QStringList shown = column(6);
    MessageBoxSeen refused;
    answers.answerMessage(forms::vbOK, testsupport::readMessageBox(refused));
    press("cmdAlterTable");
    EXPECT_EQ(refused.title, "Alter Table");
    EXPECT_FALSE(refused.text.isEmpty());
    EXPECT_TRUE(form && form->isVisible()) << "the designer stays open with its rows";
    EXPECT_EQ(column(1), (QStringList{"id", "code"}));
    EXPECT_EQ(column(6), shown);
    EXPECT_TRUE(form->windowTitle().endsWith(" *"));
    EXPECT_EQ(names(catalogColumns(QStringLiteral("twice"))), (QStringList{"id", "code"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT id, code FROM twice ORDER BY id")),
              (QStringList{"1|A1", "2|A1"}));
    grab("refused");
}

// Three changes, the second refused: the column c dropped, a change of b
// the rows do not allow, the column d added. The user reads the engine's
// (or the check's) reason and that nothing was changed; the table keeps
// every column and row. With the change undone in the grid the alter goes
// through, the foreign keys enforced again afterwards.
TEST_P(Designer, ARefusalAtTheSecondOfThreeChangesLeavesTheTableAsItWas) {
    struct Case {
        const char *name;
        modeltest::PerEngine<QString> reason;
    };
    const Case cases[] = {
        {"null",
         {QStringLiteral("NOT NULL constraint failed"), QStringLiteral("contains null values"),
          QStringLiteral("The column b holds Null in 1 rows, so it cannot refuse Null.")}},
        {"foreign",
         {QStringLiteral("The rows of 'steps_foreign' do not meet its foreign keys."),
          QStringLiteral("violates foreign key constraint"),
          QStringLiteral("1 rows of the column b have no record in owners, so it "
                         "cannot have that foreign key.")}},
    };
    db.execute(QStringLiteral("CREATE TABLE owners (id INTEGER NOT NULL PRIMARY KEY, name "
                              "VARCHAR(10))"));
    db.execute(QStringLiteral("INSERT INTO owners VALUES (1, 'one')"));
    for (const Case &c : cases) {
        const QString name = QStringLiteral("steps_") + QLatin1String(c.name);
        db.execute(QStringLiteral("CREATE TABLE %1 (id INTEGER NOT NULL PRIMARY KEY, a "
                                  "VARCHAR(10), b INTEGER, c INTEGER)")
                       .arg(name));
        db.execute(QStringLiteral("INSERT INTO %1 VALUES (1, 'x', %2, 5), (2, 'y', 1, 6)")
                       .arg(name, QLatin1String(c.name) == QLatin1String("foreign")
                                      ? QStringLiteral("7")
                                      : QStringLiteral("NULL")));
    }
    selectTablesFolder();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("steps_") + QLatin1String(c.name);
        const bool foreign = QLatin1String(c.name) == QLatin1String("foreign");
        const QString dump = QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(name);
        const QStringList before = rows(dump);
        const std::vector<CatalogColumn> columnsBefore = catalogColumns(name);
        designExisting(name);
        ASSERT_EQ(column(1), (QStringList{"id", "a", "b", "c"}));
        clickCell(4, 1);
        press("cmdDelete");
        clickCell(3, 1);
        if (foreign)
            pick(3, 7, QStringLiteral("owners.id"));
        else
            tick(3, 5);
        EXPECT_EQ(checks(5)[2], foreign);
        appendColumn(4, QStringLiteral("d"), QStringLiteral("Long"), true);

        MessageBoxSeen drop, refused;
        answers.answerMessage(forms::vbYes, testsupport::readMessageBox(drop))
            .answerMessage(forms::vbOK, testsupport::readMessageBox(refused));
        press("cmdAlterTable");
        EXPECT_TRUE(drop.text.startsWith("The column c holds data in 2 rows"))
            << drop.text.toStdString();
        EXPECT_EQ(refused.title, "Alter Table");
        EXPECT_TRUE(refused.text.contains(c.reason.of(GetParam()))) << refused.text.toStdString();
        EXPECT_FALSE(refused.text.contains("syntax")) << refused.text.toStdString();
        EXPECT_TRUE(refused.text.endsWith("Nothing was changed: the table is as it was."))
            << refused.text.toStdString();
        EXPECT_EQ(rows(dump), before);
        EXPECT_EQ(catalogColumns(name), columnsBefore);
        ASSERT_TRUE(form && form->isVisible()) << "the designer stays open with its rows";
        EXPECT_EQ(column(1), (QStringList{"id", "a", "b", "d"}));

        // Undone in the grid, the other two changes go through.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.data()));
        clickCell(3, 1);
        if (foreign)
            pick(3, 7, QString());
        else
            tick(3, 5);
        EXPECT_TRUE(checks(5)[2]);
        alterDropping("The column c holds data in 2 rows");
        EXPECT_EQ(names(catalogColumns(name)), (QStringList{"id", "a", "b", "d"}));
        EXPECT_EQ(rows(dump),
                  (QStringList{foreign ? "1|x|7|NULL" : "1|x|NULL|NULL", "2|y|1|NULL"}));
        delete form.data();
    }
    // The program's connection enforces foreign keys again, outside any
    // transaction.
    if (is("SQLite")) {
        const ado::ConnectionPtr program = tessary::gTree()->Connection(1).AdoConnection();
        EXPECT_EQ(program->transactionLevel(), 0);
        ado::RecordsetPtr rs = program->Execute(QStringLiteral("PRAGMA foreign_keys"));
        EXPECT_EQ(vb::CLng(rs->Fields()->Item(Variant(std::int32_t(0)))->Value()), 1);
    }
}

// A change of type or size the rows do not fit, second of three.
// PostgreSQL rolls the first back. On MariaDB, which keeps each change at
// once, texts too long for a smaller size are found before anything is
// changed; a type the values do not fit is refused by the engine after the
// drop, and the user reads which change was made: the column c is gone, b
// and d are as they were.
TEST_P(Designer, ARefusedChangeOfTypeOrSizeSaysWhatWasDone) {
    if (is("SQLite"))
        GTEST_SKIP() << "the engine takes any value in a column of any type and size";
    for (const char *name : {"typed", "sized"}) {
        db.execute(QStringLiteral("CREATE TABLE %1 (id INTEGER NOT NULL PRIMARY KEY, a "
                                  "VARCHAR(10), b VARCHAR(10), c INTEGER)")
                       .arg(QLatin1String(name)));
        db.execute(QStringLiteral("INSERT INTO %1 VALUES (1, 'x', '12', 5), (2, 'y', 'abc', 6)")
                       .arg(QLatin1String(name)));
    }
    selectTablesFolder();
    for (const bool type : {true, false}) {
        SCOPED_TRACE(type ? "type" : "size");
        const QString name = type ? QStringLiteral("typed") : QStringLiteral("sized");
        const QString dump = QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(name);
        const QStringList before = rows(dump);
        const std::vector<CatalogColumn> columnsBefore = catalogColumns(name);
        designExisting(name);
        clickCell(4, 1);
        press("cmdDelete");
        if (type)
            pick(3, 2, QStringLiteral("Long"));
        else
            typeInto(3, 3, QStringLiteral("2"));
        appendColumn(4, QStringLiteral("d"), QStringLiteral("Long"), true);
        MessageBoxSeen drop, refused;
        answers.answerMessage(forms::vbYes, testsupport::readMessageBox(drop))
            .answerMessage(forms::vbOK, testsupport::readMessageBox(refused));
        press("cmdAlterTable");
        EXPECT_EQ(refused.title, "Alter Table");
        EXPECT_FALSE(refused.text.contains("syntax")) << refused.text.toStdString();
        const bool partly = type && is("MariaDB");
        if (is("PostgreSQL")) {
            EXPECT_TRUE(refused.text.startsWith("Can't change the column b"))
                << refused.text.toStdString();
            EXPECT_TRUE(
                refused.text.contains(type ? "cannot be cast automatically" : "value too long"))
                << refused.text.toStdString();
        } else if (partly) {
            EXPECT_TRUE(refused.text.startsWith("Can't change the column b"))
                << refused.text.toStdString();
            EXPECT_TRUE(refused.text.contains("abc")) << refused.text.toStdString();
            EXPECT_TRUE(refused.text.endsWith("Done before the refusal: the column c was "
                                              "dropped. The other changes were not made."))
                << refused.text.toStdString();
        } else {
            EXPECT_TRUE(refused.text.startsWith("The column b holds 1 values longer than 2 "
                                                "characters, which its new size cannot take."))
                << refused.text.toStdString();
        }
        if (partly) {
            EXPECT_EQ(names(catalogColumns(name)), (QStringList{"id", "a", "b"}));
            EXPECT_EQ(catalogColumns(name)[2], columnsBefore[2]);
            EXPECT_EQ(rows(dump), (QStringList{"1|x|12", "2|y|abc"}));
        } else {
            EXPECT_TRUE(refused.text.endsWith("Nothing was changed: the table is as it was."))
                << refused.text.toStdString();
            EXPECT_EQ(rows(dump), before);
            EXPECT_EQ(catalogColumns(name), columnsBefore);
        }
        EXPECT_TRUE(form && form->isVisible()) << "the designer stays open with its rows";
        EXPECT_EQ(column(1), (QStringList{"id", "a", "b", "d"}));
        if (partly) {
            // Corrected and pressed again: the column c, gone already, is
            // neither asked about nor dropped twice; d is added.
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form.data()));
            pick(3, 2, QStringLiteral("Text"));
            const QString size = grid().Text(3, 3);
            MessageBoxSeen done;
            answers.answerMessage(forms::vbOK, testsupport::readMessageBox(done));
            press("cmdAlterTable");
            EXPECT_EQ(done.text, "Table altered");
            EXPECT_EQ(names(catalogColumns(name)), (QStringList{"id", "a", "b", "d"}));
            EXPECT_EQ(catalogColumns(name)[2].type, QStringLiteral("varchar(%1)").arg(size));
            EXPECT_EQ(rows(dump), (QStringList{"1|x|12|NULL", "2|y|abc|NULL"}));
        }
        delete form.data();
    }
}

// A new table as a user first meets the designer: each new column starts as
// Text, the type list names types (never the data layer's own names), a
// type is chosen by typing its first letters, a size survives a change of
// type and back, and a column may get a plain index that lets values repeat.
// Designed again, the table reads back as it was made: names of types, the
// marks of its indexes, a key column that takes no Null.
TEST_P(Designer, NewColumnsStartAsTextAndTypesAreChosenByName) {
    selectTablesFolder();
    designNew();
    EXPECT_EQ(column(2), QStringList{"Text"});
    EXPECT_EQ(column(3), QStringList{"50"});
    clickCell(1, 2);
    QComboBox *list = testsupport::visibleList(grid().txtEdi());
    ASSERT_TRUE(list);
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->itemText(i);
    for (const char *named : {"Text", "Boolean", "Long", "Date", "AutoNumber"})
        EXPECT_TRUE(entries.contains(QLatin1String(named))) << named;
    static const QRegularExpression dataLayerName(QStringLiteral("^ad[A-Z]"));
    EXPECT_TRUE(entries.filter(dataLayerName).isEmpty())
        << entries.filter(dataLayerName).join(u',').toStdString();
    grab("typelist");

    typeInto(1, 1, QStringLiteral("code"));
    pick(1, 6, QStringLiteral("Primary"));
    press("cmdAppend");
    EXPECT_EQ(column(2), (QStringList{"Text", "Text"}));
    EXPECT_EQ(column(3), (QStringList{"50", "50"}));
    typeInto(2, 1, QStringLiteral("city"));
    typeInto(2, 3, QStringLiteral("40"));
    // Typed letters choose the entry they begin.
    clickCell(2, 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Boo"));
    clickCell(2, 1);
    EXPECT_EQ(grid().Text(2, 2), "Boolean");
    EXPECT_EQ(grid().Text(2, 3), "") << "a Boolean has no size";
    clickCell(2, 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Te"));
    clickCell(2, 1);
    EXPECT_EQ(grid().Text(2, 2), "Text");
    EXPECT_EQ(grid().Text(2, 3), "40") << "the size came back with the type";
    pick(2, 6, QStringLiteral("Index"));
    appendColumn(3, QStringLiteral("done"), QStringLiteral("Boolean"), true);
    appendColumn(4, QStringLiteral("qty"), QStringLiteral("Long"), true);
    grab("newtypes");

    answers.answerText(QStringLiteral("places"));
    press("cmdCreateTable");
    QCoreApplication::processEvents();
    ASSERT_EQ(names(catalogColumns(QStringLiteral("places"))),
              (QStringList{"code", "city", "done", "qty"}));
    // The plain index lets a city repeat.
    db.execute(QStringLiteral("INSERT INTO places (code, city) VALUES ('a', 'Oslo')"));
    db.execute(QStringLiteral("INSERT INTO places (code, city) VALUES ('b', 'Oslo')"));
    const QString indexes =
        modeltest::PerEngine<QString>{
            QStringLiteral("SELECT name FROM pragma_index_list('places') WHERE \"unique\" = 0"),
            QStringLiteral("SELECT indexname FROM pg_indexes WHERE tablename = 'places' AND "
                           "indexdef NOT LIKE '%UNIQUE%'"),
            QStringLiteral("SELECT INDEX_NAME FROM information_schema.STATISTICS WHERE "
                           "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'places' AND "
                           "NON_UNIQUE = 1")}
            .of(GetParam());
    EXPECT_EQ(rows(indexes), QStringList{"IX_places_city"});

    designExisting(QStringLiteral("places"));
    EXPECT_EQ(column(1), (QStringList{"code", "city", "done", "qty"}));
    EXPECT_EQ(column(2), (QStringList{"Text", "Text", "Boolean", "Long"}));
    EXPECT_EQ(column(3), (QStringList{"50", "40", "", ""}));
    EXPECT_EQ(column(6), (QStringList{"Primary", "Index", "-", "-"}));
    EXPECT_EQ(checks(5), (std::vector<bool>{false, false, true, true}));
    grab("newtypes-read");
    EXPECT_EQ(rows(QStringLiteral("SELECT code, city FROM places ORDER BY code")),
              (QStringList{"a|Oslo", "b|Oslo"}));
}

// A size larger than the newly chosen type takes becomes that type's
// largest, as the provider lists it (an exact number's precision); one that
// fits stays as typed.
TEST_P(Designer, ASizeTooLargeForTheChosenTypeBecomesItsLargest) {
    selectTablesFolder();
    designNew();
    typeInto(1, 1, QStringLiteral("amount"));
    typeInto(1, 3, QStringLiteral("100"));
    pick(1, 2, QStringLiteral("Decimal"));
    clickCell(1, 1);
    EXPECT_EQ(grid().Text(1, 2), "Decimal");
    // The largest precision each provider lists for its decimal type.
    const modeltest::PerEngine<QString> largest{QStringLiteral("38"), QStringLiteral("28"),
                                                QStringLiteral("65")};
    EXPECT_EQ(grid().Text(1, 3), largest.of(GetParam()));
    typeInto(1, 3, QStringLiteral("12"));
    pick(1, 2, QStringLiteral("Text"));
    pick(1, 2, QStringLiteral("Decimal"));
    clickCell(1, 1);
    EXPECT_EQ(grid().Text(1, 3), "12");
}

// Insert opens an empty row above the current one: the editor over it shows
// nothing of the row that moved down, and that row keeps its text.
TEST_P(Designer, InsertLeavesNoTextOfTheMovedRowInTheEditor) {
    selectTablesFolder();
    designNew();
    clickCell(1, 1);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("first"));
    press("cmdInsert");
    EXPECT_EQ(grid().Rows(), 2);
    EXPECT_EQ(grid().Row(), 1);
    QLineEdit *editor = nullptr;
    for (QLineEdit *e : grid().txtEdi()->findChildren<QLineEdit *>())
        if (e->isVisible())
            editor = e;
    ASSERT_TRUE(editor && grid().EditorShown());
    EXPECT_EQ(editor->text(), "");
    clickCell(2, 3);
    EXPECT_EQ(column(1), (QStringList{"", "first"}));
    typeInto(1, 1, QStringLiteral("zero"));
    EXPECT_EQ(column(1), (QStringList{"zero", "first"}));
    EXPECT_EQ(column(2), (QStringList{"Text", "Text"}));
}

// Deleting a row drops that column of the designed table and of no other:
// beside it stands a table whose name differs only in case, where the
// engine keeps such names apart (SQLite folds them, so it has none).
TEST_P(Designer, DeletingARowDropsThatColumnOfTheDesignedTableOnly) {
    const bool twin = !is("SQLite");
    db.execute(QStringLiteral("CREATE TABLE parts (id INTEGER NOT NULL PRIMARY KEY, a "
                              "VARCHAR(10), b INTEGER)"));
    db.execute(QStringLiteral("INSERT INTO parts VALUES (1, 'x', 10)"));
    db.execute(QStringLiteral("INSERT INTO parts VALUES (2, 'y', 20)"));
    if (twin) {
        db.execute(QStringLiteral("CREATE TABLE %1 (id INTEGER NOT NULL PRIMARY KEY, b INTEGER)")
                       .arg(quoted("Parts")));
        db.execute(QStringLiteral("INSERT INTO %1 VALUES (1, 100)").arg(quoted("Parts")));
    }
    const QString twinDump = QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(quoted("Parts"));
    const QStringList twinBefore = twin ? rows(twinDump) : QStringList();
    selectTablesFolder();
    designExisting(QStringLiteral("parts"));
    EXPECT_EQ(column(1), (QStringList{"id", "a", "b"}));
    clickCell(3, 1);
    press("cmdDelete");
    alterDropping("The column b holds data in 2 rows");
    EXPECT_EQ(names(catalogColumns(QStringLiteral("parts"))), (QStringList{"id", "a"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM parts ORDER BY id")), (QStringList{"1|x", "2|y"}));
    if (twin) {
        EXPECT_EQ(names(catalogColumns(QStringLiteral("Parts"))), (QStringList{"id", "b"}));
        EXPECT_EQ(rows(twinDump), twinBefore);
    }
}

// PostgreSQL keeps columns whose names differ only in case apart: deleting
// the row of one drops that one, and the other keeps its values.
TEST_P(Designer, OfTwoColumnsWhoseNamesDifferInCaseTheDeletedOneIsDropped) {
    if (!is("PostgreSQL"))
        GTEST_SKIP() << "the engine folds the case of column names";
    db.execute(QStringLiteral(
        "CREATE TABLE mixed (id INTEGER NOT NULL PRIMARY KEY, \"Val\" INTEGER, val INTEGER)"));
    db.execute(QStringLiteral("INSERT INTO mixed VALUES (1, 10, NULL), (2, 20, 7)"));
    selectTablesFolder();
    designExisting(QStringLiteral("mixed"));
    EXPECT_EQ(column(1), (QStringList{"id", "Val", "val"}));
    clickCell(3, 1);
    press("cmdDelete");
    EXPECT_EQ(column(1), (QStringList{"id", "Val"}));
    alterDropping("The column val holds data in 1 rows");
    EXPECT_EQ(names(catalogColumns(QStringLiteral("mixed"))), (QStringList{"id", "Val"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM mixed ORDER BY id")),
              (QStringList{"1|10", "2|20"}));
    EXPECT_EQ(column(1), (QStringList{"id", "Val"}));
}

// A table of a schema that is not on the connection's search path is
// counted and altered in its own schema, not in the one the name alone
// finds.
TEST_P(Designer, ATableOfAnotherSchemaIsCountedAndAlteredInItsOwnSchema) {
    if (!is("PostgreSQL"))
        GTEST_SKIP() << "only PostgreSQL has schemas here";
    db.execute(QStringLiteral("CREATE SCHEMA stock"));
    db.execute(QStringLiteral("CREATE TABLE stock.parts (id INTEGER NOT NULL PRIMARY KEY, b "
                              "INTEGER, c INTEGER)"));
    db.execute(QStringLiteral("INSERT INTO stock.parts VALUES (1, 10, 1), (2, 20, 2)"));
    db.execute(QStringLiteral("CREATE TABLE public.parts (id INTEGER NOT NULL PRIMARY KEY, b "
                              "INTEGER, c INTEGER)"));
    db.execute(QStringLiteral("INSERT INTO public.parts VALUES (1, NULL, 5)"));
    const QString publicDump = QStringLiteral("SELECT * FROM public.parts ORDER BY id");
    const QStringList publicBefore = rows(publicDump);
    open();
    const QString stock =
        modeltest::keyOf({QStringLiteral("Z1"), db.database(), QStringLiteral("stock")});
    tree.expand(modeltest::keyOf({QStringLiteral("Z1"), db.database()}));
    tree.expand(stock);
    tree.expand(modeltest::keyOf({stock, QStringLiteral("Tables")}));
    tree.click(modeltest::keyOf({stock, QStringLiteral("Tables"), QStringLiteral("parts")}));
    form = tessary::DesignTable(false);
    ASSERT_TRUE(form);
    show();
    EXPECT_EQ(column(1), (QStringList{"id", "b", "c"}));
    clickCell(2, 1);
    press("cmdDelete");
    alterDropping("The column b holds data in 2 rows");
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM stock.parts ORDER BY id")),
              (QStringList{"1|1", "2|2"}));
    EXPECT_EQ(rows(publicDump), publicBefore);
    EXPECT_EQ(column(1), (QStringList{"id", "c"}));
}

// The rows of a column that is to go cannot be counted while another
// session holds the table: the question is asked all the same, and No
// leaves the table as it was.
TEST_P(Designer, AColumnWhoseRowsCannotBeCountedIsAskedAbout) {
    if (!is("PostgreSQL"))
        GTEST_SKIP() << "a lock that blocks the count alone is taken on PostgreSQL";
    db.execute(QStringLiteral(
        "CREATE TABLE held (id INTEGER NOT NULL PRIMARY KEY, b INTEGER, c INTEGER)"));
    db.execute(QStringLiteral("INSERT INTO held VALUES (1, 10, 1), (2, 20, 2)"));
    const QString dump = QStringLiteral("SELECT * FROM held ORDER BY id");
    const QStringList before = rows(dump);
    selectTablesFolder();
    designExisting(QStringLiteral("held"));
    clickCell(2, 1);
    press("cmdDelete");

    auto other = std::make_shared<ado::Connection>();
    other->Open(db.connectionString());
    other->BeginTrans();
    other->Execute(QStringLiteral("LOCK TABLE held IN ACCESS EXCLUSIVE MODE"));
    db.execute(QStringLiteral("SET statement_timeout = 300"));
    MessageBoxSeen drop;
    answers.answerMessage(forms::vbNo, testsupport::readMessageBox(drop));
    press("cmdAlterTable");
    other->RollbackTrans();
    other->Close();
    db.execute(QStringLiteral("SET statement_timeout = 0"));

    EXPECT_TRUE(drop.text.startsWith("The column b may hold data, which will be lost"))
        << drop.text.toStdString();
    EXPECT_TRUE(drop.text.endsWith("Do you want to drop the column?"));
    EXPECT_EQ(rows(dump), before);
    EXPECT_EQ(names(catalogColumns(QStringLiteral("held"))), (QStringList{"id", "b", "c"}));
    EXPECT_TRUE(form && form->isVisible()) << "the designer stays open with its rows";
    EXPECT_EQ(column(1), (QStringList{"id", "c"}));
}

// A foreign key chosen in the grid is made by the engine's own means (on
// SQLite by rebuilding the table), every row kept, and shows again when the
// designer reads the table back: to a primary key and to a unique column.
TEST_P(Designer, ForeignKeysChosenInTheGridAreMadeKeepingEveryRow) {
    db.execute(QStringLiteral("CREATE TABLE customers (id INTEGER NOT NULL PRIMARY KEY, code "
                              "VARCHAR(8) NOT NULL UNIQUE, name VARCHAR(20))"));
    db.execute(QStringLiteral("INSERT INTO customers VALUES (1, 'A1', 'Ann'), (2, 'B2', 'Bob')"));
    db.execute(QStringLiteral("CREATE TABLE orders (id INTEGER NOT NULL PRIMARY KEY, customer "
                              "INTEGER, code VARCHAR(8), note VARCHAR(20))"));
    db.execute(QStringLiteral("INSERT INTO orders VALUES (1, 1, 'A1', 'first'), (2, 2, 'B2', "
                              "'second'), (3, NULL, NULL, 'none')"));
    // The table's own index and trigger, which SQLite's rebuild makes again.
    db.execute(QStringLiteral("CREATE INDEX orders_note ON orders (note)"));
    if (is("SQLite"))
        db.execute(QStringLiteral("CREATE TRIGGER orders_stamp AFTER UPDATE OF note ON orders "
                                  "BEGIN UPDATE orders SET code = code WHERE id = NEW.id; END"));
    const QString orders = QStringLiteral("SELECT * FROM orders ORDER BY id");
    const QString customers = QStringLiteral("SELECT * FROM customers ORDER BY id");
    const QString schemaObjects =
        is("SQLite") ? QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE "
                                      "type IN ('index', 'trigger') AND sql IS NOT NULL ORDER BY "
                                      "name")
                     : QString();
    const QStringList ordersBefore = rows(orders), customersBefore = rows(customers);
    const QStringList objectsBefore = is("SQLite") ? rows(schemaObjects) : QStringList();
    selectTablesFolder();
    designExisting(QStringLiteral("orders"));
    pick(2, 7, QStringLiteral("customers.id"));
    pick(3, 7, QStringLiteral("customers.code"));
    grab("foreign");
    MessageBoxSeen done;
    answers.answerMessage(forms::vbOK, testsupport::readMessageBox(done));
    press("cmdAlterTable");
    EXPECT_EQ(done.text, "Table altered");

    // Every column and row is there, and the reloaded designer shows the keys.
    EXPECT_EQ(names(catalogColumns(QStringLiteral("orders"))),
              (QStringList{"id", "customer", "code", "note"}));
    EXPECT_EQ(rows(orders), ordersBefore);
    EXPECT_EQ(rows(customers), customersBefore);
    if (is("SQLite")) {
        EXPECT_EQ(rows(schemaObjects), objectsBefore);
        EXPECT_EQ(rows(QStringLiteral("PRAGMA foreign_key_check")), QStringList());
    }
    EXPECT_EQ(column(1), (QStringList{"id", "customer", "code", "note"}));
    EXPECT_EQ(column(7), (QStringList{"", "customers.id", "customers.code", ""}));
    // The engine holds them.
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO orders VALUES (4, 9, NULL, 'x')")),
                 vb::VbError);
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO orders VALUES (5, NULL, 'Z9', 'x')")),
                 vb::VbError);
    EXPECT_EQ(rows(orders), ordersBefore);

    // Closed and designed again, the keys show as before.
    delete form.data();
    designExisting(QStringLiteral("orders"));
    EXPECT_EQ(column(7), (QStringList{"", "customers.id", "customers.code", ""}));
}

INSTANTIATE_TEST_SUITE_P(Engines, Designer, testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

} // namespace
