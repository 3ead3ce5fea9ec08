// A value refused as typed and then corrected by the user: the refusal is
// said at once, and again each time the user tries to leave the cell with
// it (Tab, a click on another row, Down), but not when the focus merely goes
// elsewhere and comes back; the corrected text is what the record keeps,
// with no question about the text the user already replaced.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include "tests/support/eventsrun.h"

namespace {

using namespace tablewindowtest;
using tessary::frmTab;

TEST(CorrectedValue, ARefusalIsSaidAtEachTryToLeaveAndTheCorrectionIsKept) {
    enum class Away { Tree, Tab, OtherRow, Down };
    const struct {
        const char *what;
        Away away;
        std::size_t said; // times the refusal is said, the first Down with it
    } ways[] = {{"the focus goes to the tree", Away::Tree, 1},
                {"Tab", Away::Tab, 4},
                {"a click on another row", Away::OtherRow, 4},
                {"Down again", Away::Down, 4}};
    MainWindowUser u({QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, big SMALLINT, "
                                     "note VARCHAR(20))"),
                      QStringLiteral("INSERT INTO t VALUES (1, 42, 'a'), (2, 43, 'b')")});
    ASSERT_TRUE(u.window);
    for (const auto &way : ways) {
        SCOPED_TRACE(way.what);
        const QString sql = QStringLiteral("SELECT * FROM t ORDER BY id");
        const QList<QStringList> before = sqliteRows(u.file, sql);
        frmTab *w = u.open(u.table(QStringLiteral("t")));
        ASSERT_TRUE(w);
        forms::ScriptedAnswerer user; // a question more than expected fails the test
        user.answerMessage(forms::vbOK);
        // The third try asks whether the value goes back: No keeps the text.
        for (std::size_t i = 1; i < way.said; ++i)
            user.answerMessage(i < 2 ? forms::vbOK : forms::vbNo);
        u.clickCell(w, 1, 2);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("40000"));
        u.press(Qt::Key_Down);
        ASSERT_EQ(user.asked().size(), 1u);
        EXPECT_EQ(user.asked()[0].text,
                  QStringLiteral("big: 40000 is outside the numbers this field holds, -32768 to "
                                 "32767."));
        // The box gone, the caret is back in the cell (the scripted answer
        // leaves the window without the keyboard; the user's click gives it).
        u.clickCell(w, 1, 2);
        // The user goes away and back three times with the text refused.
        for (int i = 0; i < 3; ++i) {
            switch (way.away) {
            case Away::Tree:
                u.tree->setFocus();
                break;
            case Away::Tab:
                u.press(Qt::Key_Tab);
                break;
            case Away::OtherRow:
                u.clickCell(w, 2, 2);
                break;
            case Away::Down:
                u.press(Qt::Key_Down);
                break;
            }
            QApplication::processEvents();
            u.clickCell(w, 1, 2);
        }
        auto *box = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), QStringLiteral("40000")) << "what was typed stays";
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QStringLiteral("32767"));
        u.press(Qt::Key_Down);
        testsupport::runQueuedWork();
        EXPECT_EQ(user.asked().size(), way.said) << "said at each try to leave, no more";
        for (const forms::Prompt &p : user.asked())
            EXPECT_TRUE(p.text.startsWith(QStringLiteral("big: 40000 is outside")))
                << p.text.toStdString();
        QList<QStringList> expected = before;
        expected[0][1] = QStringLiteral("32767");
        EXPECT_EQ(sqliteRows(u.file, sql), expected);
        EXPECT_EQ(shownBy(w).rows.value(0).value(1), QStringLiteral("32767"));
        w->Unload();
        QApplication::processEvents();
        // The next way starts from the stored value again.
        auto con = std::make_shared<ado::Connection>();
        con->Open(QStringLiteral("Provider=SQLite;Data Source=") + u.file);
        con->Execute(QStringLiteral("UPDATE t SET big = 42 WHERE id = 1"));
        con->Close();
    }
}

} // namespace
