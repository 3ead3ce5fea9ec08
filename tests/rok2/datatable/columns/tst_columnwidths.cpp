// The columns a data table makes for the fields of its record source show
// their captions whole in the grid's headings.
#include "platform/forms/flexgrid.h"
#include "platform/forms/screen.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"

#include "tests/support/dvwfixture.h"
#include "tests/support/tablefixture.h"

#include <QFontMetrics>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The three field names run from 3 to 24 characters, so a heading is checked both where the text
// is short and where it needs far more room.
TEST(ColumnWidths, MadeColumnsShowTheirCaptionsWholeAndShortOnesKeepTheStandardWidth) {
    QTemporaryDir dir;
    auto con = testsupport::openNewDatabase(dir.filePath(QStringLiteral("widths.sqlite")));
    con->Execute(QStringLiteral("CREATE TABLE Category (CategoryId INTEGER PRIMARY KEY, Id2 "
                                "INTEGER, \"Description of the goods\" TEXT)"));
    con->Execute(QStringLiteral("INSERT INTO Category VALUES (1, 2, 'Leaves')"));
    testsupport::HostForm host(QStringLiteral("frmCategory"), QSize(700, 240), QSize(680, 220));
    ASSERT_TRUE(testsupport::showAndOpen(host, con, QStringLiteral("Category"),
                                         QStringLiteral("CategoryId")));
    forms::FlexGrid &grid = host.table->GridControl();
    const QFontMetrics metrics(grid.font());
    for (const QString &name : {QStringLiteral("CategoryId"), QStringLiteral("Id2"),
                                QStringLiteral("Description of the goods")}) {
        // The column is looked up by its field name, and its Index gives the grid column, so the
        // test does not depend on the order in which the columns were made.
        const auto column = host.table->Columns()->Item(name);
        // Row 0 is the heading row, where the captions stand.
        const QRect heading = grid.cellRect(0, column->Index());
        // The text width is measured in the grid's own font, and 4 pixels more are asked for, so a
        // heading exactly as wide as its text would fail.
        EXPECT_GE(heading.width(), metrics.horizontalAdvance(name) + 4)
            << name.toStdString() << ": the caption shows whole";
        EXPECT_EQ(grid.TextMatrix(0, column->Index()), name);
    }
    // The lower bound above would also pass if each column were simply made very wide; the exact
    // width here rules that out.
    EXPECT_EQ(host.table->Columns()->Item(QStringLiteral("Id2"))->Width(), 1000)
        << "a short caption keeps the standard width";
}

} // namespace
