#pragma once

// The database engines the provider tests run on: SQLite files made by the
// test, and the PostgreSQL and MariaDB servers that scripts/servers.sh starts
// (reached through their ODBC drivers). A server engine is skipped only when
// its connection string is not in the environment.
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ado/sqliteprovider.h"
#include "platform/vb/conversions.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace enginetest {

struct Engine {
    const char *name;
    const char *environment; // the variable holding the ODBC connection string; nullptr for SQLite
};

inline const Engine engines[] = {
    {"SQLite", nullptr},
    {"PostgreSQL", "CORVANE_TEST_PG_DSN"},
    {"MariaDB", "CORVANE_TEST_MARIADB_DSN"},
};

// Values per engine, in the order of engines[]: SQLite, PostgreSQL, MariaDB.
template <class T> struct PerEngine {
    T sqlite, postgres, mariadb;
    const T &of(const Engine &e) const {
        const QString n = QString::fromLatin1(e.name);
        return n == QLatin1String("SQLite")       ? sqlite
               : n == QLatin1String("PostgreSQL") ? postgres
                                                  : mariadb;
    }
};

inline std::string engineName(const testing::TestParamInfo<Engine> &info) {
    return info.param.name;
}

// A connection to the engine, open for the length of a test. On a server
// each test works in a database of its own, made for it and dropped after
// it, so that tests running side by side never see each other's tables.
class EngineConnection {
public:
    explicit EngineConnection(const Engine &engine) : m_engine(engine) {}
    ~EngineConnection() {
        // The program under test may have closed it (File > Close, Quit).
        if (connection && connection->State() == ado::adStateOpen)
            connection->Close();
        if (m_admin && !m_database.isEmpty()) {
            const bool postgres = QLatin1String(m_engine.name) == QLatin1String("PostgreSQL");
            try {
                m_admin->Execute(
                    QStringLiteral("DROP DATABASE %1%2")
                        .arg(m_database, postgres ? QStringLiteral(" WITH (FORCE)") : QString()));
            } catch (const vb::VbError &) {
            }
        }
    }
    // The test's own database ("" on SQLite).
    const QString &database() const { return m_database; }

    // False (and the test skipped) when the server is not configured.
    bool open() {
        QString text;
        if (!m_engine.environment) {
            const QString path = m_folder.filePath(QStringLiteral("test.db"));
            if (!QFile::exists(path))
                ado::SqliteProvider::createDatabase(path);
            text = QStringLiteral("Provider=SQLite;Data Source=") + path;
        } else {
            const QString odbc = qEnvironmentVariable(m_engine.environment);
            if (odbc.isEmpty())
                return false;
            static int made = 0;
            m_database = QStringLiteral("corvane_t%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(++made);
            m_admin = std::make_shared<ado::Connection>();
            m_admin->Open(QStringLiteral("Provider=MSDASQL.1;") + odbc);
            m_admin->Execute(QStringLiteral("CREATE DATABASE ") + m_database);
            text = QStringLiteral("Provider=MSDASQL.1;") + odbc + QStringLiteral(";Database=") +
                   m_database;
        }
        m_connectionString = text;
        connection = std::make_shared<ado::Connection>();
        connection->Open(text);
        return true;
    }
    QString connectionString() const { return m_connectionString; }
    const QTemporaryDir &folder() const { return m_folder; }

    // Runs statements, ignoring failures (for clearing what an earlier run
    // left behind).
    void tryExecute(const QStringList &statements) {
        for (const QString &sql : statements) {
            try {
                connection->Execute(sql);
            } catch (const vb::VbError &) {
            }
        }
    }
    void execute(const QString &sql, const std::vector<vb::Variant> &parameters = {}) {
        connection->Execute(sql, parameters);
    }
    // The first value of the first row of a query.
    vb::Variant scalar(const QString &sql, const std::vector<vb::Variant> &parameters = {}) {
        ado::RecordsetPtr rs = connection->Execute(sql, parameters);
        if (rs->EOF_())
            return vb::Variant(vb::Null);
        return rs->Fields()->Item(vb::Variant(std::int32_t(0)))->Value();
    }

    ado::ConnectionPtr connection;

private:
    Engine m_engine;
    QTemporaryDir m_folder;
    ado::ConnectionPtr m_admin;
    QString m_database;
    QString m_connectionString;
};

#define OPEN_ENGINE_OR_SKIP(db)                                                                    \
    do {                                                                                           \
        if (!(db).open())                                                                          \
            GTEST_SKIP() << "no " << GetParam().environment                                        \
                         << " in the environment; run under scripts/servers.sh";                   \
    } while (0)

// A test body run on each engine: the engine's connection open for it (or
// the test skipped), and tables made for it alone.
class EngineTest : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override { OPEN_ENGINE_OR_SKIP(db); }
    const Engine &engine() const { return GetParam(); }
    // A table made for this test alone, dropped first if an earlier run left it.
    void makeTable(const QString &name, const QString &columns) {
        db.tryExecute({QStringLiteral("DROP TABLE %1").arg(name)});
        db.execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(name, columns));
    }
    EngineConnection db{GetParam()};
};

// The statements that the server runs now in the database for connections
// other than the watcher's own, as the watcher sees them; SQLite has no such
// list: none.
inline int activeStatements(const Engine &engine, const ado::ConnectionPtr &watcher,
                            const QString &database) {
    const QLatin1String name(engine.name);
    QString sql;
    if (name == QLatin1String("PostgreSQL"))
        sql = QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = '%1' AND "
                             "state = 'active' AND pid <> pg_backend_pid()")
                  .arg(database);
    else if (name == QLatin1String("MariaDB"))
        sql = QStringLiteral("SELECT count(*) FROM information_schema.PROCESSLIST WHERE DB = "
                             "'%1' AND COMMAND <> 'Sleep' AND ID <> CONNECTION_ID()")
                  .arg(database);
    else
        return 0;
    const ado::RecordsetPtr rs = watcher->Execute(sql);
    return vb::CLng(rs->Fields()->Item(std::int32_t(0))->Value());
}

} // namespace enginetest
