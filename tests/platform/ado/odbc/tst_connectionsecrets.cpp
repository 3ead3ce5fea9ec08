// Connection strings read as ODBC writes them (values in braces with "}}"
// for a brace, quoted values, a driver's string inside Extended
// Properties), and no secret at any depth in what is stored or shown.
#include "platform/ado/connectionstring.h"
#include "platform/ado/odbcdatasources.h"
#include "platform/ado/odbcprovider.h"

#include <QStringList>

#include <gtest/gtest.h>

using ado::ConnectionString;

namespace {

struct QuotingCase {
    const char *label;
    const char *text;
    const char *key;   // whose value is read
    const char *value; // as the driver is to get it
};

class OdbcQuoting : public testing::TestWithParam<QuotingCase> {};

// Each way ODBC quotes a value is read as one value, and written back as it
// came.
TEST_P(OdbcQuoting, ReadsTheValueWholeAndWritesItBackAsItCame) {
    const QuotingCase &c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    const ConnectionString parsed(text);
    EXPECT_EQ(parsed.value(QString::fromUtf8(c.key)), QString::fromUtf8(c.value));
    EXPECT_EQ(ConnectionString(parsed.toString()).pairs(), parsed.pairs());
    EXPECT_EQ(ConnectionString::withoutSecrets(text), text) << "no secret: unchanged";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OdbcQuoting,
    testing::Values(
        QuotingCase{"Plain", "Driver={MariaDB};Server=h;Database=d", "Server", "h"},
        QuotingCase{"BracedDriver", "Driver={PostgreSQL Unicode};Server=h", "Driver",
                    "{PostgreSQL Unicode}"},
        QuotingCase{"BracedSemicolon", "Server={a;b};Database=d", "Server", "{a;b}"},
        QuotingCase{"DoubledBrace", "Server={a}}b;c};Database=d", "Server", "{a}}b;c}"},
        QuotingCase{"OpenBraceInside", "Server={a{b};Database=d", "Server", "{a{b}"},
        QuotingCase{"UnclosedBraceTakesTheRest", "Server={a;Database=d", "Server", "{a;Database=d"},
        QuotingCase{"DoubleQuoted", "Server=\"a;b\";Database=d", "Server", "a;b"},
        QuotingCase{"SingleQuoted", "Server='a;''b';Database=d", "Server", "a;'b"},
        QuotingCase{"BlanksAroundBraces", "Server = {a;b} ;Database=d", "Database", "d"}),
    [](const testing::TestParamInfo<QuotingCase> &info) { return info.param.label; });

struct SecretCase {
    const char *label;
    const char *text; // holds the secret Se;cr}et or Hunter2Plain, or none
    const char *kept; // a value that stays
};

class Secrets : public testing::TestWithParam<SecretCase> {};

// Whatever the quoting and however deep, the secret is neither kept nor
// shown, and what is not secret stays.
TEST_P(Secrets, NoSecretIsKeptOrShownAtAnyDepth) {
    const SecretCase &c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    for (const QString &written :
         {ConnectionString::withoutSecrets(text),
          ConnectionString::withSecretsMasked(text, QStringLiteral("********"))}) {
        SCOPED_TRACE(written.toStdString());
        for (const char *secret : {"Se;cr", "cr}}et", "Brace", "Hunter2Plain", "tok3n"})
            EXPECT_FALSE(written.contains(QLatin1String(secret)));
        EXPECT_TRUE(written.contains(QString::fromUtf8(c.kept)));
        // Read again, it is the same string: nothing of the secret became keys.
        EXPECT_EQ(ConnectionString::withoutSecrets(written),
                  ConnectionString::withoutSecrets(text));
    }
    EXPECT_TRUE(ConnectionString::withSecretsMasked(text, QStringLiteral("********"))
                    .contains(QStringLiteral("********")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Secrets,
    testing::Values(
        SecretCase{"Top", "Driver={MariaDB};Uid=sec;Pwd=Hunter2Plain;Database=d", "Database=d"},
        SecretCase{"TopBraced", "Driver={MariaDB};Uid=sec;Pwd={Se;cr}}et{Brace};Database=d",
                   "Database=d"},
        SecretCase{"TopQuoted", "Provider=MSDASQL;Password=\"Se;cr}}et{Brace\";Database=d",
                   "Database=d"},
        SecretCase{"Nested",
                   "Provider=MSDASQL;Extended Properties=\"Driver={MariaDB};Server=h;Uid=sec;"
                   "Pwd=Hunter2Plain\"",
                   "Server=h"},
        SecretCase{"NestedBraced",
                   "Provider=MSDASQL;Extended Properties=\"Driver={MariaDB};Server=h;"
                   "Pwd={Se;cr}}et{Brace}\"",
                   "Server=h"},
        SecretCase{"NestedInBraces",
                   "Provider=MSDASQL;Extended Properties={Driver={{MariaDB}};Server=h;"
                   "PASSWORD=Hunter2Plain};Mode=Read",
                   "Mode=Read"},
        SecretCase{"TwoDeep",
                   "Provider=MSDASQL;Extended Properties=\"Server=h;Options='Database=d;"
                   "Pwd=Hunter2Plain'\"",
                   "Server=h"},
        SecretCase{"DriversOwnKey", "Driver={PostgreSQL Unicode};Server=h;SSLPassword=Hunter2Plain",
                   "Server=h"},
        SecretCase{"Token", "Driver={x};Server=h;AccessToken=tok3n", "Server=h"},
        SecretCase{"DriversOptionString",
                   "Driver={PostgreSQL Unicode};Server=h;pqopt={user=a password=Hunter2Plain}",
                   "Server=h"}),
    [](const testing::TestParamInfo<SecretCase> &info) { return info.param.label; });

// The braced password reaches the driver whole, as ODBC quotes it.
TEST(OdbcConnectionString, ABracedPasswordReachesTheDriverWhole) {
    const ConnectionString text(
        QStringLiteral("Provider=MSDASQL;Driver={MariaDB};Uid=sec;Pwd={Se;cr}}et{Brace}"));
    EXPECT_EQ(text.value(QStringLiteral("Pwd")), QStringLiteral("{Se;cr}}et{Brace}"));
    EXPECT_EQ(ConnectionString::unbraced(text.value(QStringLiteral("Pwd"))),
              QStringLiteral("Se;cr}et{Brace"));
    EXPECT_EQ(ado::OdbcProvider::odbcConnectionString(text),
              QStringLiteral("Driver={MariaDB};Uid=sec;Pwd={Se;cr}}et{Brace}"));
}

// A connection file names a driver only by a name the driver manager has
// registered: a path, a name it does not know, or a file data source (read
// or written) is refused with the reason, at any depth.
TEST(OdbcDriverRefusal, APathOrAnUnregisteredDriverIsRefusedWithTheReason) {
    const QStringList registered = ado::odbcDrivers();
    struct Case {
        const char *text;
        const char *says; // empty: allowed
    } cases[] = {
        {"Provider=MSDASQL;Driver=/tmp/libevil.so;Database=sales", "by the path '/tmp/libevil.so'"},
        {"Provider=MSDASQL;Driver={/tmp/libevil.so};Database=sales",
         "by the path '/tmp/libevil.so'"},
        {"Provider=MSDASQL;Extended Properties=\"Driver=../lib/libevil.so\"",
         "by the path '../lib/libevil.so'"},
        {"Provider=MSDASQL;Driver=libevil.so", "'libevil.so', which the ODBC driver manager"},
        {"Provider=MSDASQL;FileDSN=/tmp/evil.dsn", "file data source '/tmp/evil.dsn'"},
        {"Provider=MSDASQL;DSN=x;SaveFile=/tmp/out.dsn", "file data source '/tmp/out.dsn'"},
        {"Provider=MSDASQL;DSN=corvane_pg", ""},
        {"Provider=SQLite;Data Source=/tmp/a.db", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QString refusal = ado::odbcDriverRefusal(QString::fromUtf8(c.text));
        if (*c.says)
            EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.says))) << refusal.toStdString();
        else
            EXPECT_EQ(refusal, QString());
    }
    // A driver the driver manager has registered, in braces or not.
    if (registered.isEmpty())
        GTEST_SKIP() << "no ODBC driver registered; run under scripts/servers.sh";
    for (const QString &driver : registered) {
        EXPECT_EQ(ado::odbcDriverRefusal(QStringLiteral("Driver={%1};Server=h").arg(driver)),
                  QString());
        EXPECT_EQ(
            ado::odbcDriverRefusal(QStringLiteral("Driver=%1;Server=h").arg(driver.toUpper())),
            QString());
    }
}

} // namespace
