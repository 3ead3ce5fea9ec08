// Random sequences of the keys and clicks a user edits a table with, drawn
// from a seed, in a table window on each engine: typing into random cells,
// Tab, Shift+Tab, Enter, Escape once or twice, the window's Undo, Down, Up,
// Page Down, Page Up, clicks on other cells, values the field refuses, and a
// lookup's value typed by its text or picked from its list. In the grid and
// in the form view (there Tab and Shift+Tab go from box to box, Page Down
// and Page Up from record to record, and the toolbar's Undo takes back the
// whole record). After every step the engine's rows are those of a model of
// what the user has committed (a record is written when the user leaves it),
// and the window shows the model's record: what is typed in the cell, what
// the record holds changed, what is stored. A folder of text files takes
// new records at its end and refuses changes to the records its file holds,
// each time with the same words. A failing sequence prints its seed and
// steps.
//
// By default a few fixed seeds run on each engine. By hand:
//   CORVANE_EDIT_SEEDED_RUNS=500 scripts/servers.sh build/bin/tests_tessary
//       --gtest_filter='*EditModel*'
// runs that many seeds, and CORVANE_EDIT_SEEDED_SEED=<seed> one again.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include "platform/forms/promptservice.h"
#include "tests/platform/ado/providers/engines.h"
#include "tests/support/filebytes.h"
#include "tests/tessary/shell/textfolderuser.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <random>

namespace {

using namespace tablewindowtest;

constexpr int ModelRows = 5;
constexpr int ModelCols = 4; // id, word, num, kind
constexpr int KindCol = 4;   // a lookup of the table ek by its names
// A number past 64 bits: the num field refuses it as the cell is left.
const QString Refused = QStringLiteral("9223372036854775808");
// No name of the lookup's list starts so: refused as the cell is left.
const QString NotListed = QStringLiteral("Zz");
const QStringList Kinds{QStringLiteral("Apple"), QStringLiteral("Banana"), QStringLiteral("Cherry"),
                        QStringLiteral("Damson")};
const QStringList FieldNames{QStringLiteral("id"), QStringLiteral("word"), QStringLiteral("num"),
                             QStringLiteral("kind")};

// The name the lookup shows for a stored key.
QString kindName(const QString &id) {
    bool ok = false;
    const int i = id.toInt(&ok);
    return ok && i >= 1 && i <= Kinds.size() ? Kinds[i - 1] : id;
}
// What the lookup's type-ahead makes of the text typed: the first name of
// its list that starts so, else the text as typed.
QString completed(const QString &typed) {
    for (const QString &k : Kinds)
        if (k.startsWith(typed))
            return k;
    return typed;
}
bool refusedIn(int col, const QString &text) {
    return col == KindCol ? !Kinds.contains(text) : text == Refused;
}

enum class Act { Type, Tab, BackTab, Enter, Escape, Undo, Down, Up, Click, PageDown, PageUp, Pick };
enum class EditView { Grid, Form };

struct Step {
    Act act;
    int row = 0, col = 0;
    QString text;
};

QString describe(const Step &s) {
    switch (s.act) {
    case Act::Type:
        return QStringLiteral("type '%1' at %2,%3").arg(s.text).arg(s.row).arg(s.col);
    case Act::Pick:
        return QStringLiteral("pick '%1' at %2,%3").arg(s.text).arg(s.row).arg(s.col);
    case Act::Tab:
        return QStringLiteral("Tab");
    case Act::BackTab:
        return QStringLiteral("Shift+Tab");
    case Act::Enter:
        return QStringLiteral("Enter");
    case Act::Escape:
        return QStringLiteral("Escape");
    case Act::Undo:
        return QStringLiteral("Undo");
    case Act::Down:
        return QStringLiteral("Down");
    case Act::Up:
        return QStringLiteral("Up");
    case Act::PageDown:
        return QStringLiteral("PgDn");
    case Act::PageUp:
        return QStringLiteral("PgUp");
    case Act::Click:
        return QStringLiteral("click %1,%2").arg(s.row).arg(s.col);
    }
    return {};
}

// What the user has committed and what the window holds unsaved.
struct Model {
    QList<QStringList> stored; // id, word, num, kind (its key) of each record, as text
    int row = 1, col = 2;
    std::map<int, QString> pending; // fields of the current record left changed, as stored
    std::optional<QString> typed;   // the current cell's text typed since it was entered
    int refusals = 0;               // refusals said so far
    int cameFrom = 0;               // the record the user left for the new record's line

    int newLine() const { return int(stored.size()) + 1; }

    QString value(int r, int c) const {
        if (r == row && pending.count(c))
            return pending.at(c);
        // The new record's line below the records, never typed into here.
        return r <= stored.size() ? stored[r - 1][c - 1] : QString();
    }
    // As the window shows it: a lookup by its name.
    QString shown(int r, int c) const { return c == KindCol ? kindName(value(r, c)) : value(r, c); }
    // Leaving the cell for another: false when its text is refused.
    bool leave(int r, int c) {
        if (typed && refusedIn(col, *typed)) {
            ++refusals;
            return false;
        }
        if (typed) {
            pending[col] = col == KindCol ? QString::number(Kinds.indexOf(*typed) + 1) : *typed;
            typed.reset();
        }
        if (r != row) {
            for (const auto &[field, v] : pending)
                stored[row - 1][field - 1] = v;
            pending.clear();
        }
        if (r == newLine() && row != newLine())
            cameFrom = row;
        row = r;
        col = c;
        return true;
    }
    void type(const QString &text) {
        const QString t = col == KindCol ? completed(text) : text;
        if (t == shown(row, col))
            typed.reset();
        else
            typed = t;
    }
    // A new record left with nothing in it goes, and the cursor goes back to
    // the record the user came from.
    void escape() {
        if (typed)
            typed.reset();
        else
            pending.clear();
        if (row == newLine() && !typed && pending.empty() && cameFrom > 0)
            row = cameFrom;
    }
};

// The cell Tab (forward) or Shift+Tab goes to from row, col; the id column
// is passed over when it takes no typing (an engine's own row id). In the
// form view the keys stay on the record's boxes (row 0 or past the last for
// a step beyond them).
std::pair<int, int> tabTarget(int row, int col, bool back, bool idUsable, EditView view) {
    const int first = idUsable ? 1 : 2;
    if (view == EditView::Form)
        return back ? (col <= first ? std::pair{0, 0} : std::pair{row, col - 1})
                    : (col >= ModelCols ? std::pair{0, 0} : std::pair{row, col + 1});
    if (!back)
        return col >= ModelCols ? std::pair{row + 1, first} : std::pair{row, col + 1};
    return col <= first ? std::pair{row - 1, ModelCols} : std::pair{row, col - 1};
}

// The record Page Down or Page Up goes to: in the grid, whose window shows
// every record, the new record's line below the last or the first record;
// in the form view the next record or the one before.
int pageTarget(int row, bool down, EditView view) {
    if (view == EditView::Form)
        return row + (down ? 1 : -1);
    return down ? ModelRows + 1 : 1;
}
// The last line the keys go to: in the grid the new record's line, which
// this model never types into, in the form view the last record.
int lastLine(EditView view) {
    return view == EditView::Grid ? ModelRows + 1 : ModelRows;
}

std::vector<Step> draw(unsigned seed, int length, bool idUsable, EditView view) {
    std::mt19937 random(seed);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const QStringList words{QStringLiteral("a"), QStringLiteral("bb"), QStringLiteral("w2"),
                            QStringLiteral("zeta"), QStringLiteral("Q q")};
    const QStringList numbers{QStringLiteral("0"),  QStringLiteral("7"),  QStringLiteral("42"),
                              QStringLiteral("-3"), QStringLiteral("30"), Refused};
    // Typed into the lookup: the start of a name, a whole name, or a text
    // no name starts with.
    const QStringList kinds{QStringLiteral("Ap"), QStringLiteral("Ch"), QStringLiteral("Banana"),
                            QStringLiteral("Da"), NotListed};
    const std::vector<Act> acts =
        view == EditView::Grid
            ? std::vector<Act>{Act::Type,   Act::Tab,  Act::BackTab,  Act::Enter,
                               Act::Escape, Act::Undo, Act::Down,     Act::Up,
                               Act::Click,  Act::Pick, Act::PageDown, Act::PageUp}
            : std::vector<Act>{Act::Type,   Act::Tab,  Act::BackTab,  Act::Escape,
                               Act::Escape, Act::Undo, Act::Click,    Act::Type,
                               Act::Click,  Act::Type, Act::PageDown, Act::PageUp};
    std::vector<Step> steps;
    // Where the user stands (the moves of the model, refusals left aside:
    // a move the model refuses only makes a step do nothing).
    int row = 1 + pick(ModelRows);
    int col = 2 + pick(view == EditView::Grid ? ModelCols - 1 : ModelCols - 2);
    steps.push_back({Act::Click, view == EditView::Grid ? row : 1, col, {}});
    if (view == EditView::Form)
        row = 1;
    while (int(steps.size()) < length) {
        Step s{acts[std::size_t(pick(int(acts.size())))], 0, 0, {}};
        switch (s.act) {
        case Act::Type:
        case Act::Click:
        case Act::Pick:
            s.row = view == EditView::Grid ? 1 + pick(ModelRows) : row;
            // The form's lookup is a list-only box: it is not typed into
            // here.
            s.col = s.act == Act::Pick       ? KindCol
                    : view == EditView::Grid ? 2 + pick(ModelCols - 1)
                                             : 2 + pick(ModelCols - 2);
            if (s.act == Act::Type)
                s.text = s.col == 2   ? words[pick(int(words.size()))]
                         : s.col == 3 ? numbers[pick(int(numbers.size()))]
                                      : kinds[pick(int(kinds.size()))];
            if (s.act == Act::Pick)
                s.text = Kinds[pick(int(Kinds.size()))];
            row = s.row;
            col = s.col;
            break;
        case Act::Tab:
        case Act::Enter:
        case Act::BackTab: {
            const auto [r, c] = tabTarget(row, col, s.act == Act::BackTab, idUsable, view);
            if (r < 1 || r > lastLine(view) || (r != row && row == lastLine(view)))
                continue;
            row = r;
            col = c;
            break;
        }
        case Act::Down:
        case Act::Up:
        case Act::PageDown:
        case Act::PageUp: {
            const bool down = s.act == Act::Down || s.act == Act::PageDown;
            const int r = s.act == Act::Down || s.act == Act::Up ? row + (down ? 1 : -1)
                                                                 : pageTarget(row, down, view);
            if (r < 1 || r > lastLine(view) || r == row)
                continue;
            row = r;
            break;
        }
        default:
            break;
        }
        steps.push_back(s);
    }
    return steps;
}

QList<QStringList> byId(QList<QStringList> rows) {
    std::sort(rows.begin(), rows.end(), [](const QStringList &a, const QStringList &b) {
        return a.value(0).toInt() < b.value(0).toInt();
    });
    return rows;
}

QString rowsText(const QList<QStringList> &rows) {
    QStringList lines;
    for (const QStringList &r : rows)
        lines << r.join(u'|');
    return lines.join(u' ');
}

// The seeds a test runs: a few fixed ones, or as many as the environment
// asks for, or the one it names.
std::vector<unsigned> seedsToRun(std::vector<unsigned> fixed) {
    if (qEnvironmentVariableIsSet("CORVANE_EDIT_SEEDED_SEED"))
        return {unsigned(qEnvironmentVariable("CORVANE_EDIT_SEEDED_SEED").toULong())};
    const int runs = qEnvironmentVariableIntValue("CORVANE_EDIT_SEEDED_RUNS");
    if (runs > 0) {
        fixed.clear();
        for (int i = 0; i < runs; ++i)
            fixed.push_back(unsigned(1000 + i));
    }
    return fixed;
}

// What a user does between the steps: a box answered gives the keyboard
// back to where it was, as a box that goes does for the user (the scripted
// answer leaves it elsewhere).
class EditingUser {
public:
    forms::ScriptedAnswerer *user = nullptr;
    QPointer<QWidget> window;
    int said = 0;

    // Every refusal is answered as a user would: No to the question whether
    // the value should go back, else OK.
    void answerRefusals(int count) {
        for (int i = 0; i < count; ++i)
            user->act(forms::PromptKind::Message, [this](forms::Prompt &prompt) {
                ++said;
                auto *box = qobject_cast<QMessageBox *>(prompt.dialog);
                ASSERT_TRUE(box);
                QAbstractButton *button = box->button(QMessageBox::No);
                if (!button)
                    button = box->button(QMessageBox::Ok);
                ASSERT_TRUE(button);
                QTest::mouseClick(button, Qt::LeftButton);
            });
    }
    template <class Action> void keepingTheKeyboard(Action &&action) {
        const QPointer<QWidget> before = QApplication::focusWidget();
        const int saidBefore = said;
        action();
        if ((said != saidBefore || !QApplication::focusWidget()) && before && before->isVisible() &&
            QApplication::focusWidget() != before && window) {
            window->activateWindow();
            (void)QTest::qWaitForWindowActive(window->window());
            before->setFocus();
            QApplication::processEvents();
        }
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        keepingTheKeyboard([&] {
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : window.data(), key, modifiers);
            QApplication::processEvents();
            testsupport::untilTablesSaved();
        });
    }
    void clickOn(QWidget *target) {
        keepingTheKeyboard([&] {
            if (window) {
                window->activateWindow();
                (void)QTest::qWaitForWindowActive(window->window());
            }
            QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
            QApplication::processEvents();
            testsupport::untilTablesSaved();
        });
    }
    // Typed over the whole text of the box the keyboard is in.
    void typeOver(const QString &text) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return;
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focus, text);
        QApplication::processEvents();
    }
};

class EditModel : public ::testing::TestWithParam<enginetest::Engine> {
protected:
    void SetUp() override {
        if (!db.open())
            GTEST_SKIP() << "no " << GetParam().environment
                         << " in the environment; run under scripts/servers.sh";
        db.execute(QStringLiteral("CREATE TABLE ek (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
        for (int i = 1; i <= Kinds.size(); ++i)
            db.execute(QStringLiteral("INSERT INTO ek VALUES (%1, '%2')").arg(i).arg(Kinds[i - 1]));
        db.execute(QStringLiteral("CREATE TABLE em (id INTEGER PRIMARY KEY, word VARCHAR(20), "
                                  "num INTEGER, kind INTEGER REFERENCES ek (id))"));
        u = std::make_unique<MainWindowUser>(db.connection);
        ASSERT_TRUE(u->window);
        u->setBranchOf(GetParam().name, db.database());
        u->user.setFailureHandler([](const QString &) {});
        you.user = &u->user;
    }

    QList<QStringList> engineRows() const {
        return storedRows(db.connection, QStringLiteral("em"), QStringLiteral("id"));
    }
    QString editorText() const {
        auto *editor = w->findChild<QWidget *>(QStringLiteral("txtEdi"));
        if (!editor || !editor->isVisible())
            return QStringLiteral("<no editor>");
        auto *box = editor->findChild<QLineEdit *>();
        return box ? box->text() : QStringLiteral("<no box>");
    }
    // The form's control of a field, as the user finds it: by its label.
    QWidget *formControl(int col) const {
        for (QLabel *l : w->findChildren<QLabel *>())
            if (l->isVisible() && l->text() == FieldNames[col - 1] && l->parentWidget() &&
                l->parentWidget() != w)
                return l->parentWidget();
        return nullptr;
    }
    QLineEdit *formBox(int col) const {
        QWidget *c = formControl(col);
        if (!c)
            return nullptr;
        for (QLineEdit *e : c->findChildren<QLineEdit *>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
    // The text the field's box shows: a lookup's list-only box its entry.
    QString formText(int col) const {
        if (const QLineEdit *box = formBox(col))
            return box->text();
        const QWidget *c = formControl(col);
        const auto *list = c ? c->findChild<QComboBox *>() : nullptr;
        return list ? list->currentText() : QStringLiteral("<no box>");
    }
    // The field whose box holds the keyboard, 0 for none.
    int focusedField() const {
        QWidget *focus = QApplication::focusWidget();
        for (int c = 1; c <= ModelCols; ++c)
            if (QWidget *control = formControl(c);
                control && focus && (control == focus || control->isAncestorOf(focus)))
                return c;
        return 0;
    }
    QWidget *cellButton() const {
        for (QWidget *c : w->findChildren<QWidget *>(QStringLiteral("cmdButton")))
            if (c->isVisible())
                return c;
        return nullptr;
    }

    void clickCell(int row, int col) {
        you.keepingTheKeyboard([&] { u->clickCell(w, row, col); });
    }
    // A click into the field's box of the form view, or the cell of the grid.
    void enter(EditView view, int row, int col) {
        if (view == EditView::Grid) {
            clickCell(row, col);
            return;
        }
        QWidget *box = formBox(col);
        if (!box) {
            ADD_FAILURE() << "no box of " << FieldNames[col - 1].toStdString();
            return;
        }
        you.clickOn(box);
    }
    // The lookup's list opened with the button beside its cell, and the
    // name clicked there.
    void pickFromList(const QString &name) {
        QWidget *button = cellButton();
        if (!button) {
            ADD_FAILURE() << "no list button beside the lookup";
            return;
        }
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QApplication::processEvents();
        QListWidget *list = nullptr;
        if (!QTest::qWaitFor([&] { return (list = openListPopup()) != nullptr; }, 10000)) {
            ADD_FAILURE() << "no list";
            return;
        }
        const QList<QListWidgetItem *> items = list->findItems(name, Qt::MatchExactly);
        if (items.size() != 1) {
            ADD_FAILURE() << "the list shows " << linesOf(list).join(u',').toStdString();
            return;
        }
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(items.front()).center());
        QApplication::processEvents();
        if (QListWidget *still = openListPopup())
            QTest::keyClick(still, Qt::Key_Return);
        QApplication::processEvents();
        if (!QApplication::activeWindow()) {
            u->window->activateWindow();
            (void)QTest::qWaitForWindowActive(u->window);
            QApplication::processEvents();
        }
    }

    // How the window differs from the model, one line a difference.
    QStringList differences(const Model &m, EditView view) const {
        QStringList found;
        if (you.said != m.refusals)
            found << QStringLiteral("refusals said %1, expected %2").arg(you.said).arg(m.refusals);
        if (engineRows() != byId(m.stored))
            found << QStringLiteral("engine rows differ");
        if (view == EditView::Grid) {
            forms::FlexGrid *grid = gridOf(w);
            if (!grid)
                return found << QStringLiteral("no grid");
            if (grid->Row() != m.row || grid->Col() != m.col)
                found << QStringLiteral("cursor at %1,%2, expected %3,%4")
                             .arg(grid->Row())
                             .arg(grid->Col())
                             .arg(m.row)
                             .arg(m.col);
            for (int c = 2; c <= ModelCols; ++c) {
                const QString expected = c == m.col && m.typed ? *m.typed : m.shown(m.row, c);
                const QString seen = c == m.col ? editorText() : grid->TextMatrix(m.row, c);
                if (seen != expected)
                    found << QStringLiteral("cell %1,%2 shows '%3', expected '%4'")
                                 .arg(m.row)
                                 .arg(c)
                                 .arg(seen, expected);
            }
            return found;
        }
        // The form shows the model's record, with the keyboard in its box.
        for (int c = 1; c <= ModelCols; ++c) {
            const QString expected = c == m.col && m.typed ? *m.typed : m.shown(m.row, c);
            const QString seen = formText(c);
            if (seen != expected)
                found << QStringLiteral("box %1 of record %2 shows '%3', expected '%4'")
                             .arg(FieldNames[c - 1])
                             .arg(m.row)
                             .arg(seen, expected);
        }
        if (m.col != 0 && focusedField() != m.col)
            found << QStringLiteral("the keyboard is in box %1, expected %2")
                         .arg(focusedField())
                         .arg(m.col);
        return found;
    }

    // Runs one sequence; false (with the failure said) at its first
    // difference from the model.
    bool run(unsigned seed, int length, EditView view) {
        db.execute(QStringLiteral("DELETE FROM em"));
        Model m;
        // No cell is entered yet: the first click enters one.
        m.col = 0;
        for (int i = 1; i <= ModelRows; ++i) {
            const int kind = 1 + i % int(Kinds.size());
            db.execute(QStringLiteral("INSERT INTO em VALUES (%1, 'w%1', %2, %3)")
                           .arg(i)
                           .arg(i * 10)
                           .arg(kind));
            m.stored << QStringList{QString::number(i), QStringLiteral("w%1").arg(i),
                                    QString::number(i * 10), QString::number(kind)};
        }
        w = u->open(u->table(QStringLiteral("em")));
        if (!w) {
            ADD_FAILURE() << "seed " << seed << ": the window did not open";
            return false;
        }
        you.window = w.data();
        you.said = 0;
        bool idUsable = true;
        vb::resumeNext([&] {
            const com::ObjectPtr columns =
                com::callByName(w->dvw1(), u"Columns", com::InvokePropertyGet).object();
            const com::ObjectPtr id =
                com::callByName(columns, u"Item", com::InvokeMethod, {vb::Variant(std::int32_t(1))})
                    .object();
            idUsable = !vb::CBool(com::callByName(id, u"ReadOnly", com::InvokePropertyGet));
        });
        vb::Err().Clear();
        // The grid shows the records in the engine's order, which need not
        // be the ids' (PostgreSQL puts a record updated before at the end):
        // the model's rows are the grid's.
        if (forms::FlexGrid *grid = gridOf(w)) {
            QList<QStringList> shownOrder;
            for (int r = 1; r <= ModelRows; ++r)
                for (const QStringList &record : std::as_const(m.stored))
                    if (record.value(0) == grid->TextMatrix(r, 1))
                        shownOrder << record;
            if (shownOrder.size() == ModelRows)
                m.stored = shownOrder;
        }
        if (view == EditView::Form) {
            QWidget *formButton = toolButtonOf(w, QStringLiteral("Form"));
            if (!formButton) {
                ADD_FAILURE() << "no Form button";
                return false;
            }
            QTest::mouseClick(formButton, Qt::LeftButton, {}, formButton->rect().center());
            QApplication::processEvents();
            if (!QTest::qWaitFor([this] { return formControl(KindCol) != nullptr; }, 10000)) {
                ADD_FAILURE() << "the form view did not show";
                return false;
            }
        }
        const std::vector<Step> steps = draw(seed, length, idUsable, view);
        QStringList done;
        bool ok = true;
        for (Step s : steps) {
            // The form view types into the record it shows, which is not the
            // one drawn for when a move before was refused.
            if (view == EditView::Form)
                s.row = m.row;
            done << describe(s);
            const int before = m.refusals;
            // In the form view keys act on the box the keyboard is in: with
            // none (after the toolbar's Undo) the user clicks into one first.
            if (view == EditView::Form && m.col == 0 && s.act != Act::Type && s.act != Act::Click) {
                done.back() += QStringLiteral(" (passed over)");
                continue;
            }
            switch (s.act) {
            case Act::Type:
            case Act::Click:
            case Act::Pick:
                // A click on the cell the editor stands on only places the
                // caret: no step of this model.
                if (s.act == Act::Click && s.row == m.row && s.col == m.col)
                    break;
                if (s.row != m.row || s.col != m.col) {
                    if (!m.leave(s.row, s.col)) {
                        you.answerRefusals(m.refusals - before);
                        enter(view, s.row, s.col);
                        break;
                    }
                }
                enter(view, s.row, s.col);
                if (s.act == Act::Click)
                    break;
                if (view == EditView::Grid && !untilInCellEditor(w))
                    ADD_FAILURE() << "seed " << seed << ": the keyboard is not in the cell";
                if (s.act == Act::Type)
                    you.typeOver(s.text);
                else
                    pickFromList(s.text);
                m.type(s.text);
                break;
            case Act::Tab:
            case Act::Enter:
            case Act::BackTab: {
                const bool back = s.act == Act::BackTab;
                const auto [r, c] = tabTarget(m.row, m.col, back, idUsable, view);
                // A step drawn for where a refused move would have gone:
                // the new record below is no part of this model.
                if (r < 1 || r > lastLine(view) || (r != m.row && m.row == lastLine(view)))
                    break;
                if (!m.leave(r, c))
                    you.answerRefusals(m.refusals - before);
                you.press(s.act == Act::Enter ? Qt::Key_Return
                          : back              ? Qt::Key_Backtab
                                              : Qt::Key_Tab,
                          back ? Qt::ShiftModifier : Qt::NoModifier);
                break;
            }
            case Act::Down:
            case Act::Up:
            case Act::PageDown:
            case Act::PageUp: {
                const bool down = s.act == Act::Down || s.act == Act::PageDown;
                const bool page = s.act == Act::PageDown || s.act == Act::PageUp;
                const int r = page ? pageTarget(m.row, down, view) : m.row + (down ? 1 : -1);
                if (r < 1 || r > lastLine(view) || r == m.row)
                    break;
                if (!m.leave(r, m.col))
                    you.answerRefusals(m.refusals - before);
                you.press(page ? (down ? Qt::Key_PageDown : Qt::Key_PageUp)
                               : (down ? Qt::Key_Down : Qt::Key_Up));
                break;
            }
            case Act::Escape:
                m.escape();
                you.press(Qt::Key_Escape);
                break;
            case Act::Undo: {
                const bool something = m.typed || !m.pending.empty();
                QWidget *undo = toolButtonOf(w, QStringLiteral("Undo"));
                if (undo && undo->isEnabled()) {
                    // As Escape does: the field typed into, else the
                    // record; the keyboard stays where it was.
                    m.escape();
                    QTest::mouseClick(undo, Qt::LeftButton, {}, undo->rect().center());
                } else if (something)
                    ok = false, ADD_FAILURE() << "seed " << seed << ": Undo is not offered after "
                                              << done.join(QStringLiteral("; ")).toStdString();
                QApplication::processEvents();
                break;
            }
            }
            testsupport::untilTablesSaved();
            if (!w) {
                ADD_FAILURE() << "seed " << seed << ": the window went";
                return false;
            }
            const QStringList found = differences(m, view);
            if (!found.isEmpty()) {
                ok = false;
                ADD_FAILURE() << "seed " << seed << " (" << GetParam().name
                              << (view == EditView::Form ? ", form" : ", grid") << ") after "
                              << done.join(QStringLiteral("; ")).toStdString() << ":\n  "
                              << found.join(QStringLiteral("\n  ")).toStdString() << "\n  model "
                              << rowsText(byId(m.stored)).toStdString() << "\n  engine "
                              << rowsText(engineRows()).toStdString();
                break;
            }
        }
        vb::resumeNext(
            [&] { com::callByName(w->dvw1(), u"Dirty", com::InvokePropertyPut, {false}); });
        vb::Err().Clear();
        if (w)
            w->Unload();
        QApplication::processEvents();
        return ok;
    }

    void runSeeds(EditView view, const std::vector<unsigned> &fixed) {
        const int length = 40;
        const std::vector<unsigned> seeds = seedsToRun(fixed);
        int failed = 0;
        for (unsigned seed : seeds)
            if (!run(seed, length, view))
                ++failed;
        std::printf("edit model, %s, %s: %d sequences of %d steps, %d failed\n", GetParam().name,
                    view == EditView::Form ? "form" : "grid", int(seeds.size()), length, failed);
    }

    enginetest::EngineConnection db{GetParam()};
    std::unique_ptr<MainWindowUser> u;
    QPointer<frmTab> w;
    EditingUser you;
};

TEST_P(EditModel, RandomEditingInTheGridSavesWhatTheUserLeftInTheCells) {
    // Beside the first few, seeds that once showed a fault: Enter on a lookup
    // completed from its list, Ctrl+A over a name picked from the list, and
    // the name picked from the list over a text it refused.
    runSeeds(EditView::Grid, {1, 2, 3, 4, 5, 6, 1056, 1117, 1070});
}

TEST_P(EditModel, RandomEditingInTheFormViewSavesWhatTheUserLeftInTheBoxes) {
    // Beside the first few, a seed that once showed Escape in the lookup's
    // box leaving the record's changes.
    runSeeds(EditView::Form, {1, 2, 3, 4});
}

INSTANTIATE_TEST_SUITE_P(Engines, EditModel, ::testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

} // namespace

namespace {

using namespace tablewindowtest;

// A folder of text files: the records its file holds refuse typing, said
// once for each cell typed into; a record typed into the new line at the
// end becomes a line of the file as the user leaves it.
struct TextModel {
    static constexpr int Cols = 3;  // id, word, num
    QList<QStringList> stored;      // the file's records
    int row = 1, col = 0;           // the row after the last record is the new line
    std::map<int, QString> pending; // fields of the new record left typed
    std::optional<QString> typed;
    bool told = false; // the cell entered has said that it takes no typing
    int refusals = 0;
    int cameFrom = 0;

    int newLine() const { return int(stored.size()) + 1; }
    QString shown(int r, int c) const {
        if (r == newLine())
            return pending.count(c) ? pending.at(c) : QString();
        return stored[r - 1][c - 1];
    }
    bool leave(int r, int c) {
        if (typed && col == 3 && *typed == Refused) {
            ++refusals;
            return false;
        }
        if (typed) {
            pending[col] = *typed;
            typed.reset();
        }
        if (r != row && row == newLine() && !pending.empty()) {
            QStringList record(Cols);
            for (const auto &[field, v] : pending)
                record[field - 1] = v;
            stored << record;
            pending.clear();
        }
        if (r != row || c != col)
            told = false;
        if (r == newLine() && row != newLine())
            cameFrom = row;
        row = r;
        col = c;
        return true;
    }
    void type(const QString &text) {
        if (row != newLine()) {
            if (!told)
                ++refusals;
            told = true;
            return;
        }
        if (text == shown(row, col))
            typed.reset();
        else
            typed = text;
    }
    void escape() {
        if (typed)
            typed.reset();
        else
            pending.clear();
        if (row == newLine() && !typed && pending.empty() && cameFrom > 0)
            row = cameFrom;
    }
};

class TextEditModel : public textfolderwindowtest::TextFolderWindows {
protected:
    void SetUp() override {
        TextFolderWindows::SetUp();
        user.setFailureHandler([](const QString &) {});
        you.user = &user;
    }
    void TearDown() override {}

    // The file's records as its lines say them, after the header.
    QList<QStringList> fileRows() const {
        testsupport::untilTablesSaved();
        QList<QStringList> rows;
        const QList<QByteArray> lines = read(QStringLiteral("em.csv")).split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i)
            if (!lines[i].trimmed().isEmpty())
                rows << QString::fromUtf8(lines[i].trimmed()).split(u',');
        return rows;
    }
    QString editorText() const {
        auto *editor = w->findChild<QWidget *>(QStringLiteral("txtEdi"));
        if (!editor || !editor->isVisible())
            return QStringLiteral("<no editor>");
        auto *box = editor->findChild<QLineEdit *>();
        return box ? box->text() : QStringLiteral("<no box>");
    }
    void clickCellOf(int row, int col) {
        you.keepingTheKeyboard([&] {
            w->activateWindow();
            (void)QTest::qWaitForWindowActive(w->window());
            forms::FlexGrid *grid = gridOf(w);
            const QRect r = grid->cellRect(row, col).intersected(grid->viewport()->rect());
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
            QApplication::processEvents();
            testsupport::untilTablesSaved();
        });
    }

    QStringList differences(const TextModel &m) const {
        QStringList found;
        if (you.said != m.refusals)
            found << QStringLiteral("refusals said %1, expected %2").arg(you.said).arg(m.refusals);
        if (fileRows() != m.stored)
            found << QStringLiteral("the file's records differ");
        forms::FlexGrid *grid = gridOf(w);
        if (!grid)
            return found << QStringLiteral("no grid");
        if (grid->Row() != m.row || grid->Col() != m.col)
            found << QStringLiteral("cursor at %1,%2, expected %3,%4")
                         .arg(grid->Row())
                         .arg(grid->Col())
                         .arg(m.row)
                         .arg(m.col);
        for (int c = 1; c <= TextModel::Cols; ++c) {
            const QString expected = c == m.col && m.typed ? *m.typed : m.shown(m.row, c);
            const QString seen = c == m.col ? editorText() : grid->TextMatrix(m.row, c);
            if (seen != expected)
                found << QStringLiteral("cell %1,%2 shows '%3', expected '%4'")
                             .arg(m.row)
                             .arg(c)
                             .arg(seen, expected);
        }
        return found;
    }

    bool run(unsigned seed, int length) {
        TextModel m;
        QByteArray bytes = "id,word,num\n";
        for (int i = 1; i <= ModelRows; ++i) {
            m.stored << QStringList{QString::number(i), QStringLiteral("w%1").arg(i),
                                    QString::number(i * 10)};
            bytes += m.stored.back().join(u',').toUtf8() + '\n';
        }
        write(QStringLiteral("em.csv"), bytes);
        write(QStringLiteral("Schema.ini"), "[em.csv]\nColNameHeader=True\nCol1=id Long\n"
                                            "Col2=word Text Width 20\nCol3=num Long\n");
        openFolder();
        w = openTable(QStringLiteral("em#csv"));
        if (!w) {
            ADD_FAILURE() << "seed " << seed << ": the window did not open";
            return false;
        }
        you.window = w.data();
        you.said = 0;
        std::mt19937 random(seed);
        auto pick = [&](int n) { return int(random() % unsigned(n)); };
        const QStringList words{QStringLiteral("a"), QStringLiteral("bb"), QStringLiteral("w2"),
                                QStringLiteral("zeta"), QStringLiteral("Q q")};
        const QStringList numbers{QStringLiteral("0"), QStringLiteral("7"), QStringLiteral("42"),
                                  QStringLiteral("-3"), Refused};
        QStringList done;
        bool ok = true;
        for (int i = 0; i < length && ok; ++i) {
            // Drawn from where the user stands: the new line as often as
            // the records of the file.
            Step s{i == 0 ? Act::Click
                          : std::array{Act::Type, Act::Type, Act::Click, Act::Tab, Act::BackTab,
                                       Act::Enter, Act::Escape, Act::Undo, Act::Down,
                                       Act::Up}[pick(10)],
                   0,
                   0,
                   {}};
            if (s.act == Act::Type || s.act == Act::Click) {
                s.row = pick(2) ? m.newLine() : 1 + pick(m.newLine() - 1);
                s.col = 1 + pick(TextModel::Cols);
                // The value past the field's range goes into num only.
                if (s.act == Act::Type)
                    s.text = s.col == 2 ? words[pick(int(words.size()))]
                                        : numbers[pick(int(numbers.size()) - (s.col == 1))];
            }
            done << describe(s);
            const int before = m.refusals;
            switch (s.act) {
            case Act::Type:
            case Act::Click:
                if (s.act == Act::Click && s.row == m.row && s.col == m.col)
                    break;
                if ((s.row != m.row || s.col != m.col) && !m.leave(s.row, s.col)) {
                    you.answerRefusals(m.refusals - before);
                    clickCellOf(s.row, s.col);
                    break;
                }
                clickCellOf(s.row, s.col);
                if (s.act == Act::Type) {
                    if (!untilInCellEditor(w))
                        ADD_FAILURE() << "seed " << seed << ": the keyboard is not in the cell";
                    m.type(s.text);
                    you.answerRefusals(m.refusals - before);
                    you.keepingTheKeyboard([&] { you.typeOver(s.text); });
                }
                break;
            case Act::Tab:
            case Act::Enter:
            case Act::BackTab: {
                const bool back = s.act == Act::BackTab;
                int r = m.row, c = m.col + (back ? -1 : 1);
                if (c < 1)
                    r -= 1, c = TextModel::Cols;
                if (c > TextModel::Cols)
                    r += 1, c = 1;
                // A record of the file has no cell that takes typing: the
                // keys go on to the first cell of the next or the previous
                // line.
                if (m.row != m.newLine())
                    r = m.row + (back ? -1 : 1), c = 1;
                // Past the new line is no part of this model.
                if (r < 1 || r > m.newLine() || (r != m.row && m.row == m.newLine() && !back))
                    break;
                if (!m.leave(r, c))
                    you.answerRefusals(m.refusals - before);
                you.press(s.act == Act::Enter ? Qt::Key_Return
                          : back              ? Qt::Key_Backtab
                                              : Qt::Key_Tab,
                          back ? Qt::ShiftModifier : Qt::NoModifier);
                break;
            }
            case Act::Down:
            case Act::Up: {
                const int r = m.row + (s.act == Act::Down ? 1 : -1);
                if (r < 1 || r > m.newLine() || m.col == 0)
                    break;
                if (!m.leave(r, m.col))
                    you.answerRefusals(m.refusals - before);
                you.press(s.act == Act::Down ? Qt::Key_Down : Qt::Key_Up);
                break;
            }
            case Act::Escape:
                m.escape();
                you.press(Qt::Key_Escape);
                break;
            case Act::Undo: {
                QWidget *undo = toolButtonOf(w, QStringLiteral("Undo"));
                if (undo && undo->isEnabled()) {
                    m.escape();
                    QTest::mouseClick(undo, Qt::LeftButton, {}, undo->rect().center());
                }
                QApplication::processEvents();
                break;
            }
            default:
                break;
            }
            testsupport::untilTablesSaved();
            if (!w) {
                ADD_FAILURE() << "seed " << seed << ": the window went";
                return false;
            }
            const QStringList found = differences(m);
            if (!found.isEmpty()) {
                ok = false;
                ADD_FAILURE() << "seed " << seed << " (text folder) after "
                              << done.join(QStringLiteral("; ")).toStdString() << ":\n  "
                              << found.join(QStringLiteral("\n  ")).toStdString() << "\n  model "
                              << rowsText(m.stored).toStdString() << "\n  file "
                              << rowsText(fileRows()).toStdString();
            }
        }
        vb::resumeNext(
            [&] { com::callByName(w->dvw1(), u"Dirty", com::InvokePropertyPut, {false}); });
        vb::Err().Clear();
        if (w)
            w->Unload();
        QApplication::processEvents();
        closeFolder();
        return ok;
    }

    QPointer<frmTab> w;
    EditingUser you;
};

TEST_F(TextEditModel, RandomEditingOfATextFileAddsRecordsAtItsEndAndChangesNoOther) {
    const int length = 40;
    // Beside the first few, seeds that once showed Shift+Tab from a new
    // record typed into landing on the record selector, and Ctrl+A in a
    // record of the file taken for typing (Enter then stayed in the cell).
    const std::vector<unsigned> seeds = seedsToRun({1, 2, 3, 4, 1025, 1040});
    int failed = 0;
    for (unsigned seed : seeds)
        if (!run(seed, length))
            ++failed;
    std::printf("edit model, text folder, grid: %d sequences of %d steps, %d failed\n",
                int(seeds.size()), length, failed);
}

} // namespace
