// The dialect file: reading terms with their escapes, the default section,
// long values, bad files, parameters and optional parts, and the shipped
// definitions.
#include "tests/tessary/model/treefixture.h"

#include "platform/ado/sqliteprovider.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/sys/profile.h"
#include "platform/vb/conversions.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/dialect/sqlini.h"
#include "tessary/model/dialect/sqlterm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tessary;

namespace {

// Follows a dialect term from the ini file to the statement that is run: escapes are read, the
// section is chosen, parameters are filled or bound, and the result is executed on SQLite. The
// reader is a single shared instance, so DialectFile redirects it for one test and its destructor
// undoes that. Tests that need a connection create the tree fixture first, then the dialect file
// if they use their own, then SqliteConnection; the locals are destroyed in reverse, so the
// connection closes first. The later tests check the shipped file itself.
const QString PO = QString(ParameterOpen);
const QString PC = QString(ParameterClose);

// Points the reader at a file of the test for the length of a test, and back
// at the shipped one afterwards.
class DialectFile {
public:
    // The file is closed before the path is set, so that the reader finds the whole content on
    // disk and not part of it in a write buffer.
    explicit DialectFile(const QByteArray &content) {
        m_path = m_dir.filePath(QStringLiteral("Sql.ini"));
        QFile f(m_path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        f.close();
        SqlIni::instance().setPath(m_path);
    }
    // Names a file that is never created in the fresh directory, which gives the case of a missing
    // file.
    DialectFile() { SqlIni::instance().setPath(m_dir.filePath(QStringLiteral("missing.ini"))); }
    // The destructor body runs before m_dir is destroyed, so the reader is pointed away before the
    // directory is deleted.
    ~DialectFile() { SqlIni::instance().setPath(QString()); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// A SQLite connection registered in the tree, so that its terms come
// through its companion as the program asks for them.
class SqliteConnection {
public:
    // Creates a new database file, opens it and registers the connection through MakeTree. The
    // global tree must already exist, as wrapper() goes through it.
    SqliteConnection() {
        const QString path = m_dir.filePath(QStringLiteral("t.db"));
        ado::SqliteProvider::createDatabase(path);
        connection = std::make_shared<ado::Connection>();
        connection->Open(QStringLiteral("Provider=SQLite;Data Source=") + path);
        MakeTree(QString(), QString(), QStringLiteral("t.db"), connection);
    }
    // m_dir is declared after connection and is therefore destroyed before it. Closing here
    // releases the file before its directory is removed.
    ~SqliteConnection() { connection->Close(); }
    // Connections are counted from 1, so this gives the right one as long as no other was
    // registered earlier in the test.
    CConnection wrapper() const { return gTree()->Connection(1); }
    ado::ConnectionPtr connection;

private:
    QTemporaryDir m_dir;
};

struct EscapeCase {
    const char *what;
    QString raw;
    QString read;
};

class ReadingEscapes : public testing::TestWithParam<EscapeCase> {};

TEST_P(ReadingEscapes, GiveTheCharactersTheyStandFor) {
    // The raw text goes into the file unchanged; with a backslash and n between a and b, the line
    // written is T=a\nb, still a single line of the file.
    DialectFile file("[SQL_]\nT=" + GetParam().raw.toUtf8() + "\n");
    EXPECT_EQ(COConnection::ReadSqlIni(QStringLiteral("SQL_"), QStringLiteral("T"), QString()),
              GetParam().read);
}

// A line break is read as carriage return and line feed. Bare angle brackets become the two marker
// characters while escaped ones become real brackets, so a comparison such as a < b cannot be
// taken for a parameter.
INSTANTIATE_TEST_SUITE_P(
    Terms, ReadingEscapes,
    testing::Values(EscapeCase{"LineBreak", QStringLiteral("a\\nb"), QStringLiteral("a\r\nb")},
                    EscapeCase{"Tab", QStringLiteral("a\\tb"), QStringLiteral("a\tb")},
                    EscapeCase{"BlanksKeptAtTheEnds", QStringLiteral("\\sa\\s"),
                               QStringLiteral(" a ")},
                    EscapeCase{"EscapedAngleBrackets", QStringLiteral("a \\< b \\> c"),
                               QStringLiteral("a < b > c")},
                    EscapeCase{"BareAngleBracketsAreParameters", QStringLiteral("x = <?Schema>"),
                               QStringLiteral("x = ") + PO + QStringLiteral("?Schema") + PC},
                    EscapeCase{"BothInOneTerm", QStringLiteral("<?A>\\<\\>"),
                               PO + QStringLiteral("?A") + PC + QStringLiteral("<>")}),
    [](const auto &info) { return std::string(info.param.what); });

TEST(DialectTerms, ComeFromTheDialectSectionElseTheDefaultSection) {
    modeltest::TreeFixture tree;
    // The provider SQLite is mapped to Lite, which makes SQL_Lite the dialect section. Own stands
    // in both sections to show which one wins, and OnlyDefault stands in SQL_ alone to show the
    // fallback.
    DialectFile file("[_Providers]\nSQLite=Lite\n"
                     "[SQL_Lite]\nOwn=lite value\nSame=default\n"
                     "[SQL_]\nOwn=default own\nOnlyDefault=from default\nSame=from default\n");
    SqliteConnection db;
    const CConnection c = db.wrapper();
    EXPECT_EQ(c.SqlTerm(QStringLiteral("Own")), QStringLiteral("lite value"));
    EXPECT_EQ(c.SqlTerm(QStringLiteral("OnlyDefault")), QStringLiteral("from default"));
    EXPECT_EQ(c.SqlTerm(QStringLiteral("Missing")), QString());
    // A dialect value equal to the caller's default is read again from "SQL_".
    QString section, defaultValue = QStringLiteral("default");
    // SQL_Lite holds Same=default, which equals the default passed in, so the value counts as not
    // found and SQL_ supplies "from default".
    EXPECT_EQ(c.SqlTerm(QStringLiteral("Same"), section, defaultValue),
              QStringLiteral("from default"));
    // The section handed back is still that of the dialect, although the value came from SQL_.
    EXPECT_EQ(section, QStringLiteral("SQL_Lite"));
}

TEST(DialectTerms, AnEmptyTermNameListsTheTermNamesOfBothSections) {
    modeltest::TreeFixture tree;
    DialectFile file("[_Providers]\nSQLite=Lite\n[SQL_Lite]\nA=1\nB=2\n[SQL_]\nC=3\n");
    SqliteConnection db;
    const QChar nul(0);
    // A null character follows each name, the last one included. The dialect's A and B come before
    // C from the default section.
    EXPECT_EQ(db.wrapper().SqlTerm(QString()),
              QStringLiteral("A") + nul + QStringLiteral("B") + nul + QStringLiteral("C") + nul);
}

TEST(DialectTerms, AValueLongerThanTheBufferIsReadCompletely) {
    // The value has 2999 + 3 = 3002 characters, and the END at its tail makes a cut visible.
    const QString value = QString(2999, QLatin1Char('x')) + QStringLiteral("END");
    DialectFile file("[SQL_]\nLong=" + value.toUtf8() + "\n");
    EXPECT_EQ(COConnection::ReadSqlIni(QStringLiteral("SQL_"), QStringLiteral("Long"), QString()),
              value);
    // 1000 + 4 * 512 is 3048, enough for the 3002 characters, whereas three steps of 512 would
    // give 2536. The check asks for at least this size because the instance, and with it the
    // buffer, is shared with other tests.
    EXPECT_GE(SqlIni::instance().bufferSize(), 1000 + 4 * 512);
}

struct BadFileCase {
    const char *what;
    std::optional<QByteArray> content; // nullopt: no file at all
};

class BadDialectFiles : public testing::TestWithParam<BadFileCase> {};

TEST_P(BadDialectFiles, GiveTheDefaults) {
    modeltest::TreeFixture tree;
    // Held by pointer because the case decides which constructor runs, while the object must live
    // until the end of the test to keep the path redirected.
    std::unique_ptr<DialectFile> file = GetParam().content
                                            ? std::make_unique<DialectFile>(*GetParam().content)
                                            : std::make_unique<DialectFile>();
    SqliteConnection db;
    const CConnection c = db.wrapper();
    QString section, defaultValue = QStringLiteral("fallback");
    EXPECT_EQ(c.SqlTerm(QStringLiteral("SV_ObjectsPro"), section, defaultValue),
              QStringLiteral("fallback"));
    // Without a default from the caller, a term that cannot be found is an empty string.
    EXPECT_EQ(c.SqlTerm(QStringLiteral("SF_ReservedNames")), QString());
    // Names are then decorated by the provider's own rules alone.
    EXPECT_EQ(c.DecorateName(QStringLiteral("a b")), QStringLiteral("\"a b\""));
    EXPECT_EQ(c.DecorateName(QStringLiteral("ab")), QStringLiteral("ab"));
}

// The garbage file also holds SF_ReservedNames on a line without an equals sign; the test asks for
// that term, so a bare name must not count as a value.
INSTANTIATE_TEST_SUITE_P(
    Files, BadDialectFiles,
    testing::Values(BadFileCase{"NoFile", std::nullopt},
                    BadFileCase{"SectionsWithoutKeys",
                                QByteArray("[_Providers]\n[SQL_SQLite]\n[SQL_]\n")},
                    BadFileCase{"NotAnIniFile", QByteArray("\x01\x02garbage\n[unclosed\n=novalue\n"
                                                           "SF_ReservedNames\n")},
                    BadFileCase{"Empty", QByteArray()}),
    [](const auto &info) { return std::string(info.param.what); });

// The pairs name their parameters without the question mark that the term writes before them.
struct OptionalCase {
    const char *what;
    QString term;
    TermParameters pairs;
    QString filled;
};

class OptionalParts : public testing::TestWithParam<OptionalCase> {};

TEST_P(OptionalParts, StayWithTheirValueOrGoWithout) {
    // Unescaping comes first because it turns <?Schema> into the marker characters by which a
    // parameter is recognised.
    const TermStatement s =
        fillTerm(SqlIni::unescape(GetParam().term), GetParam().pairs, QStringLiteral("T"), false);
    EXPECT_EQ(s.sql, GetParam().filled);
}

// In OneOfTwo, A has no value, so its bracketed part disappears as a whole, while B gives " b=2"
// and the result is "x b=2". In the last two cases the quote character around the parameter
// decides which character of the value is doubled.
INSTANTIATE_TEST_SUITE_P(
    Terms, OptionalParts,
    testing::Values(OptionalCase{"Given",
                                 QStringLiteral("SELECT 1[ WHERE s = <?Schema>]"),
                                 {{QStringLiteral("Schema"), QStringLiteral("main")}},
                                 QStringLiteral("SELECT 1 WHERE s = main")},
                    OptionalCase{"NotGiven",
                                 QStringLiteral("SELECT 1[ WHERE s = <?Schema>]"),
                                 {},
                                 QStringLiteral("SELECT 1")},
                    OptionalCase{"OneOfTwo",
                                 QStringLiteral("x[ a=<?A>][ b=<?B>]"),
                                 {{QStringLiteral("B"), QStringLiteral("2")}},
                                 QStringLiteral("x b=2")},
                    OptionalCase{"CaseSensitiveNames",
                                 QStringLiteral("x[ a=<?a>]"),
                                 {{QStringLiteral("A"), QStringLiteral("1")}},
                                 QStringLiteral("x")},
                    OptionalCase{"ApostropheDoubledInALiteral",
                                 QStringLiteral("n = '<?Name>'"),
                                 {{QStringLiteral("Name"), QStringLiteral("it's")}},
                                 QStringLiteral("n = 'it''s'")},
                    OptionalCase{"QuoteDoubledInAQuotedName",
                                 QStringLiteral("FROM \"<?Name>\""),
                                 {{QStringLiteral("Name"), QStringLiteral("a\"b")}},
                                 QStringLiteral("FROM \"a\"\"b\"")}),
    [](const auto &info) { return std::string(info.param.what); });

TEST(DialectTerms, AnUnresolvedParameterOutsideAnOptionalPartIsReportedAndGivesNoTerm) {
    forms::ScriptedAnswerer answers;
    // The handler checks the prompt while it is being shown, so it has to be queued before
    // fillTerm runs.
    answers.answerMessage(forms::vbOK, [](const forms::Prompt &p) {
        EXPECT_EQ(p.text, QStringLiteral("Unresolved parameter ") + PO + QStringLiteral("?Schema") +
                              PC + QStringLiteral(" in term SV_Broken."));
        EXPECT_EQ(p.buttons, forms::vbOKOnly);
    });
    const TermStatement s = fillTerm(SqlIni::unescape(QStringLiteral("SELECT <?Schema>")), {},
                                     QStringLiteral("SV_Broken"), true);
    EXPECT_TRUE(s.sql.isEmpty());
    // No answers remaining means the message was shown; otherwise the checks inside the handler
    // would have been passed over unnoticed.
    EXPECT_EQ(answers.remaining(), 0u);
}

TEST(DialectTerms, AQuotedParameterIsBoundSoThatNoNameChangesTheStatement) {
    modeltest::TreeFixture tree;
    // The apostrophes around the parameter belong to the term. The expected statement ends in name
    // = ? without them, so the whole quoted piece gives way to one bound value.
    DialectFile file("[_Providers]\nSQLite=Lite\n[SQL_Lite]\n"
                     "SV_Find=SELECT name FROM sqlite_master WHERE name = '<?ObjectName>'\n");
    SqliteConnection db;
    db.connection->Execute(QStringLiteral("CREATE TABLE \"it's\" (a)"));
    db.connection->Execute(QStringLiteral("CREATE TABLE other (a)"));
    const CConnection c = db.wrapper();
    // Pasted into the literal as it stands, the second name would give name = 'x' OR '1'='1' and
    // list both tables. Bound as a value it matches no table, so the result is empty.
    for (const QString &name : {QStringLiteral("it's"), QStringLiteral("x' OR '1'='1")}) {
        SCOPED_TRACE(name.toStdString());
        const TermStatement s =
            c.SqlTermStatement(QStringLiteral("SV_Find"), {{QStringLiteral("ObjectName"), name}});
        EXPECT_EQ(s.sql, QStringLiteral("SELECT name FROM sqlite_master WHERE name = ?"));
        ado::RecordsetPtr rs = c.run(s);
        QStringList found;
        for (; !rs->EOF_(); rs->MoveNext())
            found << vb::CStr(rs->Fields()->Item(std::int32_t(0))->Value());
        EXPECT_EQ(found, name == QLatin1String("it's") ? QStringList{name} : QStringList{});
    }
}

TEST(ShippedDialects, MapTheProvidersOfTheThreeEnginesToSectionsWithTheirTerms) {
    const QString file =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Sql.ini"));
    ASSERT_TRUE(QFile::exists(file)) << "Sql.ini is installed beside the program";
    const sys::ProfileFile ini(file);
    for (const char *key : {"SQLite", "~psqlodbcw.so", "~libmaodbc.so"}) {
        SCOPED_TRACE(key);
        const QString dialect =
            ini.value(QStringLiteral("_Providers"), QLatin1String(key), QString());
        // An empty dialect would turn the section name below into SQL_, and the default section
        // would then be checked in place of the provider's own.
        ASSERT_FALSE(dialect.isEmpty());
        const QString section = QStringLiteral("SQL_") + dialect;
        for (const char *term : {"SV_ObjectsPro", "SF_ReservedNames", "SF_UndecoratedNamePattern",
                                 "SV_ObjectSource", "SV_Columns"})
            EXPECT_FALSE(ini.value(section, QLatin1String(term), QString()).isEmpty()) << term;
    }
}

TEST(ShippedDialects, FillEveryParameterOfEveryTermWithTheObjectParameters) {
    const QString file =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Sql.ini"));
    const sys::ProfileFile ini(file);
    // The values are placeholders; what counts is the set of names. A shipped term that uses
    // another parameter outside an optional part would be reported as unresolved, so a new
    // parameter has to be added here as well.
    const TermParameters pairs = {{QStringLiteral("Catalog"), QStringLiteral("c")},
                                  {QStringLiteral("Schema"), QStringLiteral("s")},
                                  {QStringLiteral("ObjectName"), QStringLiteral("o")},
                                  {QStringLiteral("Table"), QStringLiteral("t")},
                                  {QStringLiteral("Alias"), QStringLiteral("a")},
                                  {QStringLiteral("Columns"), QStringLiteral("c")},
                                  {QStringLiteral("Column"), QStringLiteral("c")},
                                  {QStringLiteral("SqlName"), QStringLiteral("n")}};
    for (const QString &section : ini.sections()) {
        // Passes over sections such as _Providers, which maps keys to dialects and holds no terms.
        if (!section.startsWith(QLatin1String("SQL_")))
            continue;
        for (const QString &key : ini.keys(section)) {
            if (!key.startsWith(QLatin1String("SV_")) && !key.startsWith(QLatin1String("SF_")))
                continue;
            SCOPED_TRACE((section + QLatin1Char('/') + key).toStdString());
            const QString term = SqlIni::unescape(ini.value(section, key, QString()));
            const TermStatement s = fillTerm(term, pairs, key, true);
            EXPECT_FALSE(s.sql.contains(ParameterOpen));
            EXPECT_FALSE(s.sql.contains(ParameterClose));
            // An unresolved parameter yields an empty statement, which would pass the two marker
            // checks above. This check catches that for SV_ terms; an SF_ term may be empty.
            if (key.startsWith(QLatin1String("SV_"))) {
                EXPECT_FALSE(s.sql.isEmpty());
            }
        }
    }
}

TEST(ShippedDialects, ListTheTriggersOfASqliteFile) {
    modeltest::TreeFixture tree;
    // No DialectFile is created in this test, so the terms come from the shipped definitions.
    SqliteConnection db;
    db.connection->Execute(QStringLiteral("CREATE TABLE t (a)"));
    // The apostrophe and the blank in the trigger's name must come back unchanged from the query.
    db.connection->Execute(
        QStringLiteral("CREATE TRIGGER \"it's trigger\" AFTER INSERT ON t BEGIN SELECT 1; END"));
    const CConnection c = db.wrapper();
    EXPECT_EQ(companionAt(1)->DBDriver(), QStringLiteral("SQLite"));
    EXPECT_EQ(companionAt(1)->SqlIniSection(), QStringLiteral("SQL_SQLite"));
    ado::RecordsetPtr rs = c.run(
        c.SqlTermStatement(QStringLiteral("SV_ObjectsPro"),
                           {{QStringLiteral("Catalog"), {}}, {QStringLiteral("Schema"), {}}}));
    // Stops the test on an empty result, since the next checks read fields of the current row.
    ASSERT_FALSE(rs->EOF_());
    // Fields are counted from 0, so the third column holds the object's name and the fourth its
    // type. The first row has to be the trigger although table t exists too.
    EXPECT_EQ(vb::CStr(rs->Fields()->Item(std::int32_t(2))->Value()),
              QStringLiteral("it's trigger"));
    EXPECT_EQ(vb::CStr(rs->Fields()->Item(std::int32_t(3))->Value()), QStringLiteral("TRIGGER"));
}

} // namespace
