/*
 * Supplies the text that SQL templates expand to and the suggestion lists for the inputs left to
 * the user. A term is looked up in the connection's dialect under the current section, while lists
 * come from dialect queries, provider schema rowsets or earlier answers. Field and table lists
 * share one set of chosen tables, which must be filled before columns can be read, so the callers
 * ask the table picker first. Remembered names and asked-once entries live in the object and carry
 * over from one expansion to the next. Errors derived from std::exception while reading rows or
 * schemas are swallowed, so a list is then shorter or empty.
 */
#include "tessary/sqlwindow/templateterms.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/recordset.h"
#include "platform/vb/conversions.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/connection/connections.h"
#include "tessary/model/general/arrays.h"
#include "tessary/model/schema/providerkey.h"
#include "tessary/model/tree/ctree.h"

namespace tessary {

TemplateTerms::TemplateTerms(COConnectionPtr connection) : m_connection(std::move(connection)) {}

QString TemplateTerms::lookupTerm(const QString &captionSource) {
    QString label, name;
    splitLabel(captionSource, &label, &name);
    // An undefined term becomes a value input named like the term.
    QString defaultValue = TermOpen + QStringLiteral("@") + name + TermClose;
    // Starting from the default lets one comparison below cover both a missing connection and a
    // term the dialect does not define.
    QString definition = defaultValue;
    if (m_connection)
        definition = m_connection->SqlTerm(name, m_section, defaultValue);
    // The window's text is only a fallback: a dialect that defines this term wins.
    if (definition == defaultValue && name == u"Default Command")
        definition = m_defaultText;
    // Labelling comes last so that the fallbacks get the label too: for ":Source:table" an
    // undefined term gives «@table» and then «@:Source:table».
    if (!label.isEmpty())
        definition = labelTerms(definition, label);
    return definition;
}

namespace {

// Stands in front of the items as well as between them, so names holding commas need no quoting.
const QChar ItemSeparator(1);

// The first column of the rows of a query, in order; a failing query gives
// what was read before it failed.
QStringList firstColumn(const ado::ConnectionPtr &connection, const QString &sql) {
    QStringList items;
    try {
        const ado::RecordsetPtr rows = connection->Execute(sql);
        while (rows && !rows->EOF_()) {
            const vb::Variant value = rows->fieldValue(0);
            // A null becomes an empty item, so CStr is never given one.
            items << (value.isNull() ? QString() : vb::CStr(value));
            rows->MoveNext();
        }
    } catch (const std::exception &) {
    }
    return items;
}

// The provider's types as a user writes them: the name, and the creation
// parameters in parentheses when the type has any.
QStringList providerTypes(const ado::ConnectionPtr &connection) {
    QStringList types;
    try {
        const ado::RecordsetPtr rows = connection->OpenSchema(ado::adSchemaProviderTypes);
        while (rows && !rows->EOF_()) {
            // In the provider types rowset column 0 is the type name and column 5 the creation
            // parameters: "decimal" with "precision,scale" becomes "decimal(precision,scale)".
            const vb::Variant params = rows->fieldValue(5);
            QString type = vb::CStr(rows->fieldValue(0));
            if (!params.isNull() && !vb::CStr(params).isEmpty())
                type += u'(' + vb::CStr(params) + u')';
            types << type;
            rows->MoveNext();
        }
    } catch (const std::exception &) {
    }
    return types;
}

// The connection's wrapper, for decorating names; none when the
// connection has no node in the tree.
CConnection wrapperOf(const COConnectionPtr &connection) {
    // Callers must be ready for the empty wrapper: chosenFields tests its ADO connection and
    // tableList its node before using it.
    if (!connection || !gTree())
        return {};
    try {
        return gTree()->Connection(connection->Index());
    } catch (const std::exception &) {
        return {};
    }
}

// Field names by their type category, as the list names them.
int fieldCategory(const QString &name) {
    // Results from 0 up are compared with AdoTypeCategory, -1 accepts every type, and -2 means
    // that the name is no field term, so valueList goes on to its other names.
    if (name == u"character field")
        return 0;
    if (name == u"numeric field")
        return 1;
    if (name == u"date field")
        return 2;
    if (name == u"boolean field")
        return 3;
    if (name == u"field" || name == u"column name")
        return -1;
    return -2;
}

QStringList sortedUnique(const QStringList &names) {
    std::vector<vb::Variant> items(names.cbegin(), names.cend());
    vb::Variant array = vb::Variant::array(std::move(items));
    Global::SortUniqueStrings(array);
    QStringList sorted;
    // The bounds are read after the sort, so the loop follows the array as the call left it.
    for (std::int32_t i = array.lBound(); i <= array.uBound(); ++i) {
        const QString name = vb::CStr(array.at(i));
        if (!name.isEmpty())
            sorted << name;
    }
    return sorted;
}

} // namespace

QString TemplateTerms::valueList(const QString &name, TemplateInputKind kind,
                                 const QString &currentValue) {
    // Stays null without a connection; the branches below test it before they query.
    const ado::ConnectionPtr connection =
        m_connection ? connectionAt(m_connection->Index()) : nullptr;
    switch (kind) {
    case TemplateInputKind::NewName:
    case TemplateInputKind::UsedName: {
        QStringList items;
        const QString query =
            m_connection ? m_connection->SqlTerm(QStringLiteral("SV#") + name) : QString();
        if (!query.isEmpty() && connection)
            items = firstColumn(connection, query);
        else
            items = sortedUnique(m_names.value(name));
        // Suggestions: any other text may be typed.
        return QStringLiteral("Options(") + ItemSeparator + items.join(ItemSeparator) + u')';
    }
    case TemplateInputKind::AskedOnce:
        // Inserting only when absent keeps the flag and last answer of a name met before.
        if (!m_askedOnce.contains(name))
            m_askedOnce.insert(name, {});
        return QString();
    default:
        break;
    }
    if (const int category = fieldCategory(name); category > -2) {
        // "column name" never opens the table picker. It lists columns only if tables were chosen
        // earlier, and otherwise gets an empty format.
        if (name != u"column name")
            chooseTablesOnce();
        const QStringList fields = chosenFields(category);
        if (fields.isEmpty())
            return QString();
        if (name == u"column name") {
            // One literal whose first character separates the suggestions:
            // one that no name holds, so that every name stays whole.
            const QString joined = fields.join(QString());
            // The first candidate found in no name wins: fields "a,b" and "c" rule out the comma
            // and give ";a,b;c". The comma stays when all six occur.
            QChar separator = u',';
            for (const QChar c : {u',', u';', u'|', u'/', u'~', u'^'})
                if (!joined.contains(c)) {
                    separator = c;
                    break;
                }
            return QStringLiteral("Options(") + quotedOption(separator + fields.join(separator)) +
                   u')';
        }
        QStringList pairs;
        for (const QString &field : fields)
            pairs << optionPair(field, field);
        return optionList(pairs);
    }
    if (name == u"table" || name == u"single table reference") {
        chooseTablesOnce();
        return tableList(name);
    }
    if (name == u"data type")
        return dataTypeOptions(connection ? providerTypes(connection) : QStringList(),
                               currentValue);
    if (name == u"boolean")
        return QStringLiteral(R"(Options("True","True","False","False"))");
    if (name == u"number")
        return QStringLiteral("General Number");
    if (name == u"datetime")
        return QStringLiteral("General Date");
    if (name == u"sql item")
        return QStringLiteral("sql item");
    return QString();
}

QString TemplateTerms::buildFieldList() {
    // Must come before chosenFields, which only reads the choice and never asks for it.
    chooseTablesOnce();
    if (!m_chosenTables)
        return QString();
    const PickedFields picked = m_fieldPicker ? m_fieldPicker(chosenFields(-1)) : PickedFields();
    // A dialect that defines neither asks for them in the next step.
    const QString intro = lookupTerm(QStringLiteral("field intro"));
    const QString delimiter = lookupTerm(QStringLiteral("field delimiter"));
    QStringList items;
    // With intro " AS " and delimiter ", ", the pairs (a, x) and (b, no alias) give "a AS x, b".
    for (const auto &[field, alias] : picked)
        items << (alias.isEmpty() ? field : field + intro + alias);
    return items.join(delimiter);
}

void TemplateTerms::chooseTablesOnce() {
    // A picker that returns none leaves the choice open, so the next list asks again; an empty
    // vector counts as chosen and is not asked for again.
    if (!m_chosenTables && m_tablePicker)
        m_chosenTables = m_tablePicker();
}

QStringList TemplateTerms::chosenFields(int category) const {
    QStringList fields;
    const CConnection connection = wrapperOf(m_connection);
    if (!m_chosenTables || !connection.AdoConnection())
        return fields;
    // With orders (alias o) and items (no alias) the fields read "o.id" and "items.id"; a single
    // table needs no prefix.
    const bool prefixed = m_chosenTables->size() > 1;
    for (const ChosenTable &table : *m_chosenTables) {
        const QString prefix =
            prefixed ? (table.alias.isEmpty() ? table.name : table.alias) + u'.' : QString();
        // The try sits inside the loop, so one failing table keeps the fields already read and the
        // remaining tables are still listed.
        try {
            const ado::RecordsetPtr rows = connection.AdoConnection()->OpenSchema(
                ado::adSchemaColumns, connection.FilterArray(table.name));
            while (rows && !rows->EOF_()) {
                // In the columns rowset column 11 is the data type and column 3 the column name.
                const int type = int(rows->fieldValue(11).numericValue());
                if (category < 0 || AdoTypeCategory(type) == category)
                    fields << prefix + connection.DecorateName(vb::CStr(rows->fieldValue(3)));
                rows->MoveNext();
            }
        } catch (const std::exception &) {
            // a table whose columns cannot be read gives no fields
        }
    }
    return fields;
}

QString TemplateTerms::tableList(const QString &name) const {
    QStringList pairs;
    const CConnection connection = wrapperOf(m_connection);
    // value_or returns a copy that lives as long as the loop; with no choice made the option list
    // has no pairs.
    for (const ChosenTable &table : m_chosenTables.value_or(std::vector<ChosenTable>())) {
        QString item = table.name;
        // The dialect writes the table together with its alias; without an alias or a tree node
        // the plain name is offered.
        if (name == u"single table reference" && !table.alias.isEmpty() && connection.Node)
            item = connection.SqlTermA(
                QStringLiteral("SF_SingleTableReference"),
                {{QStringLiteral("Table"), table.name}, {QStringLiteral("Alias"), table.alias}});
        pairs << optionPair(item, item);
    }
    return optionList(pairs);
}

QString TemplateTerms::allTermsOptions() {
    QString names;
    if (m_connection) {
        QString none;
        // An empty name asks for the term names themselves, which come back in one string
        // separated by null characters.
        names = m_connection->SqlTerm(QString(), m_section, none);
    }
    QStringList pairs;
    // Without a connection the split yields one empty name, which sortedUnique drops.
    for (const QString &name : sortedUnique(names.split(QChar(0))))
        pairs << optionPair(name, TermOpen + name + TermClose);
    return optionList(pairs);
}

void TemplateTerms::rememberName(const QString &name, const QString &answer) {
    // Creates the list on the first answer. Order does not matter to valueList, which sorts the
    // names and drops empty ones.
    QStringList &names = m_names[name];
    if (!names.contains(answer))
        names << answer;
}

bool TemplateTerms::askedOnce(const QString &name) const {
    // value() reads a default for an unknown name without adding an entry.
    return m_askedOnce.value(name).asked;
}

void TemplateTerms::setAskedOnce(const QString &name, bool asked) {
    m_askedOnce[name].asked = asked;
}

QString TemplateTerms::lastAnswer(const QString &name) const {
    return m_askedOnce.value(name).answer;
}

void TemplateTerms::setLastAnswer(const QString &name, const QString &answer) {
    m_askedOnce[name].answer = answer;
}

void TemplateTerms::clearAskedOnce() {
    // Only the flags are reset; the answers must survive for the next step to offer them.
    for (AskedOnce &entry : m_askedOnce)
        entry.asked = false;
}

} // namespace tessary
