// The Type cell of the table designer driven by keys as a user types into
// it: names typed whole, at several speeds, after Ctrl+A and after the
// list's arrow; the created table's columns read back from the engine.
#include "tests/tessary/designer/designerfixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

namespace {

using designertest::CatalogColumn;
using designertest::Designer;
using testsupport::MessageBoxSeen;

class DesignerTypes : public Designer {
protected:
    enum class Way { Typed, AfterCtrlA, AfterListArrow };

    // The entries of the Type cell's list.
    QStringList typeEntries() {
        clickCell(1, 2);
        QComboBox *list = testsupport::visibleList(grid().txtEdi());
        QStringList entries;
        if (list)
            for (int i = 0; i < list->count(); ++i)
                entries << list->itemText(i);
        clickCell(1, 1);
        return entries;
    }
    // The entry of the engine's own types whose name is one of names.
    QString ownType(const QStringList &entries, std::initializer_list<const char *> names) {
        for (const char *name : names)
            for (const QString &entry : entries)
                if (entry.compare(QLatin1Char('_') + QLatin1String(name), Qt::CaseInsensitive) == 0)
                    return entry;
        return {};
    }
    // Types a name into the Type cell of a row, one key after the other,
    // then Tab: what the user reads in the cell once it is left.
    QString typeType(int row, const QString &name, int interval = 0, Way way = Way::Typed) {
        clickCell(row, 2);
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return QStringLiteral("(no focus)");
        if (way == Way::AfterCtrlA)
            QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QComboBox *combo = testsupport::visibleList(grid().txtEdi());
        if (way == Way::AfterListArrow) {
            if (!combo)
                return QStringLiteral("(no list)");
            if (!testsupport::openList(combo))
                return QStringLiteral("(the list did not open)");
            focus = QApplication::focusWidget();
        }
        // A key's press and its release each wait half the interval.
        QTest::keyClicks(focus, name, {}, interval / 2);
        if (way == Way::AfterListArrow)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        return grid().Text(row, 2);
    }
    // Creates the designed table under the name given.
    void create(const QString &name) {
        answers.answerText(name);
        press("cmdCreateTable");
        QCoreApplication::processEvents();
    }
    QStringList types(const std::vector<CatalogColumn> &columns) const {
        QStringList result;
        for (const CatalogColumn &c : columns)
            result << c.type;
        return result;
    }
};

// Each named type typed into the Type cell, letter by letter as a user
// types it, is the type of its column: in the cell once it is left and in
// the engine's catalog once the table is made.
TEST_P(DesignerTypes, EachNamedTypeTypedIsTheTypeOfItsColumn) {
    selectTablesFolder();
    designNew();
    const QStringList named{"Text",   "Memo",   "Boolean",  "Byte",    "Integer", "Long",  "BigInt",
                            "Single", "Double", "Currency", "Decimal", "Date",    "Binary"};
    QStringList made;
    for (int i = 0; i < named.size(); ++i) {
        SCOPED_TRACE(named[i].toStdString());
        const int row = i + 1;
        if (row > 1)
            press("cmdAppend");
        made << QStringLiteral("c%1").arg(row);
        typeInto(row, 1, made.back());
        EXPECT_EQ(typeType(row, named[i]), named[i]);
    }
    grab("typednames");
    create(QStringLiteral("typed"));
    const std::vector<CatalogColumn> columns = catalogColumns(QStringLiteral("typed"));
    EXPECT_EQ(names(columns), made);
    // The engine's names of the types, as each engine's catalog writes them;
    // the size of 50 that a new column starts with stays with a Decimal as
    // its precision where the engine takes it. SQLite's exact numbers of
    // more digits than a double keeps are stored whole as DECIMAL_BLOB.
    const modeltest::PerEngine<QStringList> expected{
        {"varchar(50)", "text", "boolean", "tinyint", "smallint", "integer", "bigint", "real",
         "double", "money", "decimal_blob(38,0)", "datetime", "blob"},
        {"character varying", "text", "boolean", "smallint", "smallint", "integer", "bigint",
         "real", "double precision", "numeric", "numeric", "timestamp without time zone", "bytea"},
        {"varchar(50)", "longtext", "tinyint(1)", "tinyint(3) unsigned", "smallint(6)", "int(11)",
         "bigint(20)", "float", "double", "decimal(19,4)", "decimal(50,0)", "datetime(6)",
         "longblob"}};
    EXPECT_EQ(types(columns), expected.of(GetParam()));
}

// An engine's own type typed after its "_", as a quick or a slow typist
// types it, over the cell's whole text, after Ctrl+A or into the open list:
// the cell shows the entry typed, never another of the same kind, and the
// column is made of it. Before, the first "_" chose the first entry of the
// engine's own types, the cell then showed the named entry of that number
// ("B|oolean"), and the rest of the keys went after it.
TEST_P(DesignerTypes, AnEnginesOwnTypeTypedIsTakenAtAnySpeedAndInAnyWay) {
    selectTablesFolder();
    designNew();
    const QStringList entries = typeEntries();
    const QString varchar = ownType(entries, {"varchar"});
    const QString decimal = ownType(entries, {"decimal", "numeric"});
    ASSERT_FALSE(varchar.isEmpty()) << entries.join(u',').toStdString();
    ASSERT_FALSE(decimal.isEmpty()) << entries.join(u',').toStdString();
    struct Case {
        QString typed;
        int interval; // ms from one key to the next
        Way way;
        QString entry;
        const char *kind; // what the engine's type name holds
    };
    const char *exact =
        modeltest::PerEngine<const char *>{"decimal_blob", "numeric", "decimal"}.of(GetParam());
    const char *currency =
        modeltest::PerEngine<const char *>{"money", "numeric", "decimal(19,4)"}.of(GetParam());
    const Case cases[] = {
        {varchar.toUpper(), 0, Way::Typed, varchar, "char"},
        {varchar.toUpper(), 80, Way::Typed, varchar, "char"},
        {decimal.toUpper(), 300, Way::Typed, decimal, exact},
        {decimal.toUpper(), 0, Way::AfterCtrlA, decimal, exact},
        {varchar.toUpper(), 150, Way::AfterCtrlA, varchar, "char"},
        {QStringLiteral("Decimal"), 80, Way::AfterCtrlA, QStringLiteral("Decimal"), exact},
        {varchar.toUpper(), 0, Way::AfterListArrow, varchar, "char"},
        // Typed into the list opened again at once: the letters typed into
        // it before are no part of the search.
        {QStringLiteral("Currency"), 80, Way::AfterListArrow, QStringLiteral("Currency"), currency},
    };
    int row = 0;
    for (const Case &c : cases) {
        const std::string trace = c.typed.toStdString() + " at " + std::to_string(c.interval) +
                                  " ms, way " + std::to_string(int(c.way));
        SCOPED_TRACE(trace);
        if (++row > 1)
            press("cmdAppend");
        typeInto(row, 1, QStringLiteral("c%1").arg(row));
        EXPECT_EQ(typeType(row, c.typed, c.interval, c.way), c.entry);
    }
    grab("typedown");
    create(QStringLiteral("typedown"));
    const std::vector<CatalogColumn> columns = catalogColumns(QStringLiteral("typedown"));
    ASSERT_EQ(columns.size(), std::size(cases));
    for (std::size_t i = 0; i < columns.size(); ++i)
        EXPECT_TRUE(columns[i].type.contains(QLatin1String(cases[i].kind)))
            << i + 1 << ": " << columns[i].type.toStdString();
}

// A key that begins no entry is refused with a beep: the cell keeps the
// entry typed so far, or its type when no key was taken, and is never
// given another type.
TEST_P(DesignerTypes, AKeyThatBeginsNoTypeIsRefusedAndTheTypeStays) {
    selectTablesFolder();
    designNew();
    typeInto(1, 1, QStringLiteral("a"));
    EXPECT_EQ(typeType(1, QStringLiteral("Qz")), "Text");
    EXPECT_EQ(typeType(1, QStringLiteral("Doux")), "Double");
    clickCell(1, 2);
    QComboBox *combo = testsupport::visibleList(grid().txtEdi());
    ASSERT_TRUE(combo);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Cux"));
    EXPECT_EQ(combo->currentText(), "Currency");
    EXPECT_EQ(combo->lineEdit()->selectedText(), "rrency")
        << "the refused key leaves the completed rest marked";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(grid().Text(1, 2), "Currency");
    create(QStringLiteral("refusedkeys"));
    const std::vector<CatalogColumn> columns = catalogColumns(QStringLiteral("refusedkeys"));
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns[0].type,
              modeltest::PerEngine<QString>({"money", "numeric", "decimal(19,4)"}).of(GetParam()));
}

// A change of type keeps the size and scale the new type takes, also
// through the types its first letters pass on the way ("D" is Double,
// which takes neither); a type that takes none clears them.
TEST_P(DesignerTypes, AChangeOfTypeKeepsTheSizeAndScaleTheNewTypeTakes) {
    selectTablesFolder();
    designNew();
    typeInto(1, 1, QStringLiteral("amount"));
    EXPECT_EQ(typeType(1, QStringLiteral("Boolean")), "Boolean");
    EXPECT_EQ(grid().Text(1, 3), "");
    typeInto(1, 3, QStringLiteral("10"));
    typeInto(1, 4, QStringLiteral("2"));
    EXPECT_EQ(typeType(1, QStringLiteral("Decimal")), "Decimal");
    EXPECT_EQ(grid().Text(1, 3), "10");
    EXPECT_EQ(grid().Text(1, 4), "2");
    EXPECT_EQ(typeType(1, QStringLiteral("Text")), "Text");
    EXPECT_EQ(grid().Text(1, 3), "10");
    EXPECT_EQ(grid().Text(1, 4), "") << "a text takes no scale";
    EXPECT_EQ(typeType(1, QStringLiteral("Long")), "Long");
    EXPECT_EQ(grid().Text(1, 3), "");
    EXPECT_EQ(grid().Text(1, 4), "");
    EXPECT_EQ(typeType(1, QStringLiteral("Decimal")), "Decimal");
    EXPECT_EQ(grid().Text(1, 3), "10");
    EXPECT_EQ(grid().Text(1, 4), "2");
    create(QStringLiteral("sized"));
    const std::vector<CatalogColumn> columns = catalogColumns(QStringLiteral("sized"));
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns[0].type,
              modeltest::PerEngine<QString>({"numeric(10,2)", "numeric", "decimal(10,2)"})
                  .of(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Engines, DesignerTypes, testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

} // namespace
