#pragma once

// The program's main window started on a SQLite file, and what a user does
// with its table windows: opening tree nodes, clicking cells, pressing keys,
// and reading back what the windows show.
#include "platform/ado/connection.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/imagelist.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/forms/toolbar.h"
#include "platform/forms/treeview.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/maketree.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/schema/databases.h"
#include "tessary/model/tablewindow/frmtab.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"
#include "tests/support/messageboxseen.h"
#include "tests/support/sqliterows.h"
#include "tests/support/tablewaits.h"
#include "tests/support/tessaryfixture.h"
#include "tests/tessary/shell/mainwindowuser.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace tablewindowtest {

// Rows of a query on a SQLite file, each field as text (NULL as empty).
inline QList<QStringList> sqliteRows(const QString &file, const QString &sql) {
    return testsupport::sqliteQuery(file, sql, testsupport::sqliteText)
        .value_or(QList<QStringList>());
}

// Waits (with a generous limit, the event loop turning) until no table says
// it saves and no window's work holds the connection any more, as a user
// waits before doing something else on it; false when work still runs.
inline bool untilConnectionFree(const ado::ConnectionPtr &con, int milliseconds = 120000) {
    if (!testsupport::untilTablesSaved(milliseconds))
        return false;
    const QDeadlineTimer deadline(milliseconds);
    while (con && con->runsInBackground()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    QCoreApplication::processEvents();
    return true;
}

// Every row of a table as the engine holds it, each value as text, in the
// order given (the first column by default).
inline QList<QStringList> storedRows(const ado::ConnectionPtr &con, const QString &table,
                                     const QString &orderBy = QStringLiteral("1")) {
    // What a table window saves is read once it no longer says it saves,
    // and the statement is made once no window's work holds the connection.
    untilConnectionFree(con);
    QList<QStringList> rows;
    const ado::RecordsetPtr rs =
        con->Execute(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, orderBy));
    for (; !rs->EOF_(); rs->MoveNext()) {
        QStringList row;
        for (const ado::FieldPtr &f : *rs->Fields()) {
            const vb::Variant v = f->Value();
            row << (v.isNull() ? QString() : vb::CStr(v));
        }
        rows << row;
    }
    return rows;
}

inline QString keyOf(std::initializer_list<QString> parts) {
    QString key;
    for (const QString &p : parts)
        key += (key.isEmpty() ? QString() : QString(tessary::KeySeparator)) + p;
    return key;
}

// What the grid of a table window shows: its heading and its data rows.
struct Shown {
    QStringList captions;
    QList<QStringList> rows;
};

inline forms::FlexGrid *gridOf(QWidget *window) {
    return window ? window->findChild<forms::FlexGrid *>() : nullptr;
}

// The button of the window's table toolbar with that key ("New", "Form",
// "Refresh"...), as the user clicks it; null when there is none.
inline QWidget *toolButtonOf(QWidget *window, const QString &key) {
    auto *bar = window ? window->findChild<forms::Toolbar *>() : nullptr;
    return bar ? bar->widgetForAction(bar->Buttons().Item(vb::Variant(key))->action()) : nullptr;
}

inline Shown shownBy(QWidget *window) {
    // What the window shows once it no longer says it saves.
    testsupport::untilTablesSaved();
    Shown shown;
    forms::FlexGrid *grid = gridOf(window);
    if (!grid)
        return shown;
    for (int c = grid->FixedCols(); c < grid->Cols(); ++c)
        shown.captions << grid->TextMatrix(0, c);
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
        QStringList row;
        bool empty = true;
        for (int c = grid->FixedCols(); c < grid->Cols(); ++c) {
            row << grid->TextMatrix(r, c);
            empty = empty && row.back().isEmpty();
        }
        if (!empty)
            shown.rows << row;
    }
    return shown;
}

// The visible boxes of a table window's form view, from the top.
inline QList<QLineEdit *> formBoxes(QWidget *window) {
    QList<QLineEdit *> boxes;
    for (QLineEdit *e : window->findChildren<QLineEdit *>())
        if (e->isVisible())
            boxes << e;
    std::sort(boxes.begin(), boxes.end(), [&](QLineEdit *a, QLineEdit *b) {
        return a->mapTo(window, QPoint()).y() < b->mapTo(window, QPoint()).y();
    });
    return boxes;
}

// The list popup of a lookup cell that is open now, or null.
inline QListWidget *openListPopup() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            if (auto *list = w->findChild<QListWidget *>())
                if (list->isVisible() && w->objectName() != QLatin1String("frmTree"))
                    return list;
    return nullptr;
}

inline QStringList linesOf(const QListWidget *list) {
    QStringList lines;
    for (int i = 0; list && i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

// Waits (with a generous limit) until the keyboard is in the window's cell
// editor, as it is once a click on a cell has been handled.
inline bool untilInCellEditor(QWidget *window) {
    return QTest::qWaitFor(
        [window] {
            auto *editor =
                window ? window->findChild<QWidget *>(QStringLiteral("txtEdi")) : nullptr;
            QWidget *focus = QApplication::focusWidget();
            return editor && focus && (focus == editor || editor->isAncestorOf(focus));
        },
        10000);
}

// Reads the library's error box as the user does and clicks its OK.
struct ErrorBoxSeen {
    QString title;
    QString text;
};

inline void answerErrorBoxWithOk(forms::ScriptedAnswerer &user, ErrorBoxSeen &seen) {
    user.act(forms::PromptKind::Form, [&seen](forms::Prompt &prompt) {
        QDialog *box = prompt.dialog;
        ASSERT_TRUE(box);
        ASSERT_EQ(box->objectName(), QStringLiteral("frmError"));
        auto *text = box->findChild<QPlainTextEdit *>(QStringLiteral("txtDescription"));
        auto *ok = box->findChild<QPushButton *>(QStringLiteral("cmdCmd1"));
        ASSERT_TRUE(text && ok);
        seen.title = box->windowTitle();
        seen.text = text->toPlainText();
        QTest::mouseClick(ok, Qt::LeftButton);
    });
}

// Brings the window a widget is in to the front of its main window's area,
// as a click on the window's frame does: a click lands on the window in front.
inline void bringToFront(QWidget *w) {
    for (QWidget *p = w; p; p = p->parentWidget())
        if (auto *frame = qobject_cast<QMdiSubWindow *>(p); frame && frame->mdiArea()) {
            frame->raise();
            frame->mdiArea()->setActiveSubWindow(frame);
            break;
        }
}

class MainWindowUser {
public:
    // shop.sqlite with more rows: categories and products that refer to them.
    explicit MainWindowUser(const QStringList &more = {}) {
        file = program.makeDatabase();
        auto con = std::make_shared<ado::Connection>();
        con->Open(QStringLiteral("Provider=SQLite;Data Source=") + file);
        QStringList statements{
            QStringLiteral("INSERT INTO Category (Name) VALUES ('Coffee'), ('Cocoa')"),
            QStringLiteral("INSERT INTO Product (Name, CategoryId) VALUES ('Assam', 1), "
                           "('Java', 2), ('Darjeeling', 1), ('Criollo', 3)")};
        statements << more;
        for (const QString &sql : statements)
            con->Execute(sql);
        con->Close();
        if (startEmpty())
            window->OpenJet(file, 0, false);
        findConnection();
    }
    // The main window with a connection of a server registered in its tree.
    explicit MainWindowUser(const ado::ConnectionPtr &server) {
        if (startEmpty())
            tessary::MakeTree(QString(), QString(), QStringLiteral("server"), server);
        findConnection();
    }

    bool startEmpty() {
        window = program.start(QString());
        if (window) {
            window->resize(1024, 700);
            // Procedures and functions are listed in professional mode.
            testsupport::switchProfessionalMode(window);
        }
        return window;
    }
    void findConnection() {
        if (!window)
            return;
        tree = window->treeView();
        const forms::NodePtr root = tree->Nodes().find(tessary::RootKey);
        if (root && root->Child())
            connection = root->Child()->LastSibling()->Key();
        branch = connection;
    }

    // The node that holds the folders of an engine's database: the
    // connection's own on SQLite, the catalog on a server, and below it the
    // schema public on PostgreSQL.
    void setBranchOf(const char *engine, const QString &database) {
        const QLatin1String name(engine);
        branch = name == QLatin1String("PostgreSQL")
                     ? keyOf({connection, database, QStringLiteral("public")})
                 : name == QLatin1String("MariaDB") ? keyOf({connection, database})
                                                    : connection;
    }

    QString table(const QString &name) const {
        return keyOf({branch, QStringLiteral("Tables"), name});
    }
    QString view(const QString &name) const {
        return keyOf({branch, QStringLiteral("Views"), name});
    }
    forms::NodePtr node(const QString &key) const { return tree->Nodes().find(key); }

    // Clicks a node's text, loading the levels above it first.
    void click(const QString &key) {
        if (!node(key)) {
            const qsizetype at = key.lastIndexOf(tessary::KeySeparator);
            if (at > 0)
                expand(key.left(at));
            // The level is read as a job of the connection.
            (void)QTest::qWaitFor([&] { return node(key) != nullptr; }, 60000);
        }
        forms::NodePtr n = node(key);
        ASSERT_TRUE(n) << "no node " << QString(key).replace(QChar(0), u'/').toStdString();
        n->EnsureVisible();
        // On the part of its text the view shows (a long name runs past it).
        QTest::mouseClick(
            tree->viewport(), Qt::LeftButton, {},
            tree->visualRect(n->index()).intersected(tree->viewport()->rect()).center());
    }
    // Selects the node; a click on the node already selected would start
    // editing its name, so it is clicked only when it is not.
    void select(const QString &key) {
        // Loading the levels above may select the node already (the first
        // child of a branch opened): a click then would be a second one.
        if (!node(key)) {
            const qsizetype at = key.lastIndexOf(tessary::KeySeparator);
            if (at > 0)
                expand(key.left(at));
        }
        const forms::NodePtr selected = tree->SelectedItem();
        if (!selected || selected->Key() != key)
            click(key);
    }
    // Opens the node's level, and waits until it is read (a job of the
    // connection; the tree goes on meanwhile).
    void expand(const QString &key) {
        select(key);
        QTest::keyClick(tree, Qt::Key_Right);
        (void)QTest::qWaitFor(
            [&] {
                const forms::NodePtr n = node(key);
                return !n || !tessary::DataBases::Reading(tessary::CNode(n));
            },
            60000);
    }
    // Selects the node and opens it as Table > Open does. (A second click
    // on the node selected would start editing its name once the double
    // click's time is over: on a slow machine, before the window opens.)
    tessary::frmTab *open(const QString &key) {
        select(key);
        tessary::gTree()->OpenTbl();
        // A window closed while its open ran is gone once the open settled.
        const QPointer<tessary::frmTab> w(tessary::FindTabForm(node(key)));
        settle(w);
        return w.data();
    }
    // The window's table reads its records in the background now (an open
    // or Refresh that has not ended).
    static bool refreshing(const QPointer<tessary::frmTab> &w) {
        bool running = false;
        if (w && !w->isUnloaded())
            vb::resumeNext([&] {
                running =
                    vb::CBool(com::callByName(w->dvw1(), u"Refreshing", com::InvokePropertyGet));
            });
        vb::Err().Clear();
        return running;
    }
    // A table window opened hidden (for a lookup) still reads its records.
    static bool readingLookups() {
        for (QWidget *widget : QApplication::allWidgets())
            if (auto *tab = qobject_cast<tessary::frmTab *>(widget);
                tab && !tab->isUnloaded() && !tab->frame()->isVisible() && refreshing(tab))
                return true;
        return false;
    }
    // Waits until the window's open or Refresh has ended (what its end asks
    // answered); false when it has not within the limit.
    static bool untilOpened(const QPointer<tessary::frmTab> &w, int milliseconds = 120000) {
        // A connection made again after a failed open is waited for too (the
        // window says so as it says that it saves).
        const bool ended = QTest::qWaitFor(
            [&] { return !refreshing(w) && !testsupport::tableWaitNote(); }, milliseconds);
        QApplication::processEvents();
        return ended;
    }
    // Waits until the window's open has ended and its records are fetched
    // and painted.
    static void settle(tessary::frmTab *window) {
        const QPointer<tessary::frmTab> w(window);
        if (!untilOpened(w))
            ADD_FAILURE() << "the window's open did not end";
        auto fetching = [w] {
            if (!w || w->isUnloaded())
                return false;
            ado::RecordsetPtr rs;
            vb::resumeNext([&] {
                rs = com::callByName(w->dvw1(), u"Recordset", com::InvokePropertyGet)
                         .objectAs<ado::Recordset>();
            });
            vb::Err().Clear();
            return rs && (rs->State() & ado::adStateFetching);
        };
        if (!QTest::qWaitFor([&] { return !fetching(); }, 5000))
            ADD_FAILURE() << "the records were not fetched";
        // On a server the tables the window's lookups search (opened hidden)
        // read their records as work of the connection: what the window
        // shows is whole once they have.
        if (!QTest::qWaitFor([] { return !readingLookups(); }, 60000))
            ADD_FAILURE() << "the lookups' records were not read";
        QApplication::processEvents();
        if (w) {
            w->repaint();
            QApplication::processEvents();
        }
    }

    QList<QMdiSubWindow *> shownWindows() const {
        QList<QMdiSubWindow *> shown;
        for (QMdiSubWindow *w : window->mdiArea()->subWindowList())
            if (w->isVisible())
                shown << w;
        return shown;
    }

    bool nodeShows(const QString &key, int image) const {
        forms::NodePtr n = node(key);
        if (!n)
            return false;
        const QImage seen =
            qvariant_cast<QIcon>(n->index().data(Qt::DecorationRole)).pixmap(16, 16).toImage();
        return !seen.isNull() &&
               seen == tree->ImageList()->icon(std::int16_t(image)).pixmap(16, 16).toImage();
    }

    // A click on a data cell of the window's grid (row 1 the first record),
    // the window brought to the front first, as the Windows menu does, so
    // that no other table window covers the cell.
    void clickCell(QWidget *w, int row, int col) {
        w->activateWindow();
        (void)QTest::qWaitForWindowActive(w->window());
        bringToFront(w);
        forms::FlexGrid *grid = gridOf(w);
        ASSERT_TRUE(grid);
        // On the part of the cell the grid shows (a wide column runs past it).
        const QRect r = grid->cellRect(row, col).intersected(grid->viewport()->rect());
        ASSERT_FALSE(r.isEmpty());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
        testsupport::untilTablesSaved();
    }
    // A key as the user presses it; a save or delete it starts has ended
    // when this returns.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : static_cast<QWidget *>(window), key, modifiers);
        QApplication::processEvents();
        testsupport::untilTablesSaved();
    }

    forms::ScriptedAnswerer user; // a question nobody expected stops the test
    testsupport::TessaryFixture program;
    QString file;
    tessary::MDIForm1 *window = nullptr;
    forms::TreeView *tree = nullptr;
    QString connection;
    // The node that holds the folders: the connection, or its catalog and
    // schema on engines that have them.
    QString branch;
};

} // namespace tablewindowtest
