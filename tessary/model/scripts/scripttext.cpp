// The database's current DDL text of an object: from the dialect's script
// term, else its source term, else the provider's views or procedures rowset.
#include "platform/ado/adoconstants.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/general/texts.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/tree/nodetag.h"

namespace tessary {

namespace {

QString textOf(const vb::Variant &value) {
    return value.isNull() || value.isEmpty() ? QString() : vb::CStr(value);
}

// The text of every row's column, in row order; raises when no row holds one,
// so that a missing object is never taken for an empty script.
QString concatenated(const ado::RecordsetPtr &rs, bool lastColumn) {
    QString text;
    bool any = false;
    for (; !rs->EOF_(); rs->MoveNext()) {
        const std::int32_t column = lastColumn ? rs->Fields()->Count() - 1 : 0;
        const vb::Variant value = rs->Fields()->Item(column)->Value();
        if (value.isNull() || value.isEmpty())
            continue;
        text += vb::CStr(value);
        any = true;
    }
    rs->Close();
    if (!any)
        vb::raiseError(3021, QStringLiteral("The database gives no text for it."));
    return text;
}

// The kind whose terms serve an object: its own, or for an object the
// tables rowset listed (no kind) that is no view, the word of its type.
QString kindOf(const CNode &node, int type) {
    const QString kind = node.Kind();
    if (!kind.isEmpty())
        return kind;
    switch (type) {
    case otSequence:
    case otSequenceScript:
        return QStringLiteral("SEQUENCE");
    case otProcedure:
        return QStringLiteral("PROCEDURE");
    case otFunction:
        return QStringLiteral("FUNCTION");
    case otTrigger:
        return QStringLiteral("TRIGGER");
    default:
        return kind;
    }
}

// A view's text that is its query alone gets the view's own header.
QString asViewScript(const QString &text, const QString &sqlName) {
    if (Global::MatchWordsAt(Global::StripSqlComments(text), QStringLiteral("CREATE")) > 0)
        return text;
    return QStringLiteral("CREATE VIEW ") + sqlName + QStringLiteral(" AS\r\n") + text;
}

} // namespace

std::optional<QString> CTable::ScriptText(QString *error) const {
    QString text;
    const bool read = vb::resumeNext([&] {
        const CConnection connection = Connection();
        const ado::ConnectionPtr con = connection.AdoConnection();
        if (!con)
            vb::raiseError(91, QStringLiteral("The object has no open connection."));
        const CNode node = cnode();
        const CNode schema = node.Schema();
        const CNode catalog = node.Catalog();
        const QString owner = schema.isNothing() ? QString() : schema.Caption();
        const QString catalogCaption = catalog.isNothing() ? QString() : catalog.Caption();
        const QString name = DbTableName();
        const int type = ObjectType();

        TermParameters parameters = ObjectParameters(false);
        parameters.emplace_back(QStringLiteral("Catalog"), catalogCaption);
        // The program's own decoration: safe to write into a statement.
        parameters.emplace_back(QStringLiteral("FullSqlName"), node.SqlName(QString(), true));

        // A script term gives whole scripts (in its last column, as the
        // engines' SHOW statements do); a source term its first column.
        const QString kind = kindOf(node, type);
        QString termName = QStringLiteral("SV_ObjectScript") + kind;
        bool lastColumn = true;
        QString term = connection.SqlTerm(termName);
        if (term.isEmpty()) {
            termName = QStringLiteral("SV_ObjectSource") + kind;
            term = connection.SqlTerm(termName);
            lastColumn = false;
        }
        if (!term.isEmpty()) {
            const TermStatement statement = fillTerm(term, parameters, termName, true);
            if (statement.sql.isEmpty())
                vb::raiseError(5, QStringLiteral("The term %1 cannot be filled.").arg(termName));
            text = concatenated(connection.run(statement), lastColumn);
        } else {
            const bool view = type == otView;
            const vb::Variant restrictions = vb::Variant::array(
                {catalogCaption.isEmpty() ? vb::Variant() : vb::Variant(catalogCaption),
                 owner.isEmpty() ? vb::Variant() : vb::Variant(owner), name});
            const ado::RecordsetPtr rs =
                con->OpenSchema(view ? ado::adSchemaViews : ado::adSchemaProcedures, restrictions);
            if (rs->EOF_())
                vb::raiseError(3021, QStringLiteral("The database gives no text for it."));
            const QString definition =
                textOf(rs->Fields()->Item(std::int32_t(view ? 3 : 4))->Value());
            rs->Close();
            if (definition.isEmpty())
                vb::raiseError(3021, QStringLiteral("The database gives no text for it."));
            text = view ? definition
                        : QStringLiteral("CREATE PROCEDURE ") + connection.DecorateName(name) +
                              QStringLiteral(" AS\r\n") + definition;
        }
        if (type == otView)
            text = asViewScript(text, node.SqlName());
    });
    if (!read) {
        if (error)
            *error = vb::Err().Description();
        vb::Err().Clear();
        return std::nullopt;
    }
    return text;
}

} // namespace tessary
