/*
 * Keeps what a column held when its cell editor opened, for CellEdit to restore.
 */
#pragma once

#include "platform/vb/variant.h"

#include <QString>

#include <memory>

namespace CorvaneVm2 {

class Column;

struct CellEditPrivate {
    std::weak_ptr<Column> column;
    int row = -1;
    int col = -1;
    QString entryText;
    vb::Variant entryValue;
    // If set, takeBack restores entryValue rather than marking the column clean.
    bool entryDirty = false;
};

} // namespace CorvaneVm2
