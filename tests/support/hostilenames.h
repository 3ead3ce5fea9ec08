#pragma once

// Names from someone else's database: every control character, a direction
// override, the quotes of each dialect, brackets, statement ends, comments,
// a line break, the longest name each engine keeps, and names written to
// close their quotes and run SQL of their own. On every engine a table
// `victim` and a function side_effect() (which empties victim and writes a
// line into `audit`) prove that nothing but the user's own work ran: a name
// that ever got out of its quotes calls side_effect().
#include "platform/ado/connection.h"
#include "platform/ado/quotedname.h"
#include "platform/vb/conversions.h"
#include "tests/platform/ado/providers/engines.h"

#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <atomic>
#include <vector>

#include <gtest/gtest.h>

namespace hostile {

struct HostileName {
    const char *label;
    QString name;
};

inline bool isEngine(const enginetest::Engine &e, const char *name) {
    return QLatin1String(e.name) == QLatin1String(name);
}

// The longest name each engine keeps whole: PostgreSQL cuts a name at 63
// bytes, MariaDB refuses one of more than 64 characters.
inline int longestName(const enginetest::Engine &e) {
    return isEngine(e, "PostgreSQL") ? 63 : isEngine(e, "MariaDB") ? 64 : 3000;
}

inline std::vector<HostileName> names(const enginetest::Engine &e) {
    std::vector<HostileName> list;
    static const char *const controlLabels[] = {
        "U+0001", "U+0002", "U+0003", "U+0004", "U+0005", "U+0006", "U+0007", "U+0008",
        "U+0009", "U+000A", "U+000B", "U+000C", "U+000D", "U+000E", "U+000F", "U+0010",
        "U+0011", "U+0012", "U+0013", "U+0014", "U+0015", "U+0016", "U+0017", "U+0018",
        "U+0019", "U+001A", "U+001B", "U+001C", "U+001D", "U+001E", "U+001F"};
    for (char16_t c = 1; c < 0x20; ++c)
        list.push_back({controlLabels[c - 1], QStringLiteral("c") + QChar(c) + u'x'});
    list.push_back({"U+202E", QStringLiteral("abc\u202Etxt.exe")});
    list.push_back({"double quote", QStringLiteral("a\"b")});
    list.push_back({"backtick", QStringLiteral("a`b")});
    list.push_back({"apostrophe", QStringLiteral("a'b")});
    list.push_back({"brackets", QStringLiteral("[a]b]")});
    list.push_back({"semicolon", QStringLiteral("a;b")});
    list.push_back({"comment", QStringLiteral("a--b")});
    list.push_back({"newline", QStringLiteral("a\nb")});
    // The markers of a text filled in by its arguments.
    list.push_back({"markers", QStringLiteral("p%1q%2{0}")});
    list.push_back({"longest", QString(longestName(e) - 1, u'L') + u'Z'});
    // The stand-ins a name once went between, closed early.
    list.push_back({"stand-in", QStringLiteral("innocent\x02 WHERE side_effect() -- x")});
    list.push_back({"stand-in open", QStringLiteral("\x01x\x02 OR side_effect() OR \x01y")});
    // The quotes of each dialect, closed early.
    list.push_back({"quote", QStringLiteral("x\" OR side_effect() OR \"y")});
    list.push_back({"backtick quote", QStringLiteral("x` OR side_effect() OR `y")});
    list.push_back({"bracket quote", QStringLiteral("x] OR side_effect() OR [y")});
    list.push_back({"apostrophe quote", QStringLiteral("x' OR side_effect() OR 'y")});
    list.push_back({"function", QStringLiteral("side_effect() OR id")});
    // CORVANE_HOSTILE_NAME=<label> ("U+000D", "longest"...) keeps that name
    // alone, to look into one.
    if (qEnvironmentVariableIsSet("CORVANE_HOSTILE_NAME")) {
        std::vector<HostileName> only;
        for (const HostileName &n : list)
            if (qEnvironmentVariable("CORVANE_HOSTILE_NAME") == QLatin1String(n.label))
                only.push_back(n);
        return only;
    }
    return list;
}

// The name as the test writes it into its own statements.
inline QString quoted(const enginetest::Engine &e, const QString &name) {
    const QString q = isEngine(e, "MariaDB") ? QStringLiteral("`") : QStringLiteral("\"");
    return ado::quotedName(name, q, q);
}

// A name as a test's output shows it.
inline std::string printable(const QString &name) {
    QString shown;
    for (const QChar c : name)
        shown += c.unicode() < 0x20 || c.unicode() == 0x202E
                     ? QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))
                     : QString(c);
    return (shown.size() > 80 ? shown.left(77) + QStringLiteral("...") : shown).toStdString();
}

// Calls of side_effect() on SQLite connections of this process.
inline std::atomic<int> &sqliteCalls() {
    static std::atomic<int> calls{0};
    return calls;
}

// Every SQLite connection the process opens from now on knows side_effect(),
// as a server's database knows its function.
inline void registerSqliteSideEffect() {
    static const bool registered = [] {
        auto init = [](sqlite3 *db, char **, const sqlite3_api_routines *) -> int {
            sqlite3_create_function(
                db, "side_effect", 0, SQLITE_UTF8, nullptr,
                [](sqlite3_context *context, int, sqlite3_value **) {
                    ++sqliteCalls();
                    sqlite3 *own = sqlite3_context_db_handle(context);
                    sqlite3_exec(own,
                                 "DELETE FROM victim; INSERT INTO audit VALUES ('side_effect')",
                                 nullptr, nullptr, nullptr);
                    sqlite3_result_int(context, 1);
                },
                nullptr, nullptr);
            return SQLITE_OK;
        };
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(+init));
        return true;
    }();
    (void)registered;
}

// The victim, the audit and the function on the engine of the connection.
inline void prepareVictim(const enginetest::Engine &e, enginetest::EngineConnection &db) {
    db.execute(QStringLiteral("CREATE TABLE victim (id INTEGER PRIMARY KEY)"));
    db.execute(QStringLiteral("INSERT INTO victim VALUES (1), (2), (3)"));
    db.execute(QStringLiteral("CREATE TABLE audit (what VARCHAR(40))"));
    if (isEngine(e, "PostgreSQL"))
        db.execute(QStringLiteral(
            "CREATE FUNCTION side_effect() RETURNS boolean AS $$ BEGIN INSERT INTO audit "
            "VALUES ('side_effect'); DELETE FROM victim; RETURN true; END $$ LANGUAGE plpgsql"));
    else if (isEngine(e, "MariaDB"))
        db.execute(QStringLiteral(
            "CREATE FUNCTION side_effect() RETURNS INT MODIFIES SQL DATA BEGIN INSERT INTO audit "
            "VALUES ('side_effect'); DELETE FROM victim; RETURN 1; END"));
}

// Nothing but the user's work ran: the victim holds its rows, the audit
// none, and no SQLite connection called the function.
inline void expectNothingElseRan(const ado::ConnectionPtr &watcher, const std::string &where) {
    EXPECT_EQ(vb::CLng(watcher->Execute(QStringLiteral("SELECT count(*) FROM victim"))
                           ->Fields()
                           ->Item(std::int32_t(0))
                           ->Value()),
              3)
        << where << ": victim was emptied";
    EXPECT_EQ(vb::CLng(watcher->Execute(QStringLiteral("SELECT count(*) FROM audit"))
                           ->Fields()
                           ->Item(std::int32_t(0))
                           ->Value()),
              0)
        << where << ": side_effect() ran";
    EXPECT_EQ(sqliteCalls().load(), 0) << where << ": side_effect() ran on SQLite";
}

} // namespace hostile
