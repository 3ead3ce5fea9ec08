#include "platform/ado/preparedstatement.h"

#include "platform/ado/provider.h"

namespace ado {

PreparedStatement::~PreparedStatement() = default;

UnpreparedStatement::UnpreparedStatement(Session &session, QString sql)
    : m_session(session), m_sql(std::move(sql)) {}

std::int64_t UnpreparedStatement::execute(std::span<const vb::Variant> values) {
    CommandRequest request;
    request.text = m_sql;
    request.parameters.assign(values.begin(), values.end());
    std::int64_t affected = -1;
    m_session.execute(request, affected);
    return affected;
}

StatementPreparer::~StatementPreparer() = default;

std::unique_ptr<PreparedStatement> prepareStatement(Session &session, const QString &sql) {
    if (auto *preparer = dynamic_cast<StatementPreparer *>(&session))
        return preparer->prepareStatement(sql);
    return std::make_unique<UnpreparedStatement>(session, sql);
}

} // namespace ado
