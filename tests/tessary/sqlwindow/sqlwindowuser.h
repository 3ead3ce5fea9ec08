#pragma once

// Driving the SQL command window and its pickers as a user does: steps run
// once a window is on the screen while its caller waits for it, buttons and
// menu items clicked, text typed into the command and the wizard's inputs.

#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/vb/conversions.h"
#include "tessary/model/schema/databases.h"
#include "tessary/sqlwindow/frmsqlcommand.h"
#include "tessary/sqlwindow/opencommand.h"
#include "tests/tessary/shell/mainwindowuser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace sqlwindowtest {

// Runs the user's steps once the window is on the screen, while its caller
// waits for it.
inline void whenVisible(std::function<QWidget *()> window, std::function<void(QWidget &)> steps) {
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, window, steps] {
        QWidget *w = window();
        if (!w || !w->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        steps(*w);
        // A step that failed must not leave the caller waiting.
        if (w->isVisible()) {
            ADD_FAILURE() << "the steps left " << w->objectName().toStdString() << " open";
            w->hide();
        }
    });
    timer->start();
}

// The same for the SQL window: a text the steps ran (F5, OK) has ended
// before the steps count as done (the program goes on meanwhile). A text
// that did not run leaves the window open with why, as the user sees it,
// for the test's next steps.
inline void whenShown(std::function<tessary::frmSqlCommand *()> window,
                      std::function<void(tessary::frmSqlCommand &)> steps) {
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, window, steps] {
        tessary::frmSqlCommand *w = window();
        if (!w || !w->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        const QPointer<tessary::frmSqlCommand> guard(w);
        steps(*w);
        if (!QTest::qWaitFor([&] { return !guard || !guard->running(); }, 120000))
            ADD_FAILURE() << "the statement did not end";
        // A step that failed must not leave the program waiting.
        if (guard && guard->isVisible() && !guard->txtError()->isVisible()) {
            ADD_FAILURE() << "the steps left the SQL window open";
            guard->hide();
        }
    });
    timer->start();
}

// Waits until Open Command/SQL has ended: its window gone, its statement
// ended and what followed (the parameters asked, the rows shown) done.
inline void waitUntilCommandDone(int limit = 120000) {
    const auto settled = [] {
        tessary::frmSqlCommand *w = tessary::frmSqlCommand::instance();
        return !w->isVisible() && !w->running() && !tessary::OpenCommandSqlRuns() &&
               !tessary::DataBases::ReadingAny();
    };
    EXPECT_TRUE(QTest::qWaitFor(settled, limit)) << "the SQL window did not go";
    QApplication::processEvents();
}

// Clicks the main window's toolbar button that shows the SQL window (Open
// Command/SQL), and waits until what the steps armed for it ran and its
// statement ended (the click returns at once: the program goes on).
inline void openCommandAndWait(tessary::MDIForm1 *mainWindow, int limit = 120000) {
    QToolButton *button = testsupport::toolButton(mainWindow, QStringLiteral("TOpenCommand"));
    EXPECT_TRUE(button && button->isVisible());
    if (!button)
        return;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    waitUntilCommandDone(limit);
}

// The first column of a query's rows, as the database answers it.
inline QStringList firstColumn(const ado::ConnectionPtr &db, const QString &sql) {
    QStringList values;
    for (ado::RecordsetPtr rs = db->Execute(sql); !rs->EOF_(); rs->MoveNext())
        values << vb::CStr(rs->Fields()->Item(std::int32_t(0))->Value());
    return values;
}

// The run key works in the active window. A window shown becomes active as
// its events come round, and here a pop-up menu closed before may take the
// activation back a moment later: the window is active once it stays so.
inline bool makeActive(QWidget &w) {
    for (int i = 0; i < 20; ++i) {
        if (QApplication::activeWindow() != &w) {
            w.activateWindow();
            (void)QTest::qWaitForWindowActive(&w);
        }
        QTest::qWait(20);
        if (QApplication::activeWindow() == &w)
            return true;
    }
    return false;
}

inline void click(QAbstractButton *button) {
    ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// Cancel, answering Yes when the window asks whether to drop a changed text.
inline void discard(tessary::frmSqlCommand &w) {
    forms::ScriptedAnswerer answers;
    answers.answerMessage(forms::vbYes);
    click(w.cmdCancel());
}

// F5 in the window: its text runs as a job while the program goes on; this
// returns once it has ended (or the window has gone).
inline void pressF5(tessary::frmSqlCommand *w, QWidget *at = nullptr) {
    const QPointer<tessary::frmSqlCommand> guard(w);
    QTest::keyClick(at ? at : w->txtSql(), Qt::Key_F5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !guard || !guard->running(); }, 120000))
        << "the statement did not end";
    QApplication::processEvents();
}

// Replaces the window's whole text by typing over the selection.
inline void typeCommand(tessary::frmSqlCommand &w, const QString &sql) {
    w.txtSql()->setFocus();
    QTest::keyClick(w.txtSql(), Qt::Key_A, Qt::ControlModifier);
    const QStringList lines = sql.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(w.txtSql(), Qt::Key_Return);
        QTest::keyClicks(w.txtSql(), lines[i]);
    }
}

// Opens a menu of the window's menu bar and clicks one of its items.
inline void chooseMenu(tessary::frmSqlCommand &w, const QString &menuName,
                       const QString &itemName) {
    auto *bar = w.findChild<QMenuBar *>(QStringLiteral("menuBar"));
    QMenu *menu = w.menu(menuName);
    QAction *item = w.menuItem(itemName);
    ASSERT_TRUE(bar && menu && item) << itemName.toStdString();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); })) << menuName.toStdString();
    const QRect place = menu->actionGeometry(item);
    ASSERT_TRUE(place.isValid() && item->isVisible() && item->isEnabled())
        << itemName.toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, place.center());
    // The closed pop-up leaves the window inactive here, where a desktop
    // gives it back its activation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &w; }));
}

inline QCheckBox *visibleCheck(tessary::frmSqlCommand &w, const QString &text) {
    for (QCheckBox *c : w.chk1())
        if (c->isVisible() && c->text() == text)
            return c;
    return nullptr;
}

// The captions of the inputs shown, check boxes first.
inline QStringList shownInputs(tessary::frmSqlCommand &w) {
    QStringList captions;
    for (QCheckBox *c : w.chk1())
        if (c->isVisible())
            captions << QStringLiteral("[") + c->text() + QStringLiteral("]");
    for (QWidget *t : w.txt1()) {
        const auto *label = t ? t->findChild<QLabel *>(QStringLiteral("lbl1")) : nullptr;
        if (t && t->isVisible() && label)
            captions << label->text();
    }
    return captions;
}

inline QWidget *visibleInput(tessary::frmSqlCommand &w, const QString &caption) {
    for (QWidget *t : w.txt1()) {
        const auto *label = t ? t->findChild<QLabel *>(QStringLiteral("lbl1")) : nullptr;
        if (t && t->isVisible() && label && label->text() == caption)
            return t;
    }
    return nullptr;
}

// The edit area of a text input, where the user types.
inline QWidget *editOf(QWidget *input) {
    QWidget *edit = nullptr;
    if (input)
        for (QWidget *child : input->findChildren<QWidget *>())
            if ((qobject_cast<QLineEdit *>(child) || qobject_cast<QPlainTextEdit *>(child)) &&
                child->isVisible())
                edit = child;
    return edit;
}

// Types into a text input as the user does: a click into its edit area.
inline void typeInto(QWidget *input, const QString &text) {
    ASSERT_NE(input, nullptr);
    QWidget *edit = editOf(input);
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
    QTest::keyClicks(edit, text);
}

// The text a text input shows.
inline QString shownText(QWidget *input) {
    if (auto *line = qobject_cast<QLineEdit *>(editOf(input)))
        return line->text();
    return {};
}

// The entries a choice input offers, as its option buttons or list show them.
inline QStringList choicesOf(QWidget *input) {
    QStringList texts;
    if (!input)
        return texts;
    for (QRadioButton *option : input->findChildren<QRadioButton *>())
        if (option->isVisible())
            texts << option->text().remove(u'&');
    if (!texts.isEmpty())
        return texts;
    for (QListWidget *list : input->findChildren<QListWidget *>())
        if (list->isVisible())
            for (int i = 0; i < list->count(); ++i)
                texts << list->item(i)->text();
    if (!texts.isEmpty())
        return texts;
    for (QComboBox *combo : input->findChildren<QComboBox *>())
        if (combo->isVisible())
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
    return texts;
}

// Chooses an entry of a choice input with the mouse: its option button or
// its line of the list.
inline void choose(QWidget *input, const QString &entry) {
    ASSERT_NE(input, nullptr);
    for (QRadioButton *option : input->findChildren<QRadioButton *>())
        if (option->isVisible() && option->text().remove(u'&') == entry) {
            QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
            return;
        }
    for (QListWidget *list : input->findChildren<QListWidget *>())
        if (list->isVisible())
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text() == entry) {
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                      list->visualItemRect(list->item(i)).center());
                    return;
                }
    // A drop-down list: moved to the entry with the arrow keys.
    for (QComboBox *combo : input->findChildren<QComboBox *>())
        if (combo->isVisible() && combo->findText(entry) >= 0) {
            const int target = combo->findText(entry);
            QWidget *keys = combo->lineEdit() ? static_cast<QWidget *>(combo->lineEdit()) : combo;
            QTest::mouseClick(keys, Qt::LeftButton, {}, QPoint(4, keys->height() / 2));
            for (int i = 0; i < 50 && combo->currentIndex() != target; ++i)
                QTest::keyClick(keys, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
            return;
        }
    FAIL() << "no entry " << entry.toStdString();
}

} // namespace sqlwindowtest
