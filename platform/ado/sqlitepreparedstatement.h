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
    // Stored numbers, texts and bytes go to the engine as they stand, with
    // no copy of their own: the buffer outlives the run.
    std::int64_t executeRows(const RowBuffer &rows, std::size_t first, std::size_t count) override;

private:
    sqlite3 *begin(std::size_t values);
    // Texts and dates of Variants into m_texts; the rest bound at once.
    void keepText(int p, const vb::Variant &value);
    void bindKeptTexts();
    std::int64_t run(sqlite3 *db);

    DatabasePtr m_database;
    Statement m_statement;
    std::uint64_t m_generation; // of the handle m_statement was prepared on
    int m_parameters = 0;
    bool m_changes = false; // the statement changes rows: their count is told
    // The texts bound for the run as UTF-8, one after another, and where
    // each parameter's text is in it.
    QByteArray m_texts;
    struct TextSpan {
        int parameter;
        qsizetype from;
        qsizetype size;
    };
    std::vector<TextSpan> m_textSpans;
};

} // namespace ado::sqlite
