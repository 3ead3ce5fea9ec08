/*
 * Keeps a data table's columns in a keyed collection and the grid's column count in step with it.
 * Add and Remove change the collection first, then size the grid through setGridCols, which finds
 * the owner by raising GetParent; a handler must therefore supply the owner before either is
 * called. Loops over the columns walk the copy that NewEnum makes, and dispatchTable offers the
 * public members to late-bound callers.
 */
#include "rok2/datatable/data/columns.h"

#include "platform/com/dispatch.h"
#include "platform/forms/flexgrid.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/dvw.h"

#include <cmath>

namespace CorvaneVm2 {

Columns::Columns() : m_col(std::make_unique<com::Collection>()) {}

Columns::~Columns() {
    // An error raised while the columns are released must not leave the destructor, which would
    // end the program.
    vb::resumeNext([&] { m_col.reset(); });
}

ColumnPtr Columns::Item(const vb::Variant &vntIndexKey) const {
    return m_col->Item(vntIndexKey).objectAs<Column>();
}

bool Columns::Exists(const vb::Variant &varIndex) const {
    // A name is looked up without raising: attaching a recordset asks this
    // for every field, and a raised error costs far more than the look-up.
    if (varIndex.isString())
        return m_col->containsKey(varIndex.stringRef());
    // The bound stays below 2147483647, so that CLng cannot overflow; larger numbers take the
    // raising look-up below.
    if (varIndex.isNumeric() && std::abs(varIndex.numericValue()) < 2e9) {
        const std::int32_t position = vb::CLng(varIndex);
        return position >= 1 && position <= m_col->Count();
    }
    // Other kinds of index are tried with Item; its error only means "not found", so the caller's
    // pending error is put back.
    const vb::ErrInfo before = vb::Err().info();
    bool found = false;
    try {
        (void)m_col->Item(varIndex);
        found = true;
    } catch (...) {
    }
    vb::Err().set(before);
    return found;
}

std::vector<ColumnPtr> Columns::NewEnum() const {
    // The copy holds a reference to each column, so a caller's loop stays valid when the
    // collection changes meanwhile.
    std::vector<ColumnPtr> all;
    all.reserve(std::size_t(Count()));
    for (const vb::Variant &v : *m_col)
        all.push_back(v.objectAs<Column>());
    return all;
}

dvw *Columns::Owner() const {
    // Stays null when no handler of GetParent fills it in.
    dvw *owner = nullptr;
    GetParent.raise(owner);
    return owner;
}

void Columns::setGridCols() const {
    dvw *owner = Owner();
    if (!owner)
        vb::raiseError(91);
    // The grid has one column more than the collection: three columns give 4.
    owner->GridControl().setCols(Count() + 1);
}

ColumnPtr Columns::Add(ColumnPtr &col, const vb::Variant &before, const QString &name) {
    QString key = name;
    if (!name.isEmpty())
        col->SetName(name);
    else
        key = col->Name();

    // A unique key: the field name with a counter when the name is taken.
    int counter = 0;
    // The counter follows the field name, not the name asked for: if "Total" on field "Amount" is
    // taken, "Amount1" is tried, then "Amount2". Only the key changes; the column's name is not
    // set again.
    while (m_col->containsKey(key) && counter <= 100) {
        ++counter;
        key = col->FieldName() + QString::number(counter);
    }
    if (counter > 100)
        key = col->FieldName() + QStringLiteral("101");

    col->SetIndex(0);
    col->SetDvw(Owner());
    // Both an Empty and a missing `before` mean append.
    const bool hasBefore = !before.isEmpty() && !before.isMissing();
    if (!hasBefore) {
        // Taken before the insertion: with three columns present, the new one gets 4.
        col->SetIndex(std::int16_t(Count() + 1));
        m_col->Add(vb::Variant(col), key);
    } else {
        col->SetIndex(std::int16_t(Item(before)->Index() - 1));
        m_col->Add(vb::Variant(col), key, before);
    }
    // shared_from_this needs this object to be owned by a shared_ptr already, else it throws.
    col->SetColumns(std::static_pointer_cast<Columns>(shared_from_this()));
    setGridCols();
    return col;
}

void Columns::Remove(const vb::Variant &vntIndexKey) {
    if (vntIndexKey.isNumeric()) {
        const double n = vntIndexKey.numericValue();
        if (n == -1) {
            // A named variable, as Add takes its column by non-const reference. Add sizes the grid
            // itself, hence the early return.
            ColumnPtr fresh = std::make_shared<Column>();
            Add(fresh);
            return;
        }
        if (n == 0) {
            // The whole collection is replaced, which drops the keys along with the columns, and
            // the grid goes down to one column.
            m_col = std::make_unique<com::Collection>();
            setGridCols();
            return;
        }
    }
    m_col->Remove(vntIndexKey);
    setGridCols();
}

void Columns::SetDvw(dvw *) {
    // The owner is reached through GetParent; nothing is kept.
}

void Columns::UnbindColumns() {
    for (const ColumnPtr &c : NewEnum())
        c->UnbindFields();
}

void Columns::ReleaseColumns() {
    // The columns stay in the collection; only Remove takes them out.
    for (const ColumnPtr &c : NewEnum())
        c->Release();
}

const com::DispatchTable *Columns::dispatchTable() const {
    using namespace com;
    // Built once and shared by all instances, so the handlers capture nothing and reach their
    // object through `o`. The cast is unchecked: the table must only be used with a Columns
    // object.
    static const DispatchTable table{
        {QStringLiteral("Item"), DispIdValue, InvokePropertyGet,
         [](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             return vb::Variant(static_cast<Columns &>(o).Item(argument(a, 0)));
         }},
        {QStringLiteral("Exists"), 0x60030003, InvokeMethod,
         [](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             return static_cast<Columns &>(o).Exists(argument(a, 0));
         }},
        {QStringLiteral("Count"), 0x68030002, InvokePropertyGet,
         [](Object &o, InvokeKind, Arguments &) -> vb::Variant {
             return static_cast<Columns &>(o).Count();
         }},
        {QStringLiteral("Remove"), 0x60030004, InvokeMethod,
         [](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             static_cast<Columns &>(o).Remove(argument(a, 0));
             return {};
         }},
        {QStringLiteral("NewEnum"), DispIdNewEnum, InvokePropertyGet,
         [](Object &o, InvokeKind, Arguments &) -> vb::Variant {
             // Late-bound callers get an array of variants, a snapshot like NewEnum's own.
             std::vector<vb::Variant> items;
             for (const ColumnPtr &c : static_cast<Columns &>(o).NewEnum())
                 items.emplace_back(c);
             return vb::Variant::array(std::move(items));
         }},
        {QStringLiteral("dvw"), 0x68030000, InvokePropertyGet,
         [](Object &o, InvokeKind, Arguments &) -> vb::Variant {
             dvw *owner = static_cast<Columns &>(o).Owner();
             // The raw owner pointer is turned into a shared reference; without an owner the
             // result is a null object.
             return owner ? vb::Variant(owner->weak_from_this().lock()) : vb::Variant(nullptr);
         }},
    };
    return &table;
}

} // namespace CorvaneVm2
