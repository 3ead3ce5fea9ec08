/*
 * Builds the text of column definitions, constraints and CREATE TABLE from catalog objects, in the
 * words of one dialect. createTable joins a columnDefinition for each column with a constraint for
 * the keys and sets them into the dialect's template through fill; columnDefinition takes its
 * parts from columnType or autoIncrementType and from defaultText. Text kept from the database, in
 * declaredType and defaultSql, generally goes before the typed values, so that a column written
 * again keeps the engine's own spelling.
 */
#include "platform/adox/ddlwriter.h"

#include "platform/ado/quotedname.h"
#include "platform/adox/adoxconstants.h"
#include "platform/vb/conversions.h"

namespace adox {

QString DdlWriter::quote(const QString &name) const {
    return ado::quotedName(name, QString::fromLatin1(m_dialect.quoteOpen),
                           QString::fromLatin1(m_dialect.quoteClose));
}

QString DdlWriter::qualified(const QString &schemaName, const QString &name) const {
    // Each part is quoted alone: quoted together, the dot would become part of one name.
    return schemaName.isEmpty() ? quote(name) : quote(schemaName) + QLatin1Char('.') + quote(name);
}

QString DdlWriter::columnType(const Column &column) const {
    if (column.untyped)
        return {};
    if (!column.declaredType.isEmpty())
        return column.declaredType;
    return typeName(m_dialect, column.Type(), column.DefinedSize(), column.Precision(),
                    column.NumericScale());
}

QString DdlWriter::defaultText(const Column &column) const {
    // A default of Null is no default (MariaDB's catalog names one for every
    // column that takes Null): written, it would refuse the column's NOT NULL.
    if (column.defaultSql.trimmed().compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return {};
    // This is SQL already; quoting it would turn an expression such as CURRENT_TIMESTAMP into a
    // string.
    if (!column.defaultSql.isEmpty())
        return column.defaultSql;
    const vb::Variant v = column.defaultValue();
    if (v.isEmpty() || v.isNull())
        return {};
    if (v.varType() == vb::vbBoolean)
        return v.boolean() ? QStringLiteral("1") : QStringLiteral("0");
    // A decimal comma from CStr would split the definition, so "1,5" becomes 1.5. A date is kept
    // out and written as quoted text below.
    if (v.isNumeric() && v.varType() != vb::vbDate)
        return vb::CStr(v).replace(QLatin1Char(','), QLatin1Char('.'));
    QString text = vb::CStr(v);
    // O'Brien is written as 'O''Brien'; a lone quote would end the literal early.
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString DdlWriter::autoIncrementType(const Column &column, bool asKey) const {
    // A counter of the engine's own type (a 64-bit one) keeps that type.
    const QString declared = column.declaredType.trimmed().toLower();
    const QString key = asKey ? QStringLiteral(" PRIMARY KEY") : QString();
    const QLatin1String dialect(m_dialect.key);
    // Uses the original spelling with its length and sign: "bigint(20) unsigned" gives "bigint(20)
    // unsigned AUTO_INCREMENT".
    if (!declared.isEmpty() && dialect == QLatin1String("MariaDB"))
        return column.declaredType.trimmed() + QStringLiteral(" AUTO_INCREMENT") + key;
    if (dialect == QLatin1String("PostgreSQL")) {
        // PostgreSQL has a serial type for each integer size, so the declared type is translated;
        // "integer" is not listed and ends with the dialect's SERIAL.
        if (declared == QLatin1String("bigint") || declared == QLatin1String("int8") ||
            declared == QLatin1String("bigserial"))
            return QStringLiteral("BIGSERIAL") + key;
        if (declared == QLatin1String("smallint") || declared == QLatin1String("int2") ||
            declared == QLatin1String("smallserial"))
            return QStringLiteral("SMALLSERIAL") + key;
    }
    // autoIncrementKey holds its own PRIMARY KEY, so key is not added.
    return QString::fromLatin1(asKey ? m_dialect.autoIncrementKey : m_dialect.autoIncrement);
}

QString DdlWriter::columnDefinition(const Column &column, bool asKey) const {
    const QString type =
        column.autoIncrement() ? autoIncrementType(column, asKey) : columnType(column);
    QString text = quote(column.Name());
    if (!type.isEmpty())
        text += QLatin1Char(' ') + type;
    // A counter gets no NOT NULL and, below, no DEFAULT: the engine supplies its values.
    if (!column.nullable() && !column.autoIncrement())
        text += QStringLiteral(" NOT NULL");
    const QString def = defaultText(column);
    if (!def.isEmpty() && !column.autoIncrement())
        text += QStringLiteral(" DEFAULT ") + def;
    return text;
}

namespace {
QString ruleText(int rule) {
    switch (rule) {
    case adRICascade:
        return QStringLiteral("CASCADE");
    case adRISetNull:
        return QStringLiteral("SET NULL");
    case adRISetDefault:
        return QStringLiteral("SET DEFAULT");
    default:
        // No clause is written for such a rule, which leaves the engine's default action.
        return {};
    }
}
} // namespace

QString DdlWriter::constraint(const Key &key, const QString &relatedSchema) const {
    QStringList columns, related;
    for (const ColumnPtr &c : *key.Columns()) {
        columns << quote(c->Name());
        // An empty related name means the column of the same name in the other table.
        related << quote(c->RelatedColumn().isEmpty() ? c->Name() : c->RelatedColumn());
    }
    switch (key.Type()) {
    case adKeyPrimary:
        return QStringLiteral("PRIMARY KEY (%1)").arg(columns.join(QStringLiteral(", ")));
    case adKeyUnique:
        return QStringLiteral("UNIQUE (%1)").arg(columns.join(QStringLiteral(", ")));
    default: {
        // This form of arg fills the marks in one pass, so a "%2" inside a column name is left
        // alone.
        QString text = QStringLiteral("FOREIGN KEY (%1) REFERENCES %2 (%3)")
                           .arg(columns.join(QStringLiteral(", ")),
                                qualified(relatedSchema, key.RelatedTable()),
                                related.join(QStringLiteral(", ")));
        if (!ruleText(key.DeleteRule()).isEmpty())
            text += QStringLiteral(" ON DELETE ") + ruleText(key.DeleteRule());
        if (!ruleText(key.UpdateRule()).isEmpty())
            text += QStringLiteral(" ON UPDATE ") + ruleText(key.UpdateRule());
        return text;
    }
    }
}

QString DdlWriter::createTable(const QString &qualifiedName, const std::vector<ColumnPtr> &columns,
                               const std::vector<KeyPtr> &keys) const {
    // An AutoNumber column that is the whole primary key carries the key.
    const Key *primary = nullptr;
    for (const KeyPtr &k : keys)
        if (k->Type() == adKeyPrimary)
            primary = k.get();
    QString keyColumn;
    // Without a primary key a counter becomes the key itself; with one, it has to be the key's
    // sole column. For a key of OrderId and LineNo with LineNo a counter, Count is 2, so keyColumn
    // stays empty and the key is written as a constraint.
    for (const ColumnPtr &c : columns)
        if (c->autoIncrement() &&
            (!primary || (primary->Columns()->Count() == 1 &&
                          primary->Columns()
                                  ->Item(vb::Variant(std::int32_t(0)))
                                  ->Name()
                                  .compare(c->Name(), Qt::CaseInsensitive) == 0)))
            keyColumn = c->Name();
    QStringList parts;
    for (const ColumnPtr &c : columns)
        parts << columnDefinition(*c, !keyColumn.isEmpty() && c->Name() == keyColumn);
    for (const KeyPtr &k : keys) {
        // The column's definition holds PRIMARY KEY already; engines refuse a table with two.
        if (k->Type() == adKeyPrimary && !keyColumn.isEmpty())
            continue;
        parts << (k->Name().isEmpty()
                      ? QString()
                      : QStringLiteral("CONSTRAINT ") + quote(k->Name()) + QLatin1Char(' ')) +
                     constraint(*k);
    }
    return fill(m_dialect.createTable,
                {{QStringLiteral("table"), qualifiedName},
                 {QStringLiteral("columns"), parts.join(QStringLiteral(", "))}});
}

QString DdlWriter::fill(const char *pattern, const QHash<QString, QString> &parts) {
    QString text = QString::fromLatin1(pattern);
    QString result;
    qsizetype i = 0;
    // Inserted text is not searched again, so a name or default with braces in it stays as it is.
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), i);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('}'), open);
        if (open < 0 || close < 0) {
            result += text.mid(i);
            break;
        }
        result += text.mid(i, open - i);
        const QString name = text.mid(open + 1, close - open - 1);
        // An unknown mark stays in the text, braces included.
        result += parts.contains(name) ? parts.value(name) : text.mid(open, close - open + 1);
        i = close + 1;
    }
    return result;
}

} // namespace adox
