#pragma once

// A folder of text files in the program as a user meets it: the main window
// started, the folder opened from the File menu's way, a table's window
// opened from its node, records typed into the grid and the form view, and
// the folder closed again.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"
#include "tests/tessary/shell/mainwindowuser.h"

#include "platform/forms/scriptedanswerer.h"
#include "platform/forms/treeview.h"
#include "tests/support/filebytes.h"
#include "tests/support/shownitem.h"
#include "tests/support/tablewaits.h"
#include "tests/support/tessaryfixture.h"

#include <QDir>
#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

namespace textfolderwindowtest {

using testsupport::chooseMenu;

class TextFolderWindows : public ::testing::Test {
protected:
    void SetUp() override {
        folder = program.path(QStringLiteral("texts"));
        ASSERT_TRUE(QDir().mkpath(folder));
        window = program.start(QString());
        ASSERT_NE(window, nullptr);
        window->resize(1024, 700);
        tree = window->treeView();
        user.setFailureHandler([](const QString &why) { ADD_FAILURE() << why.toStdString(); });
    }
    void TearDown() override { EXPECT_EQ(user.remaining(), 0u) << "questions never asked"; }

    QString file(const QString &name) const { return folder + u'/' + name; }
    void write(const QString &name, const QByteArray &bytes) {
        ASSERT_TRUE(testsupport::writeFileBytes(file(name), bytes));
    }
    QByteArray read(const QString &name) const { return testsupport::fileBytes(file(name)); }

    testsupport::ShownItem root() const { return testsupport::ShownItem::topLevel(tree, 0); }
    QStringList branches() const {
        QStringList texts;
        for (int i = 0; i < root().childCount(); ++i)
            texts << root().child(i).text(0);
        return texts;
    }
    // The folder opened writable, as File > Open does for a folder of a
    // recent-files entry.
    void openFolder() {
        window->OpenJet(folder + u'/', 0, false, QStringLiteral("Text"));
        ASSERT_EQ(branches().size(), 1);
    }
    void closeFolder() {
        const testsupport::ShownItem connection = root().child(0);
        tree->scrollTo(connection.index());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, connection.rect().center());
        chooseMenu(window, {QStringLiteral("mnuFile"), QStringLiteral("mnuFClose")});
        ASSERT_TRUE(branches().isEmpty());
    }
    // The table's window, opened from its node as Table > Open does.
    // Clicks a data cell of the window's grid (row 1 the first record).
    void clickCell(tessary::frmTab *w, int row, int col) {
        w->activateWindow();
        (void)QTest::qWaitForWindowActive(w->window());
        forms::FlexGrid *grid = tablewindowtest::gridOf(w);
        ASSERT_TRUE(grid);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellRect(row, col).center());
        QApplication::processEvents();
    }
    // Keys typed where the focus is (the grid's, when no editor has it).
    void typeKeys(tessary::frmTab *w, const QString &text) {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClicks(focus ? focus : tablewindowtest::gridOf(w)->viewport(), text);
        QApplication::processEvents();
    }
    // A click on the window's New button and on the first cell of the new
    // line, then the values typed with Tab between them.
    void typeNewRecord(tessary::frmTab *w, const QStringList &values) {
        w->activateWindow();
        (void)QTest::qWaitForWindowActive(w->window());
        forms::FlexGrid *grid = tablewindowtest::gridOf(w);
        ASSERT_TRUE(grid);
        QWidget *add = tablewindowtest::toolButtonOf(w, QStringLiteral("New"));
        ASSERT_TRUE(add && add->isEnabled());
        QTest::mouseClick(add, Qt::LeftButton);
        QApplication::processEvents();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->cellRect(grid->Row(), grid->FixedCols()).center());
        QApplication::processEvents();
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (i > 0)
                press(Qt::Key_Tab);
            typeKeys(w, values[i]);
        }
    }
    void press(Qt::Key key) {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : static_cast<QWidget *>(window), key);
        QApplication::processEvents();
        // A key that leaves an edited record moves once it is saved.
        testsupport::untilTablesSaved();
    }
    // The toolbar's Form button, clicked: the window shows one record in
    // boxes.
    void showForm(tessary::frmTab *w) {
        QWidget *form = tablewindowtest::toolButtonOf(w, QStringLiteral("Form"));
        ASSERT_TRUE(form && form->isVisible());
        QTest::mouseClick(form, Qt::LeftButton, {}, form->rect().center());
        QApplication::processEvents();
        ASSERT_FALSE(tablewindowtest::gridOf(w)->isVisible());
    }
    void clickTool(tessary::frmTab *w, const QString &key) {
        QWidget *button = tablewindowtest::toolButtonOf(w, key);
        ASSERT_TRUE(button && button->isEnabled()) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QApplication::processEvents();
        testsupport::untilTablesSaved();
    }
    static QList<QLineEdit *> formBoxes(tessary::frmTab *w) {
        return tablewindowtest::formBoxes(w);
    }
    // Whether each box of the form view takes typing, and looks it: the
    // background of an open box, not the grey of a locked one.
    static QList<bool> formOpen(tessary::frmTab *w) {
        QList<bool> open;
        const QColor base = QApplication::palette().color(QPalette::Base);
        for (const QLineEdit *box : formBoxes(w))
            open << (!box->isReadOnly() && box->palette().color(QPalette::Base) == base);
        return open;
    }
    static QStringList formTexts(tessary::frmTab *w) {
        QStringList texts;
        for (const QLineEdit *box : formBoxes(w))
            texts << box->text();
        return texts;
    }
    // A click into the form's box at that place, and the text typed there.
    void typeIntoBox(tessary::frmTab *w, int index, const QString &text) {
        w->activateWindow();
        (void)QTest::qWaitForWindowActive(w->window());
        const QList<QLineEdit *> boxes = formBoxes(w);
        ASSERT_LT(index, boxes.size());
        QTest::mouseClick(boxes[index], Qt::LeftButton);
        QApplication::processEvents();
        typeKeys(w, text);
    }
    // The line of the window's cell editor, shown.
    static QLineEdit *editorLine(tessary::frmTab *w) {
        QWidget *editor = w->findChild<QWidget *>(QStringLiteral("txtEdi"));
        QLineEdit *line = editor ? editor->findChild<QLineEdit *>() : nullptr;
        return line && line->isVisible() ? line : nullptr;
    }

    tessary::frmTab *openTable(const QString &table) {
        const forms::NodePtr connection = tree->Nodes().find(tessary::RootKey)->Child();
        const QString key =
            tablewindowtest::keyOf({connection->Key(), QStringLiteral("Tables"), table});
        if (!tree->Nodes().find(key)) {
            tessary::gTree()->SelectNode(vb::Variant(connection));
            QTest::keyClick(tree, Qt::Key_Right);
            const QString tables =
                tablewindowtest::keyOf({connection->Key(), QStringLiteral("Tables")});
            tessary::gTree()->SelectNode(vb::Variant(tables));
            QTest::keyClick(tree, Qt::Key_Right);
        }
        const forms::NodePtr node = tree->Nodes().find(key);
        EXPECT_TRUE(node) << "no node for " << table.toStdString();
        if (!node)
            return nullptr;
        tessary::gTree()->SelectNode(vb::Variant(node));
        tessary::gTree()->OpenTbl();
        // The open runs in the background: a window the user closed while it
        // was read is gone once the open has settled.
        const QPointer<tessary::frmTab> w(tessary::FindTabForm(node));
        tablewindowtest::MainWindowUser::settle(w);
        return w.data();
    }

    testsupport::TessaryFixture program;
    forms::ScriptedAnswerer user;
    tessary::MDIForm1 *window = nullptr;
    forms::TreeView *tree = nullptr;
    QString folder;
};

} // namespace textfolderwindowtest
