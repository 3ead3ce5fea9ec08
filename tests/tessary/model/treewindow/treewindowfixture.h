#pragma once

// The program's main window started offscreen on a SQLite file made by the
// test, and the user's steps on its tree window: clicks, keys, context menus
// and label edits, read back as the user sees them.
#include "platform/ado/recordset.h"
#include "platform/forms/nodes.h"
#include "platform/forms/treeview.h"
#include "platform/vb/conversions.h"
#include "tessary/model/connection/connections.h"
#include "tessary/model/tablewindow/frmtab.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/model/tree/tablewindows.h"
#include "tessary/model/treewindow/frmtree.h"
#include "tests/support/tessaryfixture.h"
#include "tests/support/treereads.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace treewindowtest {

// A table is renamed as a job of its connection: a step that renamed one
// waits here until every rename has ended.
inline void waitForRenames() {
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            for (QWidget *w : QApplication::allWidgets())
                if (auto *tree = dynamic_cast<tessary::frmTree *>(w); tree && tree->renaming())
                    return false;
            return true;
        },
        60000))
        << "the rename did not end";
    QApplication::processEvents();
}

// Types a name into the tree's open label editor and ends the edit with
// Enter; the edit ends when the event loop runs again, the rename once the
// engine has made it.
inline void typeLabel(forms::TreeView *tv, const QString &name) {
    QLineEdit *editor = tv->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, name);
    QPointer<QLineEdit> open(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull() || !open->isVisible(); }));
    waitForRenames();
}

class TreeWindowFixture {
public:
    // Starts the program on a fresh copy of the test database, or on a file
    // the test made.
    void start(const QString &path = {}) {
        file = path.isEmpty() ? program.makeDatabase() : path;
        window = program.start(u'"' + file + u'"');
        ASSERT_NE(window, nullptr);
        window->resize(1024, 700);
        window->setTreeMode(tessary::MDIForm1::TreeDocked);
        QCoreApplication::processEvents();
        tree = dynamic_cast<tessary::frmTree *>(window->frmTree());
        ASSERT_NE(tree, nullptr);
        tv = tree->tv1();
        const forms::NodePtr root = tv->Nodes().find(tessary::RootKey);
        ASSERT_TRUE(root && root->Child());
        connection = root->Child()->Key();
    }
    ~TreeWindowFixture() { closePopup(); }

    QString key(std::initializer_list<QString> parts) const {
        QString k = connection;
        for (const QString &p : parts)
            k += tessary::KeySeparator + p;
        return k;
    }
    QString table(const QString &name) const { return key({QStringLiteral("Tables"), name}); }
    forms::NodePtr node(const QString &k) const { return tv->Nodes().find(k); }

    QPoint centerOf(const QString &k) const {
        forms::NodePtr n = node(k);
        if (!n)
            return {-1, -1};
        tv->scrollTo(n->index());
        return tv->visualRect(n->index()).center();
    }
    void click(const QString &k, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(tv->viewport(), button, {}, centerOf(k));
    }
    void doubleClick(const QString &k) {
        QTest::mouseDClick(tv->viewport(), Qt::LeftButton, {}, centerOf(k));
    }
    // Below the last node, where there is no node.
    QPoint emptySpace() const { return QPoint(10, tv->viewport()->height() - 5); }
    // Opens a folder as the user does: a click on it and the right arrow key.
    void expand(const QString &k) {
        click(k);
        QTest::keyClick(tv, Qt::Key_Right);
        testsupport::waitForTreeReads();
    }
    QAction *item(const char *name) const { return window->menuItem(QLatin1String(name)); }

    // The context menu the tree popped up, if any.
    static QMenu *popup() { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }
    static void closePopup() {
        if (QMenu *menu = popup())
            menu->close();
    }
    // Clicks an item of the open popup.
    static void choose(QAction *action) {
        QMenu *menu = popup();
        ASSERT_NE(menu, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }
    // The visible items' names of a menu, separators as "-".
    static QStringList visibleItems(const QMenu *menu) {
        QStringList names;
        for (QAction *a : menu->actions())
            if (a->isVisible())
                names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        return names;
    }

    // The label editor the tree opened, or null.
    QLineEdit *labelEditor() const { return tv->findChild<QLineEdit *>(); }
    void typeLabel(const QString &name) { treewindowtest::typeLabel(tv, name); }

    // The base tables of the file by SQLite's own catalog.
    QStringList catalogTables() const {
        ado::ConnectionString text;
        text.set(QStringLiteral("Provider"), QStringLiteral("SQLite"));
        text.set(QStringLiteral("Data Source"), file);
        auto con = std::make_shared<ado::Connection>();
        con->Open(text.toString());
        QStringList names;
        for (ado::RecordsetPtr rs =
                 con->Execute(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                             "AND name NOT LIKE 'sqlite%' ORDER BY name"));
             !rs->EOF_(); rs->MoveNext())
            names << vb::CStr(rs->Fields()->Item(std::int32_t(0))->Value());
        con->Close();
        return names;
    }

    testsupport::TessaryFixture program;
    QString file;
    tessary::MDIForm1 *window = nullptr;
    tessary::frmTree *tree = nullptr;
    forms::TreeView *tv = nullptr;
    QString connection;
    // The keys of the table windows shown, in the order they were opened
    // (a lookup's foreign window stays hidden).
    // Opens run as jobs of their connection: read once they have ended, as
    // the user sees them.
    static QStringList opened() {
        const bool ended = QTest::qWaitFor(
            [] {
                for (const ado::ConnectionPtr &c : tessary::gConnections())
                    if (c && c->runsInBackground())
                        return false;
                return true;
            },
            60000);
        EXPECT_TRUE(ended) << "an open did not end";
        QApplication::processEvents();
        QStringList keys;
        for (tessary::TableWindow *w : tessary::TableWindows::loaded())
            if (const auto *tab = dynamic_cast<tessary::frmTab *>(w);
                tab && tab->frame()->isVisible())
                keys << w->NodeKey();
        return keys;
    }
};

} // namespace treewindowtest
