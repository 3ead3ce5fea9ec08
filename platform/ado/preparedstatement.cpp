/*
 * Runs an SQL text with given values, either through a statement the session prepares itself or,
 * where the session is no StatementPreparer, through one that sends the text anew on each execute.
 */
#include "platform/ado/preparedstatement.h"

#include "platform/ado/provider.h"
#include "platform/ado/rowbuffer.h"

namespace ado {

PreparedStatement::~PreparedStatement() = default;

std::int64_t PreparedStatement::executeRows(const RowBuffer &rows, std::size_t first,
                                            std::size_t count) {
    // The rows are laid end to end for a single execute: with first 4, count 2 and width 3 it gets
    // six values, row 4's three and then row 5's.
    m_rowValues.clear();
    for (std::size_t r = first; r < first + count; ++r)
        for (std::size_t c = 0; c < rows.width(); ++c)
            m_rowValues.push_back(rows.value(r, c));
    return execute(m_rowValues);
}

UnpreparedStatement::UnpreparedStatement(Session &session, QString sql)
    : m_session(session), m_sql(std::move(sql)) {}

std::int64_t UnpreparedStatement::execute(std::span<const vb::Variant> values) {
    CommandRequest request;
    request.text = m_sql;
    request.parameters.assign(values.begin(), values.end());
    // Stays -1 if the session reports no count.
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
