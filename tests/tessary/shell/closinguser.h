#pragma once

// Closing as the user does it, shared by the tests of closing windows,
// connections and the program: a main window with a table open whose record
// is typed over, the ways of closing it, a designer with a column appended,
// and the tables dumped to compare with what the answers must leave.
#include "tests/tessary/designer/designeruser.h"
#include "tests/tessary/model/tablewindow/tablewindowuser.h"
#include "tests/tessary/shell/mainwindowuser.h"

#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/shell/mdiform1.h"
#include "tests/support/tablewaits.h"

#include <QLineEdit>
#include <QMdiSubWindow>

namespace closingtest {

using tablewindowtest::gridOf;
using tablewindowtest::MainWindowUser;

inline const QString Grabs = QStringLiteral(TESSARY_GRAB_FOLDER);
inline const QString Question = QStringLiteral("Save the changes of the current record?");

enum class Path { CloseBox, TableClose, FileClose, Quit };
enum class Edit { EditedCell, TextInEditor };

inline const char *nameOf(Path path) {
    switch (path) {
    case Path::CloseBox:
        return "the window's close box";
    case Path::TableClose:
        return "Table > Close";
    case Path::FileClose:
        return "File > Close";
    case Path::Quit:
        return "File > Quit";
    }
    return "";
}

inline const char *nameOf(Edit edit) {
    return edit == Edit::EditedCell ? "edited cell" : "text in the editor";
}

inline const char *nameOf(int answer) {
    return answer == forms::vbYes ? "Save" : answer == forms::vbNo ? "Discard" : "Cancel";
}

// The rows of a table as text, NULL as empty, ordered by its first column.
inline QList<QStringList> dump(const ado::ConnectionPtr &connection, const QString &table) {
    QList<QStringList> rows;
    for (ado::RecordsetPtr rs =
             connection->Execute(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
         !rs->EOF_(); rs->MoveNext()) {
        QStringList row;
        for (std::int32_t c = 0; c < rs->Fields()->Count(); ++c) {
            const vb::Variant v = rs->Fields()->Item(vb::Variant(c))->Value();
            row << (v.isNull() ? QString() : vb::CStr(v));
        }
        rows << row;
    }
    return rows;
}

// A user of the main window with one table open, its second record's name
// typed over.
class ClosingUser {
public:
    ClosingUser(MainWindowUser &u, const QString &table, const QString &nameColumn)
        : u(u), tableKey(u.table(table)) {
        // Expanding the tables may select the table already: a second click
        // on it would start renaming it.
        if (!u.node(tableKey))
            u.expand(tableKey.left(tableKey.lastIndexOf(tessary::KeySeparator)));
        u.select(tableKey);
        testsupport::chooseMenu(u.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTOpen")});
        w = tessary::FindTabForm(u.node(tableKey));
        MainWindowUser::settle(w);
        if (forms::FlexGrid *grid = gridOf(w))
            for (int c = grid->FixedCols(); c < grid->Cols(); ++c)
                if (grid->TextMatrix(0, c).compare(nameColumn, Qt::CaseInsensitive) == 0)
                    nameCol = c;
    }

    // Types the name into record 2; with Edit::EditedCell the cell is left
    // for another cell of the same record, which keeps the record edited.
    void typeName(const QString &name, Edit edit) {
        u.clickCell(w, 2, nameCol);
        u.press(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), name);
        QApplication::processEvents();
        if (edit == Edit::EditedCell)
            u.clickCell(w, 2, gridOf(w)->FixedCols());
    }

    // What the user sees of record 2's name: the editor's text while it is
    // open over that cell (with the focus gone to another window too), else
    // the cell's.
    QString shownName() const {
        if (gridOf(w)->Row() == 2 && gridOf(w)->Col() == nameCol) {
            if (auto *box = qobject_cast<QLineEdit *>(QApplication::focusWidget());
                box && w->isAncestorOf(box))
                return box->text();
            for (QLineEdit *box : gridOf(w)->findChildren<QLineEdit *>())
                if (box->isVisible())
                    return box->text();
        }
        return gridOf(w)->TextMatrix(2, nameCol);
    }

    QMdiSubWindow *frame() const { return qobject_cast<QMdiSubWindow *>(w->frame()); }
    bool windowOpen() const { return tessary::FindTabForm(u.node(tableKey)) == w; }
    bool connectionOpen() const { return u.node(u.connection) != nullptr; }

    // Closes the way the path does; the scripted user answers the question.
    void close(Path path) {
        // A closed question gives the activation back to the main window, as
        // a desktop's window manager does; the offscreen platform does not.
        if (!QApplication::activeWindow()) {
            u.window->activateWindow();
            (void)QTest::qWaitForWindowActive(u.window);
        }
        switch (path) {
        case Path::CloseBox: {
            QMdiSubWindow *f = frame();
            ASSERT_TRUE(f);
            // The pointer comes to the button from inside the window, as the
            // user's does (a question in between has taken it away).
            const QPoint button = testsupport::closeButtonOf(f);
            QTest::mouseMove(f, f->rect().center());
            QTest::mouseMove(f, button);
            QTest::mouseClick(f, Qt::LeftButton, {}, button);
            break;
        }
        case Path::TableClose:
            testsupport::chooseMenu(u.window,
                                    {QStringLiteral("mnuTable"), QStringLiteral("mnuTClose")});
            break;
        case Path::FileClose:
            testsupport::chooseMenu(u.window,
                                    {QStringLiteral("mnuFile"), QStringLiteral("mnuFClose")});
            break;
        case Path::Quit:
            testsupport::chooseMenu(u.window,
                                    {QStringLiteral("mnuFile"), QStringLiteral("mnuFQuit")});
            break;
        }
        QApplication::processEvents();
        // A record saved on the way closes its window once it is written:
        // the user waits for the table to stop saying that it saves.
        ASSERT_TRUE(testsupport::untilTablesSaved());
    }

    // What the path leaves open after the question was answered Save or
    // Discard.
    void expectClosed(Path path) {
        if (path == Path::Quit) {
            EXPECT_FALSE(u.window->isVisible()) << "the program ended";
            return;
        }
        EXPECT_FALSE(windowOpen()) << "the window closed";
        EXPECT_EQ(connectionOpen(), path != Path::FileClose);
        EXPECT_TRUE(u.window->isVisible());
    }

    MainWindowUser &u;
    QString tableKey;
    tessary::frmTab *w = nullptr;
    int nameCol = -1;
};

inline bool tableExists(const QString &file, const QString &table) {
    return !tablewindowtest::sqliteRows(file, QStringLiteral("SELECT name FROM sqlite_master "
                                                             "WHERE type = 'table' AND name = '%1'")
                                                  .arg(table))
                .isEmpty();
}

// Table > Design on the table's node, and in the designer a column
// appended: Note, a text that may be empty. Null when no designer showed.
inline tessary::frmStruct *designWithNewColumn(MainWindowUser &u, const QString &tableKey) {
    u.select(tableKey);
    testsupport::chooseMenu(u.window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTStruct")});
    QApplication::processEvents();
    tessary::frmStruct *designer = designertest::shownDesigner(u.window);
    if (!designer)
        return nullptr;
    designertest::press(designer, "cmdAppend");
    const int added = designer->grd1()->Rows();
    designertest::typeInto(designer, added, 1, QStringLiteral("Note"));
    designertest::pick(designer, added, 2, QStringLiteral("Text"));
    designertest::tick(designer, added, 5);
    return designer;
}

} // namespace closingtest
