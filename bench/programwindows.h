#pragma once

// The program's main window on a SQLite file, driven as a user does it: a
// double click on an object's node in the tree, a statement typed into the
// SQL command window and run with its key; and what shows the table windows
// these open. For the benchmarks that link the program (tessary_shell).

#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/forms/nodes.h"
#include "platform/forms/treeview.h"
#include "platform/vb/conversions.h"
#include "tessary/model/tablewindow/frmtab.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/shell/mdiform1.h"
#include "tessary/shell/start.h"
#include "tessary/sqlwindow/frmsqlcommand.h"
#include "tessary/sqlwindow/opencommand.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace bench {

// The table window a widget belongs to.
inline tessary::frmTab *tableWindowOf(QObject *o) {
    for (; o; o = o->parent())
        if (auto *tab = qobject_cast<tessary::frmTab *>(o))
            return tab;
    return nullptr;
}

// The recordset a table window's data table shows (null before it has one).
inline ado::RecordsetPtr recordsetOf(tessary::frmTab *tab) {
    try {
        return com::callByName(tab->dvw1(), u"Recordset", com::InvokePropertyGet)
            .objectAs<ado::Recordset>();
    } catch (...) {
        return nullptr;
    }
}

// The table window's open (or Refresh) still runs in the background.
inline bool refreshingOf(tessary::frmTab *tab) {
    try {
        return tab && !tab->isUnloaded() &&
               vb::CBool(com::callByName(tab->dvw1(), u"Refreshing", com::InvokePropertyGet));
    } catch (...) {
        return false;
    }
}

// The table window shown now, if any (the benchmarks keep one at a time).
inline tessary::frmTab *shownTableWindow() {
    for (QWidget *w : QApplication::allWidgets())
        if (auto *tab = qobject_cast<tessary::frmTab *>(w); tab && tab->isVisible())
            if (!tab->isUnloaded())
                return tab;
    return nullptr;
}

// The run key works in the active window. A window shown becomes active as
// its events come round; a pop-up closed before may take the activation back
// a moment later, so the window counts as active once it stays so.
inline bool activate(QWidget &w) {
    int steady = 0;
    for (int tries = 0; tries < 100 && steady < 2; ++tries) {
        if (QApplication::activeWindow() == &w) {
            ++steady;
        } else {
            steady = 0;
            w.activateWindow();
        }
        QTest::qWait(10);
    }
    return steady >= 2;
}

class ProgramWindows {
public:
    // Starts the main window and opens the file in its tree; false when
    // the window did not show.
    bool open(const QString &file) {
        int exitCode = 0;
        m_window = tessary::Start::Main(QString(), exitCode);
        if (!m_window || !QTest::qWaitForWindowExposed(m_window.get()))
            return false;
        m_window->resize(1024, 700);
        m_window->OpenJet(file, 0, false);
        return true;
    }

    // The key of an object's node in a folder ("Tables", "Views") of the
    // file's connection, the folder read; empty when it is not there.
    QString objectKey(const QString &folder, const QString &name) const {
        tessary::CTree *tree = tessary::gTree();
        const forms::NodePtr root = tree->Nodes().find(tessary::RootKey);
        const QString connection = root->Child()->LastSibling()->Key();
        const QString folderKey = connection + tessary::KeySeparator + folder;
        tree->SelectNode(vb::Variant(folderKey));
        const QString key = folderKey + tessary::KeySeparator + name;
        return tree->Nodes().find(key) ? key : QString();
    }

    // A click on the node, then a double click; the clocks start between
    // the two. Returns once the tree has handled the double click.
    void openFromTree(const QString &key, const std::function<void()> &startClocks) {
        forms::TreeView *tv = m_window->treeView();
        const forms::NodePtr node = tv->Nodes().find(key);
        tv->scrollTo(node->index());
        const QPoint at = tv->visualRect(node->index()).center();
        QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, at);
        startClocks();
        QTest::mouseDClick(tv->viewport(), Qt::LeftButton, {}, at);
    }

    // Table > Open Command/SQL; the statement typed over the window's text
    // and run with its key; the clocks start just before the key. Returns
    // once the command window is done with it (its result's table window
    // opened).
    void runFromCommandWindow(const QString &sql, const std::function<void()> &startClocks) {
        auto *timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, sql, startClocks] {
            tessary::frmSqlCommand *w = tessary::frmSqlCommand::instance();
            if (!w->isVisible())
                return;
            timer->stop();
            timer->deleteLater();
            if (!activate(*w))
                std::fprintf(stderr, "the command window did not become active\n");
            QPlainTextEdit *edit = w->txtSql();
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, sql);
            startClocks();
            QTest::keyClick(edit, Qt::Key_F5);
        });
        timer->start();
        m_window->menuItem(QStringLiteral("mnuTOpenCommand"))->trigger();
        // The menu returns at once; the statement runs as a job of the
        // connection, and the command is done once its window has gone and
        // its rows show.
        while (tessary::OpenCommandSqlRuns() || tessary::frmSqlCommand::instance()->isVisible())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    static void close(tessary::frmTab *tab) {
        if (tab)
            tab->Unload();
        QCoreApplication::processEvents();
    }

    tessary::MDIForm1 *window() const { return m_window.get(); }

private:
    std::unique_ptr<tessary::MDIForm1> m_window;
};

} // namespace bench
