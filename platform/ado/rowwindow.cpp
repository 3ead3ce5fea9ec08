/*
 * Reads rows for a list of keys, handing the whole list to rowsets that take it at once and
 * looping over single reads for others.
 */
#include "platform/ado/rowwindow.h"

namespace ado {

RowWindowReader::~RowWindowReader() = default;

void readRows(Rowset &rowset, const std::vector<RowKey> &keys, std::vector<Row> &rows,
              std::vector<bool> &found) {
    // RowWindowReader does not derive from Rowset, so this cross-cast finds it only in a rowset
    // class inheriting both.
    if (auto *reader = dynamic_cast<RowWindowReader *>(&rowset)) {
        reader->readRows(keys, rows, found);
        return;
    }
    readRowsOneByOne(rowset, keys, rows, found);
}

void readRowsOneByOne(Rowset &rowset, const std::vector<RowKey> &keys, std::vector<Row> &rows,
                      std::vector<bool> &found) {
    rows.resize(keys.size());
    found.assign(keys.size(), false);
    for (std::size_t i = 0; i < keys.size(); ++i)
        found[i] = rowset.readRow(keys[i], rows[i]);
}

} // namespace ado
