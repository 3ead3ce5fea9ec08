#pragma once

// A test database on each engine with its branch in a real tree view: the
// objects a test makes, the keys of the branch, and the engine's own catalog
// to compare the tree with.
#include "tests/platform/ado/providers/engines.h"
#include "tests/tessary/model/treefixture.h"

#include "tessary/model/connection/cconnection.h"

namespace modeltest {

using enginetest::Engine;
using enginetest::PerEngine;

class EngineTree : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (!db.open())
            GTEST_SKIP() << "no " << GetParam().environment
                         << " in the environment; run under scripts/servers.sh";
    }
    const char *engine() const { return GetParam().name; }
    bool is(const char *name) const { return QLatin1String(engine()) == QLatin1String(name); }

    // Registers the connection in the tree, as opening it does.
    void open() { tessary::MakeTree(QString(), QString(), QStringLiteral("test"), db.connection); }

    // The key of the node that holds the folders, and the clicks that open
    // it: the database's catalog and schema where the engine has them.
    QString branch() const {
        if (is("PostgreSQL"))
            return keyOf({QStringLiteral("Z1"), db.database(), QStringLiteral("public")});
        if (is("MariaDB"))
            return keyOf({QStringLiteral("Z1"), db.database()});
        return QStringLiteral("Z1");
    }
    void openBranch() {
        if (is("PostgreSQL")) {
            tree.expand(keyOf({QStringLiteral("Z1"), db.database()}));
            tree.expand(branch());
        } else if (is("MariaDB")) {
            tree.expand(branch());
        }
    }
    QString folder(const char *caption) const { return keyOf({branch(), QLatin1String(caption)}); }
    QString object(const char *caption, const QString &name) const {
        return keyOf({folder(caption), name});
    }

    // The base tables of the test's database by the engine's own catalog.
    QStringList catalogTables() {
        const QString sql =
            PerEngine<QString>{
                QStringLiteral(
                    "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                    "'sqlite%'"),
                QStringLiteral(
                    "SELECT c.relname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
                    "ON n.oid = c.relnamespace WHERE n.nspname = 'public' AND c.relkind IN "
                    "('r', 'p')"),
                QStringLiteral(
                    "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                    "DATABASE() AND TABLE_TYPE = 'BASE TABLE'")}
                .of(GetParam());
        QStringList names;
        for (ado::RecordsetPtr rs = db.connection->Execute(sql); !rs->EOF_(); rs->MoveNext())
            names << vb::CStr(rs->Fields()->Item(std::int32_t(0))->Value());
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        return names;
    }

    TreeFixture tree;
    enginetest::EngineConnection db{GetParam()};
};

inline std::string engineName(const testing::TestParamInfo<Engine> &info) {
    return info.param.name;
}

} // namespace modeltest
