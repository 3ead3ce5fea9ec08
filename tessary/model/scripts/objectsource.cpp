// The database's current DDL text of an object, read one way for the design
// window and the script files alike, so that a script file compares with what
// the design window opens: the dialect's source term of the object's kind,
// else the provider's views or procedures rowset.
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

const QString crLf = QStringLiteral("\r\n");

QString textOf(const vb::Variant &value) {
    return value.isNull() || value.isEmpty() ? QString() : vb::CStr(value);
}

// The first columns of every row, in row order; raises when no row comes
// back, so that a missing object is never taken for an empty text.
QString joinedRows(const ado::RecordsetPtr &rs) {
    if (!rs || rs->EOF_())
        vb::raiseError(3021, QStringLiteral("The database gives no text for it."));
    QString text;
    for (; !rs->EOF_(); rs->MoveNext())
        text += textOf(rs->Fields()->Item(std::int32_t(0))->Value());
    rs->Close();
    return text;
}

// The definition of the provider's views or procedures rowset, restricted to
// the object's catalog, owner and name.
QString providerDefinition(const ado::ConnectionPtr &con, bool view, const QString &catalog,
                           const QString &owner, const QString &name) {
    auto restriction = [](const QString &v) {
        return v.isEmpty() ? vb::Variant() : vb::Variant(v);
    };
    const ado::RecordsetPtr rs =
        con->OpenSchema(view ? ado::adSchemaViews : ado::adSchemaProcedures,
                        vb::Variant::array({restriction(catalog), restriction(owner), name}));
    if (!rs || rs->EOF_())
        vb::raiseError(3021, QStringLiteral("The database gives no text for it."));
    const QString definition = textOf(rs->Fields()->Item(std::int32_t(view ? 3 : 4))->Value());
    rs->Close();
    if (definition.isEmpty())
        vb::raiseError(3021, QStringLiteral("The database gives no text for it."));
    return definition;
}

bool startsWithCreate(const QString &text) {
    return Global::MatchWordsAt(Global::StripSqlComments(text), QStringLiteral("CREATE")) > 0;
}

} // namespace

QString CTable::TermKindOf(int objectType) {
    switch (objectType) {
    case otView:
        return {};
    case otSequenceScript:
        return QStringLiteral("SEQUENCE");
    default:
        return Global::ObjectTypeName(objectType).toUpper();
    }
}

QString CTable::TermKind() const {
    const QString kind = cnode().Kind();
    return kind.isEmpty() ? TermKindOf(ObjectType()) : kind;
}

QString CTable::SourceText() const {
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
    const bool view = ObjectType() == otView;

    TermParameters parameters = ObjectParameters(false);
    parameters.emplace_back(QStringLiteral("Catalog"), catalogCaption);
    // The program's own decoration: safe to write into a statement.
    parameters.emplace_back(QStringLiteral("SqlName"), node.SqlName());
    const QString termName = QStringLiteral("SV_ObjectSource") + TermKind();
    QString text;
    if (!connection.SqlTerm(termName).isEmpty()) {
        const TermStatement statement = connection.SqlTermStatement(termName, parameters);
        if (statement.sql.isEmpty())
            vb::raiseError(5, QStringLiteral("The term %1 cannot be filled.").arg(termName));
        text = joinedRows(connection.run(statement));
    }
    if (text.isEmpty()) {
        const QString definition = providerDefinition(con, view, catalogCaption, owner, name);
        // A view keeps its own clause: run again under a procedure's it
        // would make a procedure of it.
        text = view ? definition
                    : QStringLiteral("CREATE PROCEDURE ") + connection.DecorateName(name) +
                          QStringLiteral(" AS") + crLf + definition;
    }
    // A view's text that is its query alone gets the view's clause.
    if (view && !startsWithCreate(text))
        text = QStringLiteral("CREATE VIEW ") + connection.DecorateName(name) +
               QStringLiteral(" AS") + crLf + text;
    return text;
}

std::optional<QString> CTable::ScriptText(QString *error) const {
    QString text;
    if (!vb::resumeNext([&] { text = SourceText(); })) {
        if (error)
            *error = vb::Err().Description();
        vb::Err().Clear();
        return std::nullopt;
    }
    return text;
}

} // namespace tessary
