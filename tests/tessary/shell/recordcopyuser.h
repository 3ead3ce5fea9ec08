#pragma once

// The record copy as a user drives it from the program's main window:
// Table > Export of a table window, the destination picked in the tree or
// typed, the designer's OK and the copy window's buttons; and the rows the
// copy is checked with.
#include "tessary/designer/export/frmexport.h"
#include "tessary/designer/struct/frmstruct.h"
#include "tessary/model/connection/connections.h"
#include "tests/support/choiceclick.h"
#include "tests/tessary/designer/copysteps.h"
#include "tests/tessary/designer/designeruser.h"
#include "tests/tessary/model/tablewindow/tablewindowuser.h"
#include "tests/tessary/shell/copywindowsteps.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

namespace recordcopytest {

using tessary::frmExport;
using testsupport::MessageBoxSeen;
using testsupport::readMessageBox;

// The source: 450 records of six columns, some of them empty, with texts
// that need care (quotes, non-ASCII letters, a line break).
inline QStringList teaStatements(int rows = 450) {
    return {QStringLiteral("CREATE TABLE Tea (Id INTEGER PRIMARY KEY, Name VARCHAR(40), Price "
                           "DOUBLE, Stock INTEGER, Origin VARCHAR(30), Note VARCHAR(60))"),
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i "
                           "< %1) INSERT INTO Tea SELECT i, 'Tea ' || i, i * 0.25, CASE WHEN i % "
                           "7 = 0 THEN NULL ELSE i % 50 END, CASE i % 3 WHEN 0 THEN 'Darjeeling' "
                           "WHEN 1 THEN 'Jökulsárlón' ELSE 'O''Hara''s' END, CASE WHEN i % 5 = 0 "
                           "THEN 'line one' || char(10) || 'line two' END FROM n")
                .arg(rows)};
}

inline const QString teaColumns = QStringLiteral("Id, Name, Price, Stock, Origin, Note");

class RecordCopyUser : public tablewindowtest::MainWindowUser {
public:
    explicit RecordCopyUser(const QStringList &more = teaStatements()) : MainWindowUser(more) {
        user.setFailureHandler([](const QString &why) { ADD_FAILURE() << why.toStdString(); });
    }
    ~RecordCopyUser() {
        EXPECT_EQ(user.remaining(), 0u) << "questions the copy never asked";
        if (frmExport *w = copyWindow())
            delete w;
    }

    frmExport *copyWindow() const { return frmExport::instance(false); }
    QPushButton *button(const char *name) const {
        return copyWindow() ? copyWindow()->findChild<QPushButton *>(QLatin1String(name)) : nullptr;
    }
    // What a text box of the copy window shows.
    QString boxText(const char *name) const {
        QWidget *box = copyWindow()->findChild<QWidget *>(QLatin1String(name));
        QLineEdit *edit = box ? box->findChild<QLineEdit *>() : nullptr;
        return edit ? edit->text() : QStringLiteral("<no box>");
    }
    QString info() const {
        return copyWindow()->findChild<QPlainTextEdit *>(QStringLiteral("txtInfo"))->toPlainText();
    }
    QString status() const {
        return copyWindow()->findChild<QStatusBar *>(QStringLiteral("sbr1"))->currentMessage();
    }
    QProgressBar *progress() const {
        return copyWindow()->findChild<QProgressBar *>(QStringLiteral("pbr1"));
    }

    // Opens the table's window from the tree and chooses Table > Export.
    tessary::frmTab *exportFrom(const QString &key) {
        tessary::frmTab *source = open(key);
        EXPECT_TRUE(source);
        if (!source)
            return nullptr;
        // The window, activated, selects its node: the menus follow it.
        source->showInFront();
        QApplication::processEvents();
        testsupport::chooseMenu(window, {QStringLiteral("mnuTable"), QStringLiteral("mnuTExport")});
        EXPECT_TRUE(QTest::qWaitFor([&] { return copyWindow() && copyWindow()->isVisible(); }));
        return source;
    }
    void typeTableName(const QString &name) { copywindowtest::typeTableName(copyWindow(), name); }
    // Clicks the button, and waits for the commit or rollback it may have
    // started to be made (its questions answered meanwhile), and for the
    // window to have gone from the screen when that closed it: the window
    // in front then is the one the user clicks next.
    void pressButton(const char *name) {
        QPushButton *b = button(name);
        ASSERT_TRUE(b && b->isVisible() && b->isEnabled()) << name;
        const QPointer<QWidget> frame = copyWindow()->parentWidget();
        QTest::mouseClick(b, Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_TRUE(copysteps::waitAtRest()) << "the copy's end was not made";
        if (!copyWindow()) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !frame || !frame->isVisible(); }))
                << "the copy window stayed on the screen";
        }
    }
    tessary::frmStruct *designer() const { return designertest::shownDesigner(window); }
    // The designer's OK, which creates or accepts the destination.
    void acceptDesigner() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return designer(); }));
        auto *ok = designer()->findChild<QPushButton *>(QStringLiteral("cmdCreateTable"));
        ASSERT_TRUE(ok);
        EXPECT_EQ(ok->text(), QStringLiteral("OK"));
        QTest::mouseClick(ok, Qt::LeftButton);
    }
    // A new table at the source's own place: named, Start, the designer's OK.
    void copyIntoNewTable(const QString &name) {
        select(connection);
        typeTableName(name);
        EXPECT_TRUE(waitSettled()) << "the connection's work did not end";
        pressButton("optStart");
        acceptDesigner();
    }
    // A new table named at the place chosen in the tree: Start, a look at
    // the designer (grabbed), its OK, and Commit once every record is sent.
    void copyIntoNewTableAt(const QString &place, const QString &name, const char *grabName) {
        select(place);
        typeTableName(name);
        EXPECT_TRUE(waitSettled()) << "the connection's work did not end";
        pressButton("optStart");
        ASSERT_TRUE(QTest::qWaitFor([&] { return designer(); }));
        grab(grabName);
        acceptDesigner();
        ASSERT_TRUE(waitForState(frmExport::Transferred));
        user.answerMessage(forms::vbNo);
        pressButton("optStart");
    }
    // The designer's OK; the copy then waits on a record that a CHECK
    // constraint of the destination refuses.
    void acceptAndWaitOnACheckRefusal() {
        MessageBoxSeen refused;
        user.answerMessage(forms::vbOK, readMessageBox(refused));
        acceptDesigner();
        ASSERT_TRUE(waitForState(frmExport::PausedOnBadRecord));
        EXPECT_TRUE(refused.text.contains(QStringLiteral("constraint"), Qt::CaseInsensitive))
            << refused.text.toStdString();
        EXPECT_EQ(status(), QStringLiteral("1 bad record during export"));
    }
    // Start into the destination chosen, the designer's OK, and once the
    // records are sent Start again to commit, which the destination refuses:
    // the box that says so is answered No (stay) and given back.
    MessageBoxSeen copyRefusedAtCommit() {
        MessageBoxSeen refused;
        pressButton("optStart");
        acceptDesigner();
        EXPECT_TRUE(waitForState(frmExport::Transferred));
        user.answerMessage(forms::vbNo, readMessageBox(refused));
        pressButton("optStart");
        EXPECT_EQ(refused.icon, QMessageBox::Critical);
        EXPECT_EQ(status(), QStringLiteral("Export refused and rolled back. "
                                           "Ready to start new export."));
        return refused;
    }
    // The copy stands in that state: where it does not run, no part of its
    // records is still on its way (a Pause is heard at once, and the step
    // under way ends after it).
    bool waitForState(int state, int ms = 30000) {
        return QTest::qWaitFor(
            [&] {
                frmExport *w = copyWindow();
                return w && w->state() == state &&
                       (state == frmExport::Running || state == frmExport::Resumed ||
                        (!w->stepUnderWay() && !w->ending()));
            },
            ms);
    }
    // Nothing of the copy runs any more, nor anything else on the program's
    // connections: a commit or rollback the copy started (also one a close
    // answered) has been made.
    bool waitSettled(int ms = 30000) {
        return QTest::qWaitFor(
            [&] {
                if (!copysteps::idle(copyWindow()))
                    return false;
                for (const ado::ConnectionPtr &c : tessary::gConnections())
                    if (c && c->runsInBackground())
                        return false;
                return true;
            },
            ms);
    }
    // Picks an answer of the bad-record list by its text.
    void chooseErrorAction(const QString &text) {
        QWidget *box = copyWindow()->findChild<QWidget *>(QStringLiteral("txtErrorAction"));
        ASSERT_TRUE(box && box->isVisible());
        // The window is active again once the error box is gone.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        EXPECT_TRUE(testsupport::clickChoice(box, text)) << "no choice " << text.toStdString();
    }
    // Past the bad record the copy waits on, to the end, and Commit.
    void skipTheBadRecordAndCommit() {
        chooseErrorAction(QStringLiteral("Skip this record"));
        pressButton("optStart");
        ASSERT_TRUE(waitForState(frmExport::Transferred));
        EXPECT_EQ(status(), QStringLiteral("1 bad record during export"));
        user.answerMessage(forms::vbNo);
        pressButton("optStart");
    }
    void grab(const char *name) {
        window->repaint();
        QApplication::processEvents();
        window->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/%1.png").arg(QLatin1String(name)));
    }
};

inline QList<QStringList> teaRows(const QString &file,
                                  const QString &table = QStringLiteral("Tea")) {
    return tablewindowtest::sqliteRows(
        file, QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY Id")
                  .arg(teaColumns, QString(table).replace(u'"', QStringLiteral("\"\""))));
}

// The rows of a query on a connection of the program, each field as text
// (NULL as empty).
inline QList<QStringList> connectionRows(const ado::ConnectionPtr &c, const QString &sql) {
    QList<QStringList> rows;
    for (ado::RecordsetPtr rs = c->Execute(sql); !rs->EOF_(); rs->MoveNext()) {
        QStringList row;
        for (std::int32_t i = 0; i < rs->Fields()->Count(); ++i) {
            const vb::Variant v = rs->Fields()->Item(i)->Value();
            row << (v.isNull() ? QString() : vb::CStr(v));
        }
        rows << row;
    }
    return rows;
}

} // namespace recordcopytest
