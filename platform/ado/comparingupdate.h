#pragma once

#include "platform/ado/provider.h"

namespace ado {

// A keyed rowset that writes the columns of a row only while they still hold
// the values the row was read with (original), so that a change another user
// made since is never written over: raises DB_E_CONCURRENCYVIOLATION when
// they were changed or the row is gone.
class ComparingUpdater {
public:
    virtual ~ComparingUpdater();
    virtual void updateRowIfUnchanged(const RowKey &key, const std::vector<int> &columns,
                                      const Row &values, const Row &original) = 0;
};

// Writes the columns of a row as ComparingUpdater does where the rowset can;
// rowsets that hold their rows themselves write by key (Rowset::updateRow).
void updateRowIfUnchanged(Rowset &rowset, const RowKey &key, const std::vector<int> &columns,
                          const Row &values, const Row &original);

// What an update that compared the values read found, when it changed no
// row: the row as it is now decides. A row that is gone, or whose columns
// another user changed, raises (source names the provider); one that holds
// the values written already (an engine that counts only rows whose values
// really change) is done; one that still holds the values read, which the
// engine compared otherwise than it gave them, is written by key.
void settleUnmatchedUpdate(Rowset &rowset, const RowKey &key, const std::vector<int> &columns,
                           const Row &values, const Row &original, const QString &source);

} // namespace ado
