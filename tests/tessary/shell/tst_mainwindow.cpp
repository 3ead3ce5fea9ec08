// The main window as the user sees it after starting the program on a
// database file: the tree window docked on the left with the file's branch,
// expanded by clicks and keys, showing what the database's catalog holds.
#include "tessary/model/tree/nodetag.h"

#include "platform/ado/recordset.h"
#include "platform/forms/imagelist.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/forms/treeview.h"
#include "platform/vb/conversions.h"
#include "tests/support/shownitem.h"
#include "tests/support/tessaryfixture.h"
#include "tests/tessary/shell/mainwindowuser.h"

#include <QCryptographicHash>
#include <QDockWidget>
#include <QMdiArea>
#include <QScrollBar>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <map>

namespace {

using testsupport::TessaryFixture;

// Only direct children are read, column 0 of each, in the order the tree shows them. That order
// need not match the catalog's, so a test that compares the two sorts both sides first.
QStringList childTexts(testsupport::ShownItem item) {
    QStringList texts;
    for (int i = 0; i < item.childCount(); ++i)
        texts << item.child(i).text(0);
    return texts;
}

// The whole text has to match, case included, and the first match wins. Without one the result is
// a default item, so the caller checks isValid() before it clicks on it.
testsupport::ShownItem childNamed(testsupport::ShownItem item, const QString &text) {
    for (int i = 0; i < item.childCount(); ++i) {
        if (item.child(i).text(0) == text)
            return item.child(i);
    }
    return {};
}

// Selects a node with a click on its text and opens it with the Right key.
void expandByKeys(forms::TreeView *tree, testsupport::ShownItem item) {
    // The click is given in viewport coordinates. Scrolling has to come before rect() is read, or
    // the centre could lie outside the visible part and the click would miss the item.
    tree->scrollTo(item.index());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, item.rect().center());
    // Right acts on the current item, which the click has just set; on a collapsed item it expands
    // the branch.
    QTest::keyClick(tree, Qt::Key_Right);
}

// What the user sees of a node: its text and whether its icon is the
// picture the node's image names in the tree's image list.
struct SeenNode {
    QString text;
    int image = 0;
    bool iconShown = false;
};

SeenNode seen(forms::TreeView *tree, testsupport::ShownItem item) {
    const forms::NodePtr node = tree->nodeOf(item.index());
    SeenNode s{item.text(0), node ? vb::CInt(node->Image()) : 0, false};
    const QImage shown = item.icon(0).pixmap(16, 16).toImage();
    const QImage listed = tree->ImageList()->icon(node->Image()).pixmap(16, 16).toImage();
    // Both pictures are rendered at 16 by 16 and compared as images. The null check comes first
    // because two missing icons would otherwise be equal and count as shown.
    s.iconShown = !shown.isNull() && shown == listed;
    return s;
}

// The database's own catalog: names by type, as sqlite_master lists them.
std::map<QString, QStringList> catalogOf(const QString &file) {
    // The expansion test compares the file's checksum around this call, so the catalog is read
    // through a read-only connection of its own.
    const ado::ConnectionPtr connection = testsupport::openReadOnly(file);
    std::map<QString, QStringList> names;
    ado::RecordsetPtr rs = connection->Execute(
        QStringLiteral("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite%'"));
    while (!rs->EOF_()) {
        // A type's list comes into being with its first row, so a type without objects has no
        // entry in the map. A lookup with at() then throws instead of giving an empty list.
        names[vb::CStr(rs->Fields()->Item(0)->Value())] << vb::CStr(rs->Fields()->Item(1)->Value());
        rs->MoveNext();
    }
    connection->Close();
    // The tree's texts are sorted ignoring case too, so the lists can be compared element by
    // element.
    for (auto &[type, list] : names)
        list.sort(Qt::CaseInsensitive);
    return names;
}

using testsupport::checksum;

// Starts the program on a fresh sample database and keeps the root and its one connection branch
// at hand. The row counts are asserted in SetUp, so a test body can rely on both items being
// there.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        file = program.makeDatabase();
        window = testsupport::startOn(program, file);
        ASSERT_NE(window, nullptr);
        tree = window->treeView();
        ASSERT_EQ(tree->model()->rowCount(), 1);
        root = testsupport::ShownItem::topLevel(tree, 0);
        ASSERT_EQ(root.childCount(), 1);
        connection = root.child(0);
    }

    TessaryFixture program;
    forms::ScriptedAnswerer user; // no question may be asked
    QString file;
    tessary::MDIForm1 *window = nullptr;
    forms::TreeView *tree = nullptr;
    testsupport::ShownItem root;
    testsupport::ShownItem connection;
};

TEST_F(MainWindow, StartedOnAFileShowsItsBranchUnderConnections) {
    EXPECT_TRUE(tree->isVisible());
    EXPECT_EQ(root.text(0), QStringLiteral("Connections"));
    EXPECT_TRUE(root.isExpanded());
    EXPECT_EQ(connection.text(0), QStringLiteral("SQLite  ") + file);
    EXPECT_EQ(seen(tree, root).image, tessary::imgRoot);
    EXPECT_TRUE(seen(tree, root).iconShown);
    EXPECT_EQ(seen(tree, connection).image, tessary::imgConnection);
    EXPECT_TRUE(seen(tree, connection).iconShown);
    EXPECT_TRUE(window->StatusBar1()->isVisible());
    EXPECT_TRUE(window->mdiArea()->isVisible());
    // mapTo() brings the left edge of the MDI area into the window's coordinates, as the two x
    // values are comparable only there. The tree's right edge has to lie before it.
    EXPECT_LT(window->frmFree()->geometry().right(),
              window->mdiArea()->mapTo(window, QPoint(0, 0)).x());
    EXPECT_EQ(user.asked().size(), 0u);
}

TEST_F(MainWindow, ExpandingTheBranchShowsTheCatalogsObjectsWithTheirImages) {
    // Taken before the first click, so that whatever expanding the branch or its folders might
    // write would show up in the comparison after the loop.
    const QByteArray before = checksum(file);
    testsupport::switchProfessionalMode(window); // triggers are listed from here on
    expandByKeys(tree, connection);
    ASSERT_TRUE(connection.isExpanded());
    const std::map<QString, QStringList> catalog = catalogOf(file);

    struct Folder {
        const char *type; // in sqlite_master
        QString caption;  // the folder the user sees
        int image;        // of its objects
    };
    const Folder folders[] = {
        {"table", QStringLiteral("Tables"), tessary::imgTableClosed},
        {"view", QStringLiteral("Views"), tessary::imgTableClosed},
        {"trigger", QStringLiteral("Triggers"), tessary::imgTrigger},
    };
    for (const Folder &f : folders) {
        SCOPED_TRACE(f.caption.toStdString());
        testsupport::ShownItem folder = childNamed(connection, f.caption);
        ASSERT_TRUE(folder.isValid()) << childTexts(connection).join(u", ").toStdString();
        EXPECT_EQ(seen(tree, folder).image, tessary::imgFolderClosed);
        expandByKeys(tree, folder);
        ASSERT_TRUE(folder.isExpanded());
        QStringList texts = childTexts(folder);
        texts.sort(Qt::CaseInsensitive);
        // at() throws for a type the catalog lacks, so the sample database must hold at least one
        // table, one view and one trigger.
        EXPECT_EQ(texts, catalog.at(QString::fromLatin1(f.type)));
        for (int i = 0; i < folder.childCount(); ++i) {
            const SeenNode node = seen(tree, folder.child(i));
            SCOPED_TRACE(node.text.toStdString());
            EXPECT_EQ(node.image, f.image);
            EXPECT_TRUE(node.iconShown);
            EXPECT_TRUE(folder.child(i).rect().isValid()) << "shown, not clipped";
        }
    }
    EXPECT_EQ(checksum(file), before) << "browsing writes nothing to the database";

    // A long node text is reached by scrolling the tree, never cut off.
    EXPECT_GE(tree->columnWidth(0), connection.rect().left() + 16 +
                                        tree->fontMetrics().horizontalAdvance(connection.text(0)));
    EXPECT_TRUE(tree->horizontalScrollBar()->isVisible());
    const QString png = QStringLiteral(TESSARY_GRAB_FOLDER "/mainwindow.png");
    EXPECT_TRUE(window->grab().save(png));
}

TEST(MainWindowFiles, ANameHoldingTheConnectionStringsSeparatorsNamesOneFile) {
    TessaryFixture program;
    forms::ScriptedAnswerer user; // no question may be asked
    // Pasted raw into a connection string, the semicolon would end the file name at "shop" and
    // "Mode=Read'x.sqlite" would become a setting of its own. The test expects one branch that
    // carries the whole name.
    const QString file = program.makeDatabase(QStringLiteral("shop;Mode=Read'x.sqlite"));
    tessary::MDIForm1 *window = program.start(u'"' + file + u'"');
    ASSERT_NE(window, nullptr);
    testsupport::ShownItem root = testsupport::ShownItem::topLevel(window->treeView(), 0);
    EXPECT_EQ(childTexts(root), QStringList{QStringLiteral("SQLite  ") + file});
}

TEST(MainWindowFiles, AReadOnlySwitchOpensTheNextFileReadOnly) {
    TessaryFixture program;
    forms::ScriptedAnswerer user;
    const QString a = program.makeDatabase(QStringLiteral("a.sqlite"));
    const QString b = program.makeDatabase(QStringLiteral("b.sqlite"));
    // The switch is used up by the file that follows it: a gets the " - ReadOnly" ending and b,
    // which has no switch before it, does not.
    tessary::MDIForm1 *window = program.start(QStringLiteral("-r ") + a + u' ' + b);
    ASSERT_NE(window, nullptr);
    testsupport::ShownItem root = testsupport::ShownItem::topLevel(window->treeView(), 0);
    EXPECT_EQ(childTexts(root),
              (QStringList{QStringLiteral("SQLite  ") + a + QStringLiteral(" - ReadOnly"),
                           QStringLiteral("SQLite  ") + b}));
}

TEST(MainWindowFiles, AFileThatCannotBeOpenedIsReportedAndTheNextIsOpened) {
    TessaryFixture program;
    const QString good = program.makeDatabase();
    forms::ScriptedAnswerer user;
    QString message;
    // The answer is queued before the start because the message appears while start() is still
    // running. The callback keeps the text for the check afterwards.
    user.answerMessage(forms::vbOK, [&](const forms::Prompt &p) { message = p.text; });
    tessary::MDIForm1 *window = program.start(QStringLiteral("/nonexistent/x.sqlite ") + good);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(message, QStringLiteral("File not found: /nonexistent/x.sqlite"));
    EXPECT_EQ(childTexts(testsupport::ShownItem::topLevel(window->treeView(), 0)),
              QStringList{QStringLiteral("SQLite  ") + good});
}

} // namespace
