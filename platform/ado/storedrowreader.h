#pragma once

#include "platform/ado/provider.h"

#include <vector>

namespace ado {

class RowBuffer;

// A keyed rowset that reads the rows of many keys with their values as its
// engine stores them, for a copy into a table of the same engine.
class StoredRowReader {
public:
    virtual ~StoredRowReader() = default;
    // rows gets one row for each key (its width the rowset's columns): row i
    // the values of keys[i], found[i] whether that row still exists.
    virtual void readStoredRows(const std::vector<RowKey> &keys, RowBuffer &rows,
                                std::vector<bool> &found) = 0;
};

} // namespace ado
