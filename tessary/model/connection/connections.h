#pragma once

#include "platform/ado/connection.h"

#include <memory>
#include <vector>

namespace tessary {

class COConnection;

// The open connections and their companions, by connection number from 1
// (element 0 is never used). An empty connection entry belongs to the
// scribbling block or to a closed connection; companions stay.
std::vector<ado::ConnectionPtr> &gConnections();
std::vector<std::shared_ptr<COConnection>> &gCOConnections();

// The entry at a number, or nullptr when the number is outside the array.
ado::ConnectionPtr connectionAt(int index);
std::shared_ptr<COConnection> companionAt(int index);

// The number of an open connection whose database is the file at path (the
// same file by any name), or whose folder of table files holds it; 0 when no
// open connection uses it. The connection numbered `except` is passed over.
int ConnectionUsingFile(const QString &path, int except = 0);

// Stores at a number from 1, growing the array and keeping the other entries.
template <class T> void setConnectionArrayItem(std::vector<T> &array, T value, int index) {
    if (index < 1)
        return;
    if (int(array.size()) <= index)
        array.resize(std::size_t(index) + 1);
    array[std::size_t(index)] = std::move(value);
}

} // namespace tessary
