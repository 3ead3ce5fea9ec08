#pragma once

#include "platform/ado/provider.h"

namespace ado {

// A keyed rowset whose engine reads the rows of many keys at once.
class RowWindowReader {
public:
    virtual ~RowWindowReader();
    // rows[i] gets the row of keys[i] and found[i] whether it still exists.
    virtual void readRows(const std::vector<RowKey> &keys, std::vector<Row> &rows,
                          std::vector<bool> &found) = 0;
};

// The rows of several keys of a keyed rowset, as RowWindowReader::readRows
// gives them: read together where the rowset can, else one key at a time.
void readRows(Rowset &rowset, const std::vector<RowKey> &keys, std::vector<Row> &rows,
              std::vector<bool> &found);
// The same, one key at a time (Rowset::readRow).
void readRowsOneByOne(Rowset &rowset, const std::vector<RowKey> &keys, std::vector<Row> &rows,
                      std::vector<bool> &found);

} // namespace ado
