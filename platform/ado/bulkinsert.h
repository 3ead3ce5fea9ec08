#pragma once

#include "platform/ado/provider.h"

#include <QStringList>

#include <memory>
#include <span>

namespace ado {

class Connection;

// An engine's own way of adding many rows to one table in one statement,
// cheaper for it and for us than an INSERT with every value bound. All or
// nothing: when a row is refused the statement fails as a whole with the
// engine's error, and no row of it is in.
class BulkInsert {
public:
    virtual ~BulkInsert();
    // Adds the rows, each with at least one value for each column (the
    // values beyond are not looked at). A row with too few values raises
    // adErrInvalidArgument before anything is sent.
    virtual void insert(std::span<const Row> rows) = 0;
    // The rows one statement takes at most.
    virtual std::size_t maxRows() const = 0;
    // A failed statement is undone alone, the transaction around it going
    // on as before (the driver keeps a savepoint around each statement), so
    // that a batch of one statement needs no savepoint of its own.
    virtual bool failsAlone() const = 0;
};

// The bulk path of the connection's engine for the table and columns (both
// as SQL, quoted by the caller, as BatchInsert takes them); null when the
// engine has none, or when a column has a type the path cannot carry
// exactly. Raises the engine's error when the columns cannot be looked up.
std::unique_ptr<BulkInsert> prepareBulkInsert(Connection &connection, const QString &table,
                                              const QStringList &columns);

} // namespace ado
