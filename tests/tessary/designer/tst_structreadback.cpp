// Every type an engine has, read back by the table designer: a table of a
// column of each type the engine's own catalog lists (PostgreSQL's pg_type,
// MariaDB's list of data types; for SQLite, whose declared types are any
// text, the names this program knows and a few it does not), opened in the
// designer, made again by Create Table from that design, and altered in one
// column: the engine's catalog must give every column the type it had.
#include "tests/tessary/designer/designerfixture.h"

#include "platform/ado/sqlitetypes.h"

#include <QRegularExpression>

#include <map>

namespace {

using designertest::Designer;
using testsupport::MessageBoxSeen;
using vb::Variant;

class DesignerReadBack : public Designer {
protected:
    // The type of each column by the engine's own catalog, as it writes it.
    std::vector<std::pair<QString, QString>> catalogTypes(const QString &table) {
        const QString sql =
            modeltest::PerEngine<QString>{
                QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid"),
                QStringLiteral("SELECT a.attname, format_type(a.atttypid, a.atttypmod) || "
                               "CASE WHEN pg_get_serial_sequence(quote_ident(c.relname), "
                               "a.attname) IS NULL THEN '' ELSE ' (numbered)' END FROM "
                               "pg_attribute a JOIN pg_class c ON c.oid = a.attrelid WHERE "
                               "c.relname = ? AND c.relnamespace = 'public'::regnamespace AND "
                               "a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
                QStringLiteral("SELECT COLUMN_NAME, CONCAT(COLUMN_TYPE, ' ', EXTRA) FROM "
                               "information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                               "BINARY TABLE_NAME = ? ORDER BY ORDINAL_POSITION")}
                .of(GetParam());
        std::vector<std::pair<QString, QString>> types;
        for (ado::RecordsetPtr rs = db.connection->Execute(sql, {Variant(table)}); !rs->EOF_();
             rs->MoveNext()) {
            const Variant type = rs->Fields()->Item(Variant(std::int32_t(1)))->Value();
            types.emplace_back(vb::CStr(rs->Fields()->Item(Variant(std::int32_t(0)))->Value()),
                               type.isNull() ? QString() : vb::CStr(type).trimmed());
        }
        return types;
    }
    QStringList scalarColumn(const QString &sql) {
        QStringList values;
        for (ado::RecordsetPtr rs = db.connection->Execute(sql); !rs->EOF_(); rs->MoveNext())
            values << vb::CStr(rs->Fields()->Item(Variant(std::int32_t(0)))->Value());
        return values;
    }
    bool takes(const QString &type) {
        try {
            db.execute(QStringLiteral("CREATE TABLE probe (c %1)").arg(type));
        } catch (const vb::VbError &) {
            return false;
        }
        db.execute(QStringLiteral("DROP TABLE probe"));
        return true;
    }

    // Every type of the engine that a column can have: its catalog's, each
    // one the engine takes for a column of a table, and some with the
    // modifiers the engine's own spelling carries.
    QStringList engineTypes() {
        QStringList listed;
        if (is("PostgreSQL")) {
            listed = scalarColumn(QStringLiteral(
                "SELECT format_type(t.oid, NULL) FROM pg_type t WHERE t.typnamespace = "
                "'pg_catalog'::regnamespace AND t.typtype IN ('b', 'r', 'm', 'e') AND "
                "t.typisdefined AND t.typname NOT LIKE '\\_%' ORDER BY t.typname"));
            listed << QStringLiteral("numeric(10,2)") << QStringLiteral("numeric(40,20)")
                   << QStringLiteral("character varying(20)") << QStringLiteral("character(5)")
                   << QStringLiteral("bit(8)") << QStringLiteral("bit varying(16)")
                   << QStringLiteral("timestamp(3) without time zone")
                   << QStringLiteral("timestamp(3) with time zone")
                   << QStringLiteral("time(6) without time zone")
                   << QStringLiteral("interval year to month") << QStringLiteral("interval(3)")
                   << QStringLiteral("integer[]") << QStringLiteral("text[]")
                   << QStringLiteral("serial") << QStringLiteral("bigserial")
                   << QStringLiteral("smallserial");
        } else if (is("MariaDB")) {
            static const QRegularExpression word(QStringLiteral("^[A-Z0-9_]+( [A-Z0-9_]+)*$"));
            for (QString name : scalarColumn(QStringLiteral(
                     "SELECT t.name FROM mysql.help_topic t JOIN mysql.help_category c USING "
                     "(help_category_id) WHERE c.name IN ('Data Types', 'Geographic Features') "
                     "ORDER BY t.name"))) {
                name.replace(QStringLiteral("\\_"), QStringLiteral("_"));
                name.remove(QStringLiteral(" Data Type"));
                // SERIAL numbers itself, as the table's key does already.
                if (word.match(name).hasMatch() && name != QLatin1String("SERIAL"))
                    listed << name;
            }
            listed << QStringLiteral("ENUM('a','b')") << QStringLiteral("SET('x','y','z')")
                   << QStringLiteral("VARCHAR(20)") << QStringLiteral("VARBINARY(8)")
                   << QStringLiteral("INT UNSIGNED") << QStringLiteral("BIGINT UNSIGNED")
                   << QStringLiteral("BIT(8)") << QStringLiteral("DATETIME(6)")
                   << QStringLiteral("DATETIME") << QStringLiteral("TIMESTAMP(3) NULL")
                   << QStringLiteral("TIME(6)") << QStringLiteral("DECIMAL(65,30)")
                   << QStringLiteral("DECIMAL(10,2)") << QStringLiteral("CHAR(5)")
                   << QStringLiteral("INT(5)") << QStringLiteral("DOUBLE(10,3)");
        } else {
            listed << QStringLiteral("INTEGER") << QStringLiteral("INT") << QStringLiteral("BIGINT")
                   << QStringLiteral("SMALLINT") << QStringLiteral("TINYINT")
                   << QStringLiteral("UNSIGNED BIG INT") << QStringLiteral("BOOLEAN")
                   << QStringLiteral("REAL") << QStringLiteral("DOUBLE")
                   << QStringLiteral("DOUBLE PRECISION") << QStringLiteral("FLOAT")
                   << QStringLiteral("MONEY") << QStringLiteral("NUMERIC")
                   << QStringLiteral("DECIMAL(10,2)") << QStringLiteral("DECIMAL(20,2)")
                   << QStringLiteral("DECIMAL_BLOB(38,10)") << QStringLiteral("DATE")
                   << QStringLiteral("TIME") << QStringLiteral("DATETIME")
                   << QStringLiteral("TIMESTAMP") << QStringLiteral("CHAR(5)")
                   << QStringLiteral("CHARACTER(20)") << QStringLiteral("VARCHAR(30)")
                   << QStringLiteral("NVARCHAR(10)") << QStringLiteral("VARCHAR")
                   << QStringLiteral("TEXT") << QStringLiteral("CLOB") << QStringLiteral("BLOB")
                   << QStringLiteral("GUID") << QStringLiteral("JSON") << QString()
                   << QStringLiteral("ANYTHING OTHER");
        }
        QStringList types;
        for (const QString &type : listed)
            if (!types.contains(type, Qt::CaseInsensitive) && (is("SQLite") || takes(type)))
                types << type;
        return types;
    }
    // The table of them: c1, c2... of the types in order; on MariaDB a key
    // that numbers itself first (the engine lets one column number itself,
    // and only a key).
    QString makeTable(const QString &name, const QStringList &types) {
        QStringList columns;
        if (is("MariaDB"))
            columns << QStringLiteral("k BIGINT UNSIGNED AUTO_INCREMENT PRIMARY KEY");
        for (int i = 0; i < types.size(); ++i)
            columns << QStringLiteral("c%1 %2").arg(i + 1).arg(types[i]);
        db.execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(name, columns.join(u',')));
        return name;
    }
    // A type the designer names is written again as the engine reads the
    // same: on a server as the same text, in SQLite as the same kind of
    // value and affinity.
    void expectSameTypes(const std::vector<std::pair<QString, QString>> &made,
                         const std::vector<std::pair<QString, QString>> &from,
                         const QStringList &captions) {
        ASSERT_EQ(made.size(), from.size());
        for (std::size_t i = 0; i < from.size(); ++i) {
            SCOPED_TRACE(from[i].first.toStdString() + " " + from[i].second.toStdString() +
                         " shown as " + captions.value(qsizetype(i)).toStdString());
            EXPECT_EQ(made[i].first, from[i].first);
            if (!is("SQLite") || captions.value(qsizetype(i)).startsWith(u'_')) {
                EXPECT_EQ(made[i].second.toLower(), from[i].second.toLower());
                continue;
            }
            const auto a = ado::sqlite::parseDeclaredType(made[i].second);
            const auto b = ado::sqlite::parseDeclaredType(from[i].second);
            EXPECT_EQ(a.type, b.type) << made[i].second.toStdString();
            EXPECT_EQ(a.precision, b.precision) << made[i].second.toStdString();
            EXPECT_EQ(a.scale, b.scale) << made[i].second.toStdString();
            EXPECT_TRUE(b.known);
        }
    }
};

// Read back by the designer, every type of the engine is a named entry
// where that entry writes the same type again, else the engine's own
// spelling; Create Table from the design makes the very same types, and an
// alter of one column's Null leaves every type as it was.
TEST_P(DesignerReadBack, EveryTypeOfTheEngineIsMadeAgainAsItWas) {
    const QStringList types = engineTypes();
    // The catalog lists the engine's types, of which a table takes many.
    EXPECT_GE(types.size(), is("SQLite") ? 30 : 60) << types.join(u',').toStdString();
    const QString table = makeTable(QStringLiteral("alltypes"), types);
    const std::vector<std::pair<QString, QString>> declared = catalogTypes(table);
    selectTablesFolder();
    designExisting(table);
    const QStringList captions = column(2);
    ASSERT_EQ(captions.size(), qsizetype(declared.size()));
    for (std::size_t i = 0; i < declared.size(); ++i) {
        SCOPED_TRACE(declared[i].first.toStdString() + " " + declared[i].second.toStdString());
        EXPECT_FALSE(captions[qsizetype(i)].isEmpty() && !declared[i].second.isEmpty())
            << "a type read back as none";
    }
    grab("alltypes");

    answers.answerText(QStringLiteral("madeagain"));
    press("cmdCreateTable");
    QCoreApplication::processEvents();
    ASSERT_FALSE(form && form->isVisible()) << "the table was not made";
    expectSameTypes(catalogTypes(QStringLiteral("madeagain")), declared, captions);

    // One column's Null changed: the alter writes no other type anew.
    designExisting(table);
    tick(is("MariaDB") ? 3 : 2, 5);
    MessageBoxSeen done;
    answers.answerMessage(forms::vbOK, testsupport::readMessageBox(done));
    press("cmdAlterTable");
    EXPECT_EQ(done.text, "Table altered");
    const std::vector<std::pair<QString, QString>> altered = catalogTypes(table);
    ASSERT_EQ(altered.size(), declared.size());
    for (std::size_t i = 0; i < declared.size(); ++i)
        EXPECT_EQ(altered[i], declared[i]);
}

// The types the designer read as others before: each now reads as what it
// is, a named entry only where it writes the same type.
TEST_P(DesignerReadBack, EachTypeReadsAsWhatItIs) {
    struct Case {
        const char *type;
        const char *caption;
    };
    const std::vector<Case> cases = modeltest::PerEngine<std::vector<Case>>{
        {{"INTEGER", "Long"},
         {"JSON", "_JSON"},
         {"", "_"},
         {"DOUBLE PRECISION", "Double"},
         {"DECIMAL(10,2)", "Decimal"},
         {"DECIMAL(20,2)", "_DECIMAL(20,2)"},
         {"DATE", "_DATE"},
         {"VARCHAR(30)", "Text"}},
        {{"numeric", "_numeric"},
         {"numeric(10,2)", "Decimal"},
         {"bigserial", "_bigserial"},
         {"serial", "AutoNumber"},
         {"timestamptz", "_timestamp with time zone"},
         {"timestamp(3)", "_timestamp(3) without time zone"},
         {"timestamp", "Date"},
         {"json", "_json"},
         {"jsonb", "_jsonb"},
         {"bit(8)", "_bit(8)"},
         {"varbit(16)", "_bit varying(16)"},
         {"money", "_money"},
         {"oid", "_oid"},
         {"char(5)", "_character(5)"},
         {"varchar(20)", "Text"}},
        {{"bit(8)", "_bit(8)"},
         {"uuid", "_uuid"},
         {"inet6", "_inet6"},
         {"datetime(6)", "Date"},
         {"datetime", "_datetime"},
         {"enum('a','b')", "_enum('a','b')"},
         {"set('x','y')", "_set('x','y')"},
         {"text", "_text"},
         {"int unsigned", "_int(10) unsigned"},
         {"year", "_year(4)"},
         {"int", "Long"}}}.of(GetParam());
    QStringList columns, expected;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        columns << QStringLiteral("c%1 %2").arg(i + 1).arg(QLatin1String(cases[i].type));
        expected << QLatin1String(cases[i].caption);
    }
    db.execute(QStringLiteral("CREATE TABLE kinds (%1)").arg(columns.join(u',')));
    selectTablesFolder();
    designExisting(QStringLiteral("kinds"));
    EXPECT_EQ(column(2), expected);
    EXPECT_EQ(column(3)[0], "");
}

INSTANTIATE_TEST_SUITE_P(Engines, DesignerReadBack, testing::ValuesIn(enginetest::engines),
                         enginetest::engineName);

} // namespace
