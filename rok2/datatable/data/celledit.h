#pragma once

#include "platform/vb/variant.h"

#include <QString>

#include <memory>

namespace CorvaneVm2 {

class Column;
struct CellEditPrivate;

// The edit of the grid's current cell: the column the cell editor stands on
// and writes into, the cell it was opened on, and what that column held when
// it opened. Every value the editor gives goes to this column, never to
// another the table made active meanwhile; and taking back the field (the
// first Escape, Undo) puts back exactly what the column held before the
// user typed into the cell.
class CellEdit {
public:
    CellEdit();
    ~CellEdit();
    CellEdit(const CellEdit &) = delete;
    CellEdit &operator=(const CellEdit &) = delete;

    // The editor opened on that cell of that column, showing `text`.
    void open(const std::shared_ptr<Column> &column, int row, int col, const QString &text);
    void close();
    // The column the editor writes into; null while it is closed.
    std::shared_ptr<Column> column() const;
    bool standsAt(int row, int col) const;
    int row() const;
    int col() const;
    // The editor's text differs from what it showed when it opened.
    bool typedSince(const QString &now) const;
    // The column back as it was when the editor opened on it; the editor's
    // text then counts as untouched.
    void takeBack();
    // What is shown now becomes the entry state (after the record was
    // taken back or saved under an open editor).
    void restart(const QString &text);

private:
    std::unique_ptr<CellEditPrivate> d;
};

} // namespace CorvaneVm2
