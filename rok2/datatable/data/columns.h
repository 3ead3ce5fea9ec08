#pragma once

#include "platform/com/collection.h"
#include "platform/com/event.h"
#include "platform/com/object.h"
#include "platform/vb/variant.h"

namespace CorvaneVm2 {

inline constexpr char ClsidColumns[] = "{E98593A3-D866-11D2-AEBE-0080AD00724A}";
inline constexpr char IidColumns[] = "{CF079B20-D892-11D2-AEBE-0080AD00724A}";
inline constexpr char IidColumnsEvents[] = "{C3F902EB-ECB6-11D2-AECE-0080AD00724A}";

class dvw;
class Column;
using ColumnPtr = std::shared_ptr<Column>;

// The ordered, keyed columns of one data table. Keys are unique without
// regard to case; positions count from 1. The collection keeps no reference
// to its owner: it asks for it through GetParent.
class Columns : public com::Object {
public:
    Columns();
    ~Columns() override;

    // Public members.
    ColumnPtr Item(const vb::Variant &vntIndexKey) const; // 5 unknown key, 9 bad position
    bool Exists(const vb::Variant &varIndex) const;
    std::int32_t Count() const { return m_col->Count(); }
    // -1 appends a new empty column, 0 drops all, else removes by position or key.
    void Remove(const vb::Variant &vntIndexKey);
    std::vector<ColumnPtr> NewEnum() const;
    dvw *Owner() const; // the public `dvw` member, through GetParent

    com::Event<dvw *&> GetParent;

    // For the library.
    ColumnPtr Add(ColumnPtr &col, const vb::Variant &before = {}, const QString &name = {});
    void SetDvw(dvw *owner);
    void UnbindColumns();
    void ReleaseColumns();

    const com::DispatchTable *dispatchTable() const override;
    QString typeName() const override { return QStringLiteral("Columns"); }

private:
    void setGridCols() const;

    std::unique_ptr<com::Collection> m_col;
};

using ColumnsPtr = std::shared_ptr<Columns>;

} // namespace CorvaneVm2
