// What a table window says when the database refuses what the user did:
// a record that breaks a rule, a delete of a record others refer to, a table
// that cannot be opened. The box is titled with the window and the action,
// carries the error icon, says in words which table and field it is about,
// and keeps the engine's own words behind its details; the database holds
// what it held.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/vb/conversions.h"
#include "tests/platform/ado/providers/engines.h"

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using namespace tablewindowtest;

// What the library's error box showed, read from its widgets as a user
// reads them.
struct ErrorSeen {
    QString title;
    QString text;
    QString engineWords;
    bool icon = false;
    bool detailsHidden = false; // the engine's words lie below the box's edge
    bool detailsAfterMore = false;
};

void answerErrorBox(forms::ScriptedAnswerer &user, ErrorSeen &seen, const QString &grab = {}) {
    user.act(forms::PromptKind::Form, [&seen, grab](forms::Prompt &prompt) {
        QDialog *box = prompt.dialog;
        ASSERT_TRUE(box);
        ASSERT_EQ(box->objectName(), QStringLiteral("frmError"));
        auto *text = box->findChild<QPlainTextEdit *>(QStringLiteral("txtDescription"));
        auto *engine = box->findChild<QPlainTextEdit *>(QStringLiteral("txtMessage"));
        auto *icon = box->findChild<QLabel *>(QStringLiteral("imgIcon"));
        auto *more = box->findChild<QPushButton *>(QStringLiteral("cmdMore"));
        auto *ok = box->findChild<QPushButton *>(QStringLiteral("cmdCmd1"));
        ASSERT_TRUE(text && engine && icon && more && ok);
        seen.title = box->windowTitle();
        seen.text = text->toPlainText();
        seen.engineWords = engine->toPlainText();
        seen.icon = icon->isVisibleTo(box) && !icon->pixmap().isNull();
        seen.detailsHidden = engine->y() >= box->height();
        QTest::mouseClick(more, Qt::LeftButton);
        seen.detailsAfterMore =
            engine->isVisibleTo(box) && engine->geometry().bottom() < box->height();
        if (!grab.isEmpty()) {
            EXPECT_TRUE(box->grab().save(grab));
        }
        QTest::mouseClick(ok, Qt::LeftButton);
    });
}

// Reads a message box and the text behind its details button.
forms::ScriptedAnswerer::Inspect readBoxAndDetails(testsupport::MessageBoxSeen &seen,
                                                   QString &details) {
    return [&seen, &details](const forms::Prompt &prompt) {
        testsupport::readMessageBox(seen)(prompt);
        if (auto *box = qobject_cast<QMessageBox *>(prompt.dialog))
            details = box->detailedText();
    };
}

// Drops what the window still holds, as the user answering No would, and
// closes it.
void dropAndClose(frmTab *w) {
    vb::resumeNext([&] { com::callByName(w->dvw1(), u"Dirty", com::InvokePropertyPut, {false}); });
    vb::Err().Clear();
    w->Unload();
}

class Refusals : public ::testing::TestWithParam<enginetest::Engine> {
protected:
    void SetUp() override {
        if (!db.open())
            GTEST_SKIP() << "no " << GetParam().environment
                         << " in the environment; run under scripts/servers.sh";
        const QString name = QLatin1String(GetParam().name);
        const QString serial = name == QLatin1String("PostgreSQL") ? QStringLiteral("SERIAL")
                               : name == QLatin1String("MariaDB")
                                   ? QStringLiteral("INTEGER AUTO_INCREMENT")
                                   : QStringLiteral("INTEGER");
        if (name == QLatin1String("SQLite"))
            db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        for (const QString &sql :
             {QStringLiteral("CREATE TABLE tag (id %1 PRIMARY KEY, label VARCHAR(20) NOT NULL "
                             "UNIQUE, note VARCHAR(20))")
                  .arg(serial),
              QStringLiteral("INSERT INTO tag (label) VALUES ('red'), ('blue')"),
              QStringLiteral("CREATE TABLE shelf (room INTEGER NOT NULL, place INTEGER NOT NULL, "
                             "PRIMARY KEY (room, place))"),
              QStringLiteral("INSERT INTO shelf VALUES (1, 1), (1, 2)"),
              QStringLiteral("CREATE TABLE box (id %1 PRIMARY KEY, room INTEGER, place INTEGER, "
                             "FOREIGN KEY (room, place) REFERENCES shelf (room, place))")
                  .arg(serial),
              QStringLiteral("INSERT INTO box (room, place) VALUES (1, 1), (1, 1)"),
              QStringLiteral("CREATE TABLE gone (id INTEGER PRIMARY KEY)")})
            db.execute(sql);
        u = std::make_unique<MainWindowUser>(db.connection);
        ASSERT_TRUE(u->window);
        u->setBranchOf(GetParam().name, db.database());
    }
    template <class T> const T &per(const enginetest::PerEngine<T> &values) const {
        return values.of(GetParam());
    }

    enginetest::EngineConnection db{GetParam()};
    std::unique_ptr<MainWindowUser> u;
};

// Each refused save through the grid: the cell clicked, the text typed, the
// key that leaves the record; then what the box says.
TEST_P(Refusals, ARefusedSaveSaysTheTableAndTheFieldAndChangesNothing) {
    struct Case {
        const char *what;
        QString table;
        int row, col;
        QString typed;
        Qt::Key leave;
        enginetest::PerEngine<QString> said;
    } cases[] = {
        {"NOT NULL: a new record without its label",
         "tag",
         3,
         3,
         "a note",
         Qt::Key_Up,
         {"Table tag: label needs a value.", "Table tag: label needs a value.",
          "Table tag: label needs a value."}},
        {"UNIQUE: the label of another record",
         "tag",
         2,
         2,
         "red",
         Qt::Key_Up,
         {"Table tag: another record already has this label.",
          "Table tag: another record already has this label.",
          "Table tag: another record already has this label."}},
        // A place on a shelf that is not there: of the key's two columns the
        // servers name both, and the one changed is said; SQLite names none.
        {"FOREIGN KEY: a shelf that is not there",
         "box",
         1,
         3,
         "9",
         Qt::Key_Down,
         {"Table box: a value refers to a record that does not exist.",
          "Table box: place refers to a record of shelf that does not exist.",
          "Table box: place refers to a record of shelf that does not exist."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QList<QStringList> before =
            storedRows(db.connection, c.table, QStringLiteral("1, 2"));
        frmTab *w = u->open(u->table(c.table));
        ASSERT_TRUE(w);
        u->clickCell(w, c.row, c.col);
        QTest::keyClicks(QApplication::focusWidget(), c.typed);
        ErrorSeen seen;
        answerErrorBox(u->user, seen,
                       QStringLiteral(TESSARY_GRAB_FOLDER "/refusal-%1-%2.png")
                           .arg(QLatin1String(GetParam().name), c.table));
        u->press(c.leave);
        ASSERT_EQ(u->user.remaining(), 0u) << "the refusal was said";
        EXPECT_EQ(seen.title, c.table + QStringLiteral(" - Save record"));
        EXPECT_EQ(seen.text, per(c.said));
        EXPECT_TRUE(seen.icon) << "the error icon";
        EXPECT_TRUE(seen.detailsHidden);
        EXPECT_TRUE(seen.detailsAfterMore);
        EXPECT_FALSE(seen.engineWords.isEmpty());
        EXPECT_FALSE(seen.text.contains(seen.engineWords.section(u'\n', 0, 0)))
            << "the engine's words are a detail";
        // The record keeps what the user typed, and the database what it held.
        bool shown = false;
        for (const QStringList &row : shownBy(w).rows)
            shown = shown || row.contains(c.typed);
        EXPECT_TRUE(shown) << "the typed value still shows";
        EXPECT_EQ(storedRows(db.connection, c.table, QStringLiteral("1, 2")), before);
        dropAndClose(w);
    }
}

// Closing the window with the record typed and answering Yes: the record the
// engine refuses keeps the window open, and the refusal is said as a save
// in the grid says it: the table and the field in the box's words, the
// engine's below its details.
TEST_P(Refusals, ARecordRefusedAsTheWindowClosesKeepsTheWindow) {
    const QList<QStringList> before =
        storedRows(db.connection, QStringLiteral("tag"), QStringLiteral("1, 2"));
    frmTab *w = u->open(u->table(QStringLiteral("tag")));
    ASSERT_TRUE(w);
    u->clickCell(w, 3, 3);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("a note"));
    ErrorSeen refused;
    u->user.answerMessage(forms::vbYes);
    answerErrorBox(u->user, refused);
    w->frame()->close();
    // The save runs as the engine's work: its refusal is said once it ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return u->user.remaining() == 0; }, 60000));
    EXPECT_EQ(refused.title, QStringLiteral("tag - Save record"));
    EXPECT_EQ(refused.text, QStringLiteral("Table tag: label needs a value."));
    EXPECT_TRUE(refused.detailsHidden);
    EXPECT_TRUE(refused.engineWords.contains(QStringLiteral("label"), Qt::CaseInsensitive))
        << refused.engineWords.toStdString();
    EXPECT_TRUE(w->frame()->isVisible()) << "the window stays with what was typed";
    EXPECT_EQ(storedRows(db.connection, QStringLiteral("tag"), QStringLiteral("1, 2")), before);
    dropAndClose(w);
}

// A delete of a shelf that boxes stand on: the box names the table, and the
// table that still refers to it where the engine says so.
TEST_P(Refusals, ARefusedDeleteSaysWhatStillRefersToTheRecord) {
    const QList<QStringList> before =
        storedRows(db.connection, QStringLiteral("shelf"), QStringLiteral("1, 2"));
    frmTab *w = u->open(u->table(QStringLiteral("shelf")));
    ASSERT_TRUE(w);
    u->clickCell(w, 1, 1);
    ErrorSeen seen;
    answerErrorBox(u->user, seen);
    // The first click marks the record, the second deletes it.
    for (int i = 0; i < 2; ++i) {
        QWidget *button = toolButtonOf(w, QStringLiteral("Delete"));
        ASSERT_TRUE(button && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }
    // Said once the engine's delete has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return u->user.remaining() == 0; }, 60000));
    EXPECT_EQ(seen.title, QStringLiteral("shelf - Delete record"));
    EXPECT_EQ(seen.text, per(enginetest::PerEngine<QString>{
                             "Table shelf: the record is still referred to by other records.",
                             "Table shelf: the record is still referred to by records of box.",
                             "Table shelf: the record is still referred to by records of box."}));
    EXPECT_TRUE(seen.icon);
    EXPECT_FALSE(seen.engineWords.isEmpty());
    EXPECT_EQ(storedRows(db.connection, QStringLiteral("shelf"), QStringLiteral("1, 2")), before);
    EXPECT_EQ(shownBy(w).rows.size(), before.size()) << "the record still shows";
}

// A table dropped since the tree was read: the box names the action and the
// table and says the engine's words; the error's code is behind Show Details.
TEST_P(Refusals, ATableThatCannotBeOpenedIsNamed) {
    const QString key = u->table(QStringLiteral("gone"));
    u->click(key);
    db.execute(QStringLiteral("DROP TABLE gone"));
    testsupport::MessageBoxSeen seen;
    QString details;
    u->user.answerMessage(forms::vbOK, readBoxAndDetails(seen, details));
    tessary::gTree()->OpenTbl();
    // Said once the engine's open has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return u->user.remaining() == 0; }, 60000));
    EXPECT_EQ(seen.title, QStringLiteral("Open table"));
    EXPECT_TRUE(seen.text.startsWith(QStringLiteral("The table gone could not be opened:\n\n")))
        << seen.text.toStdString();
    EXPECT_TRUE(seen.text.mid(35).contains(QStringLiteral("gone"))) << "the engine's words";
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_TRUE(details.contains(QStringLiteral("gone"))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("Error "))) << "the code is a detail too";
    EXPECT_EQ(tessary::FindTabForm(u->node(key)), nullptr) << "no window is left for it";
}

INSTANTIATE_TEST_SUITE_P(Engines, Refusals, ::testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

} // namespace
