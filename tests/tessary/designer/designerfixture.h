#pragma once

// The table designer on each engine, driven as a user drives it: typing
// names into the grid, choosing types from the cell's list, pressing the
// buttons; the result read back from each engine's own catalog.
#include "tessary/designer/grd/grd.h"
#include "tessary/designer/struct/frmstruct.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/tree/ctree.h"
#include "tests/support/messageboxseen.h"
#include "tests/support/tablefixture.h"
#include "tests/tessary/designer/designeruser.h"
#include "tests/tessary/designer/grdfixture.h"
#include "tests/tessary/model/enginetree.h"

#include "platform/forms/scriptedanswerer.h"

#include <QPointer>
#include <QPushButton>

namespace designertest {

using modeltest::EngineTree;
using testsupport::MessageBoxSeen;
using vb::Variant;

struct CatalogColumn {
    QString name;
    QString type; // lower case
    bool nullable;
    bool operator==(const CatalogColumn &) const = default;
};

class Designer : public EngineTree {
protected:
    void SetUp() override {
        EngineTree::SetUp();
        if (IsSkipped())
            return;
        testsupport::useServersIn(QCoreApplication::applicationDirPath().toUtf8().constData());
        answers.setFailureHandler([](const QString &why) { ADD_FAILURE() << why.toStdString(); });
    }
    void TearDown() override {
        if (form)
            delete form.data();
        EXPECT_EQ(answers.remaining(), 0u);
    }

    // Opens the test database's branch and selects its tables folder, the
    // place new tables go.
    void selectTablesFolder() {
        open();
        openBranch();
        // An empty database has no tables folder yet: then its branch.
        tree.click(tree.node(folder("Tables")) ? folder("Tables") : branch());
    }
    void designNew() {
        form = tessary::DesignTable(true);
        ASSERT_TRUE(form);
        show();
    }
    void designExisting(const QString &table) {
        tree.expand(folder("Tables"));
        tree.click(object("Tables", table));
        form = tessary::DesignTable(false);
        ASSERT_TRUE(form);
        show();
    }
    void show() {
        form->resize(640, 360);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.data()));
    }
    tessary::grd &grid() const { return *form->grd1(); }
    QPushButton *button(const char *name) const {
        return form->findChild<QPushButton *>(QLatin1String(name));
    }
    void press(const char *name) { designertest::press(form.data(), name); }
    void clickCell(int row, int col) { testsupport::clickGridCell(form.data(), grid(), row, col); }
    // Alter Table, the question about dropping a column that holds data
    // answered Yes: it starts with question, and the table is altered.
    void alterDropping(const char *question) {
        MessageBoxSeen drop, done;
        answers.answerMessage(forms::vbYes, testsupport::readMessageBox(drop))
            .answerMessage(forms::vbOK, testsupport::readMessageBox(done));
        press("cmdAlterTable");
        EXPECT_TRUE(drop.text.startsWith(QLatin1String(question))) << drop.text.toStdString();
        EXPECT_EQ(done.text, "Table altered");
    }
    void typeInto(int row, int col, const QString &text) {
        designertest::typeInto(form.data(), row, col, text);
    }
    // Chooses an entry of a cell's list as the user does: a click on the
    // cell opens the editor with the column's list, a click on the list's
    // arrow opens it, a click on the entry chooses it.
    void pick(int row, int col, const QString &entry) {
        designertest::pick(form.data(), row, col, entry);
        // The choice reaches the cell at once, before the cell is left.
        EXPECT_EQ(grid().Text(row, col), entry);
    }
    void tick(int row, int col) { designertest::tick(form.data(), row, col); }
    // Append, then the new row's name typed and its type chosen, and its
    // Nullable cell ticked when it takes Null.
    void appendColumn(int row, const QString &name, const QString &type, bool nullable) {
        press("cmdAppend");
        typeInto(row, 1, name);
        pick(row, 2, type);
        if (nullable)
            tick(row, 5);
    }
    std::vector<bool> checks(int col) const {
        std::vector<bool> values;
        for (int i = 1; i <= grid().Rows(); ++i)
            values.push_back(vb::CBool(grid().Value(i, col)));
        return values;
    }
    QStringList column(int col) const {
        QStringList texts;
        for (int i = 1; i <= grid().Rows(); ++i)
            texts << grid().Text(i, col);
        return texts;
    }

    // The table's columns by the engine's own catalog, in order.
    std::vector<CatalogColumn> catalogColumns(const QString &table) {
        const QString sql =
            modeltest::PerEngine<QString>{
                QStringLiteral("SELECT name, type, \"notnull\" = 0 FROM pragma_table_info(?) "
                               "ORDER BY cid"),
                QStringLiteral("SELECT column_name, data_type, is_nullable FROM "
                               "information_schema.columns WHERE table_schema = 'public' AND "
                               "table_name = ? ORDER BY ordinal_position"),
                QStringLiteral("SELECT COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE FROM "
                               "information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                               "BINARY TABLE_NAME = ? ORDER BY ORDINAL_POSITION")}
                .of(GetParam());
        std::vector<CatalogColumn> columns;
        for (ado::RecordsetPtr rs = db.connection->Execute(sql, {Variant(table)}); !rs->EOF_();
             rs->MoveNext()) {
            const Variant n = rs->Fields()->Item(Variant(std::int32_t(2)))->Value();
            columns.push_back(
                {vb::CStr(rs->Fields()->Item(Variant(std::int32_t(0)))->Value()),
                 vb::CStr(rs->Fields()->Item(Variant(std::int32_t(1)))->Value()).toLower(),
                 n.varType() == vb::vbString ? vb::CStr(n) == QLatin1String("YES") : vb::CBool(n)});
        }
        return columns;
    }
    QStringList names(const std::vector<CatalogColumn> &columns) const {
        QStringList result;
        for (const CatalogColumn &c : columns)
            result << c.name;
        return result;
    }
    QString quoted(const QString &name) const {
        const QChar q = is("MariaDB") ? QLatin1Char('`') : QLatin1Char('"');
        return q + QString(name).replace(q, QString(q) + q) + q;
    }
    QStringList rows(const QString &sql) {
        QStringList lines;
        for (ado::RecordsetPtr rs = db.connection->Execute(sql); !rs->EOF_(); rs->MoveNext()) {
            QStringList values;
            for (std::int32_t i = 0; i < rs->Fields()->Count(); ++i) {
                const Variant v = rs->Fields()->Item(Variant(i))->Value();
                values << (v.isNull() ? QStringLiteral("NULL") : vb::CStr(v));
            }
            lines << values.join(QLatin1Char('|'));
        }
        return lines;
    }
    void grab(const char *name) {
        const QString file = QStringLiteral(TESSARY_GRAB_FOLDER "/struct_%1_%2.png")
                                 .arg(QLatin1String(name), QLatin1String(engine()));
        EXPECT_TRUE(form->grab().save(file));
    }

    forms::ScriptedAnswerer answers;
    QPointer<tessary::frmStruct> form;
};

} // namespace designertest
