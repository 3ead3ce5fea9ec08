/*
 * Checks error reporting from a failed statement to the answer the caller gets. Real SQLite
 * statements fail through the data layer, the report turns the pending run-time error and the
 * connection's provider errors into pages of one dialog, and a scripted answerer presses its
 * buttons. Before the dialog, a host's handler of the broker's Error event may rewrite the report
 * or take it over. Errors live in two places, vb::Err() and the connection's Errors, and a
 * finished report empties both. With three buttons the answers are 3 for leave, 4 for retry and 5
 * for go on.
 */
#include "interfaces/rokdll2/rokdll2.h"
#include "platform/ado/connection.h"
#include "platform/com/classfactory.h"
#include "platform/forms/screen.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/sys/language.h"
#include "rok2/foundation/baslocale.h"
#include "rok2/foundation/baszebgrid.h"
#include "rok2/foundation/frmerror.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace rok2;
using forms::PromptKind;

namespace {

// A report of a step of no known table, titled with what the user did.
basZebGrid::ReportSubject about(const QString &action) {
    basZebGrid::ReportSubject subject;
    subject.action = action;
    return subject;
}

// A real SQLite database with one table, and a host that holds the broker of
// each connection as a program would.
class ErrorReporter : public ::testing::Test {
protected:
    // The temporary directory is checked first because the registry path below lies in it.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // No registration of this machine's user gets in the way: the broker
        // library is found beside the program.
        qputenv("CORVANE_CLASS_REGISTRY", QFile::encodeName(dir.filePath("classes.ini")));
        com::setServerSearchPath({QFileInfo(QStringLiteral(ROKDLL2_PATH)).absolutePath()});
        // The tests compare English texts such as "Type mismatch", so the language is pinned.
        // Reinitialize has to follow the override, or the locale data would still be that of the
        // earlier language.
        sys::setUserDefaultLanguageOverride(sys::LanguageEnglishUS);
        basLocale::Reinitialize();
        // An error left pending by an earlier test would otherwise show up as an extra page or a
        // report where none is expected.
        vb::Err().Clear();
    }
    // The handlers capture locals of the test body by reference, and those are gone by now.
    // Disconnecting them here keeps a later Error event from calling into dead variables. The
    // language override is lifted before the locale is read again, for the same reason of order as
    // in SetUp.
    void TearDown() override {
        for (auto &[broker, id] : handlers)
            broker->Error.disconnect(id);
        vb::Err().Clear();
        sys::setUserDefaultLanguageOverride(std::nullopt);
        basLocale::Reinitialize();
    }

    // A database file made with the engine itself, opened through the data layer.
    ado::ConnectionPtr openDatabase() {
        // The counter gives each call its own file, data1.db, data2.db and so on, so a test may
        // open several databases or one per case in a loop.
        const QString path = dir.filePath(QStringLiteral("data%1.db").arg(++databases));
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        // The row (1, 'one') with its unique name offers two ways to fail later: inserting id 1
        // again, or inserting another id with the name 'one'.
        EXPECT_EQ(sqlite3_exec(db,
                               "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT UNIQUE);"
                               "INSERT INTO t VALUES (1, 'one');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // The engine's own handle is closed before the data layer opens the file, so no second
        // connection stays on it.
        sqlite3_close(db);
        auto conn = std::make_shared<ado::Connection>();
        conn->Open(QStringLiteral("Provider=SQLite;Data Source=") + path);
        return conn;
    }

    // Runs a statement with errors ignored, as a procedure that checks
    // afterwards does: the failure is the pending error and the provider's
    // record stays in the connection's Errors.
    static std::vector<ado::ErrorRecord> failStatement(const ado::ConnectionPtr &conn,
                                                       const QString &sql) {
        std::vector<ado::ErrorRecord> records;
        vb::resumeNext([&] {
            try {
                // The exception is caught only to copy its records and is thrown on, because
                // resumeNext must see it to make it the pending error.
                conn->Execute(sql);
            } catch (const ado::ProviderError &e) {
                records = e.records();
                throw;
            }
        });
        // A statement that succeeds leaves the list empty and fails the test here, rather than in
        // a later check that would be harder to read.
        EXPECT_FALSE(records.empty()) << "the statement did not fail: " << sql.toStdString();
        return records;
    }

    // Two failed statements whose records the connection holds together, as
    // a driver that gives two diagnostics for one failure leaves them; no
    // run-time error is pending.
    static void twoProviderErrors(const ado::ConnectionPtr &conn) {
        // The records of both failures are joined by hand and given back to the connection. The
        // second failure has already left its own record there, so the count of 2 below, and not
        // 3, shows that recordErrors replaces what was held. Err is cleared last, since each
        // failed statement makes an error pending.
        std::vector<ado::ErrorRecord> all = failStatement(conn, QStringLiteral("SELEC 1"));
        const std::vector<ado::ErrorRecord> second =
            failStatement(conn, QStringLiteral("INSERT INTO t VALUES (2, 'one')"));
        all.insert(all.end(), second.begin(), second.end());
        conn->recordErrors(all);
        vb::Err().Clear();
        ASSERT_EQ(conn->Errors()->Count(), 2);
    }

    // The host's handler of the broker's Error event for this connection.
    void onError(const ado::ConnectionPtr &conn,
                 std::function<void(CorvaneVmDll2::IRokCon &, bool &)> handler) {
        auto host = com::query<CorvaneVmDll2::IRokAppUtl>(
            com::CreateObject(QString::fromLatin1(CorvaneVmDll2::ProgIdRokAppUtl)));
        ASSERT_TRUE(host);
        // The broker is asked for with the connection itself, so the handler hears reports about
        // this connection.
        CorvaneVmDll2::RokConPtr broker = host->GetRokCon(conn);
        ASSERT_TRUE(broker);
        // The handler is stored inside the broker's own event, so it captures a plain pointer; a
        // shared pointer there would make the broker keep itself alive. The handlers list owns the
        // broker meanwhile.
        CorvaneVmDll2::IRokCon *raw = broker.get();
        handlers.emplace_back(broker, broker->Error.connect([raw, handler](bool &fDisplay) {
            handler(*raw, fDisplay);
        }));
    }

    // Gives null when the prompt's dialog is of another type, which is why most callers assert the
    // result before using it.
    static frmError *dialogOf(const forms::Prompt &prompt) {
        return qobject_cast<frmError *>(prompt.dialog);
    }

    // Holds the databases and the class registry file of one test, and is deleted with its
    // contents when the fixture goes.
    QTemporaryDir dir;
    int databases = 0;
    // Each broker is kept with the id of its connected handler: the shared pointer keeps it alive
    // through the test, and the id is what TearDown needs to disconnect.
    std::vector<std::pair<CorvaneVmDll2::RokConPtr, int>> handlers;
};

} // namespace

// The broker library, once created, stays for the life of the process: this
// test needs a process where nothing has created it yet. Suites named
// "...DeathTest" run before every other suite of the executable.
using ErrorReporterDeathTest = ErrorReporter;

// With the broker library out of reach the report raises 429 instead of answering. It must fail
// before it clears anything, so that the caller still has both the pending error and the
// provider's record.
TEST_F(ErrorReporterDeathTest, MissingBrokerLibraryFailsTheReportAndClearsNothing) {
    ado::ConnectionPtr conn = openDatabase();
    failStatement(conn, QStringLiteral("SELECT nothing FROM nowhere"));
    const std::int32_t pending = vb::Err().Number();
    ASSERT_NE(pending, 0);

    QDir(dir.path()).mkdir(QStringLiteral("empty"));
    const QStringList searchPath = com::serverSearchPath();
    // An existing but empty directory takes the place of the search path, so the library cannot be
    // found. The path is put back before the checks, because later tests need the broker.
    com::setServerSearchPath({dir.filePath(QStringLiteral("empty"))});
    forms::ScriptedAnswerer answers; // no dialog may be asked
    int raised = 0;
    try {
        basZebGrid::ShowError(conn, basZebGrid::ButtonsAbortRetryIgnore, {});
    } catch (const vb::VbError &e) {
        raised = e.number();
    }
    com::setServerSearchPath(searchPath);
    EXPECT_EQ(raised, 429);
    EXPECT_TRUE(answers.asked().empty());
    EXPECT_EQ(vb::Err().Number(), pending);
    EXPECT_EQ(conn->Errors()->Count(), 1);
}

// With no pending error and no provider records the answer is 5, go on, with or without a
// connection. Neither the host's event nor a dialog may come into it.
TEST_F(ErrorReporter, NothingPendingAnswersGoOn) {
    ado::ConnectionPtr conn = openDatabase();
    bool offered = false;
    onError(conn, [&](CorvaneVmDll2::IRokCon &, bool &) { offered = true; });
    forms::ScriptedAnswerer answers;
    EXPECT_EQ(basZebGrid::ShowError(nullptr, 2, {}), 5);
    EXPECT_EQ(basZebGrid::ShowError(conn, 2, {}), 5);
    EXPECT_EQ(basZebGrid::ReportError(QStringLiteral("Init")), 5);
    EXPECT_FALSE(offered) << "nothing to offer";
    EXPECT_TRUE(answers.asked().empty());
}

TEST_F(ErrorReporter, ProcedureReportWithoutConnection) {
    struct Case {
        vb::Variant title;
        QString caption;
        int clicked;
        std::int32_t answer;
    };
    const Case cases[] = {
        // The title names what the user did; with none and no window active
        // the box says it is an error, never the library's product name.
        {QStringLiteral("Open list"), QStringLiteral("Open list"), 1, 3},
        {QStringLiteral("Open list"), QStringLiteral("Open list"), 2, 4},
        {QStringLiteral("Open list"), QStringLiteral("Open list"), 3, 5},
        {vb::Variant(std::int32_t(42)), QStringLiteral("42"), 3, 5},
        {vb::Variant(), QStringLiteral("Error"), 1, 3},
        {vb::Variant(vb::NullTag{}), QStringLiteral("Error"), 1, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        // The error is raised inside resumeNext, so it stays pending for the report. Each case
        // needs a new one, because the report clears it.
        vb::resumeNext([] { vb::raiseError(13); });
        forms::ScriptedAnswerer answers;
        answers.act(PromptKind::Form, [&](forms::Prompt &prompt) {
            frmError *d = dialogOf(prompt);
            ASSERT_TRUE(d);
            EXPECT_EQ(prompt.title, c.caption);
            // One page, for the run-time error alone: without a connection there are no provider
            // records to add.
            EXPECT_EQ(d->pageCount(), 1);
            EXPECT_FALSE(d->cmdCmd(3)->isHidden()) << "three buttons";
            EXPECT_EQ(d->txtDescription()->toPlainText(), QStringLiteral("Type mismatch"));
            d->cmdCmd(c.clicked)->click();
        });
        EXPECT_EQ(basZebGrid::ReportError(c.title), c.answer);
        EXPECT_EQ(vb::Err().Number(), 0);
        EXPECT_EQ(answers.asked().size(), 1u);
    }
}

// Two provider records and no run-time error make two pages, in the order of the records: the
// syntax error first, then the broken UNIQUE rule. The host is offered the report once, not once
// per page.
TEST_F(ErrorReporter, TwoProviderErrorsTwoPagesOkOnly) {
    ado::ConnectionPtr conn = openDatabase();
    twoProviderErrors(conn);
    std::vector<std::int32_t> offeredNumbers;
    onError(conn, [&](CorvaneVmDll2::IRokCon &broker, bool &fDisplay) {
        // Reads 0, because no run-time error is pending; the provider's errors do not stand in for
        // it here.
        offeredNumbers.push_back(broker.ErrNumber());
        EXPECT_TRUE(fDisplay);
    });
    forms::Screen().setMousePointer(forms::vbHourglass); // the failed step was busy
    forms::ScriptedAnswerer answers;
    answers.act(PromptKind::Form, [&](forms::Prompt &prompt) {
        frmError *d = dialogOf(prompt);
        ASSERT_TRUE(d);
        // The busy pointer set before the report must be gone while the dialog waits, or the user
        // would face an hourglass over a box that needs a click.
        EXPECT_EQ(forms::Screen().MousePointer(), forms::vbDefault);
        EXPECT_FALSE(QApplication::overrideCursor());
        EXPECT_EQ(prompt.title, QStringLiteral("Error"));
        ASSERT_EQ(d->pageCount(), 2);
        EXPECT_TRUE(d->txtDescription()->toPlainText().contains(QStringLiteral("syntax error")));
        EXPECT_EQ(d->txtSource()->text(), QStringLiteral("SQLite"));
        EXPECT_FALSE(d->cmdPrev()->isEnabled());
        EXPECT_TRUE(d->cmdNext()->isEnabled());
        d->cmdNext()->click();
        EXPECT_TRUE(d->txtDescription()->toPlainText().contains(QStringLiteral("UNIQUE")));
        EXPECT_EQ(d->lblNative()->text(), QStringLiteral("Native"));
        EXPECT_EQ(d->cmdCmd(1)->text(), QStringLiteral("OK"));
        EXPECT_TRUE(d->cmdCmd(2)->isHidden());
        EXPECT_TRUE(d->cmdCmd(3)->isHidden());
        d->cmdCmd(1)->click();
    });
    // With the single OK button the answer is 3, the same as the first of three buttons.
    EXPECT_EQ(basZebGrid::ShowError(conn, basZebGrid::ButtonsOK, {}), 3);
    EXPECT_EQ(offeredNumbers, std::vector<std::int32_t>{0});
    EXPECT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(conn->Errors()->Count(), 0);
    EXPECT_EQ(vb::Err().Number(), 0);
}

// The host's handler runs before the dialog is built, so what it sets decides the pages. A failed
// statement gives two pages, run-time and provider; clearing the connection's Errors first leaves
// one. Setting the error number to 0 removes the run-time page, and when no page remains no dialog
// is shown and the answer is 5, as when the host sets fDisplay to false.
TEST_F(ErrorReporter, HostHandlerRewritesOrTakesTheReport) {
    struct Case {
        const char *name;
        bool runtimeError;  // a failed statement left its error pending
        bool keepAdoErrors; // else the connection's Errors is cleared first
        std::function<void(CorvaneVmDll2::IRokCon &, bool &)> host;
        bool dialogShown;
        // Empty means the text is not checked in this case.
        QString firstPageDescription;
        int pages;
        std::int32_t answer;
    };
    const Case cases[] = {
        {"takes it",
         true,
         true,
         [](CorvaneVmDll2::IRokCon &, bool &fDisplay) { fDisplay = false; },
         false,
         {},
         0,
         5},
        {"rewrites the description", true, false,
         [](CorvaneVmDll2::IRokCon &b, bool &) {
             b.setErrDescription(QStringLiteral("The customer list is not available."));
         },
         true, QStringLiteral("The customer list is not available."), 1, 4},
        {"rewrites number and help",
         true,
         false,
         [](CorvaneVmDll2::IRokCon &b, bool &) {
             b.setErrNumber(vb::Err().Number() + 1);
             b.setErrHelpFile(QStringLiteral("host.chm"));
             b.setErrHelpContext(12);
         },
         true,
         {},
         1,
         4},
        {"removes the run-time page, provider page stays",
         true,
         true,
         [](CorvaneVmDll2::IRokCon &b, bool &) { b.setErrNumber(0); },
         true,
         {},
         1,
         4},
        {"removes the only page",
         true,
         false,
         [](CorvaneVmDll2::IRokCon &b, bool &) { b.setErrNumber(0); },
         false,
         {},
         0,
         5},
        {"leaves it", true, true, [](CorvaneVmDll2::IRokCon &, bool &) {}, true, {}, 2, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ado::ConnectionPtr conn = openDatabase();
        onError(conn, c.host);
        failStatement(conn, QStringLiteral("SELECT nothing FROM nowhere"));
        // A copy taken before the report, which clears Err; the rewritten number is compared with
        // it inside the dialog.
        const vb::ErrInfo failed = vb::Err().info();
        // The failed statement left both kinds of error, so this step is what brings a case down
        // to the run-time error alone.
        if (!c.keepAdoErrors)
            conn->Errors()->Clear();
        if (!c.runtimeError)
            vb::Err().Clear();

        forms::ScriptedAnswerer answers;
        if (c.dialogShown) {
            answers.act(PromptKind::Form, [&](forms::Prompt &prompt) {
                frmError *d = dialogOf(prompt);
                ASSERT_TRUE(d);
                EXPECT_EQ(d->pageCount(), c.pages);
                if (!c.firstPageDescription.isEmpty()) {
                    EXPECT_EQ(d->txtDescription()->toPlainText(), c.firstPageDescription);
                }
                // The extra checks are chosen by the case's name. If a case is renamed in the
                // table and not here, its checks are skipped without a failure.
                if (QString(c.name) == QLatin1String("rewrites number and help")) {
                    EXPECT_EQ(d->page(1).Number, failed.number + 1);
                    EXPECT_EQ(d->page(1).HelpFile, QStringLiteral("host.chm"));
                    EXPECT_EQ(d->page(1).HelpContext, 12);
                    EXPECT_TRUE(d->cmdHelp()->isEnabled());
                }
                if (QString(c.name).startsWith(QLatin1String("removes the run-time"))) {
                    EXPECT_EQ(d->page(1).SQL, d->txtSql()->text());
                    // Pages count from 1. The page now in front must be the provider's, which
                    // shows by its SQL not being the marker that run-time pages carry.
                    EXPECT_NE(d->page(1).SQL, frmError::RuntimeErrorMarker);
                }
                d->cmdCmd(2)->click();
            });
        }
        EXPECT_EQ(basZebGrid::ShowError(conn, 2, {}), c.answer);
        // When no dialog is expected no answer is scripted, and the count of 0 proves that none
        // was asked for.
        EXPECT_EQ(answers.asked().size(), c.dialogShown ? 1u : 0u);
        EXPECT_EQ(vb::Err().Number(), 0);
        // Both stores are empty after each case, also where the host took the report and no dialog
        // appeared.
        EXPECT_EQ(conn->Errors()->Count(), 0);
    }
}

// A second report made while the dialog is open shows no dialog of its own. ShowError answers 0 at
// once, yet still clears the errors it was called for, so that they do not turn up in a later
// report.
TEST_F(ErrorReporter, ReportWhileTheDialogIsOpenAnswersZero) {
    ado::ConnectionPtr first = openDatabase();
    ado::ConnectionPtr second = openDatabase();
    failStatement(first, QStringLiteral("SELEC 1"));

    // The start value of -1 is no answer of the report, so a nested call that never ran cannot
    // pass for one that answered 0.
    std::int32_t inner = -1, innerData = -1;
    int innerAdoErrors = -1;
    forms::ScriptedAnswerer answers;
    answers.act(PromptKind::Form, [&](forms::Prompt &prompt) {
        // Another window's event fails and reports while the dialog is open.
        failStatement(second, QStringLiteral("SELEC 2"));
        inner = basZebGrid::ShowError(second, 2, QStringLiteral("Paint"));
        innerAdoErrors = second->Errors()->Count();
        EXPECT_EQ(vb::Err().Number(), 0);
        // A new failure is needed, since the nested report before it has cleared the last one.
        failStatement(second, QStringLiteral("SELEC 3"));
        innerData = basZebGrid::ReportDataError(second, about(QStringLiteral("Paint")));
        dialogOf(prompt)->cmdCmd(2)->click();
    });
    EXPECT_EQ(basZebGrid::ShowError(first, 2, {}), 4);
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(innerData, 3) << "a data table's report turns 0 into leave";
    EXPECT_EQ(innerAdoErrors, 0);
    EXPECT_EQ(second->Errors()->Count(), 0);
    EXPECT_EQ(first->Errors()->Count(), 0);
    // One dialog in all, the outer one, for three reports.
    EXPECT_EQ(answers.asked().size(), 1u);
}

TEST_F(ErrorReporter, DataTableAnswers) {
    const std::pair<int, std::int32_t> cases[] = {{1, 3}, {2, 4}, {3, 5}};
    for (const auto &[clicked, expected] : cases) {
        ado::ConnectionPtr conn = openDatabase();
        failStatement(conn, QStringLiteral("SELEC 1"));
        forms::ScriptedAnswerer answers;
        // The init capture makes a plain copy, as a structured binding cannot be captured by name
        // before C++20.
        answers.act(PromptKind::Form, [clicked = clicked](forms::Prompt &prompt) {
            frmError *d = dialogOf(prompt);
            ASSERT_TRUE(d);
            EXPECT_EQ(prompt.title, QStringLiteral("Error opening DataSource"));
            EXPECT_EQ(d->pageCount(), 2) << "the run-time error and the provider's";
            d->cmdCmd(clicked)->click();
        });
        // The subject has only an action and no window, so the loaded text alone becomes the
        // title.
        EXPECT_EQ(basZebGrid::ReportDataError(conn, about(basLocale::LoadLocalString(2706))),
                  expected);
    }
}

// A record the engine refuses is said in the words of the window: which
// table, and which field where it can be known; the engine's own words stay
// behind More, and the box carries the error icon.
TEST_F(ErrorReporter, RefusedRecordIsSaidByTableAndField) {
    struct Case {
        const char *sql;
        const char *table;
        // With tid listed, a broken reference can be put down to that field; with an empty list
        // the same failure is told only as "a value".
        QStringList lookups; // the changed fields that refer to another table
        QString said;
        QString engine;
    } cases[] = {
        {"INSERT INTO t (id, name) VALUES (2, 'one')",
         "t",
         {},
         "Table t: another record already has this name.",
         "UNIQUE constraint failed: t.name"},
        {"INSERT INTO c (id, tid) VALUES (1, 9)",
         "c",
         {QStringLiteral("tid")},
         "Table c: tid refers to a record that does not exist.",
         "FOREIGN KEY constraint failed"},
        {"INSERT INTO c (id, tid) VALUES (1, 9)",
         "c",
         {},
         "Table c: a value refers to a record that does not exist.",
         "FOREIGN KEY constraint failed"},
        {"INSERT INTO c (id, tid, note) VALUES (1, 1, NULL)",
         "c",
         {},
         "Table c: note needs a value.",
         "NOT NULL constraint failed: c.note"},
        {"DELETE FROM t WHERE id = 1",
         "t",
         {},
         "Table t: the record is still referred to by other records.",
         "FOREIGN KEY constraint failed"},
        // A refusal of no known kind names the table and gives the engine's line.
        {"INSERT INTO c (id, tid, note) VALUES (2, 1, 'bad')",
         "c",
         {},
         "Table c did not take the change: no notes called bad",
         "no notes called bad"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        ado::ConnectionPtr conn = openDatabase();
        // SQLite by default does not enforce foreign keys until a connection turns them on, so
        // without this the reference cases would not fail.
        conn->Execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        // The default of '' for note lets an insert that leaves note out fail on its reference
        // alone, and not on the NOT NULL rule.
        conn->Execute(QStringLiteral("CREATE TABLE c (id INTEGER PRIMARY KEY, tid INTEGER "
                                     "REFERENCES t (id), note TEXT NOT NULL DEFAULT '')"));
        // This row refers to row 1 of t, which is what makes the DELETE case fail. Its id of 7
        // keeps clear of the ids 1 and 2 that the cases insert.
        conn->Execute(QStringLiteral("INSERT INTO c VALUES (7, 1, 'seven')"));
        // The trigger refuses with a text of its own, which gives the case of no known kind. A
        // NULL note does not fire it, as NULL = 'bad' is not true in SQL, so that case still
        // reaches the NOT NULL rule.
        conn->Execute(QStringLiteral("CREATE TRIGGER nobad BEFORE INSERT ON c WHEN NEW.note = "
                                     "'bad' BEGIN SELECT RAISE(ABORT, 'no notes called bad'); "
                                     "END"));
        failStatement(conn, QString::fromUtf8(c.sql));
        basZebGrid::ReportSubject subject;
        subject.window = QStringLiteral("Orders");
        subject.action = QStringLiteral("Save record");
        subject.table = QString::fromUtf8(c.table);
        // The fields follow the table of the case, since the report is told the columns of the
        // record being saved.
        subject.fields =
            subject.table == QLatin1String("c")
                ? QStringList{QStringLiteral("id"), QStringLiteral("tid"), QStringLiteral("note")}
                : QStringList{QStringLiteral("id"), QStringLiteral("name")};
        subject.lookups = c.lookups;
        // The engine says "FOREIGN KEY constraint failed" for both directions. This flag tells
        // them apart: on a delete other records still refer to this one, on an insert the record
        // referred to is missing.
        subject.deleting = QString::fromUtf8(c.sql).startsWith(QLatin1String("DELETE"));
        forms::ScriptedAnswerer answers;
        answers.act(PromptKind::Form, [&](forms::Prompt &prompt) {
            frmError *d = dialogOf(prompt);
            ASSERT_TRUE(d);
            EXPECT_EQ(prompt.title, QStringLiteral("Orders - Save record"));
            EXPECT_EQ(d->txtDescription()->toPlainText(), c.said);
            ASSERT_TRUE(d->imgIcon()->isVisibleTo(d));
            EXPECT_FALSE(d->imgIcon()->pixmap().isNull()) << "the error icon";
            // The engine's words are a detail: below the box's edge until More.
            EXPECT_TRUE(d->txtMessage()->toPlainText().contains(c.engine))
                << d->txtMessage()->toPlainText().toStdString();
            // A top edge at or past the dialog's height lies outside the box and cannot be seen.
            // After the click on More the bottom edge must be inside the height, for the message
            // and the SQL alike.
            EXPECT_GE(d->txtMessage()->y(), d->height());
            QTest::mouseClick(d->cmdMore(), Qt::LeftButton);
            EXPECT_LT(d->txtMessage()->geometry().bottom(), d->height());
            EXPECT_LT(d->txtSql()->geometry().bottom(), d->height());
            EXPECT_FALSE(d->txtMessage()->geometry().intersects(d->txtNumber()->geometry()));
            d->cmdCmd(1)->click();
        });
        EXPECT_EQ(basZebGrid::ShowErrorAbout(conn, basZebGrid::ButtonsOK, subject),
                  basZebGrid::AnswerLeave);
        EXPECT_EQ(answers.asked().size(), 1u);
        EXPECT_EQ(conn->Errors()->Count(), 0);
    }
}

// An error counts as pending if Err holds one or if the given connection holds provider records.
TEST_F(ErrorReporter, ErrorPending) {
    ado::ConnectionPtr conn = openDatabase();
    EXPECT_FALSE(basZebGrid::ErrorPending(nullptr));
    EXPECT_FALSE(basZebGrid::ErrorPending(conn));

    failStatement(conn, QStringLiteral("SELEC 1"));
    vb::Err().Clear();
    EXPECT_TRUE(basZebGrid::ErrorPending(conn)) << "provider errors alone";
    // The records belong to the connection, so without it, and with Err cleared, there is nothing
    // to see.
    EXPECT_FALSE(basZebGrid::ErrorPending(nullptr));

    conn->Errors()->Clear();
    vb::resumeNext([] { vb::raiseError(5); });
    // A run-time error is found whatever connection is passed, even none.
    EXPECT_TRUE(basZebGrid::ErrorPending(nullptr));
    EXPECT_TRUE(basZebGrid::ErrorPending(conn));
}

// The reporting handler turns the clicked button into what runStep does next: leave, run the step
// again, or go on past it. A retry really repeats the body, so runs is 2 in that case and 1 in the
// others.
TEST_F(ErrorReporter, HandlerOfTheConventionRetriesGoesOnOrLeaves) {
    struct Case {
        int clicked;
        vb::StepResult result;
        int runs;
    };
    const Case cases[] = {
        {1, vb::StepResult::Leave, 1},
        {2, vb::StepResult::Ok, 2}, // retried, and the second run succeeds
        {3, vb::StepResult::GoOn, 1},
    };
    for (const Case &c : cases) {
        ado::ConnectionPtr conn = openDatabase();
        forms::ScriptedAnswerer answers;
        answers.act(PromptKind::Form,
                    [&](forms::Prompt &prompt) { dialogOf(prompt)->cmdCmd(c.clicked)->click(); });
        int runs = 0;
        const vb::StepResult result = vb::runStep(
            [&] {
                ++runs;
                // The first run clashes with the existing id 1. A second run inserts the free id
                // 3, so a retry ends in Ok instead of asking again.
                conn->Execute(runs == 1 ? QStringLiteral("INSERT INTO t VALUES (1, 'dup')")
                                        : QStringLiteral("INSERT INTO t VALUES (3, 'three')"));
            },
            basZebGrid::ReportingHandler(conn, QStringLiteral("Save")));
        EXPECT_EQ(result, c.result) << c.clicked;
        EXPECT_EQ(runs, c.runs);
        // Nothing is left over in any case, including the successful retry, so a later report
        // starts empty.
        EXPECT_EQ(conn->Errors()->Count(), 0);
        EXPECT_EQ(vb::Err().Number(), 0);
    }
}
