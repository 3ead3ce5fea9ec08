// The main window as the user sees it after starting the program on a
// database file: the tree window docked on the left with the file's branch.
#include "platform/forms/scriptedanswerer.h"
#include "platform/forms/treeview.h"
#include "tests/support/tessaryfixture.h"

#include <QDockWidget>
#include <QMdiArea>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace {

using testsupport::TessaryFixture;

QStringList childTexts(QTreeWidgetItem *item) {
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

TEST(MainWindow, StartedOnAFileShowsItsBranchUnderConnections) {
    TessaryFixture program;
    // A name that holds the connection string's own separators and quotes
    // still names one file.
    const QString file = program.makeDatabase(QStringLiteral("shop;Mode=Read'x.sqlite"));
    forms::ScriptedAnswerer user; // no question may be asked
    tessary::MDIForm1 *window = program.start(u'"' + file + u'"');
    ASSERT_NE(window, nullptr);
    window->resize(1024, 700);

    forms::TreeView *tree = window->treeView();
    ASSERT_TRUE(tree->isVisible());
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("Connections"));
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(childTexts(root), QStringList{QStringLiteral("shop;Mode=Read'x.sqlite")});
    EXPECT_TRUE(tree->visualItemRect(root->child(0)).isValid());
    EXPECT_TRUE(window->StatusBar1()->isVisible());
    EXPECT_TRUE(window->mdiArea()->isVisible());
    EXPECT_GT(window->frmFree()->geometry().right(), 0);
    EXPECT_LT(window->frmFree()->geometry().right(), window->mdiArea()->geometry().left());

    const QString png = QStringLiteral(TESSARY_GRAB_FOLDER "/mainwindow.png");
    EXPECT_TRUE(window->grab().save(png));
}

} // namespace
