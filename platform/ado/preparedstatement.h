#pragma once

#include "platform/vb/variant.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace ado {

class RowBuffer;
class Session;

// A statement made ready once and run many times with new values for its
// parameter marks, so that a command repeated for many rows is parsed and
// planned by the engine only once. Values are bound as Connection::Execute
// binds them. A failure is thrown as a ProviderError; the statement stays
// usable for the next run.
class PreparedStatement {
public:
    virtual ~PreparedStatement();
    // Runs once with one value for each mark, in order; the rows changed
    // (-1 when the engine does not tell).
    virtual std::int64_t execute(std::span<const vb::Variant> values) = 0;
    // Runs once with the values of rows [first, first + count) of a buffer,
    // row after row. Stored values are bound as they stand where the engine
    // binds them so (StatementPreparer::bindsStoredValues), else as the
    // Variants they read as.
    virtual std::int64_t executeRows(const RowBuffer &rows, std::size_t first, std::size_t count);

private:
    std::vector<vb::Variant> m_rowValues; // executeRows' values as Variants
};

// A session whose engine prepares statements.
class StatementPreparer {
public:
    virtual ~StatementPreparer();
    // Raises the engine's error when the text is not a valid statement.
    virtual std::unique_ptr<PreparedStatement> prepareStatement(const QString &sql) = 0;
    // Whether its statements take a RowBuffer's stored values (numbers,
    // UTF-8 texts, bytes) as they stand: values its own engine stored.
    virtual bool bindsStoredValues() const { return false; }
};

// A text command of the session made ready for many runs: prepared by the
// engine where it can, else run as it stands each time.
std::unique_ptr<PreparedStatement> prepareStatement(Session &session, const QString &sql);

// For sessions whose engine prepares nothing: every run is a plain execute
// of the text with the values bound.
class UnpreparedStatement : public PreparedStatement {
public:
    UnpreparedStatement(Session &session, QString sql);
    std::int64_t execute(std::span<const vb::Variant> values) override;

private:
    Session &m_session;
    QString m_sql;
};

} // namespace ado
