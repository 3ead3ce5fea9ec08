// The grid's tool tip of a column is the description its engine keeps for
// the base column, read once per table when the data table attaches.
#include "platform/forms/flexgrid.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"

#include "tests/platform/ado/providers/engines.h"
#include "tests/support/dvwfixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using enginetest::Engine;
using enginetest::EngineConnection;

class ColumnDescriptions : public ::testing::TestWithParam<Engine> {
protected:
    void checkTips(bool settled);
};

QString tipOver(forms::FlexGrid &grid, int col) {
    const QPoint at = grid.cellRect(1, col).center();
    QMouseEvent move(QEvent::MouseMove, at, grid.viewport()->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &move);
    return grid.toolTip();
}

// Opens a table of three columns with descriptions where the engine keeps
// them, and checks the tips over its columns: at once, or once the events
// that follow the first rows shown have run.
void ColumnDescriptions::checkTips(bool settled) {
    const Engine &engine = GetParam();
    EngineConnection db(engine);
    OPEN_ENGINE_OR_SKIP(db);
    const QString name = QString::fromLatin1(engine.name);
    const auto tips =
        enginetest::PerEngine<std::vector<const char *>>{
            // SQLite keeps no descriptions, and the PostgreSQL driver reports
            // no column remarks: every tip is the column's caption.
            {"id", "Name", "Weight Kg"},
            {"id", "Name", "Weight Kg"},
            {"id", "What it is called", "Kilograms, net"}}
            .of(engine);
    if (name == QLatin1String("PostgreSQL")) {
        db.execute(QStringLiteral(
            "CREATE TABLE goods (id INTEGER PRIMARY KEY, \"Name\" TEXT, \"Weight Kg\" REAL)"));
        db.execute(QStringLiteral("COMMENT ON COLUMN goods.\"Name\" IS 'What it is called'"));
        db.execute(QStringLiteral("COMMENT ON COLUMN goods.\"Weight Kg\" IS 'Kilograms, net'"));
    } else if (name == QLatin1String("MariaDB")) {
        db.execute(QStringLiteral("CREATE TABLE goods (id INTEGER PRIMARY KEY, Name TEXT COMMENT "
                                  "'What it is called', `Weight Kg` DOUBLE COMMENT "
                                  "'Kilograms, net')"));
    } else {
        db.execute(QStringLiteral(
            "CREATE TABLE goods (id INTEGER PRIMARY KEY, Name TEXT, \"Weight Kg\" REAL)"));
    }
    db.execute(QStringLiteral("INSERT INTO goods VALUES (1, 'tea', 1.5)"));

    testsupport::HostForm host(QStringLiteral("frmGoods"), QSize(600, 240), QSize(580, 220));
    ASSERT_TRUE(testsupport::showAndOpen(host, db.connection, QStringLiteral("goods"),
                                         QStringLiteral("id")));
    if (settled)
        QApplication::processEvents();
    forms::FlexGrid &grid = host.table->GridControl();
    const QStringList names = {QStringLiteral("id"), QStringLiteral("Name"),
                               QStringLiteral("Weight Kg")};
    for (int i = 0; i < names.size(); ++i) {
        const int col = host.table->Columns()->Item(names[i])->Index();
        EXPECT_EQ(tipOver(grid, col), QString::fromUtf8(tips[std::size_t(i)]))
            << names[i].toStdString();
    }
}

TEST_P(ColumnDescriptions, TheGridTipsShowEachColumnsOwnDescription) {
    checkTips(false);
}

// The descriptions are read after the first rows are shown; the tips are the
// same as when asked for before.
TEST_P(ColumnDescriptions, TipsReadAfterTheFirstRowsAreTheSame) {
    checkTips(true);
}

INSTANTIATE_TEST_SUITE_P(Engines, ColumnDescriptions, ::testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

} // namespace
