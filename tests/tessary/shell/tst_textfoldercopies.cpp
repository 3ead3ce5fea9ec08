// Record copies through Table > Export from each engine into a folder of
// text files and back: a table holding every type at its limits (64-bit
// numbers, 38-digit decimals, times to the microsecond, years 1 and 9999,
// uuids, texts with quotes, delimiters, line breaks and 100,000 characters)
// into a new CSV table, whose types the designer proposes, and into a
// tab-separated and a fixed-width file described by their sections; then
// from the file into an empty table of the source's own design. Every value
// is compared, as the engine writes it, with the source's.
#include "tessary/designer/export/frmexport.h"
#include "tessary/designer/grd/grd.h"
#include "tessary/designer/struct/frmstruct.h"
#include "tessary/model/connection/maketree.h"
#include "tests/platform/ado/providers/engines.h"
#include "tests/support/filebytes.h"
#include "tests/support/messageboxseen.h"
#include "tests/tessary/designer/copysteps.h"
#include "tests/tessary/designer/designeruser.h"
#include "tests/tessary/model/tablewindow/tablewindowuser.h"
#include "tests/tessary/shell/copywindowsteps.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

namespace {

using tablewindowtest::keyOf;
using tessary::frmExport;

// A column of the source table: its name, its type on each engine, and the
// type a file's section gives it.
struct EdgeColumn {
    const char *name;
    enginetest::PerEngine<const char *> type;
    const char *section;
    int width; // in a fixed-width file
};

const EdgeColumn edgeColumns[] = {
    {"id",
     {"INTEGER PRIMARY KEY AUTOINCREMENT", "INTEGER PRIMARY KEY", "INT PRIMARY KEY"},
     "Long",
     4},
    {"big", {"BIGINT", "BIGINT", "BIGINT"}, "BigInt", 21},
    {"small", {"SMALLINT", "SMALLINT", "SMALLINT"}, "Short", 7},
    {"num", {"NUMERIC(38,10)", "NUMERIC(38,10)", "DECIMAL(38,10)"}, "Decimal(38,10)", 42},
    {"dbl", {"DOUBLE", "DOUBLE PRECISION", "DOUBLE"}, "Double", 340},
    {"ts", {"DATETIME", "TIMESTAMP(6)", "DATETIME(6)"}, "DateTime", 27},
    {"tm", {"TIME", "TIME(6)", "TIME(6)"}, "DateTime", 20},
    {"u", {"GUID", "UUID", "CHAR(36)"}, "Text Width 38", 38},
    {"flag", {"BOOLEAN", "BOOLEAN", "BOOLEAN"}, "Bit", 5},
    {"txt", {"VARCHAR(200)", "VARCHAR(200)", "VARCHAR(200)"}, "Text Width 200", 200},
};

// The rows, as literals every engine reads. Fixed-width lines hold no line
// break, and no text that begins or ends with blanks (the columns' blanks
// are no part of their values): the last row, with both, goes to the
// delimited files only.
struct EdgeRow {
    QStringList values;
    bool delimitedOnly = false;
};

QList<EdgeRow> edgeRows(const enginetest::Engine &engine) {
    const bool maria = QLatin1String(engine.name) == QLatin1String("MariaDB");
    const bool sqlite = QLatin1String(engine.name) == QLatin1String("SQLite");
    const QString yes = sqlite ? QStringLiteral("1") : QStringLiteral("TRUE");
    const QString no = sqlite ? QStringLiteral("0") : QStringLiteral("FALSE");
    // MariaDB keeps times from -838:59:59 to 838:59:59.
    const QString longTime =
        maria ? QStringLiteral("'838:59:59.000000'") : QStringLiteral("'23:59:59.999999'");
    // SQLite writes a date it is given at midnight as the day alone, into
    // any column (as it does from any engine): a second past it there.
    const QString firstDay =
        sqlite ? QStringLiteral("'1000-01-01 00:00:01'") : QStringLiteral("'1000-01-01 00:00:00'");
    return {
        {{"1", "-9223372036854775808", "-32768", "-1234567890123456789012345678.1234567890",
          "-1.7976931348623157e308", firstDay, "'00:00:00.000001'",
          "'00000000-0000-0000-0000-000000000000'", no, "'Ann, \"A\"; tab\there'"}},
        {{"2", "9223372036854775807", "32767", "1234567890123456789012345678.1234567890",
          "2.2250738585072014e-308", "'9999-12-31 23:59:59.999999'", longTime,
          "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'", yes,
          "'" + QStringLiteral("Ünïcödé ☃ ") + QString(150, u'x') + "'"}},
        {{"3", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL"}},
        {{"4", "0", "0", "0.0000000001", "0.1", "'2024-03-15 14:05:05.123456'", "'12:34:56'",
          "'0EEBC99A-9C0B-4EF8-BB6D-6BB9BD380A11'", yes, "'0042'"}},
        {{"5", "1", "1", "-0.5", "-0", "'2024-02-29 00:00:00.5'", "'00:00:00.5'", "NULL", no,
          "'  two" +
              QString(sqlite  ? "' || char(10) || '"
                      : maria ? "\\n"
                              : "' || chr(10) || '") +
              "lines  '"},
         true},
    };
}

class TextFolderCopies : public testing::TestWithParam<enginetest::Engine> {
protected:
    void SetUp() override {
        OPEN_ENGINE_OR_SKIP(db);
        for (const QString &table : {QStringLiteral("edges"), QStringLiteral("edges_back")})
            db.execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, columnDefinitions()));
        for (const EdgeRow &row : edgeRows(GetParam()))
            db.execute(QStringLiteral("INSERT INTO edges VALUES (%1)")
                           .arg(row.values.join(QStringLiteral(", "))));
        u = std::make_unique<tablewindowtest::MainWindowUser>(db.connection);
        ASSERT_TRUE(u->window);
        u->setBranchOf(GetParam().name, db.database());
        u->user.setFailureHandler([](const QString &why) { ADD_FAILURE() << why.toStdString(); });
        folder = u->program.path(QStringLiteral("texts"));
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    void TearDown() override {
        if (frmExport *w = frmExport::instance(false))
            delete w;
    }
    bool is(const char *engine) const { return QLatin1String(GetParam().name) == engine; }
    QString columnDefinitions() const {
        QStringList parts;
        for (const EdgeColumn &c : edgeColumns)
            parts << QLatin1String(c.name) + u' ' + QLatin1String(c.type.of(GetParam()));
        return parts.join(QStringLiteral(", "));
    }
    // A file described by its section, holding its header line.
    void prepareFile(const QString &file, const QString &format) {
        const bool fixed = format == QLatin1String("FixedLength");
        QByteArray section = "[" + file.toUtf8() + "]\nFormat=" + format.toUtf8() +
                             "\nColNameHeader=" + (fixed ? "False" : "True") + "\n";
        QStringList names;
        int n = 0;
        for (const EdgeColumn &c : edgeColumns) {
            QString type = QLatin1String(c.section);
            if (fixed)
                type = type.section(u' ', 0, 0) + QStringLiteral(" Width %1").arg(c.width);
            section += QStringLiteral("Col%1=\"%2\" %3\n")
                           .arg(++n)
                           .arg(QLatin1String(c.name), type)
                           .toUtf8();
            names << QLatin1String(c.name);
        }
        QByteArray ini = testsupport::fileBytes(folder + QStringLiteral("/Schema.ini"));
        ASSERT_TRUE(
            testsupport::writeFileBytes(folder + QStringLiteral("/Schema.ini"), ini + section));
        ASSERT_TRUE(testsupport::writeFileBytes(
            folder + u'/' + file,
            fixed ? QByteArray()
                  : names.join(format == QLatin1String("TabDelimited") ? u'\t' : u',').toUtf8() +
                        "\n"));
    }
    // The folder opened in the tree beside the engine's connection.
    void openFolder() {
        u->window->OpenJet(folder + u'/', 0, false, QStringLiteral("Text"));
        const forms::NodePtr text = u->tree->Nodes().find(tessary::RootKey)->Child()->LastSibling();
        ASSERT_TRUE(text && text->Key() != u->connection);
        textFolder = text->Key();
    }
    frmExport *copyWindow() const { return frmExport::instance(false); }
    bool waitForState(int state) {
        return QTest::qWaitFor([&] { return copyWindow() && copyWindow()->state() == state; },
                               60000);
    }
    void pressButton(const char *name) {
        auto *b = copyWindow()->findChild<QPushButton *>(QLatin1String(name));
        ASSERT_TRUE(b && b->isVisible() && b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
        QApplication::processEvents();
        // A commit or rollback it started is made as a job.
        ASSERT_TRUE(copysteps::waitAtRest()) << "the copy's end was not made";
    }
    void typeTableName(const QString &name) { copywindowtest::typeTableName(copyWindow(), name); }
    // Table > Export from the window of the table at key.
    void exportFrom(const QString &key) {
        tessary::frmTab *source = u->open(key);
        ASSERT_TRUE(source);
        source->showInFront();
        QApplication::processEvents();
        testsupport::chooseMenu(u->window,
                                {QStringLiteral("mnuTable"), QStringLiteral("mnuTExport")});
        ASSERT_TRUE(QTest::qWaitFor([&] { return copyWindow() && copyWindow()->isVisible(); }));
    }
    tessary::frmStruct *designer() const { return designertest::shownDesigner(u->window); }
    // The designer's OK, the copy to its end, Commit, and the copy window
    // closed.
    void acceptAndCommit() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return designer(); }));
        auto *ok = designer()->findChild<QPushButton *>(QStringLiteral("cmdCreateTable"));
        ASSERT_TRUE(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        ASSERT_TRUE(waitForState(frmExport::Transferred)) << "state " << copyWindow()->state();
        testsupport::MessageBoxSeen done;
        u->user.answerMessage(forms::vbYes, testsupport::readMessageBox(done));
        pressButton("optStart");
        EXPECT_TRUE(done.text.startsWith(QStringLiteral("Export completed")))
            << done.text.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !copyWindow(); }));
    }
    // Copies the engine's table into the file's existing table.
    void copyIntoFile(const QString &table) {
        exportFrom(u->table(QStringLiteral("edges")));
        u->click(keyOf({textFolder, QStringLiteral("Tables"), table}));
        pressButton("optStart");
        acceptAndCommit();
    }
    // Copies the file's table into the engine's empty table of the source's
    // design.
    void copyBack(const QString &table) {
        exportFrom(keyOf({textFolder, QStringLiteral("Tables"), table}));
        u->click(u->table(QStringLiteral("edges_back")));
        pressButton("optStart");
        acceptAndCommit();
    }
    // Every row as the engine writes its values, by id.
    QStringList engineRows(const QString &table, bool delimited) {
        QStringList parts;
        for (const EdgeColumn &c : edgeColumns)
            parts << (is("SQLite")    ? QStringLiteral("quote(%1)")
                      : is("MariaDB") ? QStringLiteral("IFNULL(CAST(%1 AS CHAR), 'NULL')")
                                      : QStringLiteral("COALESCE(CAST(%1 AS TEXT), 'NULL')"))
                         .arg(QLatin1String(c.name));
        const QString sql = QStringLiteral("SELECT %1 FROM %2 %3 ORDER BY id")
                                .arg(parts.join(is("SQLite") ? QStringLiteral(" || '|' || ")
                                                             : QStringLiteral(", ")),
                                     table, delimited ? QString() : QStringLiteral("WHERE id < 5"));
        QStringList rows;
        for (ado::RecordsetPtr rs = db.connection->Execute(sql); !rs->EOF_(); rs->MoveNext()) {
            QStringList row;
            for (int i = 0; i < rs->Fields()->Count(); ++i)
                row << vb::CStr(rs->Fields()->Item(i)->Value());
            rows << row.join(u'|');
        }
        return rows;
    }

    enginetest::EngineConnection db{GetParam()};
    std::unique_ptr<tablewindowtest::MainWindowUser> u;
    QString folder;
    QString textFolder;
};

// Into a new table: the designer proposes types that hold every value
// (a 64-bit number as BigInt, the exact decimal with its precision and
// scale, the uuid as its text), the file's section says them, and nothing
// of the engine's own is listed in the folder.
TEST_P(TextFolderCopies, IntoANewCsvTableAndBackEveryValueIsTheSources) {
    openFolder();
    exportFrom(u->table(QStringLiteral("edges")));
    u->click(textFolder);
    typeTableName(QStringLiteral("edges#csv"));
    pressButton("optStart");
    ASSERT_TRUE(QTest::qWaitFor([&] { return designer(); }));
    tessary::grd &grid = *designer()->grd1();
    QMap<QString, QStringList> proposed;
    for (int r = 1; r <= grid.Rows(); ++r)
        proposed[grid.Text(r, 1)] = {grid.Text(r, 2), grid.Text(r, 3), grid.Text(r, 4)};
    EXPECT_EQ(proposed.value(QStringLiteral("big")).value(0), QStringLiteral("BigInt"));
    EXPECT_EQ(proposed.value(QStringLiteral("id")).value(0),
              is("SQLite") ? QStringLiteral("BigInt") : QStringLiteral("Long"))
        << "no AutoNumber: a file numbers nothing";
    EXPECT_EQ(proposed.value(QStringLiteral("num")), (QStringList{"Decimal", "38", "10"}));
    EXPECT_TRUE(u->window->grab().save(
        QStringLiteral(TESSARY_GRAB_FOLDER "/textfolder-copy-proposed-%1.png")
            .arg(QLatin1String(GetParam().name))));
    acceptAndCommit();

    const QByteArray ini = testsupport::fileBytes(folder + QStringLiteral("/Schema.ini"));
    for (const char *column : {"\"big\" BigInt\n", "\"num\" Decimal(38,10)\n"})
        EXPECT_TRUE(ini.contains(column)) << column << "\n" << ini.toStdString();
    EXPECT_TRUE(ini.contains("\"u\" Text Width ")) << ini.toStdString();
    const QByteArray bytes = testsupport::fileBytes(folder + QStringLiteral("/edges.csv"));
    for (const char *value :
         {"-9223372036854775808", "9223372036854775807", "2024-03-15 14:05:05.123456",
          "00:00:00.000001", "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"})
        EXPECT_TRUE(bytes.contains(value)) << value;
    // SQLite holds its NUMERIC values as doubles; the servers every digit.
    if (!is("SQLite")) {
        EXPECT_TRUE(bytes.contains("1234567890123456789012345678.1234567890"));
    }

    // The folder lists its files' tables and nothing of the engine's.
    const QString tables = keyOf({textFolder, QStringLiteral("Tables")});
    u->expand(tables);
    QStringList listed;
    for (forms::NodePtr n = u->node(tables)->Child(); n; n = n->Next())
        listed << n->Text();
    EXPECT_EQ(listed, QStringList{"edges#csv"});

    copyBack(QStringLiteral("edges#csv"));
    EXPECT_EQ(engineRows(QStringLiteral("edges_back"), true),
              engineRows(QStringLiteral("edges"), true));
}

// Into a tab-separated and a fixed-width file whose sections give the
// types, and back: the same values, in each file's own form.
TEST_P(TextFolderCopies, IntoTabSeparatedAndFixedWidthFilesAndBackEveryValueIsTheSources) {
    for (const auto &[file, format] :
         {std::pair{QStringLiteral("edges.tab"), QStringLiteral("TabDelimited")},
          std::pair{QStringLiteral("edges.dat"), QStringLiteral("FixedLength")}}) {
        SCOPED_TRACE(format.toStdString());
        prepareFile(file, format);
    }
    openFolder();
    for (const auto &[table, delimited] : {std::pair{QStringLiteral("edges#tab"), true},
                                           std::pair{QStringLiteral("edges#dat"), false}}) {
        SCOPED_TRACE(table.toStdString());
        db.execute(QStringLiteral("DELETE FROM edges_back"));
        // The row a fixed-width line cannot hold stays out of the copy.
        if (!delimited)
            db.execute(QStringLiteral("DELETE FROM edges WHERE id >= 5"));
        copyIntoFile(table);
        copyBack(table);
        EXPECT_EQ(engineRows(QStringLiteral("edges_back"), delimited),
                  engineRows(QStringLiteral("edges"), delimited));
    }
    const QByteArray fixed = testsupport::fileBytes(folder + QStringLiteral("/edges.dat"));
    // Its first lines are the copy's: the values stand left in their widths.
    EXPECT_TRUE(fixed.startsWith("1   -9223372036854775808 -32768 "))
        << fixed.left(80).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, TextFolderCopies, testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

} // namespace
