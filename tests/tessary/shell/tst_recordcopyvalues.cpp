// Values at the edges of their types through Table > Export into every kind
// of destination (a SQLite file, a PostgreSQL and a MariaDB database, a
// folder of text files), as a user copies them: NaN and the infinities are
// shown by their names, copied where the destination holds them and refused
// with the value where it does not, never Null; a numeric of no precision
// shows every digit and goes into the widest exact type the destination
// has, or is refused naming the value that would lose digits; a key that
// numbers itself with 64 bits gets a counter of 64 bits whose next number
// follows the copied ones; a time of day stays a time through a text file.
#include "tests/platform/ado/providers/engines.h"
#include "tests/support/filebytes.h"
#include "tests/tessary/shell/recordcopyuser.h"

#include "platform/ado/sqlitetypes.h"
#include "platform/forms/clipboard.h"
#include "tessary/designer/grd/grd.h"
#include "tessary/model/connection/maketree.h"
#include "tessary/model/schema/databases.h"
#include "tessary/model/tree/ctree.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>

namespace copiedvalues {

using recordcopytest::RecordCopyUser;
using tablewindowtest::keyOf;
using tessary::frmExport;
using testsupport::MessageBoxSeen;

// The kinds of destination, in the order the tree holds them.
enum Kind { File, Postgres, Maria, Texts };

// A value as each engine's form of the same value writes it alike: an
// exact number without the zeros after its last digit (a column's scale
// adds them), a date as ISO text, a number that is none by its name.
QString sameText(const vb::Variant &v) {
    if (v.isNull() || v.isEmpty())
        return QStringLiteral("NULL");
    if (v.varType() == vb::vbDate)
        return ado::sqlite::isoTextOfDate(v.date());
    QString text = vb::CStr(v);
    static const QRegularExpression decimal(QStringLiteral("^-?\\d+\\.\\d+$"));
    if (decimal.match(text).hasMatch()) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

class CopiedValues : public testing::Test {
protected:
    void SetUp() override {
        for (auto *server : {&pg, &maria})
            if (!server->open())
                GTEST_SKIP() << "no servers; run under scripts/servers.sh";
        u = std::make_unique<RecordCopyUser>(QStringList{});
        ASSERT_TRUE(u->window);
        tessary::MakeTree(QString(), QString(), QStringLiteral("PostgreSQL"), pg.connection);
        tessary::MakeTree(QString(), QString(), QStringLiteral("MariaDB"), maria.connection);
        folder = u->program.path(QStringLiteral("texts"));
        ASSERT_TRUE(QDir().mkpath(folder));
        u->window->OpenJet(folder + u'/', 0, false, QStringLiteral("Text"));
        const forms::NodePtr text = u->tree->Nodes().find(tessary::RootKey)->Child()->LastSibling();
        ASSERT_TRUE(text);
        keys = {QStringLiteral("Z1"), QStringLiteral("Z2"), QStringLiteral("Z3"), text->Key()};
        file = tessary::gTree()->Connection(1).AdoConnection();
        texts = tessary::gTree()->Connection(4).AdoConnection();
        ASSERT_TRUE(file && texts);
    }
    void TearDown() override {
        if (frmExport *w = frmExport::instance(false))
            delete w;
    }
    ado::ConnectionPtr connectionOf(Kind kind) const {
        return kind == File       ? file
               : kind == Postgres ? pg.connection
               : kind == Maria    ? maria.connection
                                  : texts;
    }
    // Where a new table goes, and its folder of tables.
    QString placeOf(Kind kind) const {
        if (kind == Postgres)
            return keyOf({keys[Postgres], pg.database(), QStringLiteral("public")});
        if (kind == Maria)
            return keyOf({keys[Maria], maria.database()});
        return keys[kind];
    }
    QString tableOf(Kind kind, const QString &name) const {
        return keyOf({placeOf(kind), QStringLiteral("Tables"), name});
    }
    void reach(Kind kind) {
        if (kind == Postgres)
            u->expand(keyOf({keys[Postgres], pg.database()}));
        u->expand(placeOf(kind));
    }
    QString quoted(Kind kind, const QString &name) const {
        return kind == Maria ? u'`' + name + u'`' : u'"' + name + u'"';
    }
    QList<QStringList> rowsOf(Kind kind, const QString &table) const {
        QList<QStringList> rows;
        for (ado::RecordsetPtr rs = connectionOf(kind)->Execute(
                 QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(quoted(kind, table)));
             !rs->EOF_(); rs->MoveNext()) {
            QStringList row;
            for (std::int32_t i = 0; i < rs->Fields()->Count(); ++i)
                row << sameText(rs->Fields()->Item(i)->Value());
            rows << row;
        }
        return rows;
    }
    // Table > Export from the table at key into a new table of that name at
    // the destination: the designer's proposed types (by column), its OK,
    // every bad record skipped after the first (whose box is read), and
    // Commit. The number of bad records the copy counted.
    struct Copied {
        QMap<QString, QStringList> proposed; // type, size, scale
        MessageBoxSeen firstRefusal;
        int badRecords = 0;
    };
    Copied copyInto(const QString &sourceKey, Kind to, const QString &name, const QString &grab,
                    bool refusing = false) {
        Copied result;
        tessary::frmTab *source = u->exportFrom(sourceKey);
        EXPECT_TRUE(source);
        reach(to);
        u->select(placeOf(to));
        u->typeTableName(name);
        u->pressButton("optStart");
        EXPECT_TRUE(QTest::qWaitFor([&] { return u->designer(); }));
        if (!u->designer())
            return result;
        tessary::grd &grid = *u->designer()->grd1();
        for (int r = 1; r <= grid.Rows(); ++r)
            result.proposed[grid.Text(r, 1)] = {grid.Text(r, 2), grid.Text(r, 3), grid.Text(r, 4)};
        u->grab(grab.toUtf8().constData());
        if (refusing)
            u->user.answerMessage(forms::vbOK, testsupport::readMessageBox(result.firstRefusal));
        u->acceptDesigner();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return u->copyWindow() && (u->copyWindow()->state() == frmExport::Transferred ||
                                       u->copyWindow()->state() == frmExport::PausedOnBadRecord);
        }));
        if (u->copyWindow()->state() == frmExport::PausedOnBadRecord) {
            u->chooseErrorAction(QStringLiteral("Skip all bad records"));
            u->pressButton("optStart");
            EXPECT_TRUE(u->waitForState(frmExport::Transferred));
        }
        static const QRegularExpression count(QStringLiteral("^(\\d+) bad record"));
        const QRegularExpressionMatch m = count.match(u->status());
        result.badRecords = m.hasMatch() ? m.captured(1).toInt() : 0;
        u->user.answerMessage(forms::vbNo);
        u->pressButton("optStart");
        EXPECT_TRUE(u->waitForState(frmExport::DefiningDestination));
        if (source)
            source->close();
        return result;
    }

    enginetest::EngineConnection pg{enginetest::engines[1]};
    enginetest::EngineConnection maria{enginetest::engines[2]};
    std::unique_ptr<RecordCopyUser> u;
    QString folder;
    QStringList keys;
    ado::ConnectionPtr file, texts;
};

// NaN and the infinities of PostgreSQL show by their names in the grid and
// on the clipboard; copied, each destination keeps what it holds of them
// and refuses the rest naming the value; none becomes Null. Before, the
// grid showed blanks, the clipboard "nan" and "inf", and SQLite and a text
// file took a NaN as Null without a word.
TEST_F(CopiedValues, NotANumberAndTheInfinitiesAreKeptOrRefusedNamingThemNeverNull) {
    pg.execute(QStringLiteral("CREATE TABLE nan_pg (id INTEGER PRIMARY KEY, dbl DOUBLE PRECISION, "
                              "n NUMERIC, t TEXT)"));
    pg.execute(QStringLiteral("INSERT INTO nan_pg VALUES (1, 'NaN', 'NaN', 'a'), (2, 'Infinity', "
                              "'Infinity', 'b'), (3, '-Infinity', '-Infinity', 'c'), (4, 1.5, "
                              "1.5, 'd')"));
    const QString source = tableOf(Postgres, QStringLiteral("nan_pg"));
    reach(Postgres);
    tessary::frmTab *w = u->open(source);
    ASSERT_TRUE(w);
    const tablewindowtest::Shown shown = tablewindowtest::shownBy(w);
    ASSERT_EQ(shown.rows.size(), 4);
    QStringList doubles;
    for (const QStringList &row : shown.rows)
        doubles << row.value(1);
    EXPECT_EQ(doubles, (QStringList{"NaN", "Infinity", "-Infinity", "1.5"}));
    EXPECT_EQ(shown.rows[1].value(2), QStringLiteral("Infinity"));
    w->showInFront();
    QApplication::processEvents();
    testsupport::chooseMenu(u->window, {QStringLiteral("mnuEdit"), QStringLiteral("mnuECopy")});
    const QString copiedText = QGuiApplication::clipboard()->text();
    for (const char *cell : {"\tNaN\t", "\tInfinity\t", "\t-Infinity\t"})
        EXPECT_TRUE(copiedText.contains(QLatin1String(cell))) << copiedText.toStdString();
    EXPECT_FALSE(copiedText.contains(QLatin1String("nan")));
    w->close();

    const QList<QStringList> all = rowsOf(Postgres, QStringLiteral("nan_pg"));
    struct Route {
        Kind to;
        const char *name;
        QList<int> kept; // the rows (by id) the destination holds
    };
    const Route routes[] = {
        {File, "nan_file", {2, 3, 4}},
        {Texts, "nan_text#csv", {4}},
        {Maria, "nan_maria", {4}},
        {Postgres, "nan_copy", {1, 2, 3, 4}},
    };
    for (const Route &r : routes) {
        SCOPED_TRACE(r.name);
        const Copied c = copyInto(source, r.to, QLatin1String(r.name),
                                  QStringLiteral("recordcopy_nonfinite_") + QLatin1String(r.name),
                                  r.kept.size() < 4);
        EXPECT_EQ(c.badRecords, 4 - r.kept.size());
        if (r.kept.size() < 4) {
            // The first refused value is the NaN, named with its column.
            EXPECT_TRUE(c.firstRefusal.text.contains(QLatin1String("NaN")))
                << c.firstRefusal.text.toStdString();
            EXPECT_TRUE(c.firstRefusal.text.startsWith(QLatin1String("The column dbl")))
                << c.firstRefusal.text.toStdString();
            EXPECT_EQ(c.firstRefusal.title, QStringLiteral("Error exporting 'dbl' to 'dbl'"));
        }
        QList<QStringList> expected;
        for (const int id : r.kept)
            expected << all[id - 1];
        EXPECT_EQ(rowsOf(r.to, QLatin1String(r.name)), expected);
    }
}

// A numeric of no precision: the grid shows every digit of each value, and
// a copy proposes the destination's widest exact type (PostgreSQL's numeric,
// MariaDB's DECIMAL(65,30), SQLite's DECIMAL_BLOB, a text file's Decimal),
// keeping every digit, or refuses a value of more decimals than it takes,
// naming it. Before, the grid showed six decimals and MariaDB got values
// rounded to six without a word.
TEST_F(CopiedValues, ANumericOfNoPrecisionKeepsEveryDigitOrIsRefusedNamingTheValue) {
    pg.execute(QStringLiteral("CREATE TABLE num_pg (id INTEGER PRIMARY KEY, n NUMERIC)"));
    const QStringList values{QStringLiteral("1.23456789"),
                             QStringLiteral("0.1"),
                             QStringLiteral("123456789012345678901234567890.123"),
                             QStringLiteral("0.00000000000000000001"),
                             QStringLiteral("3.14159265358979323846264338327950288"),
                             QStringLiteral("1234567890.123456789012345678901234567890"),
                             QStringLiteral("-1234567890123456789012345678901234567890")};
    for (int i = 0; i < values.size(); ++i)
        pg.execute(QStringLiteral("INSERT INTO num_pg VALUES (%1, %2)").arg(i + 1).arg(values[i]));
    const QString source = tableOf(Postgres, QStringLiteral("num_pg"));
    reach(Postgres);
    tessary::frmTab *w = u->open(source);
    ASSERT_TRUE(w);
    // Every digit, none rounded away; PostgreSQL's driver says a numeric of
    // no precision has six decimals, which a shorter value is shown with.
    QStringList shown;
    for (const QStringList &row : tablewindowtest::shownBy(w).rows)
        shown << row.value(1);
    EXPECT_EQ(shown, (QStringList{"1.23456789", "0.100000", "123456789012345678901234567890.123000",
                                  "0.00000000000000000001", "3.14159265358979323846264338327950288",
                                  "1234567890.12345678901234567890123456789",
                                  "-1234567890123456789012345678901234567890.000000"}));
    w->close();

    const QList<QStringList> all = rowsOf(Postgres, QStringLiteral("num_pg"));
    struct Route {
        Kind to;
        const char *name;
        QStringList proposed; // the type of n, its size and scale
        QList<int> refused;   // the ids a destination cannot hold
    };
    const Route routes[] = {
        {Postgres, "num_copy", {"_numeric", "", ""}, {}},
        {File, "num_file", {"_DECIMAL_BLOB", "", ""}, {}},
        {Texts, "num_text#csv", {"_DECIMAL", "", ""}, {}},
        // 35 decimals, and 40 whole digits, are more than MariaDB keeps.
        {Maria, "num_maria", {"Decimal", "65", "30"}, {5, 7}},
    };
    for (const Route &r : routes) {
        SCOPED_TRACE(r.name);
        const Copied c = copyInto(source, r.to, QLatin1String(r.name),
                                  QStringLiteral("recordcopy_numeric_") + QLatin1String(r.name),
                                  !r.refused.isEmpty());
        EXPECT_EQ(c.proposed.value(QStringLiteral("n")), r.proposed);
        EXPECT_EQ(c.badRecords, r.refused.size());
        if (!r.refused.isEmpty()) {
            EXPECT_TRUE(c.firstRefusal.text.contains(values[r.refused.front() - 1]))
                << c.firstRefusal.text.toStdString();
        }
        QList<QStringList> expected;
        for (int id = 1; id <= all.size(); ++id)
            if (!r.refused.contains(id))
                expected << all[id - 1];
        EXPECT_EQ(rowsOf(r.to, QLatin1String(r.name)), expected);
    }
    const QByteArray csv = testsupport::fileBytes(folder + QStringLiteral("/num_text.csv"));
    for (const QString &v : values)
        EXPECT_TRUE(csv.contains(v.toLatin1())) << v.toStdString();
    // The text table shows every digit its file holds.
    u->expand(placeOf(Texts));
    tessary::frmTab *t = u->open(tableOf(Texts, QStringLiteral("num_text#csv")));
    ASSERT_TRUE(t);
    QStringList inFile;
    for (const QStringList &row : tablewindowtest::shownBy(t).rows)
        inFile << row.value(1);
    EXPECT_EQ(inFile, values);
}

// A SQLite table keyed by its INTEGER PRIMARY KEY, into a new table of each
// server: the key is a counter of 64 bits there (3000000000 fits), and the
// next record numbered by the engine follows the largest copied. Before,
// the key was an AutoNumber of 32 bits and PostgreSQL's counter stayed at 1.
TEST_F(CopiedValues, AKeyOf64BitsGetsACounterOf64BitsThatGoesOnAfterTheCopiedNumbers) {
    file->Execute(QStringLiteral("CREATE TABLE yr1 (id INTEGER PRIMARY KEY, v TEXT)"));
    file->Execute(QStringLiteral("INSERT INTO yr1 VALUES (1, 'a'), (2, 'b'), (3000000000, 'c')"));
    tessary::gTree()->SelectNode(vb::Variant(keys[File]));
    tessary::DataBases::RefreshNode(tessary::gTree()->ActiveCNode());
    const QString source = tableOf(File, QStringLiteral("yr1"));
    for (const auto &[to, caption] : {std::pair{Postgres, QStringLiteral("_bigserial")},
                                      std::pair{Maria, QStringLiteral("_bigint auto_increment")}}) {
        SCOPED_TRACE(caption.toStdString());
        const Copied c = copyInto(source, to, QStringLiteral("yr1_copy"),
                                  QStringLiteral("recordcopy_counter_") + QString::number(to));
        EXPECT_EQ(c.proposed.value(QStringLiteral("id")).value(0), caption);
        EXPECT_EQ(c.badRecords, 0);
        EXPECT_EQ(rowsOf(to, QStringLiteral("yr1_copy")), rowsOf(File, QStringLiteral("yr1")));
        connectionOf(to)->Execute(QStringLiteral("INSERT INTO %1 (v) VALUES ('typed')")
                                      .arg(quoted(to, QStringLiteral("yr1_copy"))));
        EXPECT_EQ(vb::CStr(connectionOf(to)
                               ->Execute(QStringLiteral("SELECT id FROM %1 WHERE v = 'typed'")
                                             .arg(quoted(to, QStringLiteral("yr1_copy"))))
                               ->Fields()
                               ->Item(std::int32_t(0))
                               ->Value()),
                  QStringLiteral("3000000001"));
    }
}

// A time of PostgreSQL into a new text table is a time there (its
// section says Time), and back into PostgreSQL a time again, every value as
// it was; into a text column, a time of day arrives as its text. Before,
// the file's column was a DateTime, the copy back was refused and a text
// column got "1899-12-30 12:00:00".
TEST_F(CopiedValues, ATimeOfDayStaysATimeThroughATextFileAndIsItsTextInATextColumn) {
    pg.execute(QStringLiteral("CREATE TABLE times (id INTEGER PRIMARY KEY, tm TIME(6))"));
    pg.execute(QStringLiteral("INSERT INTO times VALUES (1, '12:00:00'), (2, "
                              "'23:59:59.999999'), (3, '00:00:00.5'), (4, NULL)"));
    pg.execute(QStringLiteral("CREATE TABLE memo (id INTEGER PRIMARY KEY, tm TEXT)"));
    const QString source = tableOf(Postgres, QStringLiteral("times"));
    reach(Postgres);
    const Copied there = copyInto(source, Texts, QStringLiteral("times#csv"),
                                  QStringLiteral("recordcopy_time_text"));
    EXPECT_EQ(there.badRecords, 0);
    const QByteArray ini = testsupport::fileBytes(folder + QStringLiteral("/Schema.ini"));
    EXPECT_TRUE(ini.contains("\"tm\" Time\n")) << ini.toStdString();
    const QByteArray csv = testsupport::fileBytes(folder + QStringLiteral("/times.csv"));
    for (const char *value : {"12:00:00", "23:59:59.999999", "00:00:00.5"})
        EXPECT_TRUE(csv.contains(value)) << value << "\n" << csv.toStdString();

    u->expand(placeOf(Texts));
    const Copied back =
        copyInto(tableOf(Texts, QStringLiteral("times#csv")), Postgres,
                 QStringLiteral("times_back"), QStringLiteral("recordcopy_time_back"));
    EXPECT_EQ(back.proposed.value(QStringLiteral("tm")).value(0), QStringLiteral("_time"));
    EXPECT_EQ(back.badRecords, 0);
    const auto asText = [&](const QString &table) {
        QStringList rows;
        for (const QStringList &row : recordcopytest::connectionRows(
                 pg.connection,
                 QStringLiteral("SELECT id, CAST(tm AS TEXT) FROM %1 ORDER BY id").arg(table)))
            rows << row.join(u'|');
        return rows;
    };
    EXPECT_EQ(asText(QStringLiteral("times_back")), asText(QStringLiteral("times")));

    // Into the text column of an existing table.
    u->exportFrom(source);
    u->click(tableOf(Postgres, QStringLiteral("memo")));
    u->pressButton("optStart");
    u->acceptDesigner();
    ASSERT_TRUE(u->waitForState(frmExport::Transferred));
    u->user.answerMessage(forms::vbNo);
    u->pressButton("optStart");
    EXPECT_EQ(asText(QStringLiteral("memo")),
              (QStringList{"1|12:00:00", "2|23:59:59.999999", "3|00:00:00.5", "4|"}));
}

} // namespace copiedvalues

namespace copiedvalues {

// MariaDB's YEAR and its unsigned numbers into another engine: each is
// proposed as a whole number that holds all its values. Before, the YEAR
// got no type at all, and an unsigned int one that cut its top half.
TEST_F(CopiedValues, UnsignedNumbersAndAYearOfMariaDbGetTypesThatHoldThem) {
    maria.execute(QStringLiteral("CREATE TABLE yr (id INT PRIMARY KEY, y YEAR, u INT UNSIGNED, "
                                 "s SMALLINT UNSIGNED)"));
    maria.execute(QStringLiteral("INSERT INTO yr VALUES (1, 2024, 4294967295, 65535), (2, NULL, "
                                 "0, 0)"));
    const QString source = tableOf(Maria, QStringLiteral("yr"));
    reach(Maria);
    const Copied c =
        copyInto(source, Postgres, QStringLiteral("yr_copy"), QStringLiteral("recordcopy_year"));
    EXPECT_EQ(c.proposed.value(QStringLiteral("y")).value(0), QStringLiteral("Long"));
    EXPECT_EQ(c.proposed.value(QStringLiteral("u")).value(0), QStringLiteral("BigInt"));
    EXPECT_EQ(c.proposed.value(QStringLiteral("s")).value(0), QStringLiteral("Long"));
    EXPECT_EQ(c.badRecords, 0);
    EXPECT_EQ(rowsOf(Postgres, QStringLiteral("yr_copy")), rowsOf(Maria, QStringLiteral("yr")));
}

} // namespace copiedvalues
