#include "platform/ado/sqlitepreparedstatement.h"

#include "platform/ado/error.h"
#include "platform/ado/sqlitesession.h"
#include "platform/ado/sqlitetypes.h"

namespace ado::sqlite {

namespace {

// Appends text as UTF-8: ASCII byte by byte, anything else as QString
// converts it, so that the bytes are the ones a conversion gives.
void appendUtf8(QByteArray &out, const QString &text) {
    const qsizetype at = out.size();
    const qsizetype n = text.size();
    out.resize(at + n);
    char *to = out.data() + at;
    const QChar *from = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        if (from[i].unicode() >= 0x80) {
            out.resize(at);
            out += text.toUtf8();
            return;
        }
        to[i] = char(from[i].unicode());
    }
}

} // namespace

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
    // Texts and dates as UTF-8 in one buffer kept here until the next run
    // binds anew, so that the engine need not copy them and a run allocates
    // nothing for them once the buffer has grown to its size.
    m_texts.resize(0);
    m_textSpans.assign(std::size_t(m_parameters), {-1, 0});
    for (int p = 0; p < m_parameters; ++p) {
        const vb::Variant &value = values[std::size_t(p)];
        const qsizetype from = m_texts.size();
        if (value.varType() == vb::vbString)
            appendUtf8(m_texts, value.stringRef());
        else if (value.varType() == vb::vbDate)
            appendUtf8(m_texts, isoTextOfDate(value.date()));
        else
            continue;
        m_textSpans[std::size_t(p)] = {from, m_texts.size() - from};
    }
    for (int p = 0; p < m_parameters; ++p) {
        const auto [from, size] = m_textSpans[std::size_t(p)];
        const int rc = from >= 0
                           ? sqlite3_bind_text64(s, p + 1, m_texts.constData() + from,
                                                 sqlite3_uint64(size), SQLITE_STATIC, SQLITE_UTF8)
                           : bindValue(s, p + 1, values[std::size_t(p)]);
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
