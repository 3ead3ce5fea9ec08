#pragma once

#include "platform/ado/preparedstatement.h"
#include "platform/ado/sqlitestatement.h"

#include <QByteArray>

#include <utility>
#include <vector>

namespace ado::sqlite {

// One statement of the engine, compiled once; each run resets it, binds the
// new values and steps it to its end.
class SqlitePreparedStatement : public PreparedStatement {
public:
    SqlitePreparedStatement(DatabasePtr database, Statement statement);
    std::int64_t execute(std::span<const vb::Variant> values) override;

private:
    DatabasePtr m_database;
    Statement m_statement;
    int m_parameters = 0;
    bool m_changes = false; // the statement changes rows: their count is told
    // The texts bound for the run as UTF-8, one after another, and where
    // each parameter's text starts and ends in it.
    QByteArray m_texts;
    std::vector<std::pair<qsizetype, qsizetype>> m_textSpans;
};

} // namespace ado::sqlite
