// What each engine says when it refuses a change, read for the kind of rule
// broken and the table and column the message names.
#include "platform/ado/error.h"
#include "platform/ado/refusal.h"
#include "tests/platform/ado/providers/engines.h"

namespace {

using namespace enginetest;

class Refusals : public EngineTest {
protected:
    // The messages of a statement the engine refuses, as a report reads them:
    // the run-time error's and the provider's.
    QStringList refused(const QString &sql) {
        QStringList messages;
        try {
            db.execute(sql);
            ADD_FAILURE() << "not refused: " << sql.toStdString();
        } catch (const ado::ProviderError &e) {
            messages << e.info().description;
            for (const ado::ErrorRecord &r : e.records())
                messages << r.description;
        }
        return messages;
    }
};

TEST_P(Refusals, EachKindIsReadWithTheColumnTheEngineNames) {
    const bool sqlite = QLatin1String(engine().name) == QLatin1String("SQLite");
    if (sqlite)
        db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    db.tryExecute({QStringLiteral("DROP TABLE kid"), QStringLiteral("DROP TABLE mum")});
    makeTable(QStringLiteral("mum"), QStringLiteral("id INTEGER PRIMARY KEY, code VARCHAR(10) "
                                                    "NOT NULL UNIQUE"));
    makeTable(QStringLiteral("kid"), QStringLiteral("id INTEGER PRIMARY KEY, mumid INTEGER "
                                                    "NOT NULL, FOREIGN KEY (mumid) "
                                                    "REFERENCES mum (id)"));
    db.execute(QStringLiteral("INSERT INTO mum (id, code) VALUES (1, 'a')"));
    db.execute(QStringLiteral("INSERT INTO kid (id, mumid) VALUES (1, 1)"));

    struct Case {
        const char *sql;
        ado::Refusal::Kind kind;
        // What the message names on SQLite, PostgreSQL and MariaDB: SQLite
        // names no column of a foreign key, MariaDB names the unique index.
        PerEngine<QString> column;
        PerEngine<QString> table;
        PerEngine<QString> other;
    } cases[] = {
        {"INSERT INTO mum (id, code) VALUES (2, NULL)",
         ado::Refusal::NotNull,
         {"code", "code", "code"},
         {"mum", "mum", ""},
         {}},
        {"INSERT INTO mum (id, code) VALUES (2, 'a')",
         ado::Refusal::Unique,
         {"code", "code", "code"},
         {"mum", "", ""},
         {}},
        {"INSERT INTO kid (id, mumid) VALUES (2, 99)",
         ado::Refusal::ForeignKey,
         {"", "mumid", "mumid"},
         {"", "kid", "kid"},
         {"", "mum", "mum"}},
        {"DELETE FROM mum WHERE id = 1",
         sqlite ? ado::Refusal::ForeignKey : ado::Refusal::StillUsed,
         {},
         {"", "mum", ""},
         {"", "kid", "kid"}},
    };
    for (const Case &c : cases) {
        const QStringList messages = refused(QString::fromUtf8(c.sql));
        SCOPED_TRACE(c.sql + std::string(": ") +
                     messages.join(QStringLiteral(" | ")).toStdString());
        const ado::Refusal refusal = ado::readRefusal(messages);
        EXPECT_EQ(refusal.kind, c.kind);
        EXPECT_EQ(refusal.column.toLower(), c.column.of(engine()));
        EXPECT_EQ(refusal.table.toLower(), c.table.of(engine()));
        EXPECT_EQ(refusal.other.toLower(), c.other.of(engine()));
    }
}

// The engines' wordings as they stand in their messages, names quoted as
// each engine quotes them, so that a name with a quote or a blank is read
// whole.
TEST(RefusalWordings, NamesAreReadAsTheEngineQuotesThem) {
    struct Case {
        QString message;
        ado::Refusal::Kind kind;
        QString table, column, other;
    } cases[] = {
        {"NOT NULL constraint failed: Order Line.Unit Price", ado::Refusal::NotNull, "Order Line",
         "Unit Price", ""},
        {"UNIQUE constraint failed: T.a, T.b", ado::Refusal::Unique, "T", "a", ""},
        {"database is locked", ado::Refusal::Locked, "", "", ""},
        {"ERROR: null value in column \"Ship \"\"To\"\"\" of relation \"Order\" violates "
         "not-null constraint",
         ado::Refusal::NotNull, "Order", "Ship \"To\"", ""},
        {"ERROR: insert or update on table \"Order\" violates foreign key constraint \"fk\";\n"
         "DETAIL:  Key (CustomerId)=(42) is not present in table \"Customer\".",
         ado::Refusal::ForeignKey, "Order", "CustomerId", "Customer"},
        {"Cannot add or update a child row: a foreign key constraint fails (`shop`.`Order`, "
         "CONSTRAINT `fk` FOREIGN KEY (`CustomerId`) REFERENCES `Customer` (`Id`))",
         ado::Refusal::ForeignKey, "Order", "CustomerId", "Customer"},
        {"Field 'Name' doesn't have a default value", ado::Refusal::NotNull, "", "Name", ""},
        {"no such table: Order", ado::Refusal::Other, "", "", ""},
        // Values a column's type cannot hold, where the engine names it.
        {"Out of range value for column 'Unit Price' at row 1", ado::Refusal::Other, "",
         "Unit Price", ""},
        {"Data too long for column 'span' at row 1", ado::Refusal::Other, "", "span", ""},
        {"Incorrect datetime value: '0044-03-15 00:00:00 BC' for column `shop`.`Order`.`Ship "
         "Date` at row 1",
         ado::Refusal::Other, "", "Ship Date", ""},
        {"Incorrect decimal value: 'n''a' for column 'Price' at row 3", ado::Refusal::Other, "",
         "Price", ""},
        {"ERROR: numeric field overflow", ado::Refusal::Other, "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const ado::Refusal refusal = ado::readRefusal({QStringLiteral("other words"), c.message});
        EXPECT_EQ(refusal.kind, c.kind);
        EXPECT_EQ(refusal.table, c.table);
        EXPECT_EQ(refusal.column, c.column);
        EXPECT_EQ(refusal.other, c.other);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, Refusals, testing::ValuesIn(engines), engineName);

} // namespace
