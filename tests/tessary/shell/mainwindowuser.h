#pragma once

// Driving the main window as a user does: menus opened on the menu bar and
// items clicked in their pop-ups, toolbar buttons clicked, pictures taken.

#include "tessary/shell/mdiform1.h"

#include "platform/ado/connection.h"
#include "platform/ado/connectionstring.h"
#include "platform/forms/treeview.h"
#include "tessary/model/connection/connections.h"
#include "tessary/model/schema/databases.h"
#include "tessary/model/tree/nodetag.h"
#include "tests/support/tessaryfixture.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace testsupport {

// The program started on one database file, its window at the size the
// pictures are taken in.
inline tessary::MDIForm1 *startOn(TessaryFixture &program, const QString &file) {
    tessary::MDIForm1 *window = program.start(u'"' + file + u'"');
    if (window)
        window->resize(1024, 700);
    return window;
}

// The texts of the connections in the tree, in order.
inline QStringList connectionTexts(forms::TreeView *tree) {
    QStringList texts;
    if (const forms::NodePtr root = tree->Nodes().find(tessary::RootKey))
        for (forms::NodePtr n = root->Child(); n; n = n->Next())
            texts << n->Text();
    return texts;
}

// A database file opened read-only through the data layer, to compare what
// the program shows with what the file holds.
inline ado::ConnectionPtr openReadOnly(const QString &file) {
    ado::ConnectionString text;
    text.set(QStringLiteral("Provider"), QStringLiteral("SQLite"));
    text.set(QStringLiteral("Data Source"), file);
    text.set(QStringLiteral("Mode"), QStringLiteral("Read"));
    auto connection = std::make_shared<ado::Connection>();
    connection->Open(text.toString());
    return connection;
}

// The bytes of a file, to see that nothing wrote to it.
inline QByteArray checksum(const QString &file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Opens the first menu of the path on the menu bar, then clicks each item of
// the path in the pop-up open at that moment (an item with a sub-menu opens
// it). With keepOpen the last menu is left open instead of clicking its item.
inline QMenu *chooseMenu(tessary::MDIForm1 *window, const QStringList &path,
                         bool keepOpen = false) {
    QMenuBar *bar = window->menuBar();
    QMenu *open = window->menu(path.first());
    EXPECT_NE(open, nullptr) << path.first().toStdString();
    if (!open)
        return nullptr;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(open->menuAction()).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return open->isVisible(); })) << path.first().toStdString();
    for (qsizetype i = 1; i < path.size(); ++i) {
        QAction *item = window->menuItem(path.at(i));
        EXPECT_NE(item, nullptr) << path.at(i).toStdString();
        if (!item)
            return nullptr;
        const QRect place = open->actionGeometry(item);
        EXPECT_TRUE(place.isValid() && item->isVisible()) << path.at(i).toStdString();
        if (QMenu *sub = item->menu()) {
            QTest::mouseMove(open, place.center());
            QTest::mouseClick(open, Qt::LeftButton, {}, place.center());
            // A pointer already resting there opens it with the keyboard.
            if (!QTest::qWaitFor([&] { return sub->isVisible(); }, 300))
                QTest::keyClick(open, Qt::Key_Right);
            EXPECT_TRUE(QTest::qWaitFor([&] { return sub->isVisible(); }))
                << path.at(i).toStdString();
            open = sub;
            continue;
        }
        if (keepOpen && i == path.size() - 1)
            break;
        QTest::mouseClick(open, Qt::LeftButton, {}, place.center());
        return nullptr;
    }
    return open;
}

// View > Professional, clicked: the dialect's objects (procedures, triggers,
// sequences) are listed from then on.
inline void switchProfessionalMode(tessary::MDIForm1 *window) {
    chooseMenu(window, {QStringLiteral("mnuView"), QStringLiteral("mnuVProfessional")});
    QApplication::processEvents();
}

// File > Refresh, once the tree has read what it reads again (a job of the
// connection, while the program goes on).
inline void refreshFromFileMenu(tessary::MDIForm1 *window) {
    chooseMenu(window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFRefresh")});
    const auto settled = [] {
        if (tessary::DataBases::ReadingAny())
            return false;
        for (const ado::ConnectionPtr &c : tessary::gConnections())
            if (c && (c->runsInBackground() || c->reconnecting()))
                return false;
        return true;
    };
    EXPECT_TRUE(QTest::qWaitFor(settled, 60000)) << "the tree did not end its reading";
    QApplication::processEvents();
}

// Closes whatever menu is open, as Escape does.
inline void closeMenus(tessary::MDIForm1 *window) {
    for (QMenu *menu : window->findChildren<QMenu *>()) {
        if (menu->isVisible())
            menu->close();
    }
    QTest::qWait(1);
}

// The button the toolbar shows for a key.
inline QToolButton *toolButton(tessary::MDIForm1 *window, const QString &key) {
    QToolBar *bar = window->ToolBar1();
    for (QAction *action : bar->actions()) {
        if (action->objectName() == key)
            return qobject_cast<QToolButton *>(bar->widgetForAction(action));
    }
    return nullptr;
}

// The close button on the title bar a child window draws itself.
inline QPoint closeButtonOf(QMdiSubWindow *w) {
    QStyleOptionTitleBar option;
    option.initFrom(w);
    option.subControls = QStyle::SC_All;
    option.titleBarFlags = w->windowFlags();
    option.titleBarState = int(w->windowState());
    option.state |= QStyle::State_Active;
    option.text = w->windowTitle();
    const int border = w->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, &option, w);
    const int height = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, w);
    option.rect = QRect(border, border, w->width() - 2 * border, height - border);
    return w->style()
        ->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarCloseButton, w)
        .center();
}

// The window with the open pop-ups drawn over it where they stand.
inline QImage pictureWithMenus(QWidget *window) {
    QImage image = window->grab().toImage();
    QPainter painter(&image);
    for (QMenu *menu : window->findChildren<QMenu *>()) {
        if (menu->isVisible())
            painter.drawPixmap(window->mapFromGlobal(menu->mapToGlobal(QPoint(0, 0))),
                               menu->grab());
    }
    return image;
}

} // namespace testsupport
