// Values at the edges of their types in a table window: typed into the grid
// they reach the engine with every digit, read from the engine they show as
// it holds them, and a record saved with another field changed gives them
// back to the engine unchanged. The engine's own text of each value is the
// measure, read with its casts and never through the program's conversions.
#include "tests/tessary/model/tablewindow/tablewindowuser.h"

#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/vb/conversions.h"
#include "tests/platform/ado/providers/engines.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <functional>

namespace {

using namespace tablewindowtest;
using enginetest::PerEngine;

// A column type per engine; empty where the engine has no such type.
struct EdgeCase {
    const char *what;
    PerEngine<QString> type;
    QString text; // the engine's text of the value (the typed text too)
    QString shown;
    PerEngine<QString> literal = {}; // how it is inserted; else the text quoted
    bool hex = false;                // the engine's text is the bytes in hexadecimal
};

class EdgeValues : public ::testing::TestWithParam<enginetest::Engine> {
protected:
    void SetUp() override {
        if (!db.open())
            GTEST_SKIP() << "no " << GetParam().environment
                         << " in the environment; run under scripts/servers.sh";
    }
    const QString &per(const PerEngine<QString> &values) const { return values.of(GetParam()); }
    bool is(const char *name) const {
        return QLatin1String(GetParam().name) == QLatin1String(name);
    }

    // The value of column v as the engine writes it.
    QString engineText(const QString &table, bool hex = false) {
        const QString cast =
            hex ? per({QStringLiteral("hex(v)"), QStringLiteral("encode(v, 'hex')"),
                       QStringLiteral("HEX(v)")})
                : per({QStringLiteral("CAST(v AS TEXT)"), QStringLiteral("v::text"),
                       QStringLiteral("CAST(v AS CHAR)")});
        const vb::Variant v =
            db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE id = 1").arg(cast, table));
        return v.isNull() ? QStringLiteral("NULL") : vb::CStr(v);
    }
    // A table e<i> (id, v, note) of each case the engine has; a value given
    // is inserted as the engine reads its text.
    QStringList makeTables(const std::vector<EdgeCase> &cases, bool withValues) {
        QStringList names;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const QString type = per(cases[i].type);
            names << (type.isEmpty() ? QString() : QStringLiteral("e%1").arg(i));
            if (type.isEmpty())
                continue;
            db.execute(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, v %2, note "
                                      "VARCHAR(20))")
                           .arg(names.back(), type));
            const QString literal = !withValues ? QStringLiteral("NULL")
                                    : !per(cases[i].literal).isEmpty()
                                        ? per(cases[i].literal)
                                        : QStringLiteral("'%1'").arg(cases[i].text);
            db.execute(
                QStringLiteral("INSERT INTO %1 (id, v) VALUES (1, %2)").arg(names.back(), literal));
        }
        u = std::make_unique<MainWindowUser>(db.connection);
        u->user.setFailureHandler([](const QString &why) {
            QString texts;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    for (QWidget *e : w->findChildren<QWidget *>()) {
                        if (auto *t = qobject_cast<QTextEdit *>(e))
                            texts += t->toPlainText() + u'|';
                        if (auto *t = qobject_cast<QPlainTextEdit *>(e))
                            texts += t->toPlainText() + u'|';
                        if (auto *t = qobject_cast<QLabel *>(e))
                            texts += t->text() + u'|';
                    }
            ADD_FAILURE() << why.toStdString() << texts.toStdString();
        });
        u->setBranchOf(GetParam().name, db.database());
        return names;
    }
    // Types text into a cell of the first record and leaves the record,
    // which saves it.
    void typeAndSave(frmTab *w, int col, const QString &text) {
        u->clickCell(w, 1, col);
        QTest::keyClicks(QApplication::focusWidget(), text);
        u->press(Qt::Key_Down);
        MainWindowUser::settle(w);
    }
    // Makes the tables of the cases and opens each in a table window, where
    // check runs; the window closes after it.
    void
    inEachWindow(const std::vector<EdgeCase> &cases, bool withValues,
                 const std::function<void(const EdgeCase &, const QString &, frmTab *)> &check) {
        const QStringList tables = makeTables(cases, withValues);
        ASSERT_TRUE(u->window);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (tables[i].isEmpty())
                continue;
            SCOPED_TRACE(cases[i].what);
            frmTab *w = u->open(u->table(tables[i]));
            ASSERT_TRUE(w);
            check(cases[i], tables[i], w);
            close(w);
        }
    }
    void showsAndKeeps(const std::vector<EdgeCase> &cases) {
        inEachWindow(cases, true, [&](const EdgeCase &c, const QString &table, frmTab *w) {
            const QString before = engineText(table, c.hex);
            ASSERT_EQ(before, c.text);
            ASSERT_EQ(u->user.remaining(), 0u);
            ASSERT_EQ(shownBy(w).rows.size(), 1);
            EXPECT_EQ(shownBy(w).rows[0][1], c.shown);
            typeAndSave(w, 3, QStringLiteral("noted"));
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT note FROM %1 WHERE id = 1").arg(table)),
                      vb::Variant(QStringLiteral("noted")));
            EXPECT_EQ(engineText(table, c.hex), before);
        });
    }
    // The same in the form view: the value's box, Tab to the next one,
    // then Page Down, which leaves the record and saves it; Page Up comes
    // back to it.
    void typeInFormAndSave(frmTab *w, const QString &text) {
        QWidget *formButton = toolButtonOf(w, QStringLiteral("Form"));
        ASSERT_TRUE(formButton && formButton->isVisible());
        QTest::mouseClick(formButton, Qt::LeftButton, {}, formButton->rect().center());
        QApplication::processEvents();
        QLineEdit *box = formBox(w, 1);
        ASSERT_TRUE(box);
        QTest::mouseClick(box, Qt::LeftButton);
        box->selectAll();
        QTest::keyClicks(box, text);
        // Tab hands the text over (a date box takes Page Down itself).
        u->press(Qt::Key_Tab);
        u->press(Qt::Key_PageDown);
        MainWindowUser::settle(w);
        u->press(Qt::Key_PageUp);
        MainWindowUser::settle(w);
    }
    // The visible boxes of the form view, top to bottom: id, v, note.
    static QLineEdit *formBox(frmTab *w, int index) {
        const QList<QLineEdit *> boxes = formBoxes(w);
        return index < boxes.size() ? boxes[index] : nullptr;
    }
    // Each value typed into an empty record, in the grid or in the form
    // view, reaches the engine as typed and shows as given after the save.
    enum class View { Grid, Form };
    void typedAndStored(const std::vector<EdgeCase> &cases, View view = View::Grid) {
        inEachWindow(cases, false, [&](const EdgeCase &c, const QString &table, frmTab *w) {
            if (view == View::Grid)
                typeAndSave(w, 2, c.text);
            else
                typeInFormAndSave(w, c.text);
            ASSERT_EQ(u->user.remaining(), 0u);
            EXPECT_EQ(engineText(table), c.text);
            if (view == View::Grid) {
                ASSERT_GE(shownBy(w).rows.size(), 1);
                EXPECT_EQ(shownBy(w).rows[0][1], c.shown);
            } else {
                QLineEdit *box = formBox(w, 1);
                ASSERT_TRUE(box);
                EXPECT_EQ(box->text(), c.shown);
            }
        });
    }
    static void close(frmTab *w) {
        vb::resumeNext(
            [&] { com::callByName(w->dvw1(), u"Dirty", com::InvokePropertyPut, {false}); });
        vb::Err().Clear();
        w->Unload();
    }

    enginetest::EngineConnection db{GetParam()};
    std::unique_ptr<MainWindowUser> u;
};

const std::vector<EdgeCase> &integerCases() {
    static const std::vector<EdgeCase> cases{
        {"past a Long", {"INTEGER", "bigint", "bigint"}, "2147483648", "2147483648"},
        {"past a double's digits",
         {"INTEGER", "bigint", "bigint"},
         "9007199254740993",
         "9007199254740993"},
        {"the largest 64-bit",
         {"INTEGER", "bigint", "bigint"},
         "9223372036854775807",
         "9223372036854775807"},
        {"one below it",
         {"INTEGER", "bigint", "bigint"},
         "9223372036854775806",
         "9223372036854775806"},
        {"the smallest 64-bit",
         {"INTEGER", "bigint", "bigint"},
         "-9223372036854775808",
         "-9223372036854775808"},
        {"the largest unsigned 64-bit",
         {"", "", "bigint unsigned"},
         "18446744073709551615",
         "18446744073709551615"},
        {"an unsigned past a signed one",
         {"", "", "bigint unsigned"},
         "9223372036854775808",
         "9223372036854775808"},
    };
    return cases;
}

const std::vector<EdgeCase> &numericCases() {
    static const std::vector<EdgeCase> cases{
        {"numeric(38,10) past a double's digits",
         {"", "numeric(38,10)", "decimal(38,10)"},
         "12345678901234567890.1234567890",
         "12345678901234567890.1234567890"},
        {"numeric(38,10) with all its digits",
         {"", "numeric(38,10)", "decimal(38,10)"},
         "1234567890123456789012345678.0123456789",
         "1234567890123456789012345678.0123456789"},
        {"numeric(38,10) negative",
         {"", "numeric(38,10)", "decimal(38,10)"},
         "-98765432109876543210.0123456789",
         "-98765432109876543210.0123456789"},
    };
    return cases;
}

// Each value read from the engine shows as it holds it, and stays as it was
// when another field of its record is saved.
// Each value read from the engine shows with every digit, and stays as it
// was when another field of its record is saved.
TEST_P(EdgeValues, IntegersShowEveryDigitAndStayWhenTheRecordIsSaved) {
    showsAndKeeps(integerCases());
}

TEST_P(EdgeValues, ExactNumbersShowEveryDigitAndStayWhenTheRecordIsSaved) {
    std::vector<EdgeCase> cases = numericCases();
    // More digits than a decimal holds: the engine's text, shown to the
    // column's decimals on all its digits.
    cases.push_back({"decimal(65,30)",
                     {"", "", "decimal(65,30)"},
                     "12345678901234567890123456789012345.123456789012345678901234567890",
                     "12345678901234567890123456789012345.123456789012345678901234567890"});
    showsAndKeeps(cases);
}

// A REAL in a DECIMAL(10,2) column of SQLite shows every digit it holds,
// never rounded to the column's decimals (a value that shows 1.00 would be
// taken for one), and at least the column's decimals.
TEST_P(EdgeValues, ARealInADecimalColumnShowsEveryDigit) {
    showsAndKeeps({
        {"1.00499", {"DECIMAL(10,2)", "", ""}, "1.00499", "1.00499"},
        {"1.005", {"DECIMAL(10,2)", "", ""}, "1.005", "1.005"},
        {"-2.994999", {"DECIMAL(10,2)", "", ""}, "-2.994999", "-2.994999"},
        {"1.5", {"DECIMAL(10,2)", "", ""}, "1.5", "1.50"},
    });
}

const std::vector<EdgeCase> &dateCases() {
    static const std::vector<EdgeCase> cases{
        {"the first day", {"DATE", "date", ""}, "0001-01-01", "0001-01-01"},
        {"the first day with its time",
         {"DATETIME", "", ""},
         "0001-01-01 00:00:00",
         "0001-01-01 00:00:00"},
        {"the last microsecond",
         {"", "timestamp(6)", "datetime(6)"},
         "9999-12-31 23:59:59.999999",
         "12/31/9999 11:59:59.999999 PM"},
        {"the last millisecond",
         {"DATETIME", "timestamp(3)", "datetime(3)"},
         "9999-12-31 23:59:59.999",
         "12/31/9999 11:59:59.999 PM"},
        {"milliseconds",
         {"DATETIME", "timestamp(3)", "datetime(3)"},
         "2024-03-15 14:05:00.123",
         "3/15/2024 2:05:00.123 PM"},
        {"half a second after midnight",
         {"", "timestamp(3)", ""},
         "2024-12-31 00:00:00.5",
         "12/31/2024 12:00:00.500 AM"},
        {"half a second after midnight of MariaDB",
         {"", "", "datetime(3)"},
         "2024-12-31 00:00:00.500",
         "12/31/2024 12:00:00.500 AM"},
        {"half a second written with one digit",
         {"DATETIME", "", ""},
         "2024-12-31 00:00:00.5",
         "12/31/2024 12:00:00.5 AM"},
        {"half a second in a time of PostgreSQL",
         {"", "time(6)", ""},
         "00:00:00.5",
         "12:00:00.5 AM"},
        {"half a second in a time of MariaDB",
         {"", "", "time(6)"},
         "00:00:00.500000",
         "12:00:00.500000 AM"},
        {"a negative time", {"", "", "time"}, "-01:00:00", "-01:00:00"},
        {"the smallest time", {"", "", "time"}, "-838:59:59", "-838:59:59"},
        {"the largest time", {"", "", "time"}, "838:59:59", "838:59:59"},
        {"a time of day", {"", "time", "time"}, "13:14:15", "1:14:15 PM"},
    };
    return cases;
}

// Dates out of the years a date holds, fractions of a second, and times
// that are negative or longer than a day show as the engine holds them, a
// date with its milliseconds: never rounded into the next second, day or
// year, nor cut to the second. A table with any of them opens.
TEST_P(EdgeValues, DatesAndTimesShowAsTheEngineHoldsThem) {
    showsAndKeeps(dateCases());
}

// Binary values show their length and the start of their bytes.
TEST_P(EdgeValues, BinaryValuesShowTheirLengthAndStart) {
    const PerEngine<QString> type{"BLOB", "bytea", "varbinary(600)"};
    const auto bytes = [](const char *hex) {
        return PerEngine<QString>{QStringLiteral("X'%1'").arg(QLatin1String(hex)),
                                  QStringLiteral("decode('%1', 'hex')").arg(QLatin1String(hex)),
                                  QStringLiteral("X'%1'").arg(QLatin1String(hex))};
    };
    showsAndKeeps({
        {"two bytes", type, "0102", "(2 bytes: 01 02)", bytes("0102"), true},
        {"a zero byte", type, "00", "(1 byte: 00)", bytes("00"), true},
        {"no bytes", type, "", "(0 bytes)", bytes(""), true},
        {"ten bytes", type, "00010203040506070809",
         QStringLiteral("(10 bytes: 00 01 02 03 04 05 06 07\u2026)"), bytes("00010203040506070809"),
         true},
    });
}

// Each value typed into the grid reaches the engine with every digit, and
// shows so after the save.
TEST_P(EdgeValues, TypedIntegersKeepEveryDigit) {
    typedAndStored(integerCases());
}

TEST_P(EdgeValues, TypedExactNumbersKeepEveryDigit) {
    std::vector<EdgeCase> cases = numericCases();
    // More digits than a decimal value holds.
    cases.push_back({"decimal(65,30)",
                     {"", "", "decimal(65,30)"},
                     "12345678901234567890123456789012345.123456789012345678901234567890",
                     "12345678901234567890123456789012345.123456789012345678901234567890"});
    typedAndStored(cases);
}

TEST_P(EdgeValues, IntegersTypedInTheFormKeepEveryDigit) {
    typedAndStored(integerCases(), View::Form);
}

TEST_P(EdgeValues, ExactNumbersTypedInTheFormKeepEveryDigit) {
    typedAndStored(numericCases(), View::Form);
}

const std::vector<EdgeCase> &timeCases() {
    static const std::vector<EdgeCase> cases{
        {"a negative time", {"", "", "time"}, "-01:00:00", "-01:00:00"},
        {"the smallest time", {"", "", "time"}, "-838:59:59", "-838:59:59"},
        {"longer than a day", {"", "", "time"}, "100:00:01", "100:00:01"},
        {"the last microsecond of a day",
         {"", "time(6)", "time(6)"},
         "23:59:59.999999",
         "11:59:59.999999 PM"},
        {"the last microsecond",
         {"", "timestamp(6)", "datetime(6)"},
         "9999-12-31 23:59:59.999999",
         "12/31/9999 11:59:59.999999 PM"},
        {"the first day", {"", "date", "date"}, "0001-01-01", "0001-01-01"},
    };
    return cases;
}

// Milliseconds and the first day in a SQLite DATETIME typed as the engine
// writes them: stored as typed, shown as the grid shows them.
const std::vector<EdgeCase> &moreTimeCases() {
    static const std::vector<EdgeCase> cases{
        {"milliseconds",
         {"DATETIME", "timestamp(3)", "datetime(3)"},
         "2024-03-15 14:05:00.123",
         "3/15/2024 2:05:00.123 PM"},
        {"the first day in a SQLite DATETIME", {"DATETIME", "", ""}, "0001-01-01", "0001-01-01"},
    };
    return cases;
}

// Times outside a day, negative times, fractions of a second and the first
// day typed as the engine writes them reach it as typed.
TEST_P(EdgeValues, TypedTimesAndDatesReachTheEngineAsTyped) {
    typedAndStored(timeCases());
}

TEST_P(EdgeValues, TimesAndDatesTypedInTheFormReachTheEngineAsTyped) {
    typedAndStored(timeCases(), View::Form);
}

TEST_P(EdgeValues, MillisecondsAndTheFirstDayTypedAreStoredAndShownAsTyped) {
    typedAndStored(moreTimeCases());
}

TEST_P(EdgeValues, MillisecondsAndTheFirstDayTypedInTheFormAreStoredAndShownAsTyped) {
    typedAndStored(moreTimeCases(), View::Form);
}

// A whole number typed past 64 bits fits no integer column: it is refused
// with the numbers the field holds, the typed text stays for the user to
// mend, and nothing reaches the engine. SQLite would keep it as a REAL.
TEST_P(EdgeValues, ANumberTypedPast64BitsIsRefusedWithTheRangeOfTheField) {
    const QString signedRange = QStringLiteral("-9223372036854775808 to 9223372036854775807");
    const std::vector<EdgeCase> cases{
        {"INTEGER", {"INTEGER", "", ""}, "9223372036854775808", signedRange},
        {"BIGINT", {"BIGINT", "bigint", "bigint"}, "9223372036854775808", signedRange},
        {"below the smallest", {"INTEGER", "", ""}, "-9223372036854775809", signedRange},
        {"unsigned",
         {"", "", "bigint unsigned"},
         "18446744073709551616",
         "0 to 18446744073709551615"},
    };
    inEachWindow(cases, false, [&](const EdgeCase &c, const QString &table, frmTab *w) {
        testsupport::MessageBoxSeen refused;
        u->user.answerMessage(forms::vbOK, testsupport::readMessageBox(refused));
        u->clickCell(w, 1, 2);
        QTest::keyClicks(QApplication::focusWidget(), c.text);
        u->press(Qt::Key_Down);
        MainWindowUser::settle(w);
        EXPECT_EQ(u->user.remaining(), 0u) << "no refusal was said";
        u->clickCell(w, 1, 2);
        auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_TRUE(edit) << "the cell's editor lost the focus";
        EXPECT_EQ(edit->text(), c.text) << "the typed text is gone";
        EXPECT_EQ(refused.text, QStringLiteral("v: %1 is outside the numbers this field holds, "
                                               "%2.")
                                    .arg(c.text, c.shown));
        EXPECT_EQ(vb::CLng(db.scalar(
                      QStringLiteral("SELECT COUNT(*) FROM %1 WHERE v IS NOT NULL").arg(table))),
                  0);
    });
}

// A REAL that another program left in a SQLite INTEGER column, past what
// 64 bits hold, shows as the engine holds it and stays when its record is
// saved.
TEST_P(EdgeValues, ARealInAnIntegerColumnShowsAsHeld) {
    showsAndKeeps({{"a REAL past 64 bits in an INTEGER column",
                    {"INTEGER", "", ""},
                    "9.22337203685478e+18",
                    "9.22337203685478E+18",
                    {"9223372036854775808.0", "", ""}}});
}

// Values at the edges in the form view: each box shows what the grid
// shows, whole.
TEST_P(EdgeValues, TheFormViewShowsWhatTheGridShows) {
    std::vector<EdgeCase> cases{
        {"the smallest 64-bit",
         {"INTEGER", "bigint", "bigint"},
         "-9223372036854775808",
         "-9223372036854775808"},
        {"a REAL past 64 bits in an INTEGER column",
         {"INTEGER", "", ""},
         "9.22337203685478e+18",
         "9.22337203685478E+18",
         {"9223372036854775808.0", "", ""}},
        {"bytes",
         {"BLOB", "bytea", "varbinary(600)"},
         "0102",
         "(2 bytes: 01 02)",
         {"X'0102'", "decode('0102', 'hex')", "X'0102'"},
         true},
    };
    cases.insert(cases.end(), dateCases().begin(), dateCases().end());
    inEachWindow(cases, true, [&](const EdgeCase &c, const QString &, frmTab *w) {
        ASSERT_EQ(u->user.remaining(), 0u);
        ASSERT_EQ(shownBy(w).rows.size(), 1);
        EXPECT_EQ(shownBy(w).rows[0][1], c.shown) << "in the grid";
        EXPECT_EQ(gridOf(w)->ShownText(1, 2), c.shown) << "the grid cuts the value";
        QWidget *formButton = toolButtonOf(w, QStringLiteral("Form"));
        ASSERT_TRUE(formButton && formButton->isVisible());
        QTest::mouseClick(formButton, Qt::LeftButton, {}, formButton->rect().center());
        QApplication::processEvents();
        QLineEdit *box = formBox(w, 1);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), c.shown) << "in the form view";
        if (QLatin1String(c.what) == QLatin1String("milliseconds")) {
            EXPECT_TRUE(w->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/edge-form-%1.png")
                                           .arg(QLatin1String(GetParam().name))));
        }
        const QFontMetrics metrics(box->font());
        EXPECT_LE(metrics.horizontalAdvance(box->text()),
                  box->contentsRect().marginsRemoved(box->textMargins()).width())
            << "the box cuts the value";
    });
}

INSTANTIATE_TEST_SUITE_P(Engines, EdgeValues, ::testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

} // namespace
