#include "platform/ado/sqlitepreparedstatement.h"

#include "platform/ado/error.h"
#include "platform/ado/rowbuffer.h"
#include "platform/ado/sqlitesession.h"
#include "platform/ado/sqlitetypes.h"

#include <cmath>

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
      m_generation(m_database->generation),
      m_parameters(sqlite3_bind_parameter_count(m_statement.get())),
      m_changes(!sqlite3_stmt_readonly(m_statement.get())) {}

sqlite3 *SqlitePreparedStatement::begin(std::size_t values) {
    if (!m_database->open())
        raiseProviderError(adErrInvalidConnection, adoErrorText(adErrInvalidConnection));
    if (m_generation != m_database->generation) {
        // The file was opened again: the statement is compiled anew on the
        // new handle.
        const QByteArray sql(sqlite3_sql(m_statement.get()));
        sqlite3_stmt *fresh = nullptr;
        const int rc = sqlite3_prepare_v3(m_database->db, sql.constData(), int(sql.size()),
                                          SQLITE_PREPARE_PERSISTENT, &fresh, nullptr);
        if (rc != SQLITE_OK)
            SqliteSession::fail(m_database->db, rc);
        m_statement = Statement(fresh);
        m_generation = m_database->generation;
    }
    if (values < std::size_t(m_parameters))
        raiseProviderError(hr::DB_E_PARAMNOTOPTIONAL,
                           QStringLiteral("No value given for one or more required parameters."),
                           QStringLiteral("SQLite"), SQLITE_RANGE, QStringLiteral("07002"));
    // Texts and dates as UTF-8 in one buffer kept here until the next run
    // binds anew, so that the engine need not copy them and a run allocates
    // nothing for them once the buffer has grown to its size.
    m_texts.resize(0);
    m_textSpans.clear();
    return m_database->db;
}

void SqlitePreparedStatement::keepText(int p, const vb::Variant &value) {
    const qsizetype from = m_texts.size();
    if (value.varType() == vb::vbString) {
        appendUtf8(m_texts, value.stringRef());
    } else if (value.varType() == vb::vbDate) {
        appendUtf8(m_texts, isoTextOfDate(value.date()));
    } else {
        if (const int rc = bindValue(m_statement.get(), p + 1, value); rc != SQLITE_OK)
            SqliteSession::fail(m_database->db, rc);
        return;
    }
    m_textSpans.push_back({p, from, m_texts.size() - from});
}

void SqlitePreparedStatement::bindKeptTexts() {
    // Bound once every text is in: the buffer may move while it grows.
    for (const TextSpan &text : m_textSpans) {
        const int rc = sqlite3_bind_text64(m_statement.get(), text.parameter + 1,
                                           m_texts.constData() + text.from,
                                           sqlite3_uint64(text.size), SQLITE_STATIC, SQLITE_UTF8);
        if (rc != SQLITE_OK)
            SqliteSession::fail(m_database->db, rc);
    }
}

std::int64_t SqlitePreparedStatement::run(sqlite3 *db) {
    sqlite3_stmt *s = m_statement.get();
    // Reset when the run ends, also by a failure (after its text is read): a
    // statement left at its end would hold the engine's read lock.
    struct ResetAfter {
        sqlite3_stmt *s;
        ~ResetAfter() { sqlite3_reset(s); }
    } resetAfter{s};
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        SqliteSession::fail(db, rc);
    return m_changes ? std::int64_t(sqlite3_changes64(db)) : -1;
}

std::int64_t SqlitePreparedStatement::execute(std::span<const vb::Variant> values) {
    sqlite3 *db = begin(values.size());
    for (int p = 0; p < m_parameters; ++p)
        keepText(p, values[std::size_t(p)]);
    bindKeptTexts();
    return run(db);
}

std::int64_t SqlitePreparedStatement::executeRows(const RowBuffer &rows, std::size_t first,
                                                  std::size_t count) {
    sqlite3 *db = begin(count * rows.width());
    sqlite3_stmt *s = m_statement.get();
    int p = 0;
    for (std::size_t r = first; r < first + count && p < m_parameters; ++r) {
        for (std::size_t c = 0; c < rows.width() && p < m_parameters; ++c, ++p) {
            const RowBuffer::Cell &cell = rows.cell(r, c);
            int rc = SQLITE_OK;
            switch (cell.kind) {
            case RowBuffer::Kind::Null:
                rc = sqlite3_bind_null(s, p + 1);
                break;
            case RowBuffer::Kind::Integer:
                rc = sqlite3_bind_int64(s, p + 1, cell.integer);
                break;
            case RowBuffer::Kind::Real:
                // A NaN the engine would store as NULL is refused, as bound
                // from a value.
                if (std::isnan(cell.real))
                    bindValue(s, p + 1, vb::Variant(cell.real));
                rc = sqlite3_bind_double(s, p + 1, cell.real);
                break;
            case RowBuffer::Kind::Text: {
                const std::string_view text = rows.bytes(cell);
                rc = sqlite3_bind_text64(s, p + 1, text.data(), text.size(), SQLITE_STATIC,
                                         SQLITE_UTF8);
                break;
            }
            case RowBuffer::Kind::Blob: {
                // No bytes are still bytes, not a NULL.
                const std::string_view bytes = rows.bytes(cell);
                rc = bytes.empty()
                         ? sqlite3_bind_zeroblob(s, p + 1, 0)
                         : sqlite3_bind_blob64(s, p + 1, bytes.data(), bytes.size(), SQLITE_STATIC);
                break;
            }
            case RowBuffer::Kind::Variant:
                keepText(p, rows.variant(cell));
                break;
            }
            if (rc != SQLITE_OK)
                SqliteSession::fail(db, rc);
        }
    }
    bindKeptTexts();
    return run(db);
}

std::unique_ptr<PreparedStatement> SqliteSession::prepareStatement(const QString &sql) {
    return std::make_unique<SqlitePreparedStatement>(m_database, prepare(sql));
}

} // namespace ado::sqlite
