// Reading an object's source for the design mode of the command window: the
// object's source text of the model (the dialect's query, else the
// provider's rowsets), or for the Oracle providers the data dictionary.
// Every owner and object name goes to the database as a bound value; names
// written into a statement are decorated.
#include "tessary/sqlwindow/objectdesign.h"

#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/general/outsidehelpers.h"
#include "tessary/model/general/texts.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/schema/providerkey.h"
#include "tessary/model/tree/nodetag.h"

#include <QHash>

namespace tessary {

namespace {

const QString crLf = QStringLiteral("\r\n");
// Bounds two searches in FindObjectNamePlace: the one for the first term and, where no term is
// found, the one for the keywords, so a word deep in a body is not taken for the object's own.
constexpr qsizetype nameSearchLength = 500;
// The « that opens a term of a template; a name is only looked for in front of the first one.
constexpr QChar termOpen = QChar(0x00AB);

// Compares the whole provider key exactly, letter case included. A match sends load() to the data
// dictionary instead of the dialect's terms.
bool isOracle(const QString &provider) {
    return provider == QLatin1String("OraOLEDB.Oracle.1") || provider == QLatin1String("MSDAORA.1");
}

// Null and Empty both become an empty string, so callers can test an optional column such as
// DB_LINK with isEmpty().
QString textOf(const vb::Variant &value) {
    return value.isNull() || value.isEmpty() ? QString() : vb::CStr(value);
}

// A number of the dictionary as exact decimal text: no sign in front of a
// positive value, no fraction of zeros.
QString decimalText(const vb::Variant &value) {
    QString text = textOf(value).trimmed();
    if (text.startsWith(QLatin1Char('+')))
        text.remove(0, 1);
    // Zeros are cut only behind a decimal point: "20.00" becomes "20." and then "20", while "100"
    // has no point and keeps its zeros.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

// The underscore and the dollar sign count as parts of a word, so the VIEW in MY_VIEW is not taken
// for a keyword.
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

} // namespace

// A template that is not empty is what marks the object as new. m_new is declared before
// m_template, so it is set from the parameter before the text is moved out of it; the order of the
// two members must stay.
ObjectDesign::ObjectDesign(CNode node, std::int32_t objectType, QString templ)
    : m_node(std::move(node)), m_objectType(objectType), m_new(!templ.isEmpty()),
      m_template(std::move(templ)) {}

// Connection, names, kind and keywords are set first because both ways of reading build on them.
// After that either the Oracle readers or the dialect's terms supply the text, the prefixes and
// the status query.
void ObjectDesign::load() {
    // 91 is the Visual Basic error for an object variable that is not set; a missing ADO
    // connection raises the same one below.
    if (m_node.isNothing())
        vb::raiseError(91);
    m_connection = m_node.Connection();
    m_ado = m_connection.AdoConnection();
    if (!m_ado)
        vb::raiseError(91);
    const CNode schema = m_node.Schema();
    const CNode catalog = m_node.Catalog();
    m_owner = schema.isNothing() ? QString() : schema.Caption();
    m_catalog = catalog.isNothing() ? QString() : catalog.Caption();
    m_sqlName = m_node.SqlName();
    // For a new object the node only tells the place, so the kind comes from the type alone and
    // m_objectName stays empty.
    if (m_new) {
        m_kind = CTable::TermKindOf(m_objectType);
    } else {
        const CTable table(m_node.Node);
        m_objectName = table.DbTableName();
        m_kind = table.TermKind();
    }
    // The general list. The Oracle readers replace it for views, triggers and program units, while
    // synonyms and sequences keep it.
    m_keywords = {QStringLiteral("PROCEDURE"), QStringLiteral("FUNCTION"), QStringLiteral("VIEW")};
    const QString typeName = Global::ObjectTypeName(m_objectType);
    if (!typeName.isEmpty())
        m_keywords << typeName;
    m_provider = ProviderKey(m_ado);

    // Leaves before the dialect's terms are asked, so m_dropTerm and m_keepTerm stay empty for
    // Oracle.
    if (isOracle(m_provider)) {
        readOracleSource();
        return;
    }
    // What Execute puts in front of an existing object, where the engine
    // changes it by another clause than ALTER.
    const QString alter = m_connection.SqlTerm(QStringLiteral("SV_DesignAlter") + m_kind);
    if (!alter.isEmpty())
        m_alterPrefix = alter;
    // Stores the name of the term, not its text, and only where the dialect has a text for this
    // kind. The pointers let one loop fill both members.
    for (auto [name, term] : {std::pair{QStringLiteral("SV_DesignDrop"), &m_dropTerm},
                              std::pair{QStringLiteral("SV_DesignKeep"), &m_keepTerm}})
        if (!m_connection.SqlTerm(name + m_kind).isEmpty())
            *term = name + m_kind;
    if (m_new) {
        m_text = m_template;
        return;
    }
    // The statement is only kept here, for statusQuery(); new objects have returned above and
    // leave it empty.
    m_status = m_connection.SqlTermStatement(QStringLiteral("SV_ObjectStatus"),
                                             {{QStringLiteral("Schema"), m_owner},
                                              {QStringLiteral("ObjectName"), m_objectName},
                                              {QStringLiteral("Catalog"), m_catalog}});
    // The same text the object's script file is written from and compared
    // with.
    m_text = CTable(m_node.Node).SourceText();
}

QString ObjectDesign::joinedRows(const TermStatement &statement) const {
    const ado::RecordsetPtr rs = m_connection.run(statement);
    // 3021 is ADO's error for a missing current record. Raising it keeps an object that was not
    // found from passing as one with an empty source.
    if (!rs || rs->EOF_())
        vb::raiseError(3021);
    QString text;
    // Nothing is put between the rows, so the line breaks of the result are those the rows bring
    // along.
    for (; !rs->EOF_(); rs->MoveNext())
        text += textOf(rs->Fields()->Item(std::int32_t(0))->Value());
    rs->Close();
    return text;
}

QHash<QString, vb::Variant> ObjectDesign::singleRow(const TermStatement &statement) const {
    const ado::RecordsetPtr rs = m_connection.run(statement);
    if (!rs || rs->EOF_())
        vb::raiseError(3021);
    // Keyed by the upper-case column name, so lookups must use upper case. The values are taken
    // before MoveNext, because the fields show the current record.
    QHash<QString, vb::Variant> row;
    for (const ado::FieldPtr &f : *rs->Fields())
        row.insert(f->Name().toUpper(), f->Value());
    // A step past the first row shows whether there is a second one. The recordset is closed
    // before the error is raised.
    rs->MoveNext();
    const bool more = !rs->EOF_();
    rs->Close();
    // Owner and name pick one object: more rows would mix several.
    if (more)
        vb::raiseError(3021);
    return row;
}

// Only the columns of the result are looked at, not its rows. The list comes back with its opening
// parenthesis but no closing one, like "(A, B"; whoever writes it into a statement must add the
// end.
QString ObjectDesign::decoratedFieldNames(const QString &sql) const {
    const ado::RecordsetPtr rs = m_ado->Execute(sql);
    QStringList names;
    for (const ado::FieldPtr &f : *rs->Fields())
        names << m_connection.DecorateName(f->Name());
    rs->Close();
    return QLatin1Char('(') + names.join(QLatin1String(", "));
}

void ObjectDesign::readOracleSource() {
    // Holds for all types below except sequences, which Oracle changes with ALTER and has no OR
    // REPLACE for.
    m_alterPrefix = QStringLiteral("CREATE OR REPLACE ");
    if (m_new)
        m_text = m_template;
    switch (m_objectType) {
    case otView:
        m_keywords = QStringList{QStringLiteral("VIEW")};
        if (!m_new)
            readOracleView();
        break;
    case otSynonym:
        if (!m_new)
            readOracleSynonym();
        break;
    case otSequence:
        m_alterPrefix = QStringLiteral("ALTER ");
        if (!m_new)
            readOracleSequence();
        break;
    case otTrigger:
        m_keywords = QStringList{QStringLiteral("TRIGGER")};
        if (!m_new)
            readOracleTrigger();
        break;
    // Called for new objects too, since it also picks the keyword and settles the type; it returns
    // by itself before reading.
    default:
        readOracleProgram();
        break;
    }
}

void ObjectDesign::readOracleView() {
    const QString query = textOf(
        singleRow({QStringLiteral("SELECT TEXT FROM ALL_VIEWS WHERE OWNER = ? AND VIEW_NAME = ?"),
                   {vb::Variant(m_owner), vb::Variant(m_objectName)}})
            .value(QStringLiteral("TEXT")));
    // A name in a FROM clause can't be a bound value, so it is decorated here, while the
    // dictionary query above binds the same two names.
    const QString fullName = m_connection.DecorateName(m_owner) + QLatin1Char('.') +
                             m_connection.DecorateName(m_objectName);
    // The view's own column names are written only where its query names
    // its columns otherwise.
    const QString viewColumns = decoratedFieldNames(QStringLiteral("SELECT * FROM ") + fullName +
                                                    QStringLiteral(" WHERE 1=0"));
    QString queryColumns;
    // The view's query may fail when run by itself. queryColumns then stays empty and differs from
    // viewColumns, which has at least its parenthesis, so the column list is written out. Clearing
    // the error keeps the failed attempt from showing up later.
    vb::resumeNext([&] { queryColumns = decoratedFieldNames(query); });
    vb::Err().Clear();
    const QString columnList =
        viewColumns != queryColumns ? viewColumns + QLatin1Char(')') : QString();
    m_text = QStringLiteral("CREATE VIEW ") + fullName + columnList + QStringLiteral(" AS") + crLf +
             query;
}

void ObjectDesign::readOracleSynonym() {
    const auto row = singleRow(
        {QStringLiteral("SELECT * FROM ALL_SYNONYMS WHERE OWNER = ? AND SYNONYM_NAME = ?"),
         {vb::Variant(m_owner), vb::Variant(m_objectName)}});
    // With owner HR, table EMP and link L the target reads HR.EMP@L, apart from decoration. An
    // empty owner or link is left out together with its dot or at sign.
    const QString tableOwner = textOf(row.value(QStringLiteral("TABLE_OWNER")));
    const QString tableName = textOf(row.value(QStringLiteral("TABLE_NAME")));
    const QString link = textOf(row.value(QStringLiteral("DB_LINK")));
    QString text = QStringLiteral("SYNONYM ") + m_sqlName + QStringLiteral(" FOR") + crLf;
    if (!tableOwner.isEmpty())
        text += m_connection.DecorateName(tableOwner) + QLatin1Char('.');
    text += m_connection.DecorateName(tableName);
    if (!link.isEmpty())
        text += QLatin1Char('@') + m_connection.DecorateName(link);
    m_text = text;
}

void ObjectDesign::readOracleSequence() {
    const auto row = singleRow(
        {QStringLiteral(
             "SELECT * FROM ALL_SEQUENCES WHERE SEQUENCE_OWNER = ? AND SEQUENCE_NAME = ?"),
         {vb::Variant(m_owner), vb::Variant(m_objectName)}});
    auto value = [&](const char *name) { return row.value(QLatin1String(name)); };
    const QString increment = decimalText(value("INCREMENT_BY"));
    // The sign of the increment gives the direction, and the defaults of both limits depend on it.
    const bool descending = increment.startsWith(QLatin1Char('-'));
    const QString maxValue = decimalText(value("MAX_VALUE"));
    const QString minValue = decimalText(value("MIN_VALUE"));
    const QString cycle = textOf(value("CYCLE_FLAG"));
    const QString cache = decimalText(value("CACHE_SIZE"));
    const QString order = textOf(value("ORDER_FLAG"));

    // Only what differs from the engine's defaults is written.
    QString text = QStringLiteral("CREATE SEQUENCE ") + m_sqlName + crLf;
    if (increment != QLatin1String("1"))
        text += QStringLiteral("INCREMENT BY ") + increment + crLf;
    // Compared as text because 27 nines exceed a 64-bit integer and would lose digits in a double.
    // With an increment of -5, a maximum of -1 is left out and one of 100 becomes MAXVALUE 100.
    if (maxValue != (descending ? QStringLiteral("-1") : QString(27, QLatin1Char('9'))))
        text += QStringLiteral("MAXVALUE ") + maxValue + crLf;
    if (minValue !=
        (descending ? QLatin1Char('-') + QString(26, QLatin1Char('9')) : QStringLiteral("1")))
        text += QStringLiteral("MINVALUE ") + minValue + crLf;
    if (cycle != QLatin1String("N"))
        text += QStringLiteral("CYCLE") + crLf;
    // The dictionary gives no cache as 0 (older releases as -1); CACHE 0
    // would not run.
    if (cache == QLatin1String("-1") || cache == QLatin1String("0"))
        text += QStringLiteral("NOCACHE") + crLf;
    else if (cache != QLatin1String("20"))
        text += QStringLiteral("CACHE ") + cache + crLf;
    if (order != QLatin1String("N"))
        text += QStringLiteral("ORDER") + crLf;
    m_text = text;
    // Set only after an existing sequence was read; for a new one it stays false.
    m_alterSequenceTerms = true;
}

void ObjectDesign::readOracleTrigger() {
    const auto row = singleRow(
        {QStringLiteral(
             "SELECT DESCRIPTION, TRIGGER_BODY FROM ALL_TRIGGERS WHERE OWNER = ? AND TRIGGER_NAME "
             "= ?"),
         {vb::Variant(m_owner), vb::Variant(m_objectName)}});
    const QString description = textOf(row.value(QStringLiteral("DESCRIPTION")));
    const QString body = textOf(row.value(QStringLiteral("TRIGGER_BODY")));
    // DESCRIPTION already begins with the trigger's name and holds its timing, event and table, so
    // only CREATE TRIGGER goes in front. Nothing is put between it and the body.
    m_text = QStringLiteral("CREATE TRIGGER ") + description + body;
    // The type is part of the condition because in Oracle a trigger may bear the same name as a
    // table of its schema.
    m_status = {QStringLiteral("SELECT LAST_DDL_TIME, STATUS FROM ALL_OBJECTS WHERE OWNER = ? AND "
                               "OBJECT_NAME = ? AND OBJECT_TYPE = 'TRIGGER'"),
                {vb::Variant(m_owner), vb::Variant(m_objectName)}};
}

void ObjectDesign::readOracleProgram() {
    QString typeWord;
    switch (m_objectType) {
    case otFunction:
        typeWord = QStringLiteral("FUNCTION");
        break;
    case otPackage:
    case otPackageContainer:
        typeWord = QStringLiteral("PACKAGE");
        // A container is treated as the package itself, so after load() objectType() can differ
        // from the type given to the constructor.
        m_objectType = otPackage;
        break;
    case otPackageBody:
        typeWord = QStringLiteral("PACKAGE BODY");
        break;
    default:
        typeWord = QStringLiteral("PROCEDURE");
        break;
    }
    // One keyword instead of the general list, so another type's word in the text can't be taken
    // for the one before the name.
    m_keywords = QStringList{typeWord};
    if (m_new)
        return;
    // ALL_SOURCE begins with the type word and has no CREATE. The same prefix goes in front of the
    // text and into createPrefix(), so the window can cut out exactly what was added.
    m_createPrefix = QStringLiteral("CREATE OR REPLACE ");
    // The dictionary keeps the source line by line; only the line number
    // puts the lines in their order.
    m_text = m_createPrefix +
             joinedRows({QStringLiteral("SELECT TEXT FROM ALL_SOURCE WHERE OWNER = ? AND NAME = ? "
                                        "AND TYPE = ? ORDER BY LINE"),
                         {vb::Variant(m_owner), vb::Variant(m_objectName), vb::Variant(typeWord)}});
    // The type is bound as well, because a package and its body share one name but each have their
    // own state.
    m_status = {QStringLiteral("SELECT LAST_DDL_TIME, STATUS FROM ALL_OBJECTS WHERE OWNER = ? AND "
                               "OBJECT_NAME = ? AND OBJECT_TYPE = ?"),
                {vb::Variant(m_owner), vb::Variant(m_objectName), vb::Variant(typeWord)}};
}

// Keywords are searched in a copy without comments, but the name is read from the text itself, so
// both must keep the same positions. In "CREATE VIEW  V" the keyword starts at 7, afterKeyword is
// 12 and name is 13.
std::optional<ObjectNamePlace> FindObjectNamePlace(const QString &text,
                                                   const QStringList &keywords) {
    // Line feeds stand as carriage returns so that a line comment ends at
    // them; the copy keeps the text's positions.
    QString copy = text;
    copy.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    copy = Global::StripSqlComments(copy);
    const qsizetype term = copy.left(nameSearchLength).indexOf(termOpen);
    const qsizetype limit = term >= 0 ? term : qMin(copy.size(), nameSearchLength);
    // Starts at the limit, which stands for "nothing found". Each further keyword must start
    // before the place found so far, so the earliest one wins whatever its order in the list.
    qsizetype place = limit;
    for (const QString &keyword : keywords) {
        if (keyword.isEmpty())
            continue;
        // A rejected hit does not end the search; it goes on one character further, up to the
        // current place.
        for (qsizetype at = copy.indexOf(keyword, 0, Qt::CaseInsensitive); at >= 0 && at < place;
             at = copy.indexOf(keyword, at + 1, Qt::CaseInsensitive)) {
            const qsizetype end = at + keyword.size();
            const bool wordBefore = at > 0 && isWordChar(copy.at(at - 1));
            // Every character up to the space counts as blank, tabs and line breaks included, and
            // so does the end of the text.
            const bool blankAfter = end >= copy.size() || copy.at(end).unicode() <= ' ';
            if (!wordBefore && blankAfter) {
                // Skips exactly one blank. A keyword at the very end gives a place beyond the
                // text, which the check after the loops turns into no result.
                place = end + 1;
                break;
            }
        }
    }
    // No keyword before the first term: the name is still to be given.
    if (place == limit || place >= text.size())
        return std::nullopt;
    // Skips further blanks but stops at the last character, so the reads below stay inside the
    // text.
    qsizetype name = place;
    while (name < text.size() - 1 && text.at(name).unicode() <= ' ')
        ++name;
    // With two blanks between VIEW and a term, the place lies before the limit and passes the
    // check above; only here is it seen that a term stands where the name should. A text ending in
    // blanks is also refused here.
    if (text.at(name) == termOpen || text.at(name).unicode() <= ' ')
        return std::nullopt;
    return ObjectNamePlace{place, name};
}

} // namespace tessary
