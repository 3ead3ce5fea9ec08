#pragma once

// What the synchronous save of a record and its job form share.

#include "platform/ado/property.h"

#include <vector>

namespace ado {

// The columns a save writes: those changed since the edit began.
inline std::vector<int> changedColumns(const std::vector<bool> &changed) {
    std::vector<int> columns;
    for (std::size_t i = 0; i < changed.size(); ++i)
        if (changed[i])
            columns.push_back(int(i));
    return columns;
}

// Whether the saved record is read back (the "Update Resync" property, on
// unless set to 0).
inline bool updateResyncWanted(const Properties &properties) {
    const auto p = properties.find(QStringLiteral("Update Resync"));
    return !p || !p->Value().isNumeric() || p->Value().numericValue() != 0;
}

} // namespace ado
