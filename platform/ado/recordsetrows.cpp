#include "platform/ado/recordsetrows.h"

namespace ado {

std::size_t readRecords(Recordset &recordset, std::size_t max, std::vector<Row> &rows,
                        std::vector<vb::Variant> *bookmarks) {
    rows.clear();
    if (bookmarks)
        bookmarks->clear();
    if (recordset.BOF() && !recordset.EOF_())
        recordset.MoveFirst();
    const auto width = std::size_t(recordset.Fields()->Count());
    while (rows.size() < max && !recordset.EOF_()) {
        Row &row = rows.emplace_back(width);
        for (std::size_t i = 0; i < width; ++i)
            row[i] = recordset.fieldValue(int(i));
        // A record deleted here or behind the recordset's back is none to read.
        if (recordset.Status() & (adRecDeleted | adRecDBDeleted))
            rows.pop_back();
        else if (bookmarks)
            bookmarks->push_back(recordset.Bookmark());
        recordset.MoveNext();
    }
    return rows.size();
}

} // namespace ado
