#include "platform/ado/sqlitepreparedstatement.h"

#include "platform/ado/error.h"
#include "platform/ado/sqlitesession.h"
#include "platform/ado/sqlitetypes.h"

namespace ado::sqlite {

SqlitePreparedStatement::SqlitePreparedStatement(DatabasePtr database, Statement statement)
    : m_database(std::move(database)), m_statement(std::move(statement)),
      m_parameters(sqlite3_bind_parameter_count(m_statement.get())),
      m_changes(!sqlite3_stmt_readonly(m_statement.get())) {}

std::int64_t SqlitePreparedStatement::execute(std::span<const vb::Variant> values) {
    if (!m_database->open())
        raiseProviderError(adErrInvalidConnection, adoErrorText(adErrInvalidConnection));
    sqlite3 *db = m_database->db;
    sqlite3_stmt *s = m_statement.get();
    // Reset when the run ends, also by a failure (after its text is read): a
    // statement left at its end would hold the engine's read lock.
    struct ResetAfter {
        sqlite3_stmt *s;
        ~ResetAfter() { sqlite3_reset(s); }
    } resetAfter{s};
    if (values.size() < std::size_t(m_parameters))
        raiseProviderError(hr::DB_E_PARAMNOTOPTIONAL,
                           QStringLiteral("No value given for one or more required parameters."),
                           QStringLiteral("SQLite"), SQLITE_RANGE, QStringLiteral("07002"));
    // Texts as UTF-8 kept here until the next run binds anew, so that the
    // engine need not copy them.
    m_texts.clear();
    for (int p = 0; p < m_parameters; ++p) {
        const vb::Variant &value = values[std::size_t(p)];
        int rc;
        if (value.varType() == vb::vbString) {
            const QByteArray &text = m_texts.emplace_back(value.stringRef().toUtf8());
            rc = sqlite3_bind_text64(s, p + 1, text.constData(), sqlite3_uint64(text.size()),
                                     SQLITE_STATIC, SQLITE_UTF8);
        } else {
            rc = bindValue(s, p + 1, value);
        }
        if (rc != SQLITE_OK)
            SqliteSession::fail(db, rc);
    }
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        SqliteSession::fail(db, rc);
    return m_changes ? std::int64_t(sqlite3_changes64(db)) : -1;
}

std::unique_ptr<PreparedStatement> SqliteSession::prepareStatement(const QString &sql) {
    return std::make_unique<SqlitePreparedStatement>(m_database, prepare(sql));
}

} // namespace ado::sqlite
