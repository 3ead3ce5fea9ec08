// A column's type read back as what it is: the type the engine's catalog
// says the column was declared with becomes a named entry of the list
// where that entry writes the very same type again, and stays the engine's
// own spelling otherwise ("_timestamp(3) with time zone", "_bit(8)",
// "_int(10) unsigned"), which Create Table and Alter write again as it is.
#include "tessary/designer/struct/frmstruct_p.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/sqlitetypes.h"
#include "platform/adox/ddldialect.h"

#include <QRegularExpression>

namespace tessary {

namespace {

// A declared type, in small letters as the engine's catalog writes it, that
// the named entry writes again as it is; the size and scale are captured.
struct NamedSpelling {
    const char *family; // as providerFamily() names it
    const char *declared;
    const char *caption;
    bool autoNumber; // the spelling of a column that numbers itself
};
const NamedSpelling namedSpellings[] = {
    {"PostgreSQL", "integer", "AutoNumber", true},
    {"PostgreSQL", "integer", "Long", false},
    {"PostgreSQL", "smallint", "Integer", false},
    {"PostgreSQL", "bigint", "BigInt", false},
    {"PostgreSQL", "real", "Single", false},
    {"PostgreSQL", "double precision", "Double", false},
    {"PostgreSQL", "boolean", "Boolean", false},
    {"PostgreSQL", "character varying\\((\\d+)\\)", "Text", false},
    {"PostgreSQL", "text", "Memo", false},
    {"PostgreSQL", "numeric\\((\\d+),(\\d+)\\)", "Decimal", false},
    {"PostgreSQL", "bytea", "Binary", false},
    {"PostgreSQL", "timestamp without time zone", "Date", false},
    {"~myodbc3.dll", "int\\(11\\)", "AutoNumber", true},
    {"~myodbc3.dll", "int\\(11\\)", "Long", false},
    {"~myodbc3.dll", "smallint\\(6\\)", "Integer", false},
    {"~myodbc3.dll", "bigint\\(20\\)", "BigInt", false},
    {"~myodbc3.dll", "tinyint\\(1\\)", "Boolean", false},
    {"~myodbc3.dll", "tinyint\\(3\\) unsigned", "Byte", false},
    {"~myodbc3.dll", "float", "Single", false},
    {"~myodbc3.dll", "double", "Double", false},
    {"~myodbc3.dll", "decimal\\((\\d+),(\\d+)\\)", "Decimal", false},
    {"~myodbc3.dll", "varchar\\((\\d+)\\)", "Text", false},
    {"~myodbc3.dll", "longtext", "Memo", false},
    {"~myodbc3.dll", "datetime\\(6\\)", "Date", false},
    {"~myodbc3.dll", "longblob", "Binary", false},
};

// How a column that numbers itself is declared where the named AutoNumber
// (32 bits) would not hold its numbers; %1 is its declared type.
struct OwnCounter {
    const char *family;
    const char *declared;
    const char *spelling;
};
const OwnCounter ownCounters[] = {
    {"PostgreSQL", "bigint", "bigserial"},
    {"PostgreSQL", "smallint", "smallserial"},
    {"~myodbc3.dll", ".+", "%1 auto_increment"},
};

bool wholly(const char *pattern, const QString &text, QRegularExpressionMatch *match = nullptr) {
    const QRegularExpression re(QStringLiteral("^(?:%1)$").arg(QLatin1String(pattern)));
    const QRegularExpressionMatch m = re.match(text);
    if (match)
        *match = m;
    return m.hasMatch();
}

// The affinity SQLite gives a declared type, by its own rules.
char sqliteAffinity(const QString &declared) {
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT")))
        return 'i';
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) ||
        t.contains(QLatin1String("TEXT")))
        return 't';
    if (t.trimmed().isEmpty() || t.contains(QLatin1String("BLOB")))
        return 'b';
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) ||
        t.contains(QLatin1String("DOUB")))
        return 'r';
    return 'n';
}

vb::Variant sizeOrEmpty(const vb::Variant &v) {
    return v.isNull() || v.isEmpty() ? vb::Variant() : v;
}

} // namespace

std::int32_t frmStructPrivate::NamedTypeNumber(const QString &caption) const {
    const std::pair<const char *, std::int32_t> named[] = {
        {"Text", mlngTextType},
        {"Memo", mlngMemoType},
        {"Boolean", 11},
        {"Byte", 17},
        {"Integer", 2},
        {"Long", 3},
        {"BigInt", 20},
        {"Single", 4},
        {"Double", 5},
        {"Currency", 6},
        {"Decimal", ado::adNumeric},
        {"Date", mlngDateType},
        {"Binary", 205},
        {"AutoNumber", 0},
    };
    for (const auto &[name, number] : named)
        if (caption == QLatin1String(name))
            return number;
    return -1;
}

std::optional<frmStructPrivate::ReadType>
frmStructPrivate::TypeOfDeclared(const QString &declared, bool untyped, bool autoNumber,
                                 std::int32_t dataType, const vb::Variant &length,
                                 const vb::Variant &precision, const vb::Variant &scale) const {
    const QString family = providerFamily(m_providerKey);
    const QString text = declared.simplified();
    const QString lower = text.toLower();
    auto own = [&](const QString &spelling) {
        ReadType t;
        t.number = dataType >= 0 ? dataType : mlngTextType;
        t.caption = spelling;
        t.own = true;
        return t;
    };
    auto named = [&](const QString &caption, const vb::Variant &size, const vb::Variant &scale) {
        ReadType t;
        t.number = NamedTypeNumber(caption);
        t.caption = caption;
        t.size = size;
        t.scale = scale;
        return t;
    };
    if (family == QLatin1String("SQLite")) {
        // The declared text is the type: a named entry where it writes a
        // type the engine and this program read alike (the same affinity,
        // kind, size and scale, "DOUBLE PRECISION" for "DOUBLE"), else the
        // text as declared (JSON, DATE, a column of no type).
        if (untyped || text.isEmpty())
            return own(QString());
        if (autoNumber && lower == QLatin1String("integer"))
            return named(QStringLiteral("AutoNumber"), {}, {});
        const ado::sqlite::DeclaredType was = ado::sqlite::parseDeclaredType(text);
        if (!was.known)
            return own(text);
        const std::int32_t number = autoNumber ? 3 : ListedType(NamedKind(dataType));
        QString caption;
        for (const char *name : {"Text", "Memo", "Boolean", "Byte", "Integer", "Long", "BigInt",
                                 "Single", "Double", "Currency", "Decimal", "Date", "Binary"})
            if (NamedTypeNumber(QLatin1String(name)) == number)
                caption = QLatin1String(name);
        if (caption.isEmpty())
            return own(text);
        const int params = TypeParamCount(vb::Variant(number), caption);
        const vb::Variant size = params == 1   ? sizeOrEmpty(length)
                                 : params >= 2 ? sizeOrEmpty(precision)
                                               : vb::Variant();
        const vb::Variant places = params >= 2 ? sizeOrEmpty(scale) : vb::Variant();
        const int n = size.isEmpty() ? 0 : vb::CLng(size);
        const QString written =
            adox::typeName(adox::ddlDialectFor(QStringLiteral("SQLite"), QStringLiteral("SQLite")),
                           ado::DataTypeEnum(number), n, params >= 2 ? n : 0,
                           places.isEmpty() ? 0 : vb::CLng(places));
        const ado::sqlite::DeclaredType again = ado::sqlite::parseDeclaredType(written);
        if (again.type != was.type || again.size != was.size || again.precision != was.precision ||
            again.scale != was.scale || sqliteAffinity(written) != sqliteAffinity(text))
            return own(text);
        return named(caption, size, places);
    }
    if (family != QLatin1String("PostgreSQL") && family != QLatin1String("~myodbc3.dll"))
        return std::nullopt;
    if (text.isEmpty())
        return std::nullopt;
    for (const NamedSpelling &n : namedSpellings) {
        QRegularExpressionMatch m;
        if (family != QLatin1String(n.family) || n.autoNumber != autoNumber ||
            !wholly(n.declared, lower, &m))
            continue;
        const vb::Variant size =
            m.lastCapturedIndex() >= 1 ? vb::Variant(m.captured(1).toInt()) : vb::Variant();
        const vb::Variant places =
            m.lastCapturedIndex() >= 2 ? vb::Variant(m.captured(2).toInt()) : vb::Variant();
        return named(QLatin1String(n.caption), size, places);
    }
    if (autoNumber)
        for (const OwnCounter &c : ownCounters)
            if (family == QLatin1String(c.family) && wholly(c.declared, lower))
                return own(QString::fromLatin1(c.spelling).replace(QLatin1String("%1"), text));
    return own(text);
}

} // namespace tessary
