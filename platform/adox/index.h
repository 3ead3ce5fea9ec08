#pragma once

#include "platform/adox/adoxconstants.h"
#include "platform/adox/columns.h"

namespace adox {

// An index of a table: its columns (with their sort order), whether it is
// unique and whether it is the primary key.
class Index : public com::Object {
public:
    Index() : m_columns(std::make_shared<adox::Columns>()) {}
    const QString &Name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    bool Unique() const { return m_unique; }
    void setUnique(bool unique) { m_unique = unique; }
    bool PrimaryKey() const { return m_primaryKey; }
    void setPrimaryKey(bool primaryKey) { m_primaryKey = primaryKey; }
    bool Clustered() const { return false; }
    int IndexNulls() const { return m_indexNulls; }
    void setIndexNulls(int nulls) { m_indexNulls = nulls; }
    ColumnsPtr Columns() const { return m_columns; }
    QString typeName() const override { return QStringLiteral("Index"); }

private:
    QString m_name;
    bool m_unique = false;
    bool m_primaryKey = false;
    int m_indexNulls = adIndexNullsAllow;
    ColumnsPtr m_columns;
};
using IndexPtr = std::shared_ptr<Index>;

} // namespace adox
