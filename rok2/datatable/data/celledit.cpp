#include "rok2/datatable/data/celledit.h"

#include "platform/vb/err.h"
#include "rok2/datatable/data/celledit_p.h"
#include "rok2/datatable/data/column.h"
#include "rok2/foundation/variantcompare.h"

namespace CorvaneVm2 {

CellEdit::CellEdit() : d(std::make_unique<CellEditPrivate>()) {}
CellEdit::~CellEdit() = default;

void CellEdit::open(const std::shared_ptr<Column> &column, int row, int col, const QString &text) {
    d->column = column;
    d->row = row;
    d->col = col;
    restart(text);
}

void CellEdit::restart(const QString &text) {
    d->entryText = text;
    d->entryValue = vb::Variant();
    d->entryDirty = false;
    const std::shared_ptr<Column> column = d->column.lock();
    if (!column)
        return;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        d->entryValue = column->Value();
        d->entryDirty = column->Dirty();
    });
    vb::Err().set(before);
}

void CellEdit::close() {
    d->column.reset();
    d->row = d->col = -1;
    d->entryText.clear();
    d->entryValue = vb::Variant();
    d->entryDirty = false;
}

std::shared_ptr<Column> CellEdit::column() const {
    return d->column.lock();
}

bool CellEdit::standsAt(int row, int col) const {
    return d->row == row && d->col == col;
}

int CellEdit::row() const {
    return d->row;
}

int CellEdit::col() const {
    return d->col;
}

bool CellEdit::typedSince(const QString &now) const {
    return now != d->entryText;
}

void CellEdit::takeBack() {
    const std::shared_ptr<Column> column = d->column.lock();
    if (!column)
        return;
    // A column clean when the editor opened goes back to its stored value
    // (and a record with nothing else changed to no edit at all); one the
    // user had changed before keeps that earlier change.
    if (!d->entryDirty)
        column->setDirty(false);
    else if (!basZebGrid::VariantsEqual(column->Value(), d->entryValue))
        column->setValue(d->entryValue);
}

} // namespace CorvaneVm2
