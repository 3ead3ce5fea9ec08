// The provider's data types: the Type column's list (named generic types
// and the provider's own types), how many size parameters a type takes and
// how large a size may be, and the name a chosen type has in DDL.
#include "tessary/designer/struct/frmstruct_p.h"

#include "platform/ado/adoconstants.h"
#include "platform/com/stddataformat.h"
#include "platform/vb/conversions.h"
#include "tessary/designer/grd/grd.h"
#include "tessary/model/connection/cconnection.h"

#include <QRegularExpression>

#include <algorithm>

namespace tessary {

namespace {

struct ProviderDefaults {
    const char *key;
    std::int32_t text, date, memo;
};
const ProviderDefaults providerDefaults[] = {
    {"~myodbc.dll", 200, 135, 203},       {"OraOLEDB.Oracle.1", 200, 135, 203},
    {"Advantage.OLEDB.1", 200, 135, 201}, {"ASAProv.80", 129, 133, 203},
    {"~DBODBC8.DLL", 129, 133, 203},      {"~myodbc3.dll", 200, 135, 201},
};

// The names a generic type has where the provider's types rowset has no
// best match for it.
struct Replacement {
    const char *key;
    const char *caption;
    const char *name;
};
const Replacement replacements[] = {
    {"SQLOLEDB.1", "Text", "nvarchar"},
    {"OraOLEDB.Oracle.1", "Memo", "LONG"},
    {"OraOLEDB.Oracle.1", "Boolean", "CHAR(1)"},
    {"OraOLEDB.Oracle.1", "Byte", "NUMBER(3)"},
    {"OraOLEDB.Oracle.1", "Currency", "NUMBER(19,4)"},
    {"OraOLEDB.Oracle.1", "AutoNumber", "NUMBER(10)"},
    {"Advantage.OLEDB.1", "Byte", "Short"},
    {"Advantage.OLEDB.1", "Currency", "CurDouble"},
    {"Advantage.OLEDB.1", "Text", "CHAR"},
    {"Advantage.OLEDB.1", "Single", "Double"},
    {"Advantage.OLEDB.1", "Integer", "Short"},
    {"Advantage.OLEDB.1", "AutoNumber", "AUTOINC"},
    {"~myodbc3.dll", "Boolean", "BOOL"},
    {"~myodbc3.dll", "Byte", "TINYINT UNSIGNED"},
    {"~myodbc3.dll", "Currency", "DECIMAL(19,4)"},
    {"~myodbc3.dll", "Memo", "LONGTEXT"},
    {"~myodbc3.dll", "AutoNumber", "INT AUTO_INCREMENT"},
    {"~myodbc3.dll", "Date", "DATETIME"},
    {"PostgreSQL", "Boolean", "BOOLEAN"},
    {"PostgreSQL", "Byte", "SMALLINT"},
    {"PostgreSQL", "Currency", "NUMERIC(19,4)"},
    {"PostgreSQL", "Memo", "TEXT"},
    {"PostgreSQL", "AutoNumber", "SERIAL"},
    {"PostgreSQL", "Date", "TIMESTAMP"},
    {"SQLite", "AutoNumber", "INTEGER"},
};

QString optionCaption(const QString &caption) {
    return QLatin1Char('"') + QString(caption).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString withoutParentheses(QString name) {
    if (name.endsWith(QStringLiteral("()")))
        name.chop(2);
    return name;
}

vb::Variant field(const ado::RecordsetPtr &rs, int index) {
    return rs->Fields()->Item(vb::Variant(std::int32_t(index)))->Value();
}

} // namespace

// Where one provider key stands for a family of drivers: the MariaDB and
// MySQL drivers write as the MySQL driver does, PostgreSQL's and SQLite's
// keys name their engines.
QString providerFamily(const QString &key) {
    const QString lower = key.toLower();
    if (lower.startsWith(QStringLiteral("~libmaodbc")) ||
        lower.startsWith(QStringLiteral("~libmyodbc")))
        return QStringLiteral("~myodbc3.dll");
    if (lower.startsWith(QStringLiteral("~psqlodbc")))
        return QStringLiteral("PostgreSQL");
    return key;
}

bool namesFractionDigits(const QString &key, std::int32_t type) {
    return (type == ado::adDBTime || type == ado::adDBTimeStamp) &&
           providerFamily(key) == QLatin1String("~myodbc3.dll");
}

void frmStructPrivate::LoadTypeList() {
    mstrQuote.clear();
    mstrQuoteSuffix.clear();
    vb::resumeNext([&] {
        mstrQuote =
            vb::CStr(basDDL::InfoLiteral(mConnection, ado::adSchemaDBInfoLiterals,
                                         QStringLiteral("QUOTE"), QStringLiteral("LiteralValue")));
    });
    vb::resumeNext([&] {
        mstrQuoteSuffix = vb::CStr(basDDL::InfoLiteral(mConnection, ado::adSchemaDBInfoLiterals,
                                                       QStringLiteral("QUOTE_SUFFIX"),
                                                       QStringLiteral("LiteralValue")));
    });
    if (mstrQuoteSuffix.isEmpty())
        mstrQuoteSuffix = mstrQuote;
    // Names the designer makes keep to 64 characters, what a server
    // commonly keeps (a driver may report more than its server keeps), or
    // to the engine's own limit where that is shorter.
    mMaxNameLength = 64;
    vb::resumeNext([&] {
        const vb::Variant longest =
            basDDL::InfoLiteral(mConnection, ado::adSchemaDBInfoLiterals,
                                QStringLiteral("TABLE_NAME"), QStringLiteral("Maxlen"));
        if (!longest.isNull() && !longest.isEmpty() && vb::CLng(longest) > 0)
            mMaxNameLength = std::min(mMaxNameLength, int(vb::CLng(longest)));
    });
    mlngTextType = 202;
    mlngDateType = 135;
    mlngMemoType = 203;
    const QString family = providerFamily(m_providerKey);
    for (const ProviderDefaults &p : providerDefaults)
        if (family == QLatin1String(p.key)) {
            mlngTextType = p.text;
            mlngDateType = p.date;
            mlngMemoType = p.memo;
        }
    mcolTypeParams.clear();
    m_listedTypes.clear();
    m_typeMaxSize.clear();
    m_providerTypeCaptions.clear();
    const std::pair<QString, std::int32_t> named[] = {
        {QStringLiteral("Text"), mlngTextType},
        {QStringLiteral("Memo"), mlngMemoType},
        {QStringLiteral("Boolean"), 11},
        {QStringLiteral("Byte"), 17},
        {QStringLiteral("Integer"), 2},
        {QStringLiteral("Long"), 3},
        {QStringLiteral("BigInt"), ado::adBigInt},
        {QStringLiteral("Single"), 4},
        {QStringLiteral("Double"), 5},
        {QStringLiteral("Currency"), 6},
        // An exact number with its precision and scale, and bytes, are named
        // as the others: no column needs to show the engine's own spelling.
        {QStringLiteral("Decimal"), ado::adNumeric},
        {QStringLiteral("Date"), mlngDateType},
        {QStringLiteral("Binary"), ado::adLongVarBinary},
        {QStringLiteral("AutoNumber"), 0},
    };
    QStringList entries;
    for (const auto &[caption, value] : named) {
        entries << optionCaption(caption) + QLatin1Char(',') + QString::number(value);
        m_listedTypes.insert(value);
    }
    // The largest size of a type, where the provider tells it: a named
    // entry takes that of the first provider type of its number.
    auto noteMaxSize = [this](const QString &caption, const vb::Variant &size) {
        if (!size.isNull() && !size.isEmpty() && vb::CDbl(size) > 0 && vb::CDbl(size) < 2e9 &&
            !m_typeMaxSize.contains(caption))
            m_typeMaxSize.insert(caption, vb::CLng(size));
    };
    if (mConnection) {
        const bool mariaFamily = family == QLatin1String("~myodbc3.dll");
        vb::resumeNext([&] {
            ado::RecordsetPtr rs = mConnection->OpenSchema(ado::adSchemaProviderTypes);
            for (; !rs->EOF_(); rs->MoveNext()) {
                QString name = vb::CStr(field(rs, 0));
                if (name.endsWith(QStringLiteral("()"))) {
                    name.chop(2);
                    if (name == QLatin1String("AutoIncrement"))
                        name = QStringLiteral("AutoInc");
                }
                // MariaDB's and MySQL's drivers mark every number type as
                // one that fills itself, as any of them may be given
                // AUTO_INCREMENT; none does so by itself there, and taken
                // as such, a decimal column would have no type of its own.
                const bool autoUnique =
                    !mariaFamily && vb::CBool(field(rs, 11).isNull() ? false : field(rs, 11));
                const std::int32_t value = autoUnique ? 0 : vb::CLng(field(rs, 1));
                const vb::Variant params = field(rs, 5);
                const QString createParams = params.isNull() ? QString() : vb::CStr(params);
                if (!createParams.isEmpty()) {
                    const std::int32_t count =
                        std::int32_t(createParams.split(QLatin1Char(',')).size());
                    const auto known = mcolTypeParams.constFind(name);
                    if (known != mcolTypeParams.cend()) {
                        mcolTypeParams[name] = std::max(*known, count);
                        continue;
                    }
                    mcolTypeParams.insert(name, count);
                }
                vb::resumeNext([&] {
                    const vb::Variant size = field(rs, 2);
                    noteMaxSize(QLatin1Char('_') + name, size);
                    for (const auto &[caption, number] : named)
                        if (number == value && number != 0)
                            noteMaxSize(caption, size);
                });
                entries << optionCaption(QLatin1Char('_') + name) + QLatin1Char(',') +
                               QString::number(value);
                m_providerTypeCaptions.insert(name.toLower(), QLatin1Char('_') + name);
                m_listedTypes.insert(value);
            }
        });
    }
    // The engine's own types read from its catalog stay in the list.
    for (auto own = m_ownTypes.cbegin(); own != m_ownTypes.cend(); ++own) {
        entries << optionCaption(own.key()) + QLatin1Char(',') + QString::number(own.value());
        m_listedTypes.insert(own.value());
    }
    m_typeEntries = entries;
    ApplyTypeList();
}

void frmStructPrivate::ApplyTypeList() {
    vb::resumeNext([&] {
        auto format = std::make_shared<com::StdDataFormat>();
        format->setType(com::StdDataFormat::fmtCustom);
        format->setFormat(QStringLiteral("Options(") + m_typeEntries.join(QLatin1Char(',')) +
                          QLatin1Char(')'));
        grd1->setDataFormat(colType, format);
    });
}

QString frmStructPrivate::OwnTypeCaption(const QString &text, std::int32_t number) {
    const QString caption = QLatin1Char('_') + text;
    if (m_ownTypes.contains(caption))
        return caption;
    // A type of the provider's list of that very name is that entry.
    for (const QString &entry : std::as_const(m_typeEntries))
        if (entry.startsWith(optionCaption(caption) + QLatin1Char(',')))
            return caption;
    m_ownTypes.insert(caption, number);
    m_typeEntries << optionCaption(caption) + QLatin1Char(',') + QString::number(number);
    m_listedTypes.insert(number);
    ApplyTypeList();
    return caption;
}

bool frmStructPrivate::IsOwnType(const QString &caption) const {
    return m_ownTypes.contains(caption);
}

std::int32_t frmStructPrivate::TypeParamCount(const vb::Variant &type,
                                              const QString &caption) const {
    if (!caption.startsWith(QLatin1Char('_'))) {
        const std::int32_t t = type.isEmpty() || type.isNull() ? -1 : vb::CLng(type);
        if (t == 129 || t == 130 || t == 200 || t == 202)
            return 1;
        // Exact numbers take their precision and scale on every engine.
        return t == ado::adNumeric || t == ado::adDecimal || t == ado::adVarNumeric ? 2 : 0;
    }
    return mcolTypeParams.value(caption.mid(1), 0);
}

std::int32_t frmStructPrivate::NamedKind(std::int32_t type) {
    switch (type) {
    case ado::adDecimal:
    case ado::adNumeric:
    case ado::adVarNumeric:
        return ado::adNumeric;
    case ado::adBinary:
    case ado::adVarBinary:
    case ado::adLongVarBinary:
        return ado::adLongVarBinary;
    default:
        return type;
    }
}

std::int32_t frmStructPrivate::ListedType(std::int32_t type) const {
    if (type == 0 || m_listedTypes.contains(type))
        return type;
    // Read under another number than its kind's entry (a driver reporting
    // wide characters, a signed byte): the entry of its kind.
    switch (type) {
    case 129:
    case 130:
    case 200:
    case 202:
        return mlngTextType;
    case 201:
    case 203:
        return mlngMemoType;
    case 7:
    case 133:
    case 135:
        return mlngDateType;
    case 16:
        return 17;
    // Unsigned numbers (MariaDB's YEAR among them) into a signed type that
    // holds all of them.
    case ado::adUnsignedSmallInt:
        return 3;
    case ado::adUnsignedInt:
        return m_listedTypes.contains(ado::adBigInt) ? ado::adBigInt : ado::adNumeric;
    default:
        return type;
    }
}

vb::Variant frmStructPrivate::FittingSize(const QString &caption, const vb::Variant &size) const {
    if (size.isNull() || size.isEmpty())
        return size;
    const auto max = m_typeMaxSize.constFind(caption);
    if (max == m_typeMaxSize.cend() || vb::CDbl(size) <= *max)
        return size;
    return *max;
}

std::int32_t frmStructPrivate::ProviderDefaultType(std::int32_t type) const {
    switch (type) {
    case 7:
    case 133:
    case 134:
    case 135:
    case 137:
        return mlngDateType;
    case 129:
    case 130:
    case 200:
        return mlngTextType;
    default:
        return type;
    }
}

QString frmStructPrivate::ProviderTypeName(const vb::Variant &row) const {
    const vb::Variant &type = row.at(colType);
    const std::int32_t number = vb::CLng(type.at(0));
    const QString caption = vb::CStr(type.at(1));
    if (caption.startsWith(QLatin1Char('_')))
        return caption.mid(1);
    auto bestMatch = [this](std::int32_t t) -> QString {
        QString name;
        if (!mConnection)
            return name;
        vb::resumeNext([&] {
            ado::RecordsetPtr rs = mConnection->OpenSchema(
                ado::adSchemaProviderTypes,
                vb::Variant::array({vb::Variant(std::uint16_t(t)), vb::Variant(true)}));
            if (!rs->EOF_())
                name = withoutParentheses(vb::CStr(field(rs, 0)));
        });
        return name;
    };
    static const QRegularExpression adoName(QStringLiteral("^ad[A-Z]"));
    if (adoName.match(caption).hasMatch()) {
        QString name = bestMatch(number);
        const std::int32_t fallback = ProviderDefaultType(number);
        if (name.isEmpty() && fallback != number)
            name = bestMatch(fallback);
        if (!name.isEmpty())
            return name;
        if (fallback == mlngTextType)
            return QStringLiteral("VARCHAR");
        if (fallback == mlngDateType)
            return QStringLiteral("DATE");
        vb::raiseError(5, QStringLiteral("Provider can't translate ADO type ") + caption);
    }
    // AutoNumber is a number of its own, not the provider's type 0.
    if (number != 0 || caption != QLatin1String("AutoNumber")) {
        QString name = bestMatch(number);
        if (!name.isEmpty()) {
            if (m_providerKey == QLatin1String("Advantage.OLEDB.1") &&
                name == QLatin1String("ShortInteger"))
                name = QStringLiteral("Short");
            return name;
        }
    }
    static const std::pair<const char *, const char *> translations[] = {
        {"Text", "VARCHAR"},  {"Integer", "SMALLINT"}, {"Long", "INT"},
        {"BigInt", "BIGINT"}, {"Single", "REAL"},      {"Double", "DOUBLE PRECISION"},
    };
    QString name = caption;
    for (const auto &[from, to] : translations)
        if (caption == QLatin1String(from))
            name = QLatin1String(to);
    const QString family = providerFamily(m_providerKey);
    for (const Replacement &r : replacements)
        if (family == QLatin1String(r.key) && caption == QLatin1String(r.caption))
            name = QLatin1String(r.name);
    return name;
}

} // namespace tessary
