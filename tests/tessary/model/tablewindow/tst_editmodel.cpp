// Random sequences of the keys and clicks a user edits a table with, drawn
// from a seed, in the grid of a table window on each engine: typing into
// random cells, Tab, Shift+Tab, Enter, Escape once or twice, the window's
// Undo, Down, Up, clicks on other cells, and values the field refuses. After
// every step the engine's rows are those of a model of what the user has
// committed (a record is written when the user leaves it), and the window
// shows the model's record: what is typed in the cell, what the record holds
// changed, what is stored. A failing sequence prints its seed and steps.
//
// By default a few fixed seeds run on each engine. By hand:
//   CORVANE_EDIT_SEEDED_RUNS=500 scripts/servers.sh build/bin/tests_tessary
//       --gtest_filter='*EditModel*'
// runs that many seeds, and CORVANE_EDIT_SEEDED_SEED=<seed> one again.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include "platform/forms/promptservice.h"
#include "tests/platform/ado/providers/engines.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <algorithm>
#include <map>
#include <optional>
#include <random>

namespace {

using namespace tablewindowtest;

constexpr int ModelRows = 5;
constexpr int ModelCols = 3; // id, word, num
// A number past 64 bits: the num field refuses it as the cell is left.
const QString Refused = QStringLiteral("9223372036854775808");

enum class Act { Type, Tab, BackTab, Enter, Escape, Undo, Down, Up, Click };

struct Step {
    Act act;
    int row = 0, col = 0;
    QString text;
};

QString describe(const Step &s) {
    switch (s.act) {
    case Act::Type:
        return QStringLiteral("type '%1' at %2,%3").arg(s.text).arg(s.row).arg(s.col);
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
    case Act::Click:
        return QStringLiteral("click %1,%2").arg(s.row).arg(s.col);
    }
    return {};
}

// What the user has committed and what the window holds unsaved.
struct Model {
    QList<QStringList> stored; // id, word, num of each record, as text
    int row = 1, col = 2;
    std::map<int, QString> pending; // fields of the current record left changed
    std::optional<QString> typed;   // the current cell's text typed since it was entered
    int refusals = 0;               // refusals said so far

    QString shown(int r, int c) const {
        if (r == row && pending.count(c))
            return pending.at(c);
        return stored[r - 1][c - 1];
    }
    // Leaving the cell for another: false when its text is refused.
    bool leave(int r, int c) {
        if (typed && *typed == Refused) {
            ++refusals;
            return false;
        }
        if (typed) {
            pending[col] = *typed;
            typed.reset();
        }
        if (r != row) {
            for (const auto &[field, value] : pending)
                stored[row - 1][field - 1] = value;
            pending.clear();
        }
        row = r;
        col = c;
        return true;
    }
    void type(const QString &text) {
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
    }
};

// The cell Tab (forward) or Shift+Tab goes to from row, col; the id column
// is passed over when it takes no typing (an engine's own row id).
std::pair<int, int> tabTarget(int row, int col, bool back, bool idUsable) {
    const int first = idUsable ? 1 : 2;
    if (!back)
        return col >= ModelCols ? std::pair{row + 1, first} : std::pair{row, col + 1};
    return col <= first ? std::pair{row - 1, ModelCols} : std::pair{row, col - 1};
}

std::vector<Step> draw(unsigned seed, int length, bool idUsable) {
    std::mt19937 random(seed);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const QStringList words{QStringLiteral("a"), QStringLiteral("bb"), QStringLiteral("w2"),
                            QStringLiteral("zeta"), QStringLiteral("Q q")};
    const QStringList numbers{QStringLiteral("0"),  QStringLiteral("7"),  QStringLiteral("42"),
                              QStringLiteral("-3"), QStringLiteral("30"), Refused};
    std::vector<Step> steps;
    // Where the user stands (the moves of the model, refusals left aside:
    // a move the model refuses only makes a step do nothing).
    Model where;
    where.stored = QList<QStringList>(ModelRows, QStringList(ModelCols));
    steps.push_back({Act::Click, 1 + pick(ModelRows), 2 + pick(2), {}});
    where.row = steps.back().row;
    where.col = steps.back().col;
    while (int(steps.size()) < length) {
        Step s{Act(pick(9)), 0, 0, {}};
        switch (s.act) {
        case Act::Type:
        case Act::Click:
            s.row = 1 + pick(ModelRows);
            s.col = 2 + pick(2);
            if (s.act == Act::Type)
                s.text = s.col == 2 ? words[pick(int(words.size()))]
                                    : numbers[pick(int(numbers.size()))];
            where.row = s.row;
            where.col = s.col;
            break;
        case Act::Tab:
        case Act::Enter:
        case Act::BackTab: {
            const auto [r, c] = tabTarget(where.row, where.col, s.act == Act::BackTab, idUsable);
            if (r < 1 || r > ModelRows)
                continue;
            where.row = r;
            where.col = c;
            break;
        }
        case Act::Down:
            if (where.row == ModelRows)
                continue;
            ++where.row;
            break;
        case Act::Up:
            if (where.row == 1)
                continue;
            --where.row;
            break;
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

class EditModel : public ::testing::TestWithParam<enginetest::Engine> {
protected:
    void SetUp() override {
        if (!db.open())
            GTEST_SKIP() << "no " << GetParam().environment
                         << " in the environment; run under scripts/servers.sh";
        db.execute(QStringLiteral(
            "CREATE TABLE em (id INTEGER PRIMARY KEY, word VARCHAR(20), num INTEGER)"));
        u = std::make_unique<MainWindowUser>(db.connection);
        ASSERT_TRUE(u->window);
        u->setBranchOf(GetParam().name, db.database());
        // Every refusal is answered as a user would: No to the question
        // whether the value should go back, else OK.
        u->user.setFailureHandler([this](const QString &) {});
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
    void answerRefusals(int count) {
        for (int i = 0; i < count; ++i)
            u->user.act(forms::PromptKind::Message, [this](forms::Prompt &prompt) {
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
    // A key or a click as the user does it; a box answered meanwhile gives
    // the keyboard back to where it was, as a box that goes does for the
    // user (the scripted answer leaves it elsewhere).
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        const QPointer<QWidget> before = QApplication::focusWidget();
        const int saidBefore = said;
        u->press(key, modifiers);
        if ((said != saidBefore || !QApplication::focusWidget()) && before && before->isVisible() &&
            QApplication::focusWidget() != before) {
            w->activateWindow();
            (void)QTest::qWaitForWindowActive(w->window());
            before->setFocus();
            QApplication::processEvents();
        }
    }
    void click(int row, int col) {
        const QPointer<QWidget> before = QApplication::focusWidget();
        const int saidBefore = said;
        u->clickCell(w, row, col);
        if ((said != saidBefore || !QApplication::focusWidget()) && before && before->isVisible() &&
            QApplication::focusWidget() != before) {
            w->activateWindow();
            (void)QTest::qWaitForWindowActive(w->window());
            before->setFocus();
            QApplication::processEvents();
        }
    }

    // Runs one sequence; false (with the failure said) at its first
    // difference from the model.
    bool run(unsigned seed, int length) {
        db.execute(QStringLiteral("DELETE FROM em"));
        Model m;
        // No cell is entered yet: the first click enters one.
        m.col = 0;
        for (int i = 1; i <= ModelRows; ++i) {
            db.execute(QStringLiteral("INSERT INTO em VALUES (%1, 'w%1', %2)").arg(i).arg(i * 10));
            m.stored << QStringList{QString::number(i), QStringLiteral("w%1").arg(i),
                                    QString::number(i * 10)};
        }
        w = u->open(u->table(QStringLiteral("em")));
        if (!w) {
            ADD_FAILURE() << "seed " << seed << ": the window did not open";
            return false;
        }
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
        const std::vector<Step> steps = draw(seed, length, idUsable);
        QStringList done;
        bool ok = true;
        said = 0;
        for (const Step &s : steps) {
            done << describe(s);
            const int before = m.refusals;
            switch (s.act) {
            case Act::Type:
            case Act::Click:
                // A click on the cell the editor stands on only places the
                // caret: no step of this model.
                if (s.act == Act::Click && s.row == m.row && s.col == m.col)
                    break;
                if (s.row != m.row || s.col != m.col) {
                    if (!m.leave(s.row, s.col)) {
                        answerRefusals(m.refusals - before);
                        click(s.row, s.col);
                        break;
                    }
                }
                click(s.row, s.col);
                if (s.act == Act::Type && !untilInCellEditor(w))
                    ADD_FAILURE() << "seed " << seed << ": the keyboard is not in the cell";
                if (s.act == Act::Type) {
                    QWidget *focus = QApplication::focusWidget();
                    if (focus) {
                        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
                        QTest::keyClicks(focus, s.text);
                        QApplication::processEvents();
                    }
                    m.type(s.text);
                }
                break;
            case Act::Tab:
            case Act::Enter:
            case Act::BackTab: {
                const bool back = s.act == Act::BackTab;
                const auto [r, c] = tabTarget(m.row, m.col, back, idUsable);
                // A step drawn for where a refused move would have gone:
                // the new record below is no part of this model.
                if (r < 1 || r > ModelRows)
                    break;
                if (!m.leave(r, c))
                    answerRefusals(m.refusals - before);
                press(s.act == Act::Enter ? Qt::Key_Return : Qt::Key_Tab,
                      back ? Qt::ShiftModifier : Qt::NoModifier);
                break;
            }
            case Act::Down:
            case Act::Up:
                if (m.row + (s.act == Act::Down ? 1 : -1) < 1 ||
                    m.row + (s.act == Act::Down ? 1 : -1) > ModelRows)
                    break;
                if (!m.leave(m.row + (s.act == Act::Down ? 1 : -1), m.col))
                    answerRefusals(m.refusals - before);
                press(s.act == Act::Down ? Qt::Key_Down : Qt::Key_Up);
                break;
            case Act::Escape:
                m.escape();
                press(Qt::Key_Escape);
                break;
            case Act::Undo: {
                const bool something = m.typed || !m.pending.empty();
                m.escape();
                QWidget *undo = toolButtonOf(w, QStringLiteral("Undo"));
                if (undo && undo->isEnabled())
                    QTest::mouseClick(undo, Qt::LeftButton, {}, undo->rect().center());
                else if (something)
                    ok = false, ADD_FAILURE() << "seed " << seed << ": Undo is not offered after "
                                              << done.join(QStringLiteral("; ")).toStdString();
                QApplication::processEvents();
                break;
            }
            }
            testsupport::untilTablesSaved();
            // The model's record as the window shows it, and the engine's rows.
            QStringList differences;
            if (said != m.refusals)
                differences
                    << QStringLiteral("refusals said %1, expected %2").arg(said).arg(m.refusals);
            if (engineRows() != byId(m.stored))
                differences << QStringLiteral("engine rows differ");
            forms::FlexGrid *grid = gridOf(w);
            if (!grid) {
                ADD_FAILURE() << "seed " << seed << ": the window went";
                return false;
            }
            if (grid->Row() != m.row || grid->Col() != m.col)
                differences << QStringLiteral("cursor at %1,%2, expected %3,%4")
                                   .arg(grid->Row())
                                   .arg(grid->Col())
                                   .arg(m.row)
                                   .arg(m.col);
            for (int c = 2; c <= ModelCols; ++c) {
                const QString expected = c == m.col && m.typed ? *m.typed : m.shown(m.row, c);
                const QString seen = c == m.col ? editorText() : grid->TextMatrix(m.row, c);
                if (seen != expected)
                    differences << QStringLiteral("cell %1,%2 shows '%3', expected '%4'")
                                       .arg(m.row)
                                       .arg(c)
                                       .arg(seen, expected);
            }
            if (!differences.isEmpty()) {
                ok = false;
                QStringList model;
                for (const QStringList &r : byId(m.stored))
                    model << r.join(u'|');
                QStringList engine;
                for (const QStringList &r : engineRows())
                    engine << r.join(u'|');
                ADD_FAILURE() << "seed " << seed << " (" << GetParam().name << ") after "
                              << done.join(QStringLiteral("; ")).toStdString() << ":\n  "
                              << differences.join(QStringLiteral("\n  ")).toStdString()
                              << "\n  model " << model.join(u' ').toStdString() << "\n  engine "
                              << engine.join(u' ').toStdString();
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

    enginetest::EngineConnection db{GetParam()};
    std::unique_ptr<MainWindowUser> u;
    QPointer<frmTab> w;
    int said = 0;
};

TEST_P(EditModel, RandomEditingInTheGridSavesWhatTheUserLeftInTheCells) {
    const int length = 40;
    if (qEnvironmentVariableIsSet("CORVANE_EDIT_SEEDED_SEED")) {
        run(unsigned(qEnvironmentVariable("CORVANE_EDIT_SEEDED_SEED").toULong()), length);
        return;
    }
    const int runs = qEnvironmentVariableIntValue("CORVANE_EDIT_SEEDED_RUNS");
    std::vector<unsigned> seeds{1, 2, 3, 4, 5, 6};
    if (runs > 0) {
        seeds.clear();
        for (int i = 0; i < runs; ++i)
            seeds.push_back(unsigned(1000 + i));
    }
    int failed = 0;
    for (unsigned seed : seeds) {
        if (!run(seed, length))
            ++failed;
    }
    std::printf("edit model, %s: %d sequences of %d steps, %d failed\n", GetParam().name,
                int(seeds.size()), length, failed);
}

INSTANTIATE_TEST_SUITE_P(Engines, EditModel, ::testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

} // namespace
