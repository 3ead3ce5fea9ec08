#pragma once

#include "tessary/shell/filetypes.h"

#include <array>

namespace tessary {

struct CFileTypesPrivate {
    std::array<QList<FileType>, 2> lists;
    // Of the last filter built: its list (or -1), the number of entries in
    // front of the types, and the connection entry's 0-based place (-1: none).
    int filterList = -1;
    int typesOffset = 0;
    int connectionEntry = -1;
    int selected = -1; // in filterList; -1 when no type is remembered
};

} // namespace tessary
